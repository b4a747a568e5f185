// A log's segments laid end to end are what was captured: a tone recorded through several segment
// switches in each codec, every file decoded on its own by an independent decoder (libsndfile,
// the ffmpeg command line for MPEG Layer-3), joined and compared with the tone; and what a full
// disk holds back reaches its own file across a switch; and the names the files get when the
// clock jumps.
#include <gtest/gtest.h>

#include <QProcess>
#include <cmath>
#include <filesystem>

#include "common/FileHelpers.h"
#include "enginefixture.h"
#include "logengine/ActionFile.h"
#include "logengine/SegmentRecovery.h"
#include "logengine/clsCvEvent.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/fulldisk.h"
#include "tests/support/scoped_env.h"

namespace corvane {
namespace {

using test::DayTime;
using test::kDay;

constexpr int kCaptureRate = 44100;
constexpr double kAmplitude = 12000.0;

// Frame `frame` of the tone at `rate`, the same on every channel: 440 Hz swinging 200 Hz up and
// down every 7 seconds, so that no stretch of it repeats a period later and a shift shows.
double Tone(double frame, int rate) {
    const double t = frame / rate;
    const double phase = 440.0 * t - 200.0 * 7.0 / (2.0 * M_PI) * std::cos(2.0 * M_PI * t / 7.0);
    return kAmplitude * std::sin(2.0 * M_PI * phase);
}

std::vector<uint8_t> ToneFrames(uint64_t first, size_t frames, int channels) {
    std::vector<uint8_t> out(frames * static_cast<size_t>(channels) * 2);
    for (size_t i = 0; i < frames; ++i) {
        const auto v =
            static_cast<int16_t>(std::lround(Tone(static_cast<double>(first + i), kCaptureRate)));
        for (int c = 0; c < channels; ++c) {
            const size_t at = (i * static_cast<size_t>(channels) + static_cast<size_t>(c)) * 2;
            out[at] = static_cast<uint8_t>(v & 0xFF);
            out[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
        }
    }
    return out;
}

// The first channel of a file, decoded by the ffmpeg command line.
std::vector<int16_t> DecodeWithFfmpeg(const std::string& path, int channels) {
    QProcess ffmpeg;
    ffmpeg.start("/usr/bin/ffmpeg", {"-v", "error", "-i", QString::fromStdString(path), "-f",
                                     "s16le", "-acodec", "pcm_s16le", "-"});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        return {};
    }
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    std::vector<int16_t> first;
    for (qsizetype at = 0; at + 1 < bytes.size(); at += 2 * channels) {
        first.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) |
                                             (static_cast<uint8_t>(bytes[at + 1]) << 8)));
    }
    return first;
}

std::vector<int16_t> DecodeWithSndfile(const std::string& path) {
    const test::SndView view = test::ReadWithSndfile(path);
    std::vector<int16_t> first;
    for (size_t i = 0; view.channels > 0 && i < view.samples.size();
         i += static_cast<size_t>(view.channels)) {
        first.push_back(view.samples[i]);
    }
    return first;
}

// What a segment file's header says: our files' layout, the data chunk after the fact chunk.
struct Header {
    uint32_t blockAlign = 0;
    uint32_t samplesPerBlock = 0;  // block codecs only
    uint32_t fact = 0;
    uint32_t dataSize = 0;
};

Header ReadHeader(const std::string& path) {
    const test::Bytes b = test::FileBytes(path);
    Header h;
    const uint16_t tag = platform::GetLE16(&b[20]);
    const uint16_t cbSize = platform::GetLE16(&b[36]);
    h.blockAlign = platform::GetLE16(&b[32]);
    if ((tag == 0x02 || tag == 0x11 || tag == 0x31) && cbSize >= 2) {
        h.samplesPerBlock = platform::GetLE16(&b[38]);
    }
    const size_t f = (38u + cbSize + 1u) / 2u * 2u;
    h.fact = test::Le32At(b, f + 8);
    h.dataSize = test::Le32At(b, f + 16);
    return h;
}

struct JoinCase {
    const char* name;
    uint16_t tag;
    int rate;
    int16_t channels;
    bool mpeg;        // decoded by ffmpeg
    double minSnrDb;  // the codec's own error on the tone
    size_t quietRun;  // the longest quiet start a file decoded on its own may have
    size_t settle;    // samples a decoder starting afresh takes to follow the tone
};

void PrintTo(const JoinCase& c, std::ostream* os) {
    *os << c.name;
}

class SegmentJoins : public test::EngineFixture, public testing::WithParamInterface<JoinCase> {
  protected:
    uint64_t capturedFrom = 0;  // the first frame that went into a file
    uint64_t capturedFrames = 0;
    bool writing = false;

    void SetUp() override {
        handOverSecs = 2.0;
        NewLog("Logger1");
        UseCapture(kCaptureRate, 2);
        log->setNumLogSegmentsPerHour(120);  // 30-s segments
    }

    // Second by second from 10:58:30, a tone hand-over every two seconds, to `until`. A hand-over
    // holds a few frames more than two seconds, so that segments do not end on whole blocks.
    void RunTone(double until) {
        const size_t frames = HandOverFrames() + 123;
        while (platform::Now().seconds < until) {
            clock.Advance(1.0);
            log->tmrServerActive_Timer();
            if (static_cast<int64_t>(platform::Now().seconds) % 2 == 0) {
                const bool open = log->CurrentRecordEvent().AudioFile().hAudioFile() != 0;
                if (open && !writing) {
                    writing = true;
                    capturedFrom = nextFrame;
                }
                if (open) {
                    capturedFrames += frames;
                }
                std::vector<uint8_t> audio = ToneFrames(nextFrame, frames, 2);
                nextFrame += frames;
                log->BufferReceived(audio.data(), static_cast<int32_t>(audio.size()));
            }
        }
    }

    std::vector<std::string> SegmentFiles() const {
        std::vector<std::string> files;
        for (const std::string& name : test::Entries(AudioFolder(kDay))) {
            files.push_back(AudioFolder(kDay) + "/" + name);
        }
        return files;
    }
};

// The longest run of samples of `decoded` within `reach` of `at` whose size stays below 2% of
// the tone's amplitude: a dropout or inserted silence.
size_t QuietRunNear(const std::vector<int16_t>& decoded, size_t at, size_t reach) {
    size_t longest = 0;
    size_t run = 0;
    const size_t from = at > reach ? at - reach : 0;
    for (size_t i = from; i < std::min(decoded.size(), at + reach); ++i) {
        run = std::abs(decoded[i]) < 0.02 * kAmplitude ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// SNR in dB of `decoded[from, from + n)` against the tone at `rate`, delayed by `lag` samples
// and starting at capture frame `first`.
double ToneSnrDb(const std::vector<int16_t>& decoded, size_t from, size_t n, int rate, double first,
                 double lag) {
    double signal = 0;
    double noise = 0;
    for (size_t i = from; i < std::min(decoded.size(), from + n); ++i) {
        const double want = Tone(first * rate / kCaptureRate + static_cast<double>(i) - lag, rate);
        signal += want * want;
        noise += (decoded[i] - want) * (decoded[i] - want);
    }
    return noise == 0 ? 200.0 : 10.0 * std::log10(signal / noise);
}

TEST_P(SegmentJoins, TheFilesDecodedOneByOneJoinIntoTheCapturedTone) {
    const JoinCase& c = GetParam();
    log->AudioSettings(0).BuildFormat(c.rate, c.channels, c.tag);
    log->Stream().setChannelMode(2);
    clock.Set(kDay, DayTime(10, 58, 30));
    ASSERT_TRUE(log->StartLogging());
    RunTone(DayTime(11, 0, 45));  // switches at 10:59:30, 11:00:00 and 11:00:30
    log->StopLogging();
    for (const clsQVErr& w : owner.warnings) {
        ADD_FAILURE() << w.Description;
    }

    const std::vector<std::string> files = SegmentFiles();
    ASSERT_EQ(files.size(), 4u) << testing::PrintToString(files);
    std::vector<int16_t> joined;
    std::vector<size_t> boundaries;
    uint64_t facts = 0;
    for (const std::string& file : files) {
        std::vector<int16_t> part =
            c.mpeg ? DecodeWithFfmpeg(file, c.channels) : DecodeWithSndfile(file);
        ASSERT_FALSE(part.empty()) << file;
        const Header h = ReadHeader(file);
        if (h.samplesPerBlock > 0) {
            // libsndfile decodes the pad byte of an odd-sized data chunk as one block more.
            part.resize(
                std::min<size_t>(part.size(), h.dataSize / h.blockAlign * h.samplesPerBlock));
            if (&file != &files.back()) {
                EXPECT_EQ(h.fact, h.dataSize / h.blockAlign * h.samplesPerBlock) << file;
            }
        }
        if (c.mpeg) {
            // The samples of the frames in the file, less the encoder's delay in the first.
            const uint32_t delay =
                &file == &files.front() ? platform::GetLE16(&test::FileBytes(file)[48]) : 0;
            EXPECT_EQ(h.fact, test::MpegFramesByFfprobe(file) * 1152 - delay) << file;
        }
        facts += h.fact;
        joined.insert(joined.end(), part.begin(), part.end());
        boundaries.push_back(joined.size());
    }
    boundaries.pop_back();

    // The whole of the capture at the write rate, but for one encoder delay and the padding of
    // the very last block or frame.
    const double expected = static_cast<double>(capturedFrames) * c.rate / kCaptureRate;
    size_t lag = 0;
    double best = -1000;
    for (size_t l = 0; l < 2400u; ++l) {
        const double snr = ToneSnrDb(joined, 3000, 2000, c.rate, static_cast<double>(capturedFrom),
                                     static_cast<double>(l));
        if (snr > best) {
            best = snr;
            lag = l;
        }
    }
    // The fact chunks count the hour exactly: what was captured, at the write rate; MPEG files
    // count their frames, the last ones holding the encoder's end.
    const double frameOrBlock = c.mpeg ? 1152 : (c.tag == 0x31 ? 320 : 2041);
    if (c.mpeg) {
        EXPECT_GE(static_cast<double>(facts), expected);
        EXPECT_LT(static_cast<double>(facts), expected + 2 * frameOrBlock);
    } else {
        EXPECT_NEAR(static_cast<double>(facts), expected, 1.0);
    }
    EXPECT_GE(static_cast<double>(joined.size()), expected + lag - 2);
    EXPECT_LT(static_cast<double>(joined.size()), expected + lag + frameOrBlock);

    // Every boundary: the tone goes on in phase, with no silence put in between.
    const size_t window = static_cast<size_t>(c.rate / 10);
    const size_t skip = c.settle;
    for (size_t at : boundaries) {
        EXPECT_LE(QuietRunNear(joined, at, window), c.quietRun) << at;
        EXPECT_GE(ToneSnrDb(joined, at - window, window, c.rate, static_cast<double>(capturedFrom),
                            static_cast<double>(lag)),
                  c.minSnrDb)
            << "before " << at;
        EXPECT_GE(ToneSnrDb(joined, at + skip, window, c.rate, static_cast<double>(capturedFrom),
                            static_cast<double>(lag)),
                  c.minSnrDb)
            << "after " << at;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, SegmentJoins,
    // A GSM decoder starts without its long-term memory, an MPEG one without the overlap of the
    // frame before: a file decoded on its own begins quiet for a few milliseconds (far less than
    // a padded block or an encoder delay) and follows the tone after its first block or frame.
    testing::Values(JoinCase{"ima_11k_mono", 0x11, 11025, 1, false, 15.0, 8, 0},
                    JoinCase{"ima_44k_stereo", 0x11, 44100, 2, false, 15.0, 32, 0},
                    JoinCase{"ms_adpcm_22k_mono", 0x02, 22050, 1, false, 15.0, 8, 0},
                    JoinCase{"gsm_8k", 0x31, 8000, 1, false, 8.0, 80, 320},
                    JoinCase{"mp3_44k_stereo", 0x55, 44100, 2, true, 15.0, 576, 1152}),
    [](const testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

// A PCM log of the counting input (8 kHz stereo, 2-s hand-overs, one-minute segments) driven
// second by second, with the timer that can be held back.
class LogThroughFaults : public test::EngineFixture {
  protected:
    bool ticking = true;

    void Start() {
        clock.Set(kDay, DayTime(10, 58, 30));
        ASSERT_TRUE(log->StartLogging());
    }
    void Drive(double until) {
        while (platform::Now().seconds < until) {
            clock.Advance(1.0);
            if (ticking) {
                log->tmrServerActive_Timer();
            }
            if (static_cast<int64_t>(platform::Now().seconds) % 2 == 0) {
                HandOver();
            }
        }
    }
    std::string Segment(const std::string& hourAndLetters) const {
        return AudioFolder(kDay) + "/" + std::to_string(kDay) + hourAndLetters + ".WAV";
    }
    // The first frame of the hand-over at `t` (hand-overs from 10:58:32 on).
    uint64_t FrameAt(double t) const {
        return static_cast<uint64_t>((t - DayTime(10, 58, 32)) / handOverSecs) * HandOverFrames();
    }
    std::vector<int16_t> Samples(const std::string& name) const {
        return test::ReadWithSndfile(Segment(name)).samples;
    }
    std::vector<int16_t> Ramp(uint64_t from, uint64_t to) const {
        return test::Samples16(test::Frames(from, static_cast<size_t>(to - from), channels));
    }
};

TEST_F(LogThroughFaults, AudioHeldByAFullDiskReachesItsOwnFileAcrossTheSwitch) {
    Start();
    Drive(DayTime(10, 59, 40));
    const std::string temp = log->CurrentRecordEvent().AudioFile().RecordedFileName();
    {
        // The 10:59 file cannot grow from 10:59:40 to 11:00:20, with room for a torn frame.
        test::FullDisk full(std::filesystem::file_size(temp) + 3);
        ASSERT_TRUE(full.ok());
        Drive(DayTime(11, 0, 20));
        EXPECT_TRUE(test::FileExists(temp)) << "still open, waiting for the disk";
    }
    Drive(DayTime(11, 1, 10));
    log->StopLogging();
    // Reported once per kind, not at every tick or hand-over of the outage.
    EXPECT_LE(owner.warnings.size(), 4u);
    for (const clsQVErr& w : owner.warnings) {
        EXPECT_EQ(w.Description.find("dropped"), std::string::npos) << w.Description;
    }
    // Every frame of the 10:59 segment, held through the switch, is in its own file.
    EXPECT_EQ(Samples("10CH"), Ramp(FrameAt(DayTime(10, 59, 2)), FrameAt(DayTime(11, 0, 2))));
    EXPECT_EQ(Samples("11AA"), Ramp(FrameAt(DayTime(11, 0, 2)), FrameAt(DayTime(11, 1, 2))));
    EXPECT_EQ(Samples("11AB"), Ramp(FrameAt(DayTime(11, 1, 2)), FrameAt(DayTime(11, 1, 12))));
}

TEST_F(LogThroughFaults, ASegmentStillWaitingAtTheNextSwitchIsHeldUntilTheDiskTakesIt) {
    Start();
    Drive(DayTime(10, 59, 40));
    const std::string temp = log->CurrentRecordEvent().AudioFile().RecordedFileName();
    {
        // No file grows beyond the 10:59 file's size at 10:59:40 until 11:01:10: the 10:59 file
        // still waits at the 11:01 switch, with less than a minute of audio held in all.
        test::FullDisk full(std::filesystem::file_size(temp) + 3);
        ASSERT_TRUE(full.ok());
        Drive(DayTime(11, 1, 10));
        EXPECT_TRUE(test::FileExists(temp)) << "still open, waiting for the disk";
    }
    Drive(DayTime(11, 2, 10));
    log->StopLogging();
    for (const clsQVErr& w : owner.warnings) {
        EXPECT_EQ(w.Description.find("dropped"), std::string::npos) << w.Description;
    }
    // Each file holds its own segment whole, with whole frames counted in its header.
    const test::Bytes file = test::FileBytes(Segment("10CH"));
    const uint32_t data = test::Le32At(file, 54);
    EXPECT_EQ(data % 4, 0u);
    EXPECT_EQ(test::Le32At(file, 46), data / 4);
    EXPECT_EQ(Samples("10CH"), Ramp(FrameAt(DayTime(10, 59, 2)), FrameAt(DayTime(11, 0, 2))));
    EXPECT_EQ(Samples("11AA"), Ramp(FrameAt(DayTime(11, 0, 2)), FrameAt(DayTime(11, 1, 2))));
    EXPECT_EQ(Samples("11AB"), Ramp(FrameAt(DayTime(11, 1, 2)), FrameAt(DayTime(11, 2, 2))));
    for (const std::string& name : test::Entries(AudioFolder(kDay))) {
        EXPECT_EQ(name.rfind("COR", 0), std::string::npos) << "left under its temporary name";
    }
}

TEST_F(LogThroughFaults, ADayFolderRemovedWhileASegmentWaitsForTheDiskLosesNothing) {
    Start();
    Drive(DayTime(10, 59, 40));
    const std::string temp = log->CurrentRecordEvent().AudioFile().RecordedFileName();
    {
        test::FullDisk full(std::filesystem::file_size(temp) + 3);
        ASSERT_TRUE(full.ok());
        Drive(DayTime(11, 0, 10));
        // The 10:59 file waits for the disk, the 11:00 file records: their folder goes.
        std::filesystem::remove_all(AudioFolder(kDay));
        Drive(DayTime(11, 0, 30));
    }
    Drive(DayTime(11, 1, 10));
    log->StopLogging();
    for (const clsQVErr& w : owner.warnings) {
        EXPECT_EQ(w.Description.find("dropped"), std::string::npos) << w.Description;
    }
    EXPECT_EQ(Samples("10CH"), Ramp(FrameAt(DayTime(10, 59, 2)), FrameAt(DayTime(11, 0, 2))));
    EXPECT_EQ(Samples("11AA"), Ramp(FrameAt(DayTime(11, 0, 2)), FrameAt(DayTime(11, 1, 2))));
    for (const std::string& name : test::Entries(AudioFolder(kDay))) {
        EXPECT_EQ(name.rfind("COR", 0), std::string::npos)
            << name << " left under its temporary name";
    }
}

TEST_F(LogThroughFaults, AStopDuringAFullDiskWritesWhatItCanOfEverySegmentAndSaysWhatWasLost) {
    log->setNumLogSegmentsPerHour(120);  // 30-s segments
    Start();
    Drive(DayTime(10, 59, 20));
    const std::string temp = log->CurrentRecordEvent().AudioFile().RecordedFileName();
    std::vector<std::string> dropped;
    {
        // Through the switches at 10:59:30 and 11:00:00 the disk takes no more; then the stop.
        test::FullDisk full(std::filesystem::file_size(temp) + 3);
        ASSERT_TRUE(full.ok());
        Drive(DayTime(11, 0, 10));
        owner.warnings.clear();
        log->StopLogging();
    }
    for (const clsQVErr& w : owner.warnings) {
        if (w.Description.find("were dropped") != std::string::npos) {
            dropped.push_back(w.Description);
        }
    }
    // Each file can take as much as the 10:59:00 file held at 10:59:20: the two that waited for
    // more say what they lost, and every file holds whole frames from its start, counted in its
    // header.
    EXPECT_EQ(dropped.size(), 2u) << testing::PrintToString(dropped);
    const std::vector<std::string> files = test::Entries(AudioFolder(kDay));
    ASSERT_EQ(files, (std::vector<std::string>{"4500010EO.WAV", "4500010EP.WAV", "4500011AA.WAV"}));
    const double starts[] = {DayTime(10, 59, 2), DayTime(10, 59, 32), DayTime(11, 0, 2)};
    for (size_t i = 0; i < files.size(); ++i) {
        const uint64_t from = FrameAt(starts[i]);
        const test::Bytes file = test::FileBytes(AudioFolder(kDay) + "/" + files[i]);
        const uint32_t data = test::Le32At(file, 54);
        EXPECT_EQ(data % 4, 0u) << files[i];
        EXPECT_EQ(file.size(), 58u + data) << files[i];
        EXPECT_EQ(test::Le32At(file, 46), data / 4) << files[i];
        EXPECT_EQ(Samples(files[i].substr(5, 4)), Ramp(from, from + data / 4)) << files[i];
    }
    EXPECT_EQ(Samples("11AA"), Ramp(FrameAt(starts[2]), FrameAt(DayTime(11, 0, 12))));
}

TEST_F(LogThroughFaults, ADiskFullForLongerThanTheBoundDropsTheNewestAudioAndSaysSo) {
    log->setNumLogSegmentsPerHour(30);  // the 11:00 segment runs to 11:02
    Start();
    Drive(DayTime(11, 0, 30));
    const std::string temp = log->CurrentRecordEvent().AudioFile().RecordedFileName();
    {
        test::FullDisk full(std::filesystem::file_size(temp) + 1);
        ASSERT_TRUE(full.ok());
        Drive(DayTime(11, 1, 50));  // 80 s: more than a minute waits in memory
        log->StopLogging();         // the last chance: what still cannot be written is dropped
    }
    bool bound = false;
    bool dropped = false;
    for (const clsQVErr& w : owner.warnings) {
        bound = bound ||
                w.Description.find("More than 60.0 seconds of audio wait") != std::string::npos;
        dropped = dropped || w.Description.find(
                                 "seconds of audio could not be written and "
                                 "were dropped") != std::string::npos;
    }
    EXPECT_TRUE(bound);
    EXPECT_TRUE(dropped);
    // The closed file holds whole frames only, its header counts them, and they are the input
    // from the segment's start without a gap.
    const test::Bytes file = test::FileBytes(Segment("11AA"));
    const uint32_t data = test::Le32At(file, 54);
    EXPECT_EQ(data % 4, 0u);
    EXPECT_EQ(file.size(), 58u + data);
    EXPECT_EQ(test::Le32At(file, 46), data / 4);
    EXPECT_EQ(Samples("11AA"),
              Ramp(FrameAt(DayTime(11, 0, 2)), FrameAt(DayTime(11, 0, 2)) + data / 4));
}

size_t OpenDescriptors() {
    return test::Entries("/proc/self/fd").size();
}

TEST_F(LogThroughFaults, AFileThatCannotGrowIsNamedAtItsSwitchWithTheAudioItHolds) {
    log->setNumLogSegmentsPerHour(120);  // 30-s segments
    const size_t descriptors = OpenDescriptors();
    Start();
    Drive(DayTime(10, 58, 50));
    std::vector<std::string> temporaryFiles;
    {
        // No file grows past 100000 bytes (3 s of audio) through four switches.
        test::FileSizeLimit limit(100000);
        ASSERT_TRUE(limit.ok());
        Drive(DayTime(11, 1, 10));
        for (const std::string& name : test::Entries(AudioFolder(kDay))) {
            if (name.rfind("COR", 0) == 0 && name.ends_with(".WAV")) {
                temporaryFiles.push_back(name);
            }
        }
        EXPECT_LE(OpenDescriptors(), descriptors + 2) << "the recording and the next file";
    }
    Drive(DayTime(11, 1, 20));
    log->StopLogging();
    // Only the one recording waits under its temporary name, none of the files before it.
    EXPECT_EQ(temporaryFiles.size(), 1u) << testing::PrintToString(temporaryFiles);
    EXPECT_EQ(OpenDescriptors(), descriptors);
    const std::vector<std::string> files = test::Entries(AudioFolder(kDay));
    ASSERT_EQ(files, (std::vector<std::string>{"4500010EO.WAV", "4500010EP.WAV", "4500011AA.WAV",
                                               "4500011AB.WAV", "4500011AC.WAV"}));
    // Each file holds whole frames from its start, its header counts them, and libsndfile reads
    // what the header says.
    const double starts[] = {DayTime(10, 59, 2), DayTime(10, 59, 32), DayTime(11, 0, 2),
                             DayTime(11, 0, 32), DayTime(11, 1, 2)};
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string path = AudioFolder(kDay) + "/" + files[i];
        const test::Bytes file = test::FileBytes(path);
        const uint32_t data = test::Le32At(file, 54);
        EXPECT_EQ(data % 4, 0u) << files[i];
        EXPECT_EQ(file.size(), 58u + data) << files[i];
        EXPECT_EQ(test::Le32At(file, 4), 50u + data) << files[i];
        EXPECT_EQ(test::Le32At(file, 46), data / 4) << files[i];
        const uint64_t from = FrameAt(starts[i]);
        EXPECT_EQ(test::ReadWithSndfile(path).samples, Ramp(from, from + data / 4)) << files[i];
    }
    // The files cut off at their switch say what they dropped, by their own names.
    std::vector<std::string> dropped;
    for (const clsQVErr& w : owner.warnings) {
        const size_t at = w.Description.find("were dropped:\r\n");
        if (at != std::string::npos) {
            dropped.push_back(w.Description.substr(w.Description.rfind('/') + 1));
        }
    }
    EXPECT_EQ(dropped, (std::vector<std::string>{"4500010EO.WAV", "4500010EP.WAV", "4500011AA.WAV",
                                                 "4500011AB.WAV"}));
}

TEST_F(LogThroughFaults, AfterALongOutageTheNextSegmentFollowsTheClock) {
    Start();
    Drive(DayTime(10, 59, 10));
    ticking = false;  // the 11:00 file cannot be prepared for five minutes
    Drive(DayTime(11, 4, 10));
    ticking = true;
    Drive(DayTime(11, 6, 10));
    log->StopLogging();
    // The file made late is the 11:04 one: the minutes passed are in the 10:59 file that ran on,
    // and the files that follow are those of the clock, not 2-s files named for passed minutes.
    EXPECT_EQ(test::Entries(AudioFolder(kDay)),
              (std::vector<std::string>{"4500010CH.WAV", "4500011AE.WAV", "4500011AF.WAV",
                                        "4500011AG.WAV"}));
    EXPECT_EQ(Samples("10CH"), Ramp(FrameAt(DayTime(10, 59, 2)), FrameAt(DayTime(11, 4, 14))));
    EXPECT_EQ(Samples("11AE"), Ramp(FrameAt(DayTime(11, 4, 14)), FrameAt(DayTime(11, 5, 2))));
    EXPECT_EQ(Samples("11AF"), Ramp(FrameAt(DayTime(11, 5, 2)), FrameAt(DayTime(11, 6, 2))));
}

TEST_F(LogThroughFaults, AFileThatCouldNotBeMadeInItsSegmentIsMadeForTheSegmentOfTheClock) {
    log->setNumLogSegmentsPerHour(120);  // 30-s segments
    Start();
    Drive(DayTime(10, 59, 40));
    {
        // From 10:59:40 to 11:00:31 the disk takes nothing: the 11:00:00 file cannot be made in
        // its segment, and the 10:59:30 file waits with its audio.
        test::FullDisk full(8);
        ASSERT_TRUE(full.ok());
        Drive(DayTime(11, 0, 31));
        EXPECT_FALSE(log->NextRecordEvent().Prepared);
    }
    Drive(DayTime(11, 1, 10));
    log->StopLogging();
    // Each file's audio starts in its own segment: the 11:00:00 segment has no file, its audio
    // is in the file that ran on, and the next file made is the one of 11:00:30.
    EXPECT_EQ(test::Entries(AudioFolder(kDay)),
              (std::vector<std::string>{"4500010EO.WAV", "4500010EP.WAV", "4500011AB.WAV",
                                        "4500011AC.WAV"}));
    EXPECT_EQ(Samples("10EP"), Ramp(FrameAt(DayTime(10, 59, 32)), FrameAt(DayTime(11, 0, 34))));
    EXPECT_EQ(Samples("11AB"), Ramp(FrameAt(DayTime(11, 0, 34)), FrameAt(DayTime(11, 1, 2))));
    EXPECT_EQ(Samples("11AC"), Ramp(FrameAt(DayTime(11, 1, 2)), FrameAt(DayTime(11, 1, 12))));
}

// A run of the realtime clock read in a zone, with one step of the clock: what each file is named.
struct ClockJumpCase {
    const char* name;
    const char* zone;
    platform::CivilDate date;  // the day the run starts, in UTC and in the zone
    double from;               // UTC seconds of that day
    double stepAt;             // the UTC second at which the clock steps
    double step;               // seconds the clock steps forward (0: none)
    double until;              // UTC seconds of that day
    int16_t segmentsPerHour;
    int16_t archivedHour;  // an hour recorded in the (mono) archive format from its start, or -1
    // "<day>/<hour and letters>" of every file under AUDIO, and "<day>/<hour>" of every hour's
    // action file, the day counted from the run's first.
    std::vector<std::string> files;
    std::vector<std::string> hours;
};

void PrintTo(const ClockJumpCase& c, std::ostream* os) {
    *os << c.name;
}

class ClockJumps : public test::EngineFixture, public testing::WithParamInterface<ClockJumpCase> {
  protected:
    int32_t firstDay = 0;

    void Run(const ClockJumpCase& c) {
        test::ScopedEnv zone("TZ", std::string(c.zone));
        firstDay = platform::DaySerialFromCivil(c.date.year, c.date.month, c.date.day);
        const int64_t midnight = (firstDay - int64_t{25569}) * 86400;  // 25569: 1 January 1970
        double offset = 0.0;
        const auto setClock = [&](double t) {
            const platform::ClockReading r =
                platform::LocalClockReading(midnight + static_cast<int64_t>(t + offset), 0);
            clock.Set(r.day, r.seconds);
        };
        setClock(c.from);
        ASSERT_TRUE(log->StartLogging());
        // The timer every second and a hand-over every two, as the audio comes whatever the clock.
        for (double t = c.from + 1; t <= c.until; t += 1.0) {
            if (t == c.stepAt) {
                offset += c.step;
            }
            setClock(t);
            log->tmrServerActive_Timer();
            if (static_cast<int64_t>(t - c.from) % 2 == 0) {
                HandOver();
            }
            ExpectTheNoteToNameTheSegmentRecorded();
        }
        log->StopLogging();
    }

    // Should the program end now, the recovery names the file being written for its segment.
    void ExpectTheNoteToNameTheSegmentRecorded() {
        const clsCvLogAudio& audio = log->CurrentRecordEvent().AudioFile();
        if (audio.hAudioFile() == 0) {
            return;
        }
        const std::string segment = audio.AudioFileName();
        EXPECT_EQ(segment, log->CurrentRecordEvent().SegmentFilePath(logPath));
        EXPECT_EQ(GetFolderFromPath(audio.RecordedFileName()), GetFolderFromPath(segment));
        EXPECT_TRUE(test::ReadFile(SegmentNotePath(audio.RecordedFileName()))
                        .starts_with(GetFileNameFromPath(segment) + "\r\n"))
            << segment;
    }

    // "<day>/<rest>" as "<day serial>", "<day serial><rest>".
    std::pair<std::string, std::string> Named(const std::string& entry) const {
        const std::string day = std::to_string(firstDay + std::stoi(entry));
        return {day, day + entry.substr(entry.find('/') + 1)};
    }
    std::vector<std::string> Expected(const std::vector<std::string>& entries,
                                      const std::string& tail, bool inDayFolder) const {
        std::vector<std::string> paths;
        for (const std::string& entry : entries) {
            const auto [day, name] = Named(entry);
            paths.push_back(inDayFolder ? day + "/" + name + tail : name + tail);
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    std::vector<std::string> AudioFiles() const {
        std::vector<std::string> paths;
        for (const std::string& day : test::Entries(logPath + "/AUDIO")) {
            for (const std::string& name : test::Entries(logPath + "/AUDIO/" + day)) {
                paths.push_back(day + "/" + name);
            }
        }
        return paths;
    }
    std::vector<std::string> ActionFiles() const {
        std::vector<std::string> names;
        for (const std::string& name : test::Entries(logPath + "/DATA")) {
            if (name.ends_with(".INF")) {
                names.push_back(name);
            }
        }
        return names;
    }
};

TEST_P(ClockJumps, AFilePreparedForASlotTheClockJumpedPastIsNamedForTheSegmentOfTheClock) {
    const ClockJumpCase& c = GetParam();
    log->setNumLogSegmentsPerHour(c.segmentsPerHour);
    if (c.archivedHour >= 0) {
        const int32_t day = platform::DaySerialFromCivil(c.date.year, c.date.month, c.date.day);
        test::WriteFile(WeeklyOverridePath(logPath),
                        "[OverrideArchiveAudioHours]\r\n" +
                            WeeklyOverrideKey(clsLogInfo{day, c.archivedHour, 1}) + "=-1\r\n");
        log->AudioSettings(1).BuildFormat(rate, 1, 1);
    }
    Run(c);
    EXPECT_EQ(AudioFiles(), Expected(c.files, ".WAV", true));
    EXPECT_EQ(ActionFiles(), Expected(c.hours, "AA.INF", false));
    EXPECT_TRUE(owner.warnings.empty()) << owner.warnings.front().Description;
}

// A step past midnight while a file stands in the place of the next day's folder.
class ClockJumpFaults : public ClockJumps {};

TEST_F(ClockJumpFaults, AFileThatCannotMoveToTheDayOfTheClockKeepsItsNameAndEveryFrame) {
    const ClockJumpCase c{"",
                          "UTC",
                          {2024, 1, 10},
                          DayTime(23, 28, 30),
                          DayTime(23, 29, 50),
                          3600,
                          DayTime(23, 31, 10),
                          60,
                          -1,
                          {"0/23BD", "0/23BE"},
                          {}};
    const int32_t day = platform::DaySerialFromCivil(2024, 1, 10);
    const std::string nextDay = logPath + "/AUDIO/" + std::to_string(day + 1);
    test::WriteFile(nextDay, "not a folder");
    Run(c);
    EXPECT_EQ(AudioFiles(), Expected(c.files, ".WAV", true));
    // The 23:30 file ran on to the stop: every frame from the first switch on, in order.
    std::vector<int16_t> recorded;
    for (const char* name : {"23BD", "23BE"}) {
        const std::string path = AudioFolder(day) + "/" + std::to_string(day) + name + ".WAV";
        const std::vector<int16_t> samples = test::ReadWithSndfile(path).samples;
        recorded.insert(recorded.end(), samples.begin(), samples.end());
    }
    const uint64_t first = 15 * HandOverFrames();  // the hand-over after the 23:29:00 switch
    EXPECT_EQ(recorded, test::Samples16(
                            test::Frames(first, static_cast<size_t>(nextFrame - first), channels)));
    const auto said = [&](const clsQVErr& w) {
        return w.Description == "CurrentRecordEvent: Failed to Open file:\r\n" + nextDay;
    };
    EXPECT_TRUE(std::any_of(owner.warnings.begin(), owner.warnings.end(), said));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClockJumps,
    testing::Values(
        // Local 01:00-02:00 is skipped: the 01:00:00 file prepared records from 02:00:00 on.
        ClockJumpCase{"SpringChange",
                      "Europe/London",
                      {2024, 3, 31},
                      DayTime(0, 58, 30),
                      0,
                      0,
                      DayTime(1, 1, 10),
                      120,
                      -1,
                      {"0/00EO", "0/00EP", "0/02AA", "0/02AB", "0/02AC"},
                      {"0/00", "0/02"}},
        // Prepared at 10:59:45 for 11:00:00; at 10:59:50 the clock reads 11:04:50.
        ClockJumpCase{"StepInTheLast15Seconds",
                      "UTC",
                      {2024, 1, 10},
                      DayTime(10, 58, 30),
                      DayTime(10, 59, 50),
                      300,
                      DayTime(11, 1, 10),
                      60,
                      -1,
                      {"0/10CH", "0/11AE", "0/11AF", "0/11AG"},
                      {"0/10", "0/11"}},
        // The file moves to the day folder of its new segment, which its note names.
        ClockJumpCase{"StepPastMidnight",
                      "UTC",
                      {2024, 1, 10},
                      DayTime(23, 28, 30),
                      DayTime(23, 29, 50),
                      3600,
                      DayTime(23, 31, 10),
                      60,
                      -1,
                      {"0/23BD", "1/00BD", "1/00BE", "1/00BF"},
                      {"0/23", "1/00"}},
        // The hour of the clock is written in another format: the file keeps its own segment.
        ClockJumpCase{"StepIntoAnHourOfAnotherFormat",
                      "UTC",
                      {2024, 1, 10},
                      DayTime(10, 58, 30),
                      DayTime(10, 59, 50),
                      3900,
                      DayTime(11, 1, 10),
                      60,
                      12,
                      {"0/10CH", "0/11AA", "0/12AF", "0/12AG"},
                      {"0/10", "0/11", "0/12"}},
        // 02:00 is 01:00 again: the file of 01:59 runs on and nothing of the first 01:00 hour is
        // named again.
        ClockJumpCase{"AutumnChange",
                      "Europe/London",
                      {2024, 10, 27},
                      DayTime(0, 58, 30),
                      0,
                      0,
                      DayTime(1, 1, 10),
                      60,
                      -1,
                      {"0/01CH"},
                      {"0/01", "0/02"}}),
    [](const testing::TestParamInfo<ClockJumpCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane
