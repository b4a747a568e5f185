// Tests of the version record, RunProgramAndWait and FindProcessByName.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/ProcessHelpers.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Starts real child processes and checks how they are launched, awaited and found by name.
// MakeScript creates the folders, writes a shell script and marks it executable, so a test can see
// from the script's output which arguments arrived. The wait modes differ in when the call
// returns, and a child started without waiting has to be waited for before its output is read.
std::string MakeScript(const std::string& path, const std::string& body) {
    fs::create_directories(fs::path(path).parent_path());
    WriteFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path;
}

TEST(OSVersion, IsTheNtFamilyWithTheKernelsNumbers) {
    ReadOSVersion();
    EXPECT_EQ(OSVersion().dwPlatformId, 2);
    // 148 is the size of the Windows version record: five 4-byte fields and 128 characters of
    // service pack text.
    EXPECT_EQ(OSVersion().dwOSVersionInfoSize, 148);
    EXPECT_GT(OSVersion().dwMajorVersion, 2);
    EXPECT_FALSE(OSVersion().szCSDVersion.empty());
}

TEST(RunProgramAndWait, ArgumentsWithBlanksReachTheProgramWhole) {
    TempDir dir;
    const std::string out = dir.file("out.txt");
    // The script writes each argument followed by a bar into the file named by the first one. An
    // argument split at its blank would show up as an extra bar.
    const std::string prog =
        MakeScript(dir.file("Program Files/Corvane/purgel"), "printf '%s|' \"$@\" > \"$1\"\n");
    ProcessInformation info;
    EXPECT_EQ(RunProgramAndWait(prog, {out, "/home/x/settings folder/halvard.ini"}, 0,
                                waitmode::UntilEnd, 4, false, info, 1000),
              1);
    EXPECT_NE(info.dwProcessId, 0);
    // After a completed wait the process id stays for the caller, but the handle is already
    // cleared.
    EXPECT_EQ(info.hProcess, 0);
    EXPECT_EQ(ReadFile(out), out + "|/home/x/settings folder/halvard.ini|");

    // Polling mode lets the event loop run while it waits.
    fs::remove(out);
    // The output file was removed first, so the text read below can only come from this run.
    EXPECT_EQ(RunProgramAndWait(prog, {out, "second"}, IDLE_PRIORITY_CLASS,
                                waitmode::UntilEndPolling, 0, false, info, 5),
              1);
    EXPECT_EQ(ReadFile(out), out + "|second|");

    // No wait: the call returns at once and the child is still reaped when it ends.
    fs::remove(out);
    EXPECT_EQ(RunProgramAndWait(prog, {out, "third"}, 0, waitmode::NoWait, 0, false, info, 0), 1);
    int status = -1;
    ASSERT_TRUE(platform::WaitForChild(info.dwProcessId, -1, &status));
    EXPECT_EQ(ReadFile(out), out + "|third|");
    // A child that ended but was not reaped keeps its entry under /proc, so the missing entry
    // proves the reaping.
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(info.dwProcessId)));
}

TEST(RunProgramAndWait, FailsForAProgramThatCannotStart) {
    TempDir dir;
    ProcessInformation info;
    // The preset id shows that a failed start clears the record and leaves no stale process id
    // behind.
    info.dwProcessId = 99;
    EXPECT_EQ(RunProgramAndWait(dir.file("missing"), {}, 0, waitmode::UntilEnd, 0, false, info, 0),
              0);
    EXPECT_EQ(info.dwProcessId, 0);
    WriteFile(dir.file("not-executable"), "#!/bin/sh\n");
    EXPECT_EQ(RunProgramAndWait(dir.file("not-executable"), {}, 0, 0, 0, false, info, 0), 0);
    // A bare name is not looked up in PATH, so even "sh" fails without its folder.
    EXPECT_EQ(RunProgramAndWait("sh", {"-c", "true"}, 0, 0, 0, false, info, 0), 0);
}

TEST(FindProcessByName, FindsTheProgramFileIgnoringCaseAndExe) {
    TempDir dir;
    const std::string folder = dir.file("Corvane Server");
    fs::create_directories(folder);
    const std::string prog = folder + "/Purgel";
    // A copied binary runs under its own path, whereas a script's process would show the shell as
    // its program file.
    fs::copy_file(fs::canonical("/bin/sleep"), prog);
    ProcessInformation info;
    // The program sleeps for 600 seconds, long enough to be running during all the lookups below.
    ASSERT_EQ(RunProgramAndWait(prog, {"600"}, IDLE_PRIORITY_CLASS, 0, 4, false, info, 1000), 1);
    const int32_t pid = info.dwProcessId;

    EXPECT_EQ(FindProcessByName(folder, "purgel.exe", false), pid);
    EXPECT_EQ(FindProcessByName(folder + "/", "PURGEL.EXE", false), pid);
    EXPECT_EQ(FindProcessByName(folder, "Purgel", true), pid);
    // The folder has to be the program's own; a parent folder does not match.
    EXPECT_EQ(FindProcessByName(dir.path(), "purgel.exe", false), 0);
    EXPECT_EQ(FindProcessByName(folder, "halvard.exe", false), 0);

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    // The child must be gone and reaped before the last lookup, or its id could still be found.
    ASSERT_TRUE(platform::WaitForChild(pid, -1));
    EXPECT_EQ(FindProcessByName(folder, "purgel.exe", false), 0);
}

TEST(FindProcessByName, SkipsTheCallerUnlessAsked) {
    const std::string folder = platform::ProgramFolder();
    const std::string name = fs::path(platform::ProgramPath()).filename().string() + ".exe";
    // Other copies of this test program may run at the same time; the caller is never found.
    EXPECT_NE(FindProcessByName(folder, name, false), ::getpid());
    // The caller itself matches here, so some id must be found. It is not compared with getpid
    // because another running copy may be found first.
    EXPECT_NE(FindProcessByName(folder, name, true), 0);
}

}  // namespace
}  // namespace corvane
