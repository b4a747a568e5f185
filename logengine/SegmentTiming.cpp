// Segment timing from any moment.
#include "logengine/SegmentTiming.h"

#include <cmath>

#include "platform/vberr.h"

namespace corvane {

SegmentTiming NextSegmentAfter(const clsDate& moment, int16_t segmentsPerHour) {
    if (segmentsPerHour == 0) {
        RaiseError(vberr::DivisionByZero, "clsCvEvent.GetNextEvent");
    }
    const double length = 3600.0 / segmentsPerHour;
    int32_t k = static_cast<int32_t>(std::floor(static_cast<double>(moment.fTime) / length)) + 1;

    SegmentTiming timing;
    timing.start.lDate = moment.lDate;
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

}  // namespace corvane
