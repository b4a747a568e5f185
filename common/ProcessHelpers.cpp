// Version record, program start and program search on the platform's process layer.
#include "common/ProcessHelpers.h"

#include <unistd.h>

#include <QCoreApplication>
#include <filesystem>

#include "common/FileHelpers.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/vbstr.h"

namespace corvane {

namespace {

// The one record behind OSVersion and ReadOSVersion. It is built on the first call, so its version
// fields stay 0 until ReadOSVersion has run.
OSVersionInfo& VersionRecord() {
    static OSVersionInfo record;
    return record;
}

std::string WithoutExeEnding(const std::string& name) {
    const std::string trimmed = Trim(name);
    // Only a name longer than the ending is cut: "Player.EXE" gives "Player", while ".exe" alone
    // stays whole and never becomes an empty name.
    if (trimmed.size() > 4 && EqualsNoCase(trimmed.substr(trimmed.size() - 4), ".exe")) {
        return trimmed.substr(0, trimmed.size() - 4);
    }
    return trimmed;
}

// Resolves links so that two spellings of a folder compare equal. A folder that cannot be resolved
// is no error: its text without trailing separators is used. A lone "/" is kept.
std::string CanonicalFolder(const std::string& folder) {
    std::string clean = folder;
    while (clean.size() > 1 && (clean.back() == '/' || clean.back() == '\\')) {
        clean.pop_back();
    }
    std::error_code ec;
    const auto canonical = std::filesystem::canonical(clean, ec);
    return ec ? clean : canonical.string();
}

}  // namespace

const OSVersionInfo& OSVersion() {
    return VersionRecord();
}

void ReadOSVersion() {
    const platform::KernelVersion kernel = platform::ReadKernelVersion();
    OSVersionInfo& record = VersionRecord();
    record.dwMajorVersion = kernel.major;
    record.dwMinorVersion = kernel.minor;
    record.dwBuildNumber = kernel.patch;
    record.dwPlatformId = 2;
    record.szCSDVersion = kernel.release;
}

int32_t RunProgramAndWait(const std::string& program, const std::vector<std::string>& arguments,
                          int32_t creationFlags, int16_t waitMode, int32_t /*showWindow*/,
                          bool inheritHandles, ProcessInformation& info, int32_t pollMs) {
    HourglassScope hourglass;
    // Cleared before the start, so a failed start leaves no ids of an earlier program behind.
    info = ProcessInformation{};
    platform::SpawnOptions options;
    options.idlePriority = (creationFlags & IDLE_PRIORITY_CLASS) != 0;
    options.inheritHandles = inheritHandles;
    int err = 0;
    const pid_t pid = platform::SpawnProgram(program, arguments, options, err);
    if (pid == 0) {
        return 0;
    }
    info.dwProcessId = static_cast<int32_t>(pid);
    info.dwThreadId = static_cast<int32_t>(pid);
    if (waitMode == waitmode::UntilEndPolling) {
        // The interval must be positive, because -1 makes WaitForChild wait without limit, as the
        // UntilEnd branch below uses it, and the event loop would then get no turn.
        const int interval = pollMs > 0 ? pollMs : 1;
        while (!platform::WaitForChild(pid, interval)) {
            // Event handlers run here, so other code of the program may be entered while this call
            // is still waiting.
            QCoreApplication::processEvents();
        }
    } else if (waitMode == waitmode::UntilEnd) {
        platform::WaitForChild(pid, -1);
    }
    return 1;
}

// Both names go through WithoutExeEnding, so "Server.exe" finds a program file named "server".
// With several matches the first one in the order of RunningPrograms is returned.
int32_t FindProcessByName(const std::string& folder, const std::string& name, bool includeSelf) {
    const std::string wantedFolder = CanonicalFolder(folder);
    const std::string wantedName = WithoutExeEnding(name);
    const pid_t self = ::getpid();
    for (const platform::RunningProgram& p : platform::RunningPrograms()) {
        if (!includeSelf && p.pid == self) {
            continue;
        }
        if (GetFolderFromPath(p.exe) == wantedFolder &&
            EqualsNoCase(WithoutExeEnding(GetFileNameFromPath(p.exe)), wantedName)) {
            return static_cast<int32_t>(p.pid);
        }
    }
    return 0;
}

}  // namespace corvane
