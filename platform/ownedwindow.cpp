// Bringing an owned window in front of its owner, now or when the owner first shows.
#include "platform/ownedwindow.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace corvane::platform {

namespace {

void RaiseAndActivate(QWidget& window) {
    window.raise();
    window.activateWindow();
}

// Brings the window in front of its owner, unless it was closed meanwhile.
void BringInFront(QWidget& window) {
    if (window.isVisible()) {
        RaiseAndActivate(window);
    }
}

// Waits for the owner's first showing, then brings the window in front once the owner's own
// showing and activation have been handled. It lives as a child of the window it brings.
class OwnerShowWatcher : public QObject {
  public:
    OwnerShowWatcher(QWidget& window, QWidget& owner) : QObject(&window), owner_(&owner) {
        owner.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == owner_ && event->type() == QEvent::Show) {
            owner_->removeEventFilter(this);
            // Queued: the owner's showing activates it after this event returns.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    BringInFront(*static_cast<QWidget*>(parent()));
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QPointer<QWidget> owner_;
};

}  // namespace

void ShowInFront(QWidget& window) {
    QWidget* parent = window.parentWidget();
    QWidget* owner = parent != nullptr ? parent->window() : nullptr;
    if (owner != nullptr && !owner->isVisible()) {
        // The owner's native window made now, the window is kept above it from its first showing.
        owner->winId();
        new OwnerShowWatcher(window, *owner);
    }
    window.show();
    RaiseAndActivate(window);
}

}  // namespace corvane::platform
