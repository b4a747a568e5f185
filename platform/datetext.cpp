// Locale date texts.
#include "platform/datetext.h"

#include <QDate>
#include <QLocale>

#include "platform/clock.h"
#include "platform/cp1252.h"

namespace corvane::platform {

// Turns a day serial into a civil date, lets Qt format it by the default locale, and converts the
// result to Windows-1252.
std::string ShortDateText(int32_t daySerial) {
    const CivilDate civil = CivilFromDaySerial(daySerial);
    const QDate date(civil.year, civil.month, civil.day);
    return ToCp1252(QLocale().toString(date, QLocale::ShortFormat));
}

}  // namespace corvane::platform
