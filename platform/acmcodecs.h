// Inside the codec layer: the tags it handles, their block geometry and the checks of a format
// block, shared by the format services and the conversion streams.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/waveformat.h"

namespace corvane::platform::acm::detail {

// A format block taken apart.
struct ParsedFormat {
    WaveFormatEx header;
    std::vector<uint8_t> extra;    // the cbSize codec bytes
    uint32_t samplesPerBlock = 0;  // per channel: ADPCM and GSM blocks, MPEG frames
    uint32_t bitrate = 0;          // MPEG: bits per second
};

bool IsKnownTag(uint16_t tag);

// Checks a block against its tag: 0 when it is a format of the tag, 11 when too short,
// 512 when the tag is unknown or the fields do not make a format of it.
int32_t ParseFormat(std::span<const uint8_t> block, ParsedFormat& out);

// Block geometry of the Windows ADPCM codecs.
uint16_t AdpcmBlockAlign(uint32_t rate, uint16_t channels);
uint32_t ImaSamplesPerBlock(uint32_t blockAlign, uint32_t channels);
uint32_t MsAdpcmSamplesPerBlock(uint32_t blockAlign, uint32_t channels);

// MPEG audio: 1 for MPEG-1 rates, 2 for MPEG-2 (half rates), 3 for MPEG-2.5, 0 otherwise.
int MpegVersion(uint32_t rate);
uint32_t MpegSamplesPerFrame(uint16_t tag, uint32_t rate);
// Bytes of a frame without padding.
uint32_t MpegFrameBytes(uint16_t tag, uint32_t rate, uint32_t bitrate);
// The bit rates (bits per second) a format chooser offers, and the one a suggestion picks.
std::vector<uint32_t> MpegBitrates(uint16_t tag, uint32_t rate, uint16_t channels);
uint32_t DefaultMpegBitrate(uint16_t tag, uint32_t rate, uint16_t channels);

// Builds the block for PCM of `rate`/`channels` turned into `tag` (bits: PCM only; bitrate:
// MPEG only, 0 = the default). 512 when the codec gives no such format.
int32_t BuildFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t bitrate,
                    std::vector<uint8_t>& block);

// The MPEG Layer-3 encoder's delay in samples for that format, 0 when it cannot be opened.
uint16_t Mp3EncoderDelay(uint32_t rate, uint16_t channels, uint32_t bitrate);

// Streams convert PCM at these rates.
inline constexpr uint32_t kMinStreamRate = 8000;
inline constexpr uint32_t kMaxStreamRate = 96000;

}  // namespace corvane::platform::acm::detail
