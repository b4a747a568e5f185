// The server's main window: its creation and its load, which is the server's start-up; the
// capture of every wave-in device; the log windows it loads; and the members by which the log
// windows and other windows reach it.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/GwavePlay.h"
#include "common/CEmailSettings.h"
#include "common/clsQVErr.h"
#include "dablink/DABServer.h"
#include "platform/clock.h"
#include "platform/copydata.h"
#include "server/CaptureDistribution.h"
#include "server/LogProcessorSupervision.h"
#include "settings/OperatorActivity.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSlider;
class QLabel;
class QMdiArea;
class QMenu;
class QMoveEvent;
class QResizeEvent;
class QShowEvent;

namespace corvane {

class HWndGrab;
class HardwareUnitsLineTable;
class ServerHeartbeatLines;
class ServerLogHost;
class ServerSupportHost;
class clsLog;
class ServerAccessWindows;
class ServerDialogHosts;
class frmErrMsg;
class frmLogControl;
class frmPassword;
class frmPrintPreview;

class frmHalvard : public QMainWindow, public OperatorActivity, private CaptureLogs {
    Q_OBJECT

  public:
    // Stops and unloads the log windows first, then the rest.
    ~frmHalvard() override;

    // ---- Start-up ----
    // The load sequence of the server's start-up. Sets QuitFlag when the program must end.
    void Load();

    // ---- Logs ----
    // Builds (or reuses) the window of log `iLogNum` and reads the log from disk; with
    // `bExisting` false writes the new log's first items first.
    void AddNewLog(int16_t iLogNum, bool bExisting, bool bShowSettings);
    // The loaded log windows are numbered 1 to GetLogCount.
    int32_t GetLogCount() const override;
    // Asks twice, then stops the log and deletes its files, directory entry and settings; tidies
    // LogCount and the log windows above it whatever the answers. True when it was deleted.
    bool DeleteLog(int16_t& iLogNum);
    void mnuFileAddLog_Click();
    // The delete-log dialog, waited for until it closes.
    void mnuFileRemoveLogs_Click();
    frmLogControl* GetLogControl(int16_t logNum) const;
    clsLog* GetLog(int16_t logNum) const;
    // The first loaded log other than `log`, and only one that records when `recording` is set,
    // whose folder is the folder of `log`, lies inside it or holds it; nullptr when none is.
    const clsLog* OtherLogInFolder(const clsLog& log, bool recording) const;
    // Set by the log settings window: true when left with Cancel, false when applied.
    bool bLogSettingsCancelled = false;

    // ---- Capture ----
    void RegisterLog(int16_t iLogNum, int32_t lDevNum);
    void UnRegisterLog(int16_t iLogNum);
    // The capture control of a wave-in device; nullptr when there is none.
    GwaveRecord* GwaveRecordOf(int32_t device) const;
    // The server capture format (18 bytes); empty when it could not be set up.
    const std::vector<uint8_t>& InputFormat() const;
    CaptureDistribution& Capture() { return *capture_; }
    // The live monitor's buffer; nothing while no log is monitored.
    void FillMonitorBuffer(int16_t logNum, const uint8_t* pBuffer, int32_t sBuffer);
    void UpdateMonitorList();

    // ---- Live monitor ----
    // Opens the monitor output of [General] MonitorDevNum, or disables the monitor.
    void InitialiseMonitor();
    void EnableMonitor();
    void DisableMonitor();
    void chkMonitoring_Click();
    void cboStream_Click();
    void tmrAutoScan_Timer();
    void tmrPlayFlash_Timer();
    void txtTimeToListen_LostFocus();
    void sldMonVol_Change();
    int16_t MonitoredLogNumber() const { return monitoredLog_; }
    QComboBox* cboStream() const { return cboStream_; }
    QRadioButton* optMonitorAutoScan() const { return optMonitorAutoScan_; }
    QLineEdit* txtTimeToListen() const { return txtTimeToListen_; }
    QSlider* sldMonVol() const { return sldMonVol_; }
    QLabel* picCurrMonitor() const { return picCurrMonitor_; }

    // ---- Errors ----
    // Shows the error's description in the error window.
    void DisplayError(const clsQVErr& err);
    // The error window, loaded (hidden) on first use.
    frmErrMsg& ErrMsg();

    // ---- Members other windows use ----
    void SendRemoteAccessMessage(const std::string& text);
    void NotifyAdmin(const std::string& /*title*/, const std::string& /*message*/) {}
    // Shows the DAB transaction log's menu entry while some log has DAB enabled, and switches
    // DLS text logging on when a log gains DAB after start-up.
    void UpdateDABSettings();
    DABServer& dbsService() { return dbsService_; }
    GwavePlay& gldMonitor() { return gldMonitor_; }
    HWndGrab& grbPurgelStatus() { return *grbPurgelStatus_; }
    CEmailSettings& EmailSettings() { return emailSettings_; }
    // The remote-control and DAB transaction log windows with the DAB server's routing.
    ServerAccessWindows& AccessWindows() { return *access_; }
    // The options and log settings windows with the hosts they use.
    ServerDialogHosts& DialogHosts() { return *dialogHosts_; }
    // Settings > "&General": the options window, not modal.
    void mnuSettingsGeneral_Click();
    // Settings > "&Disk Space Calculator": the calculator over the server's logs, modal.
    void mnuSettingsDSC_Click();
    // The port the remote-control window listens on when it loads.
    int32_t RemoteAccessPort;

    // Properties; writing a changed value stores its [General] key.
    bool bAllowRemoteAccess() const { return allowRemoteAccess_; }
    void setbAllowRemoteAccess(bool allow);
    bool bLockMonitor() const { return lockMonitor_; }
    void setbLockMonitor(bool lock);
    bool bUseSimpleMDI() const { return useSimpleMDI_; }
    void setbUseSimpleMDI(bool simple);
    int16_t iLockOutPeriod() const { return lockOutPeriod_; }
    void setiLockOutPeriod(int16_t minutes);
    // The remote-access password is kept only as a salted hash: it can be replaced and checked,
    // never read back. Every write stores; an empty password removes the stored value.
    bool sRemotePasswordStored() const;
    void setsRemotePassword(const std::string& password);

    bool Monitoring = false;
    bool DABLoggingOn = false;
    bool SystemLocked = false;
    platform::ClockReading LastActivityTime;
    // The modification time (date serial) of the update notice last shown; 0 for none.
    double UpdateNoticeTime = 0;

    // ---- Timers and their handlers ----
    QTimer tmrSlowHWPulse;
    QTimer tmrAutolock;
    QTimer tmrSpawnPurgel;
    QTimer tmrPlayFlash;
    QTimer tmrAutoScan;
    // Toggles the heartbeat line once per interval.
    void tmrSlowHWPulse_Timer();
    void tmrAutolock_Timer();
    void tmrSpawnPurgel_Timer();

    // ---- Log processor supervision ----
    // The log that the log processor last reported working on; 0 when idle.
    int16_t ActiveLogNumber = 0;
    // Replaces how the supervision finds, starts and reports the log processor (tests).
    void setSupervisionServices(SupervisionServices services);
    // One status text of the log processor, as the copy-data receiver hands it over.
    void HandleLogProcessorStatus(const std::string& text);
    void grbPurgelStatus_CopyDataReceived(const platform::CopyDataRecord* lParam, int32_t& retCode);
    // ---- System lock ----
    // Locks, or unlocks after the lock password when one is stored.
    void mnuFileSysLock_Click();
    // A click on status-bar panel `index` (1 to 4): the first panel works the lock.
    void stbInfoBar_PanelClick(int index);
    // Sets the last activity time to now.
    void NoteOperatorActivity() override;

    // ---- Shutdown ----
    // How a close came about; the lock refuses only the first two.
    static constexpr int16_t kUnloadCloseBox = 0;
    static constexpr int16_t kUnloadByCode = 1;
    static constexpr int16_t kUnloadSystemShutdown = 2;
    static constexpr int16_t kUnloadTaskManager = 3;
    // Closes the window as its close box does.
    void mnuExit_Click();
    // The close questions: false (the window stays and everything runs on) while the system is
    // locked or when the operator keeps recording logs running.
    bool QueryUnload(int16_t unloadMode);
    // Stops the timers, services, monitor and capture, saves the position and calibration unless
    // the quit flag is set, tells the log processor to end (not from a refused second instance)
    // and unloads every other window. Runs once; later calls do nothing.
    void UnloadForm();
    // A termination signal came while the server started: no later step of the start-up runs,
    // the program ends (quit flag), and the unload ends a log processor the start-up started.
    void EndStartUpOnSignal();
    // Set by the load when another instance already runs.
    bool RefusedSecondInstance = false;

    // ---- Menu commands ----
    // Every log's AutoStart set or cleared; nothing is written to the settings file.
    void mnuAutoStartAll_Click();
    void mnuAutoStartNone_Click();
    // The remote access log and DAB transaction log windows.
    void mnuFileViewRemote_Click();
    void mnuFileDABLog_Click();
    void mnuFileViewErrorLog_Click();
    // Sets LastDir from the first enabled log when it is empty, fills the editor's table of the
    // server's logs and runs the directory file editor modally.
    void mnuFileDirectory_Click();
    void mnuWindowCascade_Click();
    void mnuWindowTileHoriz_Click();
    void mnuWindowTileVert_Click();
    void mnuHelpCreateSupportFile_Click();
    // The update notes in the text viewer, waited for until it closes.
    void mnuHelpUpdate_Click();
    // The splash window with its OK button, waited for until it closes.
    void mnuHelpAbout_Click();
    // Arrangements of the log windows.
    static constexpr int16_t kArrangeCascade = 0;
    static constexpr int16_t kArrangeTileHorizontal = 1;
    static constexpr int16_t kArrangeTileVertical = 2;
    void ArrangeLogWindows(int16_t arrangement);

    // ---- Controls and menu entries ----
    QAction* mnuFileRemoveLogs() const { return mnuFileRemoveLogs_; }
    QAction* mnuFileDABLog() const { return mnuFileDABLog_; }
    QAction* mnuFileViewRemote() const { return mnuFileViewRemote_; }
    QAction* mnuDirectorySep() const { return mnuDirectorySep_; }
    QCheckBox* chkMonitoring() const { return chkMonitoring_; }

    // ---- Layout ----
    // Every resize: the simple mode's two widths and the status bar's stretching panel.
    void MDIForm_Resize();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The window system gives the window its frame once shown.
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    // Clicks on the status-bar panels.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend frmHalvard& MainWindow();

    // The creation: calibration defaults, e-mail settings, controls, the services the log
    // classes and the error window reach.
    frmHalvard();

    CaptureLog* GetCaptureLog(int16_t logNum) override;

    // Runs one step of the load under the start-up error rule: an error is shown in the error
    // window and the load goes on, except for a distribution buffer that cannot be had, which
    // sets QuitFlag; false when the load must end.
    bool RunStep(const std::function<void()>& step);
    void Progress(const std::string& text);
    bool IsSecondInstance() const;
    void ShowSplash();
    void SetCaption();
    void RestorePosition();
    void ShowUpdateNotice();
    void LoadSettings();
    void LoadFormSettings();
    void PromptForAutoLogon();
    void SetUpCapture();
    void ConfigureMenus() {}
    // The menu bar with every entry, in display order.
    void BuildMenus();
    QAction* AddEntry(QMenu* menu, const char* name, const char* caption, const char* shortcut);
    // Runs the command when the entry is chosen; its errors go to the error window.
    void ConnectEntry(QAction* entry, void (frmHalvard::*command)());
    void SetEveryAutoStart(bool autoStart);
    // The support-file windows' view of the server, made on first use.
    ServerSupportHost& SupportFileHost();
    // The menu entries the system lock disables, and the lock panel's text and picture.
    void EnableUnlockedEntries(bool enable);
    void ShowLockState(bool locked);
    // Asks for the lock password when one is stored; true when unlocking may go on.
    bool PasswordAllowsUnlock();
    void SetUpHardware();
    void LoadLogs(const std::string& sIniFile);
    void EnableRemoveLogs();
    void CreateRemoteAccessLogFolder();
    void StartLogProcessorSupervision();
    void StartLoggers();
    // Starts the DAB text server; a port it cannot bind is shown with the service and port.
    void ListenForDABText();
    void ArmAutoLock();
    void ConfigureDABServices();
    void CheckServerName();
    void EndStartUp();
    void ReportProblem(const std::string& text);
    void SaveExitValues();
    void UnloadOtherWindows();

    // The window mode of bUseSimpleMDI: maximising, the Window menu, the log windows' display,
    // the size limits and the back colour; then the layout.
    void ApplySimpleMDI();
    // Simple mode only: stacks the log windows and sets the size limits; then moves and sizes the
    // whole window (bMove) or sets only its width.
    void ArrangeMainLayout(bool bMove);
    void AllowMaximise(bool allow);
    // Moves and sizes the window with its frame (pixels).
    void SetOuterGeometry(int left, int top, int width, int height);
    // Moves the window's frame to `at`. Before the window system has given the window its frame
    // the move places the inner window there, so the place is kept and asked for again once the
    // frame is known.
    void MoveFrameTo(const QPoint& at);
    void PlaceFrameWhereAsked();
    // Keeps `at` to be asked for again while the window's frame is not known yet.
    void RememberFramePlace(const QPoint& at);
    void WatchForFrame();
    void FrameWatch_Timer();
    void SizeStatusPanels();
    // The window's height less its log area's (twips).
    int32_t FrameHeightTwips() const;
    // The frame of a shown window can differ from the one measured before (its title bar): true
    // when the layout was then worked out again.
    bool ArrangeForNewFrame();
    // Rebuilds the live monitor's panel from its controls' state.
    void RebuildMonitorPanel();
    // The operator's configuration of a log being added or reconfigured, in the set-up wizard or
    // the log settings window; false when cancelled, the log window then removed from the top.
    bool ConfigureLog(int16_t iLogNum, bool bExisting);
    // The log settings window of a log, modal; false when the wait ended with it still open.
    bool ShowLogSettingsModal(int16_t iLogNum);
    void WriteLogCount();

    frmLogControl* NewLogWindow();
    void UnloadLogWindow(frmLogControl* window);
    // False, and says so, when `folder` is no absolute folder or overlaps another log's folder.
    bool FolderIsLogsOwn(const clsLog& log, const std::string& folder);
    void RemoveLogFiles(clsLog& log, const std::string& folder);
    SupervisionServices DefaultSupervisionServices();
    void BuildMonitorPanel();
    void LayOutMonitorPanel(QWidget& panel);
    void SetupMonitorPanel();
    void SetMonitorControlsOff();
    std::vector<LogFolderField> OpenLogFolderFields() const;
    // The loaded log windows in the order they were made.
    std::vector<frmLogControl*> LogWindows() const;

    std::unique_ptr<ServerLogHost> logHost_;
    std::unique_ptr<HardwareUnitsLineTable> lineTable_;
    std::unique_ptr<ServerHeartbeatLines> heartbeat_;
    CEmailSettings emailSettings_;
    std::unique_ptr<ServerAccessWindows> access_;
    std::unique_ptr<ServerSupportHost> supportHost_;
    DABServer dbsService_;
    GwavePlay gldMonitor_;
    std::unique_ptr<CaptureDistribution> capture_;
    std::unique_ptr<LogProcessorSupervision> supervision_;
    std::unique_ptr<ServerDialogHosts> dialogHosts_;

    QMdiArea* mdiArea_ = nullptr;
    HWndGrab* grbPurgelStatus_ = nullptr;
    QCheckBox* chkMonitoring_ = nullptr;
    QRadioButton* optMonitorAutoScan_ = nullptr;
    QLineEdit* txtTimeToListen_ = nullptr;
    QLabel* Label1_ = nullptr;
    QRadioButton* optMonitorSelectLog_ = nullptr;
    QComboBox* cboStream_ = nullptr;
    QLabel* picCurrMonitor_ = nullptr;
    QSlider* sldMonVol_ = nullptr;
    int16_t monitoredLog_ = 0;
    bool flashToggle_ = false;
    QAction* mnuFileRemoveLogs_ = nullptr;
    QAction* mnuFileViewRemote_ = nullptr;
    QAction* mnuFileDABLog_ = nullptr;
    QAction* mnuDirectorySep_ = nullptr;
    QMenu* mnuWindow_ = nullptr;
    QMenu* mnuSettings_ = nullptr;
    QMenu* mnuHelp_ = nullptr;
    QAction* mnuFileAddLog_ = nullptr;
    QAction* mnuFileSysLock_ = nullptr;
    QAction* mnuFileDirectory_ = nullptr;
    QAction* mnuExit_ = nullptr;
    QLabel* stbPanels_[4] = {};
    QLabel* stbLockPicture_ = nullptr;
    QPointer<frmPassword> password_;
    int16_t savedMonitorCheck_ = 0;
    QPointer<frmErrMsg> errMsg_;
    QPointer<frmPrintPreview> updateNotice_;
    // Each log window made, kept so that the logs are counted and found without a search of the
    // window tree at every hand-over.
    std::vector<QPointer<frmLogControl>> logWindows_;

    bool unloaded_ = false;
    // A termination signal ended the start-up: the unload ends a log processor it started.
    bool startUpEndedBySignal_ = false;
    bool allowRemoteAccess_ = false;
    bool lockMonitor_ = false;
    bool useSimpleMDI_ = false;
    int16_t lockOutPeriod_ = 0;
    // The frame height (twips) that the simple layout was last worked out with.
    int32_t layoutFrameTwips_ = -1;
    bool arranging_ = false;
    std::optional<QPoint> frameAskedAt_;
    // Looks for the frame for a while after showing: its arrival moves nothing on this window.
    QTimer frameWatch_;
    int frameWatchTicks_ = 0;
};

// The program's one main window, created on first use.
frmHalvard& MainWindow();
// The main window while it exists; else nullptr.
frmHalvard* LoadedMainWindow();
// The log processor's program file beside the server's program.
std::string LogProcessorProgramPath();
// Unloads the main window (and with it every log window); nothing when there is none.
void UnloadMainWindow();
// The end of the program without questions (the event loop ended, or the system asked the
// program to end): the main window's unload, then the window itself.
void EndServer();

}  // namespace corvane
