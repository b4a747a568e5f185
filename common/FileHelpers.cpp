// Path, probe, temporary-name, whole-file and folder-creation helpers.
#include "common/FileHelpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <random>

#include "common/TraceLog.h"
#include "common/clsQVErr.h"
#include "platform/appinfo.h"
#include "platform/atomicfile.h"
#include "platform/filetree.h"
#include "platform/folders.h"
#include "platform/msgbox.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"

namespace corvane {

namespace {

// Splits paths as text, probes the file system, reserves temporary names, reads and writes whole
// files and creates chains of folders. The splitting functions rest on this search for the last
// separator, and most probes go through StatOf, which answers no for empty and network paths.
// CreateFullPath hands an absolute path to MakeLocalPath, which makes one level at a time and
// stops at the first error number. The one thing kept here between calls is the random generator
// behind temporary names.
size_t LastSeparator(const std::string& path) {
    return path.find_last_of("\\/");
}

bool StatOf(const std::string& path, struct stat& st) {
    return !path.empty() && !IsNetworkPath(path) && ::stat(path.c_str(), &st) == 0;
}

uint16_t RandomTempNumber() {
    // The generator is seeded once, on first use. The cast below keeps 16 bits, 0 to 65535, which
    // fits the four hexadecimal digits of a temporary name.
    static std::mt19937 gen{std::random_device{}()};
    return static_cast<uint16_t>(gen());
}

// Makes one folder level; an existing folder is fine. 0 or the runtime error number.
int32_t MakeFolderLevel(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        // stat follows symbolic links, so a link to a folder passes as a folder; a plain file in
        // the way gives Path not found.
        return S_ISDIR(st.st_mode) ? 0 : vberr::PathNotFound;
    }
    if (::mkdir(path.c_str(), 0777) == 0) {
        return 0;
    }
    // Saved at once, because the stat in the next test can overwrite errno.
    const int err = errno;
    if (err == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return 0;  // made by someone else meanwhile
    }
    return ErrnoToVbError(err, true);
}

int32_t MakeLocalPath(const std::string& path) {
    // Starts behind the leading slash, so the root itself is never made. For "/a//b" the levels
    // are "/a" and "/a//b"; the empty part between the two slashes is skipped by the test slash >
    // pos.
    size_t pos = 1;
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos) {
            slash = path.size();
        }
        if (slash > pos) {
            // Levels are made from the top down, since mkdir needs the parent to exist. Levels
            // made before a failing one stay in place.
            if (int32_t number = MakeFolderLevel(path.substr(0, slash))) {
                return number;
            }
        }
        pos = slash + 1;
    }
    return 0;
}

}  // namespace

bool IsNetworkPath(const std::string& path) {
    return path.rfind("\\\\", 0) == 0;
}

std::string GetFileNameFromPath(const std::string& path) {
    const size_t sep = LastSeparator(path);
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string GetFolderFromPath(const std::string& path) {
    const size_t sep = LastSeparator(path);
    // A path without a separator comes back whole, and "/x" gives an empty string.
    return sep == std::string::npos ? path : path.substr(0, sep);
}

std::string RemoveExtension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    const size_t sep = LastSeparator(name);
    // A dot before the last separator belongs to a folder name: "/a.b/c" stays as it is, while
    // "c.tar.gz" loses only ".gz".
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) {
        return name;
    }
    return name.substr(0, dot);
}

std::string GetFileTitle(const std::string& path) {
    return RemoveExtension(GetFileNameFromPath(path));
}

double GetFileLength(const std::string& path) {
    struct stat st {};
    // Folders and devices give -1 as well, which keeps them apart from an empty file's 0.
    if (!StatOf(path, st) || !S_ISREG(st.st_mode)) {
        return -1.0;
    }
    return static_cast<double>(st.st_size);
}

bool DirectoryExists(const std::string& path) {
    TraceLogEx("Start DirectoryExists", 5, trace::Indent);
    struct stat st {};
    // Any kind of entry counts here; PathExists is the probe that insists on a folder.
    const bool exists = StatOf(path, st);
    TraceLogEx(std::string("End DirectoryExists (") + (exists ? "True" : "False") + ")", 5,
               trace::Outdent);
    return exists;
}

bool PathExists(const std::string& path) {
    struct stat st {};
    return StatOf(path, st) && S_ISDIR(st.st_mode);
}

bool CanOpenFile(const std::string& path) {
    if (path.empty() || IsNetworkPath(path)) {
        return false;
    }
    // O_PATH asks for no access rights, as the check asks.
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    // Asks the open descriptor and not the name again, so the answer is about the very entry that
    // was opened.
    const bool isFile = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    ::close(fd);
    return isFile;
}

bool IsLogFolderPath(const std::string& path) {
    if (path.empty() || path.front() != '/') {
        return false;
    }
    std::error_code ec;
    // Links and dots are resolved in the part of the path that exists, so "/usr/.." comes out as
    // "/" and is refused. A folder that does not exist yet can still pass.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
    return !ec && resolved.lexically_normal() != "/";
}

bool IsWritableLogFolder(const std::string& folder) {
    std::error_code ec;
    // The error_code form gives false for a folder that cannot be examined, where the other form
    // would throw.
    return IsLogFolderPath(folder) && std::filesystem::is_directory(folder, ec);
}

std::string GetWindowsFolderPath() {
    return platform::SettingsFolder();
}

std::string TempPrefix() {
    std::string prefix;
    for (char c : UCase(platform::App().title)) {
        // A title "My Log App" gives "MYL"; a title with fewer than three characters besides
        // blanks gives a shorter prefix.
        if (c != ' ' && prefix.size() < 3) {
            prefix.push_back(c);
        }
    }
    return prefix;
}

std::string MakeTempFileName(const std::string& folder, const std::string& extension) {
    std::string where = folder;
    // "/tmp//" becomes "/tmp"; the size test keeps a lone "/" from turning into the empty string,
    // which would select the system's temporary folder.
    while (where.size() > 1 && (where.back() == '/' || where.back() == '\\')) {
        where.pop_back();
    }
    if (where.empty()) {
        where = platform::SystemTempFolder();
        struct stat st {};
        // The errno of a failed stat, 0 for a folder, or ENOTDIR for anything else. Only the
        // system's folder is checked and reported this way; a failure in a folder the caller named
        // just gives "".
        const int err = ::stat(where.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
        if (err != 0) {
            MsgBox("Error getting a temporary file name :" + std::to_string(err), mb::Critical);
            return {};
        }
    }
    std::string path;
    if (platform::CreateUniqueFile(where, TempPrefix(), extension, RandomTempNumber(), path) != 0) {
        return {};
    }
    return path;
}

int64_t ReadFileBytes(const std::string& path, std::span<uint8_t> buffer) {
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    size_t done = 0;
    // A read may return less than asked, so it repeats until the buffer is full or the file ends:
    // a 300-byte file read into 1000 bytes gives 300.
    while (done < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + done, buffer.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ::close(fd);
            return -2;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return static_cast<int64_t>(done);
}

int64_t WriteFileBytes(const std::string& path, std::span<const uint8_t> buffer) {
    if (path.empty()) {
        return -1;
    }
    const std::string bytes(reinterpret_cast<const char*>(buffer.data()), buffer.size());
    const int err = platform::RewriteFileLocked(
        path, platform::DefaultFileMode(),
        [&](const std::string&, bool) -> std::optional<std::string> { return bytes; });
    if (err == 0) {
        return static_cast<int64_t>(buffer.size());
    }
    // These four errors arise from storing the data (no space, quota, device error, size limit)
    // and give -2; every other error counts as a file that could not be created, -1.
    const bool writeFailed = err == ENOSPC || err == EDQUOT || err == EIO || err == EFBIG;
    return writeFailed ? -2 : -1;
}

bool CreateFullPath(const std::string& path, bool silent) {
    int32_t number = 0;
    return CreateFullPath(path, silent, number);
}

bool CreateFullPath(const std::string& path, bool silent, int32_t& errorNumber) {
    errorNumber = 0;
    if (IsNetworkPath(path)) {
        // A network path is reached here only through its mount point, never by its UNC name.
        errorNumber = vberr::PathNotFound;
        if (!silent) {
            MsgBox("You must manually create the path : " + path, mb::Information);
        }
        return false;
    }
    HourglassScope hourglass;
    // A relative path is refused before any folder is made, because MakeLocalPath takes the first
    // character to be the slash.
    errorNumber = path.empty() || path[0] != '/' ? vberr::PathNotFound : MakeLocalPath(path);
    if (errorNumber != 0 && !silent) {
        clsQVErr err;
        err.LoadInfo(errorNumber, "CreateFullPath", StandardErrorText(errorNumber));
        ReportError("While Attempting to Create Directories on Destination Drive.", errorNumber,
                    false, err);
    }
    return errorNumber == 0;
}

}  // namespace corvane
