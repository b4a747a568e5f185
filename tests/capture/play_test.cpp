// Tests of the playback control: start paused, buffer queueing and return, setters, volume, flush,
// positions, stop, and playback through ALSA's file plug-in.
#include <gtest/gtest.h>

#include "capture/GwavePlay.h"
#include "platform/msgbox.h"
#include "platform/vberr.h"
#include "platform/wave_fake.h"
#include "tests/capture/capturetest.h"
#include "tests/support/testsupport.h"
#include "tests/support/wavetest.h"

namespace corvane {
namespace {

using platform::FakeWaveBackend;
using test::Settle;

// Runs the playback control on a fake wave back-end and compares its return values, its back-end
// calls and the events that reach the host. PlayEvents is that host and logs callbacks into
// vectors, so a test can compare a whole sequence across different handlers. Start opens the
// device; Complete on the fake then finishes a queued buffer, and Settle has to run before the
// control's posted BufferAvailable shows up in the log. Tests empty the logs just before the step
// they examine, since the start itself already leaves entries. The closing test has no fake and
// compares an output file with the audio that was queued.
struct PlayEvents : GwavePlayEvents {
    // The defaulted comparison compares the buffer by address, not by content, so a match proves
    // that the very same block came back.
    struct Available {
        int32_t number;
        const uint8_t* buffer;
        int32_t length;
        bool operator==(const Available&) const = default;
    };
    std::vector<Available> available;
    std::vector<int32_t> errors;
    std::vector<std::pair<int16_t, int16_t>> levels;
    // Level updates are left out of this list, so exact comparisons of it hold whatever the level
    // settings are.
    std::vector<std::string> order;

    void BufferAvailable(int32_t number, const uint8_t* buffer, int32_t length) override {
        available.push_back({number, buffer, length});
        order.push_back("BufferAvailable " + std::to_string(number));
    }
    void GlidewaveStopped() override { order.push_back("Stopped"); }
    void GlidewaveStarted() override { order.push_back("Started"); }
    void Playing() override { order.push_back("Playing"); }
    void Paused() override { order.push_back("Paused"); }
    void PlayerError(int32_t& code) override {
        errors.push_back(code);
        order.push_back("Error " + std::to_string(code));
    }
    void AudioLevelUpdate(int16_t& left, int16_t& right) override {
        levels.emplace_back(left, right);
    }
};

// Members are destroyed in reverse order, so the control goes first, while the events it points to
// and the back-end still exist.
class PlayTest : public ::testing::Test {
  protected:
    FakeWaveBackend backend;
    MsgBoxRecorder boxes;
    PlayEvents events;
    GwavePlay play{&events};

    // A failed ASSERT leaves this helper but not the test that called it, so the test's later
    // lines still run.
    void Start() {
        ASSERT_EQ(play.StartGlidewave(), 0);
        ASSERT_NE(backend.out(), nullptr);
    }
};

// The device is opened paused and the host hears of a free buffer before Started. The number -1
// with a null pointer and length 0 says that there is room, not that a particular buffer came
// back.
TEST_F(PlayTest, StartsPausedAndAnnouncesAFreeBuffer) {
    Start();
    EXPECT_EQ(events.order, (std::vector<std::string>{"BufferAvailable -1", "Started"}));
    EXPECT_EQ(events.available[0], (PlayEvents::Available{-1, nullptr, 0}));
    EXPECT_TRUE(backend.out()->paused);
    // The control's status and its play status are separate: the device is running while playback
    // still counts as stopped until StartPlayback.
    EXPECT_EQ(play.Status(), statusRunning);
    EXPECT_EQ(play.PlayStatus(), eStopped);
    EXPECT_EQ(play.MaxWaveBufferSize(), 88200);
    EXPECT_EQ(backend.opens.back().pcm, "default");
    // The pause comes directly after the open, before a buffer is prepared, so nothing can sound
    // early. Four Prepare 0 calls are the four default buffers; Prepare -1 is the silence buffer
    // that FlushPlayback writes later.
    EXPECT_EQ(backend.calls,
              (std::vector<std::string>{"out.Open default", "out.Pause", "out.SetVolume",
                                        "out.Prepare 0", "out.Prepare 0", "out.Prepare 0",
                                        "out.Prepare 0", "out.Prepare -1", "out.Position"}));
    const uint8_t* block = nullptr;
    int32_t length = 0;
    int32_t flags = 0;
    EXPECT_EQ(play.GetBufferDetails(1, block, length, flags), 0);
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(length, 88200);
    EXPECT_EQ(flags, static_cast<int32_t>(platform::whdr::Prepared));
    // Buffers are numbered from 1. Number 0 gives -1 and clears the pointer and length that the
    // call above filled in, while 5, one past the four buffers, throws instead.
    EXPECT_EQ(play.GetBufferDetails(0, block, length, flags), -1);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_THROW(play.GetBufferDetails(5, block, length, flags), VBError);
    play.StartPlayback();
    EXPECT_FALSE(backend.out()->paused);
    EXPECT_EQ(play.PlayStatus(), ePlaying);
    EXPECT_EQ(events.order.back(), "Playing");
}

TEST_F(PlayTest, FourBuffersQueueAndAFifthWaitsForOneToComeBack) {
    Start();
    // Drops the start's announcement with number -1, so the indexes below count returned buffers.
    events.available.clear();
    // 22050 frames of 2 channels at 2 bytes are 88200 bytes, exactly the largest size one buffer
    // takes.
    const std::vector<uint8_t> audio = test::SequenceAudio(0, 22050, 2);  // 88200 bytes
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(play.AddBufferEx(audio.data(), 88200, 10 + i), 0);
    }
    EXPECT_EQ(play.NumberFreeBuffers(), 0);
    EXPECT_EQ(play.AddBuffer(audio.data(), 100), -1);
    ASSERT_EQ(backend.out()->written.size(), 4u);
    EXPECT_EQ(backend.out()->written[0], audio);
    // Completing a buffer in the fake only posts a message; the free count and the event are
    // checked after Settle has let the control handle it.
    ASSERT_TRUE(backend.out()->Complete());
    Settle();
    EXPECT_EQ(play.NumberFreeBuffers(), 1);
    ASSERT_EQ(events.available.size(), 1u);
    EXPECT_EQ(events.available[0].number, 10);
    EXPECT_EQ(events.available[0].length, 88200);
    const uint8_t* block = nullptr;
    int32_t length = 0;
    int32_t flags = 0;
    // Fetches the control's own block for buffer 1, to show that the host is told the control's
    // address and not that of the array it passed in.
    play.GetBufferDetails(1, block, length, flags);
    EXPECT_EQ(events.available[0].buffer, block);
    EXPECT_EQ(play.AddBuffer(audio.data(), 1000), 0);  // into the buffer that came back
    // Complete returns false once nothing is queued, so this finishes buffers 11, 12, 13 and the
    // short one.
    while (backend.out()->Complete()) {
    }
    Settle();
    ASSERT_EQ(events.available.size(), 5u);
    EXPECT_EQ(events.available[1].number, 11);
    EXPECT_EQ(events.available[3].number, 13);
    // The short piece went into the first block again. It reports number 0, because AddBuffer
    // takes no number, and the 1000 bytes written rather than the block's capacity of 88200.
    EXPECT_EQ(events.available[4], (PlayEvents::Available{0, block, 1000}));
}

TEST_F(PlayTest, BuffersItCannotTakeAreRefusedNotCut) {
    // One byte more than the maximum, so the oversized request below still points at real memory
    // for its full length.
    std::vector<uint8_t> big(88201, 1);
    EXPECT_EQ(play.AddBuffer(big.data(), 100), -1);  // no device open
    Start();
    EXPECT_EQ(play.AddBuffer(big.data(), 88201), -1);
    EXPECT_EQ(play.AddBuffer(big.data(), 0), -1);
    EXPECT_EQ(play.AddBuffer(big.data(), -4), -1);
    EXPECT_EQ(play.AddBuffer(nullptr, 10), -1);
    EXPECT_TRUE(backend.out()->written.empty());
    // A refused call must not use up a buffer: after four refusals all four are still free.
    EXPECT_EQ(play.NumberFreeBuffers(), 4);
    // The fake's failures map takes a step name and the result that step gives. The driver's code
    // 5 comes back unchanged, unlike the -1 of the control's own refusals, and no message box is
    // shown.
    backend.failures["Write"] = 5;
    EXPECT_EQ(play.AddBuffer(big.data(), 10), 5);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(PlayTest, CheckedSettersRefuseWithTheirMessages) {
    // Each case runs on a new control, so a refused value must read back as the default: 4
    // buffers, 250 ms, device 0, 44100 Hz, 2 channels. The limits themselves, 100 buffers and
    // device 1, are accepted.
    test::CheckSetters<GwavePlay>(
        boxes,
        {
            {[](GwavePlay& p) { p.setNumberWaveBuffers(100); }, &GwavePlay::NumberWaveBuffers, 100,
             "", 0},
            {[](GwavePlay& p) { p.setNumberWaveBuffers(101); }, &GwavePlay::NumberWaveBuffers, 4,
             "You cannot have more than 100 Wave Buffers", mb::Information},
            {[](GwavePlay& p) { p.setNumberWaveBuffers(0); }, &GwavePlay::NumberWaveBuffers, 4,
             "You must have at least 1 Wave Buffer", mb::Information},
            {[](GwavePlay& p) { p.setWaveBufferLengthms(0); }, &GwavePlay::WaveBufferLengthms, 250,
             "Invalid Buffer Length Specified", 0},
            {[](GwavePlay& p) { p.setWaveDeviceNumber(1); }, &GwavePlay::WaveDeviceNumber, 1, "",
             0},
            {[](GwavePlay& p) { p.setWaveDeviceNumber(2); }, &GwavePlay::WaveDeviceNumber, 0,
             "Invalid WaveDeviceNumber Specified : 2\nMax = 1", 0},
            {[](GwavePlay& p) { p.setSampleRate(11025); }, &GwavePlay::SampleRate, 11025, "", 0},
            {[](GwavePlay& p) { p.setSampleRate(96000); }, &GwavePlay::SampleRate, 44100,
             "Invalid SampleRate Specified, must be 8000, 11025, 16000, 22050, 32000, 44100, 48000",
             0},
            {[](GwavePlay& p) { p.setNumberChannels(0); }, &GwavePlay::NumberChannels, 2,
             "Invalid NumberChannels Specified : \nMax = 2", 0},
        });
}

TEST_F(PlayTest, VolumeIsClampedAndGivenToBothChannels) {
    // With no device open the stored value is what reads back, -5 raised to 0 and 150 cut to 100.
    // The last entry leaves 50 stored, which Start then gives to the device, so the order of the
    // entries matters.
    const std::pair<float, float> stored[] = {{-5, 0}, {150, 100}, {50, 50}};
    for (const auto& [set, expected] : stored) {
        play.setPlayVolume(set);
        EXPECT_EQ(play.PlayVolume(), expected);
    }
    EXPECT_FALSE(play.CanSetPlayVolume());
    Start();
    EXPECT_TRUE(play.CanSetPlayVolume());
    EXPECT_EQ(backend.out()->volume, 0x80008000u);  // 32767.5 rounds to even
    play.setPlayVolume(100);
    EXPECT_EQ(backend.out()->volume, 0xFFFFFFFFu);
    // Only the low half is set, so the reading is taken from that channel: 16384 / 65535 * 100 is
    // about 25.
    backend.out()->volume = 0x00004000u;  // the device's own reading counts while open
    EXPECT_NEAR(play.PlayVolume(), 0x4000 / 65535.0 * 100, 1e-4);
    // A failed reading gives 0 and does not fall back to the stored 100.
    backend.failures["GetVolume"] = 1;
    EXPECT_EQ(play.PlayVolume(), 0.0f);
    backend.out()->canSetVolume = false;
    EXPECT_FALSE(play.CanSetPlayVolume());
}

TEST_F(PlayTest, FlushPlaysSilenceAndEndsPaused) {
    Start();
    play.StartPlayback();
    std::vector<uint8_t> audio(1000, 7);
    play.AddBuffer(audio.data(), 1000);
    events.available.clear();
    backend.calls.clear();
    EXPECT_TRUE(play.FlushPlayback());
    // Reset throws away what was queued and the second pause holds the device again before the
    // silence is written. Restart then lets the silence play, the wait lasts until it is done, and
    // the last pause leaves the device held.
    EXPECT_EQ(backend.calls,
              (std::vector<std::string>{"out.Pause", "out.Reset", "out.Pause", "out.Write -1",
                                        "out.Restart", "out.WaitUntilDone -1", "out.Pause"}));
    EXPECT_TRUE(backend.out()->paused);
    // The flush pauses the device without touching the play status, so ePlaying does not mean here
    // that the device is moving.
    EXPECT_EQ(play.PlayStatus(), ePlaying);
    EXPECT_EQ(backend.out()->written.back(), std::vector<uint8_t>(17640, 0));  // 100 ms of silence
    EXPECT_TRUE(play.ReturnBuffers());
    Settle();
    // The cleared buffer and the silence come back once ReturnBuffers is on again.
    ASSERT_EQ(events.available.size(), 2u);
    EXPECT_EQ(events.available[0].number, 0);
    EXPECT_EQ(events.available[1].number, -1);
    EXPECT_EQ(events.available[1].length, 17640);

    // Now the silence does not finish during the wait. The flush reports false but still ends with
    // the device paused.
    backend.out()->playOnWait = false;
    EXPECT_FALSE(play.FlushPlayback());
    EXPECT_TRUE(backend.out()->paused);
    backend.failures["Write"] = 33;
    EXPECT_FALSE(play.FlushPlayback());
    // One entry for two failed flushes: the failed write raises its code 33, the unfinished wait
    // raised nothing.
    EXPECT_EQ(events.errors, std::vector<int32_t>{33});
}

TEST_F(PlayTest, PositionsKeepGrowingWhenTheDriverCounterFallsBack) {
    Start();
    // A block is one stereo 16-bit frame of 4 bytes, so 400 bytes are 100 blocks.
    backend.out()->positionBytes = 400;
    EXPECT_EQ(play.BlocksPlayed(), 100);
    // A reading lower than the last one is taken as the counter having started over, so a fixed
    // span is added: 10 blocks from the 40 bytes plus 33554432.
    backend.out()->positionBytes = 40;
    EXPECT_EQ(play.BlocksPlayed(), 10 + 33554432);  // 134217727 / 4 rounded
    backend.out()->positionSamples = 44100;
    EXPECT_EQ(play.MilliSecondsPlayed(), 1000);
    backend.out()->positionSamples = 441;
    EXPECT_EQ(play.MilliSecondsPlayed(), 10 + 3043486);  // 134217727 / 44.1 rounded
    // Clearing must also forget the added span and the last reading. Otherwise 8 bytes, being
    // below 40, would count as another fall back instead of giving 2 blocks.
    play.Clearbuffers();
    backend.out()->positionBytes = 8;
    EXPECT_EQ(play.BlocksPlayed(), 2);
    play.StopGlidewave();
    EXPECT_EQ(play.BlocksPlayed(), 0);
    EXPECT_EQ(play.MilliSecondsPlayed(), 0);
}

TEST_F(PlayTest, PlayedBufferLevelsScanToFourBytesBeforeTheEnd) {
    play.setRaiseAudioLevelEvents(rleAlways);
    play.setNumberChannels(1);
    Start();
    // In 52 bytes the sample at offset 48 is the last one scanned, 52 - 4. The capture control's
    // ScanPeakLevels stops one byte sooner and misses it in a buffer of the same size.
    const std::vector<uint8_t> buffer = test::SamplesAt(52, {{48, 32767}});
    play.AddBuffer(buffer.data(), 52);
    backend.out()->Complete();
    Settle();
    ASSERT_EQ(events.levels.size(), 1u);
    EXPECT_EQ(events.levels[0], (std::pair<int16_t, int16_t>{100, 100}));
    // Switching the sampling off also silences the rleAlways events, and the level reads 0 instead
    // of keeping the earlier 100.
    play.setSampleAudioLevel(false);
    play.AddBuffer(buffer.data(), 52);
    backend.out()->Complete();
    Settle();
    EXPECT_EQ(events.levels.size(), 1u);
    EXPECT_EQ(play.AudioLevel(), 0);
}

TEST_F(PlayTest, StopReleasesEverythingAndOpenFailureIsAProblem) {
    Start();
    std::vector<uint8_t> audio(100, 1);
    play.AddBuffer(audio.data(), 100);
    backend.calls.clear();
    events.order.clear();
    EXPECT_EQ(play.StopGlidewave(), 0);
    // The reset comes first because a buffer still queued in the driver cannot be unprepared, and
    // the close comes last because unpreparing needs the open device.
    EXPECT_EQ(backend.calls,
              (std::vector<std::string>{"out.Reset", "out.Unprepare 0", "out.Unprepare 0",
                                        "out.Unprepare 0", "out.Unprepare 0", "out.Unprepare -1",
                                        "out.Close"}));
    EXPECT_EQ(events.order, std::vector<std::string>{"Stopped"});
    EXPECT_EQ(play.Status(), statusTerminated);
    EXPECT_EQ(play.NumberFreeBuffers(), 0);
    Settle();  // buffers the reset returned are not reported after the stop
    EXPECT_EQ(events.order, std::vector<std::string>{"Stopped"});
    events.order.clear();
    // A second stop returns 0 and raises no further Stopped.
    EXPECT_EQ(play.StopGlidewave(), 0);
    EXPECT_TRUE(events.order.empty());

    backend.openResult = platform::mmr::Allocated;
    EXPECT_EQ(play.StartGlidewave(), -1);
    EXPECT_EQ(play.Status(), StatusProblem);
    // A failed open raises the error event with 0 and returns -1; the reason the device gave is
    // not in either.
    EXPECT_EQ(events.errors, std::vector<int32_t>{0});
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].title, "Glidewave - GlidePlay Open");
}

TEST_F(PlayTest, FailedStepsAtStartStopTheControl) {
    const std::pair<std::string, std::string> cases[] = {
        {"Pause", "Glidewave - GlidePlay Pause"},
        {"Prepare", "Glidewave - GlidePlay Prepare - Buffersize:88200"},
    };
    for (const auto& [step, title] : cases) {
        // Assigning the whole map removes the previous case's failure, so just one step fails in
        // each round.
        backend.failures = {{step, 11}};
        boxes.clear();
        events.errors.clear();
        EXPECT_EQ(play.StartGlidewave(), 11) << step;
        EXPECT_EQ(events.errors, std::vector<int32_t>{11});
        EXPECT_EQ(play.Status(), statusTerminated);
        EXPECT_EQ(backend.out(), nullptr);
        ASSERT_FALSE(boxes.boxes().empty());
        EXPECT_EQ(boxes.boxes()[0].title, title);
    }
    backend.failures.clear();
    // This setter takes the negative length unchecked, so the trouble shows up at the start, when
    // the silence buffer is allocated.
    play.setFlushBufferLengthms(-1);
    boxes.clear();
    EXPECT_EQ(play.StartGlidewave(), -1);
    EXPECT_EQ(boxes.boxes().back().prompt, "Couldn't allocate waveform silence buffer");
    // Unlike the failures above, this one leaves the status at initialising, so the host has to
    // call StopGlidewave itself.
    EXPECT_EQ(play.Status(), statusInitialising);
    play.StopGlidewave();
    EXPECT_EQ(backend.out(), nullptr);
}

TEST_F(PlayTest, StoredValuesPassTheSetters) {
    PlayEvents quiet;
    GwavePlay source(&quiet);
    source.setWaveBufferLengthms(500);
    source.setRaiseAudioLevelEvents(rleOnChange);
    platform::PropertyBag bag;
    source.WriteProperties(bag);
    EXPECT_EQ(bag.ReadInt32("WaveBufferLengthms", 0), 500);
    // A value still at its default is not written to the bag.
    EXPECT_FALSE(bag.Contains("SampleAudioLevel"));
    bag.WriteProperty("NumberWaveBuffers", int32_t{500});
    bag.WriteProperty("ReportErrors", false);
    GwavePlay copy;
    copy.ReadProperties(bag);
    EXPECT_EQ(copy.WaveBufferLengthms(), 500);
    EXPECT_EQ(copy.NumberWaveBuffers(), 4);  // refused, as a set value would be
    EXPECT_EQ(copy.RaiseAudioLevelEvents(), rleOnChange);
    // The refusal of 500 buffers shows no box, so the stored ReportErrors must already be in force
    // when the buffer count is read.
    EXPECT_TRUE(boxes.boxes().empty());
    copy.setDirectXMode(true);
    EXPECT_TRUE(copy.DirectXMode());
    EXPECT_TRUE(copy.LoadAudioEngine());
    EXPECT_TRUE(copy.AudioEngineLoaded());
    copy.setDirectXMode(false);
    EXPECT_FALSE(copy.AudioEngineLoaded());
}

// Playback through ALSA: the default PCM of the test configuration writes a raw file.
TEST(PlayAlsa, TheFileHoldsEveryBufferInOrder) {
    MsgBoxRecorder boxes;
    test::TempDir dir;
    test::AlsaFileConfig config(dir.path());
    struct Events : GwavePlayEvents {
        int played = 0;
        std::vector<int32_t> errors;
        void BufferAvailable(int32_t number, const uint8_t*, int32_t) override {
            // Counts returned audio and skips announcements with a negative number, such as the
            // one at the start.
            played += number >= 0 ? 1 : 0;
        }
        void PlayerError(int32_t& code) override { errors.push_back(code); }
    } events;
    std::vector<uint8_t> expected;
    {
        // The inner scope ends the control before the file is compared.
        GwavePlay play(&events);
        ASSERT_EQ(play.StartGlidewave(), 0);
        const int total = 12;
        int added = 0;
        const auto addWhatFits = [&] {
            while (added < total && play.NumberFreeBuffers() > 0) {
                // Each piece continues the counting where the last one ended, piece 1 starting at
                // frame 22050, so a lost, repeated or swapped buffer changes the file.
                const std::vector<uint8_t> audio =
                    test::SequenceAudio(static_cast<uint64_t>(added) * 22050, 22050, 2);
                ASSERT_EQ(play.AddBufferEx(audio.data(), 88200, added), 0);
                expected.insert(expected.end(), audio.begin(), audio.end());
                ++added;
            }
        };
        // Fills the buffers while the device is still paused, so playback begins with a full
        // queue.
        addWhatFits();
        play.StartPlayback();
        // The wait's condition also refills, since 12 pieces need the buffers several times over.
        // Stopping before all 12 are back would discard audio still queued.
        ASSERT_TRUE(test::WaitFor([&] {
            addWhatFits();
            return events.played == total;
        }));
        play.StopGlidewave();
    }
    EXPECT_EQ(config.PlaybackData(), expected);
    EXPECT_TRUE(events.errors.empty());
    EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
}  // namespace corvane
