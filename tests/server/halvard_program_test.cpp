// Tests of the halvard program itself: it records from the test-signal input and, asked by the
// system to end, stops its logs and closes their files before it exits; a fresh installation of
// an ordinary user keeps its logs in that user's data folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "common/RegistryHelpers.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "tests/server/servertest.h"

namespace corvane {
namespace {

class HalvardProgramTest : public test::ServerTest {
  protected:
    ~HalvardProgramTest() override {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            platform::WaitForChild(pid, 5000);
        }
    }
    std::string ServerLog() const {
        std::string all;
        for (const auto& file : std::filesystem::directory_iterator(logs.file("L1/DATA"))) {
            if (file.path().extension() == ".LOG") {
                all += test::ReadFile(file.path().string());
            }
        }
        return all;
    }

    test::TempDir logs;
    pid_t pid = 0;
};

TEST_F(HalvardProgramTest, ATerminationSignalStopsTheLogsBeforeTheProgramEnds) {
    platform::RegKey key;
    ASSERT_EQ(platform::RegCreateKey(platform::HKEY_LOCAL_MACHINE, kProductRegKey, key), 0);
    const std::string tone("corvane-test:tone=1000\0\0", 24);
    ASSERT_EQ(platform::RegSetValue(key, "WaveInDevices", {platform::REG_MULTI_SZ, tone}), 0);
    WriteIni("[General]\r\nLogCount=1\r\n[Log1]\r\nLogPath=" + logs.file("L1") +
             "\r\nSoundCardDevNum=1\r\nEnabled=1\r\nAutostart=1\r\n");
    // A copy in a folder of its own: its files beside the program go there, and no other test's
    // server counts as its second instance.
    const std::string copy = program.file("halvard");
    std::filesystem::copy_file(HALVARD_PROGRAM, copy);
    int err = 0;
    pid = platform::SpawnProgram(copy, {"/IGNOREAUTOLOGON"}, {}, err);
    ASSERT_GT(pid, 0) << err;
    ASSERT_TRUE(test::WaitFor(
        [&] {
            return test::FileExists(logs.file("L1/DATA")) &&
                   ServerLog().find("Corvane Started") != std::string::npos;
        },
        60000));

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(platform::WaitForChild(pid, 60000, &status));
    pid = 0;
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(ServerLog().find("Corvane Stopped"), std::string::npos);
}

// The names of a folder tree, relative to it.
std::vector<std::string> TreeNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        names.push_back(std::filesystem::relative(it->path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> RootNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("/")) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh installation started by a user without privileges (root, where the system lets it
// change to "nobody"): the first log's folder is made in that user's home folder and nothing is
// created anywhere else, the root of the file system included.
TEST_F(HalvardProgramTest, AFreshServerOfAnOrdinaryUserKeepsItsFirstLogInTheHomeFolder) {
    constexpr uid_t kNobody = 65534;
    test::TempDir top;
    const std::string home = top.file("home");
    const std::string run = top.file("run");
    const std::string bin = top.file("bin");
    for (const std::string& folder : {home, run, bin}) {
        std::filesystem::create_directories(folder);
    }
    // halvard.ini without logs: no set-up wizard waits for an operator.
    const std::string settings = home + "/.config/corvane";
    std::filesystem::create_directories(settings);
    test::WriteFile(settings + "/halvard.ini", "[General]\r\n");
    const std::string copy = bin + "/halvard";
    std::filesystem::copy_file(HALVARD_PROGRAM, copy);

    std::vector<std::string> args = {"-i", "HOME=" + home, "XDG_RUNTIME_DIR=" + run,
                                     "QT_QPA_PLATFORM=offscreen", "PATH=/usr/bin:/bin"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            args.push_back(std::string(name) + "=" + value);  // a sanitizer build's own settings
        }
    }
    const bool dropPrivileges =
        ::geteuid() == 0 &&
        platform::RunCommand("/usr/bin/setpriv",
                             {"--reuid=65534", "--regid=65534", "--clear-groups", "/bin/true"})
                .exitCode == 0;
    if (dropPrivileges) {
        ::chmod(top.path().c_str(), 0755);
        for (const std::string& folder : {home, run}) {
            for (const std::string& name : TreeNames(folder)) {
                ::chown((folder + "/" + name).c_str(), kNobody, kNobody);
            }
            ::chown(folder.c_str(), kNobody, kNobody);
        }
        ::chmod(run.c_str(), 0700);
        args.insert(args.end(),
                    {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
    }
    args.insert(args.end(), {copy, "/IGNOREAUTOLOGON"});
    const std::vector<std::string> rootBefore = RootNames();

    int err = 0;
    pid = platform::SpawnProgram("/usr/bin/env", args, {}, err);
    ASSERT_GT(pid, 0) << err;
    const std::string firstLog = home + "/.local/share/corvane/Logger1";
    ASSERT_TRUE(test::WaitFor(
        [&] {
            return test::FileExists(firstLog + "/Corvane.ini") &&
                   test::FileExists(firstLog + "/Corvane1.fmt");
        },
        60000))
        << (dropPrivileges ? "as nobody" : "as this user");
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(platform::WaitForChild(pid, 60000, &status));
    pid = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    struct stat made {};
    ASSERT_EQ(::stat(firstLog.c_str(), &made), 0);
    EXPECT_EQ(made.st_uid, dropPrivileges ? kNobody : ::geteuid());
    EXPECT_TRUE(std::filesystem::is_directory(firstLog + "/AUDIO"));
    EXPECT_TRUE(std::filesystem::is_directory(firstLog + "/DATA"));
    EXPECT_EQ(platform::GetPrivateProfileString("Log1", "LogPath", "", settings + "/halvard.ini"),
              firstLog);
    if (!dropPrivileges) {
        EXPECT_EQ(RootNames(), rootBefore);  // "nobody" could not have written there anyway
    }
    // Beside the program only its remote access logs may go (where the user may write there).
    std::vector<std::string> beside = TreeNames(bin);
    std::erase_if(beside,
                  [](const std::string& name) { return name.rfind("Remote Access Logs", 0) == 0; });
    EXPECT_EQ(beside, std::vector<std::string>{"halvard"});
    // Besides the home folder only the runtime folder of the window messages was used.
    std::vector<std::string> elsewhere = TreeNames(top.path());
    std::erase_if(elsewhere, [](const std::string& name) {
        return name == "home" || name == "run" || name == "bin" || name.rfind("bin/", 0) == 0 ||
               name.rfind("home/", 0) == 0 || name.rfind("run/", 0) == 0;
    });
    EXPECT_TRUE(elsewhere.empty()) << elsewhere.front();
    for (const std::string& name : TreeNames(home)) {
        const bool ours = name.rfind(".config", 0) == 0 || name.rfind(".local", 0) == 0;
        EXPECT_TRUE(ours) << name;
    }
}

}  // namespace
}  // namespace corvane
