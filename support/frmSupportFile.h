// The support-file builder window: gathers the server settings, the maker's registry branch and
// the log files of a chosen period into a support package of the support-file generator, then
// sends it to the support desk or saves it.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/IProgress.h"
#include "support/SupportFileGenerator.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace corvane {

class SupportHost;

// One log offered in the window.
struct SupportLog {
    std::string sName;  // the log's name as shown in the list
    std::string sPath;  // the log's folder
};

class frmSupportFile : public QDialog, public IProgress, public SupportFileGeneratorEvents {
    Q_OBJECT
  public:
    // Not modal; deletes itself once closed (after the build when one runs). Without a
    // generator the system's own is used.
    explicit frmSupportFile(SupportHost& host, QWidget* owner = nullptr,
                            std::unique_ptr<ISupportFileGenerator> generator = nullptr);
    ~frmSupportFile() override;

    // 0: the log list is shown; 1: it is hidden and the first log is chosen.
    int32_t Product() const { return product_; }
    void setProduct(int32_t value);

    // Offers a log: stored at `index` of the log table (grown when needed) and appended to the
    // list with `index` as its item data.
    void AddLog(const std::string& name, const std::string& path, int32_t index);

    // IProgress: Min 0 and Max 100 (writes ignored); Value moves the overall progress bar.
    int32_t Min() const override { return 0; }
    void setMin(int32_t) override {}
    int32_t Max() const override { return 100; }
    void setMax(int32_t) override {}
    int32_t Value() const override { return lProgressValue_; }
    void setValue(int32_t value) override;

    // Events of the generator.
    void CreateStarted() override;
    void CreateProgress(int32_t percent, bool& cancel) override;
    void CreateFinished(const std::string& text) override;
    void CreateFailed(int32_t number, const std::string& description) override;
    void SendStarted() override;
    void SendProgress(int32_t percent, bool& cancel) override;
    void SendFinished() override;
    void SendFailed(int32_t number, const std::string& description) override;
    void Warning(int32_t code, bool& cancel) override;
    void SaveFinished(const std::string& path) override;
    void SaveFailed(const std::string& path, const std::string& description) override;

    void cmdMakeFile_Click();
    void cmdStop_Click();
    void cmdEditPerson_Click();

    bool Busy() const { return bBusy_; }
    bool StopPressed() const { return bStop_; }
    const std::vector<SupportLog>& LogTable() const { return logs_; }
    ISupportFileGenerator& Generator() { return *SupportFileGenerator1; }

    QLineEdit* txtVantrid = nullptr;
    QLineEdit* txtSupportID = nullptr;
    QComboBox* cboLogs = nullptr;
    QDateEdit* dtpStartDate = nullptr;
    QDateTimeEdit* dtpStartTime = nullptr;
    QDateEdit* dtpEndDate = nullptr;
    QDateTimeEdit* dtpEndTime = nullptr;
    QCheckBox* chkDataOnly = nullptr;
    QPlainTextEdit* txtReason = nullptr;
    QPushButton* cmdEditPerson = nullptr;
    QPushButton* cmdMakeFile = nullptr;
    QFrame* pnlStatus = nullptr;
    QLabel* lblStatus = nullptr;
    QProgressBar* prgProgress = nullptr;
    QPushButton* cmdStop = nullptr;

  public slots:
    // Escape: closes the window unless a build runs.
    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildLayout();
    void LoadValues();
    bool CheckEntries();
    void Build();
    void GatherLogFiles();
    int32_t CreatePackage();
    void SendOrSave();
    bool EditDetails();
    void ShowStatus(const std::string& text);
    void HideStatus();
    void SetBusy(bool busy);
    bool RefuseCloseWhileBusy();
    int32_t LogTableIndexAt(int32_t position) const;
    std::string LogChoice() const;
    bool FilterKey(QObject* watched, QKeyEvent* key);

    SupportHost& host_;
    std::unique_ptr<ISupportFileGenerator> SupportFileGenerator1;
    int32_t product_ = 0;
    std::vector<SupportLog> logs_;
    int32_t lFirstLog_ = 0;
    int32_t lLastLog_ = 0;
    int32_t lCurrentLog_ = 0;
    int32_t lProgressValue_ = 0;
    bool bStop_ = false;
    bool bBusy_ = false;
    bool closedWhileBusy_ = false;
};

}  // namespace corvane
