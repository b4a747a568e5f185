// The log window's handlers of its log's events and the operator's commands.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>

#include "common/TraceLog.h"
#include "platform/appinfo.h"
#include "platform/cp1252.h"
#include "platform/msgbox.h"
#include "platform/panel3d.h"
#include "platform/picturebox.h"
#include "platform/syscolor.h"
#include "server/EventHistoryList.h"
#include "server/LogSettingsWindows.h"
#include "server/ServerSettings.h"
#include "server/SetupWizard.h"
#include "server/frmHalvard.h"
#include "server/frmLogControl.h"
#include "settings/FieldColours.h"

namespace corvane {

namespace {

// Connects one log with its window and the main window, in both directions. Changes reported by
// the log set captions, enabled states and visibility here, and its start and stop also reach the
// main window, the text service list and the remote operator. The operator's clicks travel the
// other way, as calls on the log; the click handlers leave the Start and Stop buttons alone, since
// StartVisLog and StopVisLog switch those from the StartLogging and StopLogging handlers. The
// handlers share the log number, by which the log is registered and its settings window found.
// Handlers that test parentForm_ for null still do their remaining work without a main window.
void NoteOperatorActivity() {
    MainWindow().LastActivityTime = platform::Now();
}

std::string LogNotice(int16_t logNum, const char* what) {
    return "Log " + std::to_string(logNum) + " " + what;
}

}  // namespace

// ---- Events that show the log's settings ----

void frmLogControl::NameChange(const std::string& sName) {
    lblLoggerName_->setText(FromCp1252(sName));
    if (!useSimpleDisplay_) {
        setWindowTitle(FromCp1252(sName));
    }
}

void frmLogControl::LogNumChange(int16_t iNum) {
    logNum_ = iNum;
    pnlLoggerNumber_->setCaption(QString::number(iNum));
}

// Switches visibility only. Whether the controls accept input is decided separately by LockLog, so
// a log that is enabled but locked shows its buttons greyed.
void frmLogControl::LogEnabled(bool bEnabled) {
    cmdSettings_->setVisible(bEnabled);
    chkAutostart_->setVisible(bEnabled);
    sldInputVol_->setVisible(bEnabled);
    pnlLogDisabled_->setVisible(!bEnabled);
    pnlLoggerNumber_->setBevelOuter(bEnabled ? platform::Panel3D::kInset
                                             : platform::Panel3D::kRaised);
}

void frmLogControl::AutostartChange(bool bAutoStart) {
    chkAutostart_->setChecked(bAutoStart);
}

void frmLogControl::LockLog(bool bLocked) {
    const bool unlocked = !bLocked;
    logLocked_ = bLocked;
    pnlLoggerNumber_->setEnabled(unlocked);
    cmdSettings_->setEnabled(unlocked);
    chkAutostart_->setEnabled(unlocked);
    const bool running = log_->Stream().Running;
    // The lock and the running state combine so that Start and Stop are never both enabled here:
    // unlocked and running gives Stop alone, unlocked and stopped gives Start alone, and locked
    // gives neither.
    cmdStart_->setEnabled(running ? false : unlocked);
    cmdStop_->setEnabled(running ? unlocked : false);
    for (QLabel* label : {lblHardware_, lblDLS_, lblLoggerName_, lblLoggerNameDesc_,
                          lbRecordingDevice_, lblRecordingDeviceDesc_, lblLogData_}) {
        label->setEnabled(unlocked);
    }
    pnlLogDisabled_->setEnabled(unlocked);
}

void frmLogControl::SoundCardChange(int16_t iDevNum) {
    const DeviceNameList& devices = Server().WaveInDeviceNames;
    // Both bounds are inclusive. The test must come before the list is indexed below, because a
    // log without a device can carry a number outside the list.
    const bool valid = iDevNum >= devices.LBound() && iDevNum <= devices.UBound();
    lbRecordingDevice_->setText(valid ? FromCp1252(devices[iDevNum])
                                      : QStringLiteral("No Soundcard Assigned"));
    const bool running = log_->Stream().Running;
    cmdStart_->setEnabled(!running && valid);
    // A running log is registered under its device, so a change of device means removing the
    // registration and adding it again. The new device number is read from the stream, not from
    // the argument, so the stream must already hold it when this handler runs.
    if (running) {
        MainWindow().UnRegisterLog(logNum_);
        MainWindow().RegisterLog(logNum_, log_->Stream().SoundCardDevNum());
    }
}

void frmLogControl::AudioRateChanged(int16_t iIndex) {
    // Index 0 runs the level display's resize handler although the window has not changed size;
    // other indices change nothing here.
    if (iIndex == 0) {
        picLevelHolder_Resize();
    }
}

void frmLogControl::HardwareLoggingChange() {
    ConfigureSilenceHardware();
}

void frmLogControl::DABLoggingChange() {
    ConfigureSilenceHardware();
    Parent().UpdateDABSettings();
}

void frmLogControl::SilenceAlarmChange() {
    SetupSilenceAlarmLines();
}

// ---- History ----

void frmLogControl::AddToEventHistory(const std::string& sEvent) {
    AppendEventHistory(lstLogData_, sEvent);
}

void frmLogControl::NonFatalError(clsQVErr& oWarning) {
    // Shown without a box and never raised: the warning may come from the recording path.
    if (parentForm_ != nullptr) {
        // The log's name is put in front of a copy, so the caller's warning stays as it was and
        // the history line below gets the description without the prefix.
        clsQVErr shown = oWarning;
        shown.Description = log_->Name() + ": " + oWarning.Description;
        parentForm_->DisplayError(shown);
    }
    // A history line that fails is traced and dropped, so the failure does not travel back to
    // whoever reported the warning.
    try {
        log_->AddToEventHistory(oWarning.Description);
    } catch (...) {
        TraceLog("NonFatalError history line: " + clsQVErr::Current().Description, 1);
    }
}

// ---- Recording ----

void frmLogControl::StartRecordEngine() {
    Parent().RegisterLog(log_->logNum(), log_->Stream().SoundCardDevNum());
}

void frmLogControl::StopRecordEngine() {
    if (parentForm_ != nullptr) {
        parentForm_->UnRegisterLog(log_->logNum());
    }
}

GwaveRecord* frmLogControl::CaptureControl() const {
    return Parent().GwaveRecordOf(log_->Stream().SoundCardDevNum());
}

// The result is in bytes, for example 4 buffers of 8192 give 32768. Without a capture control the
// argument keeps its value, so the caller must set it beforehand.
void frmLogControl::GetBufferLength(int32_t& lBufLength) {
    if (const GwaveRecord* control = CaptureControl()) {
        lBufLength = control->WaveBufferLength() * control->NumberWaveBuffers();
    }
}

void frmLogControl::GetBufferLengthSecs(double& dBufLengthSecs) {
    if (log_->Stream().SoundCardDevNum() <= 0) {
        return;
    }
    if (const GwaveRecord* control = CaptureControl()) {
        // Two bytes are counted for each sample of each channel: 44100 samples per second in
        // stereo make 176400 bytes per second, so 4 buffers of 44100 bytes last one second.
        // Working in double keeps the fraction and avoids integer overflow.
        const double bytesPerSecond =
            static_cast<double>(control->SampleRate()) * control->NumberChannels() * 2.0;
        dBufLengthSecs = static_cast<double>(control->WaveBufferLength()) *
                         control->NumberWaveBuffers() / bytesPerSecond;
    }
}

void frmLogControl::GetRecordFormat(clsAudioFormat& oFormat) {
    const std::vector<uint8_t>& format = Parent().InputFormat();
    // While no input format is known, the caller's format is left untouched.
    if (!format.empty()) {
        oFormat.SetFormat(format);
    }
}

void frmLogControl::GetBufferReturnMultiple(int16_t& lBufferReturnMultiple) {
    lBufferReturnMultiple = Server().BufferReturnMultiple;
}

void frmLogControl::FillMonitorBuffer(const uint8_t* pBuffer, int32_t sBuffer) {
    MainWindow().FillMonitorBuffer(logNum_, pBuffer, sBuffer);
}

void frmLogControl::StartLogging() {
    frmHalvard& main = Parent();
    if (log_->DABEnabled()) {
        // The log holds its service password as entered: that is what a text source sends.
        main.dbsService().AddService(log_->Name(), log_->DABLogServicePassword,
                                     "Default Message in use");
    }
    StartVisLog();
    main.UpdateMonitorList();
    main.SendRemoteAccessMessage(LogNotice(log_->logNum(), "started"));
}

void frmLogControl::StopLogging() {
    if (parentForm_ != nullptr) {
        // Removed without asking DABEnabled, so a service added before that setting was switched
        // off goes too.
        parentForm_->dbsService().RemoveService(log_->Name());
        parentForm_->SendRemoteAccessMessage(LogNotice(log_->logNum(), "stopped"));
        parentForm_->UpdateMonitorList();
    }
    // Outside the test for the main window, so the buttons and level pictures are reset even
    // without one.
    StopVisLog();
}

void frmLogControl::SetHardwareLine(int16_t iSegmentNum, int32_t lColor, bool bEnable) {
    SetLineActive(iSegmentNum, lColor, bEnable);
}

void frmLogControl::ChangeDABPassword(const std::string& sServiceName,
                                      const std::string& sPassword) {
    Parent().dbsService().ChangeServicePassword(sServiceName, sPassword, sPassword);
}

void frmLogControl::AutoStartEnabledGet(bool& bEnabled) {
    bEnabled = bAutoStartEnabled_;
}

// ---- The recording and stopped looks ----

LogSettingsForm* frmLogControl::GetSettingsForm() const {
    for (LogSettingsForm* form : CurrentLogSettingsWindows().LoadedForms()) {
        if (form->logNum() == logNum_) {
            return form;
        }
    }
    return nullptr;
}

void frmLogControl::LockSettingsFolder(LogSettingsForm& form, bool locked) {
    QWidget* window = form.Window();
    // Widgets are looked up by object name, so these strings must match the names set in the
    // settings window; a name that does not match yields a null pointer rather than an error.
    const auto child = [window](const char* name) {
        return window != nullptr ? window->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
    };
    SetFieldState(child("txtLogPath"), !locked);
    SetFieldState(child("txtAltCommentLoc"), !locked);
    SetLabelState(child("Label30"), !locked);
    SetLabelState(child("lblAltCommentLoc"), !locked);
    for (int16_t tab : {int16_t{1}, int16_t{2}}) {
        if (locked) {
            form.DisableTab(tab);
        } else {
            form.EnableTab(tab);
        }
    }
}

void frmLogControl::StartVisLog() {
    LogSettingsForm* form = GetSettingsForm();
    if (form != nullptr && form->Visible() && form->logNum() == logNum_) {
        LockSettingsFolder(*form, true);
    }
    cmdStart_->setEnabled(false);
    cmdStop_->setEnabled(true);
}

void frmLogControl::StopVisLog() {
    cmdStop_->setEnabled(false);
    cmdStart_->setEnabled(true);
    // Clears the last levels and text drawn, which would otherwise stay on screen as if the log
    // were still recording.
    for (platform::PictureBox* picture :
         {picLeftLevel_, picRightLevel_, picLogicLevels_, picDLS_}) {
        picture->Cls();
    }
    LogSettingsForm* form = GetSettingsForm();
    // Visibility is not tested here, unlike in StartVisLog: a window locked at the start and
    // hidden since must be unlocked as well.
    if (form != nullptr && form->logNum() == logNum_) {
        LockSettingsFolder(*form, false);
    }
}

// ---- The operator's commands ----

void frmLogControl::cmdStart_Click() {
    // A start that fails is shown in the main window, because an exception must not leave a click
    // handler and enter Qt's event loop.
    try {
        log_->StartLogging();
    } catch (...) {
        clsQVErr err;
        err.LoadFromErr();
        Parent().DisplayError(err);
    }
}

void frmLogControl::cmdStop_Click() {
    // The second button, No, is the default, so a stray Enter key does not end a recording.
    const int32_t answer =
        MsgBox("Are you sure you want to stop logging " + log_->Name(),
               mb::YesNo | mb::Exclamation | mb::DefaultButton2, platform::App().title);
    if (answer == mb::Yes) {
        log_->StopLogging();
    }
    NoteOperatorActivity();
}

void frmLogControl::chkAutostart_MouseDown() {
    autostartTag_ = QStringLiteral("down");
}

void frmLogControl::chkAutostart_MouseUp() {
    // Saves only when the press was seen on this box. AutostartChange sets the box from code
    // without passing through here, so it does not write the setting back to disk.
    if (autostartTag_ == QStringLiteral("down")) {
        log_->Stream().setAutoStart(chkAutostart_->isChecked());
        log_->Stream().SaveToDisk(streamsave::Autostart);
    }
    autostartTag_ = QStringLiteral("up");
    NoteOperatorActivity();
}

void frmLogControl::cmdSettings_Click() {
    frmHalvard& main = Parent();
    if (GetUseSetupWizard()) {
        // Leaving the wizard without a result returns at once, before the log is reloaded or its
        // service updated.
        if (!CurrentSetupWizard().EditLog(&main, logNum_, *log_)) {
            return;
        }
        clsStream& stream = log_->Stream();
        log_->LoadFromFile(stream.logPath());
        // After the wizard, autostart follows the device: device 0 and above switch it on, -1
        // switches it off.
        stream.setAutoStart(stream.SoundCardDevNum() > -1);
        stream.SaveToDisk(streamsave::Autostart);
    } else if (LogSettingsForm* form = GetSettingsForm()) {
        form->SetFocus();
    } else {
        CurrentLogSettingsWindows().OpenForm(&main, logNum_);
    }
    UpdateDABService();
    NoteOperatorActivity();
}

// Brings the service list into line with the log's DAB setting, whether or not the log is
// recording.
void frmLogControl::UpdateDABService() {
    DABServer& server = Parent().dbsService();
    if (log_->DABEnabled()) {
        server.AddService(log_->Name(), log_->DABLogServicePassword, log_->Name());
    } else {
        server.RemoveService(log_->Name());
    }
}

}  // namespace corvane
