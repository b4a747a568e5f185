// The WAVEFORMATEX block in its Windows byte layout: the 18-byte header and its codec bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace corvane::platform {

// Format tags the system knows.
namespace wavetag {
inline constexpr uint16_t PCM = 1;
inline constexpr uint16_t MsAdpcm = 2;
inline constexpr uint16_t ALaw = 6;
inline constexpr uint16_t MuLaw = 7;
inline constexpr uint16_t ImaAdpcm = 17;
inline constexpr uint16_t Gsm610 = 49;
inline constexpr uint16_t MpegLayer2 = 80;
inline constexpr uint16_t MpegLayer3 = 85;

// MPEG Layer-2 or Layer-3: frames of no fixed size in the file, and an encoder with a start delay.
inline constexpr bool IsMpeg(uint16_t tag) {
    return tag == MpegLayer2 || tag == MpegLayer3;
}
}  // namespace wavetag

inline constexpr size_t kWaveFormatHeaderSize = 18;

// The 18-byte header: wFormatTag, nChannels, nSamplesPerSec, nAvgBytesPerSec, nBlockAlign,
// wBitsPerSample, cbSize (little-endian, in that order).
struct WaveFormatEx {
    uint16_t wFormatTag = 0;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    uint16_t cbSize = 0;

    bool operator==(const WaveFormatEx&) const = default;

    // Reads the header from the first 18 bytes; a shorter block reads as all zeros.
    static WaveFormatEx Read(std::span<const uint8_t> block);
    // Writes the header into the first 18 bytes; does nothing when the block is shorter.
    void Write(std::span<uint8_t> block) const;
    // The header as 18 bytes.
    std::vector<uint8_t> Bytes() const;
};

// The 16-bit PCM header for a rate and channel count (block alignment 2 x channels).
WaveFormatEx Pcm16Format(uint32_t rate, uint16_t channels);

// 18 + cbSize when the block holds that many bytes, else 0 (too short to be a format).
size_t FormatBlockLength(std::span<const uint8_t> block);

}  // namespace corvane::platform
