// The audio file copier.
#include "schedule/clsCopyAudioFile.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "common/MultimediaAPI.h"
#include "common/clsQVErr.h"
#include "platform/acm.h"
#include "platform/lebytes.h"
#include "platform/mmresult.h"
#include "platform/msgbox.h"
#include "platform/riff.h"
#include "platform/rounding.h"
#include "platform/sonvel.h"
#include "platform/vberr.h"
#include "platform/waveformat.h"
#include "schedule/SampleBuffers.h"

namespace corvane {

using platform::WaveFormatEx;
namespace acm = platform::acm;
namespace riff = platform::riff;
namespace mmr = platform::mmr;

// One open WAV file: its chunks, its format header and, for a source, the whole "fmt " chunk as
// far as it fits the 51-byte buffer it is read into.
struct clsCopyAudioFile::AudioFile {
    std::unique_ptr<riff::RiffFile> file;
    riff::ChunkInfo riffChunk;
    riff::ChunkInfo dataChunk;
    WaveFormatEx format;
    std::vector<uint8_t> formatBlock;
    int64_t blockCount = 0;
    float duration = 0.0f;
};

// Decoding a source to 16-bit PCM of its own rate and channels.
struct clsCopyAudioFile::SourceSetup {
    WaveFormatEx pcm;
    std::vector<uint8_t> codecBlock;
    WaveFormatEx codec;
    bool decompress = false;  // the source is not 16-bit PCM already
    StreamInfo decomp;
};

// Encoding 16-bit PCM of the destination's rate and channels into its codec.
struct clsCopyAudioFile::DestSetup {
    WaveFormatEx pcm;
    std::vector<uint8_t> codecBlock;
    WaveFormatEx codec;
    bool compress = false;  // the destination is not PCM
    StreamInfo comp;
};

namespace {

using AudioFile = clsCopyAudioFile::AudioFile;
using SourceSetup = clsCopyAudioFile::SourceSetup;
using DestSetup = clsCopyAudioFile::DestSetup;

constexpr const char* kLibraryTitle = "Morvel";
constexpr uint32_t kWave = riff::FourCC("WAVE");
constexpr std::size_t kFormatChunkBuffer = 51;
constexpr int32_t kScanStep = 48;

// The library's result reporter: the wave service's text for the code, or the unknown-error text.
int32_t ReportMM(int32_t rc, const std::string& context = {}) {
    if (rc == 0) {
        return rc;
    }
    std::string text = platform::WaveErrorText(rc);
    if (text.empty()) {
        text =
            "The Windows(TM) Multimedia Sub-System has returned with an unknown error, the code "
            "was: " +
            std::to_string(rc);
    }
    const std::string title =
        context.empty() ? std::string(kLibraryTitle) : std::string(kLibraryTitle) + " - " + context;
    MsgBox(text, mb::Information | mb::OKOnly, title);
    return rc;
}

void Say(const std::string& text) {
    MsgBox(text, mb::OKOnly, kLibraryTitle);
}

bool ValidRate(int32_t rate) {
    static constexpr int32_t kRates[] = {8000, 11025, 22050, 32000, 33075, 44100, 48000, 96000};
    return std::find(std::begin(kRates), std::end(kRates), rate) != std::end(kRates);
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, ec);
}

int64_t Round(double value) {
    return static_cast<int64_t>(RoundHalfEven(value));
}

int16_t Percent(int64_t counter, int64_t rangeBlocks) {
    if (rangeBlocks <= 0) {
        return 100;
    }
    return static_cast<int16_t>(std::clamp<double>(
        RoundHalfEven(static_cast<double>(counter) * 100.0 / static_cast<double>(rangeBlocks)), 0.0,
        100.0));
}

// Opens a source, finds its format and its audio and leaves the file at the first audio byte.
bool OpenSourceFile(const std::string& path, AudioFile& src) {
    if (riff::RiffFile::Open(path, riff::OpenMode::Read, src.file) != 0) {
        return false;
    }
    src.riffChunk = {};
    src.riffChunk.fccType = kWave;
    riff::ChunkInfo fmt;
    fmt.ckid = riff::FourCC("fmt ");
    std::array<uint8_t, kFormatChunkBuffer> buffer{};
    bool ok = src.file->Descend(src.riffChunk, nullptr, riff::kFindRiff) == 0 &&
              src.file->Descend(fmt, &src.riffChunk, riff::kFindChunk) == 0;
    // A longer format chunk is read as far as the buffer goes; a shorter one is no format.
    const int32_t got = ok ? src.file->Read(buffer.data(), static_cast<int32_t>(std::min<uint32_t>(
                                                               fmt.cksize, kFormatChunkBuffer)))
                           : -1;
    ok = got >= 16 && src.file->Ascend(fmt) == 0;
    if (ok) {
        src.formatBlock.assign(buffer.begin(), buffer.begin() + std::max(got, 18));
        src.format = WaveFormatEx::Read(src.formatBlock);
        src.dataChunk = {};
        src.dataChunk.ckid = riff::FourCC("data");
        ok = src.format.nAvgBytesPerSec > 0 && src.format.nBlockAlign > 0 &&
             src.file->Descend(src.dataChunk, &src.riffChunk, riff::kFindChunk) == 0;
    }
    if (!ok) {
        src.file.reset();
        return false;
    }
    const double size = src.dataChunk.cksize;
    src.duration = static_cast<float>(size / src.format.nAvgBytesPerSec);
    src.blockCount = Round(size / src.format.nBlockAlign);
    return true;
}

// Checks and completes the range; the blocks of its start and end.
int32_t CheckRange(const AudioFile& src, double& start, double& end, int64_t& startBlock,
                   int64_t& endBlock) {
    auto valid = [&](double t) {
        return t == -1 || (t >= 0 && static_cast<float>(t) <= src.duration);
    };
    if (!valid(start)) {
        return copyerr::StartInvalid;
    }
    if (start == -1) {
        start = 0;
    }
    if (!valid(end)) {
        return copyerr::EndInvalid;
    }
    if (end == -1) {
        end = src.duration;
    }
    if (start > end) {
        return copyerr::StartAfterEnd;
    }
    // An empty source has no blocks (and no duration to divide by).
    const double perSecond =
        src.duration > 0 ? src.blockCount / static_cast<double>(src.duration) : 0.0;
    startBlock = Round(start * perSecond);
    endBlock = Round(end * perSecond);
    return 0;
}

bool InitSrcDecomp(const AudioFile& src, SourceSetup& s);

// Opens the source, checks the range and sets up its decoding: 0 or the failure's code.
int32_t OpenSource(const std::string& path, double& start, double& end, AudioFile& src,
                   SourceSetup& s, int64_t& startBlock, int64_t& endBlock) {
    if (!OpenSourceFile(path, src)) {
        return copyerr::SourceNotOpened;
    }
    if (const int32_t rc = CheckRange(src, start, end, startBlock, endBlock)) {
        return rc;
    }
    return InitSrcDecomp(src, s) ? 0 : copyerr::CodecNotLoaded;
}

int32_t OpenStream(StreamInfo& info, int64_t sourceBufferSize, std::span<const uint8_t> from,
                   std::span<const uint8_t> to) {
    info.SourceBufferSize =
        static_cast<int32_t>(std::min<int64_t>(sourceBufferSize, INT32_MAX / 2));
    return OpenConversionStream(info, from, to);
}

// The 16-bit PCM header with the rate and channels, as the codec suggests it.
bool SuggestPcm(uint32_t rate, uint16_t channels, uint32_t flags, WaveFormatEx& pcm) {
    const std::vector<uint8_t> description = platform::Pcm16Format(rate, channels).Bytes();
    std::array<uint8_t, 20> block{};
    WaveFormatEx wanted;
    wanted.wFormatTag = platform::wavetag::PCM;
    wanted.nChannels = channels;
    wanted.nSamplesPerSec = rate;
    wanted.wBitsPerSample = 16;
    wanted.Write(block);
    const int32_t rc = acm::FormatSuggest(description, block, flags);
    pcm = WaveFormatEx::Read(block);
    return rc == 0;
}

// The codec block of the tag for the PCM format, in a block of the tag's largest format size.
bool SuggestCodec(const WaveFormatEx& pcm, uint16_t tag, std::vector<uint8_t>& block) {
    acm::FormatTagDetails details;
    if (ReportMM(acm::GetFormatTagDetails(tag, details)) != 0) {
        return false;
    }
    block.assign(std::max<std::size_t>(platform::kWaveFormatHeaderSize, details.cbFormatSize), 0);
    WaveFormatEx wanted;
    wanted.wFormatTag = tag;
    wanted.nChannels = pcm.nChannels;
    wanted.nSamplesPerSec = pcm.nSamplesPerSec;
    wanted.Write(block);
    if (ReportMM(acm::FormatSuggest(pcm.Bytes(), block, acm::kSuggestTagChannelsRate)) != 0) {
        return false;
    }
    block.resize(
        std::max<std::size_t>(platform::FormatBlockLength(block), platform::kWaveFormatHeaderSize));
    return true;
}

// Decoding of the source: 16-bit PCM of its rate and channels, the codec format and its stream.
bool InitSrcDecomp(const AudioFile& src, SourceSetup& s) {
    const WaveFormatEx& f = src.format;
    if (!SuggestPcm(f.nSamplesPerSec, f.nChannels, 0x000F0000, s.pcm)) {
        return false;
    }
    // The file's own format block when the buffer holds all of it, so that a file of another
    // block geometry than the codec's suggestion is decoded by its own; else the suggestion.
    const std::size_t own = platform::FormatBlockLength(src.formatBlock);
    if (own > 0) {
        acm::FormatTagDetails details;
        if (ReportMM(acm::GetFormatTagDetails(f.wFormatTag, details)) != 0) {
            return false;
        }
        s.codecBlock.assign(src.formatBlock.begin(), src.formatBlock.begin() + own);
    } else if (!SuggestCodec(s.pcm, f.wFormatTag, s.codecBlock)) {
        return false;
    }
    s.codec = WaveFormatEx::Read(s.codecBlock);
    s.decompress = s.codec.wFormatTag != platform::wavetag::PCM || s.codec.wBitsPerSample != 16;
    return !s.decompress || OpenStream(s.decomp, int64_t{4} * s.pcm.nAvgBytesPerSec, s.codecBlock,
                                       s.pcm.Bytes()) == 0;
}

// Encoding for the destination: its 16-bit PCM format, its codec format and the stream.
bool InitDstDecomp(int32_t rate, int32_t channels, int32_t tag, DestSetup& d) {
    if (tag < 0 || tag > 0xFFFF) {
        return false;
    }
    const auto r = static_cast<uint32_t>(rate);
    const auto c = static_cast<uint16_t>(channels);
    if (!SuggestPcm(r, c, acm::kSuggestTagChannelsRate, d.pcm)) {
        ReportMM(mmr::NotPossible);
        return false;
    }
    if (!SuggestCodec(d.pcm, static_cast<uint16_t>(tag), d.codecBlock)) {
        return false;
    }
    d.codec = WaveFormatEx::Read(d.codecBlock);
    d.compress = d.codec.wFormatTag != platform::wavetag::PCM;
    return !d.compress ||
           OpenStream(d.comp, int64_t{4} * d.pcm.nAvgBytesPerSec, d.pcm.Bytes(), d.codecBlock) == 0;
}

// A new WAV file with the format, a fact chunk of -1 and an open data chunk.
bool CreateWaveFile(const std::string& path, const std::vector<uint8_t>& formatBlock,
                    AudioFile& dst) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        // unlink never removes a folder and removes a link itself, not what it points to.
        if (::unlink(path.c_str()) != 0) {
            ReportError("deleting the destination file " + path, ErrnoToVbError(errno, true),
                        false);
            return false;
        }
    }
    if (riff::RiffFile::Open(path, riff::OpenMode::CreateNew, dst.file) != 0) {
        Say("Failed to open file.");
        return false;
    }
    auto fail = [&dst](int32_t rc) {
        ReportMM(rc);
        dst.file.reset();
        return false;
    };
    dst.riffChunk = {};
    dst.riffChunk.fccType = kWave;
    int32_t rc = dst.file->CreateChunk(dst.riffChunk, riff::kCreateRiff);
    if (rc != 0) {
        return fail(rc);
    }
    riff::ChunkInfo fmt;
    fmt.ckid = riff::FourCC("fmt ");
    fmt.cksize = static_cast<uint32_t>(formatBlock.size());
    if ((rc = dst.file->CreateChunk(fmt, 0)) != 0) {
        return fail(rc);
    }
    const auto formatSize = static_cast<int32_t>(formatBlock.size());
    if (dst.file->Write(formatBlock.data(), formatSize) != formatSize) {
        Say("No Data written during 'Write Wave Format'");
        dst.file.reset();
        return false;
    }
    if ((rc = dst.file->Ascend(fmt)) != 0) {
        return fail(rc);
    }
    riff::ChunkInfo fact;
    fact.ckid = riff::FourCC("fact");
    fact.cksize = 4;
    if ((rc = dst.file->CreateChunk(fact, 0)) != 0) {
        return fail(rc);
    }
    const std::array<uint8_t, 4> unknown{0xFF, 0xFF, 0xFF, 0xFF};
    if (dst.file->Write(unknown.data(), 4) != 4) {
        Say("No Data written during 'Write Wave Fact chunk'");
        dst.file.reset();
        return false;
    }
    if ((rc = dst.file->Ascend(fact)) != 0) {
        return fail(rc);
    }
    dst.dataChunk = {};
    dst.dataChunk.ckid = riff::FourCC("data");
    if ((rc = dst.file->CreateChunk(dst.dataChunk, 0)) != 0) {
        return fail(rc);
    }
    dst.format = WaveFormatEx::Read(formatBlock);
    return true;
}

// Leaves the data and RIFF chunks (fixing their sizes when written); with `finish` writes the
// sample count into the fact chunk. The file is closed either way.
bool CloseWaveFile(AudioFile& f, bool finish) {
    if (!f.file) {
        return true;
    }
    bool ok = f.file->Ascend(f.dataChunk) == 0 && f.file->Ascend(f.riffChunk) == 0;
    if (ok && finish) {
        riff::ChunkInfo whole;
        whole.fccType = kWave;
        riff::ChunkInfo fact;
        fact.ckid = riff::FourCC("fact");
        const double seconds =
            f.format.nAvgBytesPerSec > 0
                ? static_cast<double>(f.dataChunk.cksize) / f.format.nAvgBytesPerSec
                : 0.0;
        const auto samples = static_cast<uint32_t>(std::clamp<double>(
            RoundHalfEven(seconds * f.format.nSamplesPerSec), 0.0, double{UINT32_MAX}));
        std::array<uint8_t, 4> count{};
        platform::PutLE32(count.data(), samples);
        ok = f.file->Seek(0, riff::SeekOrigin::Begin) == 0 &&
             f.file->Descend(whole, nullptr, riff::kFindRiff) == 0 &&
             f.file->Descend(fact, &whole, riff::kFindChunk) == 0 &&
             f.file->Write(count.data(), 4) == 4 && f.file->Ascend(fact) == 0 &&
             f.file->Ascend(whole) == 0;
    }
    if (f.file->Close() != 0) {
        ok = false;
    }
    f.file.reset();
    return ok;
}

void SeekToBlock(AudioFile& f, int64_t block) {
    const int64_t offset = block * f.format.nBlockAlign;
    if (f.file && offset >= 0 && offset < int64_t{f.dataChunk.cksize}) {
        f.file->Seek(int64_t{f.dataChunk.dwDataOffset} + offset, riff::SeekOrigin::Begin);
    }
}

// Feeds `bytes` to `use` through the start of `buffer` in pieces of at most `piece` bytes.
bool FeedPieces(std::span<const uint8_t> bytes, std::span<uint8_t> buffer, std::size_t piece,
                const std::function<bool(int32_t)>& use) {
    piece = std::max<std::size_t>(1, std::min(piece, buffer.size()));
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const std::size_t n = std::min(piece, bytes.size() - at);
        std::memcpy(buffer.data(), bytes.data() + at, n);
        if (!use(static_cast<int32_t>(n))) {
            return false;
        }
    }
    return true;
}

// One reading pass over the range: about four seconds of whole source blocks at a time into
// `buffer`, decoded there; `top` is called with the block counter before each read, `use` with
// the bytes of 16-bit PCM at the start of the buffer (false ends the pass). The decoder is opened
// afresh for a second pass and drained at the end, so that no pass sees another's audio. False
// when a write failed or the decoder could not be opened again.
bool ReadingPass(AudioFile& src, SourceSetup& s, int64_t rangeBlocks, std::span<uint8_t> buffer,
                 const std::function<void(int64_t)>& top, const std::function<bool(int32_t)>& use) {
    if (s.decompress && !s.decomp.StreamHandle &&
        OpenStream(s.decomp, int64_t{4} * s.pcm.nAvgBytesPerSec, s.codecBlock, s.pcm.Bytes()) !=
            0) {
        return false;
    }
    const int64_t align = std::max<uint16_t>(s.codec.nBlockAlign, 1);
    const int64_t perRead =
        std::max<int64_t>(1, Round(4.0 * s.codec.nAvgBytesPerSec / static_cast<double>(align)));
    int64_t counter = 0;
    bool ok = true;
    for (;;) {
        top(counter);
        const int64_t remaining =
            int64_t{src.dataChunk.dwDataOffset} + src.dataChunk.cksize - src.file->Position();
        int64_t bytes = std::min(std::max<int64_t>(rangeBlocks - counter, 0), perRead) * align;
        bytes = std::min({bytes, remaining, static_cast<int64_t>(buffer.size())});
        bytes -= bytes % align;
        if (bytes <= 0) {
            break;
        }
        int32_t n = src.file->Read(buffer.data(), static_cast<int32_t>(bytes));
        if (n <= 0) {
            break;
        }
        counter += Round(static_cast<double>(n) / src.format.nBlockAlign);
        // A failed conversion has been shown; its bytes are dropped rather than passed on as
        // audio of the wrong format.
        if (s.decompress && UseConversionStream(s.decomp, buffer, n) != 0) {
            n = 0;
        }
        if (n > 0 && !use(n)) {
            ok = false;
            break;
        }
    }
    if (s.decompress) {
        std::vector<uint8_t> held;
        CloseConversionStream(s.decomp, held);
        if (ok) {
            ok = FeedPieces(held, buffer, std::size_t{4} * s.pcm.nAvgBytesPerSec, use);
        }
    }
    return ok;
}

// Encodes `n` bytes of destination PCM at the start of the buffer and appends them to the data
// chunk; false when the write fails (shown).
bool CompressAndWrite(DestSetup& d, AudioFile& dst, std::span<uint8_t> buffer, int32_t n) {
    if (d.compress && n > 0 && UseConversionStream(d.comp, buffer, n) != 0) {
        n = 0;
    }
    if (n > 0 && dst.file->Write(buffer.data(), n) != n) {
        ReportMM(mmr::CannotWrite, "Write Wave Data");
        return false;
    }
    return true;
}

bool ConvertAndWrite(StreamInfo& conv, DestSetup& d, AudioFile& dst, std::span<uint8_t> buffer,
                     int32_t n) {
    if (UseConversionStream(conv, buffer, n) != 0) {
        return true;
    }
    return CompressAndWrite(d, dst, buffer, n);
}

// Drains and closes the rate and channel conversion into the destination.
bool FlushConversion(StreamInfo& conv, DestSetup& d, AudioFile& dst, std::span<uint8_t> buffer) {
    std::vector<uint8_t> held;
    CloseConversionStream(conv, held);
    return FeedPieces(held, buffer, std::size_t{4} * d.pcm.nAvgBytesPerSec,
                      [&](int32_t n) { return CompressAndWrite(d, dst, buffer, n); });
}

// Drains and closes the encoder into the destination.
bool FlushCompression(DestSetup& d, AudioFile& dst) {
    if (!d.compress) {
        return true;
    }
    std::vector<uint8_t> held;
    CloseConversionStream(d.comp, held);
    const auto n = static_cast<int32_t>(held.size());
    if (n > 0 && dst.file->Write(held.data(), n) != n) {
        ReportMM(mmr::CannotWrite, "Write Wave Data");
        return false;
    }
    return true;
}

// Twice four seconds of the larger of the two PCM formats.
std::vector<uint8_t> ConvertBuffer(const SourceSetup& s, const DestSetup& d) {
    return std::vector<uint8_t>(2 * std::size_t{4} *
                                std::max(s.pcm.nAvgBytesPerSec, d.pcm.nAvgBytesPerSec));
}

}  // namespace

clsCopyAudioFile::clsCopyAudioFile(clsCopyAudioFileEvents* events) : events_(events) {}

clsCopyAudioFile::~clsCopyAudioFile() {
    if (dest_ && dest_->file) {
        AbandonDestAudioFile();
    }
}

int32_t clsCopyAudioFile::Fail(int32_t code) {
    LastErrorCode = code;
    return code;
}

int32_t clsCopyAudioFile::CreateAudioFile(const std::string& DestFileName, int32_t dstSampleRate,
                                          int32_t dstChannels, int32_t dstFormatTag) {
    if (!ValidRate(dstSampleRate)) {
        return Fail(copyerr::SampleRateInvalid);
    }
    if (dstChannels != 1 && dstChannels != 2) {
        return Fail(copyerr::ChannelsInvalid);
    }
    if (dest_ && dest_->file) {
        FinishDestAudioFile();  // one destination at a time; what it holds is kept
    }
    auto setup = std::make_unique<DestSetup>();
    if (!InitDstDecomp(dstSampleRate, dstChannels, dstFormatTag, *setup)) {
        return Fail(copyerr::CodecNotLoaded);
    }
    auto dest = std::make_unique<AudioFile>();
    if (!CreateWaveFile(DestFileName, setup->codecBlock, *dest)) {
        return Fail(copyerr::DestinationNotCreated);
    }
    dest_ = std::move(dest);
    destSetup_ = std::move(setup);
    destName_ = DestFileName;
    AudioFileName = DestFileName;
    LastErrorCode = 0;
    return 0;
}

int32_t clsCopyAudioFile::AddAudioFile(const std::string& fSrc, double& srcStartTime,
                                       double& srcEndTime) {
    if (!dest_ || !dest_->file || !destSetup_) {
        return Fail(copyerr::DestinationInvalid);
    }
    // The destination itself is being written and cannot be read as a source.
    if (!IsFile(fSrc) || SameFile(fSrc, destName_)) {
        return Fail(copyerr::SourceInvalid);
    }
    AudioFile src;
    SourceSetup s;
    int64_t startBlock = 0;
    int64_t endBlock = 0;
    if (const int32_t rc =
            OpenSource(fSrc, srcStartTime, srcEndTime, src, s, startBlock, endBlock)) {
        return Fail(rc);
    }
    DestSetup& d = *destSetup_;
    StreamInfo conv;
    if (OpenStream(conv, int64_t{4} * s.pcm.nAvgBytesPerSec, s.pcm.Bytes(), d.pcm.Bytes()) != 0) {
        return Fail(copyerr::CodecNotLoaded);
    }
    SeekToBlock(src, startBlock);
    AudioFileName = fSrc;
    std::vector<uint8_t> buffer = ConvertBuffer(s, d);
    const int64_t rangeBlocks = endBlock - startBlock;
    bool ok = ReadingPass(
        src, s, rangeBlocks, buffer,
        [&](int64_t counter) {
            int16_t percent = Percent(counter, rangeBlocks);
            if (events_) {
                events_->AddAudioFileProgress(percent);
            }
        },
        [&](int32_t n) { return ConvertAndWrite(conv, d, *dest_, buffer, n); });
    ok = FlushConversion(conv, d, *dest_, buffer) && ok;
    CloseWaveFile(src, false);
    return ok ? 0 : Fail(copyerr::DestinationNotCreated);
}

void clsCopyAudioFile::FinishDestAudioFile() {
    if (dest_ && dest_->file && destSetup_) {
        FlushCompression(*destSetup_, *dest_);
    }
    if (dest_) {
        CloseWaveFile(*dest_, true);
    }
    dest_.reset();
    destSetup_.reset();
    AudioFileName.clear();
    destName_.clear();
}

void clsCopyAudioFile::AbandonDestAudioFile() {
    if (destName_.empty()) {
        return;
    }
    const std::string name = destName_;
    FinishDestAudioFile();
    ::unlink(name.c_str());  // a failure to delete is ignored
}

int32_t clsCopyAudioFile::CopyAudioFile(const std::string& fSrc, const std::string& fDst,
                                        int32_t dstSampleRate, int32_t dstChannels,
                                        int32_t dstFormatTag, double& srcStartTime,
                                        double& srcEndTime) {
    if (!IsFile(fSrc)) {
        return Fail(copyerr::SourceInvalid);
    }
    // Replacing the source by its own copy would delete it before it is read.
    if (fDst.empty() || SameFile(fSrc, fDst) || SameFile(fDst, destName_)) {
        return Fail(copyerr::DestinationInvalid);
    }
    if (dstSampleRate != -1 && !ValidRate(dstSampleRate)) {
        return Fail(copyerr::SampleRateInvalid);
    }
    if (dstChannels != -1 && dstChannels != 1 && dstChannels != 2) {
        return Fail(copyerr::ChannelsInvalid);
    }
    AudioFile src;
    SourceSetup s;
    int64_t startBlock = 0;
    int64_t endBlock = 0;
    if (const int32_t rc =
            OpenSource(fSrc, srcStartTime, srcEndTime, src, s, startBlock, endBlock)) {
        return Fail(rc);
    }
    const int32_t rate =
        dstSampleRate == -1 ? static_cast<int32_t>(src.format.nSamplesPerSec) : dstSampleRate;
    const int32_t channels = dstChannels == -1 ? int32_t{src.format.nChannels} : dstChannels;
    const int32_t tag = dstFormatTag == -1 ? int32_t{src.format.wFormatTag} : dstFormatTag;
    DestSetup d;
    if (!InitDstDecomp(rate, channels, tag, d)) {
        return Fail(copyerr::CodecNotLoaded);
    }
    AudioFile dst;
    if (!CreateWaveFile(fDst, d.codecBlock, dst)) {
        return Fail(copyerr::DestinationNotCreated);
    }
    StreamInfo conv;
    if (OpenStream(conv, int64_t{4} * s.pcm.nAvgBytesPerSec, s.pcm.Bytes(), d.pcm.Bytes()) != 0) {
        dst.file.reset();
        ::unlink(fDst.c_str());  // the empty file this call created
        return Fail(copyerr::CodecNotLoaded);
    }
    AudioFileName = fSrc;
    std::vector<uint8_t> buffer = ConvertBuffer(s, d);
    const int64_t rangeBlocks = endBlock - startBlock;
    const auto pcmChannels = static_cast<int16_t>(s.pcm.nChannels);
    SeekToBlock(src, startBlock);

    int16_t scalePercent = 0;
    bool scale = false;
    int16_t lastPercent = 0;
    bool ok = true;
    if (NormaliseAudio) {
        if (events_) {
            events_->FileScanStart();
        }
        int32_t highest = 0;
        lastPercent = -1;
        ok = ReadingPass(
            src, s, rangeBlocks, buffer,
            [&](int64_t counter) {
                int16_t percent = Percent(counter, rangeBlocks);
                if (percent != lastPercent) {
                    lastPercent = percent;
                    if (events_) {
                        events_->ScanningAudioFile(percent);
                    }
                }
            },
            [&](int32_t n) {
                const std::span<const uint8_t> audio(buffer.data(), static_cast<std::size_t>(n));
                int32_t level = 0;
                if (UseSonvel) {
                    int32_t left = 0;
                    int32_t right = 0;
                    level = static_cast<int32_t>(RoundHalfEven(platform::AudioScanBufferForMaxLevel(
                        audio, pcmChannels, left, right, kScanStep)));
                } else {
                    int16_t left = 0;
                    int16_t right = 0;
                    level = ScanBufferForMaxLevel(audio, n, pcmChannels, left, right);
                }
                highest = std::max(highest, level);
                return true;
            });
        if (highest > 0) {
            scale = true;
            scalePercent = static_cast<int16_t>(std::clamp<double>(
                RoundHalfEven(static_cast<double>(NormalisePercentage) / highest * 100.0), -32768.0,
                32767.0));
        }
        if (events_) {
            events_->FileScanEnd();
        }
    }

    if (events_) {
        events_->CopyAudioStart();
    }
    SeekToBlock(src, startBlock);
    bool started = !AutoTop;
    auto copy = [&](int32_t n) {
        const std::span<uint8_t> audio(buffer.data(), static_cast<std::size_t>(n));
        if (!started) {
            const int32_t at = UseSonvel ? platform::AudioScanBufferForSampleAboveThreshold(
                                               audio, pcmChannels, AutoTopThreshold, kScanStep, 0)
                                         : ScanBufferForSampleAboveThreshold(audio, n, pcmChannels,
                                                                             AutoTopThreshold);
            if (at < 0) {
                return true;
            }
            started = true;
            std::memmove(buffer.data(), buffer.data() + at, static_cast<std::size_t>(n - at));
            n -= at;
        }
        if (n <= 0) {
            return true;
        }
        if (scale) {
            const std::span<uint8_t> kept(buffer.data(), static_cast<std::size_t>(n));
            if (UseSonvel) {
                platform::AudioScaleBuffer(kept, pcmChannels, scalePercent);
            } else {
                ScaleBuffer(kept, n, pcmChannels, scalePercent);
            }
        }
        return ConvertAndWrite(conv, d, dst, buffer, n);
    };
    if (ok) {
        ok = ReadingPass(
            src, s, rangeBlocks, buffer,
            [&](int64_t counter) {
                int16_t percent = Percent(counter, rangeBlocks);
                if (percent != lastPercent) {
                    lastPercent = percent;
                    if (events_) {
                        events_->CopyAudioFileProgress(percent);
                    }
                }
            },
            copy);
    }
    ok = FlushConversion(conv, d, dst, buffer) && ok;
    ok = FlushCompression(d, dst) && ok;
    if (events_) {
        events_->CopyAudioEnd();
    }
    CloseWaveFile(src, false);
    const bool closed = CloseWaveFile(dst, true);
    if (!ok || !closed) {
        return Fail(copyerr::DestinationNotCreated);
    }
    LastErrorCode = 0;
    return 0;
}

std::string clsCopyAudioFile::GetLastErrorDescription() const {
    switch (LastErrorCode) {
        case 0:
            return "No problem";
        case copyerr::SourceInvalid:
            return "The source file was invalid";
        case copyerr::DestinationInvalid:
            return "The destination file was invalid";
        case copyerr::SampleRateInvalid:
            return "The sample rate was invalid";
        case copyerr::ChannelsInvalid:
            return "The number of channels was invalid";
        case copyerr::SourceNotOpened:
            return "The source file could not be opened";
        case copyerr::StartInvalid:
            return "The Start Position in the source file was invalid";
        case copyerr::EndInvalid:
            return "The End Position in the source file was invalid";
        case copyerr::StartAfterEnd:
            return "The Start Position was after the End Position";
        case copyerr::CodecNotLoaded:
            return "GlideCompress could not load";
        case copyerr::DestinationNotCreated:
            return "The destination file could not be created";
        default:
            return "Unknown problem, the code was " + std::to_string(LastErrorCode);
    }
}

}  // namespace corvane
