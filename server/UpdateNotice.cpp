// The update notice's times.
#include "server/UpdateNotice.h"

#include <sys/stat.h>

#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <ctime>

#include "platform/clock.h"
#include "platform/cp1252.h"
#include "platform/datefmt.h"
#include "platform/numtext.h"
#include "platform/rounding.h"

namespace corvane {

namespace {

// Brings the stored text and a file's modification time into one form, a date serial with the day
// as whole part and the time of day as fraction. Both are built by Serial, so they can be compared
// directly. Text in the fixed 19-character form is cut up by position; other text goes through
// Qt's ISO and locale parsers.
constexpr const char* kSource = "frmHalvard.Form_Load";

// Checks only the length and the separators; whether the parts are numbers shows later, in Part.
bool MatchesStoredForm(const std::string& text) {
    return text.size() == 19 && text[4] == '-' && text[7] == '-' && text[10] == ' ' &&
           text[13] == ':' && text[16] == ':';
}

int16_t Part(const std::string& text, size_t at, size_t length) {
    return CInt(platform::TextToSingle(text.substr(at, length), kSource));
}

double Serial(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
              int32_t second) {
    const int32_t days = platform::DaySerialFromCivil(year, month, day);
    // 12:00:00 gives 43200 / 86400, so half a day is added.
    return days + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

}  // namespace

double ParseUpdateNoticeTime(const std::string& text) {
    if (text.empty()) {
        return 0;
    }
    if (MatchesStoredForm(text)) {
        return Serial(Part(text, 0, 4), Part(text, 5, 2), Part(text, 8, 2), Part(text, 11, 2),
                      Part(text, 14, 2), Part(text, 17, 2));
    }
    const QString qtext = FromCp1252(text).trimmed();
    QDateTime at = QDateTime::fromString(qtext, Qt::ISODate);
    for (QLocale::FormatType form : {QLocale::ShortFormat, QLocale::LongFormat}) {
        // A form is tried only while nothing valid was found: ISO first, then short, then long.
        if (!at.isValid()) {
            at = QLocale().toDateTime(qtext, form);
        }
    }
    if (!at.isValid()) {
        return 0;
    }
    const QDate date = at.date();
    const QTime time = at.time();
    return Serial(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second());
}

std::string FormatUpdateNoticeTime(double serial) {
    const double day = std::floor(serial);
    // The fraction is seldom exact, so a plain cast could lose a second.
    const auto seconds = static_cast<int32_t>(RoundHalfEven((serial - day) * 86400.0));
    return platform::FormatDateTime(static_cast<int32_t>(day), seconds, "yyyy-mm-dd hh:nn:ss");
}

double FileModifiedSerial(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Lies below the 0 that ParseUpdateNoticeTime gives for no time.
        return -1;
    }
    std::tm local{};
    const time_t modified = st.st_mtim.tv_sec;
    localtime_r(&modified, &local);
    // tm counts years from 1900 and months from 0.
    return Serial(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec);
}

}  // namespace corvane
