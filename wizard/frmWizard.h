// The set-up wizard: the window with Next, Back and Cancel, its working copies of the logs and
// I/O units, the page list that grows and shrinks as the operator moves through it, every page's
// show and leave steps, and the finish that saves it all.
#pragma once

#include <QDialog>
#include <QPointer>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/LogFolders.h"
#include "wizard/PageOrder.h"
#include "wizard/WizardInterfaces.h"
#include "wizard/WizardSettingsStore.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QTableWidget;

namespace corvane {

class HoverCommand;
class frmChangePassword;
class frmDiskSpaceCalc;

// Page ids; 99 is the finish, which has no frame.
namespace page {
inline constexpr int16_t Welcome = 0;
inline constexpr int16_t HardwareDevices = 2;
inline constexpr int16_t HardwareConfig1 = 3;
inline constexpr int16_t HardwareConfig2 = 4;
inline constexpr int16_t HardwareConfig3 = 5;
inline constexpr int16_t LogLocations = 7;
inline constexpr int16_t LogInfo = 8;
inline constexpr int16_t AlternateComments = 9;
inline constexpr int16_t RecordQuality = 10;
inline constexpr int16_t SoundCard = 11;
inline constexpr int16_t ArchiveQuality = 12;
inline constexpr int16_t SegmentLength = 13;
inline constexpr int16_t HardwareAssignDescription = 14;
inline constexpr int16_t HardwareAssign = 15;
inline constexpr int16_t SilenceDetection = 16;
inline constexpr int16_t SilenceAlarm = 17;
inline constexpr int16_t DLSLogging = 18;
inline constexpr int16_t DLSPassThrough = 19;
inline constexpr int16_t LogComments = 20;
inline constexpr int16_t LogFinished = 21;
inline constexpr int16_t DiskSpaceReview = 22;
inline constexpr int16_t DirectoryLocations = 23;
inline constexpr int16_t WizardFinish = 24;
inline constexpr int16_t Finish = 99;
}  // namespace page

inline constexpr int16_t kWizardMaxLogs = 25;

// The services the wizard uses beyond its own window; the defaults are the system's.
struct WizardServices {
    // The running server's logs (none at the server's start-up); the caller keeps ownership.
    const ServerLogs* server = nullptr;
    // The share service of the finish and the folders of the computer's shares.
    ShareRequester requestShare = CreateShare;
    ShareNames::Lookup sharedFolder = SharedFolderOf;
    // The size of a drive (a share root or mount point) and the free bytes of a mount point.
    std::function<double(const std::string& drive)> capacity;
    std::function<double(const std::string& drive)> freeBytes;
    // The mount points of the fixed drives, in order.
    std::function<std::vector<std::string>()> fixedDrives;
};

class frmWizard : public QDialog, public WizardLogTable {
    Q_OBJECT

  public:
    explicit frmWizard(QWidget* owner = nullptr, WizardServices services = {});
    ~frmWizard() override;

    // ---- What callers use ----
    // 0 = server set-up; n = set up log n only. Set before LoadDetails.
    int16_t SetupLogNumber() const { return setupLogNumber_; }
    void setSetupLogNumber(int16_t n) { setupLogNumber_ = n; }
    // One-log mode: a full copy of `log` becomes working log n, the I/O units copies of the
    // server's unit table. n must be 1 to 25 (else Subscript out of range, 9).
    void LoadDetails(int16_t n, const clsLog& log);
    // The load: lists, defaults and the page order; the first page is shown. Runs once; showing
    // the window runs it when the caller has not.
    void Load();
    // "CANCEL" after a cancel in one-log mode; empty otherwise.
    const std::string& Tag() const { return tag_; }

    // ---- Working state ----
    int16_t NumLogs() const override { return numLogs_; }
    clsLog& Logs(int16_t i) override;
    void setLogs(int16_t i, std::unique_ptr<clsLog> log) override;
    void setHighRateUseDays(int16_t i, bool days) override;
    void setLowRateUseDays(int16_t i, bool days) override;
    bool HighRateUseDays(int16_t i) const;
    bool LowRateUseDays(int16_t i) const;
    bool UseArchive(int16_t i) const;
    bool AltCommentsManual(int16_t i) const;
    const std::string& LogPathExistingFolder(int16_t i) const;
    WizardUnits& HWUnits() { return hwUnits_; }
    int16_t CurrentLogNumber() const { return currentLogNumber_; }
    // Also sets the log tags of every page to "Log Number " and the number.
    void setCurrentLogNumber(int16_t n);
    int16_t CurrentPageId() const;
    std::vector<int16_t> PageIds() const { return pageOrder_.Values(); }
    bool SettingsSaved() const { return settingsSaved_; }
    int16_t DefaultSoundCard() const { return defaultSoundCard_; }
    bool KeyPreview() const { return keyPreview_; }

    // ---- The frame ----
    void cmdNext_Click();
    void cmdBack_Click();
    // Asks the close question (unless the finish has started) and closes on Yes.
    void cmdCancel_Click();

    // ---- Page handlers that other code or tests reach ----
    void cboHWDevType_Click(int index);
    void grdHWLines_Click(int index);
    void grdHWLines_KeyDown(int index, int keyCode);
    void EditHWLineCell(int index);
    void cmdBasePathBrowse_Click();
    void cmdBrowseDir_Click();
    void cmdBrowse_Click();
    void cmdCommentLocBrowse_Click();
    void cmdAudioQualityChoose_Click(int index);
    void cmdAudioQualityDefault_Click(int index);
    void cmdTestSilenceAlarm_Click();
    void cmdViewRules_Click();
    void cmdChangeDABPass_Click();
    void cmdChangeViewPass_Click(int index);
    void cmdChangeEditPass_Click(int index);
    void cmdCalculate_Click();
    // The calculator that page 22 loaded; nullptr when none is loaded.
    frmDiskSpaceCalc* DiskSpaceCalc() const { return diskSpaceCalc_.get(); }

  signals:
    // The finish has saved, or a cancel was confirmed; the window is hidden.
    void Closed();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

  private:
    // Frame and flow (frmWizard.cpp).
    void BuildFrame();
    QGroupBox* AddPage(int16_t id, const char* caption, bool perLog);
    // A wrapped label of the page's text, added to the page's column.
    static QLabel* AddText(QGroupBox* frame, const char* text, const char* name = nullptr);
    void BuildPageOrder();
    void AddLogPages(bool before, PageOrder::Node& node);
    void pageOrder_ListWalk(PageOrder::Node& node, int16_t selector);
    bool LeaveWizardPage(PageOrder::Node node, bool forward);
    void ShowWizardPage(PageOrder::Node& node, bool forward);
    void Finish();
    bool QueryClose();
    void CloseWizard(bool cancelled);
    bool HandlePreviewKey(QKeyEvent* event);
    clsLog& CurrentLog() { return Logs(currentLogNumber_); }
    std::shared_ptr<clsLog> LogObject(int16_t i);
    static void CheckLogIndex(int16_t i);

    // Server-level pages (frmWizardServerPages.cpp).
    void BuildServerPages();
    void ShowLogLocations(bool forward);
    void LeaveLogLocations(bool forward);
    void ShowLogFinished(bool forward);
    void LeaveLogFinished(bool forward);
    bool LeaveDirectoryLocations(bool forward);
    void ShowWizardFinishPage();
    void LeaveWizardFinishPage();
    std::string FindBaseLogFolder();

    // I/O unit pages and line grid editing (frmWizardUnitPages.cpp).
    void BuildUnitPages();
    void FillHWDeviceTypes();
    void FillHWAddressList(int index, bool comPorts);
    void FillHWLineColours();
    void FillHWLineGrids(int unit);
    void LeaveHardwareDevices();
    void LeaveUnitPage(int unit);
    void SetDeviceListEnabled(int index, bool enabled);
    void txtInput_LostFocus();
    bool txtInput_KeyPress(int keyAscii);
    void PlaceEditor(QTableWidget* grid);
    bool IsHWLineGrid(QObject* object) const;

    // Line pages and the viewer (frmWizardLinePages.cpp).
    void BuildLinePages();
    void FillUnitList();
    void AddUnitListEntry(int unitNumber, int32_t cardType);
    void cboCardNo_Change();
    void ShowHardwareAssign();
    void LeaveHardwareAssign();
    void AssignDefaultHWLines(int16_t n);

    // Log name, folder, comments location and segment pages (frmWizardLogPages.cpp).
    void BuildLogPages();
    void ShowLogInfo(bool forward);
    bool LeaveLogInfo(bool forward);
    // The folders of the logs beside this one once the wizard finishes: the other logs of this
    // run in the server set-up, the server's other logs in one-log mode.
    std::vector<OtherLogFolder> OtherLogFolders();
    // Whether the log may take the folder: asks before another log's settings are overwritten.
    bool MayUseLogFolder(const std::string& folder);
    void UpdateLogInfoNext();
    void optAutoLogPath_Click();
    void optManualLogPath_Click();
    void SetLogPathEditable(bool editable);
    void FillSegmentLengthList();
    void ShowAlternateComments();
    void LeaveAlternateComments();
    void optAltCommAuto_Click();
    void optAltCommManual_Click();
    void ShowSegmentLength();
    void LeaveSegmentLength();

    // Quality, sound card and disk review pages (frmWizardQualityPages.cpp).
    void BuildQualityPages();
    void ShowRecordQuality();
    bool LeaveRecordQuality(bool forward);
    void ShowArchiveQuality();
    bool LeaveArchiveQuality(bool forward);
    void ApplyPageLock(int16_t pageId, bool unlocked);
    void chkUseArchive_Click();
    // Whether the log converts its audio before deleting it: another archive format, or an
    // archive point before the delete point.
    static bool LogArchives(const clsLog& log);
    void SelectUnit(QRadioButton* hours, QRadioButton* days, QLineEdit* box, bool useDays);
    void ConvertUnit(QLineEdit* box, bool toDays);
    bool CheckDiskSpaceForLogs(int16_t k);
    void FollowRecordChannels();
    void FillSoundSources();
    void ShowSoundCard();
    void LeaveSoundCard();
    void ShowDiskSpaceReview();
    void LeaveDiskSpaceReview();
    void cboDrive_Click();
    frmDiskSpaceCalc& Calculator();

    // Silence, DAB and comments pages (frmWizardOptionPages.cpp).
    void BuildOptionPages();
    void ShowSilenceDetection();
    bool LeaveSilenceDetection(bool forward);
    void chkSilenceDetect_Click();
    void ShowSilenceAlarm();
    void LeaveSilenceAlarm();
    void ShowDLSLogging();
    void LeaveDLSLogging();
    void chkUseDAB_Click();
    void ShowDLSPassThrough();
    void LeaveDLSPassThrough();
    void chkPassThru_Click();
    void ShowLogComments(bool forward);
    void LeaveLogComments();
    void ChangeCommentPassword(QPushButton* button);
    void SetOptionalPage(int16_t optionalPage, bool present);

    WizardServices services_;

    // Working state.
    std::array<std::shared_ptr<clsLog>, kWizardMaxLogs + 1> logs_{};
    std::array<bool, kWizardMaxLogs + 1> highRateUseDays_{};
    std::array<bool, kWizardMaxLogs + 1> lowRateUseDays_{};
    std::array<bool, kWizardMaxLogs + 1> useArchive_{};
    std::array<std::string, kWizardMaxLogs + 1> logPathExistingFolder_{};
    std::array<bool, kWizardMaxLogs + 1> altCommentsManual_{};
    // Per log: the folder whose settings the operator agreed to overwrite; "" when none.
    std::array<std::string, kWizardMaxLogs + 1> acceptedLogFolder_{};
    // One-log mode: the folder the log came from, which holds its own settings.
    std::string ownLogFolder_;
    WizardUnits hwUnits_{};
    int16_t setupLogNumber_ = 0;
    int16_t numLogs_ = 0;
    int16_t currentLogNumber_ = 0;
    PageOrder pageOrder_;
    PageOrder::Node currentPage_;
    bool settingsSaved_ = false;
    bool detailsLoaded_ = false;
    bool loaded_ = false;
    bool closing_ = false;
    int16_t defaultSoundCard_ = 0;
    std::array<int16_t, 4> lastHWDevType_{};
    int16_t editLine_ = -1;
    bool keyPreview_ = true;
    std::string tag_;
    // The working log the running alarm test switches, kept alive while it runs.
    std::shared_ptr<clsLog> alarmTestLog_;

    // Frame controls.
    QPushButton* cmdNext_ = nullptr;
    QPushButton* cmdBack_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    QLabel* lblLogTag_ = nullptr;
    QFrame* pageArea_ = nullptr;
    std::map<int16_t, QGroupBox*> fraStep_;
    std::vector<QLabel*> sspLogTag_;

    // Page 7, 21, 23, 24.
    QRadioButton* optManualLogPath_ = nullptr;
    QRadioButton* optAutoLogPath_ = nullptr;
    QLabel* Label62_ = nullptr;
    QLabel* lblBaseLogPath_ = nullptr;
    QLabel* Label63_ = nullptr;
    QPushButton* cmdBasePathBrowse_ = nullptr;
    QCheckBox* chkAnotherLog_ = nullptr;
    QLineEdit* txtDirPath_ = nullptr;
    QPushButton* cmdBrowseDir_ = nullptr;
    QCheckBox* chkPreventDefaultDirs_ = nullptr;
    QLabel* Label19_ = nullptr;
    QLabel* Label48_ = nullptr;
    QLabel* Label38_ = nullptr;
    QLabel* Label39_ = nullptr;

    // Page 2 and the grid pages 3 to 5.
    std::array<QComboBox*, 3> cboHWDevType_{};
    std::array<QLabel*, 3> lblHWSettings_{};
    std::array<QComboBox*, 3> cboAddress_{};
    std::array<QCheckBox*, 3> chkActiveLow_{};
    std::array<QTableWidget*, 6> grdHWLines_{};
    QLineEdit* txtInput_ = nullptr;

    // Pages 14, 15 and the viewer.
    QComboBox* cboCardNo_ = nullptr;
    std::array<QGroupBox*, 3> fraChkLines_{};
    std::array<QFrame*, 3> pnlLineCont_{};
    std::array<QCheckBox*, 48> chkLine_{};
    HoverCommand* cmdViewRules_ = nullptr;

    // Pages 8, 9, 13.
    QLineEdit* txtLogName_ = nullptr;
    QPlainTextEdit* txtDescription_ = nullptr;
    QGroupBox* Frame1_ = nullptr;
    QLineEdit* txtLogPath_ = nullptr;
    QPushButton* cmdBrowse_ = nullptr;
    QRadioButton* optAltCommAuto_ = nullptr;
    QRadioButton* optAltCommManual_ = nullptr;
    QGroupBox* fraAltCommentLoc_ = nullptr;
    QLabel* Label66_ = nullptr;
    QLabel* Label68_ = nullptr;
    QLineEdit* txtAltCommentLoc_ = nullptr;
    QPushButton* cmdCommentLocBrowse_ = nullptr;
    QComboBox* cboLogSegLen_ = nullptr;

    // Pages 10, 11, 12, 22.
    std::array<QLabel*, 2> lblAudioQuality_{};
    std::array<QPushButton*, 2> cmdAudioQualityChoose_{};
    std::array<QPushButton*, 2> cmdAudioQualityDefault_{};
    std::array<QLabel*, 2> lblQualityHeading_{};
    std::array<QLabel*, 2> lblPeriodHeading_{};
    QLineEdit* txtAudioDelete_ = nullptr;
    QRadioButton* optRecUseHours_ = nullptr;
    QRadioButton* optRecUseDays_ = nullptr;
    QCheckBox* chkUseArchive_ = nullptr;
    QLineEdit* txtAudioArchive_ = nullptr;
    QRadioButton* optArcUseHours_ = nullptr;
    QRadioButton* optArcUseDays_ = nullptr;
    QLabel* lblSource_ = nullptr;
    QComboBox* cboSource_ = nullptr;
    QLabel* lblSoundDevice_ = nullptr;
    QComboBox* cboSoundSource_ = nullptr;
    QComboBox* cboDrive_ = nullptr;
    QLabel* lblDiskSpace_ = nullptr;
    QPushButton* cmdCalculate_ = nullptr;
    std::unique_ptr<frmDiskSpaceCalc> diskSpaceCalc_;

    // Pages 16, 17.
    QCheckBox* chkSilenceDetect_ = nullptr;
    QLabel* Label52_ = nullptr;
    QLabel* Label53_ = nullptr;
    QSlider* sldSilenceThreshold_ = nullptr;
    QLabel* lblSDThresMeter_ = nullptr;
    QLabel* Label54_ = nullptr;
    QLineEdit* txtSilencePeriod_ = nullptr;
    QLabel* Label55_ = nullptr;
    QCheckBox* chkUse2SD_ = nullptr;
    QCheckBox* chkSilenceAlarm_ = nullptr;
    QPushButton* cmdTestSilenceAlarm_ = nullptr;
    QProgressBar* prgSilenceAlarmTest_ = nullptr;

    // Pages 18, 19, 20.
    QCheckBox* chkUseDAB_ = nullptr;
    QLabel* Label24_ = nullptr;
    QPushButton* cmdChangeDABPass_ = nullptr;
    QCheckBox* chkPassThru_ = nullptr;
    std::array<QLabel*, 3> passLabels_{};  // Label29, Label25, Label26
    QLineEdit* txtIPAddr_ = nullptr;
    QLineEdit* txtServiceName_ = nullptr;
    QLineEdit* txtServicePass_ = nullptr;
    std::array<QLineEdit*, 4> txtUserComName_{};
    std::array<QPushButton*, 4> cmdChangeViewPass_{};
    std::array<QPushButton*, 4> cmdChangeEditPass_{};
    // The password dialog kept hidden after a cancel on the comments page.
    std::unique_ptr<frmChangePassword> commentPasswordDialog_;
};

}  // namespace corvane
