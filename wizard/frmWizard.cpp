// The set-up wizard's frame: working state, page list, Next, Back, the finish, the cancel and the
// window's keys.
#include "wizard/frmWizard.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "common/DiskHelpers.h"
#include "common/WindowHelpers.h"
#include "common/clsQVErr.h"
#include "hardware/HardwareAPI.h"
#include "logengine/clsLog.h"
#include "platform/cp1252.h"
#include "platform/msgbox.h"
#include "platform/vberr.h"
#include "platform/vbinput.h"
#include "settings/frmChangePassword.h"
#include "wizard/frmDiskSpaceCalc.h"

namespace corvane {

namespace {

// Runs the wizard as a walk along a list of page ids. Next and Back first run the leave step of
// the current page, which may refuse, then move currentPage_ along the list and run the show step
// of the page reached; reaching the Finish id saves and closes the window. The list itself changes
// on the way, so the neighbour of a page is looked up at the moment of the move. Edits go to
// working logs and units held by the window, and the finish hands these to the save. Load must
// have run before the buttons do anything, because until then no page is current.
constexpr const char* kCaption = "Corvane Server Setup Wizard";
constexpr const char* kNextCaption = "Next   >>";
constexpr const char* kCloseQuestion = "Are you sure that you want to exit the setup wizard?";

}  // namespace

// Fills in just the services the caller left empty, then builds the frame before the pages,
// because AddPage hangs its group boxes on pageArea_. Lists, defaults and the page order wait for
// Load, so a caller can still set the log number and call LoadDetails in between.
frmWizard::frmWizard(QWidget* owner, WizardServices services)
    : QDialog(owner), services_(std::move(services)) {
    setObjectName(QStringLiteral("frmWizard"));
    setWindowTitle(QString::fromLatin1(kCaption));
    if (!services_.capacity) {
        services_.capacity = DriveCapacity;
    }
    if (!services_.freeBytes) {
        services_.freeBytes = [](const std::string& drive) {
            return static_cast<double>(GetDiskSpace(drive, 1));
        };
    }
    if (!services_.fixedDrives) {
        services_.fixedDrives = [] { return GetDrivesOfType(3); };
    }
    // With no current page, Next, Back and the list walk return at once until Load sets one.
    currentPage_ = pageOrder_.None();
    BuildFrame();
    BuildServerPages();
    BuildUnitPages();
    BuildLinePages();
    BuildLogPages();
    BuildQualityPages();
    BuildOptionPages();
    // The window sees every key before its controls (its key preview).
    for (QWidget* child : findChildren<QWidget*>()) {
        // The filter reaches just the widgets that exist at this point, including the viewports of
        // the grids; a control created later would bypass the key preview unless it gets the
        // filter too.
        child->installEventFilter(this);
        if (auto* button = qobject_cast<QPushButton*>(child)) {
            // Push buttons in a dialog are auto-default, so Enter could click whichever has the
            // focus; here Enter has to mean Next.
            button->setAutoDefault(false);
            button->setDefault(false);
        }
    }
    for (auto& [id, frame] : fraStep_) {
        frame->hide();
    }
}

// The calculator goes first, while the wizard's members and child widgets still exist.
frmWizard::~frmWizard() {
    diskSpaceCalc_.reset();
}

void frmWizard::BuildFrame() {
    auto* layout = new QVBoxLayout(this);
    pageArea_ = new QFrame(this);
    pageArea_->setObjectName(QStringLiteral("pageArea"));
    pageArea_->setMinimumSize(560, 400);
    layout->addWidget(pageArea_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdBack_ = new QPushButton(QStringLiteral("<<   Back"), this);
    cmdBack_->setObjectName(QStringLiteral("cmdBack"));
    cmdNext_ = new QPushButton(QString::fromLatin1(kNextCaption), this);
    cmdNext_->setObjectName(QStringLiteral("cmdNext"));
    cmdCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(cmdBack_);
    buttons->addWidget(cmdNext_);
    buttons->addWidget(cmdCancel_);
    layout->addLayout(buttons);
    connect(cmdNext_, &QPushButton::clicked, this, [this] { cmdNext_Click(); });
    connect(cmdBack_, &QPushButton::clicked, this, [this] { cmdBack_Click(); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

// Makes the group box of a page with a vertical layout that AddText relies on, and registers it
// under its id. A per-log page also gets a raised tag, kept so that setCurrentLogNumber can
// rewrite it.
QGroupBox* frmWizard::AddPage(int16_t id, const char* caption, bool perLog) {
    auto* frame = new QGroupBox(QString::fromLatin1(caption), pageArea_);
    frame->setObjectName(QStringLiteral("fraStep(%1)").arg(id));
    auto* layout = new QVBoxLayout(frame);
    if (perLog) {
        auto* tag = new QLabel(frame);
        tag->setObjectName(id == page::LogInfo ? QStringLiteral("lblLogTag")
                                               : QStringLiteral("sspLogTag(%1)").arg(id));
        tag->setFrameShape(QFrame::Panel);
        tag->setFrameShadow(QFrame::Raised);
        layout->addWidget(tag);
        if (id == page::LogInfo) {
            lblLogTag_ = tag;
        } else {
            sspLogTag_.push_back(tag);
        }
    }
    // ShowWizardPage looks the frame up with at(), which throws for an id that was not registered
    // here.
    fraStep_[id] = frame;
    return frame;
}

// The frame must already have a layout, as those from AddPage do; a null name leaves the label
// without an object name.
QLabel* frmWizard::AddText(QGroupBox* frame, const char* text, const char* name) {
    auto* label = new QLabel(QString::fromLatin1(text), frame);
    label->setWordWrap(true);
    if (name != nullptr) {
        label->setObjectName(QString::fromLatin1(name));
    }
    frame->layout()->addWidget(label);
    return label;
}

// ---- Working state -----------------------------------------------------------------------------

void frmWizard::CheckLogIndex(int16_t i) {
    if (i < 1 || i > kWizardMaxLogs) {
        RaiseError(vberr::SubscriptOutOfRange, "frmWizard.Logs");
    }
}

// Creates the log on first use, so a valid number never yields null. The shared pointer lets a
// holder keep a log alive after setLogs or LoadDetails has put another object in its slot.
std::shared_ptr<clsLog> frmWizard::LogObject(int16_t i) {
    CheckLogIndex(i);
    if (!logs_[i]) {
        logs_[i] = std::make_shared<clsLog>();
    }
    return logs_[i];
}

// The reference lasts as long as the log object; once the slot is given another log, fetch it
// again.
clsLog& frmWizard::Logs(int16_t i) {
    return *LogObject(i);
}

// Takes ownership and drops the slot's share of the previous log. A null log empties the slot, and
// the next Logs call then creates a new one.
void frmWizard::setLogs(int16_t i, std::unique_ptr<clsLog> log) {
    CheckLogIndex(i);
    logs_[i] = std::move(log);
}

void frmWizard::setHighRateUseDays(int16_t i, bool days) {
    CheckLogIndex(i);
    highRateUseDays_[i] = days;
}

void frmWizard::setLowRateUseDays(int16_t i, bool days) {
    CheckLogIndex(i);
    lowRateUseDays_[i] = days;
}

bool frmWizard::HighRateUseDays(int16_t i) const {
    CheckLogIndex(i);
    return highRateUseDays_[i];
}

bool frmWizard::LowRateUseDays(int16_t i) const {
    CheckLogIndex(i);
    return lowRateUseDays_[i];
}

bool frmWizard::UseArchive(int16_t i) const {
    CheckLogIndex(i);
    return useArchive_[i];
}

bool frmWizard::AltCommentsManual(int16_t i) const {
    CheckLogIndex(i);
    return altCommentsManual_[i];
}

const std::string& frmWizard::LogPathExistingFolder(int16_t i) const {
    CheckLogIndex(i);
    return logPathExistingFolder_[i];
}

// The number is not range-checked here, since Load uses 0 for the time before a log is chosen;
// reading Logs(0) raises an error. The tags must exist, so this cannot run before the pages are
// built.
void frmWizard::setCurrentLogNumber(int16_t n) {
    currentLogNumber_ = n;
    const QString text = QStringLiteral("Log Number %1").arg(n);
    lblLogTag_->setText(text);
    for (QLabel* tag : sspLogTag_) {
        tag->setText(text);
    }
}

// Gives -1, which no page id uses, while no page is current.
int16_t frmWizard::CurrentPageId() const {
    auto& order = const_cast<PageOrder&>(pageOrder_);
    return order.IsNone(currentPage_) ? int16_t{-1} : PageOrder::Value(currentPage_);
}

// ---- Calling in
// ----------------------------------------------------------------------------------

void frmWizard::LoadDetails(int16_t n, const clsLog& log) {
    CheckLogIndex(n);
    std::unique_ptr<clsLog> copy = FullCopyOfLog(log);
    copy->setlogNum(n);
    logs_[n] = std::move(copy);
    for (int16_t unit = 1; unit <= kHardwareUnitCount; ++unit) {
        // Units are numbered from 1 but stored from 0, so unit 3 goes to element 2.
        hwUnits_[unit - 1] = HardwareUnits(unit);
    }
    detailsLoaded_ = true;
}

// The order matters: the lists are filled before BuildPageOrder, which in one-log mode reads the
// entry count of cboCardNo_, and the log state is ready before the first page is shown.
void frmWizard::Load() {
    if (loaded_) {
        return;
    }
    // Set before the rest, so a second call, such as the one from showEvent, returns at once.
    loaded_ = true;
    setCurrentLogNumber(0);
    settingsSaved_ = false;
    FillHWDeviceTypes();
    FillHWLineColours();
    FillSegmentLengthList();
    optAutoLogPath_->setChecked(true);
    // setChecked does not emit clicked, so the handler is called directly to bring the page in
    // line with the choice.
    optAutoLogPath_Click();
    FillUnitList();
    FillSoundSources();
    if (setupLogNumber_ > 0) {
        setCurrentLogNumber(setupLogNumber_);
    }
    BuildPageOrder();
    currentPage_ = pageOrder_.First();
    pageOrder_.Walk(
        0, [this](PageOrder::Node& node, int16_t selector) { pageOrder_ListWalk(node, selector); });
    // Without LoadDetails, each of the 25 logs starts from defaults, with archiving on and both
    // periods in days. Otherwise the state of the one log is read from the copy.
    if (!detailsLoaded_) {
        for (int16_t i = 1; i <= kWizardMaxLogs; ++i) {
            Logs(i).LoadDefaults();
            useArchive_[i] = true;
            highRateUseDays_[i] = true;
            lowRateUseDays_[i] = true;
        }
    } else if (setupLogNumber_ > 0) {
        const clsLog& log = Logs(setupLogNumber_);
        ownLogFolder_ = log.logPath();
        // A log with a comments folder of its own shows it chosen, so that Next keeps it.
        altCommentsManual_[setupLogNumber_] = !log.Stream().AltCommentsPath.empty();
        // The archive page shows what the log does, so that passing it changes nothing.
        useArchive_[setupLogNumber_] = LogArchives(log);
    }
    chkAnotherLog_->setChecked(true);
    ShowWizardPage(currentPage_, true);
}

void frmWizard::showEvent(QShowEvent* event) {
    Load();
    QDialog::showEvent(event);
}

// ---- Page order
// ----------------------------------------------------------------------------------

void frmWizard::BuildPageOrder() {
    pageOrder_.Clear();
    if (setupLogNumber_ == 0) {
        for (int16_t id :
             {page::Welcome, page::HardwareDevices, page::LogLocations, page::LogFinished,
              page::DirectoryLocations, page::DiskSpaceReview, page::WizardFinish, page::Finish}) {
            pageOrder_.Append(id);
        }
        return;
    }
    PageOrder::Node first = pageOrder_.Append(page::Welcome);
    AddLogPages(false, first);
    pageOrder_.Append(page::WizardFinish);
    pageOrder_.Append(page::Finish);
}

// Inserts the run of log pages next to node, in the order of ids, and leaves node on the page it
// was passed with.
void frmWizard::AddLogPages(bool before, PageOrder::Node& node) {
    std::vector<int16_t> ids = {page::LogInfo,   page::AlternateComments, page::RecordQuality,
                                page::SoundCard, page::ArchiveQuality,    page::SegmentLength};
    // Without an entry in the unit list there are no lines to assign, so both assignment pages
    // stay out: 9 pages go in instead of 11.
    if (cboCardNo_->count() > 0) {
        ids.push_back(page::HardwareAssignDescription);
        ids.push_back(page::HardwareAssign);
    }
    for (int16_t id : {page::SilenceDetection, page::DLSLogging, page::LogComments}) {
        ids.push_back(id);
    }
    const PageOrder::Node start = node;
    PageOrder::Node at = node;
    for (int16_t id : ids) {
        if (before) {
            // Inserting each id before the same start keeps the order: A, start becomes A, B,
            // start.
            pageOrder_.InsertBefore(start, id);
        } else {
            // The insertion point moves on with each page; inserting behind start every time would
            // reverse the order.
            at = pageOrder_.InsertBehind(at, id);
        }
    }
    node = start;
}

// Called for a node of the list, it adds or removes the page behind that node to match the choices
// on the current page. It acts while LogLocations or HardwareDevices is current, so a walk must
// run before currentPage_ moves on.
void frmWizard::pageOrder_ListWalk(PageOrder::Node& node, int16_t selector) {
    if (selector != 0 || pageOrder_.IsNone(currentPage_)) {
        return;
    }
    const int16_t value = PageOrder::Value(node);
    const PageOrder::Node next = pageOrder_.Next(node);
    const int16_t nextValue = pageOrder_.IsNone(next) ? int16_t{-1} : PageOrder::Value(next);
    switch (PageOrder::Value(currentPage_)) {
        case page::LogLocations:
            if (value == page::LogFinished) {
                // The directory page stands behind LogFinished just when the log folders are
                // chosen by hand. The check of the next id keeps a repeated walk from inserting it
                // twice or removing another page.
                if (optAutoLogPath_->isChecked()) {
                    if (nextValue == page::DirectoryLocations) {
                        pageOrder_.Remove(next);
                    }
                } else if (nextValue != page::DirectoryLocations) {
                    pageOrder_.InsertBehind(node, page::DirectoryLocations);
                }
            }
            break;
        case page::HardwareDevices:
            if (value >= page::HardwareDevices && value <= page::HardwareConfig2) {
                // The node before a unit's page decides about that page: node 2 gives unit 0 and
                // page 3, node 3 gives unit 1 and page 4, node 4 gives unit 2 and page 5. A later
                // unit's page thus needs the page before it in the list.
                const int unit = value - page::HardwareDevices;  // 0 to 2
                const int16_t unitPage = static_cast<int16_t>(page::HardwareConfig1 + unit);
                const int position = cboHWDevType_[unit]->currentIndex();
                // Position 0 takes the page out and 1 or more puts it in; with -1, no selection,
                // the list stays as it is.
                if (position >= 1 && nextValue != unitPage) {
                    pageOrder_.InsertBehind(node, unitPage);
                } else if (position == 0 && nextValue == unitPage) {
                    pageOrder_.Remove(next);
                }
            }
            break;
        default:
            break;
    }
}

// ---- Showing and leaving pages
// -------------------------------------------------------------------

bool frmWizard::LeaveWizardPage(PageOrder::Node node, bool forward) {
    const int16_t id = PageOrder::Value(node);
    bool ok = true;
    switch (id) {
        case page::HardwareDevices:
            LeaveHardwareDevices();
            break;
        case page::HardwareConfig1:
        case page::HardwareConfig2:
        case page::HardwareConfig3:
            // An open cell editor is ended first, so that its text is dealt with before the unit
            // page is left.
            if (txtInput_->isVisible()) {
                txtInput_LostFocus();
            }
            LeaveUnitPage(id - page::HardwareConfig1);
            break;
        case page::LogLocations:
            LeaveLogLocations(forward);
            break;
        case page::LogInfo:
            ok = LeaveLogInfo(forward);
            break;
        case page::AlternateComments:
            LeaveAlternateComments();
            break;
        case page::RecordQuality:
            ok = LeaveRecordQuality(forward);
            break;
        case page::SoundCard:
            LeaveSoundCard();
            break;
        case page::ArchiveQuality:
            ok = LeaveArchiveQuality(forward);
            break;
        case page::SegmentLength:
            LeaveSegmentLength();
            break;
        case page::HardwareAssign:
            LeaveHardwareAssign();
            break;
        case page::SilenceDetection:
            ok = LeaveSilenceDetection(forward);
            break;
        case page::SilenceAlarm:
            LeaveSilenceAlarm();
            break;
        case page::DLSLogging:
            LeaveDLSLogging();
            break;
        case page::DLSPassThrough:
            LeaveDLSPassThrough();
            break;
        case page::LogComments:
            LeaveLogComments();
            break;
        case page::LogFinished:
            LeaveLogFinished(forward);
            break;
        case page::DiskSpaceReview:
            LeaveDiskSpaceReview();
            break;
        case page::DirectoryLocations:
            ok = LeaveDirectoryLocations(forward);
            break;
        case page::WizardFinish:
            LeaveWizardFinishPage();
            break;
        default:
            break;
    }
    if (ok) {
        // An id without a frame, such as Finish, is simply passed over.
        if (auto frame = fraStep_.find(id); frame != fraStep_.end()) {
            frame->second->hide();
        }
    }
    return ok;
}

// The buttons are set before the switch, so a page's own show step has the last word; Finish, for
// example, disables them again. The direction is passed on to pages that act differently when
// entered by Back.
void frmWizard::ShowWizardPage(PageOrder::Node& node, bool forward) {
    const int16_t id = PageOrder::Value(node);
    if (id != page::Finish) {
        QGroupBox* frame = fraStep_.at(id);
        frame->setGeometry(0, 0, pageArea_->width(), pageArea_->height());
        frame->show();
    }
    const bool serverSetup = setupLogNumber_ == 0;
    cmdBack_->setEnabled(id != page::Welcome);
    cmdNext_->setEnabled(true);
    switch (id) {
        case page::Welcome:
            cmdNext_->setFocus();
            break;
        case page::HardwareDevices:
            cboHWDevType_[0]->setFocus();
            break;
        case page::HardwareConfig1:
        case page::HardwareConfig2:
        case page::HardwareConfig3:
            FillHWLineGrids(id - page::HardwareConfig1);
            // Each unit has two grids side by side in the array, so units 0, 1 and 2 focus grids
            // 0, 2 and 4.
            grdHWLines_[2 * (id - page::HardwareConfig1)]->setFocus();
            break;
        case page::LogLocations:
            // Going back onto this page in the server set-up returns to the previous log, for
            // example from 3 to 2, and this must happen before the page is filled.
            if (!forward && serverSetup) {
                setCurrentLogNumber(static_cast<int16_t>(currentLogNumber_ - 1));
            }
            ShowLogLocations(forward);
            break;
        case page::LogInfo:
            ShowLogInfo(forward);
            break;
        case page::AlternateComments:
            ShowAlternateComments();
            break;
        case page::RecordQuality:
            ShowRecordQuality();
            break;
        case page::SoundCard:
            ShowSoundCard();
            break;
        case page::ArchiveQuality:
            ShowArchiveQuality();
            break;
        case page::SegmentLength:
            ShowSegmentLength();
            break;
        case page::HardwareAssignDescription:
            cmdNext_->setFocus();
            break;
        case page::HardwareAssign:
            ShowHardwareAssign();
            break;
        case page::SilenceDetection:
            ShowSilenceDetection();
            break;
        case page::SilenceAlarm:
            ShowSilenceAlarm();
            break;
        case page::DLSLogging:
            ShowDLSLogging();
            break;
        case page::DLSPassThrough:
            ShowDLSPassThrough();
            break;
        case page::LogComments:
            ShowLogComments(forward);
            break;
        case page::LogFinished:
            ShowLogFinished(forward);
            break;
        case page::DiskSpaceReview:
            ShowDiskSpaceReview();
            break;
        case page::DirectoryLocations:
            txtDirPath_->setFocus();
            break;
        case page::WizardFinish:
            ShowWizardFinishPage();
            break;
        case page::Finish:
            // Finish is no page to look at: arriving here saves and closes the window.
            Finish();
            break;
        default:
            break;
    }
}

// ---- Next, Back, finish and cancel
// ---------------------------------------------------------------

void frmWizard::cmdNext_Click() {
    if (pageOrder_.IsNone(currentPage_) || !LeaveWizardPage(currentPage_, true)) {
        return;
    }
    // Looked up after the leave step, because the list may have changed behind the current page by
    // then.
    currentPage_ = pageOrder_.Next(currentPage_);
    if (!pageOrder_.IsNone(currentPage_)) {
        ShowWizardPage(currentPage_, true);
    }
}

// On the first page nothing happens, and the leave step is not even run.
void frmWizard::cmdBack_Click() {
    if (pageOrder_.IsNone(currentPage_) || currentPage_ == pageOrder_.First() ||
        !LeaveWizardPage(currentPage_, false)) {
        return;
    }
    currentPage_ = pageOrder_.Previous(currentPage_);
    if (pageOrder_.IsNone(currentPage_)) {
        return;
    }
    ShowWizardPage(currentPage_, false);
    // Back takes the focus from the control the show step chose, so it can be pressed repeatedly;
    // on Welcome it is disabled and the focus stays on Next. Enter still means Next, as the
    // preview does not look at the focus.
    if (cmdBack_->isEnabled()) {
        cmdBack_->setFocus();
    }
}

void frmWizard::Finish() {
    cmdBack_->setEnabled(false);
    cmdNext_->setEnabled(false);
    cmdCancel_->setEnabled(false);
    // Set before the save begins, so that QueryClose asks nothing from here on, whatever the
    // save's outcome.
    settingsSaved_ = true;
    {
        HourglassScope hourglass;
        WizardSaveJob job;
        job.setupLogNumber = setupLogNumber_;
        job.numLogs = numLogs_;
        job.logs = [this](int16_t n) -> clsLog& { return Logs(n); };
        // The job points at the wizard's own units, and its callbacks use this window, so it must
        // not outlive this block.
        job.units = &hwUnits_;
        job.dirPath = ToCp1252(txtDirPath_->text());
        job.preventDefaultDirs = chkPreventDefaultDirs_->isChecked();
        job.requestShare = services_.requestShare;
        job.sharedFolder = services_.sharedFolder;
        job.runningLog = [this](int16_t n) -> clsLog* {
            // Null tells the save that no server is running, as at the server's start-up.
            return services_.server != nullptr ? services_.server->GetLog(n) : nullptr;
        };
        // A VBError from the save is reported and the wizard then closes as accepted all the same;
        // exceptions of other types are not caught here.
        try {
            SaveWizardSettings(job);
        } catch (const VBError& err) {
            clsQVErr error;
            error.LoadFromErr(err);
            ReportError("saving the settings of the setup wizard", error, false);
        }
    }
    CloseWizard(false);
}

// Closes without a question when the close is already under way, the finish has begun, the window
// is hidden or the session is being saved, where a message box would hold up the logout. Otherwise
// No is the default button, so a stray Enter keeps the wizard open.
bool frmWizard::QueryClose() {
    if (closing_ || settingsSaved_ || !isVisible() || qApp->isSavingSession()) {
        return true;
    }
    return MsgBox(kCloseQuestion, mb::YesNo | mb::Question | mb::DefaultButton2) == mb::Yes;
}

void frmWizard::CloseWizard(bool cancelled) {
    // Set first, so that a close event arriving during the steps below is accepted without a
    // question or a second run of this method.
    closing_ = true;
    if (cancelled && setupLogNumber_ > 0) {
        tag_ = "CANCEL";
    }
    if (diskSpaceCalc_) {
        diskSpaceCalc_->close();
        diskSpaceCalc_.reset();
    }
    done(cancelled ? QDialog::Rejected : QDialog::Accepted);
    // Emitted last: a receiver finds the tag, the dialog result and the hidden window already in
    // place.
    emit Closed();
}

void frmWizard::cmdCancel_Click() {
    if (QueryClose()) {
        CloseWizard(true);
    }
}

// The dialog's own reject path goes through the same question as the Cancel button.
void frmWizard::reject() {
    cmdCancel_Click();
}

// The window's close button counts as a cancel, unless CloseWizard is already running.
void frmWizard::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->accept();
        return;
    }
    if (!QueryClose()) {
        event->ignore();
        return;
    }
    event->accept();
    CloseWizard(true);
}

// ---- Keys
// ----------------------------------------------------------------------------------------

void frmWizard::keyPressEvent(QKeyEvent* event) {
    // Escape and Enter reach the window itself only when no control took them; while the key
    // preview is off (the description field, the cell editor) they must not cancel or go on.
    if (HandlePreviewKey(event)) {
        return;
    }
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Returns whether the key was used up. Escape is used up even when the operator answers No,
// whereas Enter with Next disabled returns false and goes on to the control.
bool frmWizard::HandlePreviewKey(QKeyEvent* event) {
    if (!keyPreview_) {
        return false;
    }
    if (event->key() == Qt::Key_Escape) {
        cmdCancel_Click();
        return true;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (cmdNext_->isEnabled()) {
            cmdNext_Click();
            return true;
        }
        return false;
    }
    return false;
}

bool frmWizard::IsHWLineGrid(QObject* object) const {
    for (QTableWidget* grid : grdHWLines_) {
        // Key events may arrive at the grid or at its viewport, and both carry the filter.
        if (grid != nullptr && (object == grid || object == grid->viewport())) {
            return true;
        }
    }
    return false;
}

// The order of the checks is the rule here: focus changes first, then keys in the cell editor,
// which must not reach the preview, then Escape and Enter for the window, and last the special
// keys of single controls.
bool frmWizard::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the cell editor ends the edit; the visibility check skips focus changes that come
    // once it is hidden. Returning false still lets the editor see the event.
    if (event->type() == QEvent::FocusOut && watched == txtInput_ && txtInput_->isVisible()) {
        txtInput_LostFocus();
        return false;
    }
    if (event->type() == QEvent::FocusIn && watched != txtInput_) {
        // Text fields select their whole text when they get the focus (after the click that
        // gave it has placed the cursor).
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            QTimer::singleShot(0, edit, [edit] { SelectAllText(edit); });
        }
    }
    // The description has several lines, so Enter must break the line there instead of going to
    // the next page; the preview comes back when the focus leaves.
    if (event->type() == QEvent::FocusIn && watched == txtDescription_) {
        keyPreview_ = false;
    } else if (event->type() == QEvent::FocusOut && watched == txtDescription_) {
        keyPreview_ = true;
    }
    if (event->type() != QEvent::KeyPress) {
        return QDialog::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == txtInput_) {
        // Enter becomes 13 and Escape 27 for the key handler; other keys give 0 and pass on to the
        // editor unchanged.
        const int code = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ? 13
                         : key->key() == Qt::Key_Escape                              ? 27
                                                                                     : 0;
        return code != 0 && txtInput_KeyPress(code);
    }
    if (HandlePreviewKey(key)) {
        return true;
    }
    // Typed characters on the period boxes: digits only (pasted text still arrives).
    if ((watched == txtAudioDelete_ || watched == txtAudioArchive_) && !key->text().isEmpty()) {
        const QChar c = key->text().at(0);
        // A typed "a" or "-" is dropped and "7" passes; Backspace and Ctrl+V carry no printable
        // character, so they pass as well.
        if (c.isPrint() && !c.isDigit()) {
            return true;
        }
    }
    if (keyPreview_ && IsHWLineGrid(watched)) {
        const int16_t id = CurrentPageId();
        const bool unitPage = id >= page::HardwareConfig1 && id <= page::HardwareConfig3;
        QTableWidget* grid = nullptr;
        for (int i = 0; i < 6; ++i) {
            if (watched == grdHWLines_[i] || watched == grdHWLines_[i]->viewport()) {
                grid = grdHWLines_[i];
                if (key->key() == Qt::Key_Insert || key->key() == Qt::Key_Delete) {
                    grdHWLines_KeyDown(i, key->key() == Qt::Key_Insert ? 45 : 46);
                    return true;
                }
                // Typing on a cell opens the editor over it, except in column 0 and away from the
                // unit pages.
                if (unitPage && !key->text().isEmpty() && key->text().at(0).isPrint() &&
                    grid->currentColumn() != 0) {
                    EditHWLineCell(i);
                    if (txtInput_->isVisible()) {
                        // The key that opened the editor is sent on to it, so the first character
                        // typed is not lost. If the editor did not open, the key is dropped.
                        QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers(),
                                        key->text());
                        QApplication::sendEvent(txtInput_, &again);
                    }
                    return true;
                }
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace corvane
