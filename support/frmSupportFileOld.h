// The older support-file builder window: zips the server settings, one log's files of a chosen
// period and the user's contact details into one zip file, then sends it by file transfer or
// moves it into a folder the user chooses. Nothing in the server opens it.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "support/SupportDialogs.h"
#include "support/ZipComponent.h"

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace corvane {

class SharedProgressWindow;
class SupportHost;
class frmZipStatus;

// The contact file written beside the zip file while it is built.
inline constexpr const char* kContactFileName = "qvSupportUser.txt";

class frmSupportFileOld : public QWidget, public ZipComponentEvents {
    Q_OBJECT
  public:
    // Fills the window (asking for the contact details first when they are incomplete). Without
    // a shared progress window given, the window uses one of its own. Closing is never refused;
    // a closed window deletes itself, after its Make File when one runs.
    frmSupportFileOld(SupportHost& host, QWidget* owner = nullptr,
                      SharedProgressWindow* progress = nullptr);
    ~frmSupportFileOld() override;

    void cmdMakeFile_Click();
    void cmdEditPerson_Click();

    // The item list of the chosen log and period.
    std::string BuildFileList();
    // The path of the zip file to build, free space checked; "" when the user gives up.
    std::string GetBuildLocation(const std::string& itemList);
    // "Cv_", the chosen log's name in letters and digits, "_", yyyymmdd, "_", hhmmss, ".ZIP".
    std::string MakeZipName() const;

    // Zip status events of `dzip`.
    void ZipMajorStatus(const std::string& text, int32_t percent, int32_t& cancel) override;
    void ZipMinorStatus(const std::string& text, int32_t& percent, int32_t& cancel) override;

    // Seams: the folder dialog and the free bytes of the volume that holds a folder.
    FolderChooser chooseFolder;
    std::function<double(const std::string& folder)> freeBytesOf;

    int16_t ZipItem() const { return iZipItem_; }
    int16_t ZipItemCount() const { return iZipItemCount_; }
    frmZipStatus* ZipStatusWindow() const { return zipStatus_; }

    QLabel* lblSelectLog = nullptr;
    QComboBox* cboSelectLog = nullptr;
    QDateEdit* dtpStartDate = nullptr;
    QTimeEdit* dtpStartTime = nullptr;
    QDateEdit* dtpEndDate = nullptr;
    QTimeEdit* dtpEndTime = nullptr;
    QLineEdit* txtEngineerRef = nullptr;
    QGroupBox* fraProdInfo = nullptr;
    QCheckBox* chkDataOnly = nullptr;
    QPushButton* cmdMakeFile = nullptr;
    QPushButton* cmdEditPerson = nullptr;
    QPushButton* cmdClose = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildLayout();
    void Form_Load();
    void MakeFile();
    bool EnsureContactDetails();
    std::string WriteContactFile(const std::string& zipPath);
    int16_t ZipPackage(const std::string& zipPath, const std::string& itemList);
    void SavePackage(const std::string& zipPath, bool askBeforeCancel);
    int32_t SelectedLogNumber() const;
    bool ShowContactDetails(bool centreOverMainWindow);

    SupportHost& host_;
    std::unique_ptr<SharedProgressWindow> ownProgress_;
    SharedProgressWindow* progress_ = nullptr;
    std::unique_ptr<ZipComponent> dzip;
    frmZipStatus* zipStatus_ = nullptr;
    int16_t iZipItem_ = 0;
    int16_t iZipItemCount_ = 0;
    bool making_ = false;
    bool closedWhileMaking_ = false;
};

}  // namespace corvane
