// The arguments of the runtime's mouse events.
#include "common/MouseArgs.h"

#include <QMouseEvent>

#include "common/WindowHelpers.h"
#include "platform/vbinput.h"

namespace corvane {

MouseArgs MouseArgsOf(const QMouseEvent& event) {
    MouseArgs args;
    // A move event has no changed button: Qt's button() gives NoButton for it, so the held buttons
    // are read instead.
    const bool changed = event.type() == QEvent::MouseButtonPress ||
                         event.type() == QEvent::MouseButtonRelease ||
                         event.type() == QEvent::MouseButtonDblClick;
    args.Button = platform::MouseButtonMask(changed ? event.button() : event.buttons());
    args.Shift = platform::ShiftMask(event.modifiers());
    // The position is relative to the widget that receives the event, and its fractions of a pixel
    // are kept through the conversion.
    args.X = static_cast<float>(event.position().x() * kTwipsPerPixel);
    args.Y = static_cast<float>(event.position().y() * kTwipsPerPixel);
    return args;
}

}  // namespace corvane
