// Multimedia helpers and the in-place codec conversion stream.
#include "common/MultimediaAPI.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>

#include "common/TextHelpers.h"
#include "common/TraceLog.h"
#include "platform/appinfo.h"
#include "platform/mmresult.h"
#include "platform/msgbox.h"
#include "platform/vberr.h"
#include "platform/waveformat.h"

namespace corvane {

namespace acm = platform::acm;
namespace mmr = platform::mmr;

namespace {

std::string Hex(const void* address) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llX",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
    return buf;
}

std::string Dec(const void* address) {
    return std::to_string(static_cast<long long>(reinterpret_cast<intptr_t>(address)));
}

// Prints the 32 bits as a signed number, so 0xFFFFFFFF reads -1.
std::string Signed(uint32_t value) {
    return std::to_string(static_cast<int32_t>(value));
}

// Contexts whose box is open now.
std::set<std::string>& OpenBoxes() {
    // One set for the whole program, filled and emptied by CheckMMResult, so the contexts of all
    // streams share it.
    static std::set<std::string> open;
    return open;
}

void TraceFormats(std::span<const uint8_t> source, std::span<const uint8_t> dest) {
    TraceLog("ptrwfmtxsource=" + Dec(source.data()), -1);
    TraceLog("ptrwfmtxdest=" + Dec(dest.data()), -1);
}

// Frees the buffers and the stream of a record.
void ReleaseStream(StreamInfo& info) {
    // The stream goes before the buffers its header points to. The two sizes stay as they are, so
    // SourceBufferSize has to be set again before the next open.
    info.StreamHandle.reset();
    info.hSourceBuffer.reset();
    info.lpSourceBuffer = nullptr;
    info.hDestBuffer.reset();
    info.lpDestBuffer = nullptr;
    info.BufferUsed = 0;
}

// The common way out of a failed open once the stream has been asked for: report, release, then
// trace. The Outdent here pairs with the Indent at the start of OpenConversionStream, so each exit
// must pass through exactly one of them.
int32_t FailOpen(StreamInfo& info, int32_t rc, const std::string& context,
                 const std::string& traceText) {
    CheckMMResult(rc, info.ShowErrors, context);
    ReleaseStream(info);
    TraceLogEx("Exit OpenConversionStream: " + traceText + " failed: rc = " + std::to_string(rc), 5,
               trace::Outdent);
    return rc;
}

// Doubles the size; an overflow releases the record and raises Overflow to the caller.
int32_t DoubledSize(StreamInfo& info, int32_t size) {
    // Doubled in 64 bits, where it cannot overflow: 1500000000 gives 3000000000, which is above
    // INT32_MAX and is refused instead of wrapping to a negative size.
    const int64_t doubled = int64_t{size} * 2;
    if (doubled > INT32_MAX || doubled < INT32_MIN) {
        ReleaseStream(info);
        TraceLogEx("Exit OpenConversionStream: Overflow", 5, trace::Outdent);
        RaiseError(vberr::Overflow, "OpenConversionStream");
    }
    return static_cast<int32_t>(doubled);
}

// Whether a line of this level reaches the trace, so that dumps are only built when they do.
bool Traced(int32_t level) {
    const int32_t set = TraceLevel();
    // A set level of -1 lets every line through and 0 none; otherwise lines up to the set level
    // pass, so with 5 set a level 10 dump is not built.
    return set == -1 || (set != 0 && level <= set);
}

void TraceUseEnd(const StreamInfo& info, const uint8_t* buffer, int32_t size) {
    if (!Traced(10)) {
        return;
    }
    TraceLog("StreamInfo=" + StreamInfoToString(info), 10);
    TraceLog("ptrBuffer=" + Dec(buffer), 10);
    TraceLog("BufferSize=" + std::to_string(size), 10);
}

// Does the work of both public overloads. A null `flushed` drops the tail and whatever the codec
// still holds; otherwise both are brought out before the header is unprepared and the stream goes.
int32_t CloseStream(StreamInfo& info, std::vector<uint8_t>* flushed) {
    TraceLogEx("Start CloseConversionStream", 5, trace::Indent);
    TraceLog("StreamInfo=" + StreamInfoToString(info), 10);
    if (!info.StreamHandle) {
        TraceLogEx("Exit CloseConversionStream: Stream Handle is zero", 5, trace::Outdent);
        return 0;
    }
    int32_t flushRc = 0;
    if (flushed != nullptr) {
        // The tail sits at the start of the source buffer, where UseConversionStream moved it. A
        // negative count is taken as 0, since as a size_t it would become a huge length.
        const std::span<const uint8_t> tail(info.lpSourceBuffer,
                                            static_cast<size_t>(std::max(info.BufferUsed, 0)));
        flushRc = info.StreamHandle->Finish(tail, *flushed);
        if (flushRc != 0) {
            // The stream is released all the same: nothing more can come out of it.
            CheckMMResult(flushRc, info.ShowErrors, "GlideCompress Convert");
            TraceLog("CloseConversionStream: flush failed: rc = " + std::to_string(flushRc), 5);
        }
    }
    // UseConversionStream sets both lengths anew for each call, so the header gets back the
    // addresses and full sizes it was prepared with before it is unprepared.
    acm::StreamHeader& h = info.ConversionHeader;
    h.pbSrc = info.lpSourceBuffer;
    h.cbSrcLength = static_cast<uint32_t>(info.SourceBufferSize);
    h.dwSrcUser = 0;
    h.pbDst = info.lpDestBuffer;
    h.cbDstLength = static_cast<uint32_t>(info.estDestBufferSize);
    const int32_t rc = info.StreamHandle->UnprepareHeader(h);
    if (rc != 0) {
        CheckMMResult(rc, info.ShowErrors, "GlideCompress UnPrepare");
        TraceLogEx(
            "Exit CloseConversionStream: acmUnprepareHeader failed: rc=" + std::to_string(rc), 5,
            trace::Outdent);
        return rc;
    }
    // The stream is released while the buffers still exist; they are freed after it. The raw
    // pointers are cleared along with their owners so that none is left pointing at freed memory.
    info.StreamHandle.reset();
    if (info.hSourceBuffer) {
        TraceLog("CloseConversionStream: Free Mem: Address: " + Hex(info.lpSourceBuffer), 10);
    }
    info.hSourceBuffer.reset();
    info.lpSourceBuffer = nullptr;
    if (info.hDestBuffer) {
        TraceLog("CloseConversionStream: Free Mem: Address: " + Hex(info.lpDestBuffer), 10);
    }
    info.hDestBuffer.reset();
    info.lpDestBuffer = nullptr;
    info.BufferUsed = 0;
    TraceLog("StreamInfo=" + StreamInfoToString(info), 10);
    TraceLogEx("End CloseConversionStream", 5, trace::Outdent);
    // A failed flush is still told to the caller, although the record is closed by now.
    return flushRc;
}

}  // namespace

int32_t CheckMMResult(int32_t result, bool show, const std::string& context) {
    if (result == 0 || !show) {
        return result;
    }
    std::string text;
    GetMMErrorText(result, text);
    const std::string& app = platform::App().title;
    const std::string title = context.empty() ? app : app + " - " + context;
    // The insert fails when the context is already in the set. The code is not part of the key, so
    // a different error of the same context also goes to the trace while the box is open.
    if (!OpenBoxes().insert(context).second) {
        // The same failure again while its box is still open (a retry every second).
        TraceLog("CheckMMResult: " + title + ": " + text, 1);
        return result;
    }
    MsgBox(text, mb::Information | mb::OKOnly, title);
    // Removed only after the box has been closed, so the next failure of this context is shown
    // again.
    OpenBoxes().erase(context);
    return result;
}

bool GetMMErrorText(int32_t code, std::string& text) {
    if (code == 0) {
        return false;
    }
    // Tested before the wave service is asked, so this code gets the fixed text whatever the
    // service would say.
    if (code == mmr::NotPossible) {
        text = "The Windows(TM) Multimedia Sub-System can not handle the specified audio format";
        return true;
    }
    text = platform::WaveErrorText(code);
    if (text.empty()) {
        text =
            "The Windows(TM) Multimedia Sub-System has returned with an unknown error, the code "
            "was: " +
            std::to_string(code);
    }
    return true;
}

int32_t OpenConversionStream(StreamInfo& info, std::span<const uint8_t> sourceFormat,
                             std::span<const uint8_t> destFormat) {
    TraceLogEx("Start OpenConversionStream", 5, trace::Indent);
    TraceLog("StreamInfo=" + StreamInfoToString(info), 10);
    TraceFormats(sourceFormat, destFormat);
    if (info.StreamHandle) {
        // Opening over an open stream would drop its audio: refused, the stream stays as it is.
        CheckMMResult(mmr::Allocated, info.ShowErrors, "GlideCompress Open");
        TraceLogEx("Exit OpenConversionStream: the stream is open already", 5, trace::Outdent);
        return mmr::Allocated;
    }
    // The order from here on is fixed: the open stream gives the size estimate, the estimate sizes
    // the buffers, and the header can be prepared only once both buffers exist. A failure at any
    // step goes through FailOpen, which undoes the earlier ones.
    int32_t rc = acm::Stream::Open(sourceFormat, destFormat, info.StreamHandle);
    if (rc != 0) {
        return FailOpen(info, rc, "GlideCompress Open", "acmStreamOpen");
    }
    uint32_t estimate = 0;
    // A size of 0 or less never reaches the codec: a negative one would turn into a huge unsigned
    // length in the cast.
    rc = info.SourceBufferSize > 0
             ? info.StreamHandle->Size(static_cast<uint32_t>(info.SourceBufferSize), estimate,
                                       acm::kSizeSource)
             : mmr::InvalidParam;
    // The estimate has to fit the signed 32-bit field that keeps it.
    if (rc == 0 && estimate > INT32_MAX) {
        rc = mmr::InvalidParam;
    }
    if (rc != 0) {
        return FailOpen(info, rc, "GlideCompress Size", "acmStreamSize");
    }
    // An estimate of 0 is raised to 1, so the output buffer has at least 2 bytes.
    info.estDestBufferSize = DoubledSize(info, std::max(static_cast<int32_t>(estimate), 1));
    // Doubled only after the estimate was taken for the caller's own size. With 1000 set, the
    // buffer holds 2000 bytes: a full call of 1000 and a tail of up to 1000 before it.
    info.SourceBufferSize = DoubledSize(info, info.SourceBufferSize);

    TraceLog("Alloc Source Buffer        Size: " + std::to_string(info.SourceBufferSize), 10);
    // The nothrow form gives a null pointer when memory runs out, so the failure leaves as a
    // result code through FailOpen like the others.
    info.hSourceBuffer.reset(new (std::nothrow) uint8_t[info.SourceBufferSize]);
    info.lpSourceBuffer = info.hSourceBuffer.get();
    if (info.lpSourceBuffer == nullptr) {
        return FailOpen(info, mmr::NoMem, "GlideCompress Open", "source buffer allocation");
    }
    TraceLog("Lock Mem: Address: " + Hex(info.lpSourceBuffer), 10);
    TraceLog("Alloc Dest Buffer        Size: " + std::to_string(info.estDestBufferSize), 10);
    info.hDestBuffer.reset(new (std::nothrow) uint8_t[info.estDestBufferSize]);
    info.lpDestBuffer = info.hDestBuffer.get();
    if (info.lpDestBuffer == nullptr) {
        return FailOpen(info, mmr::NoMem, "GlideCompress Open", "destination buffer allocation");
    }
    TraceLog("StreamInfo.hDestBuffer = " + Dec(info.hDestBuffer.get()), 10);
    TraceLog("Lock Mem: Address: " + Hex(info.lpDestBuffer), 10);

    acm::StreamHeader& h = info.ConversionHeader;
    h.cbStruct = acm::kStreamHeaderSize;
    h.fdwStatus = 0;
    h.dwUser = 0;
    h.pbSrc = info.lpSourceBuffer;
    // The header is prepared with the whole buffers, so the lengths that later calls set always
    // lie within what was prepared.
    h.cbSrcLength = static_cast<uint32_t>(info.SourceBufferSize);
    h.dwSrcUser = 0;
    h.pbDst = info.lpDestBuffer;
    h.cbDstLength = static_cast<uint32_t>(info.estDestBufferSize);
    h.dwDstUser = 0;
    rc = info.StreamHandle->PrepareHeader(h);
    if (rc != 0) {
        return FailOpen(info, rc, "GlideCompress Prepare", "acmStreamPrepareHeader");
    }
    // A new stream starts without a tail; bytes left from an earlier one would belong to another
    // conversion.
    info.BufferUsed = 0;
    TraceLog("StreamInfo=" + StreamInfoToString(info), 10);
    TraceFormats(sourceFormat, destFormat);
    TraceLogEx("End OpenConversionStream", 5, trace::Outdent);
    return 0;
}

int32_t UseConversionStream(StreamInfo& info, std::span<uint8_t> buffer, int32_t& bufferSize) {
    TraceLogEx("Start UseConversionStream", 10, trace::Indent);
    TraceUseEnd(info, buffer.data(), bufferSize);
    // A closed record is no error: the caller gets 0 with its bytes and `bufferSize` untouched, so
    // the data passes through unconverted.
    if (!info.StreamHandle) {
        TraceLogEx("Exit UseConversionStream: StreamHandle is zero", 10, trace::Outdent);
        return 0;
    }
    // Tested before the casts to unsigned types below, which rely on a positive size.
    if (bufferSize <= 0) {
        TraceLogEx("Exit UseConversionStream: BufferSize is <= 0", 10, trace::Outdent);
        return 0;
    }
    if (buffer.data() == nullptr) {
        TraceLogEx("Exit UseConversionStream: Null Buffer Ptr", 10, trace::Outdent);
        return 0;
    }
    // The source buffer holds the tail and the new bytes; the caller's buffer holds its bytes.
    if (static_cast<size_t>(bufferSize) > buffer.size() ||
        int64_t{info.BufferUsed} + bufferSize > info.SourceBufferSize) {
        // The tail counts against the room: with a source buffer of 2000 bytes and a tail of 300,
        // up to 1700 new bytes are taken. The sum is formed in 64 bits so that it cannot overflow.
        CheckMMResult(mmr::InvalidParam, info.ShowErrors, "GlideCompress Convert");
        TraceLogEx("Exit UseConversionStream: BufferSize exceeds the buffers", 10, trace::Outdent);
        return mmr::InvalidParam;
    }
    // The new bytes go right behind the tail, so the codec reads the audio in its original order.
    std::memcpy(info.lpSourceBuffer + info.BufferUsed, buffer.data(),
                static_cast<size_t>(bufferSize));
    acm::StreamHeader& h = info.ConversionHeader;
    h.cbSrcLength = static_cast<uint32_t>(info.BufferUsed + bufferSize);
    // Never more output than the caller's buffer holds; the rest waits in the stream.
    h.cbDstLength = static_cast<uint32_t>(
        std::min<int64_t>(info.estDestBufferSize, static_cast<int64_t>(buffer.size())));
    const int32_t rc = info.StreamHandle->Convert(h, kConversionFlags);
    if (rc != 0) {
        // BufferUsed has not changed yet, so the old tail remains and the new bytes copied behind
        // it do not count. The caller's buffer and size are also still as they were passed.
        CheckMMResult(rc, info.ShowErrors, "GlideCompress Convert");
        TraceLogEx("Exit UseConversionStream: acmStreamConvert failed: rc = " + std::to_string(rc),
                   10, trace::Outdent);
        return rc;
    }
    // The input was copied out above, so the output may overwrite it in the caller's buffer.
    std::memcpy(buffer.data(), info.lpDestBuffer, h.cbDstLengthUsed);
    if (h.cbSrcLengthUsed < h.cbSrcLength) {
        info.BufferUsed = static_cast<int32_t>(h.cbSrcLength - h.cbSrcLengthUsed);
        // The two ranges can overlap, hence memmove: if 300 of 1000 bytes were used, the other 700
        // move from offset 300 to offset 0 and BufferUsed becomes 700.
        std::memmove(info.lpSourceBuffer, info.lpSourceBuffer + h.cbSrcLengthUsed,
                     static_cast<size_t>(info.BufferUsed));
    } else {
        info.BufferUsed = 0;
    }
    bufferSize = static_cast<int32_t>(h.cbDstLengthUsed);
    TraceUseEnd(info, buffer.data(), bufferSize);
    TraceLogEx("End UseConversionStream", 10, trace::Outdent);
    return 0;
}

int32_t CloseConversionStream(StreamInfo& info) {
    return CloseStream(info, nullptr);
}

int32_t CloseConversionStream(StreamInfo& info, std::vector<uint8_t>& flushed) {
    return CloseStream(info, &flushed);
}

std::string GetFormatDescription(std::span<const uint8_t> block) {
    // The block must hold a whole header before the format tag can be read from it.
    if (block.data() == nullptr || block.size() < platform::kWaveFormatHeaderSize) {
        return {};
    }
    const platform::WaveFormatEx header = platform::WaveFormatEx::Read(block);
    std::string description;
    acm::FormatTagDetails tag;
    // The name depends on the tag alone, while the text below needs the whole block, so either
    // lookup can fail without stopping the other.
    if (acm::GetFormatTagDetails(header.wFormatTag, tag) == 0) {
        description = tag.name;
    }
    std::string text;
    if (acm::GetFormatDetails(block, text) == 0) {
        description += " " + text;
    }
    return description;
}

uint32_t WaveInFormatBit(int32_t rate, int16_t channels) {
    // Each rate has a pair of neighbouring bits, mono first: 22050 gives 0x40 for one channel and
    // 0x80 for two. A count other than 1 takes the stereo bit.
    const bool mono = channels == 1;
    switch (rate) {
        case 11025:
            return mono ? 0x4 : 0x8;
        case 22050:
            return mono ? 0x40 : 0x80;
        case 44100:
            return mono ? 0x400 : 0x800;
        default:
            return 0;
    }
}

bool IsWaveInFormatSupported(uint32_t deviceFormats, int32_t rate, int16_t channels) {
    const uint32_t bit = WaveInFormatBit(rate, channels);
    // With device bits 0x440, mono at 22050 (0x40) and at 44100 (0x400) pass, but stereo at 44100
    // (0x800) does not.
    return bit != 0 && (deviceFormats & bit) != 0;
}

bool IsMpegLayer3Tag(int16_t tag) {
    // 85 is 0x55, the registered wave format tag of MPEG Layer 3.
    return tag == 85;
}

void ClearMMIOInfo(MMIOINFO& info) {
    info = MMIOINFO{};
}

std::string WaveFormatToString(std::span<const uint8_t> block) {
    const platform::WaveFormatEx f = platform::WaveFormatEx::Read(block);
    // The 16-bit fields are printed as signed numbers too, so a format tag of 0xFFFE reads -2.
    std::string s = "cbSize=" + std::to_string(static_cast<int16_t>(f.cbSize)) +
                    "; nAvgBytesPerSec=" + Signed(f.nAvgBytesPerSec) +
                    "; nBlockAlign=" + std::to_string(static_cast<int16_t>(f.nBlockAlign)) +
                    "; nChannels=" + std::to_string(static_cast<int16_t>(f.nChannels)) +
                    "; nSamplesPerSec=" + Signed(f.nSamplesPerSec) +
                    "; wBitsPerSample=" + std::to_string(static_cast<int16_t>(f.wBitsPerSample)) +
                    "; wFormatTag=" + std::to_string(static_cast<int16_t>(f.wFormatTag));
    // Read as signed, like the printed cbSize: a value above 32767 counts as negative and no codec
    // data is added.
    const int16_t extra = static_cast<int16_t>(f.cbSize);
    if (extra > 0 && block.size() > platform::kWaveFormatHeaderSize) {
        // Only the codec bytes the block really holds.
        const size_t end = std::min(block.size(), platform::kWaveFormatHeaderSize + extra);
        s += "; CodecData=" + ByteArrayToHex(block.subspan(platform::kWaveFormatHeaderSize,
                                                           end - platform::kWaveFormatHeaderSize),
                                             "");
    }
    return s;
}

std::string StreamHeaderToString(const acm::StreamHeader& h) {
    // The bounds are fixed text and are not taken from the array, so a change of its length has to
    // be made here as well. Every word is followed by a comma, the last one included.
    std::string reserved = "dwReservedDriver=Array{ LBound=0; UBound=9; Data={";
    for (const uint32_t word : h.dwReservedDriver) {
        reserved += Signed(word) + ",";
    }
    reserved += "} }";
    // The fields come in alphabetical order, not in the order of the structure.
    return "cbDstLength=" + Signed(h.cbDstLength) +
           "; cbDstLengthUsed=" + Signed(h.cbDstLengthUsed) +
           "; cbSrcLength=" + Signed(h.cbSrcLength) +
           "; cbSrcLengthUsed=" + Signed(h.cbSrcLengthUsed) + "; cbStruct=" + Signed(h.cbStruct) +
           "; dwDstUser=" + std::to_string(static_cast<long long>(h.dwDstUser)) + "; " + reserved +
           "; dwSrcUser=" + std::to_string(static_cast<long long>(h.dwSrcUser)) +
           "; dwUser=" + std::to_string(static_cast<long long>(h.dwUser)) +
           "; fdwStatus=" + Signed(h.fdwStatus) + "; pbDst=" + Dec(h.pbDst) +
           "; pbSrc=" + Dec(h.pbSrc);
}

std::string StreamInfoToString(const StreamInfo& info) {
    // Addresses are printed in decimal and a null pointer as 0, so a closed record shows
    // StreamHandle=0. ShowErrors is not part of the dump.
    return "BufferUsed=" + std::to_string(info.BufferUsed) + "; ConversionHeader={ " +
           StreamHeaderToString(info.ConversionHeader) +
           " }; estDestBufferSize=" + std::to_string(info.estDestBufferSize) +
           "; hDestBuffer=" + Dec(info.hDestBuffer.get()) +
           "; hSourceBuffer=" + Dec(info.hSourceBuffer.get()) +
           "; lpDestBuffer=" + Dec(info.lpDestBuffer) +
           "; lpSourceBuffer=" + Dec(info.lpSourceBuffer) +
           "; SourceBufferSize=" + std::to_string(info.SourceBufferSize) +
           "; StreamHandle=" + Dec(info.StreamHandle.get());
}

}  // namespace corvane
