// Processes: programs started with an argument vector (never a shell, never a PATH search),
// children reaped as they end, running programs found by their program files, kernel version.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::platform {

struct SpawnOptions {
    bool idlePriority = false;    // the child runs at nice 19
    bool inheritHandles = false;  // else the child gets only stdin, stdout and stderr
};

// Starts the program at the path as given, with `args` as its arguments (argv[0] is the path).
// Returns the child's id, or 0 with the errno in `err`. Every child is reaped when it ends.
pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                   const SpawnOptions& options, int& err);

// Waits for a child of SpawnProgram to end; a negative timeout waits as long as it takes.
// True when it has ended (`waitStatus`, when given, gets its wait status); true also for an id
// that is not a child of SpawnProgram.
bool WaitForChild(pid_t pid, int timeoutMs, int* waitStatus = nullptr);

struct CommandResult {
    int spawnError = 0;      // errno when the program could not be started
    int exitCode = -1;       // the exit code; -1 when it ended by a signal or did not start
    std::string output;      // what was captured, at most CommandOptions::maxOutput bytes
    bool truncated = false;  // the program wrote more than maxOutput bytes
    bool timedOut = false;   // the program was killed when its time ran out
};

struct CommandOptions {
    size_t maxOutput = 64 * 1024;
    bool withStderr = true;  // else stderr goes to /dev/null and only stdout is captured
    int timeoutMs = -1;      // negative: as long as it takes; else the program is then killed
};

// Runs a program to its end with stdin from /dev/null and its stdout and stderr captured.
CommandResult RunCommand(const std::string& program, const std::vector<std::string>& args);
CommandResult RunCommand(const std::string& program, const std::vector<std::string>& args,
                         const CommandOptions& options);

struct RunningProgram {
    pid_t pid = 0;
    std::string exe;  // the program file; " (deleted)" of a replaced file is dropped
};

// Every process whose program file this user may read, in the order of /proc.
std::vector<RunningProgram> RunningPrograms();

struct KernelVersion {
    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;
    std::string release;  // for example "6.1.0-18-amd64"
};

KernelVersion ReadKernelVersion();

}  // namespace corvane::platform
