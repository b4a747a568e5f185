// Date serials of the date and time pickers.
#include "support/SupportDates.h"

#include <cmath>

#include "platform/clock.h"
#include "platform/rounding.h"

namespace corvane {

// Converts between Qt dates and times and date serials, through the platform's civil-date
// functions for the day and plain arithmetic on 86400 seconds for the time.
int32_t SerialOfDate(const QDate& date) {
    return platform::DaySerialFromCivil(date.year(), date.month(), date.day());
}

QDate DateOfSerial(int32_t day) {
    const platform::CivilDate civil = platform::CivilFromDaySerial(day);
    return QDate(civil.year, civil.month, civil.day);
}

int32_t SecondsOfTime(const QTime& time) {
    return time.msecsSinceStartOfDay() / 1000;
}

double SerialOfDateTime(const QDateTime& value) {
    return SerialOfDate(value.date()) + SecondsOfTime(value.time()) / 86400.0;
}

QDateTime DateTimeOfSerial(double serial) {
    // Rounding down, not towards zero, keeps the fraction positive before day 0: -1.25 gives day
    // -2 and 18:00.
    double day = std::floor(serial);
    double seconds = RoundHalfEven((serial - day) * 86400.0);
    // Rounding can reach a full day: a fraction of 0.999999 is 86399.91 seconds, rounds to 86400
    // and becomes midnight of the next day.
    if (seconds >= 86400.0) {
        day += 1;
        seconds -= 86400.0;
    }
    return QDateTime(DateOfSerial(static_cast<int32_t>(day)),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>(seconds) * 1000), Qt::UTC);
}

}  // namespace corvane
