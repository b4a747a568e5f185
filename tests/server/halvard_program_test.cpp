// Tests of the halvard program itself: it records from the test-signal input and, asked by the
// system to end, stops its logs and closes their files before it exits.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>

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

}  // namespace
}  // namespace corvane
