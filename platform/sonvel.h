// The audio buffer library's operations on buffers of 16-bit little-endian samples, interleaved
// when there is more than one channel: level scans, scaling and channel selection.
#pragma once

#include <cstdint>
#include <span>

namespace corvane::platform {

// Level of a sample in percent of full scale: |sample| / 32768 x 100.

// Looks at the frames that start at byte offsets 0, step, 2 x step ... (every frame for a step
// below 1) while the whole frame lies in the buffer. leftPeak and rightPeak are set to the largest
// magnitudes (0..32768) of the first and second channel seen (with one channel both get the
// first's). Returns the larger of the two as a level in percent.
float AudioScanBufferForMaxLevel(std::span<const uint8_t> buffer, int32_t channels,
                                 int32_t& leftPeak, int32_t& rightPeak, int32_t step);

// The byte offset of the first frame of the same walk, from startOffset on, whose first or second
// channel's level exceeds `threshold` percent; -1 when there is none.
int32_t AudioScanBufferForSampleAboveThreshold(std::span<const uint8_t> buffer, int32_t channels,
                                               float threshold, int32_t step, int32_t startOffset);

// Multiplies every sample of every whole frame by percent / 100 (a negative percent counts as 0),
// rounded to the nearest (halves to even) and limited to -32768..32767. Returns 0.
int32_t AudioScaleBuffer(std::span<uint8_t> buffer, int32_t channels, int32_t percent);

// Puts one channel of 16-bit stereo on both channels, in place, so that a later mix down to one
// channel (which averages the two) keeps that channel alone: mode 0 copies left onto right, mode 1
// right onto left; mode 2 (both) and any other mode change nothing. Only whole frames are touched,
// and buffers of any other channel count are left as they are. Returns the frames changed.
int32_t SetBufferChannelMode(std::span<uint8_t> buffer, int32_t channels, int32_t channelMode);

}  // namespace corvane::platform
