// Process start with posix_spawn, reaping threads, /proc scans and the kernel version.
#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

// Starts programs with posix_spawn and tracks their end. SpawnProgram and RunCommand share the
// same path: a SpawnSetup describes the child, Spawn starts it, and StartReaper enters it in a
// process-wide table and gives it a waiting thread. That thread alone calls waitpid; others learn
// of the end through the ChildState it fills in. The last two functions stand apart and read the
// running programs and the kernel version from the system.
extern char** environ;

namespace corvane::platform {

namespace {

// Shared by the reaper thread and those who wait. The mutex guards done and status, and status has
// a meaning once done is true.
struct ChildState {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    int status = 0;
};

// The children of this process that SpawnProgram started: the few that ended are kept for
// their status until the table grows.
struct ChildTable {
    std::mutex mutex;
    std::map<pid_t, std::shared_ptr<ChildState>> children;
};

ChildTable& Children() {
    static ChildTable table;
    return table;
}

void PruneEnded(ChildTable& table) {
    // Below 64 entries ended children stay, so a late WaitForChild can still get their status.
    // After an entry is dropped, WaitForChild reports the child as ended but leaves the status
    // untouched.
    if (table.children.size() < 64) {
        return;
    }
    for (auto it = table.children.begin(); it != table.children.end();) {
        std::lock_guard<std::mutex> lock(it->second->mutex);
        it = it->second->done ? table.children.erase(it) : std::next(it);
    }
}

// One thread per child waits for it, so that no child is left as a zombie.
std::shared_ptr<ChildState> StartReaper(pid_t pid) {
    auto state = std::make_shared<ChildState>();
    {
        ChildTable& table = Children();
        std::lock_guard<std::mutex> lock(table.mutex);
        PruneEnded(table);
        // Entered before the reaper starts. The system cannot reuse a pid until waitpid has
        // collected the child, so an older entry under this number belongs to a child already gone
        // and can be replaced.
        table.children[pid] = state;
    }
    // The thread holds its own reference to the state, which therefore outlives removal from the
    // table.
    std::thread([pid, state] {
        int status = 0;
        pid_t r;
        do {
            r = ::waitpid(pid, &status, 0);
        } while (r < 0 && errno == EINTR);
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            // Set under the mutex, so a waiter cannot test done, miss the change and then sleep
            // through the notification. A waitpid failure other than an interruption also gets
            // here, which keeps waiters from hanging.
            state->done = true;
            state->status = status;
        }
        state->ended.notify_all();
    }).detach();
    return state;
}

std::shared_ptr<ChildState> FindChild(pid_t pid) {
    ChildTable& table = Children();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.children.find(pid);
    return it == table.children.end() ? nullptr : it->second;
}

// A negative timeout waits without limit and 0 just looks. The result tells whether the child has
// ended, and waitStatus is written only then. It is the raw waitpid status, to be read with
// WIFEXITED and its companions.
bool WaitState(ChildState& state, int timeoutMs, int* waitStatus) {
    std::unique_lock<std::mutex> lock(state.mutex);
    if (timeoutMs < 0) {
        state.ended.wait(lock, [&] { return state.done; });
    } else {
        state.ended.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return state.done; });
    }
    if (state.done && waitStatus != nullptr) {
        *waitStatus = state.status;
    }
    return state.done;
}

// posix_spawn's attributes and file actions for one start.
class SpawnSetup {
  public:
    SpawnSetup() {
        ::posix_spawnattr_init(&attr_);
        ::posix_spawn_file_actions_init(&actions_);
        // The child starts with no blocked signals and the usual signal actions.
        sigset_t none;
        sigemptyset(&none);
        ::posix_spawnattr_setsigmask(&attr_, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        // An ignored signal stays ignored across exec, so a child of a process that ignores
        // SIGPIPE would inherit that without this list.
        for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1, SIGUSR2}) {
            sigaddset(&defaults, sig);
        }
        ::posix_spawnattr_setsigdefault(&attr_, &defaults);
        ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attr_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t* actions() { return &actions_; }
    const posix_spawnattr_t* attr() const { return &attr_; }

  private:
    posix_spawnattr_t attr_;
    posix_spawn_file_actions_t actions_;
};

// Returns 0 or an error number, as posix_spawn does, without using errno. The program is a path
// and is not searched for in PATH. It also becomes argv[0], and the argument pointers refer to the
// caller's strings, which must last through the call.
int Spawn(const std::string& program, const std::vector<std::string>& args, bool idle,
          SpawnSetup& setup, pid_t& pid) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    auto start = [&] {
        return ::posix_spawn(&pid, program.c_str(), setup.actions(), setup.attr(), argv.data(),
                             environ);
    };
    if (!idle) {
        return start();
    }
    // The niceness of a Linux thread passes to the processes it starts: a short-lived thread
    // lowers its own priority and starts the child, so this process keeps its own.
    int rc = 0;
    std::thread starter([&] {
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
        rc = start();
    });
    // rc and pid are written by the starter thread and may be read only after this join.
    starter.join();
    return rc;
}

std::string ReadLink(const std::string& path) {
    char buf[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length. A
    // failure gives an empty string.
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

}  // namespace

// Returns the pid, or 0 with the reason in err. The child is reaped whether or not anyone calls
// WaitForChild.
pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                   const SpawnOptions& options, int& err) {
    err = 0;
    if (program.empty()) {
        err = ENOENT;
        return 0;
    }
    SpawnSetup setup;
    // The child keeps standard input, output and error; descriptors from 3 up are closed in it.
    if (!options.inheritHandles) {
        ::posix_spawn_file_actions_addclosefrom_np(setup.actions(), 3);
    }
    pid_t pid = 0;
    err = Spawn(program, args, options.idlePriority, setup, pid);
    if (err != 0) {
        return 0;
    }
    StartReaper(pid);
    return pid;
}

bool WaitForChild(pid_t pid, int timeoutMs, int* waitStatus) {
    const auto state = FindChild(pid);
    // A pid missing from the table counts as ended.
    return state == nullptr || WaitState(*state, timeoutMs, waitStatus);
}

CommandResult RunCommand(const std::string& program, const std::vector<std::string>& args) {
    return RunCommand(program, args, CommandOptions{});
}

CommandResult RunCommand(const std::string& program, const std::vector<std::string>& args,
                         const CommandOptions& options) {
    CommandResult result;
    int fds[2];
    // Close-on-exec keeps the pipe out of programs started by other threads meanwhile. A stray
    // copy of the write end would hold back the end of the output.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        result.spawnError = errno;
        return result;
    }
    SpawnSetup setup;
    ::posix_spawn_file_actions_addopen(setup.actions(), 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(setup.actions(), fds[1], 1);
    // File actions run in the order they are added: the pipe must be copied to 1, and to 2 if
    // wanted, before everything from 3 up is closed.
    if (options.withStderr) {
        ::posix_spawn_file_actions_adddup2(setup.actions(), fds[1], 2);
    } else {
        ::posix_spawn_file_actions_addopen(setup.actions(), 2, "/dev/null", O_WRONLY, 0);
    }
    ::posix_spawn_file_actions_addclosefrom_np(setup.actions(), 3);
    pid_t pid = 0;
    // The write end is closed here right after the start, successful or not. While this process
    // held it, read would not report the end of the output.
    result.spawnError = program.empty() ? ENOENT : Spawn(program, args, false, setup, pid);
    ::close(fds[1]);
    if (result.spawnError != 0) {
        ::close(fds[0]);
        return result;
    }
    const auto state = StartReaper(pid);
    // One deadline covers both reading and waiting for the exit, so a child that trickles output
    // cannot extend its time.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeoutMs);
    char buf[4096];
    for (;;) {
        if (options.timeoutMs >= 0) {
            // Worked out anew on each round, also after an interruption. Fractions are cut off:
            // 0.4 ms left becomes 0 and counts as expired.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd pfd{fds[0], POLLIN, 0};
            const int ready =
                left.count() > 0 ? ::poll(&pfd, 1, static_cast<int>(left.count())) : 0;
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready == 0) {
                ::kill(pid, SIGKILL);
                result.timedOut = true;
                break;
            }
        }
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero means that the last write end is closed, including copies held by the child's own
        // children.
        if (n <= 0) {
            break;
        }
        // Reading goes on after the limit so that the child does not block on a full pipe. With a
        // limit of 10000, two reads of 4096 leave room for 1808; a third adds that much and sets
        // truncated.
        const size_t room = options.maxOutput - result.output.size();
        if (static_cast<size_t>(n) > room) {
            result.truncated = true;
        }
        result.output.append(buf, std::min(room, static_cast<size_t>(n)));
    }
    ::close(fds[0]);
    int status = 0;
    // A child can close its output and keep running, so it gets the rest of the time to exit.
    if (options.timeoutMs >= 0 && !result.timedOut) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Held at 0 or more because WaitState takes a negative number as no limit.
        if (!WaitState(*state, static_cast<int>(std::max<int64_t>(left.count(), 0)), &status)) {
            ::kill(pid, SIGKILL);
            result.timedOut = true;
        }
    }
    WaitState(*state, -1, &status);
    // -1 stands for a child ended by a signal or by the timeout.
    result.exitCode = WIFEXITED(status) && !result.timedOut ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<RunningProgram> RunningPrograms() {
    std::vector<RunningProgram> programs;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return programs;
    }
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Process directories have purely numeric names; "self" parses to 0 and is skipped.
        if (pid <= 0 || *end != '\0') {
            continue;
        }
        std::string exe = ReadLink("/proc/" + std::string(entry->d_name) + "/exe");
        // Linux adds this suffix once the program's file has been removed or replaced. Without it
        // the path still matches the one the program was started from.
        const std::string deleted = " (deleted)";
        if (exe.size() > deleted.size() &&
            exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0) {
            exe.resize(exe.size() - deleted.size());
        }
        // Empty when the process has ended since the listing or its link cannot be read.
        if (!exe.empty()) {
            programs.push_back({static_cast<pid_t>(pid), exe});
        }
    }
    ::closedir(proc);
    return programs;
}

KernelVersion ReadKernelVersion() {
    KernelVersion version;
    struct utsname uts {};
    if (::uname(&uts) != 0) {
        return version;
    }
    version.release = uts.release;
    const char* p = uts.release;
    int32_t* parts[] = {&version.major, &version.minor, &version.patch};
    for (int32_t* part : parts) {
        char* end = nullptr;
        *part = static_cast<int32_t>(std::strtol(p, &end, 10));
        // Stops at the first number not followed by a dot: "6.8.0-45-generic" gives 6, 8 and 0,
        // while "6.8-rc1" stops after 8 and patch keeps its initial value.
        if (end == p || *end != '.') {
            break;
        }
        p = end + 1;
    }
    return version;
}

}  // namespace corvane::platform
