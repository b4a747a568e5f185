// The migration of an older installation's settings files.
#include "server/IniMigration.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "common/LogFolders.h"
#include "common/ServerSettingsFile.h"
#include "common/ShellFileOps.h"
#include "common/TraceLog.h"
#include "logengine/clsStream.h"
#include "platform/filetree.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/renamefile.h"
#include "platform/vbstr.h"
#include "platform/wildcard.h"

namespace corvane {

namespace {

constexpr const char* kOldStreamsFile = "logs.ini";
constexpr const char* kOldHardwareFile = "hardware.ini";
constexpr size_t kStreamSectionBuffer = 1024;
constexpr size_t kHardwareSectionBuffer = 4096;

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "TRUE" in any letter case gives "1", anything else "0"; a missing key counts as "TRUE".
std::string FlagOfOldEntry(const std::string& section, const char* key, const std::string& file) {
    const std::string value =
        platform::GetPrivateProfileString(section, key, "TRUE", file, kStreamSectionBuffer);
    return UCase(value) == "TRUE" ? "1" : "0";
}

// False, with nothing changed, when the old file's count is not a 16-bit number of logs.
bool MigrateStreams(const std::string& oldFile) {
    const int32_t count = platform::GetPrivateProfileInt("Settings", "count", 0, oldFile);
    if (count < 0 || count > INT16_MAX) {
        TraceLog("Migration: count " + std::to_string(count) + " of " + oldFile + " refused", 5);
        return false;
    }
    platform::DeletePrivateProfileSection("Calibration", kServerSettingsFile);
    platform::WritePrivateProfileString("General", "LogCount", std::to_string(count),
                                        kServerSettingsFile);
    for (int32_t i = 1; i <= count; ++i) {
        const std::string stream = "Stream" + std::to_string(i);
        const std::vector<std::string> lines =
            platform::GetPrivateProfileSection(stream, oldFile, kStreamSectionBuffer);
        if (lines.empty()) {
            continue;
        }
        const std::string log = "Log" + std::to_string(i);
        platform::WritePrivateProfileSection(log, lines, kServerSettingsFile);
        platform::WritePrivateProfileString(
            log, "Autostart", FlagOfOldEntry(stream, "AutoStart", oldFile), kServerSettingsFile);
        platform::WritePrivateProfileString(
            log, "Enabled", FlagOfOldEntry(stream, "Enabled", oldFile), kServerSettingsFile);
    }
    return true;
}

void MigrateHardware(const std::string& oldFile) {
    for (int n = 1; n <= 3; ++n) {
        std::vector<std::string> lines = platform::GetPrivateProfileSection(
            "Hardware Unit " + std::to_string(n), oldFile, kHardwareSectionBuffer);
        const std::string olderLayout = "HardwareUnit" + std::to_string(n);
        const std::vector<std::string> ours = platform::GetPrivateProfileSection(
            olderLayout, kServerSettingsFile, kHardwareSectionBuffer);
        lines.insert(lines.end(), ours.begin(), ours.end());
        if (!lines.empty()) {
            platform::WritePrivateProfileSection("Hardware" + std::to_string(n), lines,
                                                 kServerSettingsFile);
        }
        platform::DeletePrivateProfileSection(olderLayout, kServerSettingsFile);
    }
}

void RenameToBackup(const std::string& file) {
    const int err = platform::RenameNoReplace(file, file + ".bak");
    if (err != 0) {
        TraceLog("Migration: could not rename " + file + " (errno " + std::to_string(err) + ")", 5);
    }
}

// The folders of the server's logs, migrated ones included, as the server settings file gives
// them.
std::vector<std::string> ServerLogFolders() {
    std::vector<std::string> folders;
    const int32_t count =
        platform::GetPrivateProfileInt("General", "LogCount", 0, kServerSettingsFile);
    for (int32_t n = 1; n <= count && n <= INT16_MAX; ++n) {
        const std::string section = "Log" + std::to_string(n);
        if (!platform::GetPrivateProfileSection(section, kServerSettingsFile).empty()) {
            folders.push_back(platform::GetPrivateProfileString(
                section, "LogPath", DefaultLogFolder(n), kServerSettingsFile));
        }
    }
    return folders;
}

// The entries of the old folder to move aside, NUL-separated. An entry that is, holds or lies in
// a log's folder stays where the server records; the old settings files always go, so that the
// migration does not run again. With nothing to spare, every entry goes.
std::string EntriesToMoveAside(const std::string& oldFolder) {
    const std::vector<std::string> logFolders = ServerLogFolders();
    std::vector<platform::FolderEntry> entries;
    platform::ListMatching(oldFolder, "*", entries);
    std::vector<std::string> moved;
    bool spared = false;
    for (const platform::FolderEntry& entry : entries) {
        const std::string path = platform::JoinPath(oldFolder, entry.name);
        const bool settingsFile = entry.name == kOldStreamsFile || entry.name == kOldHardwareFile;
        if (!settingsFile && OverlappingFolder(path, logFolders) >= 0) {
            TraceLog("Migration: " + path + " is or holds a log's folder and stays", 5);
            spared = true;
        } else {
            moved.push_back(entry.name);
        }
    }
    if (!spared) {
        return platform::JoinPath(oldFolder, "*.*");
    }
    std::vector<std::string> paths;
    for (const std::string& name : moved) {
        // A name that reads as a pattern could take a spared entry with it.
        if (platform::HasWildcard(name)) {
            TraceLog("Migration: " + name + " is named like a pattern and stays", 5);
            continue;
        }
        paths.push_back(platform::JoinPath(oldFolder, name));
    }
    return FileList(paths);
}

// Moves the old folder's entries into "<folder>.old", replacing nothing that an earlier move put
// there, and removes the folder once it is empty.
void MoveOldFolderAside(const std::string& oldFolder) {
    const std::string backup = oldFolder + ".old";
    const std::string entries = EntriesToMoveAside(oldFolder);
    ::mkdir(backup.c_str(), 0755);
    if (!entries.empty()) {
        ShellFileCopyMove(entries, backup, "Backing up old settings", nullptr, true, false,
                          ExistingFiles::Keep);
    }
    // An old settings file that the backup holds a file of the same name for stays, renamed as in
    // the program's folder, so that the migration does not run again at the next start.
    for (const char* name : {kOldStreamsFile, kOldHardwareFile}) {
        const std::string kept = platform::JoinPath(oldFolder, name);
        if (IsRegularFile(kept)) {
            RenameToBackup(kept);
        }
    }
    if (::rmdir(oldFolder.c_str()) != 0) {
        TraceLog("Migration: could not remove " + oldFolder, 5);
    }
}

// True when `inner` is `outer` or lies below it.
bool IsWithin(const std::string& inner, const std::string& outer) {
    return FolderLiesWithin(NormalFolder(inner), NormalFolder(outer));
}

}  // namespace

bool IsSameFolder(const std::string& a, const std::string& b) {
    return EqualsNoCase(NormalFolder(a), NormalFolder(b));
}

std::string FindOldFolder(const std::string& configured, const std::string& programFolder) {
    if (configured.empty() || configured.front() != '/') {
        return programFolder;
    }
    const std::string folder = NormalFolder(configured);
    // Its files are moved away and the folder removed: never the root, never a folder that holds
    // the program or the settings, never through a link.
    struct stat st {};
    if (folder == "/" || IsWithin(programFolder, folder) ||
        IsWithin(platform::SettingsFolder(), folder) || ::lstat(folder.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode) || !IsRegularFile(platform::JoinPath(folder, kOldStreamsFile))) {
        return programFolder;
    }
    return folder;
}

void MigrateOldInstallation(const std::string& oldFolder, const std::string& programFolder,
                            bool skipIniMigration) {
    const bool inProgramFolder = IsSameFolder(oldFolder, programFolder);
    const std::string streams = platform::JoinPath(oldFolder, kOldStreamsFile);
    if (!skipIniMigration && IsRegularFile(streams)) {
        TraceLog("Migrating " + streams, 5);
        if (MigrateStreams(streams) && inProgramFolder) {
            RenameToBackup(streams);
        }
    }
    const std::string hardware = platform::JoinPath(oldFolder, kOldHardwareFile);
    if (!skipIniMigration && IsRegularFile(hardware)) {
        TraceLog("Migrating " + hardware, 5);
        MigrateHardware(hardware);
        if (inProgramFolder) {
            RenameToBackup(hardware);
        }
    }
    if (!inProgramFolder) {
        MoveOldFolderAside(oldFolder);
    }
}

}  // namespace corvane
