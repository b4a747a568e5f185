// The log processor's path dialog: asks for the server settings file when none was given.
#include "purgel/frmLogPath.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/CommonDialog.h"
#include "common/FileHelpers.h"
#include "common/WindowHelpers.h"
#include "platform/cp1252.h"

namespace corvane {

using namespace std::string_literals;

namespace {

// Lets the user type or browse for a settings file and reports the outcome through a tag, not
// through the dialog's result code. OK sets the tag, while Cancel, the close box and Escape clear
// it; the caller runs the dialog, then reads Tag and Text. The path is not checked here, and it is
// converted between code page 1252 and Qt's strings on its way in and out. Positions are given in
// twips and divided down to pixels.
constexpr int kPixels(int twips) {
    return twips / kTwipsPerPixel;
}

}  // namespace

frmLogPath::frmLogPath(QWidget* owner) : QDialog(owner) {
    setObjectName("frmLogPath");
    setModal(true);
    auto* label = new QLabel("Use Logs File:", this);
    label->setGeometry(kPixels(120), kPixels(120), kPixels(1500), kPixels(285));
    txtLogPath_ = new QLineEdit(this);
    txtLogPath_->setObjectName("txtLogPath");
    txtLogPath_->setGeometry(kPixels(120), kPixels(420), kPixels(4800), kPixels(315));
    // The filter sees the field's events before the field does, which lets eventFilter select the
    // whole path on entry.
    txtLogPath_->installEventFilter(this);
    cmdBrowseLogPath_ = new QPushButton("Browse", this);
    cmdBrowseLogPath_->setObjectName("cmdBrowseLogPath");
    cmdBrowseLogPath_->setGeometry(kPixels(5040), kPixels(420), kPixels(975), kPixels(315));
    cmdOK_ = new QPushButton("OK", this);
    cmdOK_->setObjectName("cmdOK");
    cmdOK_->setDefault(true);
    cmdOK_->setGeometry(kPixels(3840), kPixels(900), kPixels(1035), kPixels(375));
    cmdCancel_ = new QPushButton("Cancel", this);
    cmdCancel_->setObjectName("cmdCancel");
    cmdCancel_->setGeometry(kPixels(4980), kPixels(900), kPixels(1035), kPixels(375));
    setFixedSize(kPixels(6180), kPixels(1440));
    connect(cmdOK_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdBrowseLogPath_, &QPushButton::clicked, this, [this] { cmdBrowseLogPath_Click(); });
}

std::string frmLogPath::Text() const {
    return ToCp1252(txtLogPath_->text());
}

void frmLogPath::setText(const std::string& text) {
    txtLogPath_->setText(FromCp1252(text));
}

void frmLogPath::cmdOK_Click() {
    tag_ = "PathSet";
    // Hiding a modal dialog ends its exec(), while the object and its field remain for the caller
    // to read.
    hide();
}

void frmLogPath::cmdCancel_Click() {
    tag_.clear();
    hide();
}

// The settings file is a file, so a file is asked for (a folder would never be accepted).
void frmLogPath::cmdBrowseLogPath_Click() {
    std::string title;
    std::string extension = "ini";
    const std::string current = Text();
    // Browsing starts in the folder of the typed path when that exists, else at the root.
    const std::string folder =
        PathExists(GetFolderFromPath(current)) ? GetFolderFromPath(current) : "/";
    // The s suffix keeps the zero characters that separate the filter entries; a plain literal
    // would end at the first one.
    const std::string chosen =
        ShowOpenFileDialog(this, title, folder, "Settings files (*.ini)\0*.ini\0All files\0*.*\0"s,
                           GetFileNameFromPath(current), extension,
                           ofn::FileMustExist | ofn::HideReadOnly, "Select Log Directory");
    // An empty answer leaves the typed path as it was.
    if (!chosen.empty()) {
        setText(chosen);
    }
}

bool frmLogPath::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtLogPath_ && event->type() == QEvent::FocusIn) {
        SelectAllText(txtLogPath_);
    }
    // The event is passed on, so the field still takes the focus in the usual way.
    return QDialog::eventFilter(watched, event);
}

// The close box and Escape answer as Cancel does.
void frmLogPath::reject() {
    tag_.clear();
    QDialog::reject();
}

}  // namespace corvane
