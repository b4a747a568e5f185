// A log's settings as a whole: the independent copy, the merge of another log's settings and the
// rewrite of the server's name in the log's client paths and directory record.
#include "common/DirectoryFile.h"
#include "common/FileHelpers.h"
#include "logengine/clsLog.h"
#include "platform/folders.h"
#include "platform/vberr.h"

namespace corvane {

namespace {

// Every exact (case-sensitive) occurrence of `from` replaced by `to`.
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) {
        return text;
    }
    std::string out;
    size_t pos = 0;
    for (size_t hit = text.find(from); hit != std::string::npos; hit = text.find(from, pos)) {
        out.append(text, pos, hit - pos);
        out += to;
        pos = hit + from.size();
    }
    out.append(text, pos);
    return out;
}

// default.dir in the folder that holds the log folder; "" when the log has no folder.
std::string DirectoryFileOf(const std::string& logPath) {
    const std::string parent = GetFolderFromPath(logPath);
    return parent.empty() ? std::string() : platform::JoinPath(parent, kDirectoryFileName);
}

}  // namespace

// The settings that a copy and a merge take, in their order, through this log's properties, so
// that the owner hears the changes.
void clsLog::TakeSettingsFrom(const clsLog& other) {
    setName(other.Name());
    for (int16_t unit = 1; unit <= kUnits; ++unit) {
        for (int16_t line = 1; line <= kFollowedLines; ++line) {
            setHardwareLines(unit, line, other.HardwareLines(unit, line));
        }
    }
    setDABEnabled(other.DABEnabled());
    SilenceDetect = other.SilenceDetect;
    setSDUse2Channel(other.SDUse2Channel());
    setSDThreshold(other.SDThreshold());
    setSDPeriod(other.SDPeriod());
    setSilenceAlarm(other.SilenceAlarm());
    setSAHWLine(other.SAHWLine());
    setSAHWLinePeriod(other.SAHWLinePeriod());
    SAEmail = other.SAEmail;
    SAEmailAddress = other.SAEmailAddress;
    setSAEmailType(other.SAEmailType());
    setDeleteHours(other.DeleteHours());
    setArchiveHours(other.ArchiveHours());
    // New format objects, so that the two logs never share one.
    setAudioSettings(0, other.AudioSettings(0).Copy());
    setAudioSettings(1, other.AudioSettings(1).Copy());
    for (int16_t i = 0; i < 4; ++i) {
        Comments(i).CopySettings(other.Comments(i));
    }
    description = other.description;
    setNumLogSegmentsPerHour(other.NumLogSegmentsPerHour());
    SchedulerLogFileName = other.SchedulerLogFileName;
    setHWLinesChecked(other.HWLinesChecked());
    for (int16_t unit = 1; unit <= kUnits; ++unit) {
        for (int16_t line = 1; line <= kFollowedLines; ++line) {
            setHWLineSequence(unit, line, other.HWLineSequence(unit, line));
            setHardwareLines(unit, line, other.HardwareLines(unit, line));
        }
    }
}

std::unique_ptr<clsLog> clsLog::Copy(int32_t /*copyType*/) const {
    auto copy = std::make_unique<clsLog>();
    copy->setStreamObject(stream_->Copy());
    copy->TakeSettingsFrom(*this);
    return copy;
}

void clsLog::Merge(int32_t mergeType, const clsLog& other) {
    if (mergeType & logmerge::Settings) {
        TakeSettingsFrom(other);
    }
    if (mergeType & logmerge::Status) {
        RaiseError(vbObjectError + 6, "clsLog.Merge",
                   "The status merge is not available in this version of the clsLog class");
    }
}

void clsLog::ChangeServerName(const std::string& oldName, const std::string& newName) {
    const std::string oldDirectory = DirectoryFileOf(stream_->logPath());
    if (!oldDirectory.empty()) {
        RemoveDirectoryEntry(stream_->DirLogPath, oldDirectory);
    }
    stream_->DirLogPath = ReplaceAll(stream_->DirLogPath, oldName, newName);
    stream_->SaveToDisk(streamsave::Folders);
    setAltCommentLoc(ReplaceAll(altCommentLoc_, oldName, newName));
    SaveToDisk(logsave::General);
    const std::string directory = DirectoryFileOf(stream_->logPath());
    if (!directory.empty()) {
        AddDirectoryEntry(stream_->DirLogPath, name_, directory);
    }
}

}  // namespace corvane
