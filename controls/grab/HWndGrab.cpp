// The window-message receiver control on a Qt event filter.
#include "controls/grab/HWndGrab.h"

#include <QEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QWindow>

#include "common/WindowHelpers.h"
#include "platform/cp1252.h"
#include "platform/rounding.h"

namespace corvane {

namespace {

// The platform's hover time when the request asks for its default.
constexpr int kDefaultHoverMs = 400;

// The seven properties kept in the container's saved settings, under their keys.
struct SavedSetting {
    const char* key;
    // Each row of the table sets either this or the number pointer and leaves the other null;
    // reading and writing test this one to choose the type.
    bool HWndGrab::Settings::*flag;
    int32_t HWndGrab::Settings::*number;
};
using S = HWndGrab::Settings;
// MouseHoverTime has no row, so it is neither loaded nor saved.
constexpr SavedSetting kSaved[] = {
    {"LimitSize", &S::limitWindowSize, nullptr},
    {"LimitCodeSizing", &S::limitCodeSizing, nullptr},
    {"MinWidth", nullptr, &S::minWidth},
    {"MinHeight", nullptr, &S::minHeight},
    {"MaxWidth", nullptr, &S::maxWidth},
    {"MaxHeight", nullptr, &S::maxHeight},
    {"ReturnAllMessages", &S::returnAllMessages, nullptr},
};

// The flags of a key-state word: what each adds to Button and Shift, and its Qt button or key.
struct KeyFlag {
    uint32_t flag;
    int16_t button;
    int16_t shift;
    Qt::MouseButton qtButton;
    Qt::KeyboardModifier qtModifier;
};
// Used in both directions, by MouseButtonsAndShift and KeyStateOf, so a changed row affects both.
// The row 0x0020 adds to Button and Shift alike: 32 and 4.
constexpr KeyFlag kKeyFlags[] = {
    {0x0001, 1, 0, Qt::LeftButton, Qt::NoModifier},
    {0x0002, 2, 0, Qt::RightButton, Qt::NoModifier},
    {0x0004, 0, 1, Qt::NoButton, Qt::ShiftModifier},
    {0x0008, 0, 2, Qt::NoButton, Qt::ControlModifier},
    {0x0010, 4, 0, Qt::MiddleButton, Qt::NoModifier},
    {0x0020, 32, 4, Qt::XButton1, Qt::NoModifier},
    {0x0040, 64, 0, Qt::XButton2, Qt::NoModifier},
};

// The low 16 bits of a coordinate as a signed number, as a message word carries it.
int16_t Word(int value) {
    // Values beyond 16 bits wrap: 40000 becomes -25536, while -5 stays -5.
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}

intptr_t MakeLParam(int low, int high) {
    // Going through uint16_t keeps a negative low half from spilling into the high one. Low 10 and
    // high -1 give 0xFFFF000A, which the int32_t cast turns into -65526 before it is widened.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(low)) |
                                (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16));
}

// The sizing edge code (1 left .. 8 bottom-right) of a change from `before` to `outer`.
int EdgeOf(const QRect& outer, const QRect& before) {
    // The position is compared before the size because dragging the left edge changes both; only a
    // size change with the left side still means the right edge. The top works the same way.
    // Adding the two parts gives the corners: left and top 1 + 3 = 4, right and bottom 2 + 6 = 8.
    // No change gives 0.
    const int horizontal = outer.left() != before.left()     ? 1
                           : outer.width() != before.width() ? 2
                                                             : 0;
    const int vertical = outer.top() != before.top()         ? 3
                         : outer.height() != before.height() ? 6
                                                             : 0;
    return horizontal + vertical;
}

bool EdgeIn(int edge, std::initializer_list<int> edges) {
    for (int e : edges) {
        if (e == edge) {
            return true;
        }
    }
    return false;
}

// Sets a flag for the life of a scope, also when an error leaves it.
class FlagScope {
  public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    // Always ends at false instead of restoring the earlier value, so scopes on the same flag must
    // not be nested.
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

  private:
    bool& flag_;
};

}  // namespace

HWndGrab::HWndGrab(QWidget* parent) : QLabel(QStringLiteral("QV HWnd Grabber"), parent) {
    hoverTimer_.setSingleShot(true);
    connect(&hoverTimer_, &QTimer::timeout, this, &HWndGrab::HoverTimerElapsed);
    if (parent != nullptr) {
        // Takes the top-level window that holds the parent, which need not be the parent itself.
        AttachToWindow(window());
    }
}

HWndGrab::~HWndGrab() {
    // The window may be ending too (it owns this control): only let go of it.
    endpoint_.reset();
    // A QPointer becomes null when its widget is destroyed, so a window already gone is skipped.
    if (host_) {
        host_->removeEventFilter(this);
    }
}

// Stores first, so a handler of the signal reads the new value. The signal is sent even when the
// value is the same as before.
template <typename T>
void HWndGrab::Store(T& field, T value, const char* key) {
    field = value;
    emit PropertyChanged(QString::fromLatin1(key));
}

void HWndGrab::setLimitWindowSize(bool value) {
    Store(settings_.limitWindowSize, value, "LimitSize");
}
void HWndGrab::setLimitCodeSizing(bool value) {
    Store(settings_.limitCodeSizing, value, "LimitCodeSizing");
}
void HWndGrab::setMinWidth(int32_t twips) {
    Store(settings_.minWidth, twips, "MinWidth");
}
void HWndGrab::setMinHeight(int32_t twips) {
    Store(settings_.minHeight, twips, "MinHeight");
}
// Limits are stored unchecked, also when the maximum is below the minimum, and the window is not
// resized here; they count from its next resize.
void HWndGrab::setMaxWidth(int32_t twips) {
    Store(settings_.maxWidth, twips, "MaxWidth");
}
void HWndGrab::setMaxHeight(int32_t twips) {
    Store(settings_.maxHeight, twips, "MaxHeight");
}
void HWndGrab::setReturnAllMessages(bool value) {
    Store(settings_.returnAllMessages, value, "ReturnAllMessages");
}
// Does not touch a running timer; the new time is used by the next tracking request, after the
// mouse has left the window.
void HWndGrab::setMouseHoverTime(int32_t ms) {
    Store(settings_.mouseHoverTime, ms, "MouseHoverTime");
}

int32_t HWndGrab::hwnd() const {
    // winId() creates the native window when there is none yet, so reading this can have that
    // effect. Only the low 32 bits of the handle are kept.
    return host_ ? static_cast<int32_t>(host_->winId()) : 0;
}

void HWndGrab::ReadProperties(const platform::PropertyBag& bag) {
    const Settings defaults;
    for (const SavedSetting& saved : kSaved) {
        if (saved.flag != nullptr) {
            // Written straight into the settings, so loading sends no PropertyChanged.
            settings_.*saved.flag = bag.ReadBool(saved.key, defaults.*saved.flag);
        } else {
            settings_.*saved.number = bag.ReadInt32(saved.key, defaults.*saved.number);
        }
    }
}

void HWndGrab::WriteProperties(platform::PropertyBag& bag) const {
    const Settings defaults;
    for (const SavedSetting& saved : kSaved) {
        if (saved.flag != nullptr) {
            bag.WriteProperty(saved.key, settings_.*saved.flag, defaults.*saved.flag);
        } else {
            bag.WriteProperty(saved.key, settings_.*saved.number, defaults.*saved.number);
        }
    }
}

void HWndGrab::AttachToWindow(QWidget* window) {
    // One window at a time: to change windows, DetachFromWindow must come first, or this call does
    // nothing.
    if (host_ || window == nullptr) {
        return;
    }
    host_ = window;
    // A form receives every mouse move over it, with or without a button down.
    hostTracked_ = window->hasMouseTracking();
    window->setMouseTracking(true);
    window->installEventFilter(this);
    // The starting point for telling which edge moved; without it the first resize would be
    // compared with an empty or outdated rectangle.
    lastOuter_ = window->frameGeometry();
    trackingActive_ = false;
    hoverPending_ = false;
    RegisterCaption();
}

void HWndGrab::DetachFromWindow() {
    if (!host_) {
        return;
    }
    // Dropped while host_ is still set, because the endpoint's callbacks use this object and its
    // window.
    endpoint_.reset();
    host_->removeEventFilter(this);
    host_->setMouseTracking(hostTracked_);
    host_ = nullptr;
    hoverTimer_.stop();
    trackingActive_ = false;
    hoverPending_ = false;
}

// Keeps the copy-data endpoint in step with the window title; an untitled window has none. The
// handle callback uses internalWinId(), which, unlike winId(), does not create a native window.
void HWndGrab::RegisterCaption() {
    const std::string caption = host_ ? ToCp1252(host_->windowTitle()) : std::string();
    if (caption.empty()) {
        endpoint_.reset();
        return;
    }
    if (endpoint_ && endpoint_->caption() == caption) {
        return;
    }
    // The new name first, so that a caption that changes only in case never goes missing.
    auto next = std::make_unique<platform::CopyDataEndpoint>(
        caption, [this](const platform::CopyDataRecord& record) { return HandleCopyData(record); },
        [this] { return host_ ? static_cast<int32_t>(host_->internalWinId()) : 0; });
    // If building the new endpoint throws, this line is not reached and the old one stays; the
    // title-change handler then drops it.
    endpoint_ = std::move(next);
}

void HWndGrab::StartMouseTracking() {
    // Stays active until the mouse leaves, so the many moves within one visit make a single
    // request.
    if (trackingActive_) {
        return;
    }
    trackingActive_ = true;
    if (settings_.mouseHoverTime != 0) {
        hoverPending_ = true;
        // Also sets the timer's interval, which OnMouse reuses when it restarts the timer without
        // a time.
        hoverTimer_.start(settings_.mouseHoverTime > 0 ? settings_.mouseHoverTime
                                                       : kDefaultHoverMs);
    }
}

void HWndGrab::HoverTimerElapsed() {
    // The window may have been destroyed while the timer ran.
    if (!hoverPending_ || !host_) {
        return;
    }
    hoverPending_ = false;  // one hover per request; leave tracking goes on
    Message(wm::MouseHover, static_cast<int32_t>(lastKeyState_),
            MakeLParam(lastMousePos_.x(), lastMousePos_.y()));
    int16_t button = 0;
    int16_t shift = 0;
    MouseButtonsAndShift(lastKeyState_, button, shift);
    // Handlers receive references to these locals, so what they write does not change the stored
    // mouse position.
    int16_t x = Word(lastMousePos_.x());
    int16_t y = Word(lastMousePos_.y());
    emit WindowsClientMouseHover(button, shift, x, y);
}

// Sums the table rows whose flag is set: 0x0013 gives Button 1 + 2 + 4 = 7 and Shift 0, and 0x000C
// gives Button 0 and Shift 1 + 2 = 3.
void HWndGrab::MouseButtonsAndShift(uint32_t keyState, int16_t& button, int16_t& shift) {
    button = 0;
    shift = 0;
    for (const KeyFlag& k : kKeyFlags) {
        if (keyState & k.flag) {
            button = static_cast<int16_t>(button + k.button);
            shift = static_cast<int16_t>(shift + k.shift);
        }
    }
}

// Modifiers without a row, such as Alt, leave no trace in the word.
uint32_t HWndGrab::KeyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    uint32_t state = 0;
    for (const KeyFlag& k : kKeyFlags) {
        if ((k.qtButton != Qt::NoButton && (buttons & k.qtButton)) ||
            (k.qtModifier != Qt::NoModifier && (modifiers & k.qtModifier))) {
            state |= k.flag;
        }
    }
    return state;
}

int HWndGrab::LimitAxis(int current, int32_t minTwips, int32_t maxTwips) {
    const double minimum = static_cast<double>(minTwips) / kTwipsPerPixel;
    const double maximum = static_cast<double>(maxTwips) / kTwipsPerPixel;
    int size = current;
    if (minimum > current) {
        size = CInt(minimum);
    }
    if (maximum < current) {
        size = CInt(maximum);
    }
    return size;
}

int32_t HWndGrab::HandleCopyData(const platform::CopyDataRecord& record) {
    // The raw message goes out before the specific signals, the order used for the other messages
    // too.
    Message(wm::CopyData, 0, reinterpret_cast<intptr_t>(&record));
    const platform::CopyDataRecord* lParam = &record;
    int32_t retCode = 0;
    emit CopyDataReceived(lParam, retCode);
    int32_t senderHwnd = 0;  // the transport does not carry the sender's window
    // Shares retCode and lParam with the first signal, so its handlers see what the earlier ones
    // wrote and have the last word on the answer.
    emit CopyDataReceivedEx(lParam, retCode, senderHwnd);
    return retCode;
}

bool HWndGrab::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        // Without a parent the result is null: the old window is let go and AttachToWindow ignores
        // the null.
        QWidget* window = parentWidget() != nullptr ? this->window() : nullptr;
        if (window != host_) {
            DetachFromWindow();
            AttachToWindow(window);
        }
    }
    return QLabel::event(event);
}

bool HWndGrab::eventFilter(QObject* watched, QEvent* event) {
    if (watched != host_) {
        return false;
    }
    // Qt does not support exceptions thrown through its event delivery, so none may leave this
    // filter.
    try {
        return HandleEvent(event);
    } catch (...) {
        return true;  // an error while handling answers 0 and the window does not see it
    }
}

bool HWndGrab::HandleEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
            return OnMove(event);
        case QEvent::Resize:
            return OnResize(event);
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseMove:
            return OnMouse(event);
        case QEvent::Wheel:
            return OnWheel(event);
        case QEvent::Leave:
            return OnLeave();
        case QEvent::WindowTitleChange:
            try {
                RegisterCaption();
            } catch (...) {
                endpoint_.reset();  // unreachable by caption rather than under a stale one
            }
            return false;
        case QEvent::ParentChange:
            // The attached widget has itself been put into another window, or taken out of one, so
            // the receiver moves to its present top-level window.
            if (QWidget* window = this->window(); window != host_) {
                DetachFromWindow();
                AttachToWindow(window);
            }
            return false;
        default:
            return false;
    }
}

void HWndGrab::Message(int32_t uMsg, int32_t wParam, intptr_t lParam) {
    // Tested before hwnd() is called, so a native handle is not asked for while reporting is off.
    if (settings_.returnAllMessages) {
        emit WindowProcMessage(hwnd(), uMsg, wParam, lParam);
    }
}

QRect HWndGrab::OuterRect(bool fromWindowSystem) const {
    // A change from the window system reaches the window object before the widget's position.
    if (fromWindowSystem && host_->windowHandle() != nullptr) {
        return host_->windowHandle()->frameGeometry();
    }
    return host_->frameGeometry();
}

bool HWndGrab::OnMove(QEvent* event) {
    // A window's client area in screen coordinates; Qt's own move event of a window may give
    // the outer position instead.
    const QPoint client =
        host_->isWindow() ? host_->geometry().topLeft() : static_cast<QMoveEvent*>(event)->pos();
    const QRect outer = OuterRect(event->spontaneous());
    // Kept current on moves as well; otherwise the next resize would take an earlier move for a
    // drag of the left or top edge.
    lastOuter_ = outer;
    Message(wm::Move, 0, MakeLParam(client.x(), client.y()));
    // Client coordinates are cut to 16 bits as in the message, while the screen ones below keep
    // their full range.
    int32_t clientx = Word(client.x());
    int32_t clienty = Word(client.y());
    int32_t screenx = outer.x();
    int32_t screeny = outer.y();
    emit Move(clientx, clienty, screenx, screeny);
    return false;
}

bool HWndGrab::OnResize(QEvent* event) {
    const auto* resize = static_cast<QResizeEvent*>(event);
    const bool fromWindowSystem = event->spontaneous();
    const QRect outer = OuterRect(fromWindowSystem);
    const QRect before = lastOuter_;
    // Updated before the early returns, so that resizes which are not limited also become the base
    // for the next comparison.
    lastOuter_ = outer;
    const Qt::WindowStates state = host_->windowState();
    // Minimised is tested first, since a window can carry the minimised and maximised states
    // together.
    const int32_t sizeType = (state & Qt::WindowMinimized)                            ? 1
                             : (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) ? 2
                                                                                      : 0;
    const int edge = EdgeOf(outer, before);
    if (fromWindowSystem) {
        Message(wm::Sizing, edge, 0);
    }
    Message(wm::Size, sizeType, MakeLParam(resize->size().width(), resize->size().height()));
    // A resize delivered while SetOuterGeometry is running is still reported above but not limited
    // again, which would otherwise recurse.
    if (correcting_ || !settings_.limitWindowSize || sizeType != 0) {
        return false;
    }
    // Linux windows take the limits the way the NT family does: on the drag, and on every
    // other size change when LimitCodeSizing is set; the maximised size is never limited.
    if (fromWindowSystem) {
        return LimitDrag(outer, before);
    }
    return settings_.limitCodeSizing && LimitCodeSize(outer);
}

// Corrects the size by moving the dragged edge and leaving the opposite one in place. With left
// 100, width 50 and a minimum of 80 pixels, a left-edge drag keeps right at 150 and sets left to
// 70. Returning true keeps the unlimited resize from the window.
bool HWndGrab::LimitDrag(const QRect& outer, const QRect& before) {
    const int width = LimitAxis(outer.width(), settings_.minWidth, settings_.maxWidth);
    const int height = LimitAxis(outer.height(), settings_.minHeight, settings_.maxHeight);
    if (width == outer.width() && height == outer.height()) {
        return false;
    }
    const int edge = EdgeOf(outer, before);
    int left = outer.left();
    int top = outer.top();
    // Computed from the width because QRect::right() is one pixel less than left + width; bottom
    // follows the same rule.
    int right = left + outer.width();
    int bottom = top + outer.height();
    if (EdgeIn(edge, {6, 7, 8})) {
        bottom = top + height;
    }
    if (EdgeIn(edge, {3, 4, 5})) {
        top = bottom - height;
    }
    if (EdgeIn(edge, {2, 5, 8})) {
        right = left + width;
    }
    if (EdgeIn(edge, {1, 4, 7})) {
        left = right - width;
    }
    const QRect limited(left, top, right - left, bottom - top);
    // An axis outside its limits that this edge does not move is left alone: a right-edge drag
    // never corrects the height.
    if (limited == outer) {
        return false;
    }
    SetOuterGeometry(limited);
    return true;
}

bool HWndGrab::LimitCodeSize(const QRect& outer) {
    // Unlike a drag, this corrects both axes whichever edge changed.
    const int width = LimitAxis(outer.width(), settings_.minWidth, settings_.maxWidth);
    const int height = LimitAxis(outer.height(), settings_.minHeight, settings_.maxHeight);
    if (width == outer.width() && height == outer.height()) {
        return false;
    }
    // The window keeps its place (its Left and Top, which are whole pixels) and takes the size.
    SetOuterGeometry(QRect(outer.topLeft(), QSize(width, height)));
    return true;
}

void HWndGrab::SetOuterGeometry(const QRect& outer) {
    // Covers the whole call and is cleared even if the call throws, so limiting cannot stay
    // switched off.
    FlagScope guard(correcting_);
    // The qualifier selects the free function; the member of the same name hides it here.
    corvane::SetOuterGeometry(*host_, outer);
}

bool HWndGrab::OnMouse(QEvent* event) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const bool client = event->type() == QEvent::MouseMove;
    // Client moves carry client coordinates, the non-client ones screen coordinates.
    const QPoint at = client ? mouse->position().toPoint() : mouse->globalPosition().toPoint();
    const uint32_t keys = KeyStateOf(mouse->buttons(), mouse->modifiers());
    Message(client ? wm::MouseMove : wm::NcMouseMove, static_cast<int32_t>(keys),
            MakeLParam(at.x(), at.y()));
    int16_t button = 0;
    int16_t shift = 0;
    MouseButtonsAndShift(keys, button, shift);
    int16_t x = Word(at.x());
    int16_t y = Word(at.y());
    // Moves over the frame neither update the stored position nor start tracking, so a hover
    // reports the last client position.
    if (!client) {
        emit WindowsNonClientMouseMove(button, shift, x, y);
        return false;
    }
    lastMousePos_ = at;
    lastKeyState_ = keys;
    emit WindowsClientMouseMove(button, shift, x, y);
    // False on the first move of a visit, when StartMouseTracking below starts the timer, and
    // again once the hover has fired, so further moves do not bring a second one.
    if (hoverPending_) {
        hoverTimer_.start();  // the mouse moved: the hover time starts again
    }
    StartMouseTracking();
    return false;
}

bool HWndGrab::OnWheel(QEvent* event) {
    const auto* wheel = static_cast<QWheelEvent*>(event);
    const int delta = wheel->angleDelta().y();
    if (delta == 0) {
        return false;  // a sideways wheel is another message
    }
    const QPoint at = wheel->globalPosition().toPoint();
    const uint32_t keys = KeyStateOf(wheel->buttons(), wheel->modifiers());
    // Keys in the low half, distance in the high half: the left button held and a delta of 120
    // give 120 x 65536 + 1 = 7864321.
    Message(wm::MouseWheel, static_cast<int32_t>(MakeLParam(static_cast<int>(keys), delta)),
            MakeLParam(at.x(), at.y()));
    int16_t button = 0;
    int16_t shift = 0;
    MouseButtonsAndShift(keys, button, shift);
    int16_t x = Word(at.x());
    int16_t y = Word(at.y());
    int16_t distance = Word(delta);
    emit WindowsMouseWheel(button, shift, x, y, distance);
    return false;
}

bool HWndGrab::OnLeave() {
    Message(wm::MouseLeave, 0, 0);
    emit WindowsClientMouseLeave();
    // Lets the next client move make a new request, and with it a new hover.
    trackingActive_ = false;
    hoverPending_ = false;
    hoverTimer_.stop();
    return false;
}

}  // namespace corvane
