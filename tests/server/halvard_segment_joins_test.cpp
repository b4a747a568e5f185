// The halvard program records a swinging tone into an IMA ADPCM log at 11.025 kHz through two
// segment switches and is asked by the system to end: the files, each decoded on its own by
// libsndfile, join into the tone without a gap, and their fact chunks count what they hold.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QThread>
#include <cmath>
#include <filesystem>

#include "common/Corvane_API.h"
#include "common/RegistryHelpers.h"
#include "logengine/clsLog.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/wave.h"
#include "tests/logengine/segmentfixture.h"
#include "tests/support/testsupport.h"
#include "tests/support/wavetest.h"

namespace corvane {
namespace {

constexpr int kCaptureRate = 44100;
constexpr int kRate = 11025;
constexpr double kAmplitude = 12000.0;
constexpr double kSwingSecs = 7.0;  // the tone repeats itself exactly every 7 seconds

// 440 Hz swinging 200 Hz up and down every 7 seconds, at `t` seconds.
double Tone(double t) {
    const double phase =
        440.0 * t - 200.0 * kSwingSecs / (2.0 * M_PI) * std::cos(2.0 * M_PI * t / kSwingSecs);
    return kAmplitude * std::sin(2.0 * M_PI * phase);
}

// SNR in dB of decoded[from, from + n) against the tone delayed by `lag` samples.
double SnrDb(const std::vector<int16_t>& decoded, size_t from, size_t n, size_t lag) {
    double signal = 0;
    double noise = 0;
    for (size_t i = from; i < from + n && i < decoded.size(); ++i) {
        const double want = Tone((static_cast<double>(i) + static_cast<double>(lag)) / kRate);
        signal += want * want;
        noise += (decoded[i] - want) * (decoded[i] - want);
    }
    return noise == 0 ? 200.0 : 10.0 * std::log10(signal / noise);
}

int CountStarts(const std::string& logFolder) {
    int starts = 0;
    for (const QString& name : QDir(QString::fromStdString(logFolder + "/DATA"))
                                   .entryList({"*.LOG"}, QDir::Files, QDir::Name)) {
        const std::string text = test::ReadFile(logFolder + "/DATA/" + name.toStdString());
        for (size_t at = 0; (at = text.find("Started Audio:", at)) != std::string::npos; ++at) {
            ++starts;
        }
    }
    return starts;
}

TEST(HalvardSegmentJoins, AnImaAdpcmLogJoinsSampleForSampleThroughItsSwitches) {
    test::ScopedSettingsFolder settings;
    test::TempDir program;
    test::TempDir logs;
    test::TempDir input;
    // Ten swings of the tone, as the looped input of a test-signal device.
    std::vector<int16_t> tone(static_cast<size_t>(kSwingSecs * 10 * kCaptureRate));
    for (size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<int16_t>(std::lround(Tone(static_cast<double>(i) / kCaptureRate)));
    }
    const std::string wav = input.file("tone.wav");
    test::WriteWav16(wav, 1, kCaptureRate, tone);
    const int32_t device = test::ListTestSignalDevice("corvane-test:file=" + wav);

    const std::string folder = logs.file("Logger1");
    {
        clsLog log;
        log.Stream().setlogPath(folder);
        log.setName("IMA");
        log.setNumLogSegmentsPerHour(120);
        log.SilenceDetect = false;
        log.AudioSettings(0).BuildFormat(kRate, 1, 0x11);
        ASSERT_TRUE(sysSetupDirectories(folder, ""));
        log.SaveToDisk(logsave::All);
    }
    test::WriteFile(settings.file("halvard.ini"),
                    "[General]\r\nLogCount=1\r\n[Log1]\r\nLogPath=" + folder +
                        "\r\nSoundCardDevNum=" + std::to_string(device) +
                        "\r\nEnabled=1\r\nAutostart=1\r\nChannelMode=2\r\n");

    const std::string halvard = test::InstallProgram(HALVARD_PROGRAM, program.path());
    int err = 0;
    const pid_t pid = platform::SpawnProgram(halvard, {"/IGNOREAUTOLOGON"}, {}, err);
    ASSERT_GT(pid, 0) << err;
    bool switched = false;
    for (int waited = 0; waited < 150000 && !switched; waited += 250) {
        QThread::msleep(250);
        switched = CountStarts(folder) > 2;
        if (platform::WaitForChild(pid, 0)) {
            break;
        }
    }
    QThread::msleep(4000);
    ::kill(pid, SIGTERM);
    int status = -1;
    if (!platform::WaitForChild(pid, 60000, &status)) {
        ::kill(pid, SIGKILL);
        platform::WaitForChild(pid, 10000);
    }
    ASSERT_TRUE(switched) << "no second segment switch";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    std::vector<std::string> files;
    for (const QString& day : QDir(QString::fromStdString(folder + "/AUDIO"))
                                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const std::string dayFolder = folder + "/AUDIO/" + day.toStdString();
        for (const std::string& name : test::Names(dayFolder)) {
            files.push_back(dayFolder + "/" + name);
        }
    }
    ASSERT_GE(files.size(), 3u);
    std::vector<int16_t> joined;
    std::vector<size_t> boundaries;
    for (const std::string& file : files) {
        const test::Bytes bytes = test::FileBytes(file);
        const uint32_t fact = test::Le32At(bytes, 48);
        const uint32_t data = test::Le32At(bytes, 56);
        const test::SndView view = test::ReadWithSndfile(file);
        ASSERT_TRUE(view.opened) << file;
        // Whole blocks of 505 samples; only the last file ends on a padded block.
        EXPECT_EQ(data % 256, 0u) << file;
        if (&file != &files.back()) {
            EXPECT_EQ(fact, data / 256 * 505) << file;
        }
        ASSERT_GE(view.samples.size(), fact) << file;
        joined.insert(joined.end(), view.samples.begin(), view.samples.begin() + fact);
        boundaries.push_back(joined.size());
    }
    boundaries.pop_back();

    // Where in the tone the recording began (the tone repeats every swing).
    size_t lag = 0;
    double best = -1000;
    for (size_t l = 0; l < static_cast<size_t>(kSwingSecs * kRate); ++l) {
        const double snr = SnrDb(joined, 2000, 400, l);
        if (snr > best) {
            best = snr;
            lag = l;
        }
    }
    ASSERT_GT(best, 15.0);
    for (size_t at : boundaries) {
        EXPECT_GT(SnrDb(joined, at - 2000, 2000, lag), 15.0) << "before " << at;
        EXPECT_GT(SnrDb(joined, at, 2000, lag), 15.0) << "after " << at;
    }
    EXPECT_GT(SnrDb(joined, 0, joined.size(), lag), 15.0);
}

}  // namespace
}  // namespace corvane
