// End to end: the halvard program, offscreen, records a test-signal file into two logs through two
// segment switches and is asked by the system to end; the recording is checked from the files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>

#include "common/Corvane_API.h"
#include "common/RegistryHelpers.h"
#include "logengine/clsLog.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/wave.h"
#include "tests/logengine/segmentfixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/smalldisk.h"
#include "tests/support/testsupport.h"
#include "tests/support/wavetest.h"

namespace corvane {
namespace {

constexpr int kRate = 44100;
// The input repeats frames 0 to 65535 of the sequence, so that frame n of the input, however
// often it repeated, reads n modulo 65536 in its left channel and 7n + 3 in its right.
constexpr size_t kFileFrames = 65536;
constexpr int kSwitchesWanted = 2;

struct Segment {
    std::string path;
    int channels = 0;
    std::vector<int16_t> samples;
};

std::vector<std::string> Sorted(const std::string& folder, const QStringList& patterns,
                                QDir::Filters filters = QDir::Files) {
    std::vector<std::string> names;
    for (const QString& name :
         QDir(QString::fromStdString(folder)).entryList(patterns, filters, QDir::Name)) {
        names.push_back(folder + "/" + name.toStdString());
    }
    return names;
}

// Every segment file of a log in recording order (day folders, then base names).
std::vector<std::string> SegmentFiles(const std::string& logFolder) {
    std::vector<std::string> files;
    for (const std::string& day :
         Sorted(logFolder + "/AUDIO", {"*"}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const std::string& file : Sorted(day, {"*.WAV"})) {
            files.push_back(file);
        }
    }
    return files;
}

using test::ServerLogLines;

// The text of a server-log line after its date and time.
std::string EventOf(const std::string& line) {
    const size_t colon = line.find(':');
    return colon != std::string::npos && colon + 7 <= line.size() ? line.substr(colon + 7)
                                                                  : std::string();
}

int CountStarts(const std::string& logFolder) {
    int starts = 0;
    for (const std::string& line : ServerLogLines(logFolder)) {
        starts += EventOf(line).rfind("Started Audio:", 0) == 0 ? 1 : 0;
    }
    return starts;
}

Segment ReadSegment(const std::string& path) {
    Segment segment;
    segment.path = path;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    if (file == nullptr) {
        return segment;
    }
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16) << path;
    EXPECT_EQ(info.samplerate, kRate) << path;
    segment.channels = info.channels;
    segment.samples.resize(static_cast<size_t>(info.frames * info.channels));
    EXPECT_EQ(sf_read_short(file, segment.samples.data(),
                            static_cast<sf_count_t>(segment.samples.size())),
              static_cast<sf_count_t>(segment.samples.size()));
    sf_close(file);
    return segment;
}

uint16_t Left(uint64_t frame) {
    return static_cast<uint16_t>(frame);
}
uint16_t Right(uint64_t frame) {
    return static_cast<uint16_t>(frame * 7 + 3);
}

// Checks that the segments hold consecutive frames of the input, from whichever frame the
// recording began with; returns the frames checked.
uint64_t ExpectContiguousInput(const std::vector<Segment>& segments, int channels) {
    uint64_t frame = 0;
    bool first = true;
    for (const Segment& s : segments) {
        EXPECT_EQ(s.channels, channels) << s.path;
        EXPECT_FALSE(s.samples.empty()) << s.path;
        for (size_t i = 0; i + static_cast<size_t>(channels) <= s.samples.size();
             i += static_cast<size_t>(channels)) {
            const auto left = static_cast<uint16_t>(s.samples[i]);
            if (first) {
                frame = left;
                first = false;
            }
            const bool same =
                left == Left(frame) &&
                (channels == 1 || static_cast<uint16_t>(s.samples[i + 1]) == Right(frame));
            if (!same) {
                ADD_FAILURE() << s.path << ": frame " << i / channels << " is not input frame "
                              << frame << " (left " << left << ")";
                return frame;
            }
            ++frame;
        }
    }
    return frame;
}

// Ends the program, should the test stop before it has.
struct ChildGuard {
    pid_t pid;
    ~ChildGuard() {
        if (!platform::WaitForChild(pid, 0)) {
            ::kill(pid, SIGKILL);
            platform::WaitForChild(pid, 10000);
        }
    }
};

class HalvardEndToEndTest : public ::testing::Test {
  protected:
    std::string LogFolder(int n) const { return logs.file("Logger" + std::to_string(n)); }

    // The log's own settings files: 120 segments an hour, recorded as 16-bit PCM (or `tag`).
    void SeedLogFolder(int n, const std::string& name, int16_t channels, int16_t tag = 1) const {
        clsLog log;
        log.Stream().setlogPath(LogFolder(n));
        log.setName(name);
        log.setNumLogSegmentsPerHour(120);
        log.SilenceDetect = false;
        log.AudioSettings(0).BuildFormat(kRate, channels, tag);
        ASSERT_TRUE(sysSetupDirectories(LogFolder(n), ""));
        log.SaveToDisk(logsave::All);
    }

    // The counting input (stereo, repeating frames 0 to 65535) as the last wave-in device; its
    // device number.
    int32_t ListSequenceInput() const {
        const std::vector<uint8_t> bytes = test::SequenceAudio(0, kFileFrames, 2);
        std::vector<int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), bytes.size());
        const std::string wav = input.file("input.wav");
        test::WriteWav16(wav, 2, kRate, samples);
        return test::ListTestSignalDevice("corvane-test:file=" + wav);
    }

    std::string LogSection(int n, int32_t device, int16_t channelMode) const {
        return "[Log" + std::to_string(n) + "]\r\nLogPath=" + LogFolder(n) +
               "\r\nSoundCardDevNum=" + std::to_string(device) +
               "\r\nEnabled=1\r\nAutostart=1\r\nChannelMode=" + std::to_string(channelMode) +
               "\r\n";
    }

    test::ScopedSettingsFolder settings;
    test::TempDir program;
    test::TempDir logs;
    test::TempDir input;
};

TEST_F(HalvardEndToEndTest, RecordsTwoLogsThroughSegmentSwitchesSampleForSample) {
    // The input and the device list that names it.
    const int32_t device = ListSequenceInput();
    ASSERT_EQ(platform::WaveDevices(platform::WaveDirection::Input).back().pcm,
              "corvane-test:file=" + input.file("input.wav"));

    // Log 1 records the left channel alone (converting its copy in place), log 2 both.
    SeedLogFolder(1, "Mono left", 1);
    SeedLogFolder(2, "Stereo", 2);
    test::WriteFile(
        settings.file("halvard.ini"),
        "[General]\r\nLogCount=2\r\n" + LogSection(1, device, 0) + LogSection(2, device, 2));

    // The program from a folder of its own, so that no other test's server counts as running.
    const std::string halvard = test::InstallProgram(HALVARD_PROGRAM, program.path());
    int err = 0;
    // Without the auto-logon prompt, which would wait for an operator.
    const pid_t pid = platform::SpawnProgram(halvard, {"/IGNOREAUTOLOGON"}, {}, err);
    ASSERT_GT(pid, 0) << err;
    const ChildGuard guard{pid};
    bool switched = false;
    for (int waited = 0; waited < 150000 && !switched; waited += 250) {
        QThread::msleep(250);
        switched = CountStarts(LogFolder(1)) > kSwitchesWanted &&
                   CountStarts(LogFolder(2)) > kSwitchesWanted;
        int status = 0;
        if (platform::WaitForChild(pid, 0, &status)) {
            FAIL() << "halvard ended early, status " << status;
        }
    }
    // A segment stopped before its first hand-over leaves no file: give the last one a hand-over.
    QThread::msleep(4000);
    ::kill(pid, SIGTERM);
    int status = -1;
    ASSERT_TRUE(platform::WaitForChild(pid, 60000, &status));
    ASSERT_TRUE(switched) << "no second segment switch";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    std::map<int, std::vector<Segment>> recorded;
    for (int n : {1, 2}) {
        const std::vector<std::string> files = SegmentFiles(LogFolder(n));
        // The server log: started, one line for each segment begun, stopped.
        std::vector<std::string> events;
        std::string log;
        for (const std::string& line : ServerLogLines(LogFolder(n))) {
            events.push_back(EventOf(line));
            log += line + "\n";
        }
        ASSERT_GE(files.size(), 2u) << n << "\n" << log;
        ASSERT_GE(events.size(), files.size() + 2) << n;
        EXPECT_EQ(events.front(), "Corvane Started") << n;
        EXPECT_EQ(events.back(), "Corvane Stopped") << n;
        std::vector<std::string> begun;
        std::vector<std::string> closed;
        for (const std::string& e : events) {
            if (e.rfind("Started Audio:  ", 0) == 0) {
                begun.push_back(e.substr(16));
            }
            if (e.rfind("Closed Audio:  ", 0) == 0) {
                closed.push_back(e.substr(15));
            }
        }
        // Each file is named closed once, the last one by the stop.
        EXPECT_EQ(closed, files) << n << "\n" << log;
        // Every segment begun has its file, unless the stop came before its first hand-over.
        if (begun.size() == files.size() + 1 && !test::FileExists(begun.back())) {
            begun.pop_back();
        }
        EXPECT_EQ(begun, files) << n << "\n" << log;
        EXPECT_GT(begun.size(), static_cast<size_t>(kSwitchesWanted) - 1) << n;
        for (const std::string& file : files) {
            recorded[n].push_back(ReadSegment(file));
        }
        // One action file for each recorded hour, with the dates of the default keep periods.
        std::vector<std::string> hours;
        for (const std::string& file : files) {
            const std::string base =
                QFileInfo(QString::fromStdString(file)).completeBaseName().toStdString();
            const std::string hour = HourBaseNameOf(BaseNameToLogInfo(base));
            if (hours.empty() || hours.back() != hour) {
                hours.push_back(hour);
            }
        }
        for (const std::string& hour : hours) {
            const std::string inf = LogFolder(n) + "/DATA/" + hour + ".INF";
            ASSERT_TRUE(test::FileExists(inf)) << inf;
            const clsLogInfo at = BaseNameToLogInfo(hour);
            const auto value = [&](const char* section, const char* name) {
                return platform::GetPrivateProfileString(section, name, "", inf);
            };
            EXPECT_EQ(value("Actiondates", "DeleteAudioAt"),
                      LogInfoToBaseName(AddHoursToLogInfo(at, 1009), false));
            EXPECT_EQ(value("Actiondates", "DeleteDataAt"),
                      LogInfoToBaseName(AddHoursToLogInfo(at, 1009), false));
            EXPECT_EQ(value("Actiondates", "ArchiveAudioAt"),
                      LogInfoToBaseName(AddHoursToLogInfo(at, 97), false));
            EXPECT_EQ(value("Segments", "numSegs"), "120");
        }
    }

    // Sample for sample: each log holds consecutive input frames across its switches, and both
    // logs hold the same frames (the mono log the left channel of the stereo one).
    const uint64_t monoEnd = ExpectContiguousInput(recorded[1], 1);
    const uint64_t stereoEnd = ExpectContiguousInput(recorded[2], 2);
    EXPECT_EQ(monoEnd, stereoEnd);
    ASSERT_EQ(recorded[1].size(), recorded[2].size());
    for (size_t i = 0; i < recorded[1].size(); ++i) {
        const std::vector<int16_t>& mono = recorded[1][i].samples;
        const std::vector<int16_t>& stereo = recorded[2][i].samples;
        ASSERT_EQ(mono.size() * 2, stereo.size()) << i;
        for (size_t f = 0; f < mono.size(); ++f) {
            if (mono[f] != stereo[2 * f]) {
                ADD_FAILURE() << "segment " << i << " frame " << f << " differs";
                break;
            }
        }
    }
    // Segments are cut between hand-overs (8 wave buffers of a quarter second): every segment
    // between the first and the last holds whole hand-overs.
    constexpr size_t kHandOverFrames = kRate / 4 * 8;
    for (size_t i = 1; i + 1 < recorded[1].size(); ++i) {
        EXPECT_EQ(recorded[1][i].samples.size() % kHandOverFrames, 0u) << i;
    }
}

// The descriptors of process `pid` open on files below `folder`.
size_t DescriptorsInto(pid_t pid, const std::string& folder) {
    size_t n = 0;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const std::string& fd : Sorted(fds, {"*"}, QDir::AllEntries | QDir::System)) {
        std::error_code ec;
        const std::string target = std::filesystem::read_symlink(fd, ec).string();
        n += !ec && target.rfind(folder + "/", 0) == 0 ? 1 : 0;
    }
    return n;
}

// Files of the log's day folders under a temporary name.
size_t TemporaryFiles(const std::string& logFolder) {
    size_t n = 0;
    for (const std::string& day :
         Sorted(logFolder + "/AUDIO", {"*"}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        n += Sorted(day, {"COR*.WAV"}).size();
    }
    return n;
}

TEST_F(HalvardEndToEndTest, AFileSizeLimitFailsTheWritesAndTheServerGoesOn) {
    const int32_t device = ListSequenceInput();
    SeedLogFolder(1, "Stereo", 2);
    test::WriteFile(settings.file("halvard.ini"),
                    "[General]\r\nLogCount=1\r\n" + LogSection(1, device, 2));
    const std::string halvard = test::InstallProgram(HALVARD_PROGRAM, program.path());

    // The program starts with the signal's default action, as from a service manager.
    const sighandler_t saved = ::signal(SIGXFSZ, SIG_DFL);
    int err = 0;
    const pid_t pid = platform::SpawnProgram(halvard, {"/IGNOREAUTOLOGON"}, {}, err);
    ::signal(SIGXFSZ, saved);
    ASSERT_GT(pid, 0) << err;
    const ChildGuard guard{pid};
    // Its files may grow to 1 MiB: a segment (176400 bytes a second) reaches that in 6 seconds.
    rlimit limit{};
    ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, nullptr, &limit), 0);
    limit.rlim_cur = 1u << 20;
    ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, &limit, nullptr), 0);

    // The failed write of the segment reaches the server log, and the program goes on.
    const auto writeFailed = [&] {
        for (const std::string& line : ServerLogLines(LogFolder(1))) {
            if (EventOf(line).rfind("CurrentRecordEvent: ", 0) == 0) {
                return true;
            }
        }
        return false;
    };
    bool failed = false;
    for (int waited = 0; waited < 120000 && !failed; waited += 250) {
        QThread::msleep(250);
        failed = writeFailed();
        int status = 0;
        ASSERT_FALSE(platform::WaitForChild(pid, 0, &status))
            << "halvard ended, status " << status
            << (WIFSIGNALED(status) ? " by signal " + std::to_string(WTERMSIG(status)) : "");
    }
    EXPECT_TRUE(failed) << "no failed write in the server log";
    // Through two more switches each file that cannot grow is closed and named at its switch:
    // only the recording and the next file are open, under temporary names.
    const int starts = CountStarts(LogFolder(1));
    EXPECT_TRUE(test::WaitFor([&] { return CountStarts(LogFolder(1)) >= starts + 2; }, 75000));
    EXPECT_LE(TemporaryFiles(LogFolder(1)), 2u);
    EXPECT_LE(DescriptorsInto(pid, LogFolder(1) + "/AUDIO"), 2u);
    int status = 0;
    ASSERT_FALSE(platform::WaitForChild(pid, 0, &status)) << "halvard ended, status " << status;
    ::kill(pid, SIGTERM);
    ASSERT_TRUE(platform::WaitForChild(pid, 60000, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(EventOf(ServerLogLines(LogFolder(1)).back()), "Corvane Stopped");
    // Every file is named, with the whole frames it holds counted in its header.
    EXPECT_EQ(TemporaryFiles(LogFolder(1)), 0u);
    const std::vector<std::string> files = SegmentFiles(LogFolder(1));
    EXPECT_GE(files.size(), 3u);
    for (const std::string& file : files) {
        const test::Bytes bytes = test::FileBytes(file);
        const uint32_t data = test::Le32At(bytes, 54);
        EXPECT_EQ(bytes.size(), 58u + data) << file;
        EXPECT_EQ(ReadSegment(file).samples.size(), data / 2) << file;
    }
}

// Whether the running process `pid` ignores `signal`, from its /proc status.
bool IgnoresSignal(pid_t pid, int signal) {
    const std::string status = test::ReadFile("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("SigIgn:");
    if (at == std::string::npos) {
        return false;
    }
    const unsigned long long mask = std::stoull(status.substr(at + 7), nullptr, 16);
    return ((mask >> (signal - 1)) & 1u) != 0;
}

TEST_F(HalvardEndToEndTest, TheLogProcessorIgnoresTheFileSizeSignalToo) {
    const std::string purgel = test::InstallProgram(PURGEL_PROGRAM, program.path());
    const sighandler_t saved = ::signal(SIGXFSZ, SIG_DFL);
    int err = 0;
    const pid_t pid = platform::SpawnProgram(purgel, {}, {}, err);
    ::signal(SIGXFSZ, saved);
    ASSERT_GT(pid, 0) << err;
    const ChildGuard guard{pid};
    bool ignored = false;
    for (int waited = 0; waited < 10000 && !ignored; waited += 50) {
        QThread::msleep(50);
        ASSERT_FALSE(platform::WaitForChild(pid, 0)) << "purgel ended";
        ignored = IgnoresSignal(pid, SIGXFSZ);
    }
    EXPECT_TRUE(ignored);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Seconds of the wall clock's current half minute (the log's 30-s segments).
int SecondsIntoSegment() {
    return static_cast<int>(::time(nullptr) % 30);
}

struct FullDiskCase {
    const char* name;
    uint16_t tag;
    uint16_t blockAlign;     // bytes of a whole frame or codec block
    size_t samplesPerBlock;  // frames of a codec block
};

class HalvardFullDisk : public HalvardEndToEndTest,
                        public testing::WithParamInterface<FullDiskCase> {
  protected:
    // A log of 30-s segments in the format `tag` on the counting input, started by halvard, its
    // audio folder on a disk of its own.
    void StartServer(uint16_t tag) {
        disk = std::make_unique<test::SmallDisk>(LogFolder(1) + "/AUDIO");
        if (!disk->mounted()) {
            GTEST_SKIP() << "no file system can be mounted here";
        }
        const int32_t device = ListSequenceInput();
        SeedLogFolder(1, "Full", 2, static_cast<int16_t>(tag));
        test::WriteFile(settings.file("halvard.ini"),
                        "[General]\r\nLogCount=1\r\n" + LogSection(1, device, 2));
        const std::string halvard = test::InstallProgram(HALVARD_PROGRAM, program.path());
        int err = 0;
        pid = platform::SpawnProgram(halvard, {"/IGNOREAUTOLOGON"}, {}, err);
        ASSERT_GT(pid, 0) << err;
    }
    // Waits until the log has switched once and a segment is some 20 s old (the next file is
    // made); then the disk of the audio takes nothing more.
    void FillTheDiskLateInASegment() {
        EXPECT_TRUE(test::WaitFor(
            [&] {
                return CountStarts(LogFolder(1)) >= 2 && SecondsIntoSegment() >= 18 &&
                       SecondsIntoSegment() < 22;
            },
            120000));
        disk->Fill();
    }
    // Every segment file of the log, each checked: whole frames or codec blocks, a header that
    // counts them, and no file left under a temporary name.
    std::vector<Segment> CheckedSegments(uint16_t tag, uint16_t blockAlign) const {
        std::vector<Segment> recorded;
        for (const std::string& file : SegmentFiles(LogFolder(1))) {
            const test::Bytes header = test::FileBytes(file);
            const bool codec = tag != 1;
            const uint32_t data = test::Le32At(header, codec ? 56 : 54);
            EXPECT_EQ(data % blockAlign, 0u) << file;
            EXPECT_EQ(header.size(), (codec ? 60u : 58u) + data) << file;
            if (!codec) {
                EXPECT_EQ(test::Le32At(header, 46), data / 4) << file;
                recorded.push_back(ReadSegment(file));
            } else {
                // The fact chunk counts the samples encoded, without the padding of a last block.
                const uint32_t fact = test::Le32At(header, 48);
                test::SndView view = test::ReadWithSndfile(file);
                EXPECT_TRUE(view.opened) << file;
                EXPECT_GE(view.samples.size(), size_t{fact} * 2) << file;
                view.samples.resize(std::min(view.samples.size(), size_t{fact} * 2));
                recorded.push_back(Segment{file, view.channels, view.samples});
            }
        }
        for (const std::string& day :
             Sorted(LogFolder(1) + "/AUDIO", {"*"}, QDir::Dirs | QDir::NoDotAndDotDot)) {
            EXPECT_TRUE(Sorted(day, {"COR*"}).empty()) << day;
        }
        return recorded;
    }
    void Stop() {
        ::kill(pid, SIGTERM);
        int status = -1;
        ASSERT_TRUE(platform::WaitForChild(pid, 60000, &status));
        pid = 0;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ~HalvardFullDisk() override {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            platform::WaitForChild(pid, 10000);
        }
    }

    test::TempDir trace;
    test::ScopedEnv traceFolder{"CORVANE_TRACE_DIR", trace.path()};
    std::unique_ptr<test::SmallDisk> disk;
    pid_t pid = 0;
};

// Checks that the decoded segments of a block codec hold consecutive input frames: each block
// begins with its first sample exact, so the left channel at every block start must read the
// input's frame count, from whichever frame the recording began with.
void ExpectBlocksOnTheInput(const std::vector<Segment>& segments, size_t samplesPerBlock) {
    uint64_t frame = 0;
    bool first = true;
    for (const Segment& s : segments) {
        ASSERT_EQ(s.channels, 2) << s.path;
        const size_t frames = s.samples.size() / 2;
        for (size_t i = 0; i < frames; i += samplesPerBlock) {
            if (first) {
                frame = static_cast<uint16_t>(s.samples[0]);
                first = false;
            }
            const auto left = static_cast<uint16_t>(s.samples[2 * i]);
            if (left != Left(frame + i)) {
                ADD_FAILURE() << s.path << ": the block at frame " << i << " begins with " << left
                              << ", not input frame " << frame + i;
                return;
            }
        }
        frame += frames;
    }
}

// The disk takes nothing for 45 s, from late in a segment through two switches, and then has
// room again: every frame captured is in the files, in order, and each file holds whole frames
// or blocks, counted by its header.
TEST_P(HalvardFullDisk, EveryFrameHeldThroughTwoSwitchesReachesTheFiles) {
    const FullDiskCase& c = GetParam();
    StartServer(c.tag);
    if (IsSkipped()) {
        return;
    }
    FillTheDiskLateInASegment();
    QThread::msleep(45000);
    disk->MakeRoom();
    QThread::msleep(12000);
    Stop();

    const std::vector<Segment> recorded = CheckedSegments(c.tag, c.blockAlign);
    ASSERT_GE(recorded.size(), 4u);
    if (c.tag == 1) {
        ExpectContiguousInput(recorded, 2);
    } else {
        ExpectBlocksOnTheInput(recorded, c.samplesPerBlock);
    }
}

// The server is killed while segments are held for the disk: at its next start their temporary
// files are recovered, each with the whole frames or blocks it holds, in order.
TEST_P(HalvardFullDisk, SegmentsHeldForTheDiskAreRecoveredAfterAKill) {
    const FullDiskCase& c = GetParam();
    StartServer(c.tag);
    if (IsSkipped()) {
        return;
    }
    FillTheDiskLateInASegment();
    QThread::msleep(30000);  // past a switch: the segment before waits too
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_TRUE(platform::WaitForChild(pid, 10000));
    disk->MakeRoom();
    size_t left = 0;
    for (const std::string& day :
         Sorted(LogFolder(1) + "/AUDIO", {"*"}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        left += Sorted(day, {"COR*.WAV"}).size();
    }
    ASSERT_GE(left, 2u);

    int err = 0;
    pid = platform::SpawnProgram(program.file("halvard"), {"/IGNOREAUTOLOGON"}, {}, err);
    ASSERT_GT(pid, 0) << err;
    EXPECT_TRUE(test::WaitFor(
        [&] {
            size_t recovered = 0;
            for (const std::string& line : ServerLogLines(LogFolder(1))) {
                recovered += EventOf(line).rfind("Recovered Audio: ", 0) == 0 ? 1 : 0;
            }
            return recovered >= 2;
        },
        60000));
    Stop();
    for (const Segment& segment : CheckedSegments(c.tag, c.blockAlign)) {
        if (c.tag == 1) {
            ExpectContiguousInput({segment}, 2);
        } else {
            ExpectBlocksOnTheInput({segment}, c.samplesPerBlock);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, HalvardFullDisk,
                         testing::Values(FullDiskCase{"pcm", 1, 4, 1},
                                         FullDiskCase{"ima_adpcm", 0x11, 2048, 2041}),
                         [](const testing::TestParamInfo<FullDiskCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace corvane
