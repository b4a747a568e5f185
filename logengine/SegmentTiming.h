// Segment timing: where the segment that follows a moment starts, when its file is opened, and
// which day, hour and segment it is.
#pragma once

#include <cstdint>

#include "common/clsLogInfo.h"
#include "schedule/clsDate.h"

namespace corvane {

// Seconds before a segment's start at which its file is opened.
inline constexpr float kSegmentPrepareLeadSecs = 15.0f;

struct SegmentTiming {
    clsDate start;        // the segment's start: day and seconds since midnight
    clsDate prepare;      // kSegmentPrepareLeadSecs before the start
    clsLogInfo position;  // day, hour 0-23, segment number from 1
};

// The segment that starts at the first boundary strictly after `moment`, the hour being cut into
// `segmentsPerHour` equal segments. A count of 0 raises Division by zero (11).
SegmentTiming NextSegmentAfter(const clsDate& moment, int16_t segmentsPerHour);

// The segment that holds `moment`: it starts at the last boundary at or before it.
SegmentTiming SegmentHolding(const clsDate& moment, int16_t segmentsPerHour);

}  // namespace corvane
