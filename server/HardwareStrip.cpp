// The hardware-line strip's segment boxes.
#include "server/HardwareStrip.h"

#include <limits>

#include "platform/rounding.h"
#include "platform/vberr.h"

namespace corvane {

namespace {

// Turns a segment number into its box on the strip, working in whole twips held to 16 bits. The
// edges are calculated in 32 bits and pass through here, so an excess raises Overflow instead of
// wrapping.
int16_t Checked16(int32_t value) {
    if (value < std::numeric_limits<int16_t>::min() ||
        value > std::numeric_limits<int16_t>::max()) {
        RaiseError(vberr::Overflow, "frmLogControl.SetLineActive");
    }
    return static_cast<int16_t>(value);
}

}  // namespace

std::optional<TwipsFill> LineSegmentBox(int16_t segment, int16_t linesChecked, float width,
                                        float height, int32_t colour, bool on) {
    // Leaves before the division by the line count.
    if (linesChecked == 0) {
        return std::nullopt;
    }
    // With width 1000 and 3 lines this is 333, so segment 2 runs from 666 to 999.
    const int16_t segmentWidth = CInt(static_cast<double>(width) / linesChecked);
    const int16_t stripHeight = CInt(height);
    const int16_t left = Checked16(int32_t{segment} * segmentWidth);
    const int16_t right = Checked16(int32_t{left} + segmentWidth);
    return TwipsFill{static_cast<float>(left), 0.0f, static_cast<float>(right),
                     static_cast<float>(stripHeight), on ? colour : 0};
}

}  // namespace corvane
