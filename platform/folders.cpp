// Folder stand-ins.
#include "platform/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "platform/vberr.h"

namespace corvane::platform {

namespace {

// Picks folder paths from environment variables, counting an empty variable as unset. For settings
// and traces, FirstOf chooses the path and EnsureFolder makes it when missing; the data folder is
// only named. The runtime folder is checked on every call, even when it already existed.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string HomeFolder() {
    std::string home = Env("HOME");
    return home.empty() ? std::string("/tmp") : home;
}

// Creates the folder (and its parents) when missing; a new folder gets `mode`.
std::string EnsureFolder(const std::string& path, mode_t mode) {
    std::error_code ec;
    // An existing folder is returned with its permissions as they are; the mode is applied only to
    // one made here.
    if (std::filesystem::is_directory(path, ec)) {
        return path;
    }
    std::filesystem::create_directories(path, ec);
    if (ec) {
        RaiseErrno(ec.value(), "platform.EnsureFolder", path, true);
    }
    ::chmod(path.c_str(), mode);
    return path;
}

std::string FirstOf(const char* override, const char* xdg, const std::string& fallbackUnderHome) {
    // The override is taken as the whole path, while the XDG variable names a shared base and gets
    // "corvane" added: /x becomes /x/corvane.
    std::string dir = Env(override);
    if (!dir.empty()) {
        return dir;
    }
    dir = Env(xdg);
    if (!dir.empty()) {
        return JoinPath(dir, "corvane");
    }
    return JoinPath(HomeFolder(), fallbackUnderHome);
}

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    if (folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

std::string SettingsFolder() {
    return EnsureFolder(FirstOf("CORVANE_SETTINGS_DIR", "XDG_CONFIG_HOME", ".config/corvane"),
                        0700);
}

std::string TraceFolder() {
    return EnsureFolder(FirstOf("CORVANE_TRACE_DIR", "XDG_STATE_HOME", ".local/state/corvane"),
                        0750);
}

std::string DataFolder() {
    return FirstOf("CORVANE_DATA_DIR", "XDG_DATA_HOME", ".local/share/corvane");
}

std::string ProgramPath() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) {
        return {};
    }
    // readlink writes no closing zero, so the length must come from its result.
    return std::string(buf, static_cast<size_t>(n));
}

std::string ProgramFolder() {
    return std::filesystem::path(ProgramPath()).parent_path().string();
}

std::string RuntimeFolder() {
    std::string base = Env("XDG_RUNTIME_DIR");
    std::string dir =
        base.empty() ? "/tmp/corvane-" + std::to_string(::getuid()) : JoinPath(base, "corvane");
    // A folder left by an earlier call is accepted here, which is why its owner and mode are
    // checked below.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        RaiseErrno(errno, "platform.RuntimeFolder", dir, true);
    }
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link fails the folder test even when it
    // points to a folder.
    if (::lstat(dir.c_str(), &st) != 0) {
        RaiseErrno(errno, "platform.RuntimeFolder", dir, true);
    }
    // The mask 077 covers the group and other bits: 0700 passes, 0750 leaves 050 and is refused.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        RaiseError(vberr::PermissionDenied, "platform.RuntimeFolder",
                   "Runtime folder is not private to this user (" + dir + ")");
    }
    return dir;
}

}  // namespace corvane::platform
