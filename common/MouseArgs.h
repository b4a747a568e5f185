// The arguments of the runtime's mouse events (Button, Shift, x, y) from a Qt mouse event.
#pragma once

#include <cstdint>

class QMouseEvent;

namespace corvane {

struct MouseArgs {
    int16_t Button = 0;  // left 1, right 2, middle 4
    int16_t Shift = 0;   // Shift 1, Ctrl 2, Alt 4
    float X = 0;         // twips
    float Y = 0;
};

// A press or release carries the button that changed, a move the buttons held; the position is
// converted to twips.
MouseArgs MouseArgsOf(const QMouseEvent& event);

}  // namespace corvane
