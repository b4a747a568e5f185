// Clicks from presses and releases.
#include "platform/clicktracker.h"

#include <QMouseEvent>
#include <QWidget>

namespace corvane::platform {

// Pairs a remembered left press with the next release, which must also be left and inside the
// widget's rectangle.
void ClickTracker::Pressed(const QMouseEvent& event) {
    pressed_ = event.button() == Qt::LeftButton;
}

bool ClickTracker::Released(const QWidget& widget, const QMouseEvent& event) {
    const bool click = pressed_ && event.button() == Qt::LeftButton &&
                       widget.rect().contains(event.position().toPoint());
    // Any release, even of another button, uses up the press.
    pressed_ = false;
    return click;
}

}  // namespace corvane::platform
