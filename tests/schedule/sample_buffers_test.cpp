// Tests of the library's own sample-buffer procedures: the 48-byte walk of the level scans, the
// skipped -32768, the threshold search and the rounded, limited scaling.
#include <gtest/gtest.h>

#include <vector>

#include "platform/lebytes.h"
#include "schedule/SampleBuffers.h"

namespace corvane {
namespace {

// Two bytes per sample, low byte first. The cast to unsigned keeps the bit pattern, so -32768 is
// stored as the bytes 00 80.
std::vector<uint8_t> Bytes(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> b(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        platform::PutLE16(b.data() + 2 * i, static_cast<uint16_t>(samples[i]));
    }
    return b;
}

// The inverse of Bytes. The halved size is a whole number, so an odd last byte would be ignored.
std::vector<int16_t> Samples(const std::vector<uint8_t>& b) {
    std::vector<int16_t> s(b.size() / 2);
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] = static_cast<int16_t>(platform::GetLE16(b.data() + 2 * i));
    }
    return s;
}

// Samples at the scanned positions of a mono buffer (every 24th) set, all others loud.
std::vector<int16_t> Scanned(size_t count, std::vector<std::pair<size_t, int16_t>> at) {
    std::vector<int16_t> s(count, 30000);  // never looked at
    // 24 samples of 2 bytes are the 48-byte step of the scan.
    for (size_t i = 0; i < count; i += 24) {
        s[i] = 0;
    }
    // Written last so that a given value replaces the 0. Indexes must be below count, and only
    // multiples of 24 land where a mono scan looks.
    for (auto [index, value] : at) {
        s[index] = value;
    }
    return s;
}

// Levels are rounded percentages of full scale, taken without sign: -16384 gives 50 and 9830 gives
// 30. A mono buffer reports the same level on both sides.
TEST(SampleBuffers, MaxLevelLooksEvery48BytesAndSkipsTheLowestSample) {
    struct Case {
        const char* what;
        std::vector<int16_t> samples;
        int16_t channels;
        int16_t wantLeft, wantRight;
    };
    // A position too near the end is passed over even when its samples are complete: byte 48 of 52
    // in the stereo case and byte 96 of 100 in the mono case. The longer stereo buffer has 56
    // bytes, so its second frame counts and raises the left level from 10 to 20.
    const Case cases[] = {
        {"mono", Scanned(96, {{24, 16384}, {48, -8192}}), 1, 50, 50},
        {"mono, -32768 skipped", Scanned(96, {{24, -32768}, {48, 9830}}), 1, 30, 30},
        {"mono, 32767", Scanned(96, {{72, 32767}}), 1, 100, 100},
        {"stereo",
         {3277, -16384, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0,   0, 0,
          0,    0,      0, 0, 0, 0, 0, 0, 0, 0, 6554, 100, 0, 0},
         2,
         20,
         50},
        {"stereo, the last frame too close to the end",
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6554, 100},
         2,
         0,
         0},
        {"last sample too close to the end", Scanned(50, {{48, 32767}}), 1, 0, 0},
        {"rounded, halves to even", Scanned(48, {{0, 164}}), 1, 1, 1},  // 0.5005 percent
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> buffer = Bytes(c.samples);
        // The scan reads these as the levels reached so far, so they must start at 0 for each
        // case.
        int16_t left = 0;
        int16_t right = 0;
        const int16_t peak = ScanBufferForMaxLevel(buffer, static_cast<int32_t>(buffer.size()),
                                                   c.channels, left, right);
        EXPECT_EQ(left, c.wantLeft) << c.what;
        EXPECT_EQ(right, c.wantRight) << c.what;
        EXPECT_EQ(peak, std::max(c.wantLeft, c.wantRight)) << c.what;
    }
    // The running values carry in: only a higher level replaces them.
    const std::vector<uint8_t> quiet = Bytes(Scanned(48, {{0, 3277}}));
    int16_t left = 40;
    int16_t right = 40;
    // The 48 samples take 96 bytes, and 3277 is 10 percent, too low to replace the 40 carried in.
    EXPECT_EQ(ScanBufferForMaxLevel(quiet, 96, 1, left, right), 40);
    // A byte count beyond the buffer is limited to it.
    EXPECT_EQ(ScanBufferForMaxLevel(quiet, 1 << 20, 1, left = 0, right = 0), 10);
}

// The result is a byte offset, not a sample index: sample 48 is found at 96. When no scanned level
// is above the threshold the result is -1.
TEST(SampleBuffers, ThresholdSearchGivesTheFirstScannedOffset) {
    const struct {
        std::vector<int16_t> samples;
        int16_t channels;
        int16_t threshold;
        int32_t want;
    } cases[] = {
        {Scanned(96, {{48, 6554}}), 1, 10, 96},
        {Scanned(96, {{48, 6554}}), 1, 20, -1},  // 20 is not above 20
        {Scanned(96, {{24, -32768}, {72, -9830}}), 1, 25, 144},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9830, 0},
         2,
         25,
         48},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9830, 0},
         1,
         25,
         -1},
        {Scanned(48, {{0, 1}}), 1, 0, -1},  // a level that rounds to 0 is not above 0
        {Scanned(48, {{0, 200}}), 1, 0, 0},
    };
    // The same 27 samples are searched twice with 9830 at index 25. In stereo that is the right
    // side of the frame at byte 48, and the offset of the frame is returned, not 50. In mono,
    // index 25 lies between scan positions and is missed. Levels are compared after rounding: 200
    // is 0.6 percent, which becomes 1 and passes a threshold of 0.
    for (const auto& c : cases) {
        const std::vector<uint8_t> buffer = Bytes(c.samples);
        EXPECT_EQ(ScanBufferForSampleAboveThreshold(buffer, static_cast<int32_t>(buffer.size()),
                                                    c.channels, c.threshold),
                  c.want);
    }
}

// At 50 percent, 3, 5 and 7 become 1.5, 2.5 and 3.5 and round to 2, 2 and 4. Doubling 16384 gives
// 32768, one too many for 16 bits, so it is held at 32767, while -32768 just fits. A negative
// percentage silences the samples and does not invert them.
TEST(SampleBuffers, ScalingRoundsHalvesToEvenAndLimits) {
    const struct {
        std::vector<int16_t> samples;
        int16_t channels;
        int16_t percent;
        std::vector<int16_t> want;
    } cases[] = {
        {{100, -100, 3, 5, 7}, 1, 50, {50, -50, 2, 2, 4}},
        {{20000, -20000, 16384, -16384}, 1, 200, {32767, -32768, 32767, -32768}},
        {{1000, 2000}, 2, 10, {100, 200}},
        {{1000, 2000, 3000}, 2, 10, {100, 200, 3000}},  // a part frame at the end is left
        {{1000, -1000}, 1, -20, {0, 0}},
        {{1000, -1000}, 1, 100, {1000, -1000}},
    };
    for (const auto& c : cases) {
        // A fresh, writable copy for each case, because ScaleBuffer changes the bytes in place.
        std::vector<uint8_t> buffer = Bytes(c.samples);
        EXPECT_TRUE(
            ScaleBuffer(buffer, static_cast<int32_t>(buffer.size()), c.channels, c.percent));
        EXPECT_EQ(Samples(buffer), c.want);
    }
    std::vector<uint8_t> buffer = Bytes({1000, 1000, 1000});
    // Four bytes are two samples, so the third must keep its 1000.
    ScaleBuffer(buffer, 4, 1, 50);
    EXPECT_EQ(Samples(buffer), (std::vector<int16_t>{500, 500, 1000})) << "only the bytes given";
}

}  // namespace
}  // namespace corvane
