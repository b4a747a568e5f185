// The WAVEFORMATEX block: header layout.
#include "platform/waveformat.h"

#include "platform/lebytes.h"

namespace corvane::platform {

// Converts the format header between its fields and its 18-byte block, and derives PCM headers and
// block lengths. Read and Write go field by field at the same offsets, which must stay in step;
// copying the struct whole would bring in its padding.
WaveFormatEx WaveFormatEx::Read(std::span<const uint8_t> block) {
    WaveFormatEx f;
    if (block.size() < kWaveFormatHeaderSize) {
        return f;
    }
    const uint8_t* p = block.data();
    f.wFormatTag = GetLE16(p);
    f.nChannels = GetLE16(p + 2);
    f.nSamplesPerSec = GetLE32(p + 4);
    f.nAvgBytesPerSec = GetLE32(p + 8);
    f.nBlockAlign = GetLE16(p + 12);
    f.wBitsPerSample = GetLE16(p + 14);
    f.cbSize = GetLE16(p + 16);
    return f;
}

void WaveFormatEx::Write(std::span<uint8_t> block) const {
    if (block.size() < kWaveFormatHeaderSize) {
        return;
    }
    uint8_t* p = block.data();
    PutLE16(p, wFormatTag);
    PutLE16(p + 2, nChannels);
    PutLE32(p + 4, nSamplesPerSec);
    PutLE32(p + 8, nAvgBytesPerSec);
    PutLE16(p + 12, nBlockAlign);
    PutLE16(p + 14, wBitsPerSample);
    PutLE16(p + 16, cbSize);
}

std::vector<uint8_t> WaveFormatEx::Bytes() const {
    std::vector<uint8_t> out(kWaveFormatHeaderSize);
    Write(out);
    return out;
}

WaveFormatEx Pcm16Format(uint32_t rate, uint16_t channels) {
    WaveFormatEx f;
    f.wFormatTag = wavetag::PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.nBlockAlign = static_cast<uint16_t>(2 * channels);
    // Relies on the block alignment set just above: 44100 Hz stereo gives 4 x 44100 = 176400 bytes
    // a second. `cbSize` stays 0, as no codec bytes follow.
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    f.wBitsPerSample = 16;
    return f;
}

size_t FormatBlockLength(std::span<const uint8_t> block) {
    if (block.size() < kWaveFormatHeaderSize) {
        return 0;
    }
    // The length check comes first because `cbSize` sits in the header's last two bytes. A
    // `cbSize` of 32 needs a block of 50 bytes; a longer block still yields 50.
    const size_t length = kWaveFormatHeaderSize + GetLE16(block.data() + 16);
    return length <= block.size() ? length : 0;
}

}  // namespace corvane::platform
