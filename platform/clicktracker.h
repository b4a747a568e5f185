// A click as the controls count it: the left button pressed on the control and released over it.
#pragma once

class QMouseEvent;
class QWidget;

namespace corvane::platform {

class ClickTracker {
  public:
    void Pressed(const QMouseEvent& event);
    // True when this release ends a click on `widget`.
    bool Released(const QWidget& widget, const QMouseEvent& event);

  private:
    bool pressed_ = false;
};

}  // namespace corvane::platform
