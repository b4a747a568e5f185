// Windows shown in front of the window that owns them, as owned windows stay above their owner.
#pragma once

class QWidget;

namespace corvane::platform {

// Shows `window` (a window of its own whose parent widget is its owner), raises it and gives it
// the focus. An owner that is not shown yet, such as the main window during its load, would come
// up over it and take the focus when it shows: the window is then kept above its owner from its
// first showing, and raised and given the focus again once the owner has shown.
void ShowInFront(QWidget& window);

}  // namespace corvane::platform
