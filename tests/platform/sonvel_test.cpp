// Tests of the audio buffer library's level scans and scaling.
#include <gtest/gtest.h>

#include <vector>

#include "platform/lebytes.h"
#include "platform/sonvel.h"

namespace corvane::platform {
namespace {

// Stores each sample low byte first. The cast keeps the bit pattern of negative values: -2000
// becomes 0xF830 and is stored as 30 F8.
std::vector<uint8_t> Bytes(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> b(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        PutLE16(b.data() + 2 * i, static_cast<uint16_t>(samples[i]));
    }
    return b;
}

// Reverses Bytes(). The cast back to int16_t restores the sign, and an odd byte at the end would
// be left out.
std::vector<int16_t> Samples(const std::vector<uint8_t>& b) {
    std::vector<int16_t> s(b.size() / 2);
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] = static_cast<int16_t>(GetLE16(b.data() + 2 * i));
    }
    return s;
}

// The level is the larger peak as a percentage of 32768: 16384 gives 50 and 30000 gives 91.55.
// Peaks are magnitudes, so -16384 counts as 16384, and mono reports its peak on both sides.
TEST(Sonvel, MaxLevelOfTheWalkedFrames) {
    // Stereo frames of 4 bytes; with a step of 8 every other frame is looked at.
    const std::vector<uint8_t> stereo = Bytes({1000, -2000, 30000, 30000, -16384, 3000, 0, 0});
    const struct {
        int32_t channels, step;
        int32_t left, right;
        float level;
    } cases[] = {
        {2, 8, 16384, 3000, 50.0f},
        {2, 0, 30000, 30000, 91.552734f},  // every frame
        {2, 4, 30000, 30000, 91.552734f},
        {1, 8, 16384, 16384, 50.0f},  // mono: samples 0, 4 (and 2 is skipped)
        {0, 8, 0, 0, 0.0f},
    };
    for (const auto& c : cases) {
        // Starting at -1 shows that both outputs are written even with 0 channels, where they have
        // to become 0.
        int32_t left = -1;
        int32_t right = -1;
        EXPECT_FLOAT_EQ(AudioScanBufferForMaxLevel(stereo, c.channels, left, right, c.step),
                        c.level);
        EXPECT_EQ(left, c.left) << c.channels << " " << c.step;
        EXPECT_EQ(right, c.right) << c.channels << " " << c.step;
    }
    int32_t left = 0;
    int32_t right = 0;
    // The magnitude of -32768 does not fit in 16 bits, yet it must count as full scale. The step
    // of 48 also reaches past this two-byte buffer, so just the first sample is read.
    EXPECT_FLOAT_EQ(AudioScanBufferForMaxLevel(Bytes({-32768}), 1, left, right, 48), 100.0f);
    EXPECT_FLOAT_EQ(
        AudioScanBufferForMaxLevel(std::span<const uint8_t>(stereo.data(), 3), 1, left, right, 0),
        3.0517578f)
        << "a part sample at the end is not read";
}

// Start and result are byte offsets. 3277 is about 10% of full scale and 6554 about 20%. In stereo
// the start of the frame is returned: 3277 sits at byte 6 but gives 4, while mono gives 6. Nothing
// found, or a negative start, gives -1.
TEST(Sonvel, ThresholdSearch) {
    const std::vector<uint8_t> b = Bytes({0, 0, 0, 3277, 6554, 0, 0, 0});  // stereo
    const struct {
        int32_t channels, step;
        float threshold;
        int32_t start, want;
    } cases[] = {
        {2, 4, 5.0f, 0, 4}, {2, 4, 15.0f, 0, 8}, {2, 8, 5.0f, 0, 8},   {2, 4, 25.0f, 0, -1},
        {2, 4, 5.0f, 8, 8}, {1, 2, 9.0f, 0, 6},  {1, 2, 5.0f, -2, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            AudioScanBufferForSampleAboveThreshold(b, c.channels, c.threshold, c.step, c.start),
            c.want)
            << c.channels << " " << c.step << " " << c.threshold;
    }
}

// The factor is a percentage. At 250, 3 becomes 7.5 and rounds to 8, while 5 becomes 12.5 and
// rounds to the even 12; 20000 would be 50000 and stops at 32767. The span covers 12 bytes, so the
// seventh sample stays 7.
TEST(Sonvel, ScalingRoundsAndLimits) {
    std::vector<uint8_t> b = Bytes({100, -100, 3, 5, 20000, -20000, 7});
    EXPECT_EQ(AudioScaleBuffer(std::span<uint8_t>(b.data(), 12), 2, 250), 0);
    EXPECT_EQ(Samples(b), (std::vector<int16_t>{250, -250, 8, 12, 32767, -32768, 7}));
    b = Bytes({100, -100});
    // A negative percentage acts as 0 and silences the samples; it does not invert them.
    AudioScaleBuffer(b, 1, -50);
    EXPECT_EQ(Samples(b), (std::vector<int16_t>{0, 0}));
}

}  // namespace
}  // namespace corvane::platform
