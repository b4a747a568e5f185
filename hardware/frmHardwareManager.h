// The hardware manager window: opens the I/O units' devices and polls them while loaded, shows
// the lines of one unit as check boxes the operator can switch, and lives in the notification
// area of the desktop when one is available.
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "hardware/LinePoller.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace corvane {

// The check boxes of the window, one per line of the unit shown.
inline constexpr int16_t kHardwareBoxes = 48;
// The tip of the notification-area icon.
inline constexpr const char* kHardwareManagerTip = "Vantrel Hardware Manager";

// Mouse messages of the notification-area icon.
namespace traymsg {
inline constexpr int32_t LeftButtonUp = 0x202;
inline constexpr int32_t LeftButtonDoubleClick = 0x203;
inline constexpr int32_t RightButtonUp = 0x205;
}  // namespace traymsg

class frmHardwareManager : public QWidget, public SerialIOBoxEvents {
    Q_OBJECT

  public:
    // Creates the window's controls; nothing is opened until Load.
    explicit frmHardwareManager(QWidget* parent = nullptr);
    // Unloads the window when the program has not done so.
    ~frmHardwareManager() override;

    // Opens every unit's device (clearing its lines' states), lists the units, shows the window
    // and its notification-area icon, minimises it (hidden when the icon can be shown), shows
    // unit 1 and starts polling when a unit is usable. Nothing when already loaded.
    void Load();
    // Closes the devices and removes the icon; the window closes. Nothing when not loaded.
    void Unload();
    bool Loaded() const { return loaded_; }

    // Rebuilds the boxes for the unit chosen: captions, visibility, colours. Loads the window
    // first when it is not loaded.
    void RefreshDisplay();
    // Ticks the boxes of the unit shown from the lines' states.
    void UpdateDisplay();

    // One tick of the polling timer: a polling cycle, then the boxes while the window is normal.
    void hwTimer_Timer();
    // A mouse message of the notification-area icon: a left click or double click restores the
    // window; a right click opens the pop-up menu.
    void TrayIconMessage(int32_t message);
    // Restores the window to its normal state in front of the others.
    void Restore();

    // Whether minimising hides the window to the notification area (tests set it; by default
    // whether the desktop has one).
    void setNotificationAreaAvailable(bool available) { trayAvailable_ = available; }

    LinePoller& Poller() { return poller_; }
    QSystemTrayIcon* TrayIcon() const { return trayIcon_; }

    void SerialReceived(int16_t unit) override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void UnloadDevices();
    // Minimises the window; the state change hides it when the icon can be shown.
    void Minimise();
    bool IsNormal() const;
    // The unit shown (1 to 3), 0 when none is chosen.
    int16_t UnitShown() const;
    // The operator switched box i to its tick.
    void chkHardware_Operated(int16_t index);
    // Sets a line, showing a log's failure to the user.
    void SwitchLine(int16_t lineId, int32_t action);

    LinePoller poller_;
    QComboBox* comboCardNo_ = nullptr;
    std::vector<QCheckBox*> chkHardware_;  // index 0 unused: boxes 1 to 48
    QLabel* lblInput_ = nullptr;
    QLabel* lblOutput_ = nullptr;
    QTimer* hwTimer_ = nullptr;
    QMenu* mPopupSys_ = nullptr;
    QSystemTrayIcon* trayIcon_ = nullptr;
    bool trayAvailable_;
    bool loaded_ = false;
    bool unloading_ = false;
};

// The program's one hardware manager window, created (not loaded) on first use.
frmHardwareManager& HardwareManager();
// Unloads and destroys the program's window, if there is one.
void UnloadHardwareManager();

}  // namespace corvane
