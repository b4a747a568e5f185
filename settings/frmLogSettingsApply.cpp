// The log settings window's OK, Apply and Cancel: every field written into the log's objects,
// the folder, directory, comment-location and due-date steps, and the save of the log's files.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <filesystem>
#include <set>

#include "common/Corvane_API.h"
#include "common/DirectoryFile.h"
#include "common/FileHelpers.h"
#include "common/NetworkShare.h"
#include "common/ShellFileOps.h"
#include "common/TextHelpers.h"
#include "common/TraceLog.h"
#include "logengine/clsLog.h"
#include "platform/cp1252.h"
#include "platform/filetree.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/vbstr.h"
#include "platform/vbval.h"
#include "settings/FieldNumbers.h"
#include "settings/LogFolderMove.h"
#include "settings/LogSettingsHost.h"
#include "settings/frmLogSettings.h"

namespace corvane {

namespace {

// The procedure name that the start, exit and end trace lines of Apply share, so they can be
// matched in the trace.
constexpr const char* kApplyName = "frmLogSettings::cmdApply_Click";
constexpr const char* kDirectoryFile = "default.dir";
// In tenths of a second, the unit in which the log keeps its silence period: 32000 tenths are 3200
// seconds. It is stored when the typed period times ten does not fit a 16-bit number.
constexpr int16_t kMaxSilencePeriod = 32000;
// The day and hour at the start of a base name.
constexpr size_t kHourLength = 7;

// The log's strings are held in code page 1252 while Qt's are Unicode, so every field text passes
// through this conversion before it is stored or parsed.
std::string Text(const QLineEdit* box) {
    return ToCp1252(box->text());
}

bool Checked(const QCheckBox* box) {
    return box->checkState() == Qt::Checked;
}

// The directory file sits in the folder that GetFolderFromPath gives for the log folder, not
// inside the log folder itself. Entries for a log must be removed and added through this same
// rule, or they would end up in different files.
std::string DirectoryFileBeside(const std::string& folder) {
    return GetFolderFromPath(folder) + "/" + kDirectoryFile;
}

// A network path in the Windows form or its "//" spelling.
bool PathIsUNC(const std::string& path) {
    // rfind with position 0 tests only the start of the string, so a doubled slash further along a
    // local path does not count as a network path.
    return path.rfind("\\\\", 0) == 0 || path.rfind("//", 0) == 0;
}

// The root of a network path: the server and share ("\\SERVER\SHARE"); "" for other paths.
std::string NetworkRoot(const std::string& path) {
    if (!PathIsUNC(path)) {
        return {};
    }
    // The search starts at 2 to skip the leading pair. For "\\SRV\Data\Sub" the first separator is
    // at 5 and the next at 10, so the root is "\\SRV\Data". A path with a server alone comes back
    // whole, and the caller then finds no share name in it.
    const size_t share = path.find_first_of("\\/", 2);
    if (share == std::string::npos) {
        return path;
    }
    const size_t end = path.find_first_of("\\/", share + 1);
    return end == std::string::npos ? path : path.substr(0, end);
}

// The hours the log recorded: the day and hour (the first seven characters) of the event files
// in its own DATA folder, in the two-letter or the older one-letter form.
std::set<std::string> RecordedHours(const std::string& logFolder) {
    std::set<std::string> hours;
    std::vector<platform::FolderEntry> entries;
    if (platform::ListMatching(logFolder + "/DATA", "*.INF", entries) == 0) {
        for (const platform::FolderEntry& entry : entries) {
            // substr shortens itself for a name of fewer than seven characters instead of
            // throwing. The name is then tested against its own prefix, so the test is about the
            // form of the name and not about a particular hour.
            const std::string hour = entry.name.substr(0, kHourLength);
            if (entry.kind == platform::EntryKind::File && IsHourFileName(entry.name, hour)) {
                // An hour can have several event files, one for each segment; the set keeps it
                // once.
                hours.insert(hour);
            }
        }
    }
    return hours;
}

// The names of the log's comment files at a comment location: the files "*.CM?" of its DATA
// folder named for an hour the log recorded. Comment names carry no log, so a file of an hour the
// log did not record is another log's. A location that cannot be read holds none.
std::vector<std::string> LogCommentFiles(const std::string& location,
                                         const std::string& logFolder) {
    std::vector<std::string> names;
    std::vector<platform::FolderEntry> entries;
    if (platform::ListMatching(location + "/DATA", "*.CM?", entries) != 0) {
        return names;
    }
    // The hours are read only after the comment location could be listed. A comment file must pass
    // both tests: its first seven characters name a recorded hour, and the whole name has the form
    // of an hour file.
    const std::set<std::string> hours = RecordedHours(logFolder);
    for (const platform::FolderEntry& entry : entries) {
        const std::string hour = entry.name.substr(0, kHourLength);
        if (entry.kind == platform::EntryKind::File && hours.count(hour) != 0 &&
            IsHourFileName(entry.name, hour)) {
            names.push_back(entry.name);
        }
    }
    return names;
}

// True when `target` is an entry other than `source`: moving would replace it.
bool WouldReplace(const std::string& source, const std::string& target) {
    platform::EntryKind kind;
    std::error_code ec;
    // equivalent reports a failure through ec and returns false, so a target that exists but
    // cannot be compared counts as another file and is kept. When source and target are one and
    // the same file, nothing would be replaced and the answer is false.
    return platform::EntryKindOf(target, kind) && !std::filesystem::equivalent(source, target, ec);
}

// The due date of an event file's hour moved on by `hours`, in the name's letter form.
std::string DueDate(const std::string& fileName, bool oneLetter, int16_t hours) {
    // A one-letter name stands for the same segment as its two-letter form with "A" first.
    const std::string twoLetter =
        oneLetter ? fileName.substr(0, 7) + "A" + fileName.substr(7) : fileName;
    // The hours are added to the two-letter form, and the result is written back in the form the
    // name came in. For example "1234567B.INF" is read as "1234567AB.INF", and its due date is
    // again a one-letter name.
    return LogInfoToBaseName(AddHoursToLogInfo(BaseNameToLogInfo(twoLetter), hours), oneLetter);
}

}  // namespace

// Checks the number fields whose later conversions ignore their result: the two storage periods in
// UpdateSoundcardDetails and the pulse period in ApplySilence. A field that those steps convert
// without looking at the outcome has to be checked here first.
bool frmLogSettings::ValidateNumbers() {
    int16_t archive = 0;
    int16_t remove = 0;
    if (!WholeNumber16(Text(txtNormalHoursCount_), archive) || archive < 0 ||
        !WholeNumber16(Text(txtArchiveHoursCount_), remove) || remove < 0) {
        MsgBox("The archive and delete periods must be whole numbers of hours from 0 to 32767.",
               mb::Exclamation);
        return false;
    }
    int16_t pulse = 0;
    if (!WholeNumber16(Text(txtHWLinePeriod_), pulse)) {
        MsgBox("You must enter a number of seconds above 0 and not above 3600", mb::Information);
        return false;
    }
    return true;
}

// Runs in three stages: conditions that can still refuse, then the steps that write fields into
// the log and its stream, then the save. The refusals come first so that a declined question or a
// bad number leaves the log untouched. The optional steps depend on the change flags, while the
// others run on every Apply.
void frmLogSettings::cmdApply_Click() {
    // This line indents the trace, and each way out of the method writes one line with Outdent. A
    // new early return needs its own, or all later trace lines stay indented.
    TraceLogEx(std::string("Start ") + kApplyName, 5, trace::Indent);
    clsLog* log = host_.GetLog(logNum_);
    if (log == nullptr) {
        TraceLogEx(std::string("Exit ") + kApplyName + " (No Log Object)", 5, trace::Outdent);
        return;
    }
    if (!log->StreamObject()) {
        TraceLogEx(std::string("Exit ") + kApplyName + " (No Stream Object)", 5, trace::Outdent);
        return;
    }
    clsStream& stream = log->Stream();
    // Entry 0 of the list stands for no sound card. The question is asked only while the stream is
    // running, because UpdateSoundcardDetails stops the log for that entry.
    if (cboSoundCard_->currentIndex() == 0 && stream.Running &&
        MsgBox("If you do not assign a sound card to this log then the log will be STOPPED.\n"
               "Are you SURE you wish to continue?",
               mb::YesNo | mb::Exclamation | mb::DefaultButton1) == mb::No) {
        // The tag tells cmdOK_Click that Apply was refused, so the window stays open. Apply itself
        // never resets it.
        cmdApplyTag = "1";
        TraceLogEx(std::string("Exit ") + kApplyName + " (User Cancel)", 5, trace::Outdent);
        return;
    }
    // Numbers the log cannot hold are refused before anything changes.
    if (!ValidateNumbers()) {
        cmdApplyTag = "1";
        TraceLogEx(std::string("Exit ") + kApplyName + " (Invalid Value)", 5, trace::Outdent);
        return;
    }
    HourglassScope hourglass;

    TraceLog("Check Folders", -1);
    // The stored folder is created if it has gone missing, before the folder change and the later
    // steps work with it.
    if (!DirectoryExists(stream.logPath())) {
        sysSetupDirectories(stream.logPath(), "");
    }
    // The folder step comes before the name, directory and comment steps, which read the stream's
    // folder or the typed one. The folders of the other logs go along with their titles, so a
    // conflict can be put in words.
    HandleLogPathChange(this, stream, log->Name(), Text(txtLogPath_), bFolderChanged, askMoveCopy_,
                        OtherLogFolders());
    if (bNameChanged) {
        UpdateNameAndDirectory(*log);
    }
    if (bDirPathChanged) {
        UpdateDirectoryPath(*log);
    }
    TraceLog("Update desc", -1);
    log->description = ToCp1252(txtLogDescription_->toPlainText());
    if (bCommentLocChanged) {
        HandleAltCommentLocChange(*log);
    }
    // Stores the new archive and delete periods, which RewriteDueDates reads back from the log;
    // the two steps cannot change places.
    UpdateSoundcardDetails(*log);
    if (bPeriodsChanged) {
        RewriteDueDates(*log);
    }
    ApplyLines(*log);
    ApplyDAB(*log);
    ApplySilence(*log);
    // Whether the log starts by itself follows from the sound card alone, so this must come after
    // UpdateSoundcardDetails has stored the card.
    stream.setAutoStart(stream.SoundCardDevNum() > -1);
    // Both objects are saved after every step has run; a setting changed below these two lines
    // would not reach the files in this Apply.
    stream.SaveToDisk(-1);
    log->SaveToDisk(-1);
    host_.setbLogSettingsCancelled(false);
    Noted();
    TraceLogEx(std::string("End ") + kApplyName, 5, trace::Outdent);
}

// Log numbers start at 1. The window's own log is left out, and so are logs without a stream
// object, since the folder is read from the stream.
std::vector<OtherLogFolder> frmLogSettings::OtherLogFolders() {
    std::vector<OtherLogFolder> folders;
    for (int32_t n = 1; n <= host_.GetLogCount(); ++n) {
        clsLog* other = host_.GetLog(static_cast<int16_t>(n));
        if (n != logNum_ && other != nullptr && other->StreamObject()) {
            folders.push_back({LogTitle(n, other->Name()), other->Stream().logPath()});
        }
    }
    return folders;
}

void frmLogSettings::UpdateNameAndDirectory(clsLog& log) {
    TraceLog("Update Name and Directory", -1);
    clsStream& stream = log.Stream();
    log.setName(Text(txtLogName_));
    // An entry is found by its directory path, so the old one is removed before the same path is
    // added again with the new name.
    RemoveDirectoryEntry(stream.DirLogPath, DirectoryFileBeside(stream.logPath()));
    AddDirectoryEntry(stream.DirLogPath, Text(txtLogName_), DirectoryFileBeside(Text(txtLogPath_)));
    bNameChanged = false;
}

void frmLogSettings::UpdateDirectoryPath(clsLog& log) {
    TraceLog("Update directory path", -1);
    clsStream& stream = log.Stream();
    // The removal must come before DirLogPath is overwritten: the entry is looked up by the old
    // path, and after the assignment that path is gone.
    RemoveDirectoryEntry(stream.DirLogPath, DirectoryFileBeside(stream.logPath()));
    stream.DirLogPath = Trim(Text(txtNetworkPath_));
    AddDirectoryEntry(stream.DirLogPath, Text(txtLogName_), DirectoryFileBeside(Text(txtLogPath_)));
    bDirPathChanged = false;
}

void frmLogSettings::HandleAltCommentLocChange(clsLog& log) {
    TraceLog("Handle Alt Comment Loc change", -1);
    clsStream& stream = log.Stream();
    // Without a location of its own the log keeps its comments in the log folder. The old location
    // is worked out before AltCommentsPath is overwritten, and an empty field means the log folder
    // in the same way for the target.
    const std::string current =
        stream.AltCommentsPath.empty() ? stream.logPath() : stream.AltCommentsPath;
    const std::string typed = Text(txtAltCommentLoc_);
    const std::string target = typed.empty() ? stream.logPath() : typed;
    const std::vector<std::string> files = LogCommentFiles(current, stream.logPath());
    // With no comment files of this log there is nothing to move and no question. Answering No
    // leaves the files where they are, but the new location is still stored.
    if (!files.empty() &&
        MsgBox("Do you want to move the current comment files to the new location?",
               mb::YesNo | mb::DefaultButton1) == mb::Yes) {
        MoveCommentFiles(current + "/DATA", target + "/DATA", files);
    }
    stream.AltCommentsPath = typed;
    if (!stream.AltCommentsPath.empty() && !PathIsUNC(stream.AltCommentsPath)) {
        // The share is named by the location client programs reach: \\SERVER\SHARE.
        const std::string root = TrimAtNull(NetworkRoot(log.AltCommentLoc()));
        // Splits the root into server and share: "\\SRV\Comments" has its separator at 5, giving
        // the share "Comments" on "\\SRV". A root that is empty, or has no separator after the
        // server, gives an empty share name, and no share is created.
        const size_t split = root.size() > 2 ? root.find_first_of("\\/", 2) : std::string::npos;
        const std::string shareName = split == std::string::npos ? "" : root.substr(split + 1);
        if (!shareName.empty()) {
            // The share publishes the comments folder alone, which client programs write to.
            CreateNetworkShare(stream.AltCommentsPath, shareName, "Corvane Comments Share", 127,
                               root.substr(0, split), "", ShareAccess::Comments);
        }
    } else {
        // A network path can be reached by clients as it stands, so it also becomes their
        // location; an empty one clears it. For a local path the clients' location is left as it
        // is, because it names the share.
        log.setAltCommentLoc(stream.AltCommentsPath);
    }
    bCommentLocChanged = false;
}

void frmLogSettings::MoveCommentFiles(const std::string& from, const std::string& to,
                                      const std::vector<std::string>& names) {
    std::vector<std::string> moved;
    std::vector<std::string> kept;
    // The names are sorted into two lists first, so that the free ones go in a single shell
    // operation and the clashing ones are reported in a single message.
    for (const std::string& name : names) {
        const std::string source = from + "/" + name;
        if (WouldReplace(source, to + "/" + name)) {
            kept.push_back(name);
        } else {
            moved.push_back(source);
        }
    }
    if (!moved.empty()) {
        // A file that a client writes at the target meanwhile is kept too.
        ShellFileCopyMove(FileList(moved), to + "/", "Moving Comment Files", this, true, false,
                          ExistingFiles::Keep);
    }
    if (kept.empty()) {
        return;
    }
    for (const std::string& name : kept) {
        TraceLog("Comment file kept: " + from + "/" + name +
                     " (the new location holds a file of that name)",
                 -1);
    }
    MsgBox(
        "Comment files not moved, because the new location already holds files of the same "
        "names: " +
            std::to_string(kept.size()) + ". They stay in " + from + ".",
        mb::Information | mb::OKOnly);
}

void frmLogSettings::UpdateSoundcardDetails(clsLog& log) {
    TraceLog("Update Soundcard Details", -1);
    clsStream& stream = log.Stream();
    log.SchedulerLogFileName = Text(txtSchedulerFName_);
    const int card = cboSoundCard_->currentIndex();
    // The log is stopped before the card is taken from the stream. An index of -1, with nothing
    // selected, neither stops the log nor changes its card.
    if (card == 0) {
        log.StopLogging();
    }
    if (card >= 0) {
        stream.setSoundCardDevNum(static_cast<int16_t>(card));
    }
    for (int16_t i = 0; i < 2; ++i) {
        // Only the first formatBufferSizes_ bytes of a buffer are handed over as the format, not
        // the whole buffer.
        log.AudioSettings(i).SetFormat(std::span<const uint8_t>(
            formatBuffers_[i].data(), static_cast<size_t>(formatBufferSizes_[i])));
    }
    if (cboSource_->currentIndex() >= 0) {
        stream.setChannelMode(static_cast<int16_t>(cboSource_->currentIndex()));
    }
    for (int16_t i = 0; i < 4; ++i) {
        // The passwords come from viewPass_ and editPass_, not from text boxes, because the window
        // keeps them there for its Change buttons.
        clsComment& comment = log.Comments(i);
        comment.setdescription(Trim(Text(txtUserComName_[i])));
        comment.setViewPassword(Trim(viewPass_[i]));
        comment.setEditPassword(Trim(editPass_[i]));
    }
    if (cboSegmentCount_->currentIndex() >= 0) {
        // The value is the data attached to the entry, unlike the sound card and source lists,
        // where the position itself is stored.
        log.setNumLogSegmentsPerHour(static_cast<int16_t>(cboSegmentCount_->currentData().toInt()));
    }
    int16_t hours = 0;
    // The result can be ignored because ValidateNumbers has already accepted both fields as whole
    // numbers from 0 to 32767.
    WholeNumber16(Text(txtNormalHoursCount_), hours);
    log.setArchiveHours(hours);
    WholeNumber16(Text(txtArchiveHoursCount_), hours);
    log.setDeleteHours(hours);
}

void frmLogSettings::RewriteDueDates(clsLog& log) {
    // Cleared before the question, so that answering No settles the matter and the next Apply does
    // not ask again unless a period is changed once more.
    bPeriodsChanged = false;
    if (MsgBox("Do you want to apply the storage period retroactively?",
               mb::YesNo | mb::Question | mb::DefaultButton1) != mb::Yes) {
        return;
    }
    const std::string data = log.logPath() + "/DATA";
    std::vector<platform::FolderEntry> entries;
    if (platform::ListMatching(data, "*.Inf", entries) != 0) {
        return;
    }
    for (const platform::FolderEntry& entry : entries) {
        if (entry.kind != platform::EntryKind::File) {
            continue;  // links and folders are never rewritten
        }
        // Twelve characters are seven for the day and hour, one letter, the dot and a three-letter
        // extension; a two-letter name is one longer.
        const bool oneLetter = entry.name.size() == 12;
        const std::string file = data + "/" + entry.name;
        // A missing key reads as the default "-1", so a file without a due date and one that holds
        // -1 are both passed over and get no new date.
        const auto due = [&](const char* key) {
            return Val(platform::GetPrivateProfileString("ActionDates", key, "-1", file)) != -1;
        };
        if (due("ArchiveAudioAt")) {
            platform::WritePrivateProfileString("ActionDates", "ArchiveAudioAt",
                                                DueDate(entry.name, oneLetter, log.ArchiveHours()),
                                                file);
        }
        if (due("DeleteAudioAt")) {
            // One date serves both keys, and the test on DeleteAudioAt decides for both:
            // DeleteDataAt is not looked at by itself.
            const std::string when = DueDate(entry.name, oneLetter, log.DeleteHours());
            platform::WritePrivateProfileString("ActionDates", "DeleteAudioAt", when, file);
            platform::WritePrivateProfileString("ActionDates", "DeleteDataAt", when, file);
        }
    }
}

void frmLogSettings::ApplyLines(clsLog& log) {
    log.setHWLinesChecked(0);
    int16_t count = 0;
    for (int16_t unit = 1; unit <= 3; ++unit) {
        for (int16_t line = 1; line <= 16; ++line) {
            const QCheckBox* box = chkLine_[(unit - 1) * 16 + line - 1];
            if (!box->isEnabled()) {
                continue;  // a line the unit does not have keeps the log's value
            }
            if (Checked(box)) {
                log.setHWLineSequence(unit, line, count);
                ++count;
            }
            log.setHardwareLines(unit, line, Checked(box));
        }
    }
    log.setHWLinesChecked(count);
}

void frmLogSettings::ApplyDAB(clsLog& log) {
    log.setDABEnabled(Checked(chkDABEnable_));
    log.DABPassThru = Checked(chkPassThru_);
    // With pass-through off, the address, service name and password already in the log are kept,
    // so they are still there when it is switched on again.
    if (log.DABPassThru) {
        log.setDABPassIPAddr(Text(txtIPAddr_));
        log.DABPassServiceName = Text(txtServiceName_);
        log.DABPassServicePassword = Text(txtServicePass_);
    }
}

void frmLogSettings::ApplySilence(clsLog& log) {
    log.SilenceDetect = Checked(chkUseSD_);
    log.setSDThreshold(static_cast<int16_t>(sldVolThreshold_->value()));
    int16_t tenths = 0;
    // The field is in seconds and the log keeps tenths: 2.5 becomes 25. A product outside the
    // 16-bit range, as from 4000 seconds, takes the other branch, which stores the maximum and
    // tells the operator 3200.
    if (WholeNumber16(Val(Text(txtPeriod_)) * 10, tenths)) {
        log.setSDPeriod(tenths);
    } else {
        log.setSDPeriod(kMaxSilencePeriod);
        MsgBox("The Silent period before logging begins can not be greater than " +
                   std::to_string(kMaxSilencePeriod / 10) + "\nSetting it to " +
                   std::to_string(log.SDPeriod() / 10) + " now",
               mb::Exclamation | mb::OKOnly);
    }
    log.setSDUse2Channel(Checked(chkUse2Channel_));
    log.setSilenceAlarm(Checked(chkSilenceAlarm_));
    log.setSAHWLine(Checked(chkSilAlarmHW_));
    int16_t pulse = 0;
    WholeNumber16(Text(txtHWLinePeriod_), pulse);
    log.setSAHWLinePeriod(pulse);
}

void frmLogSettings::cmdOK_Click() {
    // Both checks run, each with its own message.
    const bool pulse = txtHWLinePeriod_Validate();
    const bool period = txtPeriod_Validate();
    if (!pulse || !period) {
        return;
    }
    // Apply sets the tag only when it refuses, so a "1" left by an earlier refusal has to be
    // cleared here, or OK would never close the window.
    cmdApplyTag = "0";
    cmdApply_Click();
    if (Val(cmdApplyTag) == 1) {
        return;
    }
    Noted();
    done(QDialog::Accepted);
}

// Nothing is written back: the fields reach the log only through Apply. Settings saved by an
// earlier Apply stay in force.
void frmLogSettings::cmdCancel_Click() {
    Noted();
    host_.setbLogSettingsCancelled(true);
    done(QDialog::Rejected);
}

// QDialog calls this when the window is closed by its close box, whereas Cancel goes straight to
// done, so only Cancel sets the cancelled flag.
void frmLogSettings::reject() {
    // The close box leaves the add-log command's flag as it was.
    QDialog::reject();
}

}  // namespace corvane
