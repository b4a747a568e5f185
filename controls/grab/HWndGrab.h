// The window-message receiver control: copy-data records, move, mouse and wheel events and
// size limits of the window it is sited on, taken through a Qt event filter on that window.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/copydata.h"
#include "platform/propbag.h"

class QAction;
class QMenu;

namespace corvane {

// The window message numbers that WindowProcMessage reports.
namespace wm {
inline constexpr int32_t Move = 0x0003;
inline constexpr int32_t Size = 0x0005;
inline constexpr int32_t CopyData = 0x004A;
inline constexpr int32_t NcMouseMove = 0x00A0;
inline constexpr int32_t MouseMove = 0x0200;
inline constexpr int32_t MouseWheel = 0x020A;
inline constexpr int32_t Sizing = 0x0214;
inline constexpr int32_t MouseHover = 0x02A1;
inline constexpr int32_t MouseLeave = 0x02A3;
}  // namespace wm

class HWndGrab : public QLabel {
    Q_OBJECT

  public:
    // The properties with their defaults.
    struct Settings {
        bool limitWindowSize = false;
        bool limitCodeSizing = true;
        int32_t minWidth = 1000;  // twips
        int32_t minHeight = 1000;
        int32_t maxWidth = 6000;
        int32_t maxHeight = 6000;
        bool returnAllMessages = false;
        int32_t mouseHoverTime = 0;  // milliseconds
    };

    // Sited on `parent`: attaches to the parent's window at once.
    explicit HWndGrab(QWidget* parent = nullptr);
    ~HWndGrab() override;

    bool LimitWindowSize() const { return settings_.limitWindowSize; }
    void setLimitWindowSize(bool value);
    bool LimitCodeSizing() const { return settings_.limitCodeSizing; }
    void setLimitCodeSizing(bool value);
    int32_t MinWidth() const { return settings_.minWidth; }
    void setMinWidth(int32_t twips);
    int32_t MinHeight() const { return settings_.minHeight; }
    void setMinHeight(int32_t twips);
    int32_t MaxWidth() const { return settings_.maxWidth; }
    void setMaxWidth(int32_t twips);
    int32_t MaxHeight() const { return settings_.maxHeight; }
    void setMaxHeight(int32_t twips);
    bool ReturnAllMessages() const { return settings_.returnAllMessages; }
    void setReturnAllMessages(bool value);
    int32_t MouseHoverTime() const { return settings_.mouseHoverTime; }
    void setMouseHoverTime(int32_t ms);
    // The grabbed window's handle, asked of the window at each read; 0 while not attached.
    int32_t hwnd() const;

    // The container's saved settings: the seven saved properties under their keys. Reading
    // falls back to each default; writing leaves out values equal to their default.
    void ReadProperties(const platform::PropertyBag& bag);
    void WriteProperties(platform::PropertyBag& bag) const;

    // The window whose events the receiver takes; nullptr while not attached.
    QWidget* AttachedWindow() const { return host_; }
    // Attaches to `window` unless already attached; registers its caption for copy-data.
    void AttachToWindow(QWidget* window);
    void DetachFromWindow();

    // The mouse-tracking request: leave tracking, and hover after MouseHoverTime (platform
    // default when negative) when it is not 0. A client mouse move issues it.
    void StartMouseTracking();
    bool TrackingActive() const { return trackingActive_; }
    // The hover timer's handler.
    void HoverTimerElapsed();

    // The Button and Shift values of a key-state word.
    static void MouseButtonsAndShift(uint32_t keyState, int16_t& button, int16_t& shift);
    // The key-state word of Qt's mouse buttons and keyboard modifiers.
    static uint32_t KeyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    // The pixel size of one axis within the limits (twips), halves to even; the maximum wins
    // when both apply.
    static int LimitAxis(int current, int32_t minTwips, int32_t maxTwips);

    // Handles one copy-data record for the window; returns the message's answer.
    int32_t HandleCopyData(const platform::CopyDataRecord& record);

    // Owner-drawn icon menus (MenuItems.h; defined in HWndGrabMenus.cpp). AddPopup adds an
    // entry for an item of a menu and returns its handle; `disIcon` is not used, the greyed
    // picture is built from `Icon` (nullopt: no picture object).
    int32_t AddPopup(QWidget* hMenu, QMenu* hSubMenu, QAction* menuItemID,
                     const std::string& Caption, const std::optional<platform::StdPicture>& Icon,
                     const std::optional<platform::StdPicture>& disIcon = std::nullopt);
    // The item `menuNum` (from 0) of the drop-down menu `subMenu` (from 0) of the form's menu bar.
    void AddMenuItem(int32_t subMenu, int32_t menuNum, const std::string& Caption,
                     const std::optional<platform::StdPicture>& Icon,
                     const std::optional<platform::StdPicture>& disIcon = std::nullopt);
    void ClearMenuItem(int32_t& hClear);
    // Makes the entries not yet finalised owner-drawn, then attaches to the form's window.
    void FinaliseMenus();

  signals:
    void CopyDataReceived(const corvane::platform::CopyDataRecord*& lParam, int32_t& retCode);
    void CopyDataReceivedEx(const corvane::platform::CopyDataRecord*& lParam, int32_t& retCode,
                            int32_t& SenderHWND);
    void Move(int32_t& clientx, int32_t& clienty, int32_t& screenx, int32_t& screeny);
    void WindowProcMessage(int32_t hwnd, int32_t uMsg, int32_t wParam, intptr_t lParam);
    void WindowsNonClientMouseMove(int16_t& Button, int16_t& Shift, int16_t& x, int16_t& y);
    void WindowsClientMouseMove(int16_t& Button, int16_t& Shift, int16_t& x, int16_t& y);
    void WindowsNonClientMouseLeave();
    void WindowsClientMouseLeave();
    void WindowsClientMouseHover(int16_t& Button, int16_t& Shift, int16_t& x, int16_t& y);
    void WindowsNonClientMouseHover(int16_t& Button, int16_t& Shift, int16_t& x, int16_t& y);
    void WindowsMouseWheel(int16_t& Button, int16_t& Shift, int16_t& x, int16_t& y,
                           int16_t& WheelDistance);
    // The container's notice that the saved setting under `key` changed.
    void PropertyChanged(const QString& key);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

  private:
    template <typename T>
    void Store(T& field, T value, const char* key);
    bool HandleEvent(QEvent* event);
    bool OnMove(QEvent* event);
    bool OnResize(QEvent* event);
    bool OnMouse(QEvent* event);
    bool OnWheel(QEvent* event);
    bool OnLeave();
    void RegisterCaption();
    void Message(int32_t uMsg, int32_t wParam, intptr_t lParam);
    bool LimitDrag(const QRect& outer, const QRect& before);
    bool LimitCodeSize(const QRect& outer);
    void SetOuterGeometry(const QRect& outer);
    QRect OuterRect(bool fromWindowSystem) const;

    Settings settings_;

    QPointer<QWidget> host_;
    bool hostTracked_ = false;  // the window's own mouse tracking, restored on detach
    std::unique_ptr<platform::CopyDataEndpoint> endpoint_;
    QRect lastOuter_;
    bool correcting_ = false;
    bool trackingActive_ = false;
    bool hoverPending_ = false;
    QTimer hoverTimer_;
    QPoint lastMousePos_;
    uint32_t lastKeyState_ = 0;
};

}  // namespace corvane
