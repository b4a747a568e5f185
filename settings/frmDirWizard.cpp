// The Add Log wizard of the directory file editor.
#include "settings/frmDirWizard.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/BrowseForFolder.h"
#include "common/FileHelpers.h"
#include "platform/cp1252.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/vbstr.h"
#include "settings/DirectoryTables.h"

namespace corvane {

namespace {

// Walks the user through choosing a log and leaves its name and location in the shared
// DirEntryBuffer. A step is an index into iPageRoute_, whose entry is the page to show, so the
// same Next and Back code serves both the local and the remote choice. MoveToStep settles the
// route and hides the old page, and ShowPage prepares the new one. Reaching the summary page
// writes the buffer, and the step after it closes the dialog. Finish does the closing, and on
// cancelling it puts a marker in the buffer's name.
constexpr int kSummaryPage = 2;
// Stands in the route after the summary and lies outside fraPage_, so ShowPage handles it before
// indexing the array.
constexpr int kFinished = 99;
constexpr const char* kNext = "Next  >>";

QLabel* Caption(QWidget* parent, const char* text) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setWordWrap(true);
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Push buttons in a dialog are auto-default unless told otherwise and would take Enter when
    // focused; here Enter belongs to PreviewKey.
    button->setAutoDefault(false);
    return button;
}

// The name in [General] of a folder's log settings file; "" when there is none.
std::string LogNameOfFolder(const std::string& folder) {
    return platform::GetPrivateProfileString("General", "name", "",
                                             folder + "/" + kLogSettingsFileName, 256);
}

}  // namespace

frmDirWizard::frmDirWizard(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmDirWizard"));
    setWindowTitle(QStringLiteral("Add Log Wizard"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    chooser_ = [](QWidget* parent) {
        return BrowseForDirectory(parent, "Select a Corvane path", "", false);
    };

    auto* heading = new QLabel(QStringLiteral("Add Log"), this);
    heading->setObjectName(QStringLiteral("lblHeading"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    for (size_t i = 0; i < fraPage_.size(); ++i) {
        fraPage_[i] = new QFrame(this);
        fraPage_[i]->setObjectName(QStringLiteral("fraPage(%1)").arg(i));
        fraPage_[i]->hide();
    }

    auto* choice = new QVBoxLayout(fraPage_[0]);
    choice->addWidget(Caption(fraPage_[0], "Choose where the log is stored"));
    optLocal_ = new QRadioButton(QStringLiteral("Select a log from this machine."), fraPage_[0]);
    optLocal_->setObjectName(QStringLiteral("optLocal"));
    optRemote_ = new QRadioButton(
        QStringLiteral("Select a log from another machine on the network."), fraPage_[0]);
    optRemote_->setObjectName(QStringLiteral("optRemote"));
    auto* options = new QButtonGroup(this);
    options->addButton(optLocal_);
    options->addButton(optRemote_);
    choice->addWidget(optLocal_);
    choice->addWidget(optRemote_);
    choice->addStretch();

    auto* network = new QVBoxLayout(fraPage_[1]);
    network->addWidget(
        Caption(fraPage_[1], "Click the Browse button to select the location of the new log."));
    txtLogPath_ = new QLineEdit(fraPage_[1]);
    txtLogPath_->setObjectName(QStringLiteral("txtLogPath"));
    cmdBrowse_ = Button(fraPage_[1], "cmdBrowse", "Browse");
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(txtLogPath_, 1);
    pathRow->addWidget(cmdBrowse_);
    network->addLayout(pathRow);
    lblLogName_ = new QLabel(fraPage_[1]);
    lblLogName_->setObjectName(QStringLiteral("lblLogName"));
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(Caption(fraPage_[1], "Name"));
    nameRow->addWidget(lblLogName_, 1);
    network->addLayout(nameRow);
    network->addStretch();

    auto* summary = new QVBoxLayout(fraPage_[2]);
    Text1_ = new QPlainTextEdit(QStringLiteral("Summary"), fraPage_[2]);
    Text1_->setObjectName(QStringLiteral("Text1"));
    summary->addWidget(Text1_);

    auto* local = new QVBoxLayout(fraPage_[3]);
    local->addWidget(
        Caption(fraPage_[3], "Select the log that you would like to add the drop down list"));
    cboLocalLogs_ = new QComboBox(fraPage_[3]);
    cboLocalLogs_->setObjectName(QStringLiteral("cboLocalLogs"));
    cboLocalLogs_->setEditable(false);
    local->addWidget(cboLocalLogs_);
    local->addStretch();

    cmdBack_ = Button(this, "cmdBack", "<<  Back");
    cmdNext_ = Button(this, "cmdNext", kNext);
    cmdCancel_ = Button(this, "cmdCancel", "Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdBack_);
    buttons->addWidget(cmdNext_);
    buttons->addWidget(cmdCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    // All four pages sit in one layout. Hidden widgets take no room there, so the visible page
    // gets the whole area.
    for (QFrame* page : fraPage_) {
        layout->addWidget(page, 1);
    }
    layout->addLayout(buttons);
    setTabOrder(optLocal_, optRemote_);

    connect(cmdNext_, &QPushButton::clicked, this, &frmDirWizard::cmdNext_Click);
    connect(cmdBack_, &QPushButton::clicked, this, &frmDirWizard::cmdBack_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmDirWizard::cmdCancel_Click);
    connect(cmdBrowse_, &QPushButton::clicked, this, &frmDirWizard::cmdBrowse_Click);
    connect(txtLogPath_, &QLineEdit::textChanged, this, &frmDirWizard::CheckRemotePath);
    // Must follow the creation of the controls, because findChildren sees only those that exist by
    // now. Through the filter, Enter and Escape reach PreviewKey even when a text box or button
    // has the focus.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
}

void frmDirWizard::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, such as after a restore; resetting then
    // would throw the user back to the first page in mid-run.
    if (!event->spontaneous()) {
        Form_Load();
    }
    QDialog::showEvent(event);
}

void frmDirWizard::Form_Load() {
    for (QFrame* page : fraPage_) {
        page->hide();
    }
    cboLocalLogs_->clear();
    const LocalLogTable& logs = LocalLogs();
    for (int n = 1; n <= kLocalLogTableSize; ++n) {
        if (!logs.LocalLogDirPaths[n - 1].empty()) {
            // Slots without a path are left out, so a list index does not tell the slot. The
            // 1-based slot number travels as item data: with slots 1 and 3 filled, the second
            // entry has index 1 but data 3.
            cboLocalLogs_->addItem(FromCp1252(logs.LocalLogNames[n - 1]), n);
        }
    }
    if (cboLocalLogs_->count() > 0) {
        cboLocalLogs_->setCurrentIndex(0);
        optLocal_->setEnabled(true);
    } else {
        optLocal_->setEnabled(false);
    }
    iPageRoute_ = {0, 1, kSummaryPage, kFinished};
    iCurrentStep_ = 0;
    iPreviousStep_ = 0;
    bResultStored_ = false;
    ShowPage(0);
}

bool frmDirWizard::PreviewKey(const QKeyEvent* event) {
    // Enter on the number pad arrives with KeypadModifier, so that one is let through; Shift+Enter
    // and the like are left to the normal handling.
    if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier) {
        return false;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (cmdNext_->isEnabled()) {
            cmdNext_Click();
        }
        // Enter counts as handled even while Next is disabled, so it reaches no other control.
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    return false;
}

void frmDirWizard::keyPressEvent(QKeyEvent* event) {
    if (!PreviewKey(event)) {
        QDialog::keyPressEvent(event);
    }
}

bool frmDirWizard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && PreviewKey(static_cast<QKeyEvent*>(event))) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmDirWizard::cmdNext_Click() {
    if (iCurrentStep_ + 1 < static_cast<int>(iPageRoute_.size())) {
        MoveToStep(iCurrentStep_ + 1);
    }
}

void frmDirWizard::cmdBack_Click() {
    if (iCurrentStep_ > 0) {
        MoveToStep(iCurrentStep_ - 1);
    }
}

void frmDirWizard::MoveToStep(int step) {
    // The route is settled when step 0 is left, before the new step is looked up: {0, 3, 2, 99}
    // for a local log, {0, 1, 2, 99} otherwise. Going back to step 0 and forward again lets the
    // user change it.
    if (iPageRoute_[iCurrentStep_] == 0) {
        iPageRoute_[1] = optLocal_->isChecked() ? 3 : 1;
    }
    iPreviousStep_ = iCurrentStep_;
    iCurrentStep_ = step;
    const int previousPage = iPageRoute_[iPreviousStep_];
    if (previousPage >= 0 && previousPage < static_cast<int>(fraPage_.size())) {
        fraPage_[previousPage]->hide();
    }
    ShowPage(iPageRoute_[iCurrentStep_]);
}

void frmDirWizard::ShowPage(int page) {
    if (page == kFinished) {
        Finish(false);
        return;
    }
    fraPage_[page]->show();
    switch (page) {
        case 0:
            cmdBack_->setEnabled(false);
            cmdNext_->setEnabled(true);
            break;
        case 1:
            cmdBack_->setEnabled(true);
            cmdNext_->setText(QString::fromLatin1(kNext));
            CheckRemotePath();
            cmdBrowse_->setFocus();
            break;
        case 3:
            cmdBack_->setEnabled(true);
            cmdNext_->setText(QString::fromLatin1(kNext));
            cboLocalLogs_->setFocus();
            break;
        case kSummaryPage: {
            // Entering the summary stores the result at once, and the text below is read back from
            // the buffer, so it shows what the caller will get. Going back and forward again
            // stores it anew.
            StoreWizardResult();
            bResultStored_ = true;
            const DirectoryRecord& result = DirEntryBuffer();
            Text1_->setPlainText(FromCp1252("Summary\r\n\r\nLog Name:  " + Trim(result.name) +
                                            "\r\nLog Location:  " + Trim(result.path)));
            cmdNext_->setText(QStringLiteral("Finish"));
            cmdNext_->setFocus();
            break;
        }
        default:
            break;
    }
}

// Next is enabled only while a log settings file can be opened in the typed folder. Runs on each
// change of the text.
void frmDirWizard::CheckRemotePath() {
    const std::string folder = ToCp1252(txtLogPath_->text());
    cmdNext_->setEnabled(CanOpenFile(folder + "/" + kLogSettingsFileName));
}

void frmDirWizard::cmdBrowse_Click() {
    const std::string chosen = chooser_ ? chooser_(this) : std::string();
    if (!chosen.empty()) {
        txtLogPath_->setText(FromCp1252(chosen));
        lblLogName_->setText(FromCp1252(LogNameOfFolder(chosen)));
    }
    // Needed besides the textChanged signal, which stays silent when the chooser was cancelled or
    // the same folder was chosen again.
    CheckRemotePath();
    if (cmdNext_->isEnabled()) {
        cmdNext_->setFocus();
    }
}

void frmDirWizard::StoreWizardResult() {
    std::string name;
    std::string location;
    if (iPageRoute_[1] == 3) {
        const int n = cboLocalLogs_->currentData().toInt();
        // An empty list has no current data, so toInt gives 0 and the name and location stay
        // empty.
        if (n >= 1 && n <= kLocalLogTableSize) {
            name = LocalLogs().LocalLogNames[n - 1];
            location = LocalLogs().LocalLogDirPaths[n - 1];
        }
    } else {
        location = Trim(ToCp1252(txtLogPath_->text()));
        // The name is read again from the final path, which may have been typed without the Browse
        // button.
        name = LogNameOfFolder(location);
    }
    DirEntryBuffer() = DirectoryRecord::Make(name, location);
}

bool frmDirWizard::ConfirmExit() {
    return MsgBox("Are you sure that you want to exit this wizard?",
                  mb::YesNo | mb::DefaultButton2) == mb::Yes;
}

void frmDirWizard::cmdCancel_Click() {
    if (bResultStored_ || ConfirmExit()) {
        Finish(true);
    }
}

void frmDirWizard::reject() {
    // Once a result is stored, the close box and Escape keep it, while the Cancel button replaces
    // its name with the marker. Before that both ask first, and No leaves the wizard open.
    if (bResultStored_) {
        Finish(false);
    } else if (ConfirmExit()) {
        Finish(true);
    }
}

void frmDirWizard::Finish(bool cancelled) {
    if (cancelled) {
        // The marker passes through Make like a real name, so the field is filled the same way in
        // both cases.
        DirEntryBuffer().name = DirectoryRecord::Make(kDirWizardCancelled, "").name;
    }
    done(cancelled ? QDialog::Rejected : QDialog::Accepted);
}

}  // namespace corvane
