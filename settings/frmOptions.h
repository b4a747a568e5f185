// The options window "Corvane Sever Options": a tree of categories on the left and, on the
// right, the chosen category's page or the list of its sub-categories; OK, Cancel and Apply.
// Every server-wide option that is not a log's own is loaded here when the window opens and
// stored by Apply.
#pragma once

#include <QDialog>
#include <array>
#include <memory>
#include <string>

#include "settings/LockPasswordFlow.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace corvane {

class AutoLogonPanel;
class LogProcessorLauncher;
class OptionsHost;
class RemoteAccessPage;
class UnitPage;

class frmOptions : public QDialog {
  public:
    static constexpr int kPageCount = 10;

    explicit frmOptions(OptionsHost& host, QWidget* owner = nullptr);
    ~frmOptions() override;

    // Replaces the finder and starter of the log processor (tests); the caller keeps it.
    void setLogProcessorLauncher(LogProcessorLauncher* launcher);

    // Shows the category of the node (a page, or the list of its sub-categories).
    void tvwCats_NodeClick(QTreeWidgetItem* node);
    // The node of a category key; null when there is none.
    QTreeWidgetItem* Node(const std::string& key) const;
    // The key of the category selected in the tree.
    std::string SelectedKey() const;
    // The page shown on the right (a frame of fraOptSet or the sub-category list); null: none.
    QWidget* CurrentPage() const { return currentPage_; }
    // Double-click of an entry of the sub-category list.
    void lvwChildNodes_DblClick(const std::string& key);

    // False when a check refused the values (after its message).
    bool cmdApply_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdRunNow_Click();
    void cmdSetLockPass_Click();
    // The start minute's check when the focus leaves it: false (after the message) refuses.
    bool txtStartTime_Validate();

    // The grid's in-place description editor, shared by the three unit pages.
    void BeginDescriptionEdit(UnitPage& page, int firstRow, int lastRow);
    void txtInput_KeyPress(int key);
    void txtInput_LostFocus();

    UnitPage* Unit(int16_t unit) const { return units_[unit - 1]; }
    LockPasswordFlow& LockFlow() { return lockFlow_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  public:
    // The close box, Escape: closes without applying (refused while the lock dialog is open).
    void reject() override;

  private:
    void BuildWindow();
    QFrame* MakePage(int index, const char* tag);
    void BuildInterfacePage(QFrame* page);
    void BuildSoundPage(QFrame* page);
    void BuildLockPage(QFrame* page);
    void BuildCalibrationPage(QFrame* page);
    void BuildLogProcessorPage(QFrame* page);
    void BuildCategories();
    void Form_Load();
    void Form_Unload();
    void ShowChildNodes(QTreeWidgetItem* node);
    bool PreviewKey(QObject* watched, int key);
    // The checks that stop Apply before anything is written; false after their message.
    bool ChecksPass();
    // The unit checks of the card types; false after their message.
    bool UnitsPass();
    void ApplyUnits();
    void WriteCalibration();
    UnitPage* ShownUnit() const;

    OptionsHost& host_;
    LogProcessorLauncher* launcher_ = nullptr;
    std::unique_ptr<LogProcessorLauncher> ownLauncher_;
    LockPasswordFlow lockFlow_;
    bool loaded_ = false;

    QTreeWidget* tvwCats_ = nullptr;
    QTreeWidget* lvwChildNodes_ = nullptr;
    std::array<QFrame*, kPageCount> fraOptSet_{};
    QWidget* currentPage_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    QPushButton* cmdApply_ = nullptr;

    std::array<UnitPage*, 3> units_{};
    QLineEdit* txtInput_ = nullptr;
    UnitPage* editPage_ = nullptr;
    int iEditFirst_ = 0;
    int iEditLast_ = 0;
    bool bEditCancelled_ = false;
    bool editing_ = false;

    QCheckBox* chkSimpleMDI_ = nullptr;
    QCheckBox* chkSetupWizard_ = nullptr;
    QComboBox* cboSampleRate_ = nullptr;
    QRadioButton* optMono_ = nullptr;
    QRadioButton* optStereo_ = nullptr;
    QButtonGroup* channels_ = nullptr;
    QLabel* Label3_ = nullptr;
    QComboBox* cboMonitorSel_ = nullptr;
    QLineEdit* txtLockOutPeriod_ = nullptr;
    QCheckBox* chkLockMonitor_ = nullptr;
    QPushButton* cmdSetLockPass_ = nullptr;
    AutoLogonPanel* autoLogon_ = nullptr;
    QLineEdit* txtGWNumBuffers_ = nullptr;
    QLineEdit* txtBufferRatio_ = nullptr;
    QLineEdit* txtBufferReturnMultiple_ = nullptr;
    QLineEdit* txtStartTime_ = nullptr;
    QPushButton* cmdRunNow_ = nullptr;
    RemoteAccessPage* remote_ = nullptr;
};

}  // namespace corvane
