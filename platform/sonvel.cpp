// The audio buffer library's level scans, scaling and channel selection.
#include "platform/sonvel.h"

#include <algorithm>
#include <cstdlib>

#include "platform/lebytes.h"
#include "platform/rounding.h"

namespace corvane::platform {

namespace {

// Reads, and in two functions rewrites, the caller's sample buffer in place, with no state kept
// between calls. This helper checks no bounds; the loops do so by staying within whole frames. A
// channel count below 1 gives a frame size of 0, on which the scans and the scaling return early.
int16_t Sample(std::span<const uint8_t> buffer, std::size_t offset) {
    return static_cast<int16_t>(GetLE16(buffer.data() + offset));
}

float Level(int32_t magnitude) {
    // A magnitude of 16384 gives 50 percent, and 32768 gives 100.
    return static_cast<float>(magnitude / 32768.0 * 100.0);
}

// Bytes of one frame, 0 for no channels.
std::size_t FrameBytes(int32_t channels) {
    return channels > 0 ? 2 * static_cast<std::size_t>(channels) : 0;
}

std::size_t Step(int32_t step, std::size_t frame) {
    return step > 0 ? static_cast<std::size_t>(step) : frame;
}

}  // namespace

float AudioScanBufferForMaxLevel(std::span<const uint8_t> buffer, int32_t channels,
                                 int32_t& leftPeak, int32_t& rightPeak, int32_t step) {
    leftPeak = 0;
    rightPeak = 0;
    const std::size_t frame = FrameBytes(channels);
    if (frame == 0) {
        return 0.0f;
    }
    // The step counts bytes and is not aligned to frames: in stereo, a step of 2 makes the two
    // channels swap places at each stop.
    for (std::size_t at = 0; at + frame <= buffer.size(); at += Step(step, frame)) {
        // The sample is widened to int before abs, so -32768 gives 32768 instead of overflowing.
        leftPeak = std::max<int32_t>(leftPeak, std::abs(Sample(buffer, at)));
        if (channels >= 2) {
            rightPeak = std::max<int32_t>(rightPeak, std::abs(Sample(buffer, at + 2)));
        }
    }
    if (channels < 2) {
        rightPeak = leftPeak;
    }
    return Level(std::max(leftPeak, rightPeak));
}

int32_t AudioScanBufferForSampleAboveThreshold(std::span<const uint8_t> buffer, int32_t channels,
                                               float threshold, int32_t step, int32_t startOffset) {
    const std::size_t frame = FrameBytes(channels);
    if (frame == 0 || startOffset < 0) {
        return -1;
    }
    for (std::size_t at = static_cast<std::size_t>(startOffset); at + frame <= buffer.size();
         at += Step(step, frame)) {
        // The level must be strictly greater: at a threshold of 50, a sample of 16384 does not
        // count but 16385 does.
        if (Level(std::abs(Sample(buffer, at))) > threshold ||
            (channels >= 2 && Level(std::abs(Sample(buffer, at + 2))) > threshold)) {
            return static_cast<int32_t>(at);
        }
    }
    return -1;
}

int32_t AudioScaleBuffer(std::span<uint8_t> buffer, int32_t channels, int32_t percent) {
    const std::size_t frame = FrameBytes(channels);
    if (frame == 0) {
        return 0;
    }
    const double factor = std::max(percent, 0) / 100.0;
    // Leaves out an incomplete last frame: 10 bytes of stereo give 8 to scale.
    const std::size_t whole = buffer.size() - buffer.size() % frame;
    for (std::size_t at = 0; at < whole; at += 2) {
        const double scaled = RoundHalfEven(Sample(buffer, at) * factor);
        // Limited before the cast, because converting an out-of-range double to int16_t is
        // undefined: 30000 at 200 percent is 60000 and becomes 32767.
        PutLE16(buffer.data() + at,
                static_cast<uint16_t>(static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0))));
    }
    return 0;
}

int32_t SetBufferChannelMode(std::span<uint8_t> buffer, int32_t channels, int32_t channelMode) {
    if (channels != 2 || (channelMode != 0 && channelMode != 1)) {
        return 0;
    }
    const std::size_t frame = FrameBytes(channels);
    const std::size_t frames = buffer.size() / frame;
    const std::size_t from = channelMode == 0 ? 0 : 2;
    // The other channel's byte offset: 2 for mode 0, 0 for mode 1.
    const std::size_t to = 2 - from;
    uint8_t* p = buffer.data();
    for (std::size_t i = 0; i < frames; ++i, p += frame) {
        p[to] = p[from];
        p[to + 1] = p[from + 1];
    }
    return static_cast<int32_t>(frames);
}

}  // namespace corvane::platform
