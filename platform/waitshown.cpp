// The wait for a window to be hidden, on a local event loop.
#include "platform/waitshown.h"

#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

namespace corvane::platform {

namespace {

// Ends the loop when the watched window is hidden.
class HideWatcher : public QObject {
  public:
    explicit HideWatcher(QEventLoop& loop) : loop_(loop) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            loop_.quit();
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QEventLoop& loop_;
};

}  // namespace

void WaitWhileShown(QWidget* window) {
    QPointer<QWidget> watched(window);
    if (watched.isNull() || !watched->isVisible()) {
        return;
    }
    QEventLoop loop;
    HideWatcher watcher(loop);
    watched->installEventFilter(&watcher);
    const auto connection =
        QObject::connect(watched, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    if (!watched.isNull()) {
        watched->removeEventFilter(&watcher);
        QObject::disconnect(connection);
    }
}

}  // namespace corvane::platform
