// The main window: creation, properties, log lookups, capture, errors and timers.
#include "server/frmHalvard.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "common/LogFolders.h"
#include "common/RegistryHelpers.h"
#include "common/ServerSettingsFile.h"
#include "common/TraceLog.h"
#include "common/frmErrMsg.h"
#include "common/frmPrintPreview.h"
#include "controls/grab/HWndGrab.h"
#include "hardware/HardwareAPI.h"
#include "hardware/HardwareSettings.h"
#include "hardware/HardwareUnitsLineTable.h"
#include "hardware/frmHardwareManager.h"
#include "logengine/clsLog.h"
#include "platform/profile.h"
#include "server/ServerAccessWindows.h"
#include "server/ServerDialogHosts.h"
#include "server/ServerLogHost.h"
#include "server/ServerSettings.h"
#include "server/ServerSupportHost.h"
#include "server/frmLogControl.h"
#include "server/frmRemoteAccess.h"
#include "server/frmSplash.h"
#include "settings/SystemPasswords.h"
#include "support/frmSupportFile.h"

namespace corvane {

namespace {

// Creates, runs and takes down the server's main window, of which MainWindow() keeps one instance.
// The constructor ties menus, status bar, timers, capture and hardware callbacks to this window,
// and the destructor releases them in a fixed order. Log lookups start from LogWindows(), which
// leaves out windows that are gone. The setters of the flags and the lock-out period act and write
// the settings file only on a change, and problems end up in one error window.
frmHalvard*& Instance() {
    static frmHalvard* instance = nullptr;
    return instance;
}

void WriteGeneralFlag(const char* key, bool value) {
    platform::WritePrivateProfileString("General", key, value ? "1" : "0", kServerSettingsFile);
}

}  // namespace

// Builds the window on first use. The pointer is stored only after the constructor has returned,
// so nothing run by the constructor may call this: it would start building another window.
frmHalvard& MainWindow() {
    if (Instance() == nullptr) {
        Instance() = new frmHalvard();
    }
    return *Instance();
}

// Never creates the window: null before the first MainWindow() call and again after the unload.
frmHalvard* LoadedMainWindow() {
    return Instance();
}

void UnloadMainWindow() {
    // The destructor clears the stored pointer, so a later MainWindow() builds a new window.
    // Without a window this deletes null, which does nothing.
    delete Instance();
}

// Members are initialised in the order of their declaration, not of this list: access_ must be
// declared before dbsService_, whose initialiser dereferences it.
frmHalvard::frmHalvard()
    : RemoteAccessPort(frmRemoteAccess::kRemotePort),
      logHost_(std::make_unique<ServerLogHost>(
          [this](const clsLog& log) { return OtherLogInFolder(log, true); })),
      lineTable_(std::make_unique<HardwareUnitsLineTable>()),
      heartbeat_(std::make_unique<ServerHeartbeatLines>(tmrSlowHWPulse)),
      access_(std::make_unique<ServerAccessWindows>(
          *this, [this](int16_t logNum) -> DABServiceTarget* { return GetLogControl(logNum); })),
      dbsService_(&access_->DABEvents()) {
    setObjectName(QStringLiteral("frmHalvard"));
    dialogHosts_ = std::make_unique<ServerDialogHosts>(*this);
    // These values are process-wide and outlive a window, so the three buffer values go back to
    // their defaults for each new one. Sample rate and channels are left as they are.
    ServerValues& values = Server();
    values.BufferRatio = kDefaultBufferRatio;
    values.GWNumBuffers = kDefaultGWNumBuffers;
    values.BufferReturnMultiple = kDefaultBufferReturnMultiple;
    emailSettings_.setRegKey(std::string(kProductRegKey) + "\\EmailAlertSettings");
    CaptureLogs& logs = *this;
    capture_ = std::make_unique<CaptureDistribution>(
        logs, [this](const std::string& line) { ErrMsg().SetError(line); });

    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(mdiArea_);

    BuildMenus();

    BuildMonitorPanel();

    statusBar()->setObjectName(QStringLiteral("stbInfoBar"));
    statusBar()->setFocusPolicy(Qt::StrongFocus);
    stbLockPicture_ = new QLabel(statusBar());
    stbLockPicture_->setObjectName(QStringLiteral("stbLockPicture"));
    stbLockPicture_->installEventFilter(this);
    statusBar()->addWidget(stbLockPicture_);
    for (QLabel*& panel : stbPanels_) {
        panel = new QLabel(statusBar());
        // The pointer difference is the index from 0, so the names start at stbPanel1.
        panel->setObjectName(QStringLiteral("stbPanel%1").arg(&panel - stbPanels_ + 1));
        panel->installEventFilter(this);
        // The second panel alone gets a stretch factor and so takes up the spare width.
        statusBar()->addWidget(panel, panel == stbPanels_[1] ? 1 : 0);
    }
    ShowLockState(false);

    grbPurgelStatus_ = new HWndGrab(this);
    grbPurgelStatus_->setObjectName(QStringLiteral("grbPurgelStatus"));
    grbPurgelStatus_->hide();

    // A timer of interval 0 never fires: the slow pulse timer runs only once it has one.
    tmrSlowHWPulse.setInterval(0);
    // Milliseconds: 30 seconds, 5 seconds and half a second. Setting an interval does not start a
    // timer.
    tmrAutolock.setInterval(30000);
    tmrSpawnPurgel.setInterval(5000);
    tmrPlayFlash.setInterval(500);
    connect(&tmrSlowHWPulse, &QTimer::timeout, this, [this] { tmrSlowHWPulse_Timer(); });
    connect(&tmrAutolock, &QTimer::timeout, this, [this] { tmrAutolock_Timer(); });
    connect(&tmrSpawnPurgel, &QTimer::timeout, this, [this] { tmrSpawnPurgel_Timer(); });
    frameWatch_.setInterval(50);
    connect(&frameWatch_, &QTimer::timeout, this, [this] { FrameWatch_Timer(); });
    supervision_ = std::make_unique<LogProcessorSupervision>(DefaultSupervisionServices());
    connect(grbPurgelStatus_, &HWndGrab::CopyDataReceived, this,
            [this](const platform::CopyDataRecord*& lParam, int32_t& retCode) {
                grbPurgelStatus_CopyDataReceived(lParam, retCode);
            });

    // This function and the next capture this window, so the destructor has to replace them. Each
    // asks for the log windows when it is called, which takes in logs opened later.
    SetHardwareLogsReceiver([this](int16_t& unit, int16_t& line) {
        for (frmLogControl* window : LogWindows()) {
            window->log().ProcessHardware(unit, line);
        }
    });
    SetHardwareLogFolders([this] {
        std::vector<std::string> folders;
        for (frmLogControl* window : LogWindows()) {
            folders.push_back(window->log().logPath());
        }
        return folders;
    });
}

// Users go before what they use: windows first, then the hardware callbacks, the network side and
// capture. The members are destroyed after this body, and the remaining child widgets after the
// members.
frmHalvard::~frmHalvard() {
    // The support-file windows use the support host, which goes before the child windows do.
    for (frmSupportFile* window : findChildren<frmSupportFile*>()) {
        // findChildren gave a separate list, so a window leaving the children does not disturb the
        // loop.
        delete window;
    }
    // A timeout handled during the steps below would find windows already gone.
    tmrSlowHWPulse.stop();
    tmrAutolock.stop();
    tmrSpawnPurgel.stop();
    tmrPlayFlash.stop();
    tmrAutoScan.stop();
    // The settings windows hold hosts that go with this window's members.
    dialogHosts_->UnloadWindows();
    // Each log window stops its log, which unregisters it here, while this window still stands.
    for (frmLogControl* window : LogWindows()) {
        // The loop runs over the copy that LogWindows() returned, so logWindows_ may change
        // meanwhile.
        delete window;
    }
    UnloadHardwareManager();
    // The functions set by the constructor would otherwise be left pointing at a destroyed window.
    SetHardwareLogsReceiver({});
    SetHardwareLogFolders({});
    // Listening ends first, so that no new connection comes in while the open ones are closed.
    dbsService_.EndListen();
    dbsService_.TerminateConnections();
    access_->UnloadRemoteAccess();
    // Has to last until here, because UnRegisterLog goes through it while the log windows are
    // deleted.
    capture_.reset();
    delete updateNotice_.data();
    frmSplash::Unload();
    // Clears the stored pointer only when it is this window's own.
    if (Instance() == this) {
        Instance() = nullptr;
    }
}

// ---- Properties ----

void frmHalvard::UpdateDABSettings() {
    // Hidden first and shown again at the first log with DAB enabled, so it stays hidden when
    // there is none. DABLoggingOn is only ever switched on here: it stays on after the last such
    // log is gone.
    mnuFileDABLog_->setVisible(false);
    for (int16_t n = 1; n <= GetLogCount(); ++n) {
        const clsLog* log = GetLog(n);
        if (log == nullptr || !log->DABEnabled()) {
            continue;
        }
        mnuFileDABLog_->setVisible(true);
        // A log that gains DAB after start-up has its texts filed from then on.
        if (!DABLoggingOn) {
            TraceLog("DLS text logging switched on", 5);
            DABLoggingOn = true;
        }
        return;
    }
}

void frmHalvard::setbAllowRemoteAccess(bool allow) {
    // An unchanged value must not load or unload the remote access side a second time.
    if (allow == allowRemoteAccess_) {
        return;
    }
    allowRemoteAccess_ = allow;
    if (allow) {
        // The port is taken at this moment, so RemoteAccessPort has to be set before remote access
        // is allowed.
        access_->LoadRemoteAccess(RemoteAccessPort);
        mnuFileViewRemote_->setVisible(true);
        mnuDirectorySep_->setVisible(true);
    } else {
        mnuFileViewRemote_->setVisible(false);
        // The separator also stands above the DAB transaction log's entry.
        mnuDirectorySep_->setVisible(DABLoggingOn);
        access_->UnloadRemoteAccess();
    }
    WriteGeneralFlag("AllowRemoteAccess", allow);
}

void frmHalvard::setbLockMonitor(bool lock) {
    if (lock == lockMonitor_) {
        return;
    }
    lockMonitor_ = lock;
    WriteGeneralFlag("LockMonitor", lock);
}

void frmHalvard::setbUseSimpleMDI(bool simple) {
    if (simple == useSimpleMDI_) {
        return;
    }
    useSimpleMDI_ = simple;
    WriteGeneralFlag("SimpleMDI", simple);
    ApplySimpleMDI();
}

void frmHalvard::setiLockOutPeriod(int16_t minutes) {
    if (minutes == lockOutPeriod_) {
        return;
    }
    lockOutPeriod_ = minutes;
    platform::WritePrivateProfileString("General", "LockOutPeriod", std::to_string(minutes),
                                        kServerSettingsFile);
}

bool frmHalvard::sRemotePasswordStored() const {
    return HasRemotePassword();
}

void frmHalvard::setsRemotePassword(const std::string& password) {
    // A failure is shown to the operator but not returned, so the caller cannot tell from this
    // call.
    if (!StoreRemotePassword(password)) {
        ReportProblem(
            "The remote access password could not be stored; the one stored before "
            "still applies.");
    }
}

// ---- Logs ----

std::vector<frmLogControl*> frmHalvard::LogWindows() const {
    // Built afresh at each call as plain pointers that hold only until a window is deleted; ask
    // again rather than keep the list.
    std::vector<frmLogControl*> windows;
    windows.reserve(logWindows_.size());
    // A QPointer turns null once its object is destroyed, and qobject_cast of null is null, so one
    // test covers both cases.
    for (const QPointer<frmLogControl>& window : logWindows_) {
        // A window being deleted is no longer a log window once its own destructor has run.
        if (auto* live = qobject_cast<frmLogControl*>(window.data())) {
            windows.push_back(live);
        }
    }
    return windows;
}

int32_t frmHalvard::GetLogCount() const {
    return static_cast<int32_t>(LogWindows().size());
}

frmLogControl* frmHalvard::GetLogControl(int16_t logNum) const {
    // Goes by the log's own number, not by its position among the windows.
    for (frmLogControl* window : LogWindows()) {
        if (window->logNum() == logNum) {
            return window;
        }
    }
    return nullptr;
}

clsLog* frmHalvard::GetLog(int16_t logNum) const {
    frmLogControl* window = GetLogControl(logNum);
    return window != nullptr ? &window->log() : nullptr;
}

// Finds the first other log whose folder overlaps that of `log`, or null. With `recording` set
// only logs with a running stream count, which is how the log host asks. Comparing addresses keeps
// a log from matching itself.
const clsLog* frmHalvard::OtherLogInFolder(const clsLog& log, bool recording) const {
    for (frmLogControl* window : LogWindows()) {
        const clsLog& other = window->log();
        if (&other != &log && (!recording || other.Stream().Running) &&
            FoldersOverlap(log.logPath(), other.logPath())) {
            return &other;
        }
    }
    return nullptr;
}

CaptureLog* frmHalvard::GetCaptureLog(int16_t logNum) {
    // Converts to the CaptureLog base; a null window stays null.
    return GetLogControl(logNum);
}

// ---- Capture ----

void frmHalvard::RegisterLog(int16_t iLogNum, int32_t lDevNum) {
    // capture_ exists from the constructor until late in the destructor, and the forwarding calls
    // here are valid only in between.
    capture_->RegisterLog(iLogNum, lDevNum);
}

void frmHalvard::UnRegisterLog(int16_t iLogNum) {
    capture_->UnRegisterLog(iLogNum);
}

GwaveRecord* frmHalvard::GwaveRecordOf(int32_t device) const {
    return capture_->Control(device);
}

const std::vector<uint8_t>& frmHalvard::InputFormat() const {
    return capture_->ServerCaptureFormat();
}

void frmHalvard::SendRemoteAccessMessage(const std::string& text) {
    access_->SendRemoteAccessMessage(text);
}

// ---- Errors ----

frmErrMsg& frmHalvard::ErrMsg() {
    // Created at the first problem, and again should the window have been deleted. As a child of
    // this window it goes with it at the latest.
    if (errMsg_.isNull()) {
        errMsg_ = new frmErrMsg(this);
    }
    return *errMsg_;
}

void frmHalvard::DisplayError(const clsQVErr& err) {
    ReportProblem(err.Description);
}

void frmHalvard::ReportProblem(const std::string& text) {
    TraceLog("Error window: " + text, 5);
    ErrMsg().SetError(text);
}

// ---- Timers ----

void frmHalvard::tmrSlowHWPulse_Timer() {
    // Flips the heartbeat line at each timeout from its present state: on becomes 0, off becomes
    // 1. A line below 1 means there is none to pulse, and the timer stops itself.
    int16_t line = HeartbeatLine();
    if (line < 1) {
        tmrSlowHWPulse.stop();
        return;
    }
    try {
        SetHardwareLine(line, GetHardwareLine(line).State ? 0 : 1);
    } catch (...) {
        // An exception must not escape into Qt's event loop. The timer is not stopped here, so the
        // next timeout tries again.
        DisplayError(clsQVErr::Current());
    }
}

}  // namespace corvane
