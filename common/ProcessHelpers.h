// The operating-system version record, starting programs and finding running programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

struct OSVersionInfo {
    int32_t dwOSVersionInfoSize = 148;
    int32_t dwMajorVersion = 0;
    int32_t dwMinorVersion = 0;
    int32_t dwBuildNumber = 0;
    int32_t dwPlatformId = 0;  // 2: the NT family, which this system always is
    std::string szCSDVersion;  // here the kernel's release text
};

// The process-wide version record; ReadOSVersion fills it from the running kernel.
const OSVersionInfo& OSVersion();
void ReadOSVersion();

struct ProcessInformation {
    int32_t hProcess = 0;  // handles do not exist here and stay 0
    int32_t hThread = 0;
    int32_t dwProcessId = 0;
    int32_t dwThreadId = 0;
};

// Creation flag: the program runs at idle priority (nice 19).
inline constexpr int32_t IDLE_PRIORITY_CLASS = 0x40;

// Wait modes of RunProgramAndWait.
namespace waitmode {
inline constexpr int16_t NoWait = 0;
inline constexpr int16_t UntilEndPolling = -1;  // yields to the event loop between polls
inline constexpr int16_t UntilEnd = 9999;       // blocks until it ends
}  // namespace waitmode

// Starts the program (its path as given, never searched for) with each argument as one
// element, never through a shell. Other non-zero wait modes (wait until the program is idle for
// input) return once it has started. The show-window code has no meaning here. Returns 1 when
// it started, else 0; the child is reaped when it ends, whatever the wait mode.
int32_t RunProgramAndWait(const std::string& program, const std::vector<std::string>& arguments,
                          int32_t creationFlags, int16_t waitMode, int32_t showWindow,
                          bool inheritHandles, ProcessInformation& info, int32_t pollMs);

// The id of a running process whose program file is <folder>/<name>: the folder compared as it
// is (after resolving links), the name without a ".exe" ending and without regard to case. The
// calling process is skipped unless `includeSelf`. 0 when there is none.
int32_t FindProcessByName(const std::string& folder, const std::string& name, bool includeSelf);

}  // namespace corvane
