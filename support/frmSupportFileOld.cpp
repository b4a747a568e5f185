// The older support-file builder window.
#include "support/frmSupportFileOld.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimeEdit>
#include <cstdio>

#include "common/Corvane_API.h"
#include "common/DiskHelpers.h"
#include "common/FileHelpers.h"
#include "common/ShellFileOps.h"
#include "common/TextHelpers.h"
#include "common/TimeRecord.h"
#include "common/clsQVErr.h"
#include "platform/clock.h"
#include "platform/cp1252.h"
#include "platform/datefmt.h"
#include "platform/msgbox.h"
#include "platform/rounding.h"
#include "platform/vbstr.h"
#include "support/SharedProgressWindow.h"
#include "support/SupportContactDetails.h"
#include "support/SupportDates.h"
#include "support/SupportHost.h"
#include "support/SupportUpload.h"
#include "support/ZIPFunctions.h"
#include "support/ZipItems.h"
#include "support/frmSupportPersonalDetails.h"
#include "support/frmZipStatus.h"

namespace corvane {

namespace {

// The returned label belongs to its Qt parent, so callers may drop the pointer, as BuildLayout
// does for the captions it does not keep. The y value is relative to the parent, and using the
// same y in PickerAt puts caption and field on one row.
QLabel* Caption(QWidget* parent, const char* name, const char* text, int y) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(8, y, 170, 22);
    return label;
}

// Makes an input widget of the given type in the right-hand column, beginning at x 180, just past
// the captions, which end at 178. The parent owns the widget.
template <typename Picker>
Picker* PickerAt(QWidget* parent, const char* name, int y) {
    auto* picker = new Picker(parent);
    picker->setObjectName(name);
    picker->setGeometry(180, y, 130, 22);
    return picker;
}

// Prints a byte total without decimals or an exponent. A double is used because totals can pass
// the 32-bit range: 5368709120 comes out as those ten digits.
std::string PlainNumber(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

// Writes the text to a new file of the user's own (mode 0600): the folder may be the shared
// temporary folder, so a file or link of that name is removed first and never written through.
bool WritePrivateFile(const std::string& path, const std::string& text) {
    ::unlink(path.c_str());
    // O_EXCL makes the open fail if the name has come back since the unlink, so the text goes into
    // a file made by this call or nowhere. The mode is given at creation, which leaves no moment
    // when the file has wider permissions.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    size_t done = 0;
    // One write may take fewer bytes than asked, so the loop goes on from where the last one
    // ended. A result of 0 or -1 ends it as a failure. Empty text skips the loop and leaves an
    // empty file, which counts as success.
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    // The close stands first in the condition so that the descriptor is released even after a
    // failed write. Its result counts too, because some file systems report a write error at that
    // point.
    ok = ::close(fd) == 0 && ok;
    // A partly written file is removed, so a caller that gets false has nothing to clean up.
    if (!ok) {
        ::unlink(path.c_str());
    }
    return ok;
}

}  // namespace

// The window deletes itself when closed, so it has to be created with new. A progress window
// passed in stays the caller's and must outlive this one; progress_ points either to that or to
// the one held in ownProgress_.
frmSupportFileOld::frmSupportFileOld(SupportHost& host, QWidget* owner,
                                     SharedProgressWindow* progress)
    : QWidget(owner, Qt::Window), host_(host), progress_(progress) {
    if (progress_ == nullptr) {
        ownProgress_ = std::make_unique<ProgressFormWindow>();
        progress_ = ownProgress_.get();
    }
    // Both function members get their real implementations here and can be replaced once the
    // constructor has returned. Form_Load uses neither, so a replacement takes effect before the
    // first Make File.
    chooseFolder = ChooseFolder;
    freeBytesOf = [](const std::string& folder) {
        return static_cast<double>(GetDiskSpace(folder, 1));
    };
    setObjectName("frmSupportFileOld");
    setWindowTitle("Vantrel Support File");
    // The widgets must exist before Form_Load fills them. Form_Load may also open the modal
    // contact dialog, so this constructor can wait for the user.
    BuildLayout();
    Form_Load();
}

// Defined here rather than in the header because ownProgress_ holds a type that is only
// forward-declared there, and unique_ptr needs the full type to delete it.
frmSupportFileOld::~frmSupportFileOld() = default;

void frmSupportFileOld::BuildLayout() {
    fraProdInfo = new QGroupBox("Product Info", this);
    fraProdInfo->setObjectName("fraProdInfo");
    fraProdInfo->setGeometry(8, 8, 330, 236);
    lblSelectLog = Caption(fraProdInfo, "lblSelectLog", "Select Log:", 24);
    cboSelectLog = PickerAt<QComboBox>(fraProdInfo, "cboSelectLog", 24);
    Caption(fraProdInfo, "lblStartDate", "Start Date:", 54);
    dtpStartDate = PickerAt<QDateEdit>(fraProdInfo, "dtpStartDate", 54);
    Caption(fraProdInfo, "lblStartTime", "Start Time:", 82);
    dtpStartTime = PickerAt<QTimeEdit>(fraProdInfo, "dtpStartTime", 82);
    Caption(fraProdInfo, "lblEndDate", "End Date:", 110);
    dtpEndDate = PickerAt<QDateEdit>(fraProdInfo, "dtpEndDate", 110);
    Caption(fraProdInfo, "lblEndTime", "End Time:", 138);
    dtpEndTime = PickerAt<QTimeEdit>(fraProdInfo, "dtpEndTime", 138);
    // Seconds are shown because BuildFileList works out the first segment and the end of the
    // period to the second.
    for (QTimeEdit* picker : {dtpStartTime, dtpEndTime}) {
        picker->setDisplayFormat("HH:mm:ss");
    }
    for (QDateEdit* picker : {dtpStartDate, dtpEndDate}) {
        picker->setCalendarPopup(true);
    }
    Caption(fraProdInfo, "lblEngineerRef", "Support Engineer Reference:", 166);
    txtEngineerRef = PickerAt<QLineEdit>(fraProdInfo, "txtEngineerRef", 166);
    chkDataOnly = new QCheckBox("Send Data Only (no audio) ", fraProdInfo);
    chkDataOnly->setObjectName("chkDataOnly");
    chkDataOnly->setGeometry(8, 200, 300, 22);

    cmdMakeFile = new QPushButton("Make File", this);
    cmdMakeFile->setObjectName("cmdMakeFile");
    cmdMakeFile->setGeometry(8, 252, 100, 28);
    cmdEditPerson = new QPushButton("Edit Personal Details", this);
    cmdEditPerson->setObjectName("cmdEditPerson");
    cmdEditPerson->setGeometry(114, 252, 140, 28);
    cmdClose = new QPushButton("Close", this);
    cmdClose->setObjectName("cmdClose");
    cmdClose->setGeometry(260, 252, 78, 28);
    setFixedSize(346, 288);

    connect(cmdMakeFile, &QPushButton::clicked, this, [this] { cmdMakeFile_Click(); });
    connect(cmdEditPerson, &QPushButton::clicked, this, [this] { cmdEditPerson_Click(); });
    // Close goes through closeEvent like the window's own close button, so both follow the same
    // rule while a package is being made.
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
}

// The dialog loads its fields when constructed, so each call starts from the stored details. The
// result tells whether OK was accepted; the callers here ignore it and look at the stored details
// instead.
bool frmSupportFileOld::ShowContactDetails(bool centreOverMainWindow) {
    frmSupportPersonalDetails details(this);
    if (centreOverMainWindow) {
        CentreOver(&details, host_.MainWindow());
    }
    return details.exec() == QDialog::Accepted;
}

void frmSupportFileOld::Form_Load() {
    // Cancelling this first dialog does not stop the window from opening. MakeFile checks the
    // details again before it builds anything.
    if (ContactInfoIncomplete()) {
        ShowContactDetails(true);
    }
    cboSelectLog->clear();
    // Log numbers start at 1, and numbers without a log are skipped, so a row's position can
    // differ from its log number. The number is therefore kept as the item's data: with logs 1 and
    // 3 present, rows 0 and 1 carry 1 and 3.
    for (int32_t n = 1; n <= host_.GetLogCount(); ++n) {
        if (const std::optional<SupportLogDetails> log = host_.GetLog(n)) {
            cboSelectLog->addItem(FromCp1252(log->Name), n);
        }
    }
    cboSelectLog->setCurrentIndex(cboSelectLog->count() > 0 ? 0 : -1);
    // Without a log there is nothing to build.
    cmdMakeFile->setEnabled(cboSelectLog->count() > 0);
    const platform::ClockReading now = platform::Now();
    // The cast drops the fraction of a second before the conversion to milliseconds. The largest
    // value, 86399 seconds, gives 86399000, which fits an int.
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(now.seconds) * 1000);
    // Start and end are filled from the same reading, so the initial period has no length.
    // BuildFileList still lists the segment that contains that moment; the user widens the period
    // for more.
    dtpStartDate->setDate(DateOfSerial(now.day));
    dtpStartTime->setTime(time);
    dtpEndDate->setDate(DateOfSerial(now.day));
    dtpEndTime->setTime(time);
}

// Gives 0 when nothing is selected, because the empty item data does not convert to a number. Rows
// carry numbers from 1, so 0 cannot be mistaken for one of them.
int32_t frmSupportFileOld::SelectedLogNumber() const {
    bool ok = false;
    const int32_t number = cboSelectLog->currentData().toInt(&ok);
    return ok ? number : 0;
}

void frmSupportFileOld::cmdEditPerson_Click() {
    ShowContactDetails(false);
}

// Returns whether the stored details are complete after at most one visit to the dialog. The
// stored values decide, not the dialog's result, because its OK button saves before it checks.
bool frmSupportFileOld::EnsureContactDetails() {
    if (!ContactInfoIncomplete()) {
        return true;
    }
    MsgBox("You must complete the personal information form.", mb::Information);
    ShowContactDetails(false);
    return !ContactInfoIncomplete();
}

// Walks the chosen period one log segment at a time and adds the audio and data patterns for each.
// The result is one string of quoted items, as GetBuildLocation and RunZip take it. Without a
// selected log it is empty and no progress window is shown.
std::string frmSupportFileOld::BuildFileList() {
    const std::optional<SupportLogDetails> log = host_.GetLog(SelectedLogNumber());
    if (!log) {
        return {};
    }
    const std::string& folder = log->logPath;
    // The count per hour is held to at least 1 because it divides below. When the log gives no
    // segment length, it is derived from the count: 4 per hour gives 900 seconds.
    const int32_t perHour = std::max<int32_t>(1, log->NumLogSegmentsPerHour);
    const int32_t length = log->LogSegmentLength > 0 ? log->LogSegmentLength : 3600 / perHour;

    std::string list;
    // The settings file and the files directly in the log's folder are added whatever the period
    // or the data-only choice.
    AppendItem(list, GetWindowsFolderPath() + "/halvard.ini");
    AppendItem(list, folder + "/*.*");

    const int32_t startDay = SerialOfDate(dtpStartDate->date());
    const int32_t startSeconds = SecondsOfTime(dtpStartTime->time());
    // Day serial plus fraction of a day, so that both ends compare as single numbers: 06:00 adds
    // 0.25.
    const double start = startDay + startSeconds / 86400.0;
    const double end =
        SerialOfDate(dtpEndDate->date()) + SecondsOfTime(dtpEndTime->time()) / 86400.0;
    // The number of segments expected, used just for the range of the progress bar. From 10:20 to
    // 12:00 at 4 per hour it is 6.67, rounded to 7. The loop ends by time and not by this count.
    const int32_t count = CLng((end - start) * 24.0 * perHour);

    progress_->SetCaption("Generating file list...");
    progress_->SetBarColour(true, 0xFF0000);
    progress_->SetRange("0", Str(count));
    progress_->SetDisplay("0");
    progress_->Show(this);

    const bool dataOnly = chkDataOnly->isChecked();
    int32_t day = startDay;
    int32_t hour = startSeconds / 3600;
    // The start is taken back to the beginning of its segment: at 10:20 with 900-second segments,
    // 1200 / 900 gives index 1, the segment that began at 10:15. The index counts from 0, while
    // file names use index + 1.
    int32_t index = (startSeconds % 3600) / length;
    // No hour equals -1, so the first pass adds its hourly data pattern even when the period
    // begins in the middle of an hour.
    int32_t previousHour = -1;
    int64_t done = 0;
    // The test stands at the end so that a period of no length, or one whose end lies before its
    // start, still yields one segment.
    do {
        const std::string base = LogFileBaseName(day, static_cast<int16_t>(hour),
                                                 static_cast<int16_t>(index + 1), false);
        // Audio is listed under two name forms, one in a folder per day and one directly under
        // AUDIO. Send Data Only leaves out both and keeps the data patterns.
        if (!dataOnly) {
            AppendItem(list, folder + "/AUDIO/" + ZeroPad(day, 5) + "/" + base + ".WAV");
        }
        // This pattern is built from the first seven characters of the name and is added when the
        // hour changes, so several segments in one hour do not repeat it.
        if (hour != previousHour) {
            AppendItem(list, folder + "/DATA/" + base.substr(0, 7) + "AA" + ".*");
        }
        const std::string base1 =
            LogFileBaseName(day, static_cast<int16_t>(hour), static_cast<int16_t>(index + 1), true);
        if (!dataOnly) {
            AppendItem(list, folder + "/AUDIO/" + base1 + ".WAV");
        }
        AppendItem(list, folder + "/DATA/" + platform::FormatDateTime(day, 0, "yy-mm-dd") + ".*");
        AppendItem(list, folder + "/DATA/" + base1.substr(0, 7) + "A" + ".*");
        progress_->SetDisplay(Str(++done));

        previousHour = hour;
        // Moves to the next segment, carrying into the hour and then the day. With 4 per hour,
        // index 3 at hour 23 becomes index 0 at hour 0 of the next day.
        if (++index >= perHour) {
            index = 0;
            if (++hour > 23) {
                hour = 0;
                ++day;
            }
        }
    } while (TimeRecordToDate(
                 MakeTimeRecord(day, static_cast<float>(hour * 3600 + index * length))) < end);
    progress_->Unload();
    return list;
}

// Repeats until a reserved temporary name lies on a volume with room for the listed files, or the
// user gives up. A returned path is a file name already reserved, which the caller must fill or
// remove.
std::string frmSupportFileOld::GetBuildLocation(const std::string& itemList) {
    // The patterns are expanded once, before the loop, while the lengths are read again on each
    // round because the log files may change while the user picks a folder.
    const std::vector<std::string> files = ExpandItems(SplitQuotedItems(itemList), true);
    std::string path = MakeTempFileName("", "ZIP");
    while (true) {
        double total = 0;
        for (const std::string& file : files) {
            // A negative length is counted as 0, so it cannot lower the total.
            total += std::max(0.0, GetFileLength(file));
        }
        // No path means no temporary name could be made. It counts as no free space and leads to
        // the folder dialog even when the total is 0.
        const double free = path.empty() ? 0.0 : freeBytesOf(GetFolderFromPath(path));
        if (!path.empty() && total <= free) {
            ::chmod(path.c_str(), 0600);  // the package holds settings and contact details
            return path;
        }
        if (!path.empty()) {
            ::unlink(path.c_str());  // the name's reservation
        }
        MsgBox(
            "There is not enough disk space to build the zip file.\r\nPlease select a "
            "location with at least " +
                PlainNumber(total) + " bytes free",
            mb::Exclamation);
        std::string folder;
        // Leaving the folder dialog without a choice asks for confirmation. No opens the dialog
        // again; Yes ends with an empty path, which MakeFile treats as a silent stop.
        while ((folder = chooseFolder(this, "Select a build location:", false)).empty()) {
            if (MsgBox("Are you sure that you want to cancel the Support File?",
                       mb::YesNo | mb::Question) == mb::Yes) {
                return {};
            }
        }
        path = MakeTempFileName(folder, "ZIP");
    }
}

std::string frmSupportFileOld::MakeZipName() const {
    const std::optional<SupportLogDetails> log = host_.GetLog(SelectedLogNumber());
    // One clock reading serves both the date and the time part, so they cannot fall on different
    // sides of midnight. The name carries the moment of the call, so an upload and a later save of
    // the same package can differ in name.
    const platform::ClockReading now = platform::Now();
    const int32_t seconds = static_cast<int32_t>(now.seconds);
    return "Cv_" + FilterCharacters(log ? log->Name : std::string(), 2) + "_" +
           platform::FormatDateTime(now.day, seconds, "yyyymmdd") + "_" +
           platform::FormatDateTime(now.day, seconds, "hhnnss") + ".ZIP";
}

// Writes the contact details and the engineer reference into the folder of the zip file. Returns
// the path, which the caller must remove after zipping, or an empty string on failure, in which
// case the package is built without it.
std::string frmSupportFileOld::WriteContactFile(const std::string& zipPath) {
    const std::string path = GetFolderFromPath(zipPath) + "/" + kContactFileName;
    // This dialog is constructed but not shown: its constructor loads the stored details, and
    // GetDetailsString reads them back from the fields.
    const std::string text = frmSupportPersonalDetails(this).GetDetailsString() + "\r\n" +
                             "\r\nSupport Engineer Reference: " + ToCp1252(txtEngineerRef->text()) +
                             "\r\n";
    return WritePrivateFile(path, text) ? path : std::string();
}

int16_t frmSupportFileOld::ZipPackage(const std::string& zipPath, const std::string& itemList) {
    // The component is a member rather than a local because MakeFile reads its ErrorText after
    // this method has returned.
    dzip = std::make_unique<ZipComponent>();
    dzip->setListener(this);
    // The options are reset first, so the settings below are laid over that state and not
    // overwritten by it.
    ResetZipOptions(*dzip);
    dzip->IncludeHidden = true;
    dzip->MaskPasswords = true;
    dzip->Flags = zipflag::ReplaceArchive | zipflag::FolderNames;
    frmZipStatus status(this);
    // The status events reach the window through this pointer. It refers to a local object, so it
    // is cleared before the method returns, and the event handlers do nothing while it is null.
    zipStatus_ = &status;
    CentreOver(&status, this);
    status.show();
    const int16_t result = RunZip(zipPath, itemList, *dzip);
    // Closing the window sets its Cancelled flag back to false, so a cancel has to be learned from
    // the result of RunZip and not from the window afterwards.
    status.close();
    zipStatus_ = nullptr;
    return result;
}

void frmSupportFileOld::cmdMakeFile_Click() {
    // Dialogs and progress windows handle events while a package is being made, so a second click
    // can arrive during the first. It is ignored.
    if (making_) {
        return;
    }
    making_ = true;
    MakeFile();
    making_ = false;
    // The window was closed during the run and closeEvent left the deletion to this point, since
    // MakeFile was still using its members.
    if (closedWhileMaking_) {
        deleteLater();
    }
}

void frmSupportFileOld::closeEvent(QCloseEvent* event) {
    event->accept();
    // A running Make File still uses the window: it goes when that is over.
    if (making_) {
        closedWhileMaking_ = true;
    } else {
        deleteLater();
    }
}

// Runs the whole job: contact details, file list, build location, contact file, zip, then upload
// or save. The order matters, because the location is chosen by the size of the listed files, and
// the contact file is placed beside the zip file and must be in the list before zipping starts.
void frmSupportFileOld::MakeFile() {
    try {
        if (!EnsureContactDetails()) {
            return;
        }
        std::string list = BuildFileList();
        const std::string path = GetBuildLocation(list);
        if (path.empty()) {
            return;
        }
        const std::string contactFile = WriteContactFile(path);
        if (!contactFile.empty()) {
            AppendItem(list, contactFile);
        }
        const int16_t zipped = ZipPackage(path, list);
        // The contact file is in the package by now, or the zip has failed; either way the loose
        // copy is removed before the result is looked at.
        if (!contactFile.empty()) {
            ::unlink(contactFile.c_str());
        }
        if (zipped != 0) {
            ::unlink(path.c_str());
            // A cancelled zip ends without a message because the user asked for it. Other failures
            // are reported with the component's own text, and in both cases the partial zip file
            // is removed.
            if (zipped != ziperror::Cancelled) {
                ReportError("creating the Support File - " + dzip->ErrorText(), 0, false);
            }
            return;
        }
        if (MsgBox("The Support File is complete.\r\nWould you like to upload it to Vantrel?",
                   mb::YesNo) == mb::Yes) {
            // The name is passed as a function, so it is made when the upload asks for it and not
            // when the zip was built.
            if (UploadSupportFile(
                    path, [this] { return MakeZipName(); }, this, *progress_)) {
                MsgBox("Support file sent.", mb::Information);
                return;
            }
            MsgBox(
                "There was a problem uploading the support file.\r\nPlease choose a location "
                "to save to.",
                mb::Exclamation);
            // After a failed upload the user may give up on saving too, hence true. When the
            // upload was declined, false makes the folder dialog come back until a folder is
            // chosen.
            SavePackage(path, true);
        } else {
            SavePackage(path, false);
        }
    } catch (...) {
        // BuildFileList shows the progress window and unloads it at its end, so an exception on
        // the way would leave it on screen without this.
        progress_->Unload();
        ReportError("creating the Support File", clsQVErr::Current(), false);
    }
}

void frmSupportFileOld::SavePackage(const std::string& zipPath, bool askBeforeCancel) {
    while (true) {
        const std::string folder = chooseFolder(this, "Select save location:", true);
        if (folder.empty()) {
            // With askBeforeCancel false the question is skipped and the dialog opens again. With
            // it true, No also opens the dialog again and Yes leaves.
            if (askBeforeCancel && MsgBox("Are you sure you want to cancel this support file?",
                                          mb::YesNo | mb::Question) == mb::Yes) {
                return;
            }
            continue;
        }
        const std::string target = folder + "/" + MakeZipName();
        const int32_t err =
            ShellFileCopyMove(zipPath, target, "Saving Support File", this, true, true);
        // A failed move is reported and the method ends; the user is not asked for another folder.
        if (err != 0) {
            ReportError("moving the Support File to " + target, ErrnoToVbError(err, true), false);
        }
        return;
    }
}

// Takes the item number and item count out of the status text and keeps them for ZipMinorStatus,
// which needs them for the overall bar. The window's Cancelled flag is handed back through cancel.
void frmSupportFileOld::ZipMajorStatus(const std::string& text, int32_t, int32_t& cancel) {
    if (zipStatus_ == nullptr) {
        return;
    }
    zipStatus_->lblMajor->setText(FromCp1252(text));
    ReadMajorStatusText(text, iZipItem_, iZipItemCount_);
    cancel = zipStatus_->Cancelled ? 1 : 0;
}

void frmSupportFileOld::ZipMinorStatus(const std::string& text, int32_t& percent, int32_t& cancel) {
    if (zipStatus_ == nullptr) {
        return;
    }
    zipStatus_->lblMinor->setText(FromCp1252(text));
    zipStatus_->prgMinor->setValue(std::clamp(percent, 0, 100));
    // Combines the item's own percentage with its place among the items. When no overall value can
    // be given, the upper bar stays where it is.
    if (const std::optional<int32_t> overall =
            OverallZipPercent(iZipItem_, iZipItemCount_, percent)) {
        zipStatus_->prgMajor->setValue(*overall);
    }
    // Cancel is passed on at each event, so a click takes effect at the next status report and not
    // at once.
    cancel = zipStatus_->Cancelled ? 1 : 0;
}

}  // namespace corvane
