// The local clock's daylight-saving change moments of one year, from the system's time-zone rules.
#pragma once

#include <cstdint>

#include "common/TimeRecord.h"
#include "platform/timezone.h"

namespace corvane {

class CDSTAdjustDates {
  public:
    int32_t Year() const { return year_; }
    // A different year (100..9999, else Invalid procedure call (5) and nothing changes) re-reads
    // the zone and recomputes both moments; the same year does nothing.
    void setYear(int32_t year);

    // When daylight time begins (in local standard time) and ends (in local daylight time).
    // In a zone without daylight saving both name the same instant, the start of the year, with
    // DaylightStart written as {the day before, 86400}: no valid time lies at or after the start
    // and before the end, and no hour before the end repeats.
    TimeRecord DaylightStart() const { return daylightStart_; }
    TimeRecord DaylightEnd() const { return daylightEnd_; }

    const platform::TimeZoneInformation& TimeZoneInfo() const { return zone_; }
    // What the time-zone query returned (platform::tzid).
    int32_t TimeZoneQueryResult() const { return queryResult_; }

  private:
    int32_t year_ = 0;
    platform::TimeZoneInformation zone_;
    int32_t queryResult_ = platform::tzid::Unknown;
    TimeRecord daylightStart_;
    TimeRecord daylightEnd_;
};

// The moment a day-in-month change rule names in `year`: the rule's weekday occurrence of its
// month (5 = the last) at its hour, minute and second, plus its milliseconds to the hundredth.
TimeRecord ChangeDateOfRule(const platform::SystemTime& rule, int32_t year);

}  // namespace corvane
