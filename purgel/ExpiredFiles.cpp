// Deleting an hour's expired audio and data files, and the empty day folders of a log's audio.
#include "purgel/ExpiredFiles.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "common/FileHelpers.h"
#include "common/ShellFileOps.h"
#include "common/TraceLog.h"
#include "logengine/SegmentRecovery.h"
#include "platform/filelock.h"
#include "platform/filetree.h"
#include "platform/folders.h"
#include "platform/vberr.h"
#include "platform/vbval.h"
#include "purgel/HourFiles.h"

namespace corvane {

namespace {

using platform::EntryKind;
using platform::FolderEntry;
using platform::JoinPath;

// 0 when the file went or was already gone, else the runtime error number of the failure.
int32_t DeleteHourFile(const std::string& path) {
    const int err = ShellFileDelete(path, {}, nullptr, false);
    return err == 0 || err == ENOENT ? 0 : ErrnoToVbError(err);
}

// Deletes the hour's files of one folder; the runtime error number of the first failure, 0 when
// none failed (nothing matching is no failure).
int32_t DeleteHourFiles(const std::string& logFolder, const std::string& folder,
                        const std::string& pattern) {
    std::vector<std::string> names;
    if (const int err = ListHourFiles(logFolder, folder, pattern, "*", names)) {
        return ErrnoToVbError(err, true);
    }
    int32_t first = 0;
    for (const std::string& name : names) {
        const int32_t number = DeleteHourFile(JoinPath(folder, name));
        if (first == 0) {
            first = number;
        }
    }
    return first;
}

// 0 when `folder` lies below the log folder and every part of its path below the log folder is a
// real folder; ENOENT when a part is missing; EPERM for a link or a path outside; ENOTDIR for a
// part that is no folder.
int CheckFolderBelowLog(const std::string& logFolder, const std::string& folder) {
    std::string base = logFolder;
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    if (folder.size() <= base.size() + 1 || folder.compare(0, base.size(), base) != 0 ||
        folder[base.size()] != '/') {
        return EPERM;
    }
    for (size_t start = base.size() + 1; start <= folder.size();) {
        const size_t end = std::min(folder.find('/', start), folder.size());
        const std::string part = folder.substr(start, end - start);
        if (part == "." || part == "..") {
            return EPERM;
        }
        EntryKind kind;
        if (!part.empty() && !platform::EntryKindOf(folder.substr(0, end), kind)) {
            return ENOENT;
        }
        if (!part.empty() && kind != EntryKind::Folder) {
            return kind == EntryKind::Link ? EPERM : ENOTDIR;
        }
        start = end + 1;
    }
    return 0;
}

}  // namespace

int ListPlainFiles(const std::string& logFolder, const std::string& folder,
                   const std::string& pattern, std::vector<std::string>& names) {
    names.clear();
    if (const int err = CheckFolderBelowLog(logFolder, folder)) {
        return err == ENOENT ? 0 : err;
    }
    std::vector<FolderEntry> entries;
    if (const int err = platform::ListMatching(folder, pattern, entries)) {
        return err == ENOENT ? 0 : err;
    }
    for (const FolderEntry& e : entries) {
        if (e.kind == EntryKind::File) {
            names.push_back(e.name);
        }
    }
    return 0;
}

int ListHourFiles(const std::string& logFolder, const std::string& folder,
                  const std::string& hourPattern, const std::string& extension,
                  std::vector<std::string>& names) {
    std::vector<std::string> matching;
    const int err = ListPlainFiles(logFolder, folder, hourPattern + "." + extension, matching);
    names.clear();
    const std::string prefix = hourPattern.substr(0, 7);
    for (const std::string& name : matching) {
        if (IsHourFileName(name, prefix)) {
            names.push_back(name);
        }
    }
    return err;
}

bool IsUsableLogFolder(const std::string& logFolder) {
    return IsWritableLogFolder(logFolder);
}

std::string HourAudioFolder(const std::string& logFolder, bool flatLayout,
                            const std::string& entry) {
    const std::string audio = JoinPath(logFolder, "AUDIO");
    return flatLayout ? audio : JoinPath(audio, entry.substr(0, 5));
}

namespace {

// The WAV of the hour whose archive copy the leftover temporary file `name` was: "" when its
// note names no such copy or the WAV is gone.
std::string SourceOfLeftover(const std::string& folder, const std::string& name,
                             const std::string& entry) {
    const std::string note = SegmentNoteText(JoinPath(folder, name));
    const std::string base = GetFileTitle(note);
    if (note != base + ".arc" || !IsSegmentBaseName(base) || base.compare(0, 7, entry, 0, 7) != 0) {
        return {};
    }
    EntryKind kind;
    const std::string wav = base + ".WAV";
    return platform::EntryKindOf(JoinPath(folder, wav), kind) && kind == EntryKind::File
               ? wav
               : std::string();
}

}  // namespace

void RemoveConversionLeftovers(const std::string& logFolder, const std::string& folder,
                               const std::string& entry, const ServerLogLine& log) {
    std::vector<std::string> notes;
    if (!IsSegmentBaseName(entry) ||
        ListPlainFiles(logFolder, folder, TempPrefix() + "????.SEG", notes) != 0) {
        return;
    }
    for (const std::string& note : notes) {
        const std::string name = GetFileTitle(note) + ".WAV";
        const std::string path = JoinPath(folder, name);
        const std::string source =
            IsTemporarySegmentName(name) ? SourceOfLeftover(folder, name, entry) : std::string();
        if (source.empty() || platform::IsFileInUse(path)) {
            continue;
        }
        // A note whose file already took the copy's name holds no audio either.
        const bool withFile = GetFileLength(path) >= 0;
        if (const int32_t number = DeleteHourFile(path)) {
            log("Cannot delete unfinished archive copy " + name + " " + std::to_string(number));
            continue;
        }
        RemoveSegmentNote(path);
        log("Deleted unfinished archive copy " + (withFile ? name : note) + " of " + source);
    }
}

bool DeleteLogAudio(const std::string& logFolder, bool flatLayout, const std::string& entry,
                    const ServerLogLine& log) {
    if (!IsSegmentBaseName(entry) || !IsUsableLogFolder(logFolder)) {
        TraceLog("DeleteLogAudio: refused for '" + entry + "' in '" + logFolder + "'", 1);
        return false;
    }
    const std::string pattern = HourPattern(entry);
    const std::string folder = HourAudioFolder(logFolder, flatLayout, entry);
    // While the hour's WAVs are there, a killed conversion's copy is known as theirs.
    RemoveConversionLeftovers(logFolder, folder, entry, log);
    std::vector<std::string> names;
    if (const int err = ListHourFiles(logFolder, folder, pattern, "*", names)) {
        // The search itself failed: nothing is known of the hour's audio, so it stays due.
        log("Cannot find Audio Files " + entry + " " + std::to_string(ErrnoToVbError(err, true)));
        return false;
    }
    if (names.empty()) {
        log("Cannot find Audio Files " + entry + " 0");
    }
    int32_t lastError = 0;
    for (const std::string& name : names) {
        const std::string path = JoinPath(folder, name);
        // A file the server still writes is not deleted under it; the next pass tries again.
        const int32_t number =
            platform::IsFileInUse(path) ? vberr::PermissionDenied : DeleteHourFile(path);
        if (number == 0) {
            log("Deleted audio file " + name);
        } else {
            lastError = number;
            log("Cannot delete Audio File " + name + " " + std::to_string(number));
        }
    }
    if (lastError != 0) {
        log("Cannot delete Audio File " + entry + ".WAV" + std::to_string(lastError));
        return false;
    }
    const std::string data = JoinPath(logFolder, "DATA");
    const std::string eventFile = JoinPath(data, entry + ".INF");
    if (CheckFolderBelowLog(logFolder, data) != 0 ||
        !MarkEventFileDone(eventFile, {"ArchiveAudioAt", "DeleteAudioAt"})) {
        TraceLog("DeleteLogAudio: event file not marked: " + eventFile, 1);
    }
    return true;
}

bool DeleteLogData(const std::string& logFolder, const std::string& entry, const ServerLogLine& log,
                   const YieldStep& yield) {
    if (!IsSegmentBaseName(entry) || !IsUsableLogFolder(logFolder)) {
        TraceLog("DeleteLogData: refused for '" + entry + "' in '" + logFolder + "'", 1);
        return false;
    }
    const std::string pattern = HourPattern(entry);
    const std::string data = JoinPath(logFolder, "DATA");
    bool ok = true;
    const auto deleteIn = [&](const std::string& folder) {
        if (const int32_t number = DeleteHourFiles(logFolder, folder, pattern)) {
            log("Cannot delete one of the Data Files for " + entry + std::to_string(number));
            ok = false;
        }
    };
    deleteIn(data);
    if (yield) {
        yield();
    }
    deleteIn(JoinPath(data, "DAB"));
    if (ok) {
        log("Deleted Data File Group " + entry);
    }
    return ok;
}

void DeleteEmptyAudioFolders(const std::string& logFolder, int32_t today) {
    if (!IsUsableLogFolder(logFolder)) {
        return;
    }
    const std::string audio = JoinPath(logFolder, "AUDIO");
    EntryKind kind;
    std::vector<FolderEntry> days;
    if (!platform::EntryKindOf(audio, kind) || kind != EntryKind::Folder ||
        platform::ListMatching(audio, "*.*", days) != 0) {
        return;
    }
    for (const FolderEntry& day : days) {
        if (day.kind != EntryKind::Folder || !IsDayFolderName(day.name) || Val(day.name) >= today) {
            continue;
        }
        const std::string folder = JoinPath(audio, day.name);
        std::vector<FolderEntry> inside;
        if (platform::ListMatching(folder, "*.*", inside) == 0 && inside.empty()) {
            // rmdir removes only an empty folder and never a link.
            ::rmdir(folder.c_str());
        }
    }
}

}  // namespace corvane
