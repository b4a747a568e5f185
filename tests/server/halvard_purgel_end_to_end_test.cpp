// End to end: the halvard program starts the purgel program beside it, purgel works through a
// seeded log (an expired hour deleted, a due hour archived) and reports "ACTIVE1" and "IDLE" to the
// server; a stop request ends halvard, whose "SHUTDOWN" ends purgel.
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <QThread>
#include <cerrno>
#include <filesystem>

#include "common/Corvane_API.h"
#include "common/RegistryHelpers.h"
#include "logengine/clsLog.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "tests/support/scoped_env.h"
#include "tests/support/testsupport.h"
#include "tests/support/wavetest.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

constexpr int kRecordRate = 44100;
constexpr int kArchiveRate = 22050;
constexpr int kDeadlineMs = 180000;

// The text of every file in `folder` whose name begins with `prefix` and ends with `suffix`.
std::string FilesText(const std::string& folder, const std::string& prefix,
                      const std::string& suffix) {
    std::string all;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(suffix)) {
            all += test::ReadFile(entry.path().string());
        }
    }
    return all;
}

// True when each text occurs in `text`, in the order given.
bool InOrder(const std::string& text, const std::vector<std::string>& parts) {
    size_t at = 0;
    for (const std::string& part : parts) {
        at = text.find(part, at);
        if (at == std::string::npos) {
            return false;
        }
        at += part.size();
    }
    return true;
}

// The process running the program file `exe`; 0 when none does.
pid_t ProcessOf(const std::string& exe) {
    for (const platform::RunningProgram& p : platform::RunningPrograms()) {
        if (p.exe == exe) {
            return p.pid;
        }
    }
    return 0;
}

// Whether a process that is not a child of SpawnProgram has ended: once its parent has ended it is
// this process's child (this process is its subreaper) and is reaped here.
bool Ended(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
        return true;
    }
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

bool WaitEnded(pid_t pid, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        if (Ended(pid)) {
            return true;
        }
        QThread::msleep(100);
    }
    return Ended(pid);
}

struct WavFacts {
    bool read = false;
    int rate = 0;
    int channels = 0;
    sf_count_t frames = 0;
};

WavFacts ReadWav(const std::string& path) {
    WavFacts facts;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file != nullptr) {
        facts = {true, info.samplerate, info.channels, info.frames};
        sf_close(file);
    }
    return facts;
}

class HalvardPurgelEndToEndTest : public ::testing::Test {
  protected:
    HalvardPurgelEndToEndTest() {
        // The log processor, orphaned when the server ends first, comes to this process.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    }

    // Ends whatever still runs, should the test stop early.
    ~HalvardPurgelEndToEndTest() override {
        if (halvardPid > 0 && !platform::WaitForChild(halvardPid, 0)) {
            ::kill(halvardPid, SIGKILL);
            platform::WaitForChild(halvardPid, 10000);
        }
        if (const pid_t pid = purgelPid > 0 ? purgelPid : ProcessOf(purgelExe)) {
            if (!Ended(pid)) {
                ::kill(pid, SIGKILL);
                WaitEnded(pid, 10000);
            }
        }
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    }

    std::string LogFolder() const { return logs.file("Logger1"); }
    std::string HalvardTrace() const { return FilesText(trace.path(), "halvard.", ".log"); }
    std::string ServerLogText() const { return FilesText(LogFolder() + "/DATA", "", ".LOG"); }

    // A log recorded as 16-bit PCM at 44100 Hz mono and archived at 22050 Hz.
    void SeedLogFolder() const {
        clsLog log;
        log.Stream().setlogPath(LogFolder());
        log.setName("Archived");
        log.setNumLogSegmentsPerHour(1);
        log.SilenceDetect = false;
        log.AudioSettings(0).BuildFormat(kRecordRate, 1, 1);
        log.AudioSettings(1).BuildFormat(kArchiveRate, 1, 1);
        ASSERT_TRUE(sysSetupDirectories(LogFolder(), ""));
        log.SaveToDisk(logsave::All);
    }

    // One recorded hour: its segment's WAV of one second and its event file with these dates.
    std::string SeedHour(const clsLogInfo& hour, const std::string& deleteAt,
                         const std::string& archiveAt) const {
        const std::string base = LogInfoToBaseName(hour, false);
        const std::string day = LogFolder() + "/AUDIO/" + base.substr(0, 5);
        fs::create_directories(day);
        const std::string wav = day + "/" + base + ".WAV";
        std::vector<int16_t> samples(kRecordRate);
        for (size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<int16_t>((i * 37) % 2000);
        }
        test::WriteWav16(wav, 1, kRecordRate, samples);
        test::WriteFile(LogFolder() + "/DATA/" + base + ".INF",
                        "[Actiondates]\r\nArchiveAudioAt=" + archiveAt +
                            "\r\nDeleteAudioAt=" + deleteAt + "\r\nDeleteDataAt=" + deleteAt +
                            "\r\n[Segments]\r\nnumSegs=1\r\n");
        test::WriteFile(LogFolder() + "/DATA/" + base + ".LOG", "old line\r\n");
        return base;
    }

    // Both programs copied into one folder of their own: the server starts the processor from
    // its own folder, and no other test's programs count as running copies.
    void InstallPrograms() {
        const std::string folder = fs::canonical(program.path()).string();
        halvardExe = test::InstallProgram(HALVARD_PROGRAM, folder);
        purgelExe = test::InstallProgram(PURGEL_PROGRAM, folder);
    }

    test::ScopedSettingsFolder settings;
    test::TempDir program;
    test::TempDir logs;
    test::TempDir trace;
    // Both programs write their trace files here; the server traces the texts it receives.
    test::ScopedEnv traceFolder{"CORVANE_TRACE_DIR", trace.path()};
    std::string halvardExe;
    std::string purgelExe;
    pid_t halvardPid = 0;
    pid_t purgelPid = 0;
};

TEST_F(HalvardPurgelEndToEndTest, TheServerStartsTheProcessorAndHearsItsPassToTheEnd) {
    // A device for the log, so that the server starts without complaint; the log does not record.
    platform::RegKey key;
    ASSERT_EQ(platform::RegCreateKey(platform::HKEY_LOCAL_MACHINE, kProductRegKey, key), 0);
    const std::string tone("corvane-test:tone=1000\0\0", 24);
    ASSERT_EQ(platform::RegSetValue(key, "WaveInDevices", {platform::REG_MULTI_SZ, tone}), 0);
    SeedLogFolder();
    test::WriteFile(settings.file("halvard.ini"),
                    "[General]\r\nLogCount=1\r\n[Log1]\r\nLogPath=" + LogFolder() +
                        "\r\nSoundCardDevNum=1\r\nEnabled=1\r\nAutostart=0\r\n");

    // Ten days ago: an hour past its deletion; two days ago: an hour due for archiving only.
    const int32_t today = platform::Now().day;
    const clsLogInfo old{today - 10, 5, 1};
    const clsLogInfo due{today - 2, 5, 1};
    const std::string past = LogInfoToBaseName(AddHoursToLogInfo(old, 24), false);
    const std::string future = LogInfoToBaseName(AddHoursToLogInfo(due, 1000), false);
    const std::string expired = SeedHour(old, past, "-1");
    const std::string archived =
        SeedHour(due, future, LogInfoToBaseName(AddHoursToLogInfo(due, 1), false));

    InstallPrograms();
    int err = 0;
    halvardPid = platform::SpawnProgram(halvardExe, {"/IGNOREAUTOLOGON", "/DEBUG"}, {}, err);
    ASSERT_GT(halvardPid, 0) << err;

    // The server hears the end of the pass; it is traced as the server takes it.
    bool idle = false;
    for (int waited = 0; waited < kDeadlineMs && !idle; waited += 250) {
        QThread::msleep(250);
        if (purgelPid == 0) {
            purgelPid = ProcessOf(purgelExe);
        }
        idle = HalvardTrace().find("Log processor status: IDLE") != std::string::npos;
        int status = 0;
        if (platform::WaitForChild(halvardPid, 0, &status)) {
            FAIL() << "halvard ended early, status " << status << "\n" << HalvardTrace();
        }
    }
    const std::string heard = HalvardTrace();
    ASSERT_TRUE(idle) << heard;
    ASSERT_GT(purgelPid, 0) << "no purgel ran from " << purgelExe;
    // "ACTIVE1" may come while start-up still runs, which leaves it aside; "IDLE" was acted on.
    EXPECT_TRUE(InOrder(heard, {"Spawn Log Proc", ": ACTIVE1", "Log processor status: IDLE"}))
        << heard;

    // The spawn is noted in the enabled log's history, and the processor's pass in its server log.
    const std::string serverLog = ServerLogText();
    EXPECT_NE(serverLog.find("Spawned Log Processor"), std::string::npos) << serverLog;
    EXPECT_EQ(serverLog.find("Could not run Purgel.exe"), std::string::npos) << serverLog;
    EXPECT_TRUE(InOrder(
        serverLog, {"Preparing Delete/Archive lists", "Finished Preparing Delete/Archive lists",
                    "Deleting Expired Logs", "Deleting Expired Audio", "Archiving Expired Logs",
                    "Finished Archiving Audio"}))
        << serverLog;

    // The expired hour is gone; the due hour is in the archive format and marked done.
    EXPECT_FALSE(
        test::FileExists(LogFolder() + "/AUDIO/" + expired.substr(0, 5) + "/" + expired + ".WAV"));
    EXPECT_FALSE(test::FileExists(LogFolder() + "/DATA/" + expired + ".INF"));
    EXPECT_FALSE(test::FileExists(LogFolder() + "/DATA/" + expired + ".LOG"));
    const WavFacts wav =
        ReadWav(LogFolder() + "/AUDIO/" + archived.substr(0, 5) + "/" + archived + ".WAV");
    ASSERT_TRUE(wav.read);
    EXPECT_EQ(wav.rate, kArchiveRate);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_NEAR(static_cast<double>(wav.frames), kArchiveRate, kArchiveRate / 100.0);
    EXPECT_EQ(platform::GetPrivateProfileString("Actiondates", "ArchiveAudioAt", "",
                                                LogFolder() + "/DATA/" + archived + ".INF"),
              "-1");

    // A stop request ends the server, which tells the processor to end; both end by themselves.
    ASSERT_EQ(::kill(halvardPid, SIGTERM), 0);
    int status = -1;
    ASSERT_TRUE(platform::WaitForChild(halvardPid, 60000, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(HalvardTrace().find("Send Log Proc shutdown message"), std::string::npos);
    EXPECT_TRUE(WaitEnded(purgelPid, 60000)) << "purgel did not end on SHUTDOWN";
    EXPECT_EQ(ProcessOf(purgelExe), 0);
    EXPECT_EQ(ProcessOf(halvardExe), 0);
}

}  // namespace
}  // namespace corvane
