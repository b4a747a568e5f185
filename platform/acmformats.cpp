// The codec layer's format services: block geometry, suggestion, details texts, format lists.
#include <algorithm>

#include "platform/acm.h"
#include "platform/acmcodecs.h"
#include "platform/lebytes.h"
#include "platform/mmresult.h"

namespace corvane::platform::acm {

namespace detail {

namespace {

// The standard coefficient pairs of MS ADPCM, as every Windows format block carries them.
constexpr int16_t kMsAdpcmCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                                {240, 0}, {460, -208}, {392, -232}};

// These three lists decide what counts as an MPEG rate: MpegVersion tests them in turn, and a rate
// outside them, such as 96000, gives 0. The second and third lists are the halves and quarters of
// the first.
constexpr uint32_t kMpeg1Rates[] = {32000, 44100, 48000};
constexpr uint32_t kMpeg2Rates[] = {16000, 22050, 24000};
constexpr uint32_t kMpeg25Rates[] = {8000, 11025, 12000};

bool Contains(std::span<const uint32_t> list, uint32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

std::vector<uint8_t> Block(const WaveFormatEx& h, std::span<const uint8_t> extra) {
    std::vector<uint8_t> b = h.Bytes();
    b.insert(b.end(), extra.begin(), extra.end());
    return b;
}

bool ValidMpegBitrate(uint16_t tag, uint32_t rate, uint16_t channels, uint32_t bitrate) {
    return Contains(MpegBitrates(tag, rate, channels), bitrate);
}

}  // namespace

bool IsKnownTag(uint16_t tag) {
    switch (tag) {
        case wavetag::PCM:
        case wavetag::MsAdpcm:
        case wavetag::ALaw:
        case wavetag::MuLaw:
        case wavetag::ImaAdpcm:
        case wavetag::Gsm610:
        case wavetag::MpegLayer2:
        case wavetag::MpegLayer3:
            return true;
        default:
            return false;
    }
}

// The block grows with the rate. Integer division gives 0 for 8000 Hz, which max lifts to 1, so
// mono gets 256 bytes; 44100 Hz stereo gives 256 * 2 * 4 = 2048.
uint16_t AdpcmBlockAlign(uint32_t rate, uint16_t channels) {
    return static_cast<uint16_t>(256u * channels * std::max<uint32_t>(1, rate / 11025));
}

// A channel's 4-byte header carries one sample itself, and the bytes behind it hold two 4-bit
// samples apiece. A mono block of 256 bytes gives 252 * 8 / 4 + 1 = 505. blockAlign must not be
// smaller than the headers, or the unsigned subtraction wraps; ParseFormat checks this before
// calling.
uint32_t ImaSamplesPerBlock(uint32_t blockAlign, uint32_t channels) {
    return (blockAlign - 4 * channels) * 8 / (4 * channels) + 1;
}

// The header takes 7 bytes a channel and carries two samples, hence the + 2: 256 bytes mono give
// 249 * 2 + 2 = 500, and 2048 bytes stereo give 2034 + 2 = 2036. The same lower bound on
// blockAlign applies.
uint32_t MsAdpcmSamplesPerBlock(uint32_t blockAlign, uint32_t channels) {
    return (blockAlign - 7 * channels) * 8 / (4 * channels) + 2;
}

int MpegVersion(uint32_t rate) {
    if (Contains(kMpeg1Rates, rate)) {
        return 1;
    }
    if (Contains(kMpeg2Rates, rate)) {
        return 2;
    }
    if (Contains(kMpeg25Rates, rate)) {
        return 3;
    }
    return 0;
}

// Layer-3 halves its frame at the lower rates, while Layer-2 keeps 1152 samples. A rate that is no
// MPEG rate also gets 1152, so the rate has to be checked beforehand.
uint32_t MpegSamplesPerFrame(uint16_t tag, uint32_t rate) {
    return (tag == wavetag::MpegLayer3 && MpegVersion(rate) > 1) ? 576 : 1152;
}

uint32_t MpegFrameBytes(uint16_t tag, uint32_t rate, uint32_t bitrate) {
    if (rate == 0) {
        return 0;
    }
    // Samples over 8, times bits per second, over the rate, with the product in 64 bits. The
    // division rounds down: 144 * 128000 / 44100 gives 417, and the fraction is left to padding
    // bytes in the stream.
    return static_cast<uint32_t>(uint64_t{MpegSamplesPerFrame(tag, rate)} / 8 * bitrate / rate);
}

// Gives an empty list for a tag or rate without a table, which makes ValidMpegBitrate refuse
// whatever is asked. Layer-2 has no table for the third rate group, so 11025 Hz gives no bit rates
// there. The tables are in kilobits and scaled at the end: 128 becomes 128000.
std::vector<uint32_t> MpegBitrates(uint16_t tag, uint32_t rate, uint16_t channels) {
    const int version = MpegVersion(rate);
    std::vector<uint32_t> kbit;
    if (tag == wavetag::MpegLayer3) {
        if (version == 1) {
            kbit = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
        } else if (version > 1) {
            kbit = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
        }
    } else if (tag == wavetag::MpegLayer2) {
        if (version == 1) {
            // Layer II allows the lowest rates in one channel only and the highest in two.
            kbit = channels == 1
                       ? std::vector<uint32_t>{32, 48, 56, 64, 80, 96, 112, 128, 160, 192}
                       : std::vector<uint32_t>{64, 96, 112, 128, 160, 192, 224, 256, 320, 384};
        } else if (version == 2) {
            kbit = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
        }
    }
    for (uint32_t& k : kbit) {
        k *= 1000;
    }
    return kbit;
}

// A result of 0 tells BuildFormat that there is no default and so no format. Other values returned
// here must also stand in the MpegBitrates list for the same arguments, because BuildFormat
// validates the default like a requested bit rate.
uint32_t DefaultMpegBitrate(uint16_t tag, uint32_t rate, uint16_t channels) {
    const int version = MpegVersion(rate);
    const bool stereo = channels == 2;
    if (tag == wavetag::MpegLayer3) {
        switch (version) {
            case 1:
                return stereo ? 128000 : 64000;
            case 2:
                return stereo ? 56000 : 32000;
            case 3:
                return stereo ? 32000 : 16000;
            default:
                return 0;
        }
    }
    if (tag == wavetag::MpegLayer2) {
        switch (version) {
            case 1:
                return stereo ? 192000 : 96000;
            case 2:
                return stereo ? 64000 : 32000;
            default:
                return 0;
        }
    }
    return 0;
}

// Fills the header by tag, then appends the codec's extra bytes. block is assigned only at the
// end, so a failed call leaves it as it was. Channel count and rate are limited first, to one or
// two channels and to the range the streams convert, which also keeps the block sizes below within
// 16 bits.
int32_t BuildFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t bitrate,
                    std::vector<uint8_t>& block) {
    if (channels < 1 || channels > 2 || rate < kMinStreamRate || rate > kMaxStreamRate) {
        return mmr::NotPossible;
    }
    WaveFormatEx h;
    h.wFormatTag = tag;
    h.nChannels = channels;
    h.nSamplesPerSec = rate;
    std::vector<uint8_t> extra;
    switch (tag) {
        case wavetag::PCM: {
            if (bits != 8 && bits != 16) {
                return mmr::NotPossible;
            }
            h.wBitsPerSample = bits;
            h.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
            h.nAvgBytesPerSec = rate * h.nBlockAlign;
            break;
        }
        case wavetag::ALaw:
        case wavetag::MuLaw: {
            h.wBitsPerSample = 8;
            h.nBlockAlign = channels;
            h.nAvgBytesPerSec = rate * channels;
            break;
        }
        case wavetag::ImaAdpcm:
        case wavetag::MsAdpcm: {
            const bool ima = tag == wavetag::ImaAdpcm;
            h.wBitsPerSample = 4;
            h.nBlockAlign = AdpcmBlockAlign(rate, channels);
            const uint32_t spb = ima ? ImaSamplesPerBlock(h.nBlockAlign, channels)
                                     : MsAdpcmSamplesPerBlock(h.nBlockAlign, channels);
            // Bytes a second follow from whole blocks and are rounded down: 22050 Hz mono IMA has
            // 512-byte blocks of 1017 samples, so 22050 * 512 / 1017 gives 11100.
            h.nAvgBytesPerSec = static_cast<uint32_t>(uint64_t{rate} * h.nBlockAlign / spb);
            // IMA carries just the samples per block. MS ADPCM adds the coefficient count and
            // seven pairs of 16-bit values: 2 + 2 + 28 = 32 bytes. OpenEncode compares these bytes
            // with the encoder's own.
            extra.resize(ima ? 2 : 32);
            PutLE16(extra.data(), static_cast<uint16_t>(spb));
            if (!ima) {
                PutLE16(extra.data() + 2, 7);
                for (int i = 0; i < 7; ++i) {
                    PutLE16(extra.data() + 4 + 4 * i,
                            static_cast<uint16_t>(kMsAdpcmCoefficients[i][0]));
                    PutLE16(extra.data() + 6 + 4 * i,
                            static_cast<uint16_t>(kMsAdpcmCoefficients[i][1]));
                }
            }
            break;
        }
        case wavetag::Gsm610: {
            if (channels != 1) {
                return mmr::NotPossible;
            }
            h.nBlockAlign = 65;
            h.nAvgBytesPerSec = static_cast<uint32_t>(uint64_t{rate} * 65 / 320);
            extra.resize(2);
            PutLE16(extra.data(), 320);
            break;
        }
        case wavetag::MpegLayer3:
        case wavetag::MpegLayer2: {
            if (bitrate == 0) {
                bitrate = DefaultMpegBitrate(tag, rate, channels);
            }
            if (bitrate == 0 || !ValidMpegBitrate(tag, rate, channels, bitrate)) {
                return mmr::NotPossible;
            }
            h.nAvgBytesPerSec = bitrate / 8;
            const uint32_t frameBytes = MpegFrameBytes(tag, rate, bitrate);
            if (tag == wavetag::MpegLayer3) {
                // Asking for the delay opens an encoder, so this case fails where the MP3 encoder
                // is absent or refuses the format, even though tag, rate and bit rate are valid.
                const uint16_t delay = Mp3EncoderDelay(rate, channels, bitrate);
                if (delay == 0) {
                    return mmr::NotPossible;  // no encoder
                }
                h.nBlockAlign = 1;
                extra.resize(12);
                PutLE16(extra.data(), 1);      // wID: MPEG
                PutLE32(extra.data() + 2, 2);  // fdwFlags: padding off
                PutLE16(extra.data() + 6, static_cast<uint16_t>(frameBytes));  // nBlockSize
                PutLE16(extra.data() + 8, 1);                                  // nFramesPerBlock
                PutLE16(extra.data() + 10, delay);                             // nCodecDelay
            } else {
                // A whole frame when every frame has that length, else 1 (padded frames).
                const bool exact = (uint64_t{144} * bitrate) % rate == 0;
                // At 48000 Hz and 192000 bits a second, 144 * 192000 / 48000 is exactly 576, so
                // the block is one frame. At 44100 Hz a remainder is left and the alignment
                // becomes 1.
                h.nBlockAlign = static_cast<uint16_t>(exact ? frameBytes : 1);
                extra.resize(22);
                PutLE16(extra.data(), 2);                              // fwHeadLayer: Layer II
                PutLE32(extra.data() + 2, bitrate);                    // dwHeadBitrate
                PutLE16(extra.data() + 6, channels == 2 ? 0x1 : 0x8);  // stereo / single channel
                PutLE16(extra.data() + 8, 0);                          // fwHeadModeExt
                PutLE16(extra.data() + 10, 1);                         // wHeadEmphasis: none
                PutLE16(extra.data() + 12, MpegVersion(rate) == 1 ? 0x10 : 0);  // MPEG-1 id
                // dwPTSLow and dwPTSHigh stay 0.
            }
            break;
        }
        default:
            return mmr::NotPossible;
    }
    h.cbSize = static_cast<uint16_t>(extra.size());
    block = Block(h, extra);
    return mmr::NoError;
}

// Fills out step by step, so after an error it may hold a header without the derived fields; use
// it only on NoError. The length is checked before the header is read, and a known tag, one or two
// channels and a nonzero rate are required before the tag's own checks.
int32_t ParseFormat(std::span<const uint8_t> block, ParsedFormat& out) {
    const size_t length = FormatBlockLength(block);
    if (length == 0) {
        return mmr::InvalidParam;
    }
    out = ParsedFormat{};
    out.header = WaveFormatEx::Read(block);
    out.extra.assign(block.begin() + kWaveFormatHeaderSize, block.begin() + length);
    const WaveFormatEx& h = out.header;
    const uint32_t c = h.nChannels;
    if (!IsKnownTag(h.wFormatTag) || c < 1 || c > 2 || h.nSamplesPerSec == 0) {
        return mmr::NotPossible;
    }
    switch (h.wFormatTag) {
        case wavetag::PCM: {
            if ((h.wBitsPerSample != 8 && h.wBitsPerSample != 16) ||
                h.nBlockAlign != c * h.wBitsPerSample / 8) {
                return mmr::NotPossible;
            }
            return mmr::NoError;
        }
        case wavetag::ALaw:
        case wavetag::MuLaw: {
            return (h.wBitsPerSample == 8 && h.nBlockAlign == c) ? mmr::NoError : mmr::NotPossible;
        }
        case wavetag::ImaAdpcm:
        case wavetag::MsAdpcm: {
            const bool ima = h.wFormatTag == wavetag::ImaAdpcm;
            const uint32_t header = (ima ? 4 : 7) * c;
            // IMA data behind the headers comes in groups of 4 bytes a channel, so a remainder
            // there means a broken block; 256 bytes mono leave 252, which passes. The test for a
            // block no longer than its headers keeps the sample count below from wrapping.
            if (h.wBitsPerSample != 4 || h.nBlockAlign <= header ||
                (ima && (h.nBlockAlign - header) % (4 * c) != 0)) {
                return mmr::NotPossible;
            }
            out.samplesPerBlock = ima ? ImaSamplesPerBlock(h.nBlockAlign, c)
                                      : MsAdpcmSamplesPerBlock(h.nBlockAlign, c);
            // A block that says otherwise is not one the codecs wrote.
            if (out.extra.size() >= 2 && GetLE16(out.extra.data()) != out.samplesPerBlock) {
                return mmr::NotPossible;
            }
            return mmr::NoError;
        }
        case wavetag::Gsm610: {
            if (c != 1 || h.nBlockAlign != 65 ||
                (out.extra.size() >= 2 && GetLE16(out.extra.data()) != 320)) {
                return mmr::NotPossible;
            }
            out.samplesPerBlock = 320;
            return mmr::NoError;
        }
        case wavetag::MpegLayer3:
        case wavetag::MpegLayer2: {
            if (MpegVersion(h.nSamplesPerSec) == 0 || h.nAvgBytesPerSec == 0 ||
                (h.wFormatTag == wavetag::MpegLayer2 && MpegVersion(h.nSamplesPerSec) == 3)) {
                return mmr::NotPossible;
            }
            // The header gives bytes a second, so 16000 becomes 128000 bits. Layer-2 blocks carry
            // the bit rate itself as well, and a nonzero one there wins over the derived value.
            out.bitrate = h.nAvgBytesPerSec * 8;
            if (h.wFormatTag == wavetag::MpegLayer2 && out.extra.size() >= 6 &&
                GetLE32(out.extra.data() + 2) != 0) {
                out.bitrate = GetLE32(out.extra.data() + 2);
            }
            out.samplesPerBlock = MpegSamplesPerFrame(h.wFormatTag, h.nSamplesPerSec);
            return mmr::NoError;
        }
        default:
            return mmr::NotPossible;
    }
}

}  // namespace detail

namespace {

std::string ThousandsText(uint32_t rate, char separator) {
    std::string s = std::to_string(rate / 1000);
    // Adding 1000 keeps the leading zeros: 11025 gives 1025, whose tail 025 makes 11.025.
    const std::string rest = std::to_string(1000 + rate % 1000).substr(1);
    return s + separator + rest;
}

std::string ChannelsText(uint16_t channels) {
    return channels == 1   ? "Mono"
           : channels == 2 ? "Stereo"
                           : std::to_string(channels) + " Channels";
}

// PCM reads as "44.100 kHz, 16 Bit, Stereo" and MPEG as "128 kBit/s, 44,100 Hz, Stereo"; GSM
// leaves out the bits. f must come from a successful ParseFormat, since the MPEG text uses the
// bitrate derived there.
std::string FormatText(const detail::ParsedFormat& f) {
    const WaveFormatEx& h = f.header;
    const std::string khz = ThousandsText(h.nSamplesPerSec, '.') + " kHz";
    switch (h.wFormatTag) {
        case wavetag::Gsm610:
            return khz + ", " + ChannelsText(h.nChannels);
        case wavetag::MpegLayer3:
        case wavetag::MpegLayer2:
            return std::to_string(f.bitrate / 1000) + " kBit/s, " +
                   ThousandsText(h.nSamplesPerSec, ',') + " Hz, " + ChannelsText(h.nChannels);
        default:
            return khz + ", " + std::to_string(h.wBitsPerSample) + " Bit, " +
                   ChannelsText(h.nChannels);
    }
}

// The tags with their names and largest format blocks, PCM first.
struct TagEntry {
    uint16_t tag;
    uint32_t cbFormatSize;
    const char* name;
};
constexpr TagEntry kTags[] = {
    {wavetag::PCM, 16, "PCM"},
    {wavetag::MsAdpcm, 50, "Microsoft ADPCM"},
    {wavetag::ALaw, 18, "CCITT A-Law"},
    {wavetag::MuLaw, 18, "CCITT u-Law"},
    {wavetag::ImaAdpcm, 20, "IMA ADPCM"},
    {wavetag::Gsm610, 20, "GSM 6.10"},
    {wavetag::MpegLayer2, 40, "MPEG Layer-2"},
    {wavetag::MpegLayer3, 30, "MPEG Layer-3"},
};

// The rates the system offers in its format lists.
constexpr uint32_t kOfferedRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000};

}  // namespace

// dest is both request and result: the fields named by flags are read from it as fixed, the others
// come from the source, and the finished block overwrites it at the end. Without kSuggestFormatTag
// the target is PCM. Errors return before the copy, so dest then keeps its content.
int32_t FormatSuggest(std::span<const uint8_t> source, std::span<uint8_t> dest, uint32_t flags) {
    if (flags & ~0x000F0000u) {
        return mmr::InvalidFlag;
    }
    detail::ParsedFormat src;
    const int32_t rc = detail::ParseFormat(source, src);
    if (rc != mmr::NoError) {
        return rc;
    }
    if (dest.size() < kWaveFormatHeaderSize) {
        return mmr::InvalidParam;
    }
    const WaveFormatEx fixed = WaveFormatEx::Read(dest);
    const WaveFormatEx& s = src.header;
    const bool sourcePcm = s.wFormatTag == wavetag::PCM;
    const uint16_t tag = (flags & kSuggestFormatTag) ? fixed.wFormatTag : uint16_t{wavetag::PCM};
    const uint16_t channels = (flags & kSuggestChannels) ? fixed.nChannels : s.nChannels;
    const uint32_t rate = (flags & kSuggestSampleRate) ? fixed.nSamplesPerSec : s.nSamplesPerSec;
    // One step only: a codec is entered from or left to PCM of its own rate and channels.
    if ((!sourcePcm || tag != wavetag::PCM) &&
        (channels != s.nChannels || rate != s.nSamplesPerSec)) {
        return mmr::NotPossible;
    }
    // Codec to codec is refused even with equal rate and channels, as it would take two steps
    // through PCM.
    if (!sourcePcm && tag != wavetag::PCM) {
        return mmr::NotPossible;
    }
    uint16_t bits = 16;
    if (tag == wavetag::PCM) {
        bits = (flags & kSuggestBitsPerSample) ? fixed.wBitsPerSample
               : sourcePcm                     ? s.wBitsPerSample
                                               : uint16_t{16};
    }
    std::vector<uint8_t> block;
    const int32_t built = detail::BuildFormat(tag, channels, rate, bits, 0, block);
    if (built != mmr::NoError) {
        return built;
    }
    // BuildFormat ignores the requested bits for a codec, so the built header is compared instead:
    // A-law with 16 bits requested fails, because its block says 8.
    if ((flags & kSuggestBitsPerSample) &&
        WaveFormatEx::Read(block).wBitsPerSample != fixed.wBitsPerSample) {
        return mmr::NotPossible;
    }
    if (block.size() > dest.size()) {
        return mmr::InvalidParam;
    }
    std::copy(block.begin(), block.end(), dest.begin());
    return mmr::NoError;
}

// Wraps FormatSuggest for a 16-bit PCM source of the wanted rate and channels. The 4096-byte
// buffer is cut to the block's real length before it replaces block; on failure block is
// untouched.
int32_t SuggestFormat(uint16_t tag, uint16_t channels, uint32_t rate, std::vector<uint8_t>& block) {
    const std::vector<uint8_t> source = Pcm16Format(rate, channels).Bytes();
    WaveFormatEx wanted;
    wanted.wFormatTag = tag;
    wanted.nChannels = channels;
    wanted.nSamplesPerSec = rate;
    std::vector<uint8_t> dest(4096);
    wanted.Write(dest);
    const int32_t rc = FormatSuggest(source, dest, kSuggestTagChannelsRate);
    if (rc == mmr::NoError) {
        dest.resize(FormatBlockLength(dest));
        block = std::move(dest);
    }
    return rc;
}

// Reads three bytes, so h must point to at least that many. For FF FB 90 the version bits are 3
// (MPEG-1), the layer is 3, the bit rate index 9 and the rate index 0: 128000 bits at 44100 Hz,
// hence 417 bytes and 1152 samples. An empty result means no usable header, which includes bit
// rate index 0, since no length can be worked out from it.
MpegFrame MpegFrameOfHeader(const uint8_t* h) {
    const int version = (h[1] >> 3) & 3;      // 0: 2.5, 1: reserved, 2: 2, 3: 1
    const int layer = 4 - ((h[1] >> 1) & 3);  // 4 is reserved
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0 || version == 1 || layer == 4 || bitrateIndex == 0 ||
        bitrateIndex == 15 || rateIndex == 3) {
        return {};
    }
    // Kilobits per second by MPEG-1 or not, layer and index.
    static constexpr uint16_t kKbps[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static constexpr uint32_t kRates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    // MPEG-2 halves and MPEG-2.5 quarters the MPEG-1 rate: 44100 becomes 22050 or 11025.
    const uint32_t rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const uint32_t bitrate = kKbps[mpeg1 ? 0 : 1][layer - 1][bitrateIndex] * 1000u;
    const uint32_t padding = (h[2] >> 1) & 1;
    if (layer == 1) {
        return {(12 * bitrate / rate + padding) * 4, 384};
    }
    if (layer == 2 || mpeg1) {
        return {144 * bitrate / rate + padding, 1152};
    }
    return {72 * bitrate / rate + padding, 576};
}

// Leaves geometry untouched unless block is a valid MPEG format. frameBytes is without padding, so
// a frame in the stream can be one byte longer. The delay is 0 for Layer-2 and for Layer-3 blocks
// whose extra bytes end before it.
int32_t GetMpegFrameGeometry(std::span<const uint8_t> block, MpegFrameGeometry& geometry) {
    detail::ParsedFormat f;
    if (const int32_t rc = detail::ParseFormat(block, f)) {
        return rc;
    }
    const WaveFormatEx& h = f.header;
    if (!wavetag::IsMpeg(h.wFormatTag)) {
        return mmr::NotPossible;
    }
    geometry.samplesPerFrame = f.samplesPerBlock;
    geometry.frameBytes = detail::MpegFrameBytes(h.wFormatTag, h.nSamplesPerSec, f.bitrate);
    // MPEGLAYER3WAVEFORMAT: nCodecDelay after wID, fdwFlags, nBlockSize and nFramesPerBlock.
    constexpr size_t kDelayAt = 10;
    geometry.encoderDelay = h.wFormatTag == wavetag::MpegLayer3 && f.extra.size() >= kDelayAt + 2
                                ? GetLE16(f.extra.data() + kDelayAt)
                                : 0;
    return mmr::NoError;
}

// An unknown tag still overwrites details, leaving the defaults plus the tag asked for.
int32_t GetFormatTagDetails(uint16_t tag, FormatTagDetails& details) {
    for (const TagEntry& e : kTags) {
        if (e.tag == tag) {
            details = FormatTagDetails{e.tag, e.cbFormatSize, e.name};
            return mmr::NoError;
        }
    }
    details = FormatTagDetails{};
    details.tag = tag;
    return mmr::NotPossible;
}

std::vector<FormatTagDetails> FormatTags() {
    std::vector<FormatTagDetails> out;
    for (const TagEntry& e : kTags) {
        out.push_back(FormatTagDetails{e.tag, e.cbFormatSize, e.name});
    }
    return out;
}

int32_t GetFormatDetails(std::span<const uint8_t> block, std::string& text) {
    detail::ParsedFormat f;
    const int32_t rc = detail::ParseFormat(block, f);
    if (rc == mmr::NoError) {
        text = FormatText(f);
    }
    return rc;
}

// Tries the candidates and keeps those that BuildFormat makes and ParseFormat, through
// GetFormatDetails, accepts again. The loops set the order of the list: rate, then bits, then
// channels, then bit rate. PCM gets 8 * 2 * 2 = 32 entries; GSM loses the stereo ones and keeps 8.
// For Layer-3 each candidate opens an encoder, so the call is costly there and the list is empty
// without one.
std::vector<FormatChoice> FormatsOfTag(uint16_t tag) {
    std::vector<FormatChoice> out;
    auto add = [&](uint16_t channels, uint32_t rate, uint16_t bits, uint32_t bitrate) {
        FormatChoice choice;
        if (detail::BuildFormat(tag, channels, rate, bits, bitrate, choice.block) == mmr::NoError &&
            GetFormatDetails(choice.block, choice.text) == mmr::NoError) {
            out.push_back(std::move(choice));
        }
    };
    for (const uint32_t rate : kOfferedRates) {
        for (const uint16_t bits : {uint16_t{8}, uint16_t{16}}) {
            // Codecs take a single pass, since bits play no part in their BuildFormat cases and a
            // second pass would list them twice.
            if (bits == 8 && tag != wavetag::PCM) {
                continue;
            }
            for (const uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
                if (tag == wavetag::MpegLayer3 || tag == wavetag::MpegLayer2) {
                    for (const uint32_t bitrate : detail::MpegBitrates(tag, rate, channels)) {
                        add(channels, rate, bits, bitrate);
                    }
                } else {
                    add(channels, rate, bits, 0);
                }
            }
        }
    }
    return out;
}

}  // namespace corvane::platform::acm
