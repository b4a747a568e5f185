// The library's own sample-buffer procedures.
#include "schedule/SampleBuffers.h"

#include <algorithm>

#include "platform/lebytes.h"
#include "platform/rounding.h"

namespace corvane {

namespace {

// Measures and scales 16-bit samples in place on a byte buffer. Both scans walk the buffer in this
// step and share the level calculation, one keeping the highest level and the other stopping at
// the first that is too high. Scaling instead visits every whole frame. All three first limit the
// caller's byte count to the buffer, which is what keeps the sample reads inside it.
constexpr int32_t kScanStep = 48;

int32_t Limit(std::span<const uint8_t> buffer, int32_t bytes) {
    // A negative count becomes 0. The comparison runs in 64 bits because a buffer size may exceed
    // 32 bits.
    return static_cast<int32_t>(std::clamp<int64_t>(bytes, 0, static_cast<int64_t>(buffer.size())));
}

int16_t Sample(std::span<const uint8_t> buffer, int32_t offset) {
    return static_cast<int16_t>(platform::GetLE16(buffer.data() + offset));
}

double Level(int16_t sample) {
    // The sample is widened to int before negation, so -32768 does not overflow. A sample of
    // -16384 gives 50.
    return (sample < 0 ? -sample : sample) / 32768.0 * 100.0;
}

// Raises `running` to the sample's level when it is higher; -32768 is skipped.
void Peak(int16_t sample, int16_t& running) {
    // The unrounded level is compared with a rounded one: 49.7 raises 49 to 50, while 50.3 leaves
    // 50 as it is.
    if (sample != -32768 && Level(sample) > running) {
        running = CInt(Level(sample));
    }
}

bool Above(int16_t sample, int16_t threshold) {
    // Here the rounded level counts: with threshold 50, a level of 50.4 is not above it but 50.6
    // is.
    return sample != -32768 && CInt(Level(sample)) > threshold;
}

}  // namespace

int16_t ScanBufferForMaxLevel(std::span<const uint8_t> buffer, int32_t bytes, int16_t channels,
                              int16_t& leftLevel, int16_t& rightLevel) {
    const int32_t n = Limit(buffer, bytes);
    // A pair of samples takes four bytes, so this bound keeps both inside. With n = 5 offset 0 is
    // read; with n = 4 nothing is.
    for (int32_t at = 0; at <= n - 5; at += kScanStep) {
        // The levels passed in are the starting values, so peaks carry over from call to call
        // until the caller resets them.
        Peak(Sample(buffer, at), leftLevel);
        if (channels >= 2) {
            Peak(Sample(buffer, at + 2), rightLevel);
        }
    }
    if (channels < 2) {
        rightLevel = leftLevel;
    }
    return std::max(leftLevel, rightLevel);
}

int32_t ScanBufferForSampleAboveThreshold(std::span<const uint8_t> buffer, int32_t bytes,
                                          int16_t channels, int16_t threshold) {
    const int32_t n = Limit(buffer, bytes);
    for (int32_t at = 0; at <= n - 5; at += kScanStep) {
        if (Above(Sample(buffer, at), threshold) ||
            (channels >= 2 && Above(Sample(buffer, at + 2), threshold))) {
            return at;
        }
    }
    return -1;
}

bool ScaleBuffer(std::span<uint8_t> buffer, int32_t bytes, int16_t channels, int16_t percent) {
    // Without this exit, zero channels would give a frame of 0 bytes and the loop below would
    // never end.
    if (channels < 1) {
        return true;
    }
    const int32_t n = Limit(buffer, bytes);
    const int32_t frame = 2 * channels;
    const double factor = std::max<int16_t>(percent, 0) / 100.0;
    auto scale = [&](int32_t at) {
        const double scaled = RoundHalfEven(Sample(buffer, at) * factor);
        // Limiting must precede the cast, as 20000 at 200 percent is 40000, which becomes 32767.
        platform::PutLE16(
            buffer.data() + at,
            static_cast<uint16_t>(static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0))));
    };
    // An incomplete last frame stays unchanged: 10 bytes in stereo scale the frames at 0 and 4 and
    // leave the last two bytes.
    for (int32_t at = 0; at <= n - frame; at += frame) {
        scale(at);
        if (channels >= 2) {
            scale(at + 2);
        }
    }
    return true;
}

}  // namespace corvane
