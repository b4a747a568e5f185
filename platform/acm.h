// The codec layer in place of the Audio Compression Manager: format suggestion, tag and format
// details, the formats of a tag, and conversion streams of one step each, on libavcodec,
// libavutil and libswresample. Results are the Windows result codes of platform/mmresult.h.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/waveformat.h"

namespace corvane::platform::acm {

// ---- Formats ---------------------------------------------------------------------------------

// Suggestion flags: which fields of the destination header are fixed by the caller.
inline constexpr uint32_t kSuggestFormatTag = 0x00010000;
inline constexpr uint32_t kSuggestChannels = 0x00020000;
inline constexpr uint32_t kSuggestSampleRate = 0x00040000;
inline constexpr uint32_t kSuggestBitsPerSample = 0x00080000;
inline constexpr uint32_t kSuggestTagChannelsRate = 0x00070000;

// Fills `dest` with the format a codec gives for converting `source` in one step: the fields the
// flags fix are taken from dest's header, the others from the source. From PCM to a codec the
// block is the one the Windows codecs give (IMA and MS ADPCM block geometry, GSM 6.10 blocks of
// 65 bytes, the MPEG Layer-3 and Layer-2 extra bytes); from a codec the suggestion is 16-bit PCM.
// 512 when no codec gives such a format (an unknown tag among them), 11 when `dest` cannot hold
// the format or `source` is no format, 10 for unknown flags.
int32_t FormatSuggest(std::span<const uint8_t> source, std::span<uint8_t> dest, uint32_t flags);

// The block for 16-bit PCM of `rate` and `channels` converted to `tag`, as FormatSuggest gives it
// with the three fields fixed; `block` is resized to 18 + cbSize. The playback and record
// formats are built this way.
int32_t SuggestFormat(uint16_t tag, uint16_t channels, uint32_t rate, std::vector<uint8_t>& block);

// The frames of an MPEG format (Layer-2 or Layer-3): the samples of one frame, its bytes without
// the padding byte, and the encoder's delay in samples that the format tells (Layer-3 only).
struct MpegFrameGeometry {
    uint32_t samplesPerFrame = 0;
    uint32_t frameBytes = 0;
    uint32_t encoderDelay = 0;
};

// 0 and the geometry for an MPEG format block; 512 for any other format, 11 for no format.
int32_t GetMpegFrameGeometry(std::span<const uint8_t> block, MpegFrameGeometry& geometry);

// One MPEG audio frame as its header tells: its bytes, header and padding byte included, and the
// samples it holds.
struct MpegFrame {
    uint32_t bytes = 0;
    uint32_t samples = 0;
};

// The frame whose 4-byte header is at `h`; 0 bytes when no frame header is there (no sync, or a
// reserved or free-format field).
MpegFrame MpegFrameOfHeader(const uint8_t* h);

struct FormatTagDetails {
    uint16_t tag = 0;
    uint32_t cbFormatSize = 0;  // the largest format block of the tag
    std::string name;           // "PCM", "IMA ADPCM", "MPEG Layer-3" ...
};

// The tag's details; 512 for a tag no codec here handles.
int32_t GetFormatTagDetails(uint16_t tag, FormatTagDetails& details);

// Every tag the codec layer handles, PCM first.
std::vector<FormatTagDetails> FormatTags();

// The codec's own text for a format ("44.100 kHz, 16 Bit, Stereo", "128 kBit/s, 44.100 Hz,
// Stereo"); 512 when the block is not a format of its tag, 11 when it is too short.
int32_t GetFormatDetails(std::span<const uint8_t> block, std::string& text);

struct FormatChoice {
    std::vector<uint8_t> block;  // 18 + cbSize bytes
    std::string text;            // GetFormatDetails' text
};

// The formats of a tag that can be recorded here, for a format chooser: each rate the system
// offers, mono and stereo, and for MPEG every bit rate; empty for an unknown tag.
std::vector<FormatChoice> FormatsOfTag(uint16_t tag);

// ---- Conversion streams ----------------------------------------------------------------------

// The stream header, with the fields of the Windows record (cbStruct holds its Windows size).
inline constexpr uint32_t kStreamHeaderSize = 84;
inline constexpr uint32_t kHeaderStatusDone = 0x00010000;
inline constexpr uint32_t kHeaderStatusPrepared = 0x00020000;

struct StreamHeader {
    uint32_t cbStruct = kStreamHeaderSize;
    uint32_t fdwStatus = 0;
    uintptr_t dwUser = 0;
    uint8_t* pbSrc = nullptr;
    uint32_t cbSrcLength = 0;
    uint32_t cbSrcLengthUsed = 0;
    uintptr_t dwSrcUser = 0;
    uint8_t* pbDst = nullptr;
    uint32_t cbDstLength = 0;
    uint32_t cbDstLengthUsed = 0;
    uintptr_t dwDstUser = 0;
    std::array<uint32_t, 10> dwReservedDriver{};
};

// Convert flags. Every conversion ends on whole source blocks; the end flag does not flush the
// codec (its state carries over to the next call): only Finish does.
inline constexpr uint32_t kConvertBlockAlign = 0x04;
inline constexpr uint32_t kConvertStart = 0x10;
inline constexpr uint32_t kConvertEnd = 0x20;

// Size query: bytes of output for so many bytes of input, or input for output.
inline constexpr uint32_t kSizeSource = 0;
inline constexpr uint32_t kSizeDestination = 1;

// One conversion of one step: PCM to PCM (rate 8000..96000, 1 or 2 channels, 8 or 16 bits;
// two channels to one by averaging, one to two by copying), PCM to a codec, or a codec to PCM,
// the last two at the same rate and channel count.
class Stream {
  public:
    // Opens a stream from `source` to `dest` (both WAVEFORMATEX blocks). 512 for a pair it cannot
    // convert (unknown tags, a rate or channel change together with a codec, codec to codec,
    // block geometry the encoder cannot give), 11 for a block that is no format.
    static int32_t Open(std::span<const uint8_t> source, std::span<const uint8_t> dest,
                        std::unique_ptr<Stream>& out);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // kSizeSource: an output size never too small for converting `bytes` of input in one call
    // (carried codec state included); kSizeDestination: the input that gives about `bytes`.
    int32_t Size(uint32_t bytes, uint32_t& result, uint32_t flags) const;

    // Readies a header (its source and destination areas) for Convert; Unprepare needs the same
    // areas and lengths back.
    int32_t PrepareHeader(StreamHeader& header);
    int32_t UnprepareHeader(StreamHeader& header);

    // Converts the whole source blocks of pbSrc[0, cbSrcLength) (cbSrcLengthUsed tells how many
    // bytes that was) into pbDst (cbDstLengthUsed bytes, never more than cbDstLength; output that
    // does not fit is kept and handed out first by the next call). 514 for an unprepared header,
    // 1 when the codec fails.
    int32_t Convert(StreamHeader& header, uint32_t flags);

    // Ends the stream: converts `remainder` (PCM input padded with silence to a whole block; an
    // incomplete codec block is dropped), drains the codec and the resampler and appends all the
    // output still held to `out`. Later conversions fail with 5.
    int32_t Finish(std::span<const uint8_t> remainder, std::vector<uint8_t>& out);

    // The bytes of one whole source block: the unit Convert consumes.
    uint32_t SourceBlockBytes() const;

    struct Impl;

  private:
    explicit Stream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvane::platform::acm
