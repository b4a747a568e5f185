// The global date functions.
#include "schedule/MorvelFunc.h"

#include <algorithm>

#include "common/TimeRecord.h"
#include "platform/rounding.h"

namespace corvane {

// Builds the value objects a schedule works with: dates from one clock record or a date serial,
// and time ranges from two times. No state is kept between calls.
clsDate MorvelFunc::dtNow(bool RoundDown) {
    const TimeRecord now = GetNowTimeRecord(RoundDown);
    return {now.Day, now.Seconds};
}

clsDate MorvelFunc::dtCVBDate(double vbDate) {
    clsDate date;
    date.SetFromVBDate(vbDate);
    return date;
}

std::shared_ptr<CScheduleTimeRange> MorvelFunc::CreateTimeRange(float fTime1, float fTime2) {
    // Rounding comes before ordering: 10.5 and 3.5 become 10 and 4, giving the range 4 to 10.
    const int32_t a = CLng(fTime1);
    const int32_t b = CLng(fTime2);
    auto range = std::make_shared<CScheduleTimeRange>();
    range->StartAt = static_cast<float>(std::min(a, b));
    range->EndAt = static_cast<float>(std::max(a, b));
    return range;
}

}  // namespace corvane
