// Tests of the wave-device layer: the capture ring, the test-signal source with the test clock, and
// ALSA capture and playback through the file plug-in.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>

#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/wave.h"
#include "platform/wave_alsa.h"
#include "platform/wave_capture.h"
#include "platform/wave_testsignal.h"
#include "tests/support/testsupport.h"
#include "tests/support/wavetest.h"

namespace corvane::platform {
namespace {

using test::SequenceAudio;
using test::ToneBytes;

// Receives returned buffers, keeps their bytes and numbers, and gives input buffers back at once.
struct Collector : WaveListener {
    // Not owned. While set, each buffer is queued again as soon as it returns; while null,
    // returned buffers stay with the test.
    WaveInDevice* device = nullptr;
    std::vector<int32_t> numbers;
    std::vector<size_t> lossAt;  // indexes of buffers marked as coming after lost audio
    std::vector<uint8_t> audio;
    std::vector<int32_t> failures;

    // The order matters. The loss index is taken before the number is added, so it is the index of
    // this very buffer. The audio is copied before AddBuffer, because the device may refill the
    // block from then on.
    void WaveDone(intptr_t /*handle*/, WaveHeader* header) override {
        if ((header->dwFlags & whdr::AfterLoss) != 0) {
            lossAt.push_back(numbers.size());
        }
        numbers.push_back(header->dwUser);
        // The recorded length is used and not the block size, since a buffer returned by Reset may
        // be partly filled or empty.
        audio.insert(audio.end(), header->lpData, header->lpData + header->dwBytesRecorded);
        if (device != nullptr) {
            device->AddBuffer(*header);
        }
    }
    void WaveFailed(intptr_t /*handle*/, int32_t code) override { failures.push_back(code); }

    // Whether the buffers came back in the order they were queued, none left out.
    bool InQueueOrder(int32_t count) const {
        for (size_t i = 0; i < numbers.size(); ++i) {
            // Numbers run from 1 to count and then start over: with 4 buffers, index 5 has to hold
            // 5 % 4 + 1 = 2.
            if (numbers[i] != static_cast<int32_t>(i % static_cast<size_t>(count)) + 1) {
                return false;
            }
        }
        return true;
    }
};

// N prepared headers numbered 1..N with blocks of `bytes` each.
struct Buffers {
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<WaveHeader> headers;

    // Each header points into its block, so the blocks must not be resized after this and must
    // outlive any device that still has a header queued. A copy of this structure would still
    // point at the blocks of the first one.
    Buffers(size_t count, uint32_t bytes)
        : blocks(count, std::vector<uint8_t>(bytes)), headers(count) {
        for (size_t i = 0; i < count; ++i) {
            headers[i].lpData = blocks[i].data();
            headers[i].dwBufferLength = bytes;
            headers[i].dwUser = static_cast<int32_t>(i + 1);
        }
    }
    // Both kinds of device need prepared headers, but only input buffers are queued here; playback
    // tests fill theirs and call Write. A failed ASSERT leaves this function but not the test that
    // called it.
    void Queue(WaveDevice& device) {
        for (WaveHeader& h : headers) {
            ASSERT_EQ(device.Prepare(h), mmr::NoError);
            if (auto* in = dynamic_cast<WaveInDevice*>(&device)) {
                ASSERT_EQ(in->AddBuffer(h), mmr::NoError);
            }
        }
    }
};

// Handles events until a round hands out nothing more.
void Drain(const Collector& collector) {
    // A returned buffer is queued again by the collector and may be filled at once from audio
    // already in the ring, so one round can lead to another. The loop ends when the count stops
    // growing.
    size_t before = 0;
    do {
        before = collector.numbers.size();
        QCoreApplication::processEvents();
    } while (collector.numbers.size() != before);
}

TEST(CaptureRing, KeepsOrderAcrossTheWrapAndStopsAtLoss) {
    CaptureRing ring(10);
    const uint8_t a[] = {1, 2, 3, 4, 5, 6};
    const uint8_t b[] = {7, 8, 9, 10, 11};
    ASSERT_TRUE(ring.Write(a, 6));
    uint8_t out[16] = {};
    // Leaves 2 of 6 bytes in the ring. The next 5 start at offset 6 and run past the end at 10, so
    // the last of them lands at the front.
    ASSERT_EQ(ring.Read(out, 4), 4u);
    ASSERT_TRUE(ring.Write(b, 5));  // wraps
    // Set to true beforehand to show that Readable clears it when no audio was lost.
    bool gap = true;
    EXPECT_EQ(ring.Readable(gap), 7u);
    EXPECT_FALSE(gap);
    // Does not fit: dropped whole, and the loss is marked after what was there.
    EXPECT_FALSE(ring.Write(a, 6));
    EXPECT_FALSE(ring.Write(a, 6));  // one mark for one place
    // 7 bytes are held and 6 more would make 13, so the refused writes left nothing in the ring,
    // not even the 3 that would have fitted.
    ASSERT_EQ(ring.Read(out, 16), 7u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 7), (std::vector<uint8_t>{5, 6, 7, 8, 9, 10, 11}));
    // Once the bytes from before the loss are read, the ring is empty and the reader stands at the
    // mark.
    EXPECT_EQ(ring.Readable(gap), 0u);
    EXPECT_TRUE(gap);
    // Taking the mark clears it, so one loss is reported once however many writes failed there.
    // After that new data is readable again without a gap.
    EXPECT_TRUE(ring.TakeGap());
    EXPECT_FALSE(ring.TakeGap());
    ASSERT_TRUE(ring.Write(b, 2));
    EXPECT_EQ(ring.Readable(gap), 2u);
    EXPECT_FALSE(gap);
}

// Drives a test signal by hand. Members are destroyed in reverse order, so the device goes first,
// while the clock it reads and the listener it calls still exist.
class TestSignalTest : public ::testing::Test {
  protected:
    TestClock clock{36526, 3600.0};
    Collector collector;
    std::unique_ptr<WaveInDevice> device;

    // Use only with names expected to open a test signal, as the cast relies on the success of
    // that call. Linking the collector to the device starts the recycling of buffers.
    TestSignalDevice& Open(const std::string& name, WaveFormatEx format) {
        EXPECT_EQ(OpenTestSignal(name, format, &collector, device), mmr::NoError) << name;
        collector.device = device.get();
        return *static_cast<TestSignalDevice*>(device.get());
    }
    // The clock has to move first, because Pump produces the audio due for the time passed since
    // the last call. Drain then delivers it and queues the buffers again.
    void Advance(TestSignalDevice& source, double seconds) {
        clock.Advance(seconds);
        source.Pump();
        Drain(collector);
    }
};

TEST_F(TestSignalTest, ToneIsPacedByTheClockInWholeBuffers) {
    TestSignalDevice& source = Open("corvane-test:tone=1000", Pcm16Format(8000, 1));
    Buffers buffers(4, 800);  // 400 frames = 50 ms
    buffers.Queue(source);
    ASSERT_EQ(source.Start(), mmr::NoError);
    // 0.12 s is 960 frames, which is two buffers of 400 with 160 frames left waiting. The next
    // step brings the total to 1200 for the third buffer, and the last one to 2800 for seven.
    Advance(source, 0.12);
    EXPECT_EQ(collector.numbers, (std::vector<int32_t>{1, 2}));
    Advance(source, 0.03);
    EXPECT_EQ(collector.numbers, (std::vector<int32_t>{1, 2, 3}));
    Advance(source, 0.2);
    // Four buffers serve seven returns, so the numbers start over after 4.
    EXPECT_EQ(collector.numbers, (std::vector<int32_t>{1, 2, 3, 4, 1, 2, 3}));
    EXPECT_EQ(collector.audio, ToneBytes(0, 7 * 400, 1000, 8000));
    uint32_t position = 0;
    source.Position(WaveTime::Samples, position);
    EXPECT_EQ(position, 7u * 400);
    // Unlinked before Reset, or the collector would queue the returned buffers again and Close
    // would be refused with WaveStillPlaying.
    collector.device = nullptr;
    EXPECT_EQ(source.Reset(), mmr::NoError);
    EXPECT_EQ(source.Close(), mmr::NoError);
}

TEST_F(TestSignalTest, FileRepeatsInEveryChannelLayout) {
    struct Case {
        int fileChannels;
        uint16_t deviceChannels;
    };
    for (const Case c : {Case{2, 2}, Case{1, 2}, Case{2, 1}, Case{1, 1}}) {
        SCOPED_TRACE(std::to_string(c.fileChannels) + " -> " + std::to_string(c.deviceChannels));
        test::TempDir dir;
        const std::vector<uint8_t> bytes = SequenceAudio(0, 1000, c.fileChannels);
        std::vector<int16_t> samples(bytes.size() / 2);
        // Copied as raw bytes, which gives the right samples on a little-endian machine and avoids
        // reading 16-bit values through a byte pointer.
        std::memcpy(samples.data(), bytes.data(), bytes.size());
        test::WriteWav16(dir.file("seq.wav"), c.fileChannels, 8000, samples);

        // Clears the results of the previous layout. The fixture's clock is not set back; the
        // source has to count from its own start.
        collector = Collector{};
        TestSignalDevice& source =
            Open("corvane-test:file=" + dir.file("seq.wav"), Pcm16Format(8000, c.deviceChannels));
        // Room for 400 frames of 2 bytes per channel, so each buffer is 50 ms in every layout.
        Buffers buffers(4, 400 * 2 * c.deviceChannels);
        buffers.Queue(source);
        ASSERT_EQ(source.Start(), mmr::NoError);
        Advance(source, 2.0);  // 16000 frames: the file 16 times over

        std::vector<int16_t> expected;
        for (size_t f = 0; f < 16000; ++f) {
            // The file has 1000 frames, so output frame 1000 is file frame 0 again, with no gap at
            // the seam.
            const int16_t* frame = &samples[(f % 1000) * c.fileChannels];
            for (int ch = 0; ch < c.deviceChannels; ++ch) {
                if (c.fileChannels == c.deviceChannels) {
                    expected.push_back(frame[ch]);
                } else if (c.fileChannels == 1) {
                    expected.push_back(frame[0]);
                } else {
                    // Stereo is mixed to mono as the mean of both channels. The sum is formed as
                    // int, so two loud samples cannot overflow, and the division drops the
                    // fraction towards zero.
                    expected.push_back(static_cast<int16_t>((frame[0] + frame[1]) / 2));
                }
            }
        }
        // The sizes have to match before the byte comparison, which would otherwise read past the
        // shorter one.
        ASSERT_EQ(collector.audio.size(), expected.size() * 2);
        EXPECT_EQ(std::memcmp(collector.audio.data(), expected.data(), collector.audio.size()), 0);
        EXPECT_TRUE(collector.InQueueOrder(4));
        EXPECT_TRUE(collector.lossAt.empty());
        collector.device = nullptr;
        source.Reset();
        // The device belongs to the fixture and would outlive this round's buffers and file, so it
        // is destroyed here, before they go out of scope.
        device.reset();
    }
}

TEST_F(TestSignalTest, ClockGoingBackNeitherRepeatsNorLosesAudio) {
    TestSignalDevice& source = Open("corvane-test:tone=440", Pcm16Format(8000, 1));
    Buffers buffers(4, 800);
    buffers.Queue(source);
    ASSERT_EQ(source.Start(), mmr::NoError);
    Advance(source, 1.0);
    EXPECT_EQ(collector.numbers.size(), 20u);
    // Ten minutes back produce nothing. The source has to count on from the new time: the next
    // half second gives 10 more buffers at once, and the tone goes on without a break in its
    // phase.
    Advance(source, -600.0);
    EXPECT_EQ(collector.numbers.size(), 20u);
    Advance(source, 0.5);
    EXPECT_EQ(collector.numbers.size(), 30u);
    EXPECT_EQ(collector.audio, ToneBytes(0, 30 * 400, 440, 8000));
    EXPECT_TRUE(collector.InQueueOrder(4));
    EXPECT_TRUE(collector.lossAt.empty());
}

TEST_F(TestSignalTest, AMainThreadHeldUpPastTheRingLosesOnlyTheExcessAndMarksTheLoss) {
    TestSignalDevice& source = Open("corvane-test:tone=1000", Pcm16Format(8000, 1));
    Buffers buffers(4, 800);
    buffers.Queue(source);
    ASSERT_EQ(source.Start(), mmr::NoError);
    // 15 s pass without the main thread taking anything: the ring keeps the first 10 s.
    clock.Advance(15.0);
    // A single call has to cover all 15 s, 120000 frames, before the main thread takes any. The
    // ring holds 80000 of them, exactly 200 buffers, and the other 40000 are dropped.
    source.Pump();
    Drain(collector);
    ASSERT_EQ(collector.numbers.size(), 200u);
    // The loss lies after these 200 buffers, so none of them may carry the mark.
    EXPECT_TRUE(collector.lossAt.empty());
    Advance(source, 0.1);
    ASSERT_EQ(collector.numbers.size(), 202u);
    // The next 800 frames fill two buffers, and only the first, at index 200, is marked.
    EXPECT_EQ(collector.lossAt, std::vector<size_t>{200});
    EXPECT_TRUE(collector.InQueueOrder(4));
    std::vector<uint8_t> expected = ToneBytes(0, 80000, 1000, 8000);
    // The signal goes on at frame 120000 and not at 80000: time lost stays lost, and later audio
    // is not shifted to fill the hole.
    const std::vector<uint8_t> after = ToneBytes(120000, 800, 1000, 8000);
    expected.insert(expected.end(), after.begin(), after.end());
    EXPECT_EQ(collector.audio, expected);
}

TEST_F(TestSignalTest, NamesAndFilesItCannotPlayAreRefused) {
    test::TempDir dir;
    // The device is opened at 8000 Hz below, and a file at another rate is refused, not converted.
    test::WriteWav16(dir.file("22k.wav"), 2, 22050, std::vector<int16_t>(100));
    test::WriteWav16(dir.file("empty.wav"), 2, 8000, {});
    test::WriteFile(dir.file("junk.wav"), "RIFF1234WAVEjunk");
    const std::pair<std::string, int32_t> cases[] = {
        {"corvane-test:tone=1000", mmr::NoError},
        {"corvane-test:tone=", mmr::BadDeviceId},
        {"corvane-test:tone=1k", mmr::BadDeviceId},
        {"corvane-test:tone=0", mmr::BadDeviceId},
        {"corvane-test:tone=4000", mmr::WaveBadFormat},  // not below half of 8000 Hz
        {"corvane-test:noise", mmr::BadDeviceId},
        {"corvane-test:file=", mmr::BadDeviceId},
        {"corvane-test:file=" + dir.file("missing.wav"), mmr::WaveBadFormat},
        {"corvane-test:file=" + dir.file("22k.wav"), mmr::WaveBadFormat},
        {"corvane-test:file=" + dir.file("empty.wav"), mmr::WaveBadFormat},
        {"corvane-test:file=" + dir.file("junk.wav"), mmr::WaveBadFormat},
    };
    // A name that cannot be understood gives BadDeviceId, while a well-formed one whose file or
    // pitch does not suit gives WaveBadFormat, even if the file is missing.
    for (const auto& [name, result] : cases) {
        std::unique_ptr<WaveInDevice> opened;
        EXPECT_EQ(OpenTestSignal(name, Pcm16Format(8000, 2), &collector, opened), result) << name;
        // The output pointer is filled exactly when the call succeeds, so a caller may test either
        // one.
        EXPECT_EQ(opened != nullptr, result == mmr::NoError) << name;
    }
}

// A header goes through Prepare, AddBuffer, its return and then Unprepare. While it is queued it
// can be neither queued again nor unprepared, and the device cannot be closed.
TEST_F(TestSignalTest, HeaderProtocolRefusesMisuse) {
    TestSignalDevice& source = Open("corvane-test:tone=1000", Pcm16Format(8000, 1));
    Buffers buffers(2, 800);
    WaveHeader& h = buffers.headers[0];
    EXPECT_EQ(source.AddBuffer(h), mmr::WaveUnprepared);
    ASSERT_EQ(source.Prepare(h), mmr::NoError);
    EXPECT_EQ(source.AddBuffer(h), mmr::NoError);
    EXPECT_EQ(source.AddBuffer(h), mmr::WaveStillPlaying);
    EXPECT_EQ(source.Unprepare(h), mmr::WaveStillPlaying);
    EXPECT_EQ(source.Close(), mmr::WaveStillPlaying);
    collector.device = nullptr;  // keep what Reset returns
    // The device was never started, yet Reset still has to hand the queued buffer back through
    // WaveDone before it returns.
    EXPECT_EQ(source.Reset(), mmr::NoError);
    EXPECT_EQ(collector.numbers, std::vector<int32_t>{1});
    // The return moves the header from queued to done, and that is what lets Unprepare and then
    // Close succeed.
    EXPECT_EQ(h.dwFlags & whdr::InQueue, 0u);
    EXPECT_NE(h.dwFlags & whdr::Done, 0u);
    EXPECT_EQ(source.Unprepare(h), mmr::NoError);
    EXPECT_EQ(source.Close(), mmr::NoError);
}

// Sets (or with an empty list removes) a multi-string value of the product key.
void SetRegisteredNames(const char* value, const std::vector<std::string>& names) {
    RegKey key;
    ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vantrel\\Corvane v3", key),
              ERROR_SUCCESS);
    // An empty list removes the value, which puts the registry back as it was when no names were
    // registered.
    if (names.empty()) {
        RegDeleteValue(key, value);
        return;
    }
    std::string data;
    for (const std::string& name : names) {
        // Each name ends with a zero, and one more zero below ends the list: `a` and `b` are
        // stored as a, 0, b, 0, 0.
        data += name + '\0';
    }
    ASSERT_EQ(RegSetValue(key, value, {REG_MULTI_SZ, data + '\0'}), ERROR_SUCCESS);
}

TEST(WaveDevices, RegisteredNamesFollowTheCardsAndOpenByNumber) {
    // The number of sound cards depends on the machine, so it is measured before any names are
    // registered. It is also the number of the first registered device.
    const size_t cardsIn = WaveDevices(WaveDirection::Input).size();
    const size_t cardsOut = WaveDevices(WaveDirection::Output).size();
    SetRegisteredNames("WaveInDevices", {"corvane-test:tone=1000", "corvane-test:noise"});
    SetRegisteredNames("WaveOutDevices", {"corvane-test:tone=1000"});
    const std::vector<WaveDeviceInfo> in = WaveDevices(WaveDirection::Input);
    ASSERT_EQ(in.size(), cardsIn + 2);
    EXPECT_EQ(in[cardsIn].pcm, "corvane-test:tone=1000");
    EXPECT_EQ(in[cardsIn].name, "corvane-test:tone=1000");
    EXPECT_EQ(in[cardsIn + 1].pcm, "corvane-test:noise");
    EXPECT_EQ(WaveDeviceCount(WaveDirection::Output), static_cast<int32_t>(cardsOut + 1));

    Collector collector;
    std::unique_ptr<WaveInDevice> device;
    const auto id = static_cast<int32_t>(cardsIn);
    EXPECT_EQ(WaveInOpen(device, id, Pcm16Format(8000, 1), &collector), mmr::NoError);
    EXPECT_NE(dynamic_cast<TestSignalDevice*>(device.get()), nullptr);
    // The second name is listed but is no valid signal, so it fails when opened and not when
    // listed. The number after it lies past the end; both give the same code.
    EXPECT_EQ(WaveInOpen(device, id + 1, Pcm16Format(8000, 1), &collector), mmr::BadDeviceId);
    EXPECT_EQ(WaveInOpen(device, id + 2, Pcm16Format(8000, 1), &collector), mmr::BadDeviceId);
    std::unique_ptr<WaveOutDevice> out;
    EXPECT_EQ(WaveOutOpen(out, static_cast<int32_t>(cardsOut), Pcm16Format(8000, 1), &collector),
              mmr::BadDeviceId);  // a test signal is a source only

    // The values are removed again because they would otherwise stay in the registry and change
    // the device count for later tests.
    SetRegisteredNames("WaveInDevices", {});
    SetRegisteredNames("WaveOutDevices", {});
    EXPECT_EQ(WaveDevices(WaveDirection::Input).size(), cardsIn);
}

// ALSA through its file plug-in over the null device, configured for this process.
class AlsaFileTest : public ::testing::Test {
  protected:
    // Done once for the suite, as the configuration applies to the whole process. It works inside
    // the directory, so the directory is made first and deleted last.
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        config_ = new test::AlsaFileConfig(dir_->path());
    }
    static void TearDownTestSuite() {
        delete config_;
        delete dir_;
    }
    static test::TempDir* dir_;
    static test::AlsaFileConfig* config_;
};
test::TempDir* AlsaFileTest::dir_ = nullptr;
test::AlsaFileConfig* AlsaFileTest::config_ = nullptr;

TEST_F(AlsaFileTest, CaptureHandsOverTheFileInOrderAndComplete) {
    const std::vector<uint8_t> file = SequenceAudio(0, 20000, 2);
    config_->SetCaptureData(file);
    Collector collector;
    std::unique_ptr<WaveInDevice> device;
    ASSERT_EQ(WaveInOpen(device, -1, Pcm16Format(44100, 2), &collector), mmr::NoError);
    collector.device = device.get();
    Buffers buffers(4, 4096);
    buffers.Queue(*device);
    ASSERT_EQ(device->Start(), mmr::NoError);
    ASSERT_TRUE(test::WaitFor([&] { return collector.audio.size() >= file.size(); }));
    // Unlinked first, so that the buffers returned by Reset are not queued again and Close
    // succeeds.
    collector.device = nullptr;
    EXPECT_EQ(device->Reset(), mmr::NoError);
    EXPECT_EQ(device->Close(), mmr::NoError);

    ASSERT_GE(collector.audio.size(), file.size());
    // Capture may have gone on past the end of the file, so only the start of the collected audio
    // is compared.
    EXPECT_TRUE(std::equal(file.begin(), file.end(), collector.audio.begin()));
    EXPECT_TRUE(collector.InQueueOrder(4));
    // The null device outruns the ring at once; loss may be marked only after the file's audio.
    const size_t buffersInFile = file.size() / 4096;
    // The file is 80000 bytes, 19 full buffers and part of the one at index 19. A mark at index 20
    // or later is therefore behind all of its audio.
    EXPECT_TRUE(collector.lossAt.empty() || collector.lossAt.front() > buffersInFile);
    EXPECT_TRUE(collector.failures.empty());
}

TEST_F(AlsaFileTest, AudioBeyondTheRingIsLostAfterTheRingAndMarked) {
    const std::vector<uint8_t> file = SequenceAudio(0, 20000, 2);
    config_->SetCaptureData(file);
    Collector collector;
    std::unique_ptr<WaveInDevice> device;
    const WaveFormatEx format = Pcm16Format(44100, 2);
    ASSERT_EQ(WaveInOpen(device, -1, format, &collector), mmr::NoError);
    collector.device = device.get();
    Buffers buffers(4, 4096);
    buffers.Queue(*device);
    ASSERT_EQ(device->Start(), mmr::NoError);
    // The main thread takes nothing while the device thread captures twice the ring.
    const size_t ring = RingCaptureDevice::RingBytesFor(format);
    ASSERT_TRUE(test::WaitFor(
        [&] {
            uint32_t bytes = 0;
            // The position counts what was captured, including what did not fit. Twice the ring
            // with nobody taking any therefore means that audio was dropped. This wait must not
            // handle events, or the main thread would empty the ring.
            device->Position(WaveTime::Bytes, bytes);
            return bytes >= 2 * ring;
        },
        30000, false));
    // From here events are handled: the collector works through what the ring kept until the first
    // marked buffer arrives.
    ASSERT_TRUE(test::WaitFor([&] { return !collector.lossAt.empty(); }));
    collector.device = nullptr;
    device->Reset();
    // Everything the ring held came first, in order, the file's audio at its start.
    EXPECT_GE(collector.lossAt.front(), ring / 4096);
    // The file is compared in full because the ring keeps the oldest audio and drops what comes
    // later.
    EXPECT_TRUE(std::equal(file.begin(), file.end(), collector.audio.begin()));
    EXPECT_TRUE(collector.InQueueOrder(4));
}

// Counts played buffers.
struct PlayCounter : WaveListener {
    std::vector<int32_t> numbers;
    void WaveDone(intptr_t /*handle*/, WaveHeader* header) override {
        numbers.push_back(header->dwUser);
    }
};

TEST_F(AlsaFileTest, PlaybackWritesEveryBufferInOrderWithItsGain) {
    struct Case {
        uint32_t volume;
        int32_t leftGain;
        int32_t rightGain;
    };
    // The low word of the volume is the left channel and the high word the right: 0x40008000 gives
    // left 0x8000 and right 0x4000, about a half and a quarter.
    for (const Case c : {Case{0xFFFFFFFFu, 65535, 65535}, Case{0x40008000u, 0x8000, 0x4000}}) {
        SCOPED_TRACE(c.volume);
        // Each round compares the complete file, so output from an earlier one has to be gone.
        std::remove(config_->PlaybackFile().c_str());
        PlayCounter counter;
        std::unique_ptr<WaveOutDevice> device;
        ASSERT_EQ(WaveOutOpen(device, -1, Pcm16Format(44100, 2), &counter), mmr::NoError);
        EXPECT_TRUE(device->CanSetVolume());
        // Set before the first Write, so that the gain applies to every sample.
        device->SetVolume(c.volume);
        Buffers buffers(8, 4096);
        std::vector<uint8_t> expected;
        for (size_t i = 0; i < buffers.headers.size(); ++i) {
            // Each block goes on where the last one ended: 4096 bytes are 1024 stereo frames, so
            // block 2 starts at frame 2048. A swapped or missing buffer would show in the file.
            const std::vector<uint8_t> audio = SequenceAudio(i * 1024, 1024, 2);
            std::copy(audio.begin(), audio.end(), buffers.blocks[i].begin());
            for (size_t s = 0; s < audio.size() / 2; ++s) {
                int16_t v = 0;
                std::memcpy(&v, &audio[2 * s], 2);
                const auto scaled =
                    static_cast<int16_t>(v * (s % 2 == 0 ? c.leftGain : c.rightGain) / 65535);
                expected.push_back(static_cast<uint8_t>(static_cast<uint16_t>(scaled) & 0xFF));
                expected.push_back(static_cast<uint8_t>(static_cast<uint16_t>(scaled) >> 8));
            }
        }
        // For an output device this only prepares the headers; the Write calls below queue them.
        buffers.Queue(*device);
        for (WaveHeader& h : buffers.headers) {
            ASSERT_EQ(device->Write(h), mmr::NoError);
        }
        ASSERT_TRUE(test::WaitFor([&] { return counter.numbers.size() == 8; }));
        EXPECT_EQ(counter.numbers, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
        uint32_t samples = 0;
        device->Position(WaveTime::Samples, samples);
        EXPECT_EQ(samples, 8u * 1024);
        EXPECT_EQ(device->Close(), mmr::NoError);
        // The device is closed and destroyed before the file is read, so that all output has been
        // written to it.
        device.reset();
        EXPECT_EQ(config_->PlaybackData(), expected);
    }
}

TEST_F(AlsaFileTest, PausedPlaybackWritesNothingAndResetReturnsTheBuffers) {
    std::remove(config_->PlaybackFile().c_str());
    PlayCounter counter;
    std::unique_ptr<WaveOutDevice> device;
    ASSERT_EQ(WaveOutOpen(device, -1, Pcm16Format(44100, 2), &counter), mmr::NoError);
    // Paused before the first Write, so that no buffer can start playing in between.
    ASSERT_EQ(device->Pause(), mmr::NoError);
    Buffers buffers(2, 4096);
    buffers.Queue(*device);
    for (WaveHeader& h : buffers.headers) {
        ASSERT_EQ(device->Write(h), mmr::NoError);
    }
    // Both buffers are still queued, so closing is refused and the device stays usable for Reset.
    EXPECT_EQ(device->Close(), mmr::WaveStillPlaying);
    EXPECT_EQ(device->Reset(), mmr::NoError);
    // Checked with no events handled in between: Reset has to return unplayed buffers in order
    // before it comes back.
    EXPECT_EQ(counter.numbers, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(device->Close(), mmr::NoError);
    device.reset();
    EXPECT_TRUE(config_->PlaybackData().empty());
}

TEST_F(AlsaFileTest, OpenErrorsComeBackAsCodesWithTexts) {
    Collector collector;
    std::unique_ptr<WaveInDevice> in;
    std::unique_ptr<WaveOutDevice> out;
    // Opens by ALSA name, past the device list, so the unknown name is refused by the open itself.
    EXPECT_EQ(AlsaOpenIn("corvane_no_such_pcm", Pcm16Format(44100, 2), &collector, in),
              mmr::BadDeviceId);
    EXPECT_EQ(
        WaveInOpen(in, WaveDeviceCount(WaveDirection::Input), Pcm16Format(44100, 2), &collector),
        mmr::BadDeviceId);
    EXPECT_EQ(WaveOutOpen(out, -2, Pcm16Format(44100, 2), &collector), mmr::BadDeviceId);
    EXPECT_EQ(WaveInOpen(in, -1, Pcm16Format(44100, 0), &collector), mmr::WaveBadFormat);
    WaveFormatEx eightBit = Pcm16Format(44100, 2);
    eightBit.wBitsPerSample = 8;
    EXPECT_EQ(WaveOutOpen(out, -1, eightBit, &collector), mmr::WaveBadFormat);
    WaveFormatEx adpcm = Pcm16Format(44100, 2);
    adpcm.wFormatTag = wavetag::ImaAdpcm;
    EXPECT_EQ(WaveInOpen(in, -1, adpcm, &collector), mmr::WaveBadFormat);
    // None of the failed calls may leave a device behind in the caller's pointer.
    EXPECT_EQ(in, nullptr);
    EXPECT_EQ(out, nullptr);
    for (int32_t code : {mmr::BadDeviceId, mmr::Allocated, mmr::WaveBadFormat, mmr::NoMem,
                         mmr::Error, mmr::NoDriver}) {
        EXPECT_FALSE(WaveErrorText(code).empty()) << code;
    }
    // An unknown code gives an empty text and no general message, so the caller can tell that
    // there is none.
    EXPECT_TRUE(WaveErrorText(999).empty());
}

}  // namespace
}  // namespace corvane::platform
