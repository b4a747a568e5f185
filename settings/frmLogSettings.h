// The log settings window "Options": every setting of one log on seven tabs, filled from the
// log's objects when it loads, locked in part while the log records or is being processed,
// and written back to the log and its files by Apply and OK.
#pragma once

#include <QDialog>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/LogFolders.h"
#include "platform/waveformat.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;

namespace corvane {

class LogSettingsHost;
class clsLog;
class frmMoveCopy;

class frmLogSettings : public QDialog {
  public:
    static constexpr int kTabCount = 7;
    static constexpr int kLineBoxes = 48;
    static constexpr int32_t kFormatBufferSize = 4096;

    // Chooses a format into the block (initialised to it); 0 when chosen. `channels` above 0
    // offers only formats of that many channels.
    using FormatChooser =
        std::function<int32_t(QWidget* owner, std::span<uint8_t> block, uint16_t channels)>;

    explicit frmLogSettings(LogSettingsHost& host, QWidget* owner = nullptr);
    ~frmLogSettings() override;

    // 1 to the number of logs; any other value raises "The specified log index is out of range
    // (<n>)" and keeps the number.
    int16_t logNum() const { return logNum_; }
    void setlogNum(int16_t value);

    // Replaces the format chooser (tests).
    void setFormatChooser(FormatChooser chooser) { formatChooser_ = std::move(chooser); }
    // Replaces the move-or-copy question of a folder change (tests).
    void setMoveOrCopyQuestion(std::function<std::string()> ask) { askMoveCopy_ = std::move(ask); }

    // Loads the window (also done when it is first shown): lists built, filled from the log.
    void Form_Load();

    // Tab 1 ("Audio") and tab 2 ("Storage") made usable or not; other indexes do nothing.
    void EnableTab(int16_t index);
    void DisableTab(int16_t index);
    // The folder lock: the log folder and the comment location fields (and their labels).
    void SetFolderLock(bool locked);
    // The log folder field alone, as the log processor's reports lock it.
    void SetLogPathLock(bool locked);
    // Shows the stored folder in the log folder field, discarding an edit of it.
    void ShowStoredLogPath(const std::string& folder);

    // Recomputes the storage figures and their totals.
    void ReCalcTotal();
    // The silence period and pulse period checks: false (after the message) refuses the value.
    bool txtPeriod_Validate();
    bool txtHWLinePeriod_Validate();

    // Buttons.
    void cmdApply_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdChoose_Click(int index);
    void cmdChangePass_Click(bool view, int channel);
    void cmdChangeDABPass_Click();
    void cmdSetAllLines_Click(int unit, bool set);
    void cboCardNo_Click();

    // Switches (the check boxes' Click handlers).
    void chkAllowRemote_Click();
    void chkUseSD_Click();
    void chkSilenceAlarm_Click();
    void chkSilAlarmHW_Click();
    void chkUseEmail_Click();
    void chkDABEnable_Click();
    void chkPassThru_Click();

    // The change flags (Apply reads them).
    bool bNameChanged = false;
    bool bFolderChanged = false;
    bool bDirPathChanged = false;
    bool bCommentLocChanged = false;
    bool bPeriodsChanged = false;

    // The tag of cmdApply: "1" when the operator declined Apply's sound card question.
    std::string cmdApplyTag;
    // The current password of a comment channel that its "Change" button keeps.
    const std::string& PasswordTag(bool view, int channel) const {
        return (view ? viewPass_ : editPass_)[channel];
    }
    // The format now in buffer 0 (recording) or 1 (archive).
    std::span<const uint8_t> FormatBuffer(int index) const { return formatBuffers_[index]; }
    // The unit (0 to 2) whose line frame is shown; -1 when none.
    int ShownUnit() const { return shownUnit_; }

    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildWindow();
    QWidget* BuildGeneralTab();
    QWidget* BuildAudioTab();
    QWidget* BuildStorageTab();
    QWidget* BuildHardwareTab();
    QWidget* BuildSilenceTab();
    QWidget* BuildDABTab();
    QWidget* BuildClientTab();
    void ConnectRules();
    void SetTabState(int16_t index, bool usable);
    void FillFromLog();
    void FillLines();
    void FillFormat(int index, const clsLog& log);
    void UpdateSourceState();
    void UpdateExample();
    bool PreviewKey(const QKeyEvent* event);
    bool ValidateNumbers();
    void Noted();

    // Apply's steps.
    // The folders of the server's other logs, each with the words naming its log.
    std::vector<OtherLogFolder> OtherLogFolders();
    void UpdateNameAndDirectory(clsLog& log);
    void UpdateDirectoryPath(clsLog& log);
    void HandleAltCommentLocChange(clsLog& log);
    // Moves the named comment files; a file of that name at the target is kept and reported.
    void MoveCommentFiles(const std::string& from, const std::string& to,
                          const std::vector<std::string>& names);
    void UpdateSoundcardDetails(clsLog& log);
    void RewriteDueDates(clsLog& log);
    void ApplyLines(clsLog& log);
    void ApplyDAB(clsLog& log);
    void ApplySilence(clsLog& log);

    LogSettingsHost& host_;
    int16_t logNum_ = 0;
    bool loaded_ = false;
    bool filling_ = false;
    std::array<std::vector<uint8_t>, 2> formatBuffers_;
    std::array<int32_t, 2> formatBufferSizes_{};
    std::array<platform::WaveFormatEx, 2> formatHeaders_{};
    std::array<int16_t, 3> unitOfEntry_{};
    int shownUnit_ = -1;
    std::array<std::string, 4> viewPass_;
    std::array<std::string, 4> editPass_;
    FormatChooser formatChooser_;
    std::function<std::string()> askMoveCopy_;
    QPointer<frmMoveCopy> moveCopy_;

    QTabWidget* tbsOptions_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    QPushButton* cmdApply_ = nullptr;
    // General.
    QLineEdit* txtLogName_ = nullptr;
    QPlainTextEdit* txtLogDescription_ = nullptr;
    QLabel* Label30_ = nullptr;
    QLineEdit* txtLogPath_ = nullptr;
    QLabel* lblAltCommentLoc_ = nullptr;
    QLineEdit* txtAltCommentLoc_ = nullptr;
    QLineEdit* txtSchedulerFName_ = nullptr;
    QLabel* lblExampleLogFileName_ = nullptr;
    // Audio.
    QComboBox* cboSoundCard_ = nullptr;
    QLabel* lblSource_ = nullptr;
    QComboBox* cboSource_ = nullptr;
    std::array<QGroupBox*, 2> fraAudioQuality_{};
    std::array<QLabel*, 2> lblHumanFormat_{};
    std::array<QPushButton*, 2> cmdChoose_{};
    // Storage.
    QLineEdit* txtNormalHoursCount_ = nullptr;
    QLineEdit* txtArchiveHoursCount_ = nullptr;
    QLabel* lblRecordSpace_ = nullptr;
    QLabel* lblNormalSpace_ = nullptr;
    QLabel* lblArchiveSpace_ = nullptr;
    QLabel* lblTotalSpcMB_ = nullptr;
    QLabel* lblTotalSpcGB_ = nullptr;
    std::vector<QWidget*> storageLabels_;
    QLabel* Label8_ = nullptr;
    QComboBox* cboSegmentCount_ = nullptr;
    QCheckBox* chkAllowRemote_ = nullptr;
    QLabel* Label32_ = nullptr;
    QLineEdit* txtLegalMin_ = nullptr;
    QLabel* Label33_ = nullptr;
    QLineEdit* txtMaxAllowed_ = nullptr;
    // Hardware lines.
    QLabel* lblTitle_ = nullptr;
    QComboBox* cboCardNo_ = nullptr;
    std::array<QFrame*, 3> fraChkLines_{};
    std::array<QCheckBox*, kLineBoxes> chkLine_{};
    // Silence.
    QCheckBox* chkUseSD_ = nullptr;
    QGroupBox* fraSilenceDetection_ = nullptr;
    QLabel* Label28_ = nullptr;
    QSlider* sldVolThreshold_ = nullptr;
    QLabel* Label29_ = nullptr;
    QLineEdit* txtPeriod_ = nullptr;
    QLabel* Label31_ = nullptr;
    QCheckBox* chkUse2Channel_ = nullptr;
    QCheckBox* chkSilenceAlarm_ = nullptr;
    QGroupBox* fraSilenceAlarm_ = nullptr;
    QCheckBox* chkSilAlarmHW_ = nullptr;
    QLineEdit* txtHWLinePeriod_ = nullptr;
    QLabel* Label34_ = nullptr;
    QCheckBox* chkUseEmail_ = nullptr;
    QLineEdit* txtEmailAddress_ = nullptr;
    QRadioButton* optMailPerSilence_ = nullptr;
    QRadioButton* optMailDailyReport_ = nullptr;
    // DAB.
    QCheckBox* chkDABEnable_ = nullptr;
    QGroupBox* fraCvService_ = nullptr;
    QPushButton* cmdChangeDABPass_ = nullptr;
    QGroupBox* fraDABExt_ = nullptr;
    QCheckBox* chkPassThru_ = nullptr;
    QLabel* Label9_ = nullptr;
    QLineEdit* txtIPAddr_ = nullptr;
    QLabel* Label13_ = nullptr;
    QLineEdit* txtServiceName_ = nullptr;
    QLabel* Label27_ = nullptr;
    QLineEdit* txtServicePass_ = nullptr;
    // Client settings.
    std::array<QLineEdit*, 4> txtUserComName_{};
    std::array<QPushButton*, 4> cmdChangeViewPass_{};
    std::array<QPushButton*, 4> cmdChangeEditPass_{};
    QLineEdit* txtNetworkPath_ = nullptr;
    QLineEdit* txtClientAltCommentLoc_ = nullptr;
};

}  // namespace corvane
