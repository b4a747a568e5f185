// Tests of the halvard program itself: it records from the test-signal input and, asked by the
// system to end, stops its logs and closes their files before it exits; a fresh installation of
// an ordinary user keeps its logs in that user's data folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <vector>

#include <QThread>

#include "common/Corvane_API.h"
#include "common/ProcessHelpers.h"
#include "common/RegistryHelpers.h"
#include "logengine/clsLog.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/wave.h"
#include "tests/server/servertest.h"
#include "tests/support/scoped_env.h"
#include "tests/support/wavetest.h"

namespace corvane {
namespace {

class HalvardProgramTest : public test::ServerTest {
  protected:
    ~HalvardProgramTest() override {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            platform::WaitForChild(pid, 5000);
        }
        EndLeftLogProcessor();
    }
    std::string ServerLog() const {
        std::string all;
        std::error_code none;
        for (const auto& file : std::filesystem::directory_iterator(logs.file("L1/DATA"), none)) {
            if (file.path().extension() == ".LOG") {
                all += test::ReadFile(file.path().string());
            }
        }
        return all;
    }

    // The test tone as the only input, a log on it that starts by itself, and the programs in a
    // folder of their own: their files beside the program go there, and no other test's server
    // counts as their second instance.
    void SetUpServer(bool withLogProcessor = false) {
        platform::RegKey key;
        ASSERT_EQ(platform::RegCreateKey(platform::HKEY_LOCAL_MACHINE, kProductRegKey, key), 0);
        const std::string tone("corvane-test:tone=1000\0\0", 24);
        ASSERT_EQ(platform::RegSetValue(key, "WaveInDevices", {platform::REG_MULTI_SZ, tone}), 0);
        WriteIni("[General]\r\nLogCount=1\r\n[Log1]\r\nLogPath=" + logs.file("L1") +
                 "\r\nSoundCardDevNum=1\r\nEnabled=1\r\nAutostart=1\r\n");
        test::InstallProgram(HALVARD_PROGRAM, program.path());
        if (withLogProcessor) {
            test::InstallProgram(PURGEL_PROGRAM, program.path());
        }
    }
    std::string Trace() const {
        std::string all;
        for (const auto& file : std::filesystem::directory_iterator(trace.path())) {
            all += test::ReadFile(file.path().string());
        }
        return all;
    }
    // A log processor left running from the program folder is ended with the test.
    int32_t EndLeftLogProcessor() const {
        const int32_t left = FindProcessByName(program.path(), "purgel", false);
        if (left != 0) {
            ::kill(left, SIGKILL);
        }
        return left;
    }

    test::TempDir logs;
    test::TempDir trace;
    test::ScopedEnv traceFolder{"CORVANE_TRACE_DIR", trace.path()};
    pid_t pid = 0;
};

TEST_F(HalvardProgramTest, ATerminationSignalStopsTheLogsBeforeTheProgramEnds) {
    SetUpServer();
    int err = 0;
    pid = platform::SpawnProgram(program.file("halvard"), {"/IGNOREAUTOLOGON"}, {}, err);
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

TEST_F(HalvardProgramTest, ATerminationSignalDuringStartUpStartsNoLogAndLeavesNoLogProcessor) {
    SetUpServer(true);
    int err = 0;
    // The start-up waits in the auto-logon prompt, a modal dialog no one answers.
    pid = platform::SpawnProgram(program.file("halvard"), {"/DEBUG"}, {}, err);
    ASSERT_GT(pid, 0) << err;
    ASSERT_TRUE(test::WaitFor(
        [&] { return Trace().find("Get Local and prog settings") != std::string::npos; }, 60000));
    QThread::msleep(1000);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(platform::WaitForChild(pid, 60000, &status));
    pid = 0;
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(ServerLog().find("Corvane Started"), std::string::npos) << ServerLog();
    EXPECT_EQ(Trace().find("Spawn Log Proc"), std::string::npos);
    EXPECT_EQ(IniValue("General", "AutoLogonPrompt"), "<none>");  // the prompt was not answered
    QThread::msleep(500);
    EXPECT_EQ(EndLeftLogProcessor(), 0);
}

TEST_F(HalvardProgramTest, ASecondServerWithoutADisplayWritesToStandardErrorAndFails) {
    SetUpServer();
    WriteIni("[General]\r\nLogCount=1\r\n[Log1]\r\nLogPath=" + logs.file("L1") +
             "\r\nSoundCardDevNum=1\r\nEnabled=0\r\n");
    int err = 0;
    pid = platform::SpawnProgram(program.file("halvard"), {"/IGNOREAUTOLOGON", "/DEBUG"}, {}, err);
    ASSERT_GT(pid, 0) << err;
    // Past its own second-instance check before the second one starts.
    ASSERT_TRUE(
        test::WaitFor([&] { return Trace().find("START CORVANE") != std::string::npos; }, 60000));

    platform::CommandOptions options;
    options.timeoutMs = 60000;
    const platform::CommandResult second =
        platform::RunCommand(program.file("halvard"), {"/IGNOREAUTOLOGON"}, options);
    EXPECT_FALSE(second.timedOut);
    EXPECT_NE(second.exitCode, 0);
    EXPECT_NE(second.output.find("Corvane Server is already running"), std::string::npos)
        << second.output;
    EXPECT_NE(platform::WaitForChild(pid, 0), true);  // the first one runs on

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(platform::WaitForChild(pid, 60000));
    pid = 0;
}

// The temporary segment files (and their notes) of a day folder of log L1.
std::vector<std::string> TemporaryFiles(const std::string& audio, const std::string& extension) {
    std::vector<std::string> found;
    std::error_code none;
    for (const auto& day : std::filesystem::directory_iterator(audio, none)) {
        for (const auto& file : std::filesystem::directory_iterator(day.path(), none)) {
            const std::string name = file.path().filename().string();
            if (name.rfind("COR", 0) == 0 && file.path().extension() == extension) {
                found.push_back(file.path().string());
            }
        }
    }
    return found;
}

TEST_F(HalvardProgramTest, AServerKilledWhileRecordingHasItsSegmentRecoveredAtTheNextStart) {
    // The input: frames that tell their number, repeated.
    const std::vector<uint8_t> bytes = test::SequenceAudio(0, 65536, 2);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), bytes.size());
    test::WriteWav16(logs.file("input.wav"), 2, 44100, samples);
    const int32_t devices =
        test::ListTestSignalDevice("corvane-test:file=" + logs.file("input.wav"));
    // 30-second segments of 16-bit stereo PCM.
    {
        clsLog log;
        log.Stream().setlogPath(logs.file("L1"));
        log.setNumLogSegmentsPerHour(120);
        log.SilenceDetect = false;
        log.AudioSettings(0).BuildFormat(44100, 2, 1);
        ASSERT_TRUE(sysSetupDirectories(logs.file("L1"), ""));
        log.SaveToDisk(logsave::All);
    }
    WriteIni("[General]\r\nLogCount=1\r\n[Log1]\r\nLogPath=" + logs.file("L1") +
             "\r\nSoundCardDevNum=" + std::to_string(devices) +
             "\r\nEnabled=1\r\nAutostart=1\r\nChannelMode=2\r\n");
    test::InstallProgram(HALVARD_PROGRAM, program.path());

    int err = 0;
    pid = platform::SpawnProgram(program.file("halvard"), {"/IGNOREAUTOLOGON"}, {}, err);
    ASSERT_GT(pid, 0) << err;
    const std::string audio = logs.file("L1/AUDIO");
    std::string temp;
    ASSERT_TRUE(test::WaitFor(
        [&] {
            const std::vector<std::string> files = TemporaryFiles(audio, ".WAV");
            if (files.empty()) {
                return false;
            }
            temp = files.front();
            std::error_code gone;
            const uintmax_t size = std::filesystem::file_size(temp, gone);
            return !gone && size > 58 + 44100 * 4;  // a second of audio on the disk
        },
        90000));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_TRUE(platform::WaitForChild(pid, 10000));
    pid = 0;
    const size_t frames = (std::filesystem::file_size(temp) - 58) / 4;
    const std::vector<std::string> notes = TemporaryFiles(audio, ".SEG");
    ASSERT_EQ(notes.size(), 1u);
    std::string segment = test::ReadFile(notes.front());
    segment = segment.substr(0, segment.find('\r'));
    const std::string wav = std::filesystem::path(temp).parent_path() / segment;

    pid = platform::SpawnProgram(program.file("halvard"), {"/IGNOREAUTOLOGON"}, {}, err);
    ASSERT_GT(pid, 0) << err;
    ASSERT_TRUE(test::WaitFor(
        [&] {
            return ServerLog().find("Recovered Audio: " + wav + " from " + temp) !=
                   std::string::npos;
        },
        60000))
        << ServerLog();
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(platform::WaitForChild(pid, 60000));
    pid = 0;

    SF_INFO info{};
    SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<int16_t> recorded(static_cast<size_t>(info.frames) * 2);
    sf_read_short(file, recorded.data(), static_cast<sf_count_t>(recorded.size()));
    sf_close(file);
    ASSERT_EQ(static_cast<size_t>(info.frames), frames);
    const auto first = static_cast<uint16_t>(recorded[0]);
    for (size_t i = 0; i < frames; ++i) {
        const auto n = static_cast<uint16_t>(first + i);
        ASSERT_EQ(static_cast<uint16_t>(recorded[2 * i]), n) << "frame " << i;
        ASSERT_EQ(static_cast<uint16_t>(recorded[2 * i + 1]), static_cast<uint16_t>(n * 7 + 3))
            << "frame " << i;
    }
    EXPECT_FALSE(test::FileExists(temp));
    EXPECT_FALSE(test::FileExists(notes.front()));
}

TEST_F(HalvardProgramTest, AWeeklyOverrideThatDoesNotFitLetsTheLogRecordItsFirstSegment) {
    SetUpServer();
    // Every hour of the week: whenever the test runs, its hour's values do not fit.
    std::string weekly = "[OverrideDeleteAudioHours]\r\n";
    for (int day = 1; day <= 7; ++day) {
        for (int hour = 0; hour < 24; ++hour) {
            weekly += std::to_string(day * 100 + hour) + "=1E10\r\n";
        }
    }
    std::filesystem::create_directories(logs.file("L1"));
    test::WriteFile(logs.file("L1/WEEKLY.INF"), weekly);
    int err = 0;
    pid = platform::SpawnProgram(program.file("halvard"), {"/IGNOREAUTOLOGON"}, {}, err);
    ASSERT_GT(pid, 0) << err;
    ASSERT_TRUE(test::WaitFor(
        [&] {
            const std::vector<std::string> files = TemporaryFiles(logs.file("L1/AUDIO"), ".WAV");
            std::error_code gone;
            return !files.empty() &&
                   std::filesystem::file_size(files.front(), gone) > 58 + 44100 * 4 && !gone;
        },
        90000))
        << ServerLog();
    const std::string log = ServerLog();
    EXPECT_NE(log.find("Corvane Started"), std::string::npos) << log;
    EXPECT_NE(log.find("Passed over the value of [OverrideDeleteAudioHours] "), std::string::npos)
        << log;
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(platform::WaitForChild(pid, 60000));
    pid = 0;
}

// A log whose files hold values it cannot use gets its folders and records in its own format:
// only those keys are passed over, and its server log tells which.
TEST_F(HalvardProgramTest, ALogWithValuesItCannotUseRecordsInItsOwnFormat) {
    const int32_t devices = test::ListTestSignalDevice("corvane-test:tone=1000");
    std::filesystem::create_directories(logs.file("L1"));
    {
        clsLog log;
        log.Stream().setlogPath(logs.file("L1"));
        log.setNumLogSegmentsPerHour(120);
        log.SilenceDetect = false;
        log.AudioSettings(0).BuildFormat(44100, 2, 1);
        log.SaveToDisk(logsave::All);
    }
    const std::string ini = logs.file("L1/Corvane.ini");
    platform::WritePrivateProfileString("LogSettings", "MinLegalLog", "1E10", ini);
    WriteIni(
        "[General]\r\nLogCount=1\r\n[Log1]\r\nChannelMode=99999\r\nLogPath=" + logs.file("L1") +
        "\r\nSoundCardDevNum=" + std::to_string(devices) + "\r\nEnabled=1\r\nAutostart=1\r\n");
    test::InstallProgram(HALVARD_PROGRAM, program.path());

    int err = 0;
    pid = platform::SpawnProgram(program.file("halvard"), {"/IGNOREAUTOLOGON"}, {}, err);
    ASSERT_GT(pid, 0) << err;
    std::string header;
    ASSERT_TRUE(test::WaitFor(
        [&] {
            const std::vector<std::string> files = TemporaryFiles(logs.file("L1/AUDIO"), ".WAV");
            header = files.empty() ? "" : test::ReadFile(files.front()).substr(0, 58);
            return header.size() == 58;
        },
        90000))
        << ServerLog();
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(platform::WaitForChild(pid, 60000));
    pid = 0;
    EXPECT_EQ(header.substr(20, 4), std::string("\x01\x00\x02\x00", 4));  // PCM, stereo
    const std::string log = ServerLog();
    for (const std::string& key : {"[LogSettings] MinLegalLog in " + ini,
                                   "[Log1] ChannelMode in " + settings.file("halvard.ini")}) {
        EXPECT_NE(log.find("Passed over the value of " + key), std::string::npos) << log;
    }
    EXPECT_NE(log.find("Corvane Started"), std::string::npos) << log;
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

// Why the program cannot run as "nobody" from `folder` here; empty when it can: only root may
// change the user, the system must let it, and that user must reach the folder.
std::string WhyNotAsNobody(const std::string& folder) {
    if (::geteuid() != 0) {
        return "not root, so the user cannot change";
    }
    if (platform::RunCommand("/usr/bin/setpriv",
                             {"--reuid=65534", "--regid=65534", "--clear-groups", "/bin/true"})
            .exitCode != 0) {
        return "setpriv may not change to nobody on this system";
    }
    for (std::filesystem::path p = folder; p != p.root_path(); p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) {
            return p.string() + " is closed to other users";
        }
    }
    return "";
}

// The libraries of this build that a running process mapped from outside `folder`; `loaded`
// counts those it mapped at all.
std::vector<std::string> LibrariesFromElsewhere(pid_t pid, const std::string& folder,
                                                size_t& loaded) {
    const std::vector<std::string> ours = test::BuiltLibraries(HALVARD_PROGRAM);
    const std::filesystem::path beside = std::filesystem::canonical(folder);
    std::vector<std::string> elsewhere;
    std::vector<std::string> seen;
    std::istringstream maps(test::ReadFile("/proc/" + std::to_string(pid) + "/maps"));
    for (std::string line; std::getline(maps, line);) {
        const size_t slash = line.find('/');
        if (slash == std::string::npos) {
            continue;
        }
        const std::filesystem::path mapped(line.substr(slash));
        const std::string name = mapped.filename().string();
        if (std::find(ours.begin(), ours.end(), name) == ours.end() ||
            std::find(seen.begin(), seen.end(), mapped.string()) != seen.end()) {
            continue;
        }
        seen.push_back(mapped.string());
        if (mapped.parent_path() != beside) {
            elsewhere.push_back(mapped.string());
        }
    }
    loaded = seen.size();
    return elsewhere;
}

// A fresh installation started by a user without privileges (root, where the system lets it
// change to "nobody"): the first log's folder is made in that user's home folder and nothing is
// created anywhere else, the root of the file system included. The program's copy brings its
// libraries: it never reads the build folder, which that user may not be able to read.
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
    const std::string copy = test::InstallProgram(HALVARD_PROGRAM, bin);

    std::vector<std::string> args = {"-i", "HOME=" + home, "XDG_RUNTIME_DIR=" + run,
                                     "QT_QPA_PLATFORM=offscreen", "PATH=/usr/bin:/bin"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            args.push_back(std::string(name) + "=" + value);  // a sanitizer build's own settings
        }
    }
    for (const std::string& folder : {top.path(), bin}) {
        ::chmod(folder.c_str(), 0755);
    }
    const std::string whyNot = WhyNotAsNobody(top.path());
    const bool dropPrivileges = whyNot.empty();
    if (dropPrivileges) {
        for (const std::string& folder : {home, run}) {
            for (const std::string& name : TreeNames(folder)) {
                ::chown((folder + "/" + name).c_str(), kNobody, kNobody);
            }
            ::chown(folder.c_str(), kNobody, kNobody);
        }
        ::chmod(run.c_str(), 0700);
        args.insert(args.end(),
                    {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
    } else {
        std::cout << "halvard runs as this user, not as nobody: " << whyNot << "\n";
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
    size_t loaded = 0;
    EXPECT_EQ(LibrariesFromElsewhere(pid, bin, loaded), std::vector<std::string>{});
    EXPECT_GT(loaded, 0u);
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
    // Beside the program and its libraries only its remote access logs may go (where the user may
    // write there).
    std::vector<std::string> beside = TreeNames(bin);
    std::erase_if(beside,
                  [](const std::string& name) { return name.rfind("Remote Access Logs", 0) == 0; });
    std::vector<std::string> installed = test::BuiltLibraries(HALVARD_PROGRAM);
    installed.push_back("halvard");
    std::sort(installed.begin(), installed.end());
    EXPECT_EQ(beside, installed);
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
