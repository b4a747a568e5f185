// The wizard's log information page (name, description, folder), the choice of automatic or
// manual log folders, the comment location page and the segment length page.
#include <sys/stat.h>

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cerrno>

#include "common/BrowseForFolder.h"
#include "common/FileHelpers.h"
#include "common/LogFolders.h"
#include "common/TextHelpers.h"
#include "logengine/clsLog.h"
#include "platform/cp1252.h"
#include "platform/folders.h"
#include "platform/msgbox.h"
#include "platform/vbstr.h"
#include "settings/FieldColours.h"
#include "wizard/LogFolderTest.h"
#include "wizard/LogShares.h"
#include "wizard/frmWizard.h"

namespace corvane {

namespace {

// Lets the user name a log, choose its folder, its comment location and its segment length. Show
// methods load a page from the current log, and Leave methods write the entries back. ShowLogInfo
// may first move on to the next log, so the later pages work on the log it selected. The folder is
// stored only after LeaveLogInfo has tested it, compared it with the folders of other logs and
// settled what happens to settings already there. Arrays indexed by currentLogNumber_ remember
// answers for each log while the user moves back and forth.
constexpr int kLogNameLength = 30;
constexpr int kDescriptionLength = 255;

// Pairs the length shown, in minutes and seconds, with the number of such segments in an hour:
// "10:00" goes with 6.
struct SegmentLength {
    const char* text;
    int16_t perHour;
};
// The order and the count both matter. FillSegmentLengthList preselects index 1, and
// ShowSegmentLength treats combo entries beyond this table as added for a single log.
constexpr SegmentLength kSegmentLengths[] = {
    {"00:30", 120}, {"01:00", 60}, {"05:00", 12}, {"10:00", 6},
    {"15:00", 4},   {"30:00", 2},  {"60:00", 1},
};

// Minutes and seconds of one segment ("02:00" for 30 segments an hour).
QString SegmentLengthText(int16_t perHour) {
    // perHour must not be zero; ShowSegmentLength calls this for positive values only. The
    // division drops fractions of a second: 7 an hour gives 514 seconds, shown as "08:34".
    const int seconds = 3600 / perHour;
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Failed is kept apart from Absent so that a folder that cannot be examined is not taken for one
// without settings.
enum class SettingsFileProbe { Absent, Present, Failed };

// Whether the folder holds the log settings file; Failed when the folder cannot be probed.
SettingsFileProbe ProbeSettingsFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        return SettingsFileProbe::Present;
    }
    // A missing file or folder, or a path component that is not a directory, proves that there is
    // no settings file. Other errors, such as denied access, leave the question open.
    return errno == ENOENT || errno == ENOTDIR ? SettingsFileProbe::Absent
                                               : SettingsFileProbe::Failed;
}

// A multi-line field that takes at most `limit` characters.
void LimitPlainText(QPlainTextEdit* edit, int limit) {
    // The edit is also the context object, so the connection ends when the edit is destroyed.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit] {
        const QString text = edit->toPlainText();
        if (text.size() > limit) {
            // setPlainText would send textChanged again and re-enter this handler.
            const QSignalBlocker block(edit);
            // The text is cut at its end, so a character typed into the middle of a full field
            // pushes out the last one, not itself.
            edit->setPlainText(text.left(limit));
            // Replacing the text puts the cursor at the start, and further typing would go in
            // there.
            edit->moveCursor(QTextCursor::End);
        }
    });
}

}  // namespace

// Creates the controls and connections only. The log's values arrive when a page is shown, and the
// segment length list stays empty until FillSegmentLengthList runs.
void frmWizard::BuildLogPages() {
    QGroupBox* info = AddPage(page::LogInfo, "Log Info", true);
    info->layout()->addWidget(new QLabel(QStringLiteral("Log Name"), info));
    txtLogName_ = new QLineEdit(info);
    txtLogName_->setObjectName(QStringLiteral("txtLogName"));
    txtLogName_->setMaxLength(kLogNameLength);
    info->layout()->addWidget(txtLogName_);
    info->layout()->addWidget(new QLabel(QStringLiteral("Description"), info));
    txtDescription_ = new QPlainTextEdit(info);
    txtDescription_->setObjectName(QStringLiteral("txtDescription"));
    txtDescription_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtDescription_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LimitPlainText(txtDescription_, kDescriptionLength);
    info->layout()->addWidget(txtDescription_);
    Frame1_ = new QGroupBox(QStringLiteral("Log Path"), info);
    Frame1_->setObjectName(QStringLiteral("Frame1"));
    auto* pathRow = new QHBoxLayout(Frame1_);
    txtLogPath_ = new QLineEdit(Frame1_);
    txtLogPath_->setObjectName(QStringLiteral("txtLogPath"));
    cmdBrowse_ = new QPushButton(QStringLiteral("Browse"), Frame1_);
    cmdBrowse_->setObjectName(QStringLiteral("cmdBrowse"));
    pathRow->addWidget(txtLogPath_, 1);
    pathRow->addWidget(cmdBrowse_);
    info->layout()->addWidget(Frame1_);
    // The page check here and in the next handler keeps a text set while another page is current
    // from changing the state of the Next button.
    connect(txtLogName_, &QLineEdit::textChanged, this, [this] {
        if (CurrentPageId() == page::LogInfo) {
            UpdateLogInfoNext();
        }
    });
    connect(txtLogPath_, &QLineEdit::textChanged, this, [this] {
        if (CurrentPageId() == page::LogInfo) {
            UpdateLogInfoNext();
        }
    });
    connect(cmdBrowse_, &QPushButton::clicked, this, [this] { cmdBrowse_Click(); });

    QGroupBox* comments = AddPage(page::AlternateComments, "AlternateComments", true);
    AddText(comments,
            "You now specify an alternate location for your comment files.  The reason for doing "
            "this is to allow you to set the audio share to be be read only but still allow "
            "comments to be written.");
    AddText(comments,
            "If you do not specify another location here and you set the log to be read only then "
            "you will not be able to write comments.");
    optAltCommAuto_ =
        new QRadioButton(QStringLiteral("Let Corvane manage your comments."), comments);
    optAltCommAuto_->setObjectName(QStringLiteral("optAltCommAuto"));
    optAltCommManual_ =
        new QRadioButton(QStringLiteral("Choose an alternative location"), comments);
    optAltCommManual_->setObjectName(QStringLiteral("optAltCommManual"));
    // The two buttons share a parent, which makes them exclude each other without a button group.
    comments->layout()->addWidget(optAltCommAuto_);
    comments->layout()->addWidget(optAltCommManual_);
    fraAltCommentLoc_ = new QGroupBox(comments);
    fraAltCommentLoc_->setObjectName(QStringLiteral("fraAltCommentLoc"));
    auto* locLayout = new QVBoxLayout(fraAltCommentLoc_);
    Label66_ = new QLabel(QStringLiteral("Alternate Comment Location:"), fraAltCommentLoc_);
    Label66_->setObjectName(QStringLiteral("Label66"));
    locLayout->addWidget(Label66_);
    auto* locRow = new QHBoxLayout;
    txtAltCommentLoc_ = new QLineEdit(fraAltCommentLoc_);
    txtAltCommentLoc_->setObjectName(QStringLiteral("txtAltCommentLoc"));
    cmdCommentLocBrowse_ = new QPushButton(QStringLiteral("Browse"), fraAltCommentLoc_);
    cmdCommentLocBrowse_->setObjectName(QStringLiteral("cmdCommentLocBrowse"));
    locRow->addWidget(txtAltCommentLoc_, 1);
    locRow->addWidget(cmdCommentLocBrowse_);
    locLayout->addLayout(locRow);
    Label68_ = new QLabel(QStringLiteral("Do NOT specify the same folder for more than one log."),
                          fraAltCommentLoc_);
    Label68_->setObjectName(QStringLiteral("Label68"));
    locLayout->addWidget(Label68_);
    comments->layout()->addWidget(fraAltCommentLoc_);
    static_cast<QVBoxLayout*>(comments->layout())->addStretch(1);
    // clicked is sent for the user's action but not for setChecked, so ShowAlternateComments calls
    // the handlers itself.
    connect(optAltCommAuto_, &QRadioButton::clicked, this, [this] { optAltCommAuto_Click(); });
    connect(optAltCommManual_, &QRadioButton::clicked, this, [this] { optAltCommManual_Click(); });
    connect(cmdCommentLocBrowse_, &QPushButton::clicked, this,
            [this] { cmdCommentLocBrowse_Click(); });

    QGroupBox* segments = AddPage(page::SegmentLength, "Log Segment Length", true);
    AddText(segments,
            "Corvane stores the audio that it records into small files called \"Segments\", and "
            "each of these is stored as one file.  The length of these segments has a number of "
            "repercussions.  A shorter segment length allows the audio to be accessed sooner, "
            "however it places more strain on the system.  Longer segment lengths take longer "
            "before they can be accessed but place less strain on the system.");
    cboLogSegLen_ = new QComboBox(segments);
    cboLogSegLen_->setObjectName(QStringLiteral("cboLogSegLen"));
    segments->layout()->addWidget(cboLogSegLen_);
    AddText(segments, "You can normally leave this setting at its default value of 1 minute.");
    static_cast<QVBoxLayout*>(segments->layout())->addStretch(1);
}

// ---- Page 7's options and page 8's folder field
// --------------------------------------------------

void frmWizard::optAutoLogPath_Click() {
    // The base folder controls matter only while folders are chosen automatically. The folder
    // field of page 8 is not touched here; ShowLogInfo reads the option when that page opens.
    SetLabelState(Label62_, true);
    SetLabelState(lblBaseLogPath_, true);
    SetLabelState(Label63_, true);
    cmdBasePathBrowse_->setEnabled(true);
}

void frmWizard::optManualLogPath_Click() {
    SetLabelState(Label62_, false);
    SetLabelState(lblBaseLogPath_, false);
    SetLabelState(Label63_, false);
    cmdBasePathBrowse_->setEnabled(false);
}

// A disabled frame also disables what it contains, but enabling it does not revive a button that
// was disabled on its own. The button and the frame are therefore switched together.
void frmWizard::SetLogPathEditable(bool editable) {
    SetFieldState(txtLogPath_, editable);
    cmdBrowse_->setEnabled(editable);
    Frame1_->setEnabled(editable);
}

// ---- Page 8
// --------------------------------------------------------------------------------------

void frmWizard::ShowLogInfo(bool forward) {
    // Zero means a run through the server's logs; another value is the number of the one log being
    // set up.
    if (setupLogNumber_ == 0) {
        if (forward) {
            // Entering forwards starts the next log: after log 1 the page opens for log 2. Coming
            // back from a later page keeps the number, so the same log is shown again.
            setCurrentLogNumber(static_cast<int16_t>(currentLogNumber_ + 1));
        }
    } else {
        numLogs_ = 1;
    }
    // Fetched only after the number may have changed; earlier, it would be the previous log.
    clsLog& log = CurrentLog();
    txtLogName_->setText(FromCp1252(log.Name()));
    txtDescription_->setPlainText(FromCp1252(log.description));
    txtLogPath_->setText(FromCp1252(log.Stream().logPath()));
    // In a run through the logs, the manual folder option decides. For a single log the folder is
    // locked while its stream is running, since it must not change under a recording.
    SetLogPathEditable(setupLogNumber_ == 0 ? optManualLogPath_->isChecked()
                                            : !log.Stream().Running);
    UpdateLogInfoNext();
    if (txtLogName_->isVisible() && txtLogName_->isEnabled()) {
        txtLogName_->setFocus();
    }
}

// Spaces count as an entry, because neither text is trimmed.
void frmWizard::UpdateLogInfoNext() {
    cmdNext_->setEnabled(!txtLogName_->text().isEmpty() && !txtLogPath_->text().isEmpty());
}

// Returns whether the page may be left. Going back is allowed without checks and stores nothing,
// so edits made since the page was shown are lost when it is loaded again.
bool frmWizard::LeaveLogInfo(bool forward) {
    if (!forward) {
        return true;
    }
    if (txtLogName_->text().isEmpty() || txtLogPath_->text().isEmpty()) {
        return false;
    }
    clsLog& log = CurrentLog();
    const std::string folder = ToCp1252(txtLogPath_->text());
    // Name and description are stored before the folder is checked, so they stay in the log even
    // if the folder is then refused.
    log.setName(ToCp1252(txtLogName_->text()));
    log.description = ToCp1252(txtDescription_->toPlainText());
    // The second argument is true when the folder does not exist yet. An empty result means the
    // path cannot be used; the result is remembered for this log even if a later check refuses the
    // folder.
    const std::string existing = TestCreateLogFolder(folder, !PathExists(folder));
    logPathExistingFolder_[currentLogNumber_] = existing;
    if (existing.empty()) {
        MsgBox("The entered log path is invalid", mb::Exclamation);
        return false;
    }
    // Compared before the question about existing settings, so the user is not asked to overwrite
    // settings in a folder that is refused anyway.
    if (const auto other = OverlappingLog(folder, OtherLogFolders())) {
        MsgBox("The entered log path is the folder of " + other->title +
                   ", or lies inside it or around it.\r\nEach log needs a folder of its own.",
               mb::Exclamation);
        return false;
    }
    if (!MayUseLogFolder(folder)) {
        return false;
    }
    // Stored only once accepted, so that a refused folder is asked about again.
    log.Stream().setlogPath(folder);
    // Lets MayUseLogFolder skip its question when the user returns to the page and leaves it with
    // the same folder.
    acceptedLogFolder_[currentLogNumber_] = folder;
    // Derived from the folder just accepted, so it has to change together with the log path.
    log.Stream().DirLogPath = ClientPathOfLogFolder(folder, GetLocalComputerName());
    cmdNext_->setEnabled(true);
    cmdBack_->setEnabled(true);
    return true;
}

// Collects title and folder of the logs that the current one must not overlap. The current log is
// left out, as it would collide with itself.
std::vector<OtherLogFolder> frmWizard::OtherLogFolders() {
    std::vector<OtherLogFolder> others;
    if (setupLogNumber_ == 0) {
        // The server set-up replaces the server's logs with the logs of this run.
        for (int16_t n = 1; n <= numLogs_; ++n) {
            if (n != currentLogNumber_) {
                others.push_back({LogTitle(n, Logs(n).Name()), Logs(n).Stream().logPath()});
            }
        }
        return others;
    }
    // Without a server the count is zero and the list stays empty, so no overlap is reported.
    const int32_t count = services_.server != nullptr ? services_.server->GetLogCount() : 0;
    for (int32_t n = 1; n <= count; ++n) {
        const clsLog* log = services_.server->GetLog(static_cast<int16_t>(n));
        // Stream() is called on the next line, so logs that are null or have no stream object are
        // skipped first.
        if (n != setupLogNumber_ && log != nullptr && log->StreamObject()) {
            others.push_back({LogTitle(n, log->Name()), log->Stream().logPath()});
        }
    }
    return others;
}

// Returns true when the folder holds no settings file, when its settings may be replaced, or when
// it was settled before. Folders are compared as exact text, so the same folder with a trailing
// slash counts as a different one and is probed again.
bool frmWizard::MayUseLogFolder(const std::string& folder) {
    // The log's own settings, or settings the operator agreed to overwrite.
    if ((setupLogNumber_ > 0 && folder == ownLogFolder_) ||
        folder == acceptedLogFolder_[currentLogNumber_]) {
        return true;
    }
    const SettingsFileProbe probe =
        ProbeSettingsFile(platform::JoinPath(folder, kLogSettingsFileName));
    // Refused, because settings that cannot be seen could be overwritten without a question.
    if (probe == SettingsFileProbe::Failed) {
        MsgBox("Invalid log path", mb::Exclamation);
        return false;
    }
    // The question appears only if the file is present. The second button, No, is the default, so
    // pressing Enter does not overwrite the settings.
    return probe == SettingsFileProbe::Absent ||
           MsgBox(
               "There is already a log in this directory!\r\nDo you want to overwrite the "
               "settings of this log? (Audio and Log Data will NOT be lost)",
               mb::YesNo | mb::Exclamation | mb::DefaultButton2) == mb::Yes;
}

void frmWizard::cmdBrowse_Click() {
    const std::string chosen = Trim(BrowseForFolder(this, "Select a location for the log",
                                                    ToCp1252(txtLogPath_->text()), false));
    // An empty result leaves the field unchanged. Setting a new path sends textChanged, which
    // updates the Next button.
    if (!chosen.empty()) {
        txtLogPath_->setText(FromCp1252(chosen));
    }
}

// ---- Page 9
// --------------------------------------------------------------------------------------

void frmWizard::ShowAlternateComments() {
    // The choice is remembered for each log separately, so moving to another log does not carry it
    // over.
    if (altCommentsManual_[currentLogNumber_]) {
        optAltCommManual_->setChecked(true);
        optAltCommManual_Click();
    } else {
        optAltCommAuto_->setChecked(true);
        optAltCommAuto_Click();
    }
    txtAltCommentLoc_->setText(FromCp1252(CurrentLog().Stream().AltCommentsPath));
    (optAltCommManual_->isChecked() ? optAltCommManual_ : optAltCommAuto_)->setFocus();
}

// The folder text stays in the disabled field, so choosing the manual option again brings it back.
// LeaveAlternateComments ignores it while this option is checked.
void frmWizard::optAltCommAuto_Click() {
    fraAltCommentLoc_->setEnabled(false);
    SetLabelState(Label66_, false);
    SetLabelState(Label68_, false);
    SetFieldBackground(txtAltCommentLoc_, false);
    SetLabelState(txtAltCommentLoc_, false);
    cmdCommentLocBrowse_->setEnabled(false);
    altCommentsManual_[currentLogNumber_] = false;
}

void frmWizard::optAltCommManual_Click() {
    fraAltCommentLoc_->setEnabled(true);
    SetLabelState(Label66_, true);
    SetLabelState(Label68_, true);
    SetFieldBackground(txtAltCommentLoc_, true);
    SetLabelState(txtAltCommentLoc_, true);
    cmdCommentLocBrowse_->setEnabled(true);
    // Recorded at once, not on leaving the page, so the choice survives however the page is left.
    altCommentsManual_[currentLogNumber_] = true;
}

void frmWizard::cmdCommentLocBrowse_Click() {
    // The dialog receives the log's own folder, not a comment folder already entered.
    const std::string chosen = BrowseForFolder(
        this, "Specify Alternate Comment Location:", ToCp1252(txtLogPath_->text()), true);
    if (!chosen.empty()) {
        txtAltCommentLoc_->setText(FromCp1252(chosen));
    }
}

void frmWizard::LeaveAlternateComments() {
    clsLog& log = CurrentLog();
    // With the comments in the log's own folder a folder typed before is not kept or shared.
    const std::string folder =
        optAltCommManual_->isChecked() ? ToCp1252(txtAltCommentLoc_->text()) : std::string();
    // The folder and the location derived from it are set together so that they agree. The manual
    // option with an empty field stores the same as the automatic one.
    log.Stream().AltCommentsPath = folder;
    log.setAltCommentLoc(CommentLocationOfFolder(folder, GetLocalComputerName()));
}

// ---- Page 13
// -------------------------------------------------------------------------------------

void frmWizard::FillSegmentLengthList() {
    // Clearing first keeps a repeated call from doubling the entries.
    cboLogSegLen_->clear();
    for (const SegmentLength& length : kSegmentLengths) {
        cboLogSegLen_->addItem(QString::fromLatin1(length.text), length.perHour);
    }
    // Index 1 is "01:00", the default of one minute named on the page.
    cboLogSegLen_->setCurrentIndex(1);
}

void frmWizard::ShowSegmentLength() {
    const int16_t perHour = CurrentLog().NumLogSegmentsPerHour();
    // An entry added for an earlier log's own length is not offered to this one.
    while (cboLogSegLen_->count() > static_cast<int>(std::size(kSegmentLengths))) {
        // Entries beyond the table stand at the end, so removing from the end leaves the fixed
        // ones alone.
        cboLogSegLen_->removeItem(cboLogSegLen_->count() - 1);
    }
    // The search uses the segments per hour, not the text: 60 finds index 1. A value of 30 is not
    // in the table, so "02:00" is appended at index 7 and selected. With zero or less the
    // selection stays as it is, and leaving the page stores that one.
    const int match = cboLogSegLen_->findData(perHour);
    if (match >= 0) {
        cboLogSegLen_->setCurrentIndex(match);
    } else if (perHour > 0) {
        // A length the list lacks is shown as it is, so that leaving the page keeps it.
        cboLogSegLen_->addItem(SegmentLengthText(perHour), perHour);
        cboLogSegLen_->setCurrentIndex(cboLogSegLen_->count() - 1);
    }
    cboLogSegLen_->setFocus();
}

void frmWizard::LeaveSegmentLength() {
    // Without a selection there is no data to read, and the log keeps its length.
    if (cboLogSegLen_->currentIndex() >= 0) {
        // The cast loses nothing, because the entries were filled from int16_t values.
        CurrentLog().setNumLogSegmentsPerHour(
            static_cast<int16_t>(cboLogSegLen_->currentData().toInt()));
    }
}

}  // namespace corvane
