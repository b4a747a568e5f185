// What the benchmarks that compare with the ffmpeg command line share: CPU time (user + system)
// of a whole process, ours and a peer's, and the table of figures with their ratio.
#pragma once

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace corvane::bench {

inline constexpr const char* kFfmpeg = "/usr/bin/ffmpeg";

// User and system CPU seconds of this whole process so far, every thread included.
inline double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs a program to its end (no shell, no PATH search); the user and system CPU seconds of the
// whole process, or -1 when it could not run or did not succeed.
inline double RunPeer(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1.0;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1.0;
    }
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The ffmpeg arguments that start every peer run: quiet, overwriting.
inline std::vector<std::string> FfmpegArgs() {
    return {kFfmpeg, "-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
}

// The length of audio of a run: CORVANE_BENCH_SECONDS, else `fallback`; at least `least`.
inline int BenchSeconds(int fallback, int least) {
    const char* text = std::getenv("CORVANE_BENCH_SECONDS");
    const int seconds = text != nullptr ? std::atoi(text) : fallback;
    return seconds >= least ? seconds : fallback;
}

// One line of the comparison: what ran, our CPU seconds, the peer's and the ratio.
struct Comparison {
    std::string what;
    double ours = 0.0;
    double peer = 0.0;
};

inline void PrintComparisons(const char* title, const std::vector<Comparison>& rows,
                             double audioSeconds) {
    std::printf("\n%s\nCPU seconds (user + system, whole processes) for %.0f s of audio\n", title,
                audioSeconds);
    std::printf("%-52s %10s %10s %8s %14s %14s\n", "case", "ours", "ffmpeg", "ratio", "ours s/hour",
                "ffmpeg s/hour");
    for (const Comparison& r : rows) {
        std::printf("%-52s %10.2f %10.2f %8.2f %14.2f %14.2f\n", r.what.c_str(), r.ours, r.peer,
                    r.peer > 0 ? r.ours / r.peer : 0.0, r.ours / audioSeconds * 3600.0,
                    r.peer / audioSeconds * 3600.0);
    }
}

}  // namespace corvane::bench
