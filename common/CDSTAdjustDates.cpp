// Daylight-saving change moments.
#include "common/CDSTAdjustDates.h"

#include "platform/clock.h"
#include "platform/vberr.h"

namespace corvane {

namespace {
// Works out the two moments of a year at which local daylight time begins and ends. setYear asks
// the system for that year's zone rules, tests both for a usable month and passes each to
// ChangeDateOfRule, which finds the day and adds the time of day. year_ is stored after the
// moments, so a calculation that fails midway is tried again by the next call with that year.
bool HasMonth(const platform::SystemTime& t) {
    return t.month >= 1 && t.month <= 12;
}
}  // namespace

TimeRecord ChangeDateOfRule(const platform::SystemTime& rule, int32_t year) {
    const int32_t day = platform::WeekdayInMonth(year, rule.month, rule.dayOfWeek, rule.day);
    // A rule at 2:00:00 gives 7200 seconds; milliseconds are added separately as a fraction.
    const auto seconds = static_cast<float>(rule.hour * 3600 + rule.minute * 60 + rule.second);
    return AddSecondsToTimeRecord(static_cast<float>(rule.milliseconds) / 1000.0f,
                                  MakeTimeRecord(day, seconds));
}

void CDSTAdjustDates::setYear(int32_t year) {
    // year_ starts at 0, outside the accepted range, so the first valid year gets past this test.
    if (year == year_) {
        return;
    }
    if (year < 100 || year > 9999) {
        RaiseError(vberr::InvalidProcedureCall, "CDSTAdjustDates.Year");
    }
    platform::TimeZoneInformation zone;
    const int32_t result = platform::GetTimeZoneInformation(zone, year);
    if (result == platform::tzid::Invalid) {
        zone.bias = 0;
        zone.standardBias = 0;
        zone.daylightBias = 0;
    }
    if (HasMonth(zone.daylightDate) && HasMonth(zone.standardDate)) {
        daylightEnd_ = ChangeDateOfRule(zone.standardDate, year);
        daylightStart_ = ChangeDateOfRule(zone.daylightDate, year);
    } else {
        const int32_t newYear = platform::DaySerialFromCivil(year, 1, 1);
        daylightEnd_ = MakeTimeRecord(newYear, 0.0f);
        daylightStart_ = MakeTimeRecord(newYear - 1, 86400.0f);
    }
    year_ = year;
    zone_ = zone;
    queryResult_ = result;
}

}  // namespace corvane
