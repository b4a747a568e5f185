// The local time-zone information from TZ, /etc/localtime and the TZif files of the zone database.
#include "platform/timezone.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

#include "platform/clock.h"

namespace corvane::platform {

namespace {

// Works out the local zone's offset, names and yearly daylight changes by finding one POSIX rule
// text and parsing it. GetTimeZoneInformation gets the rule from LocalRuleText, which takes it
// from TZ itself or from the footer that ReadTzifFooter cuts out of a zone file.
// ParsePosixTimeZone then walks the text with a RuleReader and hands both change dates to
// ChangeRule. The reader only moves forward, so a failed step ends the whole parse. Change dates
// are kept as weekday-in-month records, which WeekdayInMonth turns back into day serials for the
// comparison with the clock.
constexpr int32_t kDefaultChangeSeconds = 2 * 3600;
// Caps how much of a file ReadSmallFile takes in at 1 MiB; anything larger counts as unreadable.
constexpr std::size_t kMaxZoneFileBytes = 1 << 20;

// A cursor over a POSIX rule text.
class RuleReader {
  public:
    explicit RuleReader(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }
    // The '\0' given at the end matches no character the parser asks for, so Take and the digit
    // tests need no end check of their own.
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    bool Take(char c) {
        if (Peek() != c) {
            return false;
        }
        ++pos_;
        return true;
    }

    // A zone abbreviation: three or more letters, or <...> of letters, digits, '+' and '-'.
    bool Name(std::string& out) {
        const std::size_t start = pos_;
        if (Take('<')) {
            while (!AtEnd() && (std::isalnum(static_cast<unsigned char>(Peek())) || Peek() == '+' ||
                                Peek() == '-')) {
                ++pos_;
            }
            // The brackets are left out of the name: "<+03>-3" gives "+03" and leaves "-3" for the
            // offset.
            out.assign(text_.substr(start + 1, pos_ - start - 1));
            return Take('>') && out.size() >= 3;
        }
        while (!AtEnd() && std::isalpha(static_cast<unsigned char>(Peek()))) {
            ++pos_;
        }
        out.assign(text_.substr(start, pos_ - start));
        return out.size() >= 3;
    }

    // A whole number of at most `maxDigits` digits.
    bool Number(int32_t& out, int maxDigits) {
        // The digit limit keeps `out` far from overflow. Digits beyond it stay unread and make the
        // caller's next step fail.
        int digits = 0;
        out = 0;
        while (digits < maxDigits && std::isdigit(static_cast<unsigned char>(Peek()))) {
            out = out * 10 + (Peek() - '0');
            ++pos_;
            ++digits;
        }
        return digits > 0;
    }

    // [+|-]hh[:mm[:ss]] as signed seconds; hours up to `maxHours`.
    bool Duration(int32_t& seconds, int32_t maxHours) {
        int32_t sign = 1;
        if (Take('-')) {
            sign = -1;
        } else {
            Take('+');
        }
        int32_t h = 0;
        int32_t m = 0;
        int32_t s = 0;
        if (!Number(h, 3) || h > maxHours) {
            return false;
        }
        // Minutes and seconds are optional, but a colon once taken must be followed by a number,
        // so "5:" is refused.
        if (Take(':') && (!Number(m, 2) || m > 59 || (Take(':') && (!Number(s, 2) || s > 59)))) {
            return false;
        }
        seconds = sign * (h * 3600 + m * 60 + s);
        return true;
    }

  private:
    // A view, not a copy: the rule text must outlive the reader.
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool IsLeap(int32_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The day-in-month form of a given day serial: the n-th such weekday, 5 when it is the last.
SystemTime RuleOfDay(int32_t daySerial) {
    const CivilDate c = CivilFromDaySerial(daySerial);
    SystemTime t;
    t.month = c.month;
    t.dayOfWeek = WeekdayOfDaySerial(daySerial) - 1;
    // Days 1 to 7 give 1, 8 to 14 give 2, and 29 to 31 give 5; the 10th gives 9 / 7 + 1 = 2.
    t.day = (c.day - 1) / 7 + 1;
    return t;
}

// One change rule: Mm.w.d, Jn (1..365, 29 February never counted) or n (0..365), with an
// optional /time (default 02:00:00).
bool ChangeRule(RuleReader& r, int32_t year, SystemTime& out) {
    SystemTime t;
    int32_t n = 0;
    if (r.Take('M')) {
        int32_t w = 0;
        int32_t d = 0;
        if (!r.Number(n, 2) || n < 1 || n > 12 || !r.Take('.') || !r.Number(w, 1) || w < 1 ||
            w > 5 || !r.Take('.') || !r.Number(d, 1) || d > 6) {
            return false;
        }
        t.month = n;
        t.day = w;
        t.dayOfWeek = d;
    } else {
        const bool julian = r.Take('J');
        if (!r.Number(n, 3) || (julian && (n < 1 || n > 365)) || n > 365) {
            return false;
        }
        const int32_t jan1 = DaySerialFromCivil(year, 1, 1);
        int32_t day = jan1 + n;  // zero-based form
        if (julian) {
            day = jan1 + n - 1;
            // From J60 on, a leap year needs one more day, because Jn never counts 29 February.
            // J60 is 1 March in every year: jan1 + 59 in a common year, jan1 + 60 in a leap year.
            if (IsLeap(year) && n >= 60) {
                ++day;
            }
        }
        t = RuleOfDay(day);
    }
    int32_t seconds = kDefaultChangeSeconds;
    if (r.Take('/') && !r.Duration(seconds, 167)) {
        return false;
    }
    // Division and remainder both truncate toward zero, so the parts share one sign: "/-1:30" is
    // -5400 s and gives hour -1, minute -30.
    t.hour = seconds / 3600;
    t.minute = (seconds % 3600) / 60;
    t.second = seconds % 60;
    out = t;
    return true;
}

uint32_t BigEndian32(const std::string& data, std::size_t at) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(data[at])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(data[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(data[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(data[at + 3]));
}

// The size of the data block after a TZif header at `at`, or 0 when the header is not one.
uint64_t TzifBlockSize(const std::string& data, std::size_t at, int timeBytes) {
    constexpr std::size_t kHeader = 44;
    if (data.size() < at + kHeader || data.compare(at, 4, "TZif") != 0) {
        return 0;
    }
    // The counts are widened to 64 bits so that the sum below can't wrap, even with counts near
    // the 32-bit limit.
    const uint64_t isut = BigEndian32(data, at + 20);
    const uint64_t isstd = BigEndian32(data, at + 24);
    const uint64_t leap = BigEndian32(data, at + 28);
    const uint64_t times = BigEndian32(data, at + 32);
    const uint64_t types = BigEndian32(data, at + 36);
    const uint64_t chars = BigEndian32(data, at + 40);
    // A genuine block is at least as long as its header, which leaves 0 free to mean "not a
    // header". `timeBytes` is 4 in the first block and 8 in the second.
    return kHeader + times * (timeBytes + 1) + types * 6 + chars + leap * (timeBytes + 4) + isstd +
           isut;
}

std::optional<std::string> ReadSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string data;
    // One byte more than the limit is asked for, so that a file that is too large shows up in the
    // count without a separate size query.
    data.resize(kMaxZoneFileBytes + 1);
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got > kMaxZoneFileBytes) {
        return std::nullopt;
    }
    data.resize(got);
    return data;
}

std::string ZoneFolder() {
    const char* dir = std::getenv("TZDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/usr/share/zoneinfo";
}

// The POSIX rule that describes the local zone, or nothing when it cannot be found.
std::optional<std::string> LocalRuleText() {
    const char* tz = std::getenv("TZ");
    if (tz == nullptr) {
        return ReadTzifFooter("/etc/localtime");
    }
    std::string_view name = tz;
    if (name.empty()) {
        return std::string("UTC0");
    }
    if (name.front() == ':') {
        name.remove_prefix(1);
    }
    if (name.empty()) {
        return std::string("UTC0");
    }
    const std::string path =
        name.front() == '/' ? std::string(name) : ZoneFolder() + "/" + std::string(name);
    // A zone file wins over a rule: only when no usable file has this name is the text itself
    // taken as a POSIX rule, as with "GMT0BST,M3.5.0/1,M10.5.0".
    if (auto footer = ReadTzifFooter(path)) {
        return footer;
    }
    return std::string(name);
}

// Whether the clock's local time lies in daylight time under `info` (which has a daylight rule).
bool ClockIsInDaylight(const TimeZoneInformation& info) {
    const ClockReading now = Now();
    const int32_t year = CivilFromDaySerial(now.day).year;
    // Seconds on the day-serial scale. Hours below 0 or above 24 simply carry the moment into a
    // neighbouring day.
    auto moment = [year](const SystemTime& t) {
        const int32_t day = WeekdayInMonth(year, t.month, t.dayOfWeek, t.day);
        return day * 86400.0 + t.hour * 3600.0 + t.minute * 60.0 + t.second;
    };
    const double start = moment(info.daylightDate);
    const double end = moment(info.standardDate);
    const double t = now.day * 86400.0 + now.seconds;
    // When daylight time starts later in the year than it ends, as with an October start and an
    // April end, it spans New Year, so either side of the gap counts.
    return start < end ? (t >= start && t < end) : (t >= start || t < end);
}

}  // namespace

int32_t WeekdayInMonth(int32_t year, int32_t month, int32_t dayOfWeek, int32_t occurrence) {
    const int32_t first = DaySerialFromCivil(year, month, 1);
    const int32_t next =
        month == 12 ? DaySerialFromCivil(year + 1, 1, 1) : DaySerialFromCivil(year, month + 1, 1);
    // Each match overwrites the last, so running out of month leaves the final one. For March
    // 2024, Sunday and occurrence 2, it passes the 3rd and stops at the 10th. It stays -1 when
    // `dayOfWeek` is outside 0..6.
    int32_t found = -1;
    int32_t count = 0;
    for (int32_t d = first; d < next && count < std::max(occurrence, 1); ++d) {
        if (WeekdayOfDaySerial(d) == dayOfWeek + 1) {
            found = d;
            ++count;
        }
    }
    return found;
}

bool ParsePosixTimeZone(std::string_view rule, int32_t year, TimeZoneInformation& out) {
    RuleReader r(rule);
    // Filled separately and copied to `out` only on success, which keeps the caller's record
    // untouched on failure.
    TimeZoneInformation info;
    int32_t stdOffset = 0;
    if (!r.Name(info.standardName) || !r.Duration(stdOffset, 24)) {
        return false;
    }
    // POSIX offsets count positive to the west, the same sense as the bias, so no sign change is
    // needed: "EST5" gives 300.
    info.bias = stdOffset / 60;
    if (r.AtEnd()) {
        out = info;
        return true;
    }
    // Daylight time without an offset of its own is one hour ahead of standard time. "EST5EDT" has
    // 18000 and 14400 s, hence a daylightBias of -60.
    int32_t dstOffset = stdOffset - 3600;
    if (!r.Name(info.daylightName)) {
        return false;
    }
    if (r.Peek() != ',' && !r.AtEnd() && !r.Duration(dstOffset, 24)) {
        return false;
    }
    info.daylightBias = (dstOffset - stdOffset) / 60;
    // The second pass ends for certain, since the added text puts a comma after the daylight part
    // and this branch isn't reached again.
    if (r.AtEnd()) {
        // No rule given: the rule the C library assumes.
        return ParsePosixTimeZone(std::string(rule) + ",M3.2.0,M11.1.0", year, out);
    }
    if (!r.Take(',') || !ChangeRule(r, year, info.daylightDate) || !r.Take(',') ||
        !ChangeRule(r, year, info.standardDate) || !r.AtEnd()) {
        return false;
    }
    out = info;
    return true;
}

std::optional<std::string> ReadTzifFooter(const std::string& path) {
    const auto data = ReadSmallFile(path);
    if (!data) {
        return std::nullopt;
    }
    const uint64_t first = TzifBlockSize(*data, 0, 4);
    // The version byte must be at least '2', as version 1 files have neither a second block nor a
    // footer. The size check must come before `first` is used as an offset.
    if (first == 0 || (*data)[4] < '2' || first > data->size()) {
        return std::nullopt;
    }
    const uint64_t second = TzifBlockSize(*data, first, 8);
    const uint64_t footer = first + second;
    // The footer is a line of its own between two newlines, directly after the second block; the
    // bounds test guards the index that follows it.
    if (second == 0 || footer >= data->size() || (*data)[footer] != '\n') {
        return std::nullopt;
    }
    const std::size_t end = data->find('\n', footer + 1);
    if (end == std::string::npos) {
        return std::nullopt;
    }
    return data->substr(footer + 1, end - footer - 1);
}

int32_t GetTimeZoneInformation(TimeZoneInformation& out, int32_t year) {
    if (year == 0) {
        year = CivilFromDaySerial(Now().day).year;
    }
    // Cleared before the lookup, so that the Invalid return leaves an all-zero record.
    out = TimeZoneInformation{};
    const auto text = LocalRuleText();
    TimeZoneInformation info;
    if (!text || !ParsePosixTimeZone(*text, year, info)) {
        return tzid::Invalid;
    }
    out = info;
    if (info.daylightDate.month == 0) {
        return tzid::Unknown;
    }
    // Tells the state at the clock's present moment, even when `year` names another year.
    return ClockIsInDaylight(info) ? tzid::Daylight : tzid::Standard;
}

}  // namespace corvane::platform
