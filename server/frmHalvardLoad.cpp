// The main window's load: the server's start-up sequence.
#include <QApplication>
#include <QCheckBox>
#include <QScreen>
#include <QStatusBar>
#include <cmath>
#include <cstdio>

#include "common/FileHelpers.h"
#include "common/ProcessHelpers.h"
#include "common/RegistryHelpers.h"
#include "common/ServerSettingsFile.h"
#include "common/TextHelpers.h"
#include "common/TraceLog.h"
#include "common/WindowHelpers.h"
#include "common/frmErrMsg.h"
#include "common/frmPrintPreview.h"
#include "hardware/HardwareAPI.h"
#include "hardware/HardwareSettings.h"
#include "hardware/frmHardwareManager.h"
#include "logengine/clsLog.h"
#include "platform/appinfo.h"
#include "platform/cp1252.h"
#include "platform/folders.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/rounding.h"
#include "platform/termsignals.h"
#include "platform/wave.h"
#include "server/ServerAccessWindows.h"
#include "server/ServerSettings.h"
#include "server/SettingsDialogs.h"
#include "server/StartupValues.h"
#include "server/UpdateNotice.h"
#include "server/frmHalvard.h"
#include "server/frmLogControl.h"
#include "server/frmRemoteAccess.h"
#include "server/frmSplash.h"
#include "settings/AutoLogon.h"

namespace corvane {

namespace {

// SetUpHardware compares the registry's pulse interval with this limit. A larger value is not cut
// down to it but turns the pulse timer off.
constexpr int32_t kLargestTimerInterval = 65535;

void Trace(const std::string& text, int32_t level = -1) {
    TraceLog(text, level);
}

// A [General] number of the server settings file within `low` to `high`; else the default, with
// `report` told.
int32_t ReadGeneral(const char* key, int32_t defaultValue, int32_t low, int32_t high,
                    const ProblemSink& report) {
    // A key that is absent yields the default, so it passes the range check without a report as
    // long as the caller's default lies within the range.
    const int32_t value =
        platform::GetPrivateProfileInt("General", key, defaultValue, kServerSettingsFile);
    if (value >= low && value <= high) {
        return value;
    }
    // The value is replaced, not clamped: LockOutPeriod=40000 exceeds the limit of 32767, so it is
    // reported and 5 is returned. The file itself keeps the bad number, and the report comes again
    // at the next start.
    report("The setting [General] " + std::string(key) + " of " + kServerSettingsFile + " holds " +
           std::to_string(value) + ", which is out of range; " + std::to_string(defaultValue) +
           " is used instead.");
    return defaultValue;
}

}  // namespace

// Returns false for the distribution buffer error alone, after setting QuitFlag. Any other
// exception is displayed and the step counts as done, so a step must leave its members usable even
// if it throws halfway. StartLoggers and CheckServerName also wrap the work on a single log in
// this, to keep one failure from ending their loops.
bool frmHalvard::RunStep(const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (...) {
        // Current() takes no argument and picks up the exception being handled, so it has to be
        // called inside the catch block.
        const clsQVErr err = clsQVErr::Current();
        DisplayError(err);
        if (err.Number == kDistributionBufferError) {
            Startup().QuitFlag = true;
            return false;
        }
        // A bad value of one step never keeps the logs from loading and recording.
        return true;
    }
}

// Does nothing while no splash window is loaded, so a step can report progress without checking
// for one.
void frmHalvard::Progress(const std::string& text) {
    if (frmSplash* splash = frmSplash::Loaded()) {
        splash->setCurrentAction(text);
    }
}

// Runs the start-up in a fixed order on the calling thread. There are three early ways out: a
// second instance, a termination signal and the distribution buffer error. Each of them sets
// QuitFlag before returning.
void frmHalvard::Load() {
    TraceLogEx("Start Form_Load", 5, trace::Indent);
    ParseCommandLine();
    // Stays false when the check itself throws: the error is shown and the start-up goes on as a
    // first instance.
    bool secondInstance = false;
    RunStep([&] { secondInstance = IsSecondInstance(); });
    if (secondInstance) {
        Trace("");
        Trace("CORVANE FAILED TO RUN TWICE");
        Trace("");
        constexpr const char* kAlreadyRunning = "Corvane Server is already running";
        if (MsgBoxCanBeAnswered()) {
            MsgBox(kAlreadyRunning, mb::OKOnly);
        } else {
            // Without a display no one could answer the box: a service manager reads this.
            std::fprintf(stderr, "%s\n", kAlreadyRunning);
            Startup().ExitStatus = 1;
        }
        RefusedSecondInstance = true;
        Startup().QuitFlag = true;
        TraceLogEx("Exit Form_Load: second instance", 5, trace::Outdent);
        return;
    }
    // The order matters. LoadSettings precedes SetUpCapture and StartLoggers, which read Server().
    // LoadFormSettings sets the monitor device that SetUpCapture hands on and the simple mode that
    // ApplySimpleMDI applies. LoadLogs comes before the steps that walk the logs: ApplySimpleMDI,
    // EnableRemoveLogs, StartLoggers, ConfigureDABServices and CheckServerName.
    const std::function<void()> steps[] = {
        [this] { ShowSplash(); },
        [] {
            Trace("");
            Trace("START CORVANE");
            Trace("");
        },
        [this] { SetCaption(); },
        [this] { RestorePosition(); },
        [this] { ShowUpdateNotice(); },
        [this] { LoadSettings(); },
        [this] { LoadFormSettings(); },
        [this] { SetUpCapture(); },
        [this] {
            Trace("Menu setup");
            Progress("Configuring Menus");
            ConfigureMenus();
        },
        [this] { SetUpHardware(); },
        [this] {
            Trace("Get Logs");
            Progress("Loading Log Settings ...");
            LoadLogs(kServerSettingsFile);
        },
        [this] { ApplySimpleMDI(); },
        [this] { EnableRemoveLogs(); },
        [this] { CreateRemoteAccessLogFolder(); },
        [this] {
            Trace("Start DAB Server listening", 5);
            ListenForDABText();
        },
        [this] { StartLogProcessorSupervision(); },
        [this] { StartLoggers(); },
        [this] {
            Trace("Initialise Monitor");
            Progress("Initialising Monitor");
            InitialiseMonitor();
        },
        [this] { ArmAutoLock(); },
        [this] { ConfigureDABServices(); },
        [this] { CheckServerName(); },
        [this] { EndStartUp(); },
    };
    for (const std::function<void()>& step : steps) {
        // The signal is looked at between steps, so one that arrives during a step takes effect
        // when that step returns. A long step needs its own test, as StartLoggers has in its loop.
        if (platform::TerminationRequested()) {
            EndStartUpOnSignal();
            TraceLogEx("Exit Form_Load: a termination signal", 5, trace::Outdent);
            return;
        }
        if (!RunStep(step)) {
            TraceLogEx("Exit Form_Load: ending the program", 5, trace::Outdent);
            return;
        }
    }
    TraceLogEx("End Form_Load", 5, trace::Outdent);
}

// QuitFlag is also set for a second instance and for the distribution buffer error;
// startUpEndedBySignal_ keeps this cause apart from those.
void frmHalvard::EndStartUpOnSignal() {
    Trace("A termination signal ends the start-up");
    startUpEndedBySignal_ = true;
    Startup().QuitFlag = true;
}

bool frmHalvard::IsSecondInstance() const {
    return FindProcessByName(ServerProgramFolder(), kServerProgramName, false) != 0;
}

void frmHalvard::ShowSplash() {
    frmSplash& splash = frmSplash::Instance();
    splash.show();
    // SetUpHardware and PromptForAutoLogon take the floating state away for a while and restore it
    // with this same test, so the three places must agree.
    splash.setFloating(!Startup().UnfloatSplash);
}

void frmHalvard::SetCaption() {
    const platform::AppInfo& app = platform::App();
    setWindowTitle(FromCp1252(app.companyName + " - " + app.productName));
}

void frmHalvard::RestorePosition() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screenTwips = screen != nullptr ? screen->geometry().width() * kTwipsPerPixel : 0;
    const int widthTwips = frameGeometry().width() * kTwipsPerPixel;
    // Dividing by 2.0 keeps the half twip for the rounding, which goes to the even neighbour: a
    // difference of 5 gives 2.5 and then 2, one of 7 gives 3.5 and then 4. The result is used when
    // the file holds no Left.
    const auto centred = static_cast<int32_t>(RoundHalfEven((screenTwips - widthTwips) / 2.0));
    const int32_t top = platform::GetPrivateProfileInt("Position", "Top", 30, kServerSettingsFile);
    const int32_t left =
        platform::GetPrivateProfileInt("Position", "Left", centred, kServerSettingsFile);
    // The file holds twips, and the integer division drops any part of a pixel. MoveFrameTo also
    // remembers the point while the frame's size is unknown, and ArrangeMainLayout then works from
    // that point instead of the reported position.
    MoveFrameTo(QPoint(left / kTwipsPerPixel, top / kTwipsPerPixel));
}

void frmHalvard::ShowUpdateNotice() {
    Trace("Checking Last update Notice");
    const std::string stored = platform::GetPrivateProfileString("UpdateNotice", "LastOneWas", "",
                                                                 kServerSettingsFile, 256);
    UpdateNoticeTime = ParseUpdateNoticeTime(stored);
    const std::string notice = UpdateNoticePath();
    const double modified = FileModifiedSerial(notice);
    // The notice is shown when its file is newer than the time stored at the last showing. With
    // 45000.5 stored, a file time of 45001.25 shows it and is then stored, so the next start finds
    // nothing newer. A negative time on either side suppresses the notice.
    if (modified < 0 || modified <= UpdateNoticeTime || UpdateNoticeTime < 0) {
        return;
    }
    if (updateNotice_.isNull()) {
        updateNotice_ = new frmPrintPreview(this);
    }
    updateNotice_->setFileName(notice);
    updateNotice_->show();
    // The start-up holds the thread, so pending events are handled here to let the notice paint
    // before the next step.
    QCoreApplication::processEvents();
    UpdateNoticeTime = modified;
    // The text must read back as no less than the file's time, or the same notice would appear at
    // the next start as well.
    platform::WritePrivateProfileString("UpdateNotice", "LastOneWas",
                                        FormatUpdateNoticeTime(modified), kServerSettingsFile);
}

void frmHalvard::LoadSettings() {
    Progress("Loading settings ...");
    Trace("Get Local and prog settings");
    LoadServerSettings([this](const std::string& line) { ReportProblem(line); });
}

void frmHalvard::LoadFormSettings() {
    const ProblemSink report = [this](const std::string& line) { ReportProblem(line); };
    // These values have no range report. The settings compared with 1 are off for any other
    // number, while StopHBOnError is on for any number but 0. Simple mode is the one that is on by
    // default.
    const auto flag = [](const char* key, int32_t defaultValue) {
        return platform::GetPrivateProfileInt("General", key, defaultValue, kServerSettingsFile);
    };
    setbAllowRemoteAccess(flag("AllowRemoteAccess", 0) == 1);
    setbLockMonitor(flag("LockMonitor", 0) == 1);
    setbUseSimpleMDI(flag("SimpleMDI", 1) == 1);
    SetUseSetupWizard(flag("UseSetupWizard", 0) == 1);
    // The upper limit makes the cast to 16 bits lossless. The period is in minutes: 5 locks the
    // system once it has been idle for more than 300 seconds, and 0 switches the automatic lock
    // off.
    setiLockOutPeriod(static_cast<int16_t>(ReadGeneral("LockOutPeriod", 5, 0, INT16_MAX, report)));
    // The log processor's hourly minute: one it cannot use is shown here, as it has no window
    // that shows errors; it takes the default minute as well.
    ReadGeneral("PurgelStart", kDefaultPurgelStart, 0, 59, report);
    // Device numbers start at 1 and 0 means no monitor device, so the device count itself is a
    // valid number. With two outputs, 2 is accepted, while 3 is reported and becomes 0.
    const int32_t monitor = ReadGeneral(
        "MonitorDevNum", 0, 0, platform::WaveDeviceCount(platform::WaveDirection::Output), report);
    gldMonitor_.setWaveDeviceNumber(monitor);
    chkMonitoring_->setEnabled(gldMonitor_.WaveDeviceNumber() >= 1);
    ErrMsg().setStopHeartBeatOnError(flag("StopHBOnError", 0) != 0);
    if (!Startup().IgnoreAutoLogon) {
        PromptForAutoLogon();
    }
}

void frmHalvard::PromptForAutoLogon() {
    if (AutoAdminLogonNumber() != 0) {
        return;
    }
    SettingsDialogs& dialogs = CurrentSettingsDialogs();
    frmSplash* splash = frmSplash::Loaded();
    // 0 means the prompt has not been answered yet. The dialog then gets true, and from the next
    // start on it gets false, because the setting is written as 1 below.
    if (platform::GetPrivateProfileInt("General", "AutoLogonPrompt", 0, kServerSettingsFile) == 0) {
        // A floating splash could cover the dialog that the operator has to answer.
        if (splash != nullptr) {
            splash->setFloating(false);
            splash->lower();
        }
        dialogs.ShowAutoLogonDialog(this, true);
        // The splash is looked up again because it may have been unloaded while the dialog was
        // open, which would leave the earlier pointer dangling.
        if ((splash = frmSplash::Loaded()) != nullptr) {
            splash->setFloating(!Startup().UnfloatSplash);
            splash->raise();
        }
    } else {
        dialogs.ShowAutoLogonDialog(this, false);
    }
    if (platform::TerminationRequested()) {
        return;  // the signal closed the prompt: it was not answered, and comes again
    }
    platform::WritePrivateProfileString("General", "AutoLogonPrompt", "1", kServerSettingsFile);
}

void frmHalvard::SetUpCapture() {
    Trace("Init Record Engine");
    Progress("Initialising Glidewave");
    const ServerValues& values = Server();
    const DeviceNameList& devices = values.WaveInDeviceNames;
    // The capture controls are set up for the highest device number before the wave formats are
    // initialised over the same device range.
    capture_->SetUpCaptureControls(devices.UBound());
    capture_->InitialiseWaveFormats(devices.LBound(), devices.UBound(), values.InputSampleRate,
                                    values.InputChannels, values.BufferRatio, values.GWNumBuffers,
                                    &gldMonitor_);
}

void frmHalvard::SetUpHardware() {
    Trace("Get Hardware");
    Progress("Initialising Hardware ...");
    LoadHardwareLineNames();
    if (frmSplash* splash = frmSplash::Loaded()) {
        splash->setFloating(false);
    }
    HardwareManager().Load();
    int32_t interval =
        GetRegDWord(platform::HKEY_LOCAL_MACHINE, kProductRegKey, "HWPulseInterval", 0);
    // A value outside the range is treated as 0 and not cut to the limit: 65535 is used as it is,
    // while 70000 is reported and turns the pulse off.
    if (interval < 0 || interval > kLargestTimerInterval) {
        ReportProblem("The registry value HWPulseInterval holds " + std::to_string(interval) +
                      ", which is out of range (0 to 65535); the heartbeat pulse timer is off.");
        interval = 0;
    }
    tmrSlowHWPulse.setInterval(interval);
    // An interval of 0 must not be started, since a Qt timer with no interval fires on every pass
    // of the event loop.
    if (interval > 0) {
        tmrSlowHWPulse.start();
    } else {
        tmrSlowHWPulse.stop();
        int16_t line = HeartbeatLine();
        // Without a pulse the heartbeat line is set once to a fixed state. A line number below 1
        // means that no line is assigned.
        if (line >= 1) {
            SetHardwareLine(line, 2);
        }
    }
    if (frmSplash* splash = frmSplash::Loaded()) {
        splash->setFloating(!Startup().UnfloatSplash);
    }
}

void frmHalvard::EnableRemoveLogs() {
    Trace("Enable RemoveLogs Menu option if there are logs", 5);
    mnuFileRemoveLogs_->setEnabled(false);
    // One enabled log is enough. GetLog can give null for a number within the count, so each log
    // is tested before use.
    for (int16_t n = 1; n <= GetLogCount(); ++n) {
        const clsLog* log = GetLog(n);
        if (log != nullptr && log->Stream().Enabled()) {
            mnuFileRemoveLogs_->setEnabled(true);
            return;
        }
    }
}

void frmHalvard::CreateRemoteAccessLogFolder() {
    Trace("Check Remote Access Log Folder", 5);
    const std::string folder = frmRemoteAccess::DefaultFolder();
    if (PathExists(folder)) {
        return;
    }
    int32_t error = 0;
    // A failure is reported with the error code that CreateFullPath fills in, and the start-up
    // continues without the folder.
    if (!CreateFullPath(folder, true, error)) {
        ReportProblem("Could not create Remote Log folder in : " + folder +
                      " Error:" + StandardErrorText(error));
    }
}

void frmHalvard::StartLogProcessorSupervision() {
    Trace("Spawn Log Proc");
    tmrSpawnPurgel.start();
    // Runs the handler once straight away, so that the first check does not wait for a whole timer
    // interval.
    tmrSpawnPurgel_Timer();
}

void frmHalvard::StartLoggers() {
    Trace("Starting loggers");
    Progress("Starting loggers ... ");
    // An upper bound of 0 means an empty device list. One report is made here instead of one
    // failure for each log.
    if (Server().WaveInDeviceNames.UBound() == 0) {
        ReportProblem("There are no sound cards installed on the system!");
        return;
    }
    for (int16_t n = 1; n <= GetLogCount() && !platform::TerminationRequested(); ++n) {
        clsLog* log = GetLog(n);
        // A log needs both settings: a disabled one is not started even if it is marked for
        // automatic start.
        if (log != nullptr && log->Stream().AutoStart() && log->Stream().Enabled()) {
            // A log that cannot start is reported and the next one is started.
            RunStep([log] { log->StartLogging(); });
        }
    }
}

// Catches its own exception so that the port can be added to the description before the error is
// shown. The start-up then continues without the DAB text server.
void frmHalvard::ListenForDABText() {
    try {
        dbsService_.Listen();
    } catch (...) {
        // The port as the listener takes it from the 16-bit setting.
        const auto port = static_cast<uint16_t>(dbsService_.ListenPort());
        clsQVErr err = clsQVErr::Current();
        err.Description = platform::ListenFailureText("DAB text server", port, err.Description);
        DisplayError(err);
    }
}

void frmHalvard::ArmAutoLock() {
    Trace("Setup auto-lock");
    // Set before the timer starts, as the first tick would otherwise measure the idle time from a
    // moment before this step.
    LastActivityTime = platform::Now();
    tmrAutolock.start();
    if (allowRemoteAccess_) {
        access_->LoadRemoteAccess(RemoteAccessPort);
    }
}

void frmHalvard::ConfigureDABServices() {
    Progress("Configuring DAB Services");
    // Stops at the first log with DAB enabled, since one is enough to turn DAB logging on for the
    // window.
    for (int16_t n = 1; n <= GetLogCount() && !DABLoggingOn; ++n) {
        const clsLog* log = GetLog(n);
        DABLoggingOn = log != nullptr && log->DABEnabled();
    }
    if (DABLoggingOn) {
        access_->DABLog();
    }
    mnuFileDABLog_->setVisible(DABLoggingOn);
}

void frmHalvard::CheckServerName() {
    Progress("Checking for Server Name Change");
    const std::string computer = GetLocalComputerName();
    // The current name is the default, so with no stored name the two are equal and no log paths
    // are rewritten.
    const std::string stored =
        GetRegString(platform::HKEY_LOCAL_MACHINE, kProductRegKey, "ServerName", computer);
    if (stored != computer) {
        for (int16_t n = 1; n <= GetLogCount(); ++n) {
            if (clsLog* log = GetLog(n)) {
                // A log whose paths cannot be rewritten is reported and the next one is.
                RunStep([&] { log->ChangeServerName(stored, computer); });
            }
        }
    }
    // Saved after the logs are changed: if the program ends during the loop, the next start still
    // finds the old name and repeats the change. Saving an unchanged name creates the value on the
    // first run.
    SaveRegString(platform::HKEY_LOCAL_MACHINE, kProductRegKey, "ServerName", computer, "");
}

// Runs as the last step, so the splash stays available to Progress until here. The early returns
// in Load bypass it.
void frmHalvard::EndStartUp() {
    frmSplash::Unload();
    statusBar()->setFocus();
}

}  // namespace corvane
