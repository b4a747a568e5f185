// The support-file builder window.
#include "support/frmSupportFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <optional>

#include "common/FileHelpers.h"
#include "common/TextHelpers.h"
#include "common/WindowHelpers.h"
#include "common/clsQVErr.h"
#include "platform/appinfo.h"
#include "platform/clock.h"
#include "platform/cp1252.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "platform/rounding.h"
#include "platform/syscolor.h"
#include "platform/vbstr.h"
#include "support/SupportDates.h"
#include "support/SupportHost.h"
#include "support/SupportSettings.h"

namespace corvane {

namespace {

// Lets the user choose logs and a period, then gathers, packs and uploads or saves within one
// click handler. cmdMakeFile_Click runs CheckEntries and Build; Build fills the generator, has
// GatherLogFiles ask the host for files, and passes from CreatePackage to SendOrSave. The
// generator reports back through the listener methods, which drive the status panel and hand
// bStop_ on as `cancel`. Progress calls let waiting events run, so clicks, keys and closing can
// arrive in the middle of a build; bBusy_ and closedWhileBusy_ exist to deal with them.
constexpr int kClientWidth = 520;
constexpr int kPanelTop = 300;  // the status panel lies just below the client area
constexpr int kPanelHeight = 64;

const char* const kMoreInformation =
    "\n\nFor more information, please contact Vantrel Technical Support\n\nYou will now be "
    "able to save the file to your local system";

QFont FixedPitchFont() {
    QFont font("Courier New");
    // The hint makes Qt look for another fixed-pitch font where Courier New is not installed.
    font.setStyleHint(QFont::Monospace);
    return font;
}

QLabel* Label(QWidget* parent, const QString& text, int x, int y, int w) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(x, y, w, 22);
    return label;
}

QDateEdit* DatePicker(QWidget* parent, const char* name, int x, int y) {
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(name);
    picker->setCalendarPopup(true);
    picker->setGeometry(x, y, 120, 22);
    return picker;
}

QDateTimeEdit* TimePicker(QWidget* parent, const char* name, int x, int y) {
    auto* picker = new QDateTimeEdit(parent);
    picker->setObjectName(name);
    picker->setTimeSpec(Qt::UTC);  // a plain local value: no zone shifts
    // The format hides the date, but the value still carries it. The time pickers therefore hold
    // the full start and end moments, and the period is read from them alone.
    picker->setDisplayFormat("HH:mm:ss");
    picker->setGeometry(x, y, 120, 22);
    return picker;
}

// The picker's value, its date replaced by `date` and its time of day kept.
void KeepTimeOnDate(QDateTimeEdit* picker, const QDate& date) {
    picker->setDateTime(QDateTime(date, picker->dateTime().time(), Qt::UTC));
}

std::string TextOf(const QLineEdit* box);
std::string TextOf(const QPlainTextEdit* box);

// Gives the message for the four results that stand for a refused upload. Other results give an
// empty text, so SendOrSave words the invalid email case itself.
std::string UploadProblem(int32_t result) {
    switch (result) {
        case uploadresult::NoInternet:
            return "You can not upload a support file because a connection to the Internet "
                   "could not be found.";
        case uploadresult::LocationUnreadable:
            return "You can not upload a support file because the information could not be read "
                   "to determine where to upload the Support File to.";
        case uploadresult::EmailBlocked:
            return "You can not upload a support file because your email address has been "
                   "blocked.";
        case uploadresult::CustomerBlocked:
            return "You can not upload a support file because your VANTRID has been blocked.";
        default:
            return {};
    }
}

std::string TextOf(const QLineEdit* box) {
    return ToCp1252(box->text());
}

std::string TextOf(const QPlainTextEdit* box) {
    std::string out;
    for (char c : ToCp1252(box->toPlainText())) {
        if (c == '\n') {
            out += '\r';  // the reason is handed on with the system's line ends
        }
        out += c;
    }
    return out;
}

// The program's title line of the package.
std::string PackageTitle() {
    const platform::AppInfo& app = platform::App();
    return app.productName + " v" + std::to_string(app.major) + "." + std::to_string(app.minor) +
           "." + std::to_string(app.revision) + " Support File";
}

}  // namespace

frmSupportFile::frmSupportFile(SupportHost& host, QWidget* owner,
                               std::unique_ptr<ISupportFileGenerator> generator)
    : QDialog(owner),
      host_(host),
      SupportFileGenerator1(generator ? std::move(generator)
                                      : std::make_unique<SupportFileGenerator>()) {
    setObjectName("frmSupportFile");
    setWindowTitle("Create Vantrel Support File");
    setModal(false);
    logs_.resize(1);  // entry 0 is never filled
    // The generator reports to this window from here on. The layout has to exist before
    // LoadValues, which writes straight to the widgets.
    SupportFileGenerator1->setListener(this);
    BuildLayout();
    LoadValues();
}

frmSupportFile::~frmSupportFile() {
    // The generator is a member and is destroyed after this body has run. Dropping the listener
    // first keeps it from calling into a window that is already being taken apart.
    SupportFileGenerator1->setListener(nullptr);
}

void frmSupportFile::BuildLayout() {
    Label(this, "VANTRID: ", 8, 8, 70);
    txtVantrid = new QLineEdit(this);
    txtVantrid->setObjectName("txtVantrid");
    txtVantrid->setMaxLength(8);
    txtVantrid->setGeometry(80, 8, 100, 22);
    QLabel* supportIdCaption = Label(this, "Vantrel Support &ID:", 250, 8, 130);
    QLabel* open = Label(this, "[VNT", 382, 8, 36);
    txtSupportID = new QLineEdit(this);
    txtSupportID->setObjectName("txtSupportID");
    txtSupportID->setMaxLength(8);
    txtSupportID->setGeometry(418, 8, 80, 22);
    // The caption's access key (Alt+I) goes to the field; without a buddy "&" shows as is.
    supportIdCaption->setBuddy(txtSupportID);
    QLabel* close = Label(this, "]", 500, 8, 12);
    for (QWidget* w : {static_cast<QWidget*>(open), static_cast<QWidget*>(txtSupportID),
                       static_cast<QWidget*>(close)}) {
        w->setFont(FixedPitchFont());
    }

    auto* info = new QGroupBox("Information To Include:", this);
    info->setGeometry(8, 40, 252, 216);
    cboLogs = new QComboBox(info);
    cboLogs->setObjectName("cboLogs");
    cboLogs->setGeometry(8, 22, 236, 24);
    Label(info, "Start Date:", 8, 54, 100);
    dtpStartDate = DatePicker(info, "dtpStartDate", 124, 54);
    Label(info, "Start Time:", 8, 82, 100);
    dtpStartTime = TimePicker(info, "dtpStartTime", 124, 82);
    Label(info, "End Date:", 8, 110, 100);
    dtpEndDate = DatePicker(info, "dtpEndDate", 124, 110);
    Label(info, "End Time:", 8, 138, 100);
    dtpEndTime = TimePicker(info, "dtpEndTime", 124, 138);
    chkDataOnly = new QCheckBox("Send Data Only (no audio) ", info);
    chkDataOnly->setObjectName("chkDataOnly");
    chkDataOnly->setGeometry(8, 176, 236, 22);

    auto* reason = new QGroupBox("&Reason for sending Support File:", this);
    reason->setGeometry(268, 40, 244, 216);
    txtReason = new QPlainTextEdit(reason);
    txtReason->setObjectName("txtReason");
    txtReason->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtReason->setGeometry(8, 22, 228, 186);

    cmdEditPerson = new QPushButton("Edit Personal Details", this);
    cmdEditPerson->setObjectName("cmdEditPerson");
    cmdEditPerson->setGeometry(8, 264, 160, 28);
    cmdMakeFile = new QPushButton("Make File", this);
    cmdMakeFile->setObjectName("cmdMakeFile");
    cmdMakeFile->setGeometry(412, 264, 100, 28);
    cmdMakeFile->setDefault(true);

    pnlStatus = new QFrame(this);
    pnlStatus->setObjectName("pnlStatus");
    pnlStatus->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlStatus->setGeometry(0, kPanelTop, kClientWidth, kPanelHeight);
    lblStatus = new QLabel(pnlStatus);
    lblStatus->setObjectName("lblStatus");
    lblStatus->setGeometry(8, 6, 400, 20);
    prgProgress = new QProgressBar(pnlStatus);
    prgProgress->setObjectName("prgProgress");
    prgProgress->setRange(0, 100);
    prgProgress->setGeometry(8, 32, 400, 20);
    cmdStop = new QPushButton("Stop", pnlStatus);
    cmdStop->setObjectName("cmdStop");
    cmdStop->setGeometry(420, 28, 90, 28);
    // The height ends where the panel begins, so the panel stays out of view until ShowStatus
    // enlarges the window.
    setFixedSize(kClientWidth, kPanelTop);

    connect(cmdMakeFile, &QPushButton::clicked, this, [this] { cmdMakeFile_Click(); });
    connect(cmdStop, &QPushButton::clicked, this, [this] { cmdStop_Click(); });
    connect(cmdEditPerson, &QPushButton::clicked, this, [this] { cmdEditPerson_Click(); });
    // A new date has to reach the time picker beside it, because CheckEntries and GatherLogFiles
    // do not read the date pickers.
    connect(dtpStartDate, &QDateEdit::dateChanged, this,
            [this](const QDate& date) { KeepTimeOnDate(dtpStartTime, date); });
    connect(dtpEndDate, &QDateEdit::dateChanged, this,
            [this](const QDate& date) { KeepTimeOnDate(dtpEndTime, date); });
    // findChildren also descends into the group boxes and the panel. It must come after the last
    // widget is made, as a later one would go without the filter.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->installEventFilter(this);  // the window sees keys before its fields
    }
}

void frmSupportFile::LoadValues() {
    const platform::ClockReading now = platform::Now();
    const QDate today = DateOfSerial(now.day);
    // While the blockers live, setting the dates does not run the dateChanged handlers; the time
    // pickers get their full date and time below.
    const QSignalBlocker startBlock(dtpStartDate);
    const QSignalBlocker endBlock(dtpEndDate);
    dtpStartDate->setDate(today);
    dtpEndDate->setDate(today);
    // Serials count in days, and a day has 1440 minutes. A window opened at 14:30 proposes the
    // minute from 14:24 to 14:25.
    const double end = now.Serial() - 5.0 / 1440.0;
    dtpEndTime->setDateTime(DateTimeOfSerial(end));
    dtpStartTime->setDateTime(DateTimeOfSerial(end - 1.0 / 1440.0));
    // "All Logs" takes position 0, so the logs themselves start at position 1. LogChoice and
    // GatherLogFiles rely on this.
    cboLogs->addItem("All Logs", 0);
    cboLogs->setCurrentIndex(0);
    pnlStatus->hide();
}

void frmSupportFile::setProduct(int32_t value) {
    product_ = value;
    cboLogs->setVisible(value == 0);
    // Position 1 is the first log behind "All Logs". When no log has been added yet, AddLog makes
    // the choice later.
    if (value == 1 && cboLogs->count() > 1) {
        cboLogs->setCurrentIndex(1);
    }
}

// Keeps two numberings apart: `index` is the place in logs_, while the list position follows the
// order of the calls. Index 3 on the initial table of one entry grows it to four and leaves 1 and
// 2 blank. Negative indexes are ignored.
void frmSupportFile::AddLog(const std::string& name, const std::string& path, int32_t index) {
    if (index < 0) {
        return;
    }
    if (static_cast<size_t>(index) >= logs_.size()) {
        logs_.resize(static_cast<size_t>(index) + 1);
    }
    logs_[static_cast<size_t>(index)] = SupportLog{name, path};
    cboLogs->addItem(FromCp1252(name), index);
    if (product_ == 1) {
        cboLogs->setCurrentIndex(cboLogs->count() - 1);
    }
}

// Translates a list position into an index of logs_ by way of the item data. Gives -1 for missing
// data, for an index beyond the table and for 0, which "All Logs" carries.
int32_t frmSupportFile::LogTableIndexAt(int32_t position) const {
    bool ok = false;
    const int32_t index = cboLogs->itemData(position).toInt(&ok);
    return ok && index > 0 && static_cast<size_t>(index) < logs_.size() ? index : -1;
}

// The log name handed to Upload. No selection (position -1) counts as all logs, just as in
// GatherLogFiles; a position without a table entry gives an empty text.
std::string frmSupportFile::LogChoice() const {
    const int32_t position = cboLogs->currentIndex();
    if (position <= 0) {
        return "ALLLOGS";
    }
    const int32_t index = LogTableIndexAt(position);
    return index < 0 ? std::string() : logs_[static_cast<size_t>(index)].sName;
}

// Called by the host while it searches one log, with `value` as the percentage for that log. The
// bar shows the whole run: with three logs a step is 33, so 40 percent of the second log gives (1
// + 0.4) * 33 = 46.2, shown as 46.
void frmSupportFile::setValue(int32_t value) {
    lProgressValue_ = value;
    const int32_t logs = lLastLog_ - lFirstLog_ + 1;
    // With "All Logs" chosen and no logs in the list the range runs from 1 to 0. The count is then
    // 0 and must not be divided by.
    if (logs != 0) {
        try {
            const double step = RoundHalfEven(100.0 / logs);
            const float bar =
                static_cast<float>(((lCurrentLog_ - lFirstLog_) + value / 100.0) * step);
            const int32_t shown = CLng(bar);
            if (shown >= prgProgress->minimum() && shown <= prgProgress->maximum()) {
                prgProgress->setValue(shown);
            }
        } catch (const VBError&) {
            // a value the bar cannot take is ignored
        }
    }
    // Lets the bar repaint and a click on Stop get through during the search. It also lets other
    // input in, which is why the build is guarded by bBusy_.
    QApplication::processEvents();
}

// Stops at the first entry that fails and tells the user about it. A missing support ID is no bar:
// the user is asked, with No as the default button, and may go on without one.
bool frmSupportFile::CheckEntries() {
    if (Trim(TextOf(txtVantrid)).empty()) {
        MsgBox("You enter your Vantrel Unique ID (VANTRID)", mb::Exclamation);
        return false;
    }
    if (Trim(TextOf(txtReason)).empty()) {
        MsgBox("You must give a reason for sending this Support File", mb::Exclamation);
        return false;
    }
    // Equal moments are refused too, since the end must be strictly later. The comparison covers
    // date and time together, so a period may run past midnight.
    if (!(SerialOfDateTime(dtpEndTime->dateTime()) > SerialOfDateTime(dtpStartTime->dateTime()))) {
        MsgBox("You must select an End Date/Time that is later than the Start Date/Time",
               mb::Exclamation);
        return false;
    }
    if (Trim(TextOf(txtSupportID)).empty()) {
        const std::string question =
            "You should enter a Support ID from Vantrel Technical Support before you create "
            "this Support File.\nIf you do not have one, you should email " +
            SupportDeskEmail() +
            " and you will recieve a code by automated reply.\n\nDo you want to continue?";
        if (MsgBox(question, mb::YesNo | mb::Question | mb::DefaultButton2) == mb::No) {
            return false;
        }
    }
    return true;
}

void frmSupportFile::cmdMakeFile_Click() {
    // CheckEntries comes last because it shows messages; a call during a running build returns
    // without any. The busy test matters because events are processed while a build runs.
    if (!cmdMakeFile->isEnabled() || bBusy_ || !CheckEntries()) {
        return;
    }
    SetBusy(true);
    // The one place that clears the stop flag. A stop pressed in one phase therefore still holds
    // in the later phases of the same build.
    bStop_ = false;
    try {
        Build();
    } catch (...) {
        ReportError("creating the Support File", clsQVErr::Current(), false);
    }
    SupportFileGenerator1->Finish();
    HideStatus();
    SetBusy(false);
    // The user's window is already closed at this point; closeEvent left its deletion to the end
    // of the build.
    if (closedWhileBusy_) {
        deleteLater();
    }
}

void frmSupportFile::Build() {
    // Held in an optional so that the hourglass can be ended before SendOrSave puts its question,
    // and still ends by itself when something throws.
    std::optional<HourglassScope> hourglass(std::in_place);
    ISupportFileGenerator& generator = *SupportFileGenerator1;
    generator.setLineBreak("\r\n");
    generator.NewPackage();
    generator.PreparePackage();
    // The generator is reused from build to build, so the tag is set blank first; otherwise the
    // last one could remain when the field is empty. An entry of 1234 gives "[VNT1234]", as the
    // labels around the field show it.
    generator.setSupportTag("");
    if (!Trim(TextOf(txtSupportID)).empty()) {
        generator.setSupportTag("[VNT" + TextOf(txtSupportID) + "]");
    }
    generator.setTitle(PackageTitle());
    generator.setReason(TextOf(txtReason));
    generator.AddFile(GetWindowsFolderPath() + "/halvard.ini");
    generator.AddRegistryKey(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\Vantrel");
    GatherLogFiles();
    const int32_t result = CreatePackage();
    hourglass.reset();
    // Other results end the build here, with neither an upload nor a save. One of them is
    // DetailsMissing, left over when the user gives up on the personal details.
    if (result == createresult::Ready) {
        SendOrSave();
    }
}

// Asks the host for the files of the chosen logs and adds them to the package. The three counters
// hold list positions, not table indexes, and are members because setValue reads them while the
// host is still searching.
void frmSupportFile::GatherLogFiles() {
    if (cboLogs->currentIndex() <= 0) {
        lFirstLog_ = 1;
        // Without any logs this is 0, so the loop below does not run and the package goes on
        // without log files.
        lLastLog_ = cboLogs->count() - 1;
    } else {
        lFirstLog_ = lLastLog_ = cboLogs->currentIndex();
    }
    ShowStatus("Searching...");
    for (lCurrentLog_ = lFirstLog_; lCurrentLog_ <= lLastLog_; ++lCurrentLog_) {
        const int32_t index = LogTableIndexAt(lCurrentLog_);
        // A position that leads to no table entry is passed over; the remaining logs are still
        // searched.
        if (index < 0) {
            continue;
        }
        const double start = SerialOfDateTime(dtpStartTime->dateTime());
        const double end = SerialOfDateTime(dtpEndTime->dateTime());
        const bool withAudio = !chkDataOnly->isChecked();
        const std::string files = host_.GetLogFilesForTime(logs_[static_cast<size_t>(index)].sPath,
                                                           start, end, withAudio, this);
        // The host returns the paths in one string, parted by NUL characters. Empty parts are
        // skipped, so a NUL at the end or an empty answer adds nothing. After the last part `pos`
        // becomes size + 1, which ends the loop.
        size_t pos = 0;
        while (pos <= files.size()) {
            size_t nul = files.find('\0', pos);
            if (nul == std::string::npos) {
                nul = files.size();
            }
            if (nul > pos) {
                SupportFileGenerator1->AddFile(files.substr(pos, nul - pos));
            }
            pos = nul + 1;
        }
    }
}

// Tries again as long as personal details are missing and the user confirms the editor. Giving up
// leaves DetailsMissing as the result, so Build does not go on to send.
int32_t frmSupportFile::CreatePackage() {
    int32_t result = createresult::Ready;
    do {
        result = SupportFileGenerator1->Create(true);
        if (result == createresult::DetailsMissing && !EditDetails()) {
            break;
        }
    } while (result == createresult::DetailsMissing);
    return result;
}

bool frmSupportFile::EditDetails() {
    return SupportFileGenerator1->PersonalDetails().EditDetails(
        true, platform::SysColorRef(platform::syscolor::BtnFace));
}

// Uploads the package or saves it. Declining the upload saves at once; after an upload that fails
// for good, the save at the end takes over.
void frmSupportFile::SendOrSave() {
    ISupportFileGenerator& generator = *SupportFileGenerator1;
    if (MsgBox("Do you want to automatically upload this Support File to Vantrel?\n\nNote that "
               "you must be connected to the internet before clicking OK",
               mb::YesNo | mb::Question) == mb::No) {
        generator.SaveToDisk();
        return;
    }
    int32_t result = uploadresult::Sent;
    do {
        // The fields are read anew on every pass, and the generator is asked again where to upload
        // to.
        result = generator.Upload(generator.UploadInfo(), TextOf(txtVantrid), LogChoice());
        // New personal details would not help with these three, so the user is told and the loop
        // ends; the save below follows.
        if (result == uploadresult::NoInternet || result == uploadresult::LocationUnreadable ||
            result == uploadresult::CustomerBlocked) {
            MsgBox(UploadProblem(result) + kMoreInformation, mb::Exclamation);
        } else if (result == uploadresult::EmailInvalid) {
            MsgBox("You must enter a valid email address to send the support file to Vantrel",
                   mb::Exclamation);
            // Leaving the editor without confirming ends the loop with the result unchanged, so
            // the package is still saved below.
            if (!EditDetails()) {
                break;
            }
        } else if (result == uploadresult::EmailBlocked) {
            MsgBox(UploadProblem(result) + kMoreInformation, mb::Exclamation);
            if (!EditDetails()) {
                break;
            }
        }
    } while (result == uploadresult::EmailInvalid || result == uploadresult::EmailBlocked);
    // Sent and NothingMore need no copy on disk. For the others this is the save that
    // kMoreInformation has announced.
    if (result != uploadresult::Sent && result != uploadresult::NothingMore) {
        generator.SaveToDisk();
    }
}

void frmSupportFile::CreateStarted() {
    ShowStatus("Creating...");
}

void frmSupportFile::CreateProgress(int32_t percent, bool& cancel) {
    prgProgress->setValue(percent);
    // The generator learns of a stop through this flag, so a click on Stop takes effect at the
    // next progress report.
    cancel = bStop_;
}

void frmSupportFile::CreateFinished(const std::string&) {
    HideStatus();
}

void frmSupportFile::CreateFailed(int32_t, const std::string& description) {
    ReportError("creating the Support File - " + description, 0, false);
    HideStatus();
}

void frmSupportFile::SendStarted() {
    ShowStatus("Sending...");
}

void frmSupportFile::SendProgress(int32_t percent, bool& cancel) {
    // Events run first, so a click on Stop that is already waiting sets bStop_ before it is copied
    // to `cancel` below.
    QApplication::processEvents();
    prgProgress->setValue(percent);
    cancel = bStop_;
}

void frmSupportFile::SendFinished() {
    HideStatus();
    MsgBox("Your Support File has been successfully sent to Vantrel", mb::Information);
}

void frmSupportFile::SendFailed(int32_t, const std::string& description) {
    ReportError("uploading the Support File - " + description, 0, false);
    HideStatus();
}

// Reacts to the size warning alone; other codes pass without a question. `cancel` is written only
// on No and otherwise keeps the value the caller gave it.
void frmSupportFile::Warning(int32_t code, bool& cancel) {
    if (code != kLargePackageWarning) {
        return;
    }
    if (MsgBox("Caution - this Support File is quite large and may take some time to send.\n\n"
               "Are you sure you want to continue?",
               mb::YesNo | mb::Question) == mb::No) {
        cancel = true;
    }
}

void frmSupportFile::SaveFinished(const std::string& path) {
    MsgBox("Your Support File has been successfully saved to " + path, mb::Information);
}

void frmSupportFile::SaveFailed(const std::string& path, const std::string& description) {
    MsgBox("There was a problem saving the Support File to " + path +
               " and the Description of the error was:\n\n" + description,
           mb::Information);
}

// Opens the status panel for a new phase, with the bar at zero and Stop ready for use, even if it
// was pressed in the phase before.
void frmSupportFile::ShowStatus(const std::string& text) {
    lblStatus->setText(FromCp1252(text));
    lblStatus->show();
    prgProgress->setValue(0);
    prgProgress->show();
    cmdStop->show();
    cmdStop->setEnabled(true);
    pnlStatus->show();
    // The window has a fixed size, so it must be enlarged to bring the panel, which lies below the
    // normal area, into view.
    setFixedHeight(pnlStatus->y() + pnlStatus->height() + 60 / kTwipsPerPixel);
    // Paints the panel now; the work that follows may keep the event loop waiting for a while.
    QApplication::processEvents();
}

// Undoes ShowStatus. Both the generator's events and cmdMakeFile_Click call it, so it may run
// twice in a row; the second call just sets the same state again.
void frmSupportFile::HideStatus() {
    pnlStatus->hide();
    setFixedHeight(pnlStatus->y() - 30 / kTwipsPerPixel);
    lblStatus->clear();
    lblStatus->hide();
    prgProgress->setValue(0);
    prgProgress->hide();
    cmdStop->hide();
    cmdStop->setEnabled(true);
}

// Merely notes the wish to stop; the running work ends when it next asks. The button stays
// disabled until ShowStatus or HideStatus enables it again, so that one press is enough.
void frmSupportFile::cmdStop_Click() {
    cmdStop->setEnabled(false);
    bStop_ = true;
    lblStatus->setText("Stopping...");
}

void frmSupportFile::cmdEditPerson_Click() {
    EditDetails();
}

// The flag and the two buttons change together. Stop is left alone, as it must stay usable during
// a build.
void frmSupportFile::SetBusy(bool busy) {
    bBusy_ = busy;
    cmdMakeFile->setEnabled(!busy);
    cmdEditPerson->setEnabled(!busy);
}

// Tells the user why the window stays open and returns true when a build is running; otherwise
// returns false without a message.
bool frmSupportFile::RefuseCloseWhileBusy() {
    if (!bBusy_) {
        return false;
    }
    MsgBox("You cannot close this window while a support file is being generated/uploaded",
           mb::Exclamation);
    return true;
}

void frmSupportFile::reject() {
    // The check has to be made here: close() raises an event that is not spontaneous, and
    // closeEvent lets such events through even during a build.
    if (!RefuseCloseWhileBusy()) {
        close();
    }
}

void frmSupportFile::closeEvent(QCloseEvent* event) {
    // Only the user's close is refused; the system's and the owner's are not.
    if (event->spontaneous() && RefuseCloseWhileBusy()) {
        event->ignore();
        return;
    }
    event->accept();
    // A running build still uses the window: it goes when the build is over.
    if (bBusy_) {
        // cmdMakeFile_Click picks this up once the build has ended and deletes the window then.
        closedWhileBusy_ = true;
    } else {
        // Deletion waits for the event loop, since this handler and its callers are still running
        // on the object.
        deleteLater();
    }
}

// Returns true when the key has been dealt with and must not reach the widget. Escape is taken
// first, whichever child has the focus.
bool frmSupportFile::FilterKey(QObject* watched, QKeyEvent* key) {
    if (key->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    const QString text = key->text();
    // A lower-case letter is replaced by its capital. insert() puts it in place of any selected
    // text and keeps to the field's maximum length. Digits and capitals equal their upper-case
    // form and take the normal way.
    if (watched == txtVantrid && text.size() == 1 && text != text.toUpper()) {
        txtVantrid->insert(text.toUpper());
        return true;
    }
    // Keys without text, such as the arrow keys, are not tested and pass through.
    if (watched == txtSupportID && text.size() == 1) {
        const std::string typed = ToCp1252(text);
        // Without the cast, characters above 127 could become negative codes.
        const auto code = static_cast<unsigned char>(typed[0]);
        // Only digits make a support ID (the shared filter also lets a full stop through).
        return code == '.' || FilterKeyPress(code, 1) == 0;
    }
    return false;
}

bool frmSupportFile::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            if (FilterKey(watched, static_cast<QKeyEvent*>(event))) {
                return true;
            }
            break;
        case QEvent::FocusIn:
            if (watched == txtVantrid || watched == txtSupportID) {
                auto* box = static_cast<QLineEdit*>(watched);
                // Selecting is put off until the current event is done, because the mouse click
                // that brings the focus would otherwise set the cursor and undo the selection.
                // With `box` as context, the call lapses if the field is destroyed first.
                QTimer::singleShot(0, box, [box] { SelectAllText(box); });
            } else if (watched == txtReason) {
                // While the reason is being written, Make File is not the default button, so Enter
                // belongs to the text. Losing the focus makes it the default again.
                cmdMakeFile->setDefault(false);
            }
            break;
        case QEvent::FocusOut:
            if (watched == txtReason) {
                cmdMakeFile->setDefault(true);
            }
            break;
        default:
            break;
    }
    // The focus events above are only watched, not consumed, so the widgets still get them.
    return QDialog::eventFilter(watched, event);
}

}  // namespace corvane
