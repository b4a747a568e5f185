// Multimedia helpers: result reporting, format descriptions, the wave-in format test and the
// codec conversion stream that converts a caller's buffer in place.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/acm.h"

namespace corvane {

// The state of one conversion stream, owned by the caller. Closed when default-constructed;
// destroying an open one releases it without flushing (CloseConversionStream flushes).
struct StreamInfo {
    std::unique_ptr<platform::acm::Stream> StreamHandle;  // null: no stream open
    // Set before opening to the most bytes one call will pass; doubled by the open.
    int32_t SourceBufferSize = 0;
    // Bytes at the start of the source buffer that the last call did not consume (the tail).
    int32_t BufferUsed = 0;
    std::unique_ptr<uint8_t[]> hSourceBuffer;
    uint8_t* lpSourceBuffer = nullptr;
    // The codec's estimate of the output of SourceBufferSize bytes, doubled by the open.
    int32_t estDestBufferSize = 0;
    std::unique_ptr<uint8_t[]> hDestBuffer;
    uint8_t* lpDestBuffer = nullptr;
    platform::acm::StreamHeader ConversionHeader;
    // False for a stream on the recording path: its failures are only returned (and traced), never
    // shown in a box, and the caller reports them.
    bool ShowErrors = true;
};

// Conversion flags of every call: whole blocks, end of data (the codec keeps its state).
inline constexpr uint32_t kConversionFlags = 0x24;

// Shows the code's text in a box titled with the program's title and " - " + context (the
// program's title alone for an empty context), unless the code is 0 or `show` is false. While a
// box of one context is open, repeats of that context go to the trace instead. Returns `result`.
int32_t CheckMMResult(int32_t result, bool show, const std::string& context);

// False for 0 (text untouched); else sets the text (512: the fixed format text; other codes the
// wave service's text, or the unknown-error text ending in the code) and returns true.
bool GetMMErrorText(int32_t code, std::string& text);

// Opens a stream from one WAVEFORMATEX block to another; `info.SourceBufferSize` must be set.
// 0 on success; a failure is shown and its code returned, and leaves the record closed.
int32_t OpenConversionStream(StreamInfo& info, std::span<const uint8_t> sourceFormat,
                             std::span<const uint8_t> destFormat);

// Converts `bufferSize` bytes at the start of `buffer` in place (the carried tail first) and sets
// `bufferSize` to the bytes of output there, which may be 0. Never writes past buffer.size():
// output beyond it is kept by the stream and comes first in the next call. Returns 0 when the
// record is closed, the size is 0 or less or the buffer is null (nothing changes); 11 when the
// size exceeds the buffer or, with the tail, the source buffer (refused: nothing changes).
int32_t UseConversionStream(StreamInfo& info, std::span<uint8_t> buffer, int32_t& bufferSize);

// Closes the stream and releases its buffers; the tail and the codec's held output are dropped.
// 0 also for a closed record.
int32_t CloseConversionStream(StreamInfo& info);

// The same, after converting the tail (PCM padded with silence to a whole block) and draining the
// codec into `flushed`, so that nothing is lost at the end of a stream.
int32_t CloseConversionStream(StreamInfo& info, std::vector<uint8_t>& flushed);

// "IMA ADPCM 22.050 kHz, 4 Bit, Mono": the tag's name, a space and the codec's text for the
// format; "" for an empty or too short block, the name alone when the codec has no text for it.
std::string GetFormatDescription(std::span<const uint8_t> block);

// The capability bit of a wave-in device for 16-bit PCM at the rate (11025, 22050, 44100) and
// channel count (1 mono, else stereo); 0 for any other rate.
uint32_t WaveInFormatBit(int32_t rate, int16_t channels);

// Whether a wave-in device whose capability bits are `deviceFormats` records 16-bit PCM of that
// rate and channel count: false for any rate but 11025, 22050 and 44100.
bool IsWaveInFormatSupported(uint32_t deviceFormats, int32_t rate, int16_t channels);

bool IsMpegLayer3Tag(int16_t tag);

// The multimedia file I/O information record as this system declares it: 19 words.
struct MMIOINFO {
    int32_t dwFlags = 0;
    int32_t fccIOProc = 0;
    int32_t pIOProc = 0;
    int32_t wErrorRet = 0;
    int32_t htask = 0;
    int32_t cchBuffer = 0;
    int32_t pchBuffer = 0;
    int32_t pchNext = 0;
    int32_t pchEndRead = 0;
    int32_t pchEndWrite = 0;
    int32_t lBufOffset = 0;
    int32_t lDiskOffset = 0;
    std::array<int32_t, 4> adwInfo{};
    int32_t dwReserved1 = 0;
    int32_t dwReserved2 = 0;
    int32_t hmmio = 0;
};

void ClearMMIOInfo(MMIOINFO& info);

// Trace dumps.
std::string WaveFormatToString(std::span<const uint8_t> block);
std::string StreamHeaderToString(const platform::acm::StreamHeader& header);
std::string StreamInfoToString(const StreamInfo& info);

}  // namespace corvane
