// The window of one log: it owns the log's clsLog, shows its name, device, channel mode, level
// meters, followed hardware lines, DAB text and event history, carries out the operator's start,
// stop, settings and autostart commands, and turns every event of the log into calls on the main
// window (capture registration, DAB service, monitor list, remote-control notice).
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "logengine/clsLog.h"
#include "server/CaptureDistribution.h"
#include "server/DABPassThrough.h"
#include "server/LevelMeters.h"

class QLabel;
class QListWidget;
class QPushButton;
class QSlider;

namespace corvane {

namespace platform {
class Panel3D;
class PictureBox;
}  // namespace platform

class frmHalvard;
class LogSettingsForm;

class frmLogControl : public QWidget,
                      public CaptureLog,
                      public clsLogEvents,
                      public DABServiceTarget,
                      private DABPassThroughHost {
    Q_OBJECT

  public:
    // The error of a refused DABTimeOut (the object-error base + 1).
    static constexpr int32_t kDABTimeOutError = static_cast<int32_t>(0x80040001u);

    // Creates the window and its log (with the log's built-in settings), then loads it: button
    // pictures, size 9825 x 2160 twips, LogLocked from the system lock. Not shown.
    explicit frmLogControl(QWidget* parent = nullptr);
    // The unload: stops the log and closes the pass-through client, then releases both with the
    // window.
    ~frmLogControl() override;
    // The designed size (9825 x 2160 twips), which its frame in the main window is given.
    QSize sizeHint() const override;

    // ---- Public members ----
    // Writing applies the simple display mode at once: no caption, no system menu, no minimise
    // box; off: the log's name as the caption, both boxes back.
    bool bUseSimpleDisplay() const { return useSimpleDisplay_; }
    void setbUseSimpleDisplay(bool simple);
    // The longest wait of a pass-through step in seconds, greater than 0 and less than 3600 (the
    // wait itself counts whole seconds, rounded up); other values raise kDABTimeOutError and keep
    // the stored value.
    double DABTimeOut() const { return dabTimeOut_; }
    void setDABTimeOut(double seconds);
    clsLog& log() const { return *log_; }
    bool LogLocked() const { return logLocked_; }
    int16_t logNum() const { return logNum_; }
    frmHalvard* ParentForm() const { return parentForm_; }
    void setParentForm(frmHalvard* parent) { parentForm_ = parent; }

    // The DAB text of this log's service: shown, filed in the DLS text log and passed on.
    void BounceSetDLS(const std::string& text) override;
    void BounceClearDLS(const std::string& text) override;
    void BounceClientLogin() override;
    void BounceClientTerminate() override;
    bool bPassThruLoggedOn() const { return passThrough_->bPassThruLoggedOn(); }
    bool bPassThruDone() const { return passThrough_->bPassThruDone(); }
    // The pass-through client.
    DABClient& dbcPassThru() { return passThrough_->dbcPassThru(); }
    DABPassThrough& PassThrough() { return *passThrough_; }

    // The log's open settings window, or nullptr.
    LogSettingsForm* GetSettingsForm() const;
    // Paints segment `iSegmentNum` of the hardware-line strip in `lColor` (black when not
    // `bEnable`); nothing for a log that follows no line.
    void SetLineActive(int16_t iSegmentNum, int32_t lColor, bool bEnable);
    // The recording look (Start disabled, Stop enabled; the open settings window's folder
    // fields locked) and the stopped look (the reverse; meters, strip and DLS box cleared).
    void StartVisLog();
    void StopVisLog();
    // The window and button colours of the log's stream.
    void UpdateColours();
    // Enables or greys the DLS box and the hardware strip by the log's settings.
    void ConfigureSilenceHardware();
    // Names the I/O output lines that carry the log's silence alarm, or tells the main window
    // that there is none, then refreshes the hardware manager.
    void SetupSilenceAlarmLines();

    // ---- The operator's commands ----
    // Starts the log; a failure is shown in the main window's error window.
    void cmdStart_Click();
    // Asks, then stops the log on Yes.
    void cmdStop_Click();
    // Opens the set-up wizard or the log settings window, then brings the log's DAB service on
    // the main window's DAB server up to date.
    void cmdSettings_Click();

    // ---- Meters ----
    void SetStereoDisplay();
    // Channel 0 left, 1 right, 2 both mixed; any other value changes nothing.
    void SetMonoDisplay(int32_t iChannel);
    // Lays the meters out for the log's record format and channel mode.
    void picLevelHolder_Resize();

    // Empties the event history and the two drawing areas (the main window's add-log step).
    void ClearDisplays();

    // The DLS box and the event history, for the main window and the DAB pass-through.
    platform::PictureBox* picDLS() const { return picDLS_; }
    QListWidget* lstLogData() const { return lstLogData_; }

    // ---- The capture's view of the log ----
    int16_t SoundCardDevNum() const override;
    void BufferReceived(uint8_t* ptrBuffer, int32_t BufferSize) override;
    void AudioLevelUpdate(int16_t left, int16_t right) override;
    void PlayerError(int32_t ErrorCode) override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // ---- The log's events (raised by the log; tests reach them through clsLogEvents) ----
    void NameChange(const std::string& sName) override;
    void LogNumChange(int16_t iNum) override;
    void LogEnabled(bool bEnabled) override;
    void AutostartChange(bool bAutoStart) override;
    void AudioLevelUpdate(double dLeft, double dRight) override;
    void AddToEventHistory(const std::string& sEvent) override;
    void StartRecordEngine() override;
    void StopRecordEngine() override;
    void GetBufferLength(int32_t& lBufLength) override;
    void GetBufferLengthSecs(double& dBufLengthSecs) override;
    void LockLog(bool bLocked) override;
    void StartLogging() override;
    void StopLogging() override;
    void SetHardwareLine(int16_t iSegmentNum, int32_t lColor, bool bEnable) override;
    void ChangeDABPassword(const std::string& sServiceName, const std::string& sPassword) override;
    void AutoStartEnabledGet(bool& bEnabled) override;
    void SoundCardChange(int16_t iDevNum) override;
    void NonFatalError(clsQVErr& oWarning) override;
    void AudioRateChanged(int16_t iIndex) override;
    void FillMonitorBuffer(const uint8_t* pBuffer, int32_t sBuffer) override;
    void GetRecordFormat(clsAudioFormat& oFormat) override;
    void GetBufferReturnMultiple(int16_t& lBufferReturnMultiple) override;
    void HardwareLoggingChange() override;
    void DABLoggingChange() override;
    void SilenceAlarmChange() override;

    // ---- The pass-through's view of the window ----
    std::optional<DABPassThroughSettings> PassThroughSettings() const override;
    void ShowDLSText(const std::string& text) override;
    void AppendDlsLog(const std::string& text) override;

    // ---- Controls' events ----
    void chkAutostart_MouseDown();
    void chkAutostart_MouseUp();
    void ResetLeftOverload();
    void ResetRightOverload();
    void pnlLoggerNumber_Click();
    void sldInputVol_Change(int value);

    void BuildControls();
    // The main window through ParentForm; raises Object variable not set while there is none.
    frmHalvard& Parent() const;
    // The capture control of the log's device through ParentForm; nullptr when there is none.
    GwaveRecord* CaptureControl() const;
    // The meter layout's sizes from the controls.
    MeterHolderSize HolderSize() const;
    void ApplyLayout(const MeterLayout& layout);
    // The DAB service of the log on the main window's DAB server, added or removed.
    void UpdateDABService();
    // Locks (recording) or unlocks the folder fields of the log's settings window.
    void LockSettingsFolder(LogSettingsForm& form, bool locked);
    // The frame that carries the caption and the window buttons (the MDI frame when there is one).
    QWidget* Frame();

    std::unique_ptr<clsLog> log_;
    // Destroyed before the log, whose settings it reads.
    std::unique_ptr<DABPassThrough> passThrough_;
    bool unloading_ = false;
    frmHalvard* parentForm_ = nullptr;
    double dabTimeOut_ = 10.0;
    bool logLocked_ = false;
    int16_t logNum_ = 0;
    bool useSimpleDisplay_ = false;
    bool bAutoStartEnabled_ = false;
    PeakHold leftPeak_;
    PeakHold rightPeak_;
    QString autostartTag_ = QStringLiteral("up");

    platform::Panel3D* pnlLoggerNumber_ = nullptr;
    platform::Panel3D* pnlLogDisabled_ = nullptr;
    QLabel* Label1_ = nullptr;
    QLabel* lblLoggerNameDesc_ = nullptr;
    QLabel* lblLoggerName_ = nullptr;
    QLabel* lblRecordingDeviceDesc_ = nullptr;
    QLabel* lbRecordingDevice_ = nullptr;
    QPushButton* cmdStart_ = nullptr;
    QPushButton* cmdStop_ = nullptr;
    QPushButton* cmdSettings_ = nullptr;
    QPushButton* chkAutostart_ = nullptr;
    QSlider* sldInputVol_ = nullptr;
    platform::PictureBox* picLevelHolder_ = nullptr;
    platform::PictureBox* picLeftLevel_ = nullptr;
    platform::PictureBox* picRightLevel_ = nullptr;
    platform::PictureBox* picLeftOverload_ = nullptr;
    platform::PictureBox* picRightOverload_ = nullptr;
    QLabel* lblLeftOverload_ = nullptr;
    QLabel* lblRightOverload_ = nullptr;
    QLabel* lblChannelMode_ = nullptr;
    QLabel* lblHardware_ = nullptr;
    platform::PictureBox* picLogicLevels_ = nullptr;
    QLabel* lblDLS_ = nullptr;
    platform::PictureBox* picDLS_ = nullptr;
    QLabel* lblLogData_ = nullptr;
    QListWidget* lstLogData_ = nullptr;
};

}  // namespace corvane
