// The "Add Log Wizard": picks one log for a directory file, either a log of this server from a
// list or a log folder anywhere, and hands back its name and location in the shared entry
// buffer (or the cancelled marker in its name field).
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <string>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace corvane {

class frmDirWizard : public QDialog {
  public:
    // Chooses a log folder over the wizard; "" when cancelled.
    using FolderChooser = std::function<std::string(QWidget* owner)>;

    explicit frmDirWizard(QWidget* owner = nullptr);

    // Replaces the folder dialog (tests).
    void setFolderChooser(FolderChooser chooser) { chooser_ = std::move(chooser); }

    int iCurrentStep() const { return iCurrentStep_; }
    // The page shown: 0 choice, 1 network log, 2 summary, 3 local log.
    int CurrentPage() const { return iPageRoute_[iCurrentStep_]; }

    // The close box and Escape.
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Enter and Escape reach the wizard before any of its controls.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // True when the key was Enter or Escape and has been handled.
    bool PreviewKey(const QKeyEvent* event);
    void Form_Load();
    void cmdNext_Click();
    void cmdBack_Click();
    void cmdCancel_Click();
    void cmdBrowse_Click();
    void MoveToStep(int step);
    void ShowPage(int page);
    void CheckRemotePath();
    void StoreWizardResult();
    bool ConfirmExit();
    // Closes the wizard; with `cancelled` the name field gets the cancelled marker.
    void Finish(bool cancelled);

    std::array<QFrame*, 4> fraPage_{};
    QRadioButton* optLocal_ = nullptr;
    QRadioButton* optRemote_ = nullptr;
    QLineEdit* txtLogPath_ = nullptr;
    QPushButton* cmdBrowse_ = nullptr;
    QLabel* lblLogName_ = nullptr;
    QComboBox* cboLocalLogs_ = nullptr;
    QPlainTextEdit* Text1_ = nullptr;
    QPushButton* cmdBack_ = nullptr;
    QPushButton* cmdNext_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;

    std::array<int, 4> iPageRoute_{0, 1, 2, 99};
    int iCurrentStep_ = 0;
    int iPreviousStep_ = 0;
    bool bResultStored_ = false;
    FolderChooser chooser_;
};

}  // namespace corvane
