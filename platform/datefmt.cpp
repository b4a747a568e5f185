// Date-and-time pattern formatting.
#include "platform/datefmt.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <cctype>
#include <vector>

#include "platform/clock.h"
#include "platform/cp1252.h"
#include "platform/vbstr.h"

namespace corvane::platform {

namespace {

// One piece of a pattern: a letter run (kind = the lower-case letter, count = its length), a
// 12-hour marker (kind 'A'), or literal text (kind 'L').
struct Piece {
    char kind = 'L';
    int count = 0;
    std::string text;  // literal text, or the marker's own letters
};

// The cast is needed because std::tolower is undefined for negative values other than EOF, and
// Windows-1252 bytes from 0x80 up are negative where char is signed.
char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Only `text` is lowered, so `word` must be given in lower case. `at` must not exceed text.size(),
// or the unsigned subtraction wraps round.
bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
    if (text.size() - at < word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (Lower(text[at + i]) != word[i]) {
            return false;
        }
    }
    return true;
}

// The longest run length a letter takes as one piece.
int LongestRun(char letter, int run) {
    switch (letter) {
        case 'd':
            // Seven d's are therefore read as dddddd followed by d; Split comes back for the rest
            // of the run.
            return std::min(run, 6);
        case 'm':
            return std::min(run, 4);
        case 'y':
            // Only runs of 1, 2 and 4 have a meaning, so yyy is read as yy and then y: the
            // two-digit year followed by the day of the year.
            return run >= 4 ? 4 : (run >= 2 ? 2 : 1);
        case 'w':
        case 'h':
        case 'n':
        case 's':
            return std::min(run, 2);
        default:
            return 1;
    }
}

void AddLiteral(std::vector<Piece>& pieces, std::string_view text) {
    // Joins neighbouring literals into one piece; a new Piece already has kind 'L' by default.
    if (pieces.empty() || pieces.back().kind != 'L') {
        pieces.push_back({});
    }
    pieces.back().text.append(text);
}

std::vector<Piece> Split(std::string_view pattern) {
    std::vector<Piece> pieces;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        const char lc = Lower(c);
        if (c == '\\') {
            // For a backslash at the very end, substr at size() is allowed and gives an empty
            // text; i then passes the end and the loop stops.
            AddLiteral(pieces, pattern.substr(i + 1, 1));
            i += 2;
        } else if (c == '"') {
            const std::size_t close = pattern.find('"', i + 1);
            // A quote that is never closed takes the rest of the pattern as literal text.
            const std::size_t end = close == std::string_view::npos ? pattern.size() : close;
            AddLiteral(pieces, pattern.substr(i + 1, end - i - 1));
            i = end + 1;
        } else if (StartsWithNoCase(pattern, i, "am/pm") || StartsWithNoCase(pattern, i, "a/p") ||
                   StartsWithNoCase(pattern, i, "ampm")) {
            // The length taken here (5, 3 or 4) is also how Marker later tells the three forms
            // apart.
            const std::size_t len = StartsWithNoCase(pattern, i, "am/pm")
                                        ? 5
                                        : (StartsWithNoCase(pattern, i, "a/p") ? 3 : 4);
            // The marker is kept as written so that its case survives: "am/pm" prints "pm" where
            // "AM/PM" prints "PM".
            pieces.push_back({'A', 0, std::string(pattern.substr(i, len))});
            i += len;
        } else if (std::string_view("dwmqyhnsc").find(lc) != std::string_view::npos) {
            int run = 0;
            while (i + run < pattern.size() && Lower(pattern[i + run]) == lc) {
                ++run;
            }
            // May be shorter than the run; the remaining letters start a new piece on the next
            // pass.
            const int take = LongestRun(lc, run);
            pieces.push_back({lc, take, {}});
            i += take;
        } else if (StartsWithNoCase(pattern, i, "ttttt")) {
            // Fewer than five t's fall through to the literal branch, and a sixth one is literal
            // too.
            pieces.push_back({'t', 5, {}});
            i += 5;
        } else {
            AddLiteral(pieces, pattern.substr(i, 1));
            ++i;
        }
    }
    return pieces;
}

// The nearest letter piece before (step -1) or after (step +1) piece `at`, or 'L'.
char NeighbourKind(const std::vector<Piece>& pieces, std::size_t at, int step) {
    // The index is signed so that stepping back from piece 0 gives -1 and ends the loop.
    for (auto j = static_cast<std::ptrdiff_t>(at) + step;
         j >= 0 && j < static_cast<std::ptrdiff_t>(pieces.size()); j += step) {
        // Literals and markers are skipped, so the ':' in "h:mm" does not hide the h from the m.
        if (pieces[j].kind != 'L' && pieces[j].kind != 'A') {
            return pieces[j].kind;
        }
    }
    return 'L';
}

// The locale's long time pattern without its time-zone name.
QString LongTimePattern(const QLocale& locale) {
    QString pattern = locale.timeFormat(QLocale::LongFormat);
    // In Qt time patterns t stands for the time zone; simplified() then drops the space left
    // beside it.
    pattern.remove(QLatin1Char('t'));
    return pattern.simplified();
}

// The moment being formatted, taken apart once by FormatDateTime. `day` and `date` are the same
// day: the serial serves the differences in y and ww, the civil date the other fields.
struct Moment {
    int32_t day = 0;
    CivilDate date;
    int32_t weekday = 1;  // 1 = Sunday
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    QDate qdate() const { return QDate(date.year, date.month, date.day); }
    QTime qtime() const { return QTime(hour, minute, second); }
};

std::string Text(const QString& s) {
    return ToCp1252(s);
}

// One letter: the number as it is; two letters: at least two digits.
std::string Digits(int32_t value, int count) {
    return count == 1 ? Str(value) : ZeroPad(value, 2);
}

std::string GeneralDate(const Moment& m, const QLocale& locale) {
    const std::string time = Text(locale.toString(m.qtime(), LongTimePattern(locale)));
    // Tested before midnight is, so day 0 at 00:00:00 gives the time and not a date.
    if (m.day == 0) {
        return time;
    }
    const std::string date = Text(locale.toString(m.qdate(), QLocale::ShortFormat));
    if (m.hour == 0 && m.minute == 0 && m.second == 0) {
        return date;
    }
    return date + " " + time;
}

std::string Marker(const Piece& p, bool pm, const QLocale& locale) {
    const std::string& t = p.text;
    if (t.size() == 4) {  // AMPM: the locale's own texts
        return Text(pm ? locale.pmText() : locale.amText());
    }
    // In "AM/PM" the two texts start at 0 and 3; in "A/P" they are the single letters at 0 and 2.
    if (t.size() == 5) {
        return pm ? t.substr(3, 2) : t.substr(0, 2);
    }
    return pm ? t.substr(2, 1) : t.substr(0, 1);
}

std::string Render(const Piece& p, bool minuteForM, bool twelveHour, const Moment& m,
                   const QLocale& locale) {
    // Qt numbers Monday 1 to Sunday 7, while Moment has Sunday as 1: Sunday 1 becomes 7, Monday 2
    // becomes 1, Saturday 7 becomes 6.
    const int qtWeekday = m.weekday == 1 ? 7 : m.weekday - 1;
    const int32_t jan1 = DaySerialFromCivil(m.date.year, 1, 1);
    int32_t hour = m.hour;
    if (twelveHour) {
        // Hours 0 and 12 both show as 12; hour 15 shows as 3.
        hour = m.hour % 12 == 0 ? 12 : m.hour % 12;
    }
    switch (p.kind) {
        case 'd':
            switch (p.count) {
                case 1:
                case 2:
                    return Digits(m.date.day, p.count);
                case 3:
                    return Text(locale.dayName(qtWeekday, QLocale::ShortFormat));
                case 4:
                    return Text(locale.dayName(qtWeekday, QLocale::LongFormat));
                case 5:
                    return Text(locale.toString(m.qdate(), QLocale::ShortFormat));
                default:
                    return Text(locale.toString(m.qdate(), QLocale::LongFormat));
            }
        case 'w':
            if (p.count == 1) {
                return Str(m.weekday);
            }
            // Adding the weekday of 1 January less one counts from the Sunday that begins week 1.
            // If 1 January is a Wednesday (4), Saturday the 4th gives (3 + 3) / 7 + 1 = 1 and
            // Sunday the 5th gives (4 + 3) / 7 + 1 = 2.
            return Str((m.day - jan1 + WeekdayOfDaySerial(jan1) - 1) / 7 + 1);
        case 'm':
            if (p.count <= 2) {
                return Digits(minuteForM ? m.minute : m.date.month, p.count);
            }
            return Text(locale.monthName(
                m.date.month, p.count == 3 ? QLocale::ShortFormat : QLocale::LongFormat));
        case 'q':
            // Integer division groups the months by three: March gives 2 / 3 + 1 = 1, April 3 / 3
            // + 1 = 2.
            return Str((m.date.month - 1) / 3 + 1);
        case 'y':
            if (p.count == 1) {
                return Str(m.day - jan1 + 1);
            }
            // The second modulo keeps the result in 0..99 for negative years too: -5 gives 95.
            return p.count == 2 ? ZeroPad(((m.date.year % 100) + 100) % 100, 2) : Str(m.date.year);
        case 'h':
            return Digits(hour, p.count);
        case 'n':
            return Digits(m.minute, p.count);
        case 's':
            return Digits(m.second, p.count);
        case 't':
            return Text(locale.toString(m.qtime(), LongTimePattern(locale)));
        case 'c':
            return GeneralDate(m, locale);
        case 'A':
            // Takes the 24-hour value, not the reduced `hour`, which no longer tells morning from
            // afternoon.
            return Marker(p, m.hour >= 12, locale);
        default:
            return p.text;
    }
}

}  // namespace

// Splits the whole pattern before rendering, because a piece's meaning can depend on pieces that
// come after it.
std::string FormatDateTime(int32_t day, int32_t seconds, std::string_view pattern) {
    Moment m;
    m.day = day;
    m.date = CivilFromDaySerial(day);
    m.weekday = WeekdayOfDaySerial(day);
    // Wraps any value into 0..86399 without moving the day: -1 becomes 86399, which is 23:59:59,
    // and 86400 becomes 0.
    const int32_t s = ((seconds % 86400) + 86400) % 86400;
    m.hour = s / 3600;
    m.minute = s % 3600 / 60;
    m.second = s % 60;

    const QLocale locale;
    const std::vector<Piece> pieces = Split(pattern);
    bool twelveHour = false;
    // A marker anywhere switches every hour to the 12-hour clock, including one that stands before
    // it, as in "h:nn AM/PM".
    for (const Piece& p : pieces) {
        twelveHour = twelveHour || p.kind == 'A';
    }
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // In "hh:mm:ss" the mm follows an h and is the minute; in "dd/mm/yyyy" it is the month.
        // Render uses this for m and mm only, so mmm after an hour is still a month name.
        const bool minuteForM =
            NeighbourKind(pieces, i, -1) == 'h' || NeighbourKind(pieces, i, +1) == 's';
        out += pieces[i].kind == 'L' ? pieces[i].text
                                     : Render(pieces[i], minuteForM, twelveHour, m, locale);
    }
    return out;
}

}  // namespace corvane::platform
