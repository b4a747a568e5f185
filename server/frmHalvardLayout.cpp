// The main window's layout: its simple and normal modes, the stacking and sizing of simple mode
// and the resize handling with the status bar's stretching panel.
#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>
#include <algorithm>
#include <climits>

#include "common/WindowHelpers.h"
#include "controls/grab/HWndGrab.h"
#include "platform/syscolor.h"
#include "server/MainLayout.h"
#include "server/frmHalvard.h"
#include "server/frmLogControl.h"

namespace corvane {

namespace {

int Pixels(int32_t twips) {
    return TwipsToPixels(twips);
}

int32_t Twips(int pixels) {
    return pixels * kTwipsPerPixel;
}

// The frame the log window sits in within the multiple-document area.
QWidget* FrameOf(frmLogControl* window) {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        return frame;
    }
    return window;
}

int32_t ScreenHeightTwips(const QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    // Without a screen nothing limits the height.
    return screen != nullptr ? Twips(screen->geometry().height()) : INT32_MAX / 2;
}

int PanelMinimumWidth(const QWidget* panel) {
    return std::max(panel->minimumWidth(), panel->minimumSizeHint().width());
}

}  // namespace

void frmHalvard::ApplySimpleMDI() {
    const bool simple = useSimpleMDI_;
    AllowMaximise(!simple);
    mnuWindow_->menuAction()->setVisible(!simple);
    for (int16_t n = 1; n <= GetLogCount(); ++n) {
        if (frmLogControl* window = GetLogControl(n)) {
            window->setbUseSimpleDisplay(simple);
            if (!simple) {
                // The title bar comes back: the frame grows so that the log keeps its height.
                QWidget* frame = FrameOf(window);
                const int margins = frame->height() - window->height();
                frame->resize(frame->sizeHint().width(),
                              Pixels(kLogWindowPitch) + std::max(margins, 0));
            }
        }
    }
    grbPurgelStatus_->setLimitWindowSize(simple);
    using namespace platform;
    const int32_t back = simple ? syscolor::BtnFace : syscolor::AppWorkspace;
    mdiArea_->setBackground(ToQColor(SysColorRef(back)));
    // Log windows that do not fit scroll into view.
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ArrangeMainLayout(true);
}

void frmHalvard::AllowMaximise(bool allow) {
    if (!allow && (windowState() & Qt::WindowMaximized)) {
        setWindowState(windowState() & ~Qt::WindowMaximized);
    }
    Qt::WindowFlags flags = windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                            Qt::WindowCloseButtonHint;
    flags.setFlag(Qt::WindowMaximizeButtonHint, allow);
    if (flags == windowFlags()) {
        return;
    }
    // Setting a shown window's flags makes a new native window, which the window system
    // places afresh without its frame; the window keeps its native window and its place instead.
    if (QWindow* native = windowHandle(); native != nullptr && isVisible()) {
        overrideWindowFlags(flags);
        native->setFlags(flags);
        return;
    }
    setWindowFlags(flags);
}

void frmHalvard::ArrangeMainLayout(bool bMove) {
    if (!useSimpleMDI_) {
        return;
    }
    // A window not shown yet places its parts for its present size only when asked.
    if (QLayout* parts = layout(); parts != nullptr && !isVisible()) {
        // Sizes follow the style only once polished, which showing does.
        ensurePolished();
        parts->invalidate();
        parts->activate();
    }
    const int32_t count = GetLogCount();
    QRect outer = frameGeometry();
    if (frameAskedAt_) {
        outer.moveTopLeft(*frameAskedAt_);
    }
    layoutFrameTwips_ = FrameHeightTwips();
    MainWindowGeometry g;
    g.logCount = count;
    g.outerHeight = Twips(outer.height());
    g.innerHeight = g.outerHeight - layoutFrameTwips_;
    g.width = Twips(outer.width());
    g.top = Twips(outer.top());
    g.screenHeight = ScreenHeightTwips(*this);
    const SimpleLayout layout = ArrangeSimpleLayout(g);

    // The area moves its windows as it scrolls: the stack starts at the top of its content.
    const QPoint scrolled(mdiArea_->horizontalScrollBar()->value(),
                          mdiArea_->verticalScrollBar()->value());
    for (int16_t n = 1; n <= count; ++n) {
        if (frmLogControl* window = GetLogControl(n)) {
            const QPoint at(0, Pixels(layout.logTops[static_cast<size_t>(n - 1)]));
            QWidget* frame = FrameOf(window);
            frame->setGeometry(
                QRect(at - scrolled, QSize(frame->sizeHint().width(), Pixels(kLogWindowPitch))));
        }
    }
    grbPurgelStatus_->setMaxWidth(layout.maxWidth);
    grbPurgelStatus_->setMinWidth(layout.minWidth);
    grbPurgelStatus_->setMinHeight(layout.minHeight);
    grbPurgelStatus_->setMaxHeight(layout.maxHeight);

    if (isMinimized()) {
        return;
    }
    const QScopedValueRollback<bool> arranging(arranging_, true);
    if (!bMove) {
        SetOuterGeometry(outer.left(), outer.top(), Pixels(layout.width), outer.height());
        return;
    }
    SetOuterGeometry(outer.left(), Pixels(layout.top), Pixels(layout.width), Pixels(layout.height));
}

void frmHalvard::SetOuterGeometry(int left, int top, int width, int height) {
    corvane::SetOuterGeometry(*this, QRect(left, top, width, height));
    RememberFramePlace(QPoint(left, top));
}

void frmHalvard::MoveFrameTo(const QPoint& at) {
    move(at);
    RememberFramePlace(at);
}

void frmHalvard::RememberFramePlace(const QPoint& at) {
    const bool frameKnown = isVisible() && frameGeometry() != geometry();
    frameAskedAt_ = frameKnown ? std::nullopt : std::optional<QPoint>(at);
}

void frmHalvard::WatchForFrame() {
    frameWatchTicks_ = 0;
    if (frameAskedAt_) {
        frameWatch_.start();
    }
}

void frmHalvard::FrameWatch_Timer() {
    constexpr int kWatchTicks = 40;
    PlaceFrameWhereAsked();
    if (!frameAskedAt_ || ++frameWatchTicks_ >= kWatchTicks) {
        frameWatch_.stop();
    }
}

void frmHalvard::PlaceFrameWhereAsked() {
    if (!frameAskedAt_ || !isVisible() || frameGeometry() == geometry()) {
        return;
    }
    const QPoint at = *frameAskedAt_;
    frameAskedAt_.reset();
    if (pos() != at) {
        move(at);
    }
}

void frmHalvard::MDIForm_Resize() {
    if (mdiArea_ == nullptr || grbPurgelStatus_ == nullptr) {
        return;
    }
    PlaceFrameWhereAsked();
    if (!ArrangeForNewFrame() &&
        ResizeNeedsLayout(grbPurgelStatus_->MinWidth(), Twips(mdiArea_->height()), GetLogCount())) {
        ArrangeMainLayout(false);
    }
    SizeStatusPanels();
}

int32_t frmHalvard::FrameHeightTwips() const {
    return Twips(frameGeometry().height() - mdiArea_->height());
}

bool frmHalvard::ArrangeForNewFrame() {
    if (!useSimpleMDI_ || !isVisible() || arranging_ || FrameHeightTwips() == layoutFrameTwips_) {
        return false;
    }
    ArrangeMainLayout(true);
    return true;
}

void frmHalvard::SizeStatusPanels() {
    // The first panel is the lock picture with its text.
    const int others = PanelMinimumWidth(stbLockPicture_) + PanelMinimumWidth(stbPanels_[0]) +
                       PanelMinimumWidth(stbPanels_[2]) + PanelMinimumWidth(stbPanels_[3]) + 15;
    const int width = frameGeometry().width();
    if (width < others) {
        return;
    }
    // A maximum, not a fixed width: the panel never keeps the window from being made narrower.
    QLabel* stretching = stbPanels_[1];
    if (stretching->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored) {
        stretching->setSizePolicy(QSizePolicy::Ignored, stretching->sizePolicy().verticalPolicy());
    }
    stretching->setMaximumWidth(width - others);
}

void frmHalvard::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    try {
        MDIForm_Resize();
    } catch (...) {
        DisplayError(clsQVErr::Current());
    }
}

void frmHalvard::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    WatchForFrame();
    // The frame is known only once the window system shows the window, after this event.
    QMetaObject::invokeMethod(
        this,
        [this] {
            try {
                PlaceFrameWhereAsked();
                ArrangeForNewFrame();
            } catch (...) {
                DisplayError(clsQVErr::Current());
            }
        },
        Qt::QueuedConnection);
}

void frmHalvard::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    try {
        PlaceFrameWhereAsked();
        ArrangeForNewFrame();
    } catch (...) {
        DisplayError(clsQVErr::Current());
    }
}

}  // namespace corvane
