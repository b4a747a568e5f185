// Tests of the capture control: gather and hand-over, buffer numbers, levels, setters, start and
// stop through the fake back-end, and capture through ALSA's file plug-in.
#include <gtest/gtest.h>

#include <functional>

#include "capture/GwaveRecord.h"
#include "common/RegistryHelpers.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "platform/wave_fake.h"
#include "tests/capture/capturetest.h"
#include "tests/support/testsupport.h"
#include "tests/support/wavetest.h"

namespace corvane {
namespace {

using platform::FakeWaveBackend;
using test::SequenceAudio;
using test::Settle;

// Plays the part of the audio driver for the capture control and checks the batches, levels and
// errors that reach the host. Fill completes a queued buffer with chosen bytes and Settle lets the
// control handle it: the bytes join the current batch, a batch without room for them goes to
// BufferReceived first, and the buffer is queued again. RecordEvents copies what it is given and
// can call back into the control from inside a hand-over. Tests that loop over cases destroy the
// control before they replace the events it points to, then build a new one through SetUp. The
// last two tests use a built-in tone and ALSA instead of the fake.
struct RecordEvents : GwaveRecordEvents {
    std::vector<std::vector<uint8_t>> handovers;
    std::vector<int32_t> errors;
    std::vector<std::pair<int16_t, int16_t>> levels;
    std::vector<std::string> order;
    // The driver's queue length as seen from inside each hand-over, which shows whether the buffer
    // being handled had already gone back.
    std::vector<size_t> queuedAtHandover;
    FakeWaveBackend* backend = nullptr;
    // A negative value leaves the level alone; otherwise it is written through the reference, to
    // see whether the control's own variable changes.
    int16_t overrideLeft = -1;
    std::function<void()> onHandOver;  // runs inside each hand-over

    void BufferReceived(const uint8_t* ptrBuffer, int32_t BufferSize) override {
        // Copies the bytes at once, so later comparisons do not depend on what the control does
        // with its memory afterwards.
        handovers.emplace_back(ptrBuffer, ptrBuffer + BufferSize);
        // Runs after the copy but before the log entry, so a stop called from here logs Stopped
        // ahead of this BufferReceived. It can also close the device, hence the null check on the
        // input below.
        if (onHandOver) {
            onHandOver();
        }
        order.push_back("BufferReceived " + std::to_string(BufferSize));
        if (backend != nullptr && backend->in() != nullptr) {
            queuedAtHandover.push_back(backend->in()->Queued());
        }
    }
    void GlidewaveStopped() override { order.push_back("Stopped"); }
    void GlidewaveStarted() override { order.push_back("Started"); }
    void AudioLevelUpdate(int16_t& left, int16_t& right) override {
        // Logs the levels before the override, so the list holds what the control passed.
        levels.emplace_back(left, right);
        order.push_back("Level " + std::to_string(left) + " " + std::to_string(right));
        if (overrideLeft >= 0) {
            left = overrideLeft;
        }
    }
    void PlayerError(int32_t& code) override {
        errors.push_back(code);
        order.push_back("Error " + std::to_string(code));
    }
    std::vector<uint8_t> AllAudio() const {
        std::vector<uint8_t> all;
        for (const auto& h : handovers) {
            all.insert(all.end(), h.begin(), h.end());
        }
        return all;
    }
};

class RecordTest : public ::testing::Test {
  protected:
    FakeWaveBackend backend;
    std::function<void()> onBox;  // runs inside each message box
    MsgBoxRecorder boxes{[this](const MsgBoxRecord& rec) {
        if (onBox) {
            onBox();
        }
        return DefaultMsgBoxResult(rec.style);
    }};
    RecordEvents events;
    // Held by pointer so that tests can destroy and rebuild the control. Being the last member it
    // is destroyed first, while its events and back-end still exist.
    std::unique_ptr<GwaveRecord> record;

    // Tests also call this themselves to get a new control with default settings for each case.
    void SetUp() override {
        events.backend = &backend;
        record = std::make_unique<GwaveRecord>(&events);
    }
    // The batch holds length * count bytes, so 100 and 3 give a batch of 300. Tests set this
    // before Start.
    void Geometry(int32_t length, int32_t count, int32_t rate = 44100, int32_t channels = 2) {
        record->setWaveBufferLength(length);
        record->setNumberWaveBuffers(count);
        record->setSampleRate(rate);
        record->setNumberChannels(channels);
    }
    void Start() {
        ASSERT_EQ(record->StartGlidewave(), 0);
        ASSERT_EQ(record->Status(), statusRunning);
    }
    // Fills the next queued buffer and lets the control handle it before returning. Tests that
    // need a buffer returned but not yet handled call Fill directly instead.
    void Return(const std::vector<uint8_t>& bytes, bool afterLoss = false) {
        ASSERT_NE(backend.in(), nullptr);
        ASSERT_TRUE(backend.in()->Fill(bytes, afterLoss));
        Settle();
    }
    // Returns the buffer with a given number, out of turn if need be, which imitates a skipped
    // buffer.
    void ReturnNumber(int32_t number) {
        ASSERT_TRUE(backend.in()->FillNumber(number, std::vector<uint8_t>(16, 0)));
        Settle();
    }
};

TEST_F(RecordTest, HandsOverTenBuffersWhileTheEleventhIsHandled) {
    Start();  // 16384-byte buffers, 10 of them
    // 21 buffers of 4096 stereo frames, 16384 bytes each.
    const std::vector<uint8_t> audio = SequenceAudio(0, 21 * 4096, 2);
    auto piece = [&](size_t i) {
        return std::vector<uint8_t>(audio.begin() + static_cast<ptrdiff_t>(i * 16384),
                                    audio.begin() + static_cast<ptrdiff_t>((i + 1) * 16384));
    };
    for (size_t i = 0; i < 10; ++i) {
        Return(piece(i));
    }
    // Ten buffers fill the batch of 163840 bytes exactly, yet nothing is handed over: the control
    // waits for the next buffer to find no room.
    EXPECT_TRUE(events.handovers.empty());
    Return(piece(10));
    ASSERT_EQ(events.handovers.size(), 1u);
    EXPECT_EQ(events.handovers[0].size(), 163840u);
    EXPECT_TRUE(std::equal(events.handovers[0].begin(), events.handovers[0].end(), audio.begin()));
    // Raised before the eleventh buffer went back to the driver.
    EXPECT_EQ(events.queuedAtHandover, std::vector<size_t>{9});
    // Piece 10 opened the second batch, pieces 11 to 19 fill it, and piece 20 pushes it out and
    // stays gathered.
    for (size_t i = 11; i < 21; ++i) {
        Return(piece(i));
    }
    ASSERT_EQ(events.handovers.size(), 2u);
    EXPECT_TRUE(
        std::equal(events.handovers[1].begin(), events.handovers[1].end(), audio.begin() + 163840));
    EXPECT_TRUE(events.errors.empty());
}

TEST_F(RecordTest, GatherRuleOnPartAndExactFills) {
    struct Case {
        std::vector<uint32_t> returned;  // bytes in each returned buffer
        std::vector<size_t> handovers;   // sizes handed over
    };
    // The batch holds 300 bytes. Seven pieces of 40 make 280 and an eighth would make 320, so 280
    // go out, because a piece is not split. An empty buffer needs no room, so it does not push out
    // a full batch, while a single byte does.
    const Case cases[] = {
        {{100, 100, 100, 100}, {300}},
        {{100, 50, 100, 50, 100}, {300}},  // 300 exactly is appended; the hand-over waits
        {{100, 100, 100, 0, 0}, {}},
        {{40, 40, 40, 40, 40, 40, 40, 40}, {280}},
        {{0, 100, 100, 100, 1}, {300}},
    };
    for (const Case& c : cases) {
        SetUp();
        Geometry(100, 3);
        Start();
        std::vector<uint8_t> sent;
        uint16_t counter = 0;
        for (uint32_t bytes : c.returned) {
            std::vector<uint8_t> data(bytes);
            // Numbers the bytes across buffers, so lost or reordered bytes show up in the
            // comparison.
            for (uint8_t& b : data) {
                b = static_cast<uint8_t>(++counter);
            }
            sent.insert(sent.end(), data.begin(), data.end());
            Return(data);
        }
        std::vector<size_t> sizes;
        for (const auto& h : events.handovers) {
            sizes.push_back(h.size());
        }
        EXPECT_EQ(sizes, c.handovers) << c.returned.size();
        const std::vector<uint8_t> all = events.AllAudio();
        // Compares with the start of what was sent, because the bytes of the last batch are still
        // inside the control.
        EXPECT_TRUE(std::equal(all.begin(), all.end(), sent.begin()));
        // The control must go before the events are replaced, as it holds a pointer to them. The
        // new events have no back-end pointer, so it is set again.
        record.reset();
        events = RecordEvents{};
        events.backend = &backend;
    }
}

TEST_F(RecordTest, SkippedBufferNumbersRaiseMinus69Once) {
    struct Case {
        std::vector<int32_t> numbers;
        int skips;
    };
    // The expected number is one past the last, and going from 10 back to 1 is the normal wrap. In
    // 1, 3, 5 each gap counts by itself, and a return to 1 after 3 is not taken as a skip.
    const Case cases[] = {
        {{1, 2, 4}, 1},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2}, 0},
        {{1, 3, 5}, 2},
        {{1, 2, 3, 1}, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        Start();
        for (int32_t n : c.numbers) {
            ReturnNumber(n);
        }
        // The parentheses matter: they ask for c.skips copies of -69, where braces would list two
        // elements.
        EXPECT_EQ(events.errors, std::vector<int32_t>(static_cast<size_t>(c.skips), -69))
            << c.numbers.size();
        EXPECT_EQ(record->Status(), statusRunning);
        record.reset();
        events = RecordEvents{};
        events.backend = &backend;
    }
}

TEST_F(RecordTest, AudioLostInTheDeviceRaisesMinus69AndCaptureGoesOn) {
    Geometry(100, 2);
    Start();
    Return(std::vector<uint8_t>(100, 1));
    // The buffer numbers are in order here, so the error comes from the loss reported with the
    // buffer. That buffer's audio is still gathered, as the next return hands over a full batch.
    Return(std::vector<uint8_t>(100, 2), true);
    EXPECT_EQ(events.errors, std::vector<int32_t>{-69});
    Return(std::vector<uint8_t>(100, 3));
    ASSERT_EQ(events.handovers.size(), 1u);
    EXPECT_EQ(events.errors.size(), 1u);
}

TEST(ScanPeakLevels, ReadsOneFrameInFortyEightBytes) {
    struct Case {
        std::vector<uint8_t> data;
        int32_t channels;
        int16_t left;
        int16_t right;
    };
    // Offsets 0, 48, 96 and so on hold the frames that are read, with the right channel 2 bytes
    // further on. A level is the sample's size in percent of 32768, so 32767 rounds to 100. In
    // mono the one peak is given for both sides.
    const Case cases[] = {
        {std::vector<uint8_t>(96, 0), 2, 0, 0},
        {test::SamplesAt(96, {{0, 32767}}), 2, 100, 0},
        {test::SamplesAt(96, {{48, -32768}}), 2, 100, 0},
        {test::SamplesAt(96, {{50, -32768}}), 2, 0, 100},
        {test::SamplesAt(96, {{50, 32767}}), 1, 0, 0},  // between scanned offsets
        {test::SamplesAt(96, {{4, 32767}, {46, 32767}}), 2, 0, 0},
        {test::SamplesAt(96, {{0, 4096}}), 1, 12, 12},   // 12.5 rounds to even
        {test::SamplesAt(96, {{0, 12288}}), 1, 38, 38},  // 37.5 rounds to even
        {test::SamplesAt(52, {{48, 32767}}), 1, 0, 0},   // 48 is past 52 - 5
        {test::SamplesAt(53, {{48, 32767}}), 1, 100, 100},
    };
    for (const Case& c : cases) {
        int16_t left = 0;
        int16_t right = 0;
        const int16_t peak = ScanPeakLevels(c.data.data(), static_cast<int32_t>(c.data.size()),
                                            c.channels, left, right);
        EXPECT_EQ(left, c.left) << c.data.size();
        EXPECT_EQ(right, c.right) << c.data.size();
        // The result is the louder side.
        EXPECT_EQ(peak, std::max(c.left, c.right));
    }
    EXPECT_EQ(PackLevels(50, 30), 50 * 65536 + 30);
    int16_t high = 0;
    int16_t low = 0;
    // Negative halves have to survive the round trip. As plain sums, -2 * 65536 - 3 is -131075,
    // whose upper sixteen bits read -3, so the sign of the low half must not leak into the high
    // one.
    UnpackLevels(PackLevels(-2, -3), high, low);
    EXPECT_EQ(high, -2);
    EXPECT_EQ(low, -3);
}

TEST_F(RecordTest, LevelEventsFollowTheirMode) {
    struct Case {
        enRLCE mode;
        bool dontSample;
        size_t events;
    };
    // The three buffers below measure 50/50, 50/50 and 20/30. On change that gives two events, as
    // the second buffer repeats the first; always gives three. An unknown mode behaves like no
    // events.
    const Case cases[] = {
        {rleNoEvents, false, 0},
        {rleOnChange, false, 2},
        {rleAlways, false, 3},
        {rleAlways, true, 0},
        {static_cast<enRLCE>(7), false, 0},
    };
    const std::vector<uint8_t> buffers[] = {
        test::SamplesAt(100, {{0, 16384}, {2, 16384}}),
        test::SamplesAt(100, {{48, 16384}, {50, 16384}}),
        test::SamplesAt(100, {{0, 6554}, {2, 9830}}),
    };
    for (const Case& c : cases) {
        for (bool sync : {true, false}) {
            SetUp();
            Geometry(100, 4);
            record->setRaiseAudioLevelEvents(c.mode);
            record->setDontSampleLevel(c.dontSample);
            record->setSynchronousAudioLevelEvents(sync);
            Start();
            for (const auto& b : buffers) {
                Return(b);
            }
            EXPECT_EQ(events.levels.size(), c.events) << c.mode << sync;
            if (c.events > 0) {
                EXPECT_EQ(events.levels.back(), (std::pair<int16_t, int16_t>{20, 30}));
            }
            // The levels are kept even when no event is raised; only DontSampleLevel leaves them
            // at 0. AudioLevel is the louder side, here the right one with 30.
            EXPECT_EQ(record->LeftAudioLevel(), c.dontSample ? 0 : 20);
            EXPECT_EQ(record->AudioLevel(), c.dontSample ? 0 : 30);
            record.reset();
            events = RecordEvents{};
            events.backend = &backend;
        }
    }
}

TEST_F(RecordTest, SynchronousLevelsComeBeforeTheHandOverAndDeferredAfter) {
    for (bool sync : {true, false}) {
        SetUp();
        // With one buffer a batch is full at once, so the second return brings both a level event
        // and a hand-over and their order can be seen.
        Geometry(100, 1);
        record->setRaiseAudioLevelEvents(rleAlways);
        record->setSynchronousAudioLevelEvents(sync);
        // Has to follow SetUp and precede the first return, since the events object was replaced
        // at the end of the previous round.
        events.overrideLeft = 7;
        Start();
        Return(test::SamplesAt(100, {{0, 32767}}));
        // Leaves out the first buffer's level event, which has no hand-over beside it.
        events.order.clear();
        Return(test::SamplesAt(100, {{2, 32767}}));
        const std::vector<std::string> expected =
            sync ? std::vector<std::string>{"Level 0 100", "BufferReceived 100"}
                 : std::vector<std::string>{"BufferReceived 100", "Level 0 100"};
        EXPECT_EQ(events.order, expected);
        // Synchronous events pass the control's own variables.
        EXPECT_EQ(record->LeftAudioLevel(), sync ? 7 : 0);
        record.reset();
        events = RecordEvents{};
        events.backend = &backend;
    }
}

TEST_F(RecordTest, CheckedSettersRefuseWithTheirMessages) {
    // The rows leave out the box style, which is then 0. A refused value reads back as the new
    // control's default: device 0, 44100 Hz, 2 channels, 16384 bytes, 10 buffers. The highest
    // device number, 2, is still accepted.
    test::CheckSetters<GwaveRecord>(
        boxes,
        {
            {[](GwaveRecord& r) { r.setWaveDeviceNumber(2); }, &GwaveRecord::WaveDeviceNumber, 2,
             ""},
            {[](GwaveRecord& r) { r.setWaveDeviceNumber(3); }, &GwaveRecord::WaveDeviceNumber, 0,
             "Invalid WaveDeviceNumber Specified : 3\nMax = 2"},
            {[](GwaveRecord& r) { r.setWaveDeviceNumber(-1); }, &GwaveRecord::WaveDeviceNumber, 0,
             "Invalid WaveDeviceNumber Specified : -1\nMax = 2"},
            {[](GwaveRecord& r) { r.setSampleRate(22050); }, &GwaveRecord::SampleRate, 22050, ""},
            {[](GwaveRecord& r) { r.setSampleRate(22000); }, &GwaveRecord::SampleRate, 44100,
             "Invalid SampleRate Specified, must be 8000, 11025, 16000, 22050, 32000, 44100, "
             "48000"},
            {[](GwaveRecord& r) { r.setNumberChannels(1); }, &GwaveRecord::NumberChannels, 1, ""},
            {[](GwaveRecord& r) { r.setNumberChannels(3); }, &GwaveRecord::NumberChannels, 2,
             "Invalid NumberChannels Specified : \nMax = 2"},
            {[](GwaveRecord& r) { r.setWaveBufferLength(0); }, &GwaveRecord::WaveBufferLength,
             16384, "Invalid WaveBufferLength Specified"},
            {[](GwaveRecord& r) { r.setNumberWaveBuffers(0); }, &GwaveRecord::NumberWaveBuffers, 10,
             "Invalid Number of Wave Buffers Specified "},
            {[](GwaveRecord& r) { r.setNumberWaveBuffers(64); }, &GwaveRecord::NumberWaveBuffers,
             64, ""},
        });
}

TEST_F(RecordTest, DeviceNumberZeroOpensTheDefaultDevice) {
    const std::pair<int32_t, std::string> cases[] = {
        {0, "default"}, {1, "fake-in-1"}, {2, "fake-in-2"}};
    // Numbers from 1 name the listed devices, so 0 is free to mean the default one. The sample
    // width is 16 bits whatever else is set.
    for (const auto& [number, pcm] : cases) {
        record->setWaveDeviceNumber(number);
        record->setNumberChannels(1);
        record->setSampleRate(22050);
        Start();
        EXPECT_EQ(backend.opens.back().pcm, pcm);
        EXPECT_EQ(backend.opens.back().format.nChannels, 1);
        EXPECT_EQ(backend.opens.back().format.nSamplesPerSec, 22050u);
        EXPECT_EQ(backend.opens.back().format.wBitsPerSample, 16);
        EXPECT_EQ(record->StopGlidewave(), 0);
    }
}

TEST_F(RecordTest, StartFailuresGiveTheStepsResult) {
    struct Case {
        std::string step;  // failing step, or "Open"
        int32_t code;
        int32_t result;
        std::vector<int32_t> errors;
        eSStatus status;
        std::string title;
        bool closedAfterStop;  // whether the next StopGlidewave closes a device left open
    };
    // A failed open gives -1, event code 0 and StatusProblem; a later step gives its own code in
    // both places and ends as terminated. The last column tells the failures apart: Prepare and
    // AddBuffer close the device themselves, Start and Position leave it open for the next stop.
    const Case cases[] = {
        {"Open", 4, -1, {0}, StatusProblem, "Glidewave - GlideRecord Open", false},
        {"Prepare", 11, 11, {11}, statusTerminated, "Glidewave - GlideRecord Prepare", false},
        {"AddBuffer", 33, 33, {33}, statusTerminated, "Glidewave - GlideRecord Add Buffer", false},
        {"Start", 1, 1, {1}, statusTerminated, "Glidewave - GlideRecord Start", true},
        {"Position", 5, 5, {5}, statusTerminated, "Glidewave - GlideRecord Get Position", true},
    };
    // Reporting switches the boxes alone. The result, the error event and the status are the same
    // either way.
    for (bool report : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.step);
            backend.failures.clear();
            backend.openResult = 0;
            if (c.step == "Open") {
                backend.openResult = c.code;
            } else {
                backend.failures[c.step] = c.code;
            }
            // The same control is used for every case, so this also shows that a failed start can
            // be tried again after a stop.
            record->setReportErrors(report);
            boxes.clear();
            events.errors.clear();
            EXPECT_EQ(record->StartGlidewave(), c.result);
            EXPECT_EQ(events.errors, c.errors);
            EXPECT_EQ(record->Status(), c.status);
            if (report) {
                ASSERT_FALSE(boxes.boxes().empty());
                EXPECT_EQ(boxes.boxes()[0].title, c.title);
                EXPECT_EQ(boxes.boxes()[0].style, mb::Information);
                // The box explains the device's own code, even for the failed open, whose result
                // is only -1.
                EXPECT_EQ(boxes.boxes()[0].prompt, platform::WaveErrorText(c.code));
            } else {
                EXPECT_TRUE(boxes.boxes().empty());
            }
            EXPECT_EQ(backend.in() != nullptr, c.closedAfterStop);
            // Removed before the stop, so the stop's own calls succeed. It has to close a device
            // left open even though the status already says terminated.
            backend.failures.clear();
            record->StopGlidewave();
            EXPECT_EQ(backend.in(), nullptr);
            EXPECT_EQ(record->Status(), statusTerminated);
        }
    }
}

TEST_F(RecordTest, MemoryThatCannotBeHadEndsTheStartWithMinusOne) {
    struct Case {
        int32_t length;
        int32_t count;
        std::string message;
    };
    // The setters would refuse the zeros, but stored values skip them and reach the start. In the
    // last row 65536 * 40000 is 2621440000, more than a signed 32-bit size can hold, and it must
    // be refused rather than wrap.
    const Case cases[] = {
        {0, 10, "Couldn't allocate waveform input buffer"},
        {-5, 10, "Couldn't allocate waveform input buffer"},
        {16384, 0, "Couldn't allocate record buffer"},
        {65536, 40000, "Couldn't allocate record buffer"},
    };
    for (const auto& [length, count, message] : cases) {
        platform::PropertyBag bag;
        bag.WriteProperty("WaveBufferLength", length);
        bag.WriteProperty("NumberWaveInBuffers", count);
        GwaveRecord control(&events);
        control.ReadProperties(bag);  // stored values are taken as they are
        boxes.clear();
        events.order.clear();
        EXPECT_EQ(control.StartGlidewave(), -1) << message;
        ASSERT_EQ(boxes.boxes().size(), 1u) << message;
        EXPECT_EQ(boxes.boxes()[0].prompt, message);
        EXPECT_TRUE(events.order.empty());
        // The memory is obtained before the device, so none of the cases opens one and there is
        // nothing to close.
        EXPECT_TRUE(backend.opens.empty());
    }
}

TEST_F(RecordTest, FailedRequeueStopsGatheringForTheRun) {
    Geometry(100, 2);
    Start();
    Return(std::vector<uint8_t>(100, 1));
    // Set after the first buffer was queued again, so only the second one fails to go back.
    backend.failures["AddBuffer"] = 33;
    boxes.clear();
    Return(std::vector<uint8_t>(100, 2));
    EXPECT_EQ(record->Status(), StatusProblem);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].title, "Glidewave - GlideRecord Re-Add Buffer");
    // A failed requeue shows a box and changes the status but raises no error event, unlike the
    // failures at the start.
    EXPECT_TRUE(events.errors.empty());
    backend.failures.clear();
    // The buffer still queued is neither gathered nor queued again when it comes back.
    ASSERT_EQ(backend.in()->Queued(), 1u);
    // If this buffer were gathered, 300 bytes would exceed the batch of 200 and cause a hand-over,
    // so the empty list proves that it is ignored.
    Return(std::vector<uint8_t>(100, 3));
    EXPECT_EQ(backend.in()->Queued(), 0u);
    EXPECT_TRUE(events.handovers.empty());
    EXPECT_EQ(record->StopGlidewave(), 0);
    EXPECT_EQ(record->Status(), statusTerminated);
}

TEST_F(RecordTest, StopHandsOverWhatWasCapturedAndReleasesEverything) {
    Geometry(100, 3);
    Start();
    EXPECT_EQ(record->StartGlidewave(), 0);  // running: nothing happens
    EXPECT_EQ(backend.opens.size(), 1u);
    Return(std::vector<uint8_t>(100, 1));
    Return(std::vector<uint8_t>(100, 2));
    // Filled without Settle, so its message is still waiting when the stop begins.
    ASSERT_TRUE(backend.in()->Fill(std::vector<uint8_t>(100, 3)));  // returned, not yet handled
    backend.calls.clear();
    events.order.clear();
    EXPECT_EQ(record->StopGlidewave(), 0);
    // The part batch and the buffer still on its way go to the host before the device closes.
    EXPECT_EQ(events.order, (std::vector<std::string>{"BufferReceived 300", "Stopped"}));
    ASSERT_EQ(events.handovers.size(), 1u);
    std::vector<uint8_t> expected(100, 1);
    expected.insert(expected.end(), 100, 2);
    expected.insert(expected.end(), 100, 3);
    EXPECT_EQ(events.handovers[0], expected);
    // No AddBuffer appears, so the waiting buffer is collected without being queued again. Stop
    // and Reset take the buffers back from the driver before they are unprepared and the device is
    // closed.
    EXPECT_EQ(backend.calls,
              (std::vector<std::string>{"in.Stop", "in.Reset", "in.Unprepare 1", "in.Unprepare 2",
                                        "in.Unprepare 3", "in.Close"}));
    EXPECT_EQ(record->Status(), statusTerminated);
    EXPECT_EQ(record->MilliSecondsRecorded(), 0);
    Settle();  // the buffers the reset returned are ignored
    EXPECT_EQ(events.handovers.size(), 1u);
    events.order.clear();
    EXPECT_EQ(record->StopGlidewave(), 0);
    EXPECT_TRUE(events.order.empty());
}

TEST_F(RecordTest, AHandOverNowGivesWhatIsGatheredAndCaptureGoesOn) {
    Geometry(100, 3);
    Start();
    record->HandOverCaptured();  // nothing gathered: nothing handed over
    EXPECT_TRUE(events.handovers.empty());
    Return(std::vector<uint8_t>(100, 1));
    ASSERT_TRUE(backend.in()->Fill(std::vector<uint8_t>(100, 2)));
    // Takes the gathered buffer and the one whose message is still waiting, in that order, without
    // stopping the capture.
    record->HandOverCaptured();
    ASSERT_EQ(events.handovers.size(), 1u);
    std::vector<uint8_t> expected(100, 1);
    expected.insert(expected.end(), 100, 2);
    EXPECT_EQ(events.handovers[0], expected);
    EXPECT_EQ(record->Status(), statusRunning);
    EXPECT_EQ(backend.in()->Queued(), 3u);  // both buffers queued again
    // Buffers 3, 4 and 5 fill a new batch and 6 pushes it out. Its first byte is 3, so nothing
    // from the earlier hand-over is left in the batch.
    for (uint8_t i = 3; i <= 6; ++i) {
        Return(std::vector<uint8_t>(100, i));
    }
    ASSERT_EQ(events.handovers.size(), 2u);
    EXPECT_EQ(events.handovers[1].size(), 300u);
    EXPECT_EQ(events.handovers[1].front(), 3);
}

TEST_F(RecordTest, AStopFromInsideAHandOverHandsNothingOverTwice) {
    Geometry(100, 2);
    Start();
    Return(std::vector<uint8_t>(100, 1));
    Return(std::vector<uint8_t>(100, 2));
    ASSERT_TRUE(backend.in()->Fill(std::vector<uint8_t>(100, 3)));  // waits behind the stop
    // A stop normally hands over what is gathered, but here that batch is already in the host's
    // hands. Handing over again would repeat the audio and call this function once more.
    events.onHandOver = [this] { record->StopGlidewave(); };
    Return(std::vector<uint8_t>(100, 4));  // hands over 1 and 2; the host stops inside
    // A single hand-over of 200 bytes: the two buffers that were still waiting are not delivered
    // after this stop.
    ASSERT_EQ(events.handovers.size(), 1u);
    std::vector<uint8_t> expected(100, 1);
    expected.insert(expected.end(), 100, 2);
    EXPECT_EQ(events.handovers[0], expected);
    EXPECT_EQ(record->Status(), statusTerminated);
}

TEST_F(RecordTest, AStopWithoutReturnedBuffersHandsNothingOver) {
    Geometry(100, 3);
    // With this off, even the stop's final hand-over is left out and the gathered buffer is
    // dropped.
    record->setReturnBuffers(false);
    Start();
    Return(std::vector<uint8_t>(100, 1));
    EXPECT_EQ(record->StopGlidewave(), 0);
    EXPECT_TRUE(events.handovers.empty());
}

TEST_F(RecordTest, BuffersAnEarlierRunReturnedAreNotQueuedTwice) {
    Geometry(100, 4);
    // Synchronous events for every buffer serve as a detector: an old buffer handled in the second
    // run would show up at once as a level event.
    record->setRaiseAudioLevelEvents(rleAlways);
    record->setSynchronousAudioLevelEvents(true);
    Start();
    Return(std::vector<uint8_t>(100, 9));
    record->StopGlidewave();
    // The messages for the buffers returned by the first run's reset are still waiting while the
    // new run's buffers are queued.
    Start();  // before the reset's returned buffers are handled
    events.levels.clear();
    Settle();
    EXPECT_TRUE(events.levels.empty());
    EXPECT_EQ(record->Status(), statusRunning);
    // Exactly the four new buffers. Queueing an old one again would make five or put the same
    // buffer in the queue twice.
    EXPECT_EQ(backend.in()->Queued(), 4u);
    for (uint8_t i = 1; i <= 5; ++i) {
        Return(std::vector<uint8_t>(100, i));
    }
    // The first run's stop handed over its buffer; the second run's audio follows alone.
    ASSERT_EQ(events.handovers.size(), 2u);
    EXPECT_EQ(events.handovers[0], std::vector<uint8_t>(100, 9));
    std::vector<uint8_t> expected;
    for (uint8_t i = 1; i <= 4; ++i) {
        expected.insert(expected.end(), 100, i);
    }
    EXPECT_EQ(events.handovers[1], expected);
    EXPECT_TRUE(events.errors.empty());
}

TEST_F(RecordTest, ABufferHandledDuringTheStopHandsOverWhatWasGathered) {
    Geometry(100, 4);
    Start();
    Return(std::vector<uint8_t>(100, 1));
    Return(std::vector<uint8_t>(100, 2));
    ASSERT_TRUE(backend.in()->Fill(std::vector<uint8_t>(100, 3)));  // returned, not yet handled
    // The stop's message box runs the event loop, in which the third buffer is handled.
    backend.failures["Stop"] = 1;
    // The failing Stop step shows its box in the middle of the stop, and handling messages there
    // lets the third buffer arrive by the normal path. It must then be gathered exactly once.
    onBox = [] { Settle(); };
    record->StopGlidewave();
    ASSERT_EQ(events.handovers.size(), 1u);
    std::vector<uint8_t> expected(100, 1);
    expected.insert(expected.end(), 100, 2);
    expected.insert(expected.end(), 100, 3);
    EXPECT_EQ(events.handovers[0], expected);
    EXPECT_EQ(record->Status(), statusTerminated);
    // The failed step does not break off the stop: the device is still closed.
    EXPECT_EQ(backend.in(), nullptr);
}

TEST_F(RecordTest, EngineLoadReturnBuffersAndMilliseconds) {
    EXPECT_TRUE(record->LoadAudioEngine());
    EXPECT_TRUE(record->ReturnBuffers());
    // Loading the engine opens a device once and closes it again, leaving no input behind.
    EXPECT_EQ(backend.opens.size(), 1u);
    EXPECT_EQ(backend.in(), nullptr);

    // 8000 samples of 2 bytes are 16000 bytes a second, so 1600 bytes last 100 ms.
    Geometry(1600, 2, 8000, 1);  // 100 ms a buffer
    Start();
    for (int i = 0; i < 5; ++i) {
        Return(std::vector<uint8_t>(1600, 0));
    }
    EXPECT_EQ(record->MilliSecondsRecorded(), 500);
    // A batch is two buffers, so the third and fifth returns hand one over and the fifth buffer
    // stays gathered.
    EXPECT_EQ(events.handovers.size(), 2u);
    record->setReturnBuffers(false);
    // The sixth buffer fills the batch. The seventh finds no room, so the full batch is dropped
    // instead of handed over, and the seventh starts a new one.
    Return(std::vector<uint8_t>(1600, 0));
    Return(std::vector<uint8_t>(1600, 0));
    EXPECT_EQ(events.handovers.size(), 2u);
    // An explicit request delivers even while ReturnBuffers is off.
    record->ReturnAudio();  // what was gathered after the discarded hand-over
    ASSERT_EQ(events.handovers.size(), 3u);
    EXPECT_EQ(events.handovers[2].size(), 1600u);
}

TEST_F(RecordTest, StoredValuesRoundTripAndAreTakenAsTheyAre) {
    record->setSampleRate(22050);
    record->setNumberWaveBuffers(8);
    record->setRaiseAudioLevelEvents(rleAlways);
    record->setReportErrors(false);
    platform::PropertyBag bag;
    record->WriteProperties(bag);
    // The stored names differ from the method names, and stored settings depend on them:
    // NumberWaveBuffers is kept as NumberWaveInBuffers and the event mode as
    // RaiseLevelChangeEvents, with rleAlways as 2.
    EXPECT_EQ(bag.ReadInt32("NumberWaveInBuffers", 0), 8);
    EXPECT_EQ(bag.ReadInt32("RaiseLevelChangeEvents", 0), 2);
    EXPECT_FALSE(bag.ReadBool("ReportErrors", true));
    EXPECT_FALSE(bag.Contains("NumberChannels"));  // defaults are not stored
    GwaveRecord copy;
    copy.ReadProperties(bag);
    EXPECT_EQ(copy.SampleRate(), 22050);
    EXPECT_EQ(copy.NumberWaveBuffers(), 8);
    EXPECT_EQ(copy.RaiseAudioLevelEvents(), rleAlways);
    EXPECT_FALSE(copy.ReportErrors());
    // setSampleRate would refuse 12345, but reading stored values does not go through that check.
    // The playback control does the opposite and refuses bad stored values.
    bag.WriteProperty("SampleRate", int32_t{12345});
    copy.ReadProperties(bag);
    EXPECT_EQ(copy.SampleRate(), 12345);
    EXPECT_TRUE(boxes.boxes().empty());
    GwaveRecord fresh;
    fresh.ReadProperties(platform::PropertyBag{});
    EXPECT_EQ(fresh.WaveBufferLength(), 16384);
    EXPECT_EQ(fresh.NumberWaveBuffers(), 10);
    EXPECT_TRUE(fresh.ReportErrors());
}

// The built-in tone, listed in the registry, through the control at the pace of the test clock.
TEST(RecordTestSignal, ToneFromTheDeviceListIsPacedByTheClock) {
    MsgBoxRecorder boxes;
    platform::TestClock clock(36526, 7200.0);
    platform::RegKey key;
    ASSERT_EQ(platform::RegCreateKey(platform::HKEY_LOCAL_MACHINE, kProductRegKey, key), 0);
    // The list ends with two null characters, one for the string and one for the list. The length
    // 24, 22 characters and the two nulls, is needed because building the string from the literal
    // alone would stop at the first null.
    ASSERT_EQ(platform::RegSetValue(
                  key, "WaveInDevices",
                  {platform::REG_MULTI_SZ, std::string("corvane-test:tone=1000\0\0", 24)}),
              0);
    struct Events : GwaveRecordEvents {
        std::vector<uint8_t> audio;
        std::vector<int32_t> errors;
        void BufferReceived(const uint8_t* p, int32_t n) override {
            audio.insert(audio.end(), p, p + n);
        }
        void PlayerError(int32_t& code) override { errors.push_back(code); }
    } events;
    {
        GwaveRecord record(&events);
        // Device numbers start at 1, so the count is the number of the last device.
        record.setWaveDeviceNumber(platform::WaveDeviceCount(platform::WaveDirection::Input));
        record.setSampleRate(8000);
        record.setNumberChannels(1);
        record.setWaveBufferLength(800);  // 50 ms
        record.setNumberWaveBuffers(4);
        ASSERT_EQ(record.StartGlidewave(), 0);
        // One second holds 20 buffers of 50 ms, while only four exist, so the control has to keep
        // queueing them again for the audio to arrive.
        clock.Advance(1.0);
        // Stopping before the full 1000 ms have been handled would leave fewer bytes than the
        // comparison below expects.
        ASSERT_TRUE(test::WaitFor([&] { return record.MilliSecondsRecorded() == 1000; }));
        record.StopGlidewave();
    }
    // Removes the device again, so later tests in the same process find the list without it.
    platform::RegDeleteValue(key, "WaveInDevices");
    // 20 buffers came back: four hand-overs of four, and the last four at the stop.
    EXPECT_EQ(events.audio, test::ToneBytes(0, 20 * 400, 1000, 8000));
    EXPECT_TRUE(events.errors.empty());
    EXPECT_TRUE(boxes.boxes().empty());
}

// Capture through ALSA: the default PCM of the test configuration reads a known raw file.
TEST(RecordAlsa, HandOversHoldTheFileExactly) {
    MsgBoxRecorder boxes;
    test::TempDir dir;
    test::AlsaFileConfig config(dir.path());
    const std::vector<uint8_t> file = SequenceAudio(0, 60000, 2);
    config.SetCaptureData(file);
    struct Events : GwaveRecordEvents {
        std::vector<uint8_t> audio;
        // The largest value stands for no error so far, so the check at the end also holds when
        // none occurs.
        size_t audioAtFirstError = SIZE_MAX;
        void BufferReceived(const uint8_t* p, int32_t n) override {
            audio.insert(audio.end(), p, p + n);
        }
        void PlayerError(int32_t& /*code*/) override {
            // Keeps the earliest position, counted in bytes already handed over, however many
            // errors follow.
            audioAtFirstError = std::min(audioAtFirstError, audio.size());
        }
    } events;
    GwaveRecord record(&events);
    record.setWaveBufferLength(4096);
    record.setNumberWaveBuffers(4);
    ASSERT_EQ(record.StartGlidewave(), 0);
    // The file is 60000 * 4 = 240000 bytes and a batch is 16384, so the fifteenth hand-over,
    // reaching 245760, completes it. The bytes past the file's end are not compared.
    ASSERT_TRUE(test::WaitFor([&] { return events.audio.size() >= file.size(); }));
    record.StopGlidewave();
    EXPECT_TRUE(std::equal(file.begin(), file.end(), events.audio.begin()));
    // The null device outruns real time and overflows the ring, but only after the file's audio.
    EXPECT_GE(events.audioAtFirstError, file.size());
    EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
}  // namespace corvane
