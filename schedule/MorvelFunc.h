// The global date functions: the clock as a date object, dates from date serials, time ranges.
#pragma once

#include <memory>

#include "schedule/CScheduleTimeRange.h"
#include "schedule/clsDate.h"

namespace corvane {

// Holds nothing: every member is static and callable without an object.
class MorvelFunc {
  public:
    // The current moment from one clock reading; with RoundDown the start of the hour of the time
    // rounded to the whole second (from 10:59:59.5 on, 11:00:00). 86400 seconds carry into 0
    // seconds of the next day.
    static clsDate dtNow(bool RoundDown = false);
    // A new date set from the date serial as clsDate::SetFromVBDate sets one.
    static clsDate dtCVBDate(double vbDate);
    // Both times rounded to whole seconds (halves to even), from the earlier to the later.
    static std::shared_ptr<CScheduleTimeRange> CreateTimeRange(float fTime1, float fTime2);
};

}  // namespace corvane
