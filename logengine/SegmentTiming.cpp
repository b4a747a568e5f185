// Segment timing from any moment.
#include "logengine/SegmentTiming.h"

#include <cmath>

#include "platform/vberr.h"

namespace corvane {

namespace {

// The segment `k` boundaries after the midnight that begins `day`.
SegmentTiming SegmentAtBoundary(int32_t day, int32_t k, int16_t segmentsPerHour) {
    const double length = 3600.0 / segmentsPerHour;
    SegmentTiming timing;
    timing.start.lDate = day;
    // The start is held in single precision, as the date object holds its seconds.
    timing.start.fTime = static_cast<float>(length * k);
    if (timing.start.fTime >= 86400.0f) {
        timing.start.fTime -= 86400.0f;
        timing.start.lDate += 1;
    }
    k %= segmentsPerHour;
    timing.prepare = timing.start.RemoveSecsFromDate(kSegmentPrepareLeadSecs);
    timing.position.DaySerial = timing.start.lDate;
    timing.position.HourNumber =
        static_cast<int16_t>(std::floor(static_cast<double>(timing.start.fTime) / 3600.0));
    timing.position.SegmentNo = static_cast<int16_t>(k + 1);
    return timing;
}

// Whole segments between the midnight of `moment` and it.
int32_t BoundariesBefore(const clsDate& moment, int16_t segmentsPerHour) {
    if (segmentsPerHour == 0) {
        RaiseError(vberr::DivisionByZero, "clsCvEvent.GetNextEvent");
    }
    const double length = 3600.0 / segmentsPerHour;
    return static_cast<int32_t>(std::floor(static_cast<double>(moment.fTime) / length));
}

}  // namespace

SegmentTiming NextSegmentAfter(const clsDate& moment, int16_t segmentsPerHour) {
    const int32_t k = BoundariesBefore(moment, segmentsPerHour) + 1;
    return SegmentAtBoundary(moment.lDate, k, segmentsPerHour);
}

SegmentTiming SegmentHolding(const clsDate& moment, int16_t segmentsPerHour) {
    const int32_t k = BoundariesBefore(moment, segmentsPerHour);
    return SegmentAtBoundary(moment.lDate, k, segmentsPerHour);
}

}  // namespace corvane
