// The strip of a log window that shows the hardware lines its log follows: one segment per line,
// painted in the line's colour while it is on and in black while it is off.
#pragma once

#include <cstdint>
#include <optional>

#include "server/LevelMeters.h"

namespace corvane {

// The box of segment `segment` (0-based) of a strip `width` x `height` twips for a log that follows
// `linesChecked` lines: each segment is width / linesChecked wide (halves to even), the strip's
// full height, in `colour` when `on` is true, else black. nullopt when the log follows no line.
// Segment arithmetic beyond 16 bits raises Overflow (6).
std::optional<TwipsFill> LineSegmentBox(int16_t segment, int16_t linesChecked, float width,
                                        float height, int32_t colour, bool on);

}  // namespace corvane
