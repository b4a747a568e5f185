// Time records.
#include "common/TimeRecord.h"

#include <QLocale>
#include <cmath>
#include <limits>

#include "platform/clock.h"
#include "platform/cp1252.h"
#include "platform/rounding.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"

namespace corvane {

namespace {

// Calculates with moments kept as a day number and float seconds. Clock readings, shifts and date
// serials all end in NormaliseTimeRecord, which brings the seconds into the day and checks the
// day's range, whereas MakeTimeRecord stores its arguments as they are. The later and earlier
// tests look at the day first, so they need normalised records to order moments correctly.
// Intermediate sums use double or 64-bit integers, because late in the day a float moves in steps
// of 1/128 second.
constexpr int64_t kHundredthsPerDay = 8640000;
constexpr float kSecondsPerDay = 86400.0f;

int32_t CheckedDay(int64_t day) {
    if (day < std::numeric_limits<int32_t>::min() || day > std::numeric_limits<int32_t>::max()) {
        RaiseError(vberr::Overflow, "TimeRecord");
    }
    return static_cast<int32_t>(day);
}

}  // namespace

TimeRecord MakeTimeRecord(int32_t day, float seconds) {
    return {day, seconds};
}

TimeRecord NormaliseTimeRecord(int64_t day, float seconds) {
    if (!std::isfinite(seconds)) {
        RaiseError(vberr::Overflow, "TimeRecord");
    }
    // Seconds written directly may lie many days away; carry those days at once.
    if (std::fabs(seconds) >= 4 * kSecondsPerDay) {
        // Rounding down, not towards zero, leaves a rest that is not negative: -400000 seconds are
        // -5 days and 32000 seconds.
        const double days = std::floor(static_cast<double>(seconds) / kSecondsPerDay);
        // Tested before the cast, since a large float lies outside even the 64-bit range.
        if (std::fabs(days) > 1e10) {
            RaiseError(vberr::Overflow, "TimeRecord");
        }
        day += static_cast<int64_t>(days);
        seconds = static_cast<float>(static_cast<double>(seconds) - days * kSecondsPerDay);
    }
    // This loop must precede the next: -0.001 + 86400 rounds to exactly 86400 in a float, and the
    // second loop then turns that into 0 seconds of the original day.
    while (seconds < 0.0f) {
        seconds += kSecondsPerDay;
        --day;
    }
    while (seconds >= kSecondsPerDay) {
        seconds -= kSecondsPerDay;
        ++day;
    }
    return {CheckedDay(day), seconds};
}

TimeRecord GetNowTimeRecord(bool cutToHour) {
    const platform::ClockReading now = platform::Now();
    float seconds = static_cast<float>(now.seconds);
    if (cutToHour) {
        const double r = RoundHalfEven(seconds);
        seconds = static_cast<float>(r - std::fmod(r, 3600.0));
    }
    return NormaliseTimeRecord(now.day, seconds);
}

TimeRecord AddHundredthsToTimeRecord(int64_t hundredths, TimeRecord rec) {
    // Whole days are split off as integers, so that only a rest below one day meets the float.
    // Quotient and rest share the sign: -8640100 gives -1 day and -1 second.
    const int64_t wholeDays = hundredths / kHundredthsPerDay;
    const double rest = static_cast<double>(hundredths % kHundredthsPerDay) / 100.0;
    const int64_t day = CheckedDay(static_cast<int64_t>(rec.Day) + wholeDays);
    const auto seconds = static_cast<float>(static_cast<double>(rec.Seconds) + rest);
    return NormaliseTimeRecord(day, seconds);
}

TimeRecord AddSecondsToTimeRecord(float seconds, TimeRecord rec) {
    // The 32-bit limit of CLng holds one call to about 248 days either way;
    // AddHundredthsToTimeRecord takes longer shifts.
    return AddHundredthsToTimeRecord(CLng(static_cast<double>(seconds) * 100.0), rec);
}

double SecondsBetweenTimeRecords(TimeRecord a, TimeRecord b) {
    // The day becomes a double before the subtraction, as the difference of two 32-bit days may
    // not fit 32 bits.
    return (static_cast<double>(a.Day) - b.Day) * 86400.0 + a.Seconds - b.Seconds;
}

double SecondsSinceTimeRecord(TimeRecord rec) {
    return SecondsBetweenTimeRecords(GetNowTimeRecord(false), rec);
}

bool IsTimeRecordLater(TimeRecord a, TimeRecord b) {
    return a.Day > b.Day || (a.Day == b.Day && a.Seconds > b.Seconds);
}

bool IsTimeRecordEarlier(TimeRecord a, TimeRecord b) {
    return a.Day < b.Day || (a.Day == b.Day && a.Seconds < b.Seconds);
}

bool CompareTimeRecordsVar(TimeRecord a, TimeRecord b) {
    return !IsTimeRecordEarlier(a, b);
}

TimeRecord DateToTimeRecord(double date) {
    if (!std::isfinite(date)) {
        RaiseError(vberr::Overflow, "DateToTimeRecord");
    }
    const double day = std::floor(date);
    if (day < std::numeric_limits<int32_t>::min() || day > std::numeric_limits<int32_t>::max()) {
        RaiseError(vberr::Overflow, "DateToTimeRecord");
    }
    // -1.25 has day -2 and fraction 0.75, so 64800 seconds or 18:00. Rounding can reach 86400,
    // which the normalising carries into the next day.
    const double seconds = RoundHalfEven((date - day) * 86400.0);
    return NormaliseTimeRecord(static_cast<int64_t>(day), static_cast<float>(seconds));
}

double TimeRecordToDate(TimeRecord rec) {
    if (!std::isfinite(rec.Seconds)) {
        RaiseError(vberr::Overflow, "TimeRecordToDate");
    }
    const double r = RoundHalfEven(rec.Seconds);
    // Also settles records that were never normalised: -3600 seconds carry -1 day and leave 82800.
    const double carried = std::floor(r / 86400.0);
    return (rec.Day + carried) + (r - carried * 86400.0) / 86400.0;
}

std::string GetMonthName(int32_t month) {
    if (month < 1 || month > 12) {
        return {};
    }
    return ToCp1252(QLocale().standaloneMonthName(month, QLocale::LongFormat));
}

std::string FormatSecondsAsTime(int32_t seconds) {
    if (seconds < 0) {
        RaiseError(vberr::InvalidProcedureCall, "FormatSecondsAsTime");
    }
    // For 25509 the hours are 7, the rest 309 holds 5 whole minutes, and 9 seconds remain.
    return ZeroPad(seconds / 3600, 2) + ":" + ZeroPad(seconds % 3600 / 60, 2) + ":" +
           ZeroPad(seconds % 60, 2);
}

}  // namespace corvane
