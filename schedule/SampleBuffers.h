// The library's own procedures on 16-bit sample buffers (little-endian, interleaved when
// stereo), used by the file copier in place of the audio buffer library. A level is
// |sample| / 32768 x 100 percent; the scans look at one sample position every 48 bytes.
#pragma once

#include <cstdint>
#include <span>

namespace corvane {

// Looks at the left sample at offsets 0, 48, 96 ... up to bytes - 5 and, with two channels, the
// right sample 2 bytes after it; a level above the running left (right) value replaces it,
// rounded (halves to even). With one channel right ends equal to left. Samples of -32768 are
// skipped. Returns the larger of the two. `bytes` is limited to the buffer.
int16_t ScanBufferForMaxLevel(std::span<const uint8_t> buffer, int32_t bytes, int16_t channels,
                              int16_t& leftLevel, int16_t& rightLevel);

// The first offset of the same walk at which the left, or then the right, sample's rounded level
// exceeds `threshold`; -1 when none does.
int32_t ScanBufferForSampleAboveThreshold(std::span<const uint8_t> buffer, int32_t bytes,
                                          int16_t channels, int16_t threshold);

// Every frame's first sample and, with two channels, its second becomes sample x percent / 100
// (halves to even, limited to 16 bits); a negative percent counts as 0. Always true.
bool ScaleBuffer(std::span<uint8_t> buffer, int32_t bytes, int16_t channels, int16_t percent);

}  // namespace corvane
