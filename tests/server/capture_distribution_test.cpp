// Tests of the capture distribution: buffer geometry, the server capture format, registration
// with the capture controls, and hand-overs, levels and errors reaching each log of a device.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <map>

#include "platform/vberr.h"
#include "platform/wave_fake.h"
#include "platform/waveformat.h"
#include "server/CaptureDistribution.h"
#include "server/CaptureGeometry.h"
#include "tests/server/servertest.h"
#include "tests/support/wavetest.h"

namespace corvane {
namespace {

using platform::FakeWaveBackend;

// A log that keeps what it was handed, and can change its copy in place or fail.
struct FakeLog : CaptureLog {
    explicit FakeLog(int16_t device) : device(device) {}
    int16_t SoundCardDevNum() const override { return device; }
    void BufferReceived(uint8_t* ptrBuffer, int32_t BufferSize) override {
        // The bytes are copied before the flags are looked at, so received holds the hand-over as
        // it arrived even when this log then overwrites the buffer or fails.
        received.emplace_back(ptrBuffer, ptrBuffer + BufferSize);
        if (fail) {
            RaiseError(vbObjectError + 5, "clsLog.BufferReceived", "disk gone");
        }
        if (scribble) {
            // Overwriting the whole hand-over makes sharing visible: if two logs were given the
            // same memory, the later one would record 0xEE bytes instead of the audio.
            std::fill(ptrBuffer, ptrBuffer + BufferSize, uint8_t{0xEE});
        }
    }
    void AudioLevelUpdate(int16_t left, int16_t right) override {
        levels.emplace_back(left, right);
    }
    void PlayerError(int32_t code) override {
        // The code is stored before the failure is raised, so a test can tell that a failing log
        // was still told of the error.
        errors.push_back(code);
        if (fail) {
            RaiseError(vbObjectError + 5, "clsLog.PlayerError", "history gone");
        }
    }

    int16_t device;
    bool scribble = false;
    bool fail = false;
    std::vector<std::vector<uint8_t>> received;
    std::vector<std::pair<int16_t, int16_t>> levels;
    std::vector<int32_t> errors;
};

// Logs by number; a number without a log stands for a gap.
struct FakeLogs : CaptureLogs {
    int32_t GetLogCount() const override { return count; }
    CaptureLog* GetCaptureLog(int16_t logNum) override {
        // find is used because operator[] would insert an entry for the missing number. A gap
        // gives null, which the distribution has to skip.
        const auto it = logs.find(logNum);
        return it == logs.end() ? nullptr : it->second;
    }
    int32_t count = 0;
    std::map<int16_t, CaptureLog*> logs;
};

class DistributionTest : public test::ServerTest {
  protected:
    DistributionTest()
        : distribution(logs, [this](const std::string& line) { lines.push_back(line); }) {}

    // The count is the highest number added, not the number of logs: after adding 1, 2 and 4 it is
    // 4, and number 3 is a gap. The device table is resized each time because a log without an
    // entry in it cannot be registered. The log stays owned by the test; just its address is kept.
    void Add(int16_t number, FakeLog& log) {
        logs.logs[number] = &log;
        logs.count = std::max<int32_t>(logs.count, number);
        distribution.ResizeLogDeviceTable(logs.count);
    }
    // Two devices at the defaults, as start-up sets them up.
    void SetUpDefaults(float ratio = 0.25f, int16_t numBuffers = 8) {
        // The controls have to exist before the formats are initialised, since that second step is
        // what gives them their sample rate, channels and buffer sizes.
        distribution.SetUpCaptureControls(2);
        distribution.InitialiseWaveFormats(1, 2, 44100, 2, ratio, numBuffers, &monitor);
    }

    // Nothing passes this fake to the distribution; it takes effect by existing, so it is declared
    // first and outlives the controls that open devices through it. For the same reason logs and
    // lines stand before distribution, which uses both.
    FakeWaveBackend wave;
    FakeLogs logs;
    std::vector<std::string> lines;
    GwavePlay monitor;
    CaptureDistribution distribution;
};

// One row of input and expected sizes in bytes. An expected size of -1 means that no usable buffer
// length comes out of the input.
struct GeometryCase {
    float ratio;
    int32_t byteRate;
    int32_t blockAlign;
    int32_t numBuffers;
    int32_t waveBuffer;
    int32_t distribution;
};

TEST(CaptureGeometryTest, BuffersFollowTheRatioAndAreWholeFrames) {
    // A wave buffer is ratio times byte rate, in whole frames: 0.25 * 176400 = 44100 bytes, or
    // 11025 frames of 4. The distribution buffer is twice the set of wave buffers: 44100 * 8 * 2 =
    // 705600. It is worked out from the unrounded length, so 17.64 * 16 = 282.24 gives 282, not 16
    // * 16 = 256. At ratio 1000 the wave buffer still fits in 32 bits, but 176400000 * 16 =
    // 2822400000 does not, hence -1 for that one alone.
    const GeometryCase cases[] = {
        {0.25f, 176400, 4, 8, 44100, 705600},
        {0.5f, 176400, 4, 4, 88200, 705600},
        {0.1f, 44100, 2, 8, 4410, 70560},
        {0.7f, 176400, 4, 8, 123480, 1975680},   // 0.7 is just below 0.7 as a float
        {0.0001f, 176400, 4, 8, 16, 282},        // 17.64 bytes: 18, down to 4 frames
        {0.00001f, 176400, 4, 8, -1, 28},        // less than one frame
        {1000.0f, 176400, 4, 8, 176400000, -1},  // beyond 2 GB
        {0.0f, 176400, 4, 8, -1, -1},
    };
    for (const GeometryCase& c : cases) {
        EXPECT_EQ(WaveBufferBytes(c.ratio, c.byteRate, c.blockAlign), c.waveBuffer) << c.ratio;
        EXPECT_EQ(DistributionBufferBytes(c.ratio, c.byteRate, c.numBuffers), c.distribution)
            << c.ratio;
    }
}

TEST_F(DistributionTest, ControlsTakeTheServerFormatAndGeometry) {
    SetUpDefaults();
    ASSERT_EQ(distribution.ControlCount(), 2);
    // Controls are numbered from 1 and control i captures from device i, so the same number serves
    // for the control, its device and its distribution buffer.
    for (int32_t i = 1; i <= 2; ++i) {
        const GwaveRecord& control = *distribution.Control(i);
        EXPECT_EQ(control.WaveDeviceNumber(), i);
        EXPECT_EQ(control.RaiseAudioLevelEvents(), rleAlways);
        EXPECT_FALSE(control.ReportErrors());
        EXPECT_EQ(control.SampleRate(), 44100);
        EXPECT_EQ(control.NumberChannels(), 2);
        EXPECT_EQ(control.NumberWaveBuffers(), 8);
        EXPECT_EQ(control.WaveBufferLength(), 44100);
        EXPECT_TRUE(distribution.HasDistributionBuffer(i));
    }
    EXPECT_EQ(distribution.DistributionBufferSize(), 705600);
    EXPECT_EQ(platform::WaveFormatEx::Read(distribution.ServerCaptureFormat()),
              platform::Pcm16Format(44100, 2));
    // 18 bytes is the full WAVEFORMATEX, including the cbSize field that ends it.
    EXPECT_EQ(distribution.ServerCaptureFormat().size(), 18u);
    EXPECT_EQ(monitor.SampleRate(), 44100);
    EXPECT_EQ(monitor.NumberChannels(), 2);
}

TEST_F(DistributionTest, OtherCalibrationValuesChangeTheWaveBufferOnly) {
    SetUpDefaults(0.5f, 4);
    EXPECT_EQ(distribution.Control(1)->WaveBufferLength(), 88200);
    EXPECT_EQ(distribution.Control(1)->NumberWaveBuffers(), 4);
    // The size stays the same because half the buffers of twice the length add up to the same
    // total: 88200 * 4 * 2 = 705600, as with 44100 * 8 * 2.
    EXPECT_EQ(distribution.DistributionBufferSize(), 705600);
}

TEST_F(DistributionTest, NoDeviceSetsNothingUp) {
    distribution.SetUpCaptureControls(0);
    distribution.InitialiseWaveFormats(0, 0, 44100, 2, 0.25f, 8, &monitor);
    EXPECT_EQ(distribution.ControlCount(), 0);
    EXPECT_EQ(distribution.DistributionBufferSize(), 0);
    EXPECT_TRUE(distribution.ServerCaptureFormat().empty());
}

TEST_F(DistributionTest, EveryLogOfTheDeviceGetsItsOwnCopy) {
    SetUpDefaults();
    // The devices cover each case: two logs share device 1, one uses device 2 and must get
    // nothing, and one names device 5, for which no control exists.
    FakeLog left(1), right(1), other(2), nowhere(5);
    left.scribble = true;  // as a channel conversion in place would
    Add(1, left);
    Add(2, other);
    Add(4, right);  // log 3 is a gap
    Add(5, nowhere);
    const std::vector<uint8_t> audio = test::SequenceAudio(0, 1000, 2);
    distribution.BufferReceived(1, audio.data(), static_cast<int32_t>(audio.size()));
    // The second hand-over shows that the first log's overwriting does not carry over: its own
    // next copy has to match the captured audio again.
    distribution.BufferReceived(1, audio.data(), static_cast<int32_t>(audio.size()));

    ASSERT_EQ(left.received.size(), 2u);
    ASSERT_EQ(right.received.size(), 2u);
    EXPECT_EQ(left.received[1], audio);
    EXPECT_EQ(right.received[0], audio);
    EXPECT_EQ(right.received[1], audio);
    EXPECT_TRUE(other.received.empty());
    EXPECT_TRUE(nowhere.received.empty());
    EXPECT_TRUE(lines.empty());
}

TEST_F(DistributionTest, LevelsAndErrorsReachTheLogsOfTheirDevice) {
    SetUpDefaults();
    FakeLog one(1), two(2), twoToo(2);
    Add(1, one);
    Add(2, two);
    Add(3, twoToo);
    int16_t left = 40, right = 70;
    distribution.AudioLevelUpdate(2, left, right);
    int32_t code = -69;
    distribution.PlayerError(2, code);
    EXPECT_TRUE(one.levels.empty());
    EXPECT_EQ(two.levels, (std::vector<std::pair<int16_t, int16_t>>{{40, 70}}));
    EXPECT_EQ(twoToo.levels, two.levels);
    EXPECT_EQ(two.errors, std::vector<int32_t>{-69});
    EXPECT_EQ(twoToo.errors, std::vector<int32_t>{-69});
    EXPECT_TRUE(one.errors.empty());
    // Two logs were told of the error, yet there is one line, because the report belongs to the
    // device and not to its logs.
    EXPECT_EQ(lines, std::vector<std::string>{"Glidewave error (-69) for stream 2"});
}

TEST_F(DistributionTest, AFailingLogIsReportedAndTheNextLogsStillGetTheHandOver) {
    SetUpDefaults();
    FakeLog first(1), second(1), third(1);
    first.fail = true;
    first.scribble = true;
    second.fail = true;
    Add(1, first);
    Add(2, second);
    Add(3, third);
    const std::vector<uint8_t> audio(400, 7);
    distribution.BufferReceived(1, audio.data(), 400);
    // Each log got the audio as captured, whatever the one before it did and however it failed.
    for (const FakeLog* log : {&first, &second, &third}) {
        ASSERT_EQ(log->received.size(), 1u);
        EXPECT_EQ(log->received[0], audio);
    }
    // There are two lines for three logs: the first two fail and are reported separately, while
    // the third takes the audio without an error. A failure must not end the loop over the logs.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Error: disk gone\nin BufferReceived for stream 1",
                                        "Error: disk gone\nin BufferReceived for stream 1"}));
    // A capture error still reaches the error window after the logs were told.
    lines.clear();
    int32_t code = 11;
    distribution.PlayerError(1, code);
    EXPECT_EQ(third.errors, std::vector<int32_t>{11});
    // Two lines come from the logs that failed while being told, and the capture error itself
    // follows as the last one.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Error: history gone\nin PlayerError for stream 1");
    EXPECT_EQ(lines[2], "Glidewave error (11) for stream 1");
}

TEST_F(DistributionTest, HandOversThatCannotBeCopiedAreRefusedAndReportedOncePerDevice) {
    SetUpDefaults();
    FakeLog one(1), two(2);
    Add(1, one);
    Add(2, two);
    // This is one byte more than the 705600 the buffer holds. Such a hand-over is refused whole
    // instead of being cut, and the second refusal adds no line. The third call shows that a
    // refusal does not block the device: the log receives that one hand-over.
    std::vector<uint8_t> big(705601, 1);
    distribution.BufferReceived(1, big.data(), 705601);
    distribution.BufferReceived(1, big.data(), 705601);
    distribution.BufferReceived(1, big.data(), 705600);  // fits exactly
    EXPECT_EQ(one.received.size(), 1u);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("stream 1"), std::string::npos);

    // With the buffers gone, even 100 bytes cannot be copied. Device 2 still gets a line of its
    // own, although device 1 has already been reported.
    distribution.FreeDistributionBuffers();
    distribution.BufferReceived(2, big.data(), 100);
    distribution.BufferReceived(2, big.data(), 100);
    EXPECT_TRUE(two.received.empty());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1],
              "Stream 2 has no distribution buffer; its audio is not passed to the logs.");
}

TEST_F(DistributionTest, ADeviceIsCapturedWhileAnyRegisteredLogUsesIt) {
    SetUpDefaults();
    FakeLog a(1), b(1), c(2);
    Add(1, a);
    Add(2, b);
    Add(3, c);
    GwaveRecord& control = *distribution.Control(1);
    distribution.RegisterLog(1, 1);
    EXPECT_EQ(control.Status(), statusRunning);
    distribution.RegisterLog(2, 1);
    EXPECT_EQ(wave.opens.size(), 1u);  // not restarted
    distribution.UnRegisterLog(3);     // never registered
    distribution.UnRegisterLog(1);
    EXPECT_EQ(control.Status(), statusRunning);
    EXPECT_EQ(distribution.LogDevice(1), -1);
    // Log 2 still needs the device here. A plain count of users would fall to zero on this
    // repeated call and stop its capture, so the release has to depend on whether the log is
    // registered.
    distribution.UnRegisterLog(1);  // twice changes nothing
    EXPECT_EQ(control.Status(), statusRunning);
    distribution.UnRegisterLog(2);
    EXPECT_EQ(control.Status(), statusTerminated);
    EXPECT_EQ(distribution.Control(2)->Status(), statusTerminated);
}

TEST_F(DistributionTest, ALogThatLeavesItsDeviceTakesWhatWasCapturedUpToThen) {
    // Each buffer holds 0.01 * 176400 = 1764 bytes, which is 441 frames, and three make a
    // hand-over. The test fills two, so no regular hand-over is due before the first log leaves.
    SetUpDefaults(0.01f, 3);
    FakeLog a(1), b(1);
    Add(1, a);
    Add(2, b);
    distribution.RegisterLog(1, 1);
    distribution.RegisterLog(2, 1);
    // One buffer gathered, one returned whose message still waits.
    const std::vector<uint8_t> first = test::SequenceAudio(0, 441, 2);
    const std::vector<uint8_t> second = test::SequenceAudio(441, 441, 2);
    ASSERT_TRUE(wave.in()->Fill(first));
    // Three queued buffers mean that the first one was processed and given back to the device. The
    // second fill is deliberately not waited for, so its audio is still on the way when the log
    // leaves.
    ASSERT_TRUE(test::WaitFor([&] { return wave.in()->Queued() == 3; }, 5000));
    ASSERT_TRUE(wave.in()->Fill(second));
    distribution.UnRegisterLog(1);
    std::vector<uint8_t> both = first;
    both.insert(both.end(), second.begin(), second.end());
    ASSERT_EQ(a.received.size(), 1u);
    EXPECT_EQ(a.received[0], both);
    // The early hand-over goes to both logs of the device. If it went to the leaving log alone,
    // the other would lose these 882 frames.
    ASSERT_EQ(b.received.size(), 1u);  // the other log's capture goes on without a gap
    EXPECT_EQ(distribution.Control(1)->Status(), statusRunning);
    // The last log's stop hands over the rest before the device closes.
    const std::vector<uint8_t> third = test::SequenceAudio(882, 441, 2);
    ASSERT_TRUE(wave.in()->Fill(third));
    distribution.UnRegisterLog(2);
    ASSERT_EQ(b.received.size(), 2u);
    EXPECT_EQ(b.received[1], third);
    EXPECT_EQ(distribution.Control(1)->Status(), statusTerminated);
}

TEST_F(DistributionTest, StoppingTheCaptureEndsEveryDeviceBeforeItsBufferIsFreed) {
    SetUpDefaults();
    FakeLog a(1), b(2);
    Add(1, a);
    Add(2, b);
    distribution.RegisterLog(1, 1);
    distribution.RegisterLog(2, 2);
    ASSERT_EQ(distribution.Control(2)->Status(), statusRunning);
    distribution.StopCapture();
    EXPECT_EQ(distribution.Control(1)->Status(), statusTerminated);
    EXPECT_EQ(distribution.Control(2)->Status(), statusTerminated);
    EXPECT_EQ(wave.in(), nullptr);  // no device is open to hand anything over
    // The buffers may go once the capture has stopped. A device still running would hand over
    // audio that has nowhere to be copied, and that would show up in lines, which the test expects
    // to stay empty.
    distribution.FreeDistributionBuffers();
    EXPECT_FALSE(distribution.HasDistributionBuffer(1));
    // The logs' own stop afterwards finds the devices stopped and reports nothing.
    distribution.UnRegisterLog(1);
    distribution.UnRegisterLog(2);
    EXPECT_TRUE(lines.empty());
}

TEST_F(DistributionTest, BadRegistrationsChangeNothing) {
    SetUpDefaults();
    FakeLog a(1);
    Add(1, a);
    // The table has one entry, for log 1, so log 2 is out of range. The rejected calls must leave
    // the entry of log 1 at 0, its value before any registration, and start no control.
    distribution.RegisterLog(2, 1);  // no such log entry
    distribution.RegisterLog(1, 3);  // beyond the devices present
    distribution.RegisterLog(1, -2);
    EXPECT_EQ(distribution.LogDevice(1), 0);
    EXPECT_EQ(distribution.Control(1)->Status(), statusTerminated);
    distribution.RegisterLog(1, 0);  // the default device has no control here
    EXPECT_EQ(distribution.LogDevice(1), 0);
    EXPECT_TRUE(wave.opens.empty());
}

TEST_F(DistributionTest, CapturedAudioReachesTheLogsThroughTheDevice) {
    // Small buffers: 0.01 s of 44.1 kHz stereo (1764 bytes), 3 to a hand-over.
    SetUpDefaults(0.01f, 3);
    FakeLog a(1), b(1);
    a.scribble = true;
    Add(1, a);
    Add(2, b);
    distribution.RegisterLog(1, 1);
    distribution.RegisterLog(2, 1);
    const int32_t bytes = distribution.Control(1)->WaveBufferLength();
    ASSERT_EQ(bytes, 1764);
    const std::vector<uint8_t> sent = test::CaptureOneHandOver(wave, 3);
    // Waiting for the later log is enough, since logs are served in order of their number: once b
    // has the audio, a has it too.
    ASSERT_TRUE(test::WaitFor([&] { return !b.received.empty(); }, 5000));
    ASSERT_EQ(a.received.size(), 1u);
    EXPECT_EQ(a.received[0], sent);
    EXPECT_EQ(b.received[0], sent);
    // The number of level reports is left open; what counts is that both logs got equally many and
    // at least one.
    EXPECT_EQ(b.levels.size(), a.levels.size());
    EXPECT_FALSE(b.levels.empty());
}

}  // namespace
}  // namespace corvane
