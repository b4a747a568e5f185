// Moving or copying a log's folder.
#include "settings/LogFolderMove.h"

#include <unistd.h>

#include "common/DirectoryFile.h"
#include "common/FileHelpers.h"
#include "common/LogFolders.h"
#include "common/ShellFileOps.h"
#include "common/TraceLog.h"
#include "logengine/clsStream.h"
#include "platform/filelock.h"
#include "platform/filetree.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/vbstr.h"

namespace corvane {

namespace {

constexpr const char* kLogSettingsFile = "Corvane.ini";
constexpr const char* kDirectoryFile = "default.dir";

constexpr const char* kActiveLogMessage = "There is already an active log in this directory!";
// How deep below the new folder the folders of recording logs are looked for.
constexpr int kLogSearchDepth = 3;

bool HoldsLogSettingsFile(const std::string& folder) {
    std::vector<platform::FolderEntry> entries;
    if (platform::ListMatching(folder, kLogSettingsFile, entries) != 0) {
        return false;
    }
    for (const platform::FolderEntry& entry : entries) {
        if (entry.name == kLogSettingsFile) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> SubfolderPaths(const std::string& folder) {
    std::vector<platform::FolderEntry> entries;
    std::vector<std::string> paths;
    if (platform::ListMatching(folder, "*", entries) == 0) {
        for (const platform::FolderEntry& entry : entries) {
            if (entry.kind == platform::EntryKind::Folder) {
                paths.push_back(folder + "/" + entry.name);
            }
        }
    }
    return paths;
}

// True when a segment file in the log folder's audio tree (flat or in day folders) is held open
// for writing by a recorder.
bool LogIsRecording(const std::string& logFolder) {
    const std::string audio = logFolder + "/AUDIO";
    std::vector<std::string> folders = SubfolderPaths(audio);
    folders.push_back(audio);
    for (const std::string& folder : folders) {
        std::vector<platform::FolderEntry> entries;
        if (platform::ListMatching(folder, "*", entries) != 0) {
            continue;
        }
        for (const platform::FolderEntry& entry : entries) {
            if (entry.kind == platform::EntryKind::File &&
                platform::IsFileInUse(folder + "/" + entry.name)) {
                return true;
            }
        }
    }
    return false;
}

// True when the folder, or a folder a few levels below it, is the folder of a recording log.
// A log folder's own AUDIO and DATA trees are not searched for further logs.
bool HoldsRecordingLog(const std::string& folder, int depth) {
    if (HoldsLogSettingsFile(folder)) {
        return LogIsRecording(folder);
    }
    if (depth == 0) {
        return false;
    }
    for (const std::string& sub : SubfolderPaths(folder)) {
        if (HoldsRecordingLog(sub, depth - 1)) {
            return true;
        }
    }
    return false;
}

// False when the operator keeps the new folder's data out of the way of an active log.
bool ClearExistingLog(QWidget* window, const std::string& newFolder) {
    const std::string settings = newFolder + "/" + kLogSettingsFile;
    if (platform::GetPrivateProfileInt("General", "Active", 0, settings) == 1) {
        MsgBox(kActiveLogMessage, mb::Exclamation | mb::OKOnly);
        return false;
    }
    const int32_t answer = MsgBox(
        "There is log data in this directory already.\nDo you want to delete it?\n\n"
        "Selecting NO will allow you to merge this log with the existing one.",
        mb::YesNo | mb::Question | mb::DefaultButton2);
    if (answer == mb::Yes) {
        ShellFileDelete(newFolder + "/*.*", "Deleting previous log data", window, false);
    }
    return true;
}

// "Move", "Copy" or "Cancel"; a copy is confirmed against the space it needs.
std::string ChooseMoveOrCopy(const MoveOrCopyQuestion& ask) {
    for (;;) {
        const std::string answer = ask ? ask() : std::string("Cancel");
        if (answer != "Copy") {
            return answer == "Move" ? answer : std::string("Cancel");
        }
        const int32_t sure = MsgBox(
            "You have made a copy of this log.\nYou should ensure that there is enough space to "
            "perform this operation!\nContinue?",
            mb::YesNo | mb::Critical | mb::DefaultButton1);
        if (sure == mb::Yes) {
            return answer;
        }
    }
}

void TransferTrees(QWidget* window, const std::string& oldFolder, const std::string& newFolder,
                   bool move) {
    const std::string verb = move ? "Moving" : "Copying";
    ShellFileCopyMove(oldFolder + "/*.INI", newFolder, verb + " the settings files to " + newFolder,
                      window, move, true);
    ShellFileCopyMove(oldFolder + "/DATA/*.*", newFolder + "/DATA",
                      verb + " DATA files to " + newFolder, window, move, true);
    ShellFileCopyMove(oldFolder + "/AUDIO/*.*", newFolder + "/AUDIO",
                      verb + " AUDIO files to " + newFolder, window, move, true);
}

// Removes the folders the move emptied; folders that still hold something stay.
void RemoveEmptiedFolders(const std::string& oldFolder) {
    for (const std::string& folder : {oldFolder + "/AUDIO", oldFolder + "/DATA", oldFolder}) {
        ::rmdir(folder.c_str());
    }
}

// The log's entry leaves the directory file beside the old folder and joins the one beside the
// new folder, under the location client programs reach the log by.
void MoveDirectoryEntry(const clsStream& stream, const std::string& logName,
                        const std::string& oldFolder, const std::string& newFolder) {
    const std::string location = Trim(stream.DirLogPath);
    if (location.empty()) {
        return;
    }
    const std::string oldList = GetFolderFromPath(oldFolder) + "/" + kDirectoryFile;
    platform::EntryKind kind;
    if (platform::EntryKindOf(oldList, kind) && kind == platform::EntryKind::File) {
        RemoveDirectoryEntry(location, oldList);
    }
    AddDirectoryEntry(location, logName, GetFolderFromPath(newFolder) + "/" + kDirectoryFile);
}

}  // namespace

void HandleLogPathChange(QWidget* window, clsStream& stream, const std::string& logName,
                         const std::string& newFolder, bool& bFolderChanged,
                         const MoveOrCopyQuestion& askMoveOrCopy,
                         const std::vector<OtherLogFolder>& otherLogs) {
    if (!bFolderChanged) {
        return;
    }
    bFolderChanged = false;
    TraceLog("Handle LogPath change", -1);

    const std::string target = UsableFolder(newFolder);
    if (target.empty()) {
        MsgBox("The log folder must be a full path below the root folder: " + newFolder,
               mb::Exclamation | mb::OKOnly);
        return;
    }
    const std::string oldFolder = stream.logPath();
    const std::string source = UsableFolder(oldFolder);
    if (!source.empty() && target == source) {
        return;  // the same folder, spelled differently: nothing to hand over
    }
    if (!source.empty() && (FolderLiesWithin(target, source) || FolderLiesWithin(source, target))) {
        MsgBox("The new log folder may not lie inside the log's current folder, nor hold it: " +
                   newFolder,
               mb::Exclamation | mb::OKOnly);
        return;
    }
    if (const auto sharer = source.empty() ? std::nullopt : OverlappingLog(source, otherLogs)) {
        MsgBox("This log's current folder is also the folder of " + sharer->title +
                   ", or lies inside it or around it. Moving or copying it would take that log's "
                   "files along, so nothing was moved.",
               mb::Exclamation | mb::OKOnly);
        return;
    }
    if (OverlappingLog(target, otherLogs) || HoldsRecordingLog(target, kLogSearchDepth)) {
        MsgBox(kActiveLogMessage, mb::Exclamation | mb::OKOnly);
        return;
    }

    if (HoldsLogSettingsFile(target) && !ClearExistingLog(window, target)) {
        return;
    }
    if (source.empty()) {
        // No folder to take files from (a log that never had one): only point the log there.
        stream.setlogPath(target);
        return;
    }
    const std::string answer = ChooseMoveOrCopy(askMoveOrCopy);
    if (answer == "Cancel") {
        return;
    }
    const bool move = answer == "Move";
    stream.setlogPath(target);
    {
        HourglassScope hourglass;
        TransferTrees(window, source, target, move);
        RemoveEmptiedFolders(source);
        const std::string oldSettings = source + "/" + kLogSettingsFile;
        // A settings file that is a link names a file of elsewhere, which the copy shares: it
        // is not written through.
        if (!move && GetFileLength(oldSettings) >= 0) {
            platform::WritePrivateProfileString("General", "Active", "0", oldSettings,
                                                platform::LinkRule::Refuse);
        }
    }
    MoveDirectoryEntry(stream, logName, source, target);
}

}  // namespace corvane
