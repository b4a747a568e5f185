// Waiting, while the event loop keeps running, until a window is hidden or destroyed: how a
// caller waits for a window it showed without making it modal.
#pragma once

class QWidget;

namespace corvane::platform {

// Returns once `window` is no longer visible or has been destroyed (at once when it is not
// shown). Timers, sockets and other windows are served while it waits; a window that is hidden
// and shown again inside the wait still ends it.
void WaitWhileShown(QWidget* window);

}  // namespace corvane::platform
