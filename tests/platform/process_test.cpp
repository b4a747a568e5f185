// Tests of program start (argument vectors, no shell, idle priority, reaping), the running
// program list and the user-share command.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/folders.h"
#include "platform/process.h"
#include "platform/usershare.h"
#include "tests/support/testsupport.h"

namespace corvane::platform {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// A small program (a script run by its #! line) in a folder with a blank in its name.
std::string MakeScript(const TempDir& dir, const std::string& name, const std::string& body) {
    const std::string folder = dir.file("my programs");
    // An existing folder is no error here, so a test can put several scripts in one TempDir.
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name;
    // The kernel needs the #! line to start a text file directly, without a shell being asked to
    // run it.
    WriteFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path;
}

// The nice value (field 19) of a /proc/<pid>/stat text.
int NiceOf(const std::string& stat) {
    // Field 2 is the program name in parentheses and may itself hold blanks or parentheses, so
    // counting starts after the last ")". Skipping it and one blank leaves field 3 in front: "12
    // (a b) S 1" becomes "S 1".
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    // The counter carries the field's number in the file: the first read yields field 3, and after
    // the 17th `field` holds number 19.
    for (int i = 3; i <= 19; ++i) {
        rest >> field;
    }
    return std::stoi(field);
}

// The script prints its arguments in brackets, one to a line, so a split, joined or dropped
// argument shows at once. The output path travels in the environment and stays out of the list
// under test.
TEST(Spawn, PassesEachArgumentAsOneElementWithoutAShell) {
    TempDir dir;
    const std::string out = dir.file("args.txt");
    const std::string prog = MakeScript(
        dir, "echo args", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$OUT\"\n");
    ::setenv("OUT", out.c_str(), 1);
    int err = 0;
    // A shell would split the first argument at its blanks, run the second, lose the empty third
    // if unquoted and expand the fourth to file names.
    const pid_t pid = SpawnProgram(
        prog, {"C:\\path with blanks\\halvard.ini", "$(touch pwned); rm -rf x", "", "*"}, {}, err);
    ASSERT_NE(pid, 0) << err;
    int status = -1;
    // Waiting for the end comes first, as the script may still be writing the file until then. A
    // timeout of -1 waits without limit.
    ASSERT_TRUE(WaitForChild(pid, -1, &status));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(ReadFile(out),
              "[C:\\path with blanks\\halvard.ini]\n[$(touch pwned); rm -rf x]\n[]\n[*]\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    ::unsetenv("OUT");
}

TEST(Spawn, NeverSearchesThePath) {
    int err = 0;
    // "true" is normally found through PATH, so a search would start it. The result 0 means no
    // child was made, and the reason comes back in err.
    EXPECT_EQ(SpawnProgram("true", {}, {}, err), 0);
    EXPECT_EQ(err, ENOENT);
    // For an empty name just the failure is checked, not the error number.
    EXPECT_EQ(SpawnProgram("", {}, {}, err), 0);
    EXPECT_EQ(SpawnProgram("/nonexistent/program", {}, {}, err), 0);
    EXPECT_EQ(err, ENOENT);
}

TEST(Spawn, IdlePriorityIsNice19ForTheChildOnly) {
    TempDir dir;
    const std::string out = dir.file("stat.txt");
    // Here /proc/self is the cat process, which inherits its nice value from the shell that was
    // spawned.
    const std::string prog = MakeScript(dir, "stat", "cat /proc/self/stat > \"$1\"\n");
    // The test may itself run at a raised nice value, so later checks compare with this reading
    // and not with 0.
    const int own = NiceOf(ReadFile("/proc/self/stat"));
    int err = 0;
    SpawnOptions idle;
    idle.idlePriority = true;
    pid_t pid = SpawnProgram(prog, {out}, idle, err);
    ASSERT_NE(pid, 0) << err;
    ASSERT_TRUE(WaitForChild(pid, -1));
    EXPECT_EQ(NiceOf(ReadFile(out)), 19);
    // The priority has to be set in the child alone: a process without privileges generally cannot
    // lower its nice value again.
    EXPECT_EQ(NiceOf(ReadFile("/proc/self/stat")), own);

    // Without the option the child keeps the parent's value. The script's ">" empties the file
    // first, so the 19 of the earlier run cannot be read again.
    pid = SpawnProgram(prog, {out}, {}, err);
    ASSERT_NE(pid, 0) << err;
    ASSERT_TRUE(WaitForChild(pid, -1));
    EXPECT_EQ(NiceOf(ReadFile(out)), own);
}

TEST(Spawn, ChildrenAreReapedAndFoundByTheirProgramFile) {
    TempDir dir;
    // With exec the sleep takes over the script's process id, so the signal below reaches it
    // directly and no second process stays behind.
    const std::string prog = MakeScript(dir, "sleeper", "exec sleep 600\n");
    int err = 0;
    const pid_t pid = SpawnProgram(prog, {}, {}, err);
    ASSERT_NE(pid, 0) << err;
    // The script replaces itself with sleep, so its program file is the sleep program's.
    EXPECT_FALSE(WaitForChild(pid, 0));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    // The status must tell an end by signal from a normal exit; a timeout of 0 above merely looked
    // whether the child had ended.
    ASSERT_TRUE(WaitForChild(pid, -1, &status));
    EXPECT_TRUE(WIFSIGNALED(status));
    // Reaped: no zombie is left under that id.
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid)));

    // Only the test's own process is looked up: it has to be in the list under its id and with the
    // right program file.
    bool foundSelf = false;
    for (const RunningProgram& p : RunningPrograms()) {
        if (p.pid == ::getpid()) {
            foundSelf = p.exe == ProgramPath();
        }
    }
    EXPECT_TRUE(foundSelf);
}

TEST(RunCommand, CapturesOutputAndExitCode) {
    TempDir dir;
    const std::string prog = MakeScript(dir, "talk", "echo out; echo err >&2; exit 3\n");
    const CommandResult r = RunCommand(prog, {});
    EXPECT_EQ(r.spawnError, 0);
    EXPECT_EQ(r.exitCode, 3);
    // Both streams land in one text, in the order in which the script wrote them.
    EXPECT_EQ(r.output, "out\nerr\n");
    // A program that cannot be started is reported through spawnError as an errno value, apart
    // from exit codes.
    EXPECT_EQ(RunCommand(dir.file("none"), {}).spawnError, ENOENT);
}

TEST(RunCommand, OptionsLimitWhatIsCapturedAndHowLongItRuns) {
    TempDir dir;
    const std::string talk = MakeScript(dir, "talk", "echo out; echo err >&2; echo more\n");
    CommandOptions stdoutOnly;
    stdoutOnly.withStderr = false;
    CommandResult r = RunCommand(talk, {}, stdoutOnly);
    EXPECT_EQ(r.output, "out\nmore\n");
    EXPECT_FALSE(r.truncated);
    EXPECT_EQ(r.exitCode, 0);

    CommandOptions small;
    // The script writes 13 bytes on both streams together. Five of them are "out\n" and the first
    // letter of "err", and `truncated` says that more was there.
    small.maxOutput = 5;
    r = RunCommand(talk, {}, small);
    EXPECT_EQ(r.output, "out\ne");
    EXPECT_TRUE(r.truncated);

    // A program that outlives its time is killed and reported, with or without output open.
    int n = 0;
    // The second script closes its output at once but runs on, so the time limit has to cover the
    // wait for the exit as well as the reading.
    for (const char* body : {"exec sleep 600\n", "exec sleep 600 >/dev/null\n"}) {
        const std::string sleeper = MakeScript(dir, "sleeper" + std::to_string(++n), body);
        CommandOptions brief;
        brief.withStderr = false;
        brief.timeoutMs = 50;
        r = RunCommand(sleeper, {}, brief);
        EXPECT_TRUE(r.timedOut) << body;
        // A killed program has no exit code of its own; -1 stands in for it.
        EXPECT_EQ(r.exitCode, -1) << body;
    }
}

TEST(KernelVersion, ReadsTheRelease) {
    const KernelVersion v = ReadKernelVersion();
    EXPECT_GT(v.major, 2);
    EXPECT_FALSE(v.release.empty());
    // Searching backwards from position 0 can match only at the start, so the release must begin
    // with the two numbers, as "6.1.0" does for 6 and 1.
    EXPECT_EQ(v.release.rfind(std::to_string(v.major) + "." + std::to_string(v.minor), 0), 0u);
}

TEST(UserShare, NamesAndAccessLists) {
    struct Case {
        const char* name;
        bool ok;
    } names[] = {{"Comments", true}, {"Log 1", true},  {"Corvane_Logs$", true}, {"", false},
                 {"-h", false},      {" lead", false}, {"trail ", false},       {"a/b", false},
                 {"a;b", false},     {"a\nb", false},  {"x%y", false},          {"a\"b", false}};
    // Among the refused names, "-h" could be taken for an option on the net command line, and "%"
    // introduces variables in Samba's settings. A blank is fine inside a name but not at either
    // end.
    for (const auto& c : names) {
        EXPECT_EQ(IsValidShareName(c.name), c.ok) << c.name;
    }
    EXPECT_FALSE(IsValidShareName(std::string(81, 'a')));
    // An access list is made of name:letter entries joined by commas, the letter in either case.
    // Refused below are a missing letter, two letters, an empty entry after a comma and an empty
    // name.
    EXPECT_TRUE(IsValidShareAcl("Everyone:R"));
    EXPECT_TRUE(IsValidShareAcl("DOMAIN\\user:F,Everyone:r"));
    EXPECT_FALSE(IsValidShareAcl(""));
    EXPECT_FALSE(IsValidShareAcl("Everyone"));
    EXPECT_FALSE(IsValidShareAcl("Everyone:RW"));
    EXPECT_FALSE(IsValidShareAcl("Everyone:R,"));
    EXPECT_FALSE(IsValidShareAcl(":R"));
}

TEST(UserShare, RunsNetWithAnArgumentVectorAndReadsItsFailures) {
    TempDir dir;
    const std::string log = dir.file("net-args.txt");
    ::setenv("NETLOG", log.c_str(), 1);
    const std::string ok = MakeScript(
        dir, "net-ok", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$NETLOG\"\n");
    UserShareRequest req;
    req.name = "Comments";
    req.folder = dir.path();
    // The line break must not reach net: CR and LF each become a blank, hence the two blanks
    // before the X in the log.
    req.comment = "Corvane Comments Share\r\nX";
    req.netProgram = ok;
    EXPECT_EQ(AddUserShare(req), shareresult::Ok);
    // The log fixes the order of the arguments. The request sets no access list, so Everyone:R is
    // the default.
    EXPECT_EQ(ReadFile(log), "[usershare]\n[add]\n[Comments]\n[" + dir.path() +
                                 "]\n[Corvane Comments Share  X]\n[Everyone:R]\n[guest_ok=n]\n");
    ::unsetenv("NETLOG");

    // The scripts all exit with 255, so the result can only come from the message. The first one
    // writes to standard output and the others to standard error, which means both have to be
    // read.
    struct Case {
        const char* script;
        int32_t result;
    } failures[] = {
        {"echo 'net usershare: cannot open usershare directory /var/lib/samba/usershares. Error "
         "No such file or directory'; echo 'Please ask your system administrator to enable user "
         "sharing.'; exit 255\n",
         shareresult::SharesDisabled},
        {"echo 'net usershare add: cannot share path /x as we are restricted to only sharing "
         "directories we own.' >&2; exit 255\n",
         shareresult::AccessDenied},
        {"echo 'something else' >&2; exit 255\n", shareresult::GeneralFailure},
    };
    int i = 0;
    for (const auto& c : failures) {
        req.netProgram = MakeScript(dir, "net-fail" + std::to_string(i++), c.script);
        std::string diagnostic;
        EXPECT_EQ(AddUserShare(req, &diagnostic), c.result) << c.script;
        // The first script prints two lines, yet the diagnostic has to be a single one.
        EXPECT_EQ(diagnostic.find('\n'), std::string::npos);
    }

    req.netProgram = dir.file("no-such-net");
    EXPECT_EQ(AddUserShare(req), shareresult::NoNetCommand);
    // From here net would succeed, so each refusal comes from the checks on the request. Every
    // case first repairs the field that the one before it spoiled; otherwise the earlier error
    // could hide the new one.
    req.netProgram = ok;
    req.name = "bad/name";
    EXPECT_EQ(AddUserShare(req), shareresult::InvalidName);
    req.name = "Comments";
    req.acl = "Everyone";
    EXPECT_EQ(AddUserShare(req), shareresult::InvalidParameter);
    req.acl = kDefaultShareAcl;
    req.folder = dir.file("missing");
    EXPECT_EQ(AddUserShare(req), shareresult::UnknownFolder);
    // A relative folder gets the same result as a missing one.
    req.folder = "relative";
    EXPECT_EQ(AddUserShare(req), shareresult::UnknownFolder);
}

TEST(UserShare, TheFolderOfAShareComesFromNetsInfo) {
    TempDir dir;
    const std::string net = MakeScript(dir, "net-info",
                                       "[ \"$1 $2 $3\" = 'usershare info Corvane' ] || exit 255\n"
                                       "printf '[Corvane]\\npath=/srv/a b\\ncomment=x\\n'\n");
    // The path runs to the end of its line, blank included, without the section name or the
    // comment.
    EXPECT_EQ(UserShareFolder("Corvane", net), "/srv/a b");
    EXPECT_EQ(UserShareFolder("Other", net), "");     // net fails: no such share
    EXPECT_EQ(UserShareFolder("bad/name", net), "");  // never asked
    // A net program that cannot be started gives the same empty text as an unknown share.
    EXPECT_EQ(UserShareFolder("Corvane", dir.file("no-such-net")), "");
}

}  // namespace
}  // namespace corvane::platform
