// The segment WAV file: writer, reader and archive conversion.
#include "logengine/clsCvLogAudio.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/FileHelpers.h"
#include "common/TraceLog.h"
#include "platform/filelock.h"
#include "platform/folders.h"
#include "platform/lebytes.h"
#include "platform/mmresult.h"
#include "platform/renamefile.h"
#include "platform/rounding.h"
#include "platform/vberr.h"

namespace corvane {

namespace mmr = platform::mmr;
namespace riff = platform::riff;
using platform::WaveFormatEx;

namespace {

// Records a segment into a temporary WAV file that gets its final name at close, and also reads
// WAV files and converts their audio towards an archive format. Sizes and formats must be set
// before a file is opened for writing, since the header and the conversion streams are built from
// them. WriteAudioData then cuts audio into pieces, converts each in tempBuffer_ and gathers the
// results in recordBuffer_, which goes to disk as it fills. CloseAudioFile drains the streams,
// writes the rest, completes the header and names the file. mode_ decides which calls take effect.
constexpr const char* kCrLf = "\r\n";
// Returned where an open or header step fails without a result code of its own to pass on.
constexpr int32_t kNoMultimediaFile = -1;
// The largest cbSize whose format length still fits a signed 16-bit number.
constexpr int32_t kMaxCbSize = 32749;
// Error numbers of the system's own classes.
constexpr int32_t kAllocError = vbObjectError + 2;
constexpr int32_t kWriteError = vbObjectError + 5;

const std::string kOpenWrite = "clsCvLogAudio.OpenWriteFile";
const std::string kOpenRead = "clsCvLogAudio.OpenReadFile";
const std::string kWriteData = "clsCvLogAudio.WriteAudioData";
const std::string kClose = "clsCvLogAudio.CloseAudioFile";
const std::string kRename = "clsCvLogAudio.NameForSegment";
const std::string kNoWaveInfo = "Failed to Get Wave information";
// Audio a log keeps in memory while the disk takes nothing.
constexpr double kWaitBoundSecs = 60.0;

// The samples of one block of a block codec; 0 for other formats.
uint32_t SamplesPerBlock(std::span<const uint8_t> block, const WaveFormatEx& header) {
    // For these three formats the first codec word after the common header is the number of
    // samples in one block. A block too short to hold that word gives 0, which callers take as no
    // fixed block.
    const bool blockCodec = header.wFormatTag == platform::wavetag::ImaAdpcm ||
                            header.wFormatTag == platform::wavetag::MsAdpcm ||
                            header.wFormatTag == platform::wavetag::Gsm610;
    if (!blockCodec || header.cbSize < 2 || block.size() < platform::kWaveFormatHeaderSize + 2) {
        return 0;
    }
    return platform::GetLE16(&block[platform::kWaveFormatHeaderSize]);
}

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

// Only tag, channels, rate and sample width count. ConvertPiece uses this test to decide whether
// audio needs the record stream, and FixPieceLimit uses the same test, so the two agree on which
// streams are in the chain.
bool FormatsDiffer(const WaveFormatEx& a, const WaveFormatEx& b) {
    return a.wFormatTag != b.wFormatTag || a.nChannels != b.nChannels ||
           a.nSamplesPerSec != b.nSamplesPerSec || a.wBitsPerSample != b.wBitsPerSample;
}

// A PCM header with the channels and rate of `of` and every other field 0, for the codec layer
// to complete.
std::vector<uint8_t> PcmRequest(const WaveFormatEx& of) {
    WaveFormatEx pcm;
    pcm.wFormatTag = platform::wavetag::PCM;
    pcm.nChannels = of.nChannels;
    pcm.nSamplesPerSec = of.nSamplesPerSec;
    return pcm.Bytes();
}

std::string MMText(int32_t code) {
    std::string text;
    GetMMErrorText(code, text);
    return text;
}

// The share of a stream's source buffer that one piece may fill; the piece limits for writing,
// draining and archiving are all based on it.
int32_t Half(const StreamInfo& info) {
    return info.SourceBufferSize / 2;
}

bool IsOpen(const StreamInfo& info) {
    return info.StreamHandle != nullptr;
}

}  // namespace

clsCvLogAudio::clsCvLogAudio(clsCvLogAudioEvents* events) : events_(events) {}

clsCvLogAudio::~clsCvLogAudio() {
    // Set before the close, because it changes what the close does: Report only traces,
    // SegmentNotNamedYet raises no event, and CloseWriting drops audio that waits for a full disk
    // where it would otherwise stay open.
    destroying_ = true;
    try {
        if (mode_ == Mode::Writing) {
            CloseWriting();
        } else if (mode_ == Mode::Reading) {
            CloseReading();
        }
        // CloseWriting can return early on a failure with its streams still open, so they are
        // ended here in any case.
        TerminateCompression();
        TerminateArchiveCompression();
    } catch (...) {
        // Destruction raises nothing; the trace has what failed.
        TraceLog("clsCvLogAudio: a failure while closing at destruction", 1);
    }
}

// ---- Properties and formats ------------------------------------------------------------------

void clsCvLogAudio::setdBufLenSecs(double seconds) {
    if (buffersAllocated_) {
        pendingBufLenSecs_ = seconds;  // the buffers in use keep their sizes
        return;
    }
    bufLenSecs_ = seconds;
}

void clsCvLogAudio::setRecordFormatSize(int32_t size) {
    if (size < 0) {
        RaiseError(2, "RecordFormatSize(Let)", "The Record format size cannot be less than zero.");
    }
    recordFormatSize_ = size;
}

void clsCvLogAudio::setWriteFormatSize(int32_t size) {
    if (size < 0) {
        RaiseError(2, "WriteFormatSize(Let)", "The Write format size cannot be less than zero.");
    }
    writeFormatSize_ = size;
}

// Takes exactly recordFormatSize_ bytes of the block, so the size must be set first; bytes beyond
// it are ignored.
void clsCvLogAudio::SetRecordFormat(std::span<const uint8_t> block) {
    // A default span, such as an owner that gives no format leaves behind, has a null pointer and
    // is refused here even when the size is 0.
    if (block.data() == nullptr) {
        RaiseError(0, "clsCvLogAudio.SetRecordFormat",
                   "The passed pointer was zero.  Unable to copy the format!");
    }
    if (block.size() < static_cast<size_t>(recordFormatSize_)) {
        RaiseError(vberr::InvalidProcedureCall, "clsCvLogAudio.SetRecordFormat",
                   "The record format block is shorter than RecordFormatSize.");
    }
    try {
        recordFormat_.assign(block.begin(), block.begin() + recordFormatSize_);
    } catch (const std::bad_alloc&) {
        RaiseError(0, "SetRecordFormat",
                   "Unable to alloc " + std::to_string(recordFormatSize_) + " bytes of memory");
    }
    wfxRecord_ = WaveFormatEx::Read(recordFormat_);
}

// Keeps the write format in two forms: the raw block, which goes into the fmt chunk and to the
// codecs, and the parsed header wfxWrite_, from which rates and block sizes are read. The flush
// length of the record buffer is derived here too, so dBufLenSecs has to be set before this call
// to count in it.
void clsCvLogAudio::SetWriteFormat(std::span<const uint8_t> block) {
    if (block.data() == nullptr) {
        RaiseError(0, "clsCvLogAudio.SetWriteFormat",
                   "The passed pointer was zero.  Unable to copy the format!");
    }
    const WaveFormatEx header = WaveFormatEx::Read(block);
    if (block.size() < platform::kWaveFormatHeaderSize) {
        RaiseError(vberr::InvalidProcedureCall, "clsCvLogAudio.SetWriteFormat",
                   "The write format block is shorter than a format header.");
    }
    if (header.cbSize > kMaxCbSize) {
        RaiseError(vberr::Overflow, "clsCvLogAudio.SetWriteFormat");
    }
    // The whole format goes into the file, so the block must hold it.
    const size_t length = platform::kWaveFormatHeaderSize + header.cbSize;
    // Both the announced size and the block itself must cover header and codec bytes; a format
    // with a cbSize of 2 needs two bytes more than the bare header.
    if (static_cast<size_t>(writeFormatSize_) < length || block.size() < length) {
        RaiseError(vberr::InvalidProcedureCall, "clsCvLogAudio.SetWriteFormat",
                   "The write format block is shorter than its header and codec bytes.");
    }
    try {
        writeFormat_.assign(static_cast<size_t>(writeFormatSize_), 0);
    } catch (const std::bad_alloc&) {
        RaiseError(0, "WriteFormat(Let)",
                   "Unable to alloc " + std::to_string(writeFormatSize_) + " bytes of memory");
    }
    // Only header and codec bytes are copied. If the announced size is larger, the rest of
    // writeFormat_ stays zero and WriteFormatBlock leaves it out.
    std::copy_n(block.begin(), length, writeFormat_.begin());
    wfxWrite_ = header;
    if (events_ != nullptr) {
        // The owner changes the value only if it answers; otherwise the former multiple stays in
        // force.
        events_->GetBufferReturnMultiple(bufferReturnMultiple_);
    }
    // At least one buffer length, so that the record buffer can hold a hand-over.
    const int16_t multiple = std::max<int16_t>(bufferReturnMultiple_, 1);
    // With a multiple of 4, half a second per buffer and 16000 bytes a second, this is 32000
    // bytes. A multiple of 0 counts as 1 and gives 8000.
    totalRecordBufferLength_ = CLng(multiple * bufLenSecs_ * wfxWrite_.nAvgBytesPerSec);
}

// Copies no more than the destination holds and returns the number of bytes copied, so a short
// destination gets a cut format. The two getters below work the same way.
size_t clsCvLogAudio::GetRecordFormat(std::span<uint8_t> dest) const {
    const size_t n = std::min(dest.size(), recordFormat_.size());
    std::copy_n(recordFormat_.begin(), n, dest.begin());
    return n;
}

size_t clsCvLogAudio::GetWriteFormat(std::span<uint8_t> dest) const {
    const size_t n = std::min(dest.size(), writeFormat_.size());
    std::copy_n(writeFormat_.begin(), n, dest.begin());
    return n;
}

size_t clsCvLogAudio::GetArchiveFormat(std::span<uint8_t> dest) const {
    const size_t n = std::min(dest.size(), archiveFormat_.size());
    std::copy_n(archiveFormat_.begin(), n, dest.begin());
    return n;
}

// The view points into writeFormat_ and holds only until the format is set again. The smaller
// length keeps it inside the vector when no format has been set yet.
std::span<const uint8_t> clsCvLogAudio::WriteFormatBlock() const {
    const size_t length =
        std::min(writeFormat_.size(), platform::kWaveFormatHeaderSize + wfxWrite_.cbSize);
    return std::span<const uint8_t>(writeFormat_).first(length);
}

// ---- Reporting --------------------------------------------------------------------------------

void clsCvLogAudio::Report(int32_t number, const std::string& source,
                           const std::string& description) {
    // The description is part of the key and usually names the path, so the same failure on
    // another file counts as a new condition.
    const std::string key = std::to_string(number) + "|" + source + "|" + description;
    // Traced before the repeat check, so that each occurrence leaves a line even when the owner is
    // not told again.
    TraceLog(source + ": " + description, 1);
    if (destroying_ || !reported_.insert(key).second) {
        return;  // a condition already reported since the last success
    }
    error_.LoadInfo(number, source, description, {}, 0);
    if (events_ != nullptr) {
        events_->NonFatalError(error_);
    }
}

// ---- Opening ----------------------------------------------------------------------------------

int32_t clsCvLogAudio::OpenAudioFile(const std::string& path, int32_t mode) {
    if (mode != 0 && mode != 1) {
        return 0;
    }
    if (mode_ != Mode::Idle) {
        // A second open would leave the file in hand unfinished.
        Report(2, mode == 1 ? kOpenWrite : kOpenRead,
               std::string("Failed to Open file:") + kCrLf + path);
        return mmr::Allocated;
    }
    return mode == 1 ? OpenWriteFile(path) : OpenReadFile(path);
}

// Moves a recording aside so that its name becomes free. OpenWriteFile uses it before recording
// and MoveToWavName before naming. A result of 0 means the name can be taken; the move itself is
// still reported, because a file has changed its name.
int32_t clsCvLogAudio::KeepExistingFile(const std::string& path, const std::string& source) {
    // Not a segment name, so it is never taken for the segment, yet it keeps the hour's letters
    // and so the hour's retention.
    std::string kept;
    const int err = KeepAside(path, kept);
    if (err == 0) {
        Report(vberr::FileAlreadyExists, source,
               "Existing audio file kept: " + path + " is now " + kept);
        return 0;
    }
    Report(1, source, std::string("Cannot keep the existing audio file:") + kCrLf + path);
    return err == EEXIST ? vberr::FileAlreadyExists : ErrnoToVbError(err);
}

// Gives the recording in hand another final name while audio goes on being written. The temporary
// file moves only when the new name lies in another folder. When nothing is being written, or the
// name is unchanged, this does nothing and returns 0.
int32_t clsCvLogAudio::NameForSegment(const std::string& path) {
    if (mode_ != Mode::Writing || path == audioFileName_) {
        return 0;
    }
    const std::string folder = GetFolderFromPath(path);
    if (folder != GetFolderFromPath(recordedFileName_)) {
        if (const int32_t rc = MoveTemporaryFile(folder)) {
            return rc;
        }
    }
    // The new name is taken only after the move has succeeded; a failed move leaves the old name
    // and the old folder in force.
    audioFileName_ = path;
    WriteNote(kRename);
    return 0;
}

int32_t clsCvLogAudio::MoveTemporaryFile(const std::string& folder) {
    // A note names a segment file of its own day folder, so the file moves to its segment's day.
    const std::string moved = MakeTempFileName(folder, "WAV");
    if (moved.empty()) {
        Report(2, kRename, std::string("Failed to Open file:") + kCrLf + folder);
        return kNoMultimediaFile;
    }
    // The file takes the place of the name reserved for it in one step.
    if (::rename(recordedFileName_.c_str(), moved.c_str()) != 0) {
        // Read before the reserved name is removed, since that call may change errno.
        const int32_t number = ErrnoToVbError(errno);
        ::unlink(moved.c_str());
        Report(number, kRename,
               std::string("Cannot rename the temporary file:") + kCrLf + recordedFileName_ +
                   kCrLf + "to:" + kCrLf + moved);
        return number;
    }
    // The old note would name a file that is no longer there. NameForSegment writes a fresh one as
    // soon as this returns.
    RemoveSegmentNote(recordedFileName_);
    recordedFileName_ = moved;
    return 0;
}

// Works in a fixed order: free the final name, reserve and create a temporary file, write its
// note, write the RIFF, fmt and fact chunks, open the data chunk, then open the streams and size
// the buffers. The data chunk stays open while audio is appended and gets its size only in
// FinishHeader. From the header onwards, a step that returns a failure goes through AbandonFile,
// so that no half-made file remains.
int32_t clsCvLogAudio::OpenWriteFile(const std::string& path) {
    audioFileName_ = path;
    recordedFileName_.clear();
    // A length above 0 is a recording to be kept, 0 is an empty file to be deleted, and a negative
    // length matches neither branch.
    const double existing = GetFileLength(path);
    if (existing > 0) {
        // A recording of that name (a repeated hour, a restart) is never deleted.
        if (const int32_t rc = KeepExistingFile(path, kOpenWrite)) {
            return rc;
        }
    } else if (existing == 0 && ::unlink(path.c_str()) != 0) {
        const int32_t number = ErrnoToVbError(errno);
        Report(1, kOpenWrite, std::string("Cannot delete audio file:") + kCrLf + path);
        return number;
    }

    const std::string folder = GetFolderFromPath(path);
    // The temporary file lies in the folder of the final name, so naming it at close needs no move
    // between folders.
    recordedFileName_ = MakeTempFileName(folder, "WAV");
    if (recordedFileName_.empty()) {
        Report(2, kOpenWrite, std::string("Failed to Open file:") + kCrLf + folder);
        return kNoMultimediaFile;
    }
    // The reservation gives way to a file created exclusively and opened at once.
    if (::unlink(recordedFileName_.c_str()) != 0) {
        const int32_t number = ErrnoToVbError(errno);
        Report(1, kOpenWrite,
               std::string("Cannot delete temporary file:") + kCrLf + recordedFileName_);
        return number;
    }
    if (riff::RiffFile::Open(recordedFileName_, riff::OpenMode::CreateNew, file_) != 0) {
        Report(2, kOpenWrite, std::string("Failed to Open file:") + kCrLf + recordedFileName_);
        return kNoMultimediaFile;
    }
    if (platform::LockFileExclusive(file_->fd()) != 0) {
        // Recording goes on without the lock, so this is only traced.
        TraceLog("OpenWriteFile: no advisory lock on " + recordedFileName_, 1);
    }
    // A new file begins with no run-start mark; its note names the segment, should the program
    // end before the file gets its name.
    continuesRun_ = false;
    runStartNoted_ = false;
    WriteNote(kOpenWrite);
    // Descriptor 0 is a valid file, so the handle is one higher and 0 can stand for no file.
    handle_ = file_->fd() + 1;
    mode_ = Mode::Writing;
    dataSize_ = 0;
    pcmBytesEncoded_ = 0;
    waitForDisk_ = false;
    lastWriteError_ = 0;
    waitingElsewhere_ = 0.0;
    droppedBytes_ = 0;
    mpegFrames_ = {};
    if (platform::wavetag::IsMpeg(wfxWrite_.wFormatTag)) {
        // For other formats the geometry keeps its empty value, which switches off frame counting
        // and the run-start mark.
        platform::acm::GetMpegFrameGeometry(WriteFormatBlock(), mpegFrames_.geometry);
    }
    boundReported_ = false;
    paddedFrames_ = 0;

    // The one way out for header steps that fail: the first argument goes into the report, the
    // last back to the caller.
    const auto fail = [this](int32_t number, const std::string& description, int32_t rc) {
        Report(number, kOpenWrite, description);
        AbandonFile();
        return rc;
    };
    file_->Seek(0, riff::SeekOrigin::Begin);
    // Kept as a member, like dataChunk_ below, because FinishHeader must ascend from the same
    // chunks to fill in their sizes.
    riffChunk_ = {};
    riffChunk_.fccType = riff::FourCC("WAVE");
    if (const int32_t rc = file_->CreateChunk(riffChunk_, riff::kCreateRiff)) {
        return fail(4, "Unable to Create the RIFF Chunk!", rc);
    }
    riff::ChunkInfo fmt;
    fmt.ckid = riff::FourCC("fmt ");
    if (const int32_t rc = file_->CreateChunk(fmt, 0)) {
        return fail(4, "Unable to Create the fmt Chunk!", rc);
    }
    const std::span<const uint8_t> format = WriteFormatBlock();
    const auto length = static_cast<int32_t>(format.size());
    if (format.size() < platform::kWaveFormatHeaderSize ||
        file_->Write(format.data(), length) != length) {
        return fail(kWriteError, "Unable to Create the fmt Chunk!", kNoMultimediaFile);
    }
    if (const int32_t rc = file_->Ascend(fmt)) {
        return fail(5, "Failed to Ascend from the fmt chunk", rc);
    }
    riff::ChunkInfo fact;
    fact.ckid = riff::FourCC("fact");
    if (const int32_t rc = file_->CreateChunk(fact, 0)) {
        return fail(4, "Unable to Create the fact Chunk!", rc);
    }
    uint8_t unknownCount[4];
    // Holds the place of the sample count, which is not known until the close. FinishHeader
    // overwrites these four bytes, so a file that was never finished still shows this value.
    platform::PutLE32(unknownCount, 0xFFFFFFFFu);
    if (file_->Write(unknownCount, 4) != 4) {
        return fail(6, "Failed to write Fact data", kNoMultimediaFile);
    }
    if (const int32_t rc = file_->Ascend(fact)) {
        return fail(5, "Failed to Ascend from fact chunk", rc);
    }
    dataChunk_ = {};
    dataChunk_.ckid = riff::FourCC("data");
    if (const int32_t rc = file_->CreateChunk(dataChunk_, 0)) {
        return fail(4, "Unable to Create the data chunk", rc);
    }

    // Only finds the PCM format between the record and write formats; no stream is open yet, so
    // AbandonFile is enough here.
    if (const int32_t rc = InitialiseCompression()) {
        Report(3, "clsCvLogAudio.InitialiseCompression",
               "acmFormatSuggest returned the error: " + std::to_string(rc));
        AbandonFile();
        return rc;
    }
    if (const int32_t rc = OpenWriteStreams()) {
        // Audio that cannot be encoded must not reach the file unconverted.
        Report(rc, "clsCvLogAudio.InitialiseWriteCompression", MMText(rc));
        // The record stream may already be open when the compressor fails, and AbandonFile does
        // not touch streams.
        TerminateCompression();
        AbandonFile();
        return rc;
    }
    // Comes after the streams, because the piece limit is taken from their buffer sizes.
    AllocBuffers();
    Succeeded();
    return 0;
}

// Leaves the file at the first byte of its audio, with the format parsed and a decoding stream
// open where the codec allows one. Failures after the open go through CloseReading, so that the
// object is idle again and can be used for another file.
int32_t clsCvLogAudio::OpenReadFile(const std::string& path) {
    if (GetFileLength(path) <= 0) {
        // Nothing is opened for a length of 0 or less, yet the result is 0. mode_ stays Idle, and
        // ReadAudioData then gives no bytes.
        return 0;
    }
    audioFileName_ = path;
    // No temporary file belongs to a file being read.
    recordedFileName_.clear();
    // Read only: a file being read is never changed.
    if (riff::RiffFile::Open(path, riff::OpenMode::Read, file_) != 0) {
        Report(2, kOpenRead, std::string("Failed to Open file:") + kCrLf + path);
        return kNoMultimediaFile;
    }
    handle_ = file_->fd() + 1;
    mode_ = Mode::Reading;
    const auto fail = [this](int32_t number, const std::string& description, int32_t rc) {
        Report(number, kOpenRead, description);
        CloseReading();
        return rc;
    };
    file_->Seek(0, riff::SeekOrigin::Begin);
    riffChunk_ = {};
    riffChunk_.fccType = riff::FourCC("WAVE");
    if (const int32_t rc = file_->Descend(riffChunk_, nullptr, riff::kFindRiff)) {
        return fail(4, "Unable to Create the RIFF Chunk!", rc);
    }
    // Files of other programs may hold chunks before the format: it is searched for.
    fmtChunk_ = {};
    fmtChunk_.ckid = riff::FourCC("fmt ");
    if (const int32_t rc = file_->Descend(fmtChunk_, &riffChunk_, riff::kFindChunk)) {
        return fail(4, "Unable to Create the fmt Chunk!", rc);
    }
    // The size is unsigned in the file but is handed to Read as a signed number, so it is checked
    // before the cast.
    if (fmtChunk_.cksize > static_cast<uint32_t>(INT32_MAX)) {
        return fail(kWriteError, "Unable to Create the fmt Chunk!", kNoMultimediaFile);
    }
    writeFormatSize_ = static_cast<int32_t>(fmtChunk_.cksize);
    try {
        // A plain PCM file may have a fmt chunk of only 16 bytes. The buffer is still at least one
        // full header long, so the absent cbSize reads as 0.
        writeFormat_.assign(std::max<size_t>(fmtChunk_.cksize, platform::kWaveFormatHeaderSize), 0);
    } catch (const std::bad_alloc&) {
        CloseReading();
        return mmr::NoMem;
    }
    if (file_->Read(writeFormat_.data(), writeFormatSize_) != writeFormatSize_) {
        return fail(kWriteError, "Unable to Create the fmt Chunk!", kNoMultimediaFile);
    }
    wfxWrite_ = WaveFormatEx::Read(writeFormat_);
    if (const int32_t rc = file_->Ascend(fmtChunk_)) {
        return fail(5, "Failed to Ascend from the fmt chunk", rc);
    }
    dataChunk_ = {};
    dataChunk_.ckid = riff::FourCC("data");
    if (const int32_t rc = file_->Descend(dataChunk_, &riffChunk_, riff::kFindChunk)) {
        return fail(4, "Unable to Create the data chunk", rc);
    }
    // A chunk of 3 GB is shown as 2147483647 bytes, because the size is kept as a signed 32-bit
    // number.
    dataSize_ = static_cast<int32_t>(std::min<uint32_t>(dataChunk_.cksize, INT32_MAX));
    if (const int32_t rc = InitialiseCompression()) {
        // Closed before raising, or the object would stay in Reading mode with the file open.
        CloseReading();
        RaiseError(3, "clsCvLogAudio.InitialiseCompression",
                   "acmFormatSuggest returned the error: " + std::to_string(rc));
    }
    if (const int32_t rc =
            OpenStream(DeCompressWriteAudio, WriteFormatBlock(), wfxWritePcm_.Bytes())) {
        // Reading goes on; converting towards an archive format will refuse.
        Report(rc, "clsCvLogAudio.InitialiseReadCompression", MMText(rc));
    }
    AllocBuffers();
    Succeeded();
    return 0;
}

// ---- Streams ----------------------------------------------------------------------------------

int32_t clsCvLogAudio::StreamSourceSize(const WaveFormatEx& source) const {
    // Half a second of audio at 176400 bytes a second gives a source buffer of 88200 bytes.
    return CLng(bufLenSecs_ * source.nAvgBytesPerSec);
}

int32_t clsCvLogAudio::OpenStream(StreamInfo& info, std::span<const uint8_t> from,
                                  std::span<const uint8_t> to) {
    info.ShowErrors = false;
    info.SourceBufferSize = StreamSourceSize(WaveFormatEx::Read(from));
    return OpenConversionStream(info, from, to);
}

// Asks the codec layer for a PCM format with the channels and rate of the write format. This
// wfxWritePcm_ is the meeting point of the streams: recorded audio is converted to it and then
// compressed, and a file being read is decoded to it. The opening of the streams therefore has to
// follow this call.
int32_t clsCvLogAudio::InitialiseCompression() {
    std::vector<uint8_t> pcm = PcmRequest(wfxWrite_);
    const int32_t rc = platform::acm::FormatSuggest(WriteFormatBlock(), pcm,
                                                    platform::acm::kSuggestTagChannelsRate);
    wfxWritePcm_ = WaveFormatEx::Read(pcm);
    return rc;
}

int32_t clsCvLogAudio::OpenWriteStreams() {
    const std::vector<uint8_t> pcm = wfxWritePcm_.Bytes();
    // Without a record format there is nothing to convert from, and the record stream stays
    // closed.
    if (recordFormatSize_ > 0) {
        if (const int32_t rc = OpenStream(ConvertRecordToWriteAudio, recordFormat_, pcm)) {
            return rc;
        }
    }
    if (const int32_t rc = OpenStream(CompressWriteAudio, pcm, WriteFormatBlock())) {
        return rc;
    }
    // Not needed for writing; a codec without a decoder still records.
    if (const int32_t rc = OpenStream(DeCompressWriteAudio, WriteFormatBlock(), pcm)) {
        TraceLog("InitialiseWriteCompression: no decompression stream, rc = " + std::to_string(rc),
                 5);
    }
    return 0;
}

// Raises when no PCM format is found but returns a code when a stream cannot be opened;
// OpenWriteFile instead calls the two steps itself, so that it can remove its file on either
// failure. InitialiseReadCompression splits its failures the same way.
int32_t clsCvLogAudio::InitialiseWriteCompression() {
    if (const int32_t rc = InitialiseCompression()) {
        RaiseError(3, "clsCvLogAudio.InitialiseCompression",
                   "acmFormatSuggest returned the error: " + std::to_string(rc));
    }
    return OpenWriteStreams();
}

int32_t clsCvLogAudio::InitialiseReadCompression() {
    if (const int32_t rc = InitialiseCompression()) {
        RaiseError(3, "clsCvLogAudio.InitialiseCompression",
                   "acmFormatSuggest returned the error: " + std::to_string(rc));
    }
    return OpenStream(DeCompressWriteAudio, WriteFormatBlock(), wfxWritePcm_.Bytes());
}

// Closes the streams without asking for what they still hold; DrainStreams is the path that
// collects it.
void clsCvLogAudio::TerminateCompression() {
    CloseConversionStream(ConvertRecordToWriteAudio);
    CloseConversionStream(CompressWriteAudio);
    CloseConversionStream(DeCompressWriteAudio);
}

// Prepares the way from a file opened for reading to an archive format: decode to the file's PCM,
// then convert to the PCM format that suits the archive codec. It needs the decoding stream and
// wfxWritePcm_ left by OpenReadFile, so the file has to be open first. ArchiveAudioBuffer does the
// work afterwards.
int32_t clsCvLogAudio::InitialiseArchiveCompression(std::span<const uint8_t> format) {
    if (platform::FormatBlockLength(format) == 0) {
        return mmr::InvalidParam;
    }
    TerminateArchiveCompression();  // a second call starts afresh
    try {
        archiveFormat_.assign(format.begin(), format.end());
    } catch (const std::bad_alloc&) {
        return mmr::NoMem;
    }
    wfxArchive_ = WaveFormatEx::Read(archiveFormat_);
    std::vector<uint8_t> pcm = PcmRequest(wfxArchive_);
    if (const int32_t rc = platform::acm::FormatSuggest(archiveFormat_, pcm,
                                                        platform::acm::kSuggestTagChannelsRate)) {
        return rc;
    }
    wfxArchivePcm_ = WaveFormatEx::Read(pcm);
    if (!IsOpen(DeCompressWriteAudio)) {
        // Without decoding, the file's bytes would pass on as if they were PCM.
        return mmr::NotPossible;
    }
    if (const int32_t rc = OpenStream(ConvertWriteToArchive, wfxWritePcm_.Bytes(), pcm)) {
        return rc;
    }
    const int32_t rc = OpenStream(CompressArchiveAudio, pcm, archiveFormat_);
    // Room for a piece decoded and converted in place.
    const size_t room = static_cast<size_t>(std::max<int32_t>(
        CLng(bufLenSecs_ * std::max(wfxWritePcm_.nAvgBytesPerSec, wfxArchivePcm_.nAvgBytesPerSec) *
             2.0),
        0));
    // Only ever grown here, since the buffer may already be larger from the opening of the file.
    if (tempBuffer_.size() < room) {
        tempBuffer_.assign(room, 0);
    }
    // Output left over from an earlier conversion must not run into this one.
    archiveCarry_.clear();
    return rc;
}

void clsCvLogAudio::TerminateArchiveCompression() {
    CloseConversionStream(ConvertWriteToArchive);
    CloseConversionStream(CompressArchiveAudio);
    archiveFormat_.clear();
    archiveCarry_.clear();
}

// Converts the first byteCount bytes of the buffer in place and returns how many converted bytes
// it now holds, in the PCM form of the archive; the archive codec is not applied here. Output that
// does not fit is kept for the next call. If a buffer of 1000 bytes yields 1200, the call returns
// 1000 and the other 200 come first next time. A call with a byteCount of 0 fetches what is left.
int32_t clsCvLogAudio::ArchiveAudioBuffer(std::span<uint8_t> buffer, int32_t byteCount) {
    if (byteCount < 0 || static_cast<size_t>(byteCount) > buffer.size()) {
        return -1;
    }
    // Both vectors keep their room from call to call: a file is converted without a fresh
    // buffer per call.
    std::vector<uint8_t>& out = archiveOut_;
    out.assign(archiveCarry_.begin(), archiveCarry_.end());
    // Half the buffer is left free, because a piece can grow when it is decoded in place.
    int32_t limit = static_cast<int32_t>(tempBuffer_.size() / 2);
    for (const StreamInfo* s : {&DeCompressWriteAudio, &ConvertWriteToArchive}) {
        if (IsOpen(*s)) {
            limit = std::min(limit, Half(*s));
        }
    }
    // A limit of 0 would never move the loop forward.
    limit = std::max(limit, 1);
    for (int32_t at = 0; at < byteCount;) {
        const int32_t piece = std::min(limit, byteCount - at);
        if (tempBuffer_.size() < static_cast<size_t>(piece)) {
            tempBuffer_.assign(static_cast<size_t>(piece), 0);
        }
        std::copy_n(buffer.begin() + at, piece, tempBuffer_.begin());
        int32_t n = piece;
        // The call replaces the piece in tempBuffer_ by its converted form and sets n to the new
        // length, which is what the next stream takes.
        int32_t rc = UseConversionStream(DeCompressWriteAudio, tempBuffer_, n);
        if (rc == 0) {
            rc = UseConversionStream(ConvertWriteToArchive, tempBuffer_, n);
        }
        if (rc != 0) {
            Report(rc, "clsCvLogAudio.ArchiveAudioBuffer", MMText(rc));
            // A piece that fails adds nothing to the output, and the loop goes on with the next
            // one.
            n = 0;
        }
        out.insert(out.end(), tempBuffer_.begin(), tempBuffer_.begin() + n);
        at += piece;
    }
    const size_t fits = std::min(out.size(), buffer.size());
    std::copy_n(out.begin(), fits, buffer.begin());
    archiveCarry_.assign(out.begin() + static_cast<std::ptrdiff_t>(fits), out.end());
    return static_cast<int32_t>(fits);
}

// ---- Buffers ----------------------------------------------------------------------------------

void clsCvLogAudio::AllocBuffers() {
    recordBuffer_.clear();
    // The buffer holds twice one buffer length of the wider format: half a second at 176400 bytes
    // a second gives 176400 bytes.
    const double widest = std::max(wfxRecord_.nAvgBytesPerSec, wfxWritePcm_.nAvgBytesPerSec);
    const int32_t conversion = std::max(CLng(bufLenSecs_ * widest * 2.0), 0);
    try {
        // Every piece is copied in before it is converted: the buffer is not filled beforehand,
        // so that only the pages a file's pieces use are ever touched.
        tempBuffer_.clear();
        // A failure here does not stop the opening: WriteAudioData sees the empty buffer and tries
        // again to allocate one.
        tempBuffer_.resize(static_cast<size_t>(conversion));
    } catch (const std::bad_alloc&) {
        tempBuffer_.clear();
        Report(0, kWriteData,
               "Could not allocate " + std::to_string(conversion) +
                   " bytes for the conversion buffer");
    }
    try {
        // Twice the flush length is also the least that WaitingLimit allows to wait, so normal use
        // needs no further growth.
        recordBuffer_.reserve(static_cast<size_t>(std::max(totalRecordBufferLength_, 0)) * 2);
    } catch (const std::bad_alloc&) {
        RaiseError(kAllocError, "clsLog.AllocBuffer", "Couldn't allocate record buffer");
    }
    buffersAllocated_ = true;
    pieceEnds_.clear();
    // Comes last, because the limit starts from the size of tempBuffer_.
    FixPieceLimit();
}

void clsCvLogAudio::FixPieceLimit() {
    // The most one conversion call takes: what every stream of the chain accepts.
    pieceLimit_ = static_cast<int32_t>(tempBuffer_.size());
    // When the formats agree ConvertPiece bypasses this stream, so its size must not narrow the
    // pieces.
    if (FormatsDiffer(wfxRecord_, wfxWrite_) && IsOpen(ConvertRecordToWriteAudio)) {
        pieceLimit_ = std::min(pieceLimit_, Half(ConvertRecordToWriteAudio));
    }
    // With a buffer of 176400 bytes and a compressor source of 88200, a piece is at most 44100
    // bytes.
    if (IsOpen(CompressWriteAudio)) {
        pieceLimit_ = std::min(pieceLimit_, Half(CompressWriteAudio));
    }
    // WriteAudioData steps through its input by this amount and would never end at 0.
    pieceLimit_ = std::max(pieceLimit_, 1);
}

void clsCvLogAudio::FreeBuffers() {
    recordBuffer_ = {};
    pieceEnds_ = {};
    buffersAllocated_ = false;
    // A length set while the buffers were in use takes effect now; a negative value means that
    // none is pending.
    if (pendingBufLenSecs_ >= 0.0) {
        bufLenSecs_ = pendingBufLenSecs_;
        pendingBufLenSecs_ = -1.0;
    }
    tempBuffer_ = {};
}

// ---- Writing ----------------------------------------------------------------------------------

int32_t clsCvLogAudio::QueryState() {
    if (!file_ || file_->fd() < 0) {
        return mmr::InvalidHandle;
    }
    ClearMMIOInfo(ioState_);
    ioState_.lDiskOffset = static_cast<int32_t>(std::min<int64_t>(file_->Position(), INT32_MAX));
    ioState_.hmmio = handle_;
    return 0;
}

// Writes the whole record buffer in one go. True means that nothing waits any longer, also when
// there was nothing to write. On false the file ends at a whole unit of audio and the rest stays
// at the front of the buffer, so a later call simply goes on from there. The argument grows only
// by bytes that stay in the file.
bool clsCvLogAudio::WriteWaiting(int32_t& written) {
    if (recordBuffer_.empty()) {
        return true;
    }
    const int64_t before = file_->Position();
    const auto count = static_cast<int32_t>(recordBuffer_.size());
    if (file_->Write(recordBuffer_.data(), count) == count) {
        CountMpegFrames(std::span<const uint8_t>(recordBuffer_).first(recordBuffer_.size()));
        written += count;
        recordBuffer_.clear();
        pieceEnds_.clear();
        return true;
    }
    // Kept for WaitsForRoom, which decides from it whether waiting makes sense.
    lastWriteError_ = file_->LastError();
    // Only whole sample frames or codec blocks stay in the file (MPEG frames, of no fixed size,
    // end where a converted piece ends): a torn one is cut off again and waits with the rest.
    const auto done = static_cast<size_t>(std::max<int64_t>(file_->Position() - before, 0));
    size_t kept = done;
    if (platform::wavetag::IsMpeg(wfxWrite_.wFormatTag)) {
        // With piece ends at 400, 900 and 1300 and 1000 bytes written, the last whole piece ends
        // at 900. If not even the first piece is complete, nothing is kept.
        const auto whole = std::upper_bound(pieceEnds_.begin(), pieceEnds_.end(), done);
        kept = whole == pieceEnds_.begin() ? 0 : *(whole - 1);
    } else if (wfxWrite_.nBlockAlign > 1) {
        // With blocks of 256 bytes and 1000 bytes written, 768 are kept.
        kept = done / wfxWrite_.nBlockAlign * wfxWrite_.nBlockAlign;
    }
    if (kept < done) {
        if (::ftruncate(file_->fd(), before + static_cast<int64_t>(kept)) != 0) {
            TraceLog("WriteAudioData: a torn piece could not be cut off the file", 1);
        }
        // Done even when the cut has failed: the next write then starts over the torn bytes and
        // not after them.
        file_->Seek(before + static_cast<int64_t>(kept), riff::SeekOrigin::Begin);
    }
    // Only what stays in the file is counted; the torn part is counted when it is written again.
    CountMpegFrames(std::span<const uint8_t>(recordBuffer_).first(kept));
    recordBuffer_.erase(recordBuffer_.begin(),
                        recordBuffer_.begin() + static_cast<std::ptrdiff_t>(kept));
    pieceEnds_.erase(pieceEnds_.begin(),
                     std::upper_bound(pieceEnds_.begin(), pieceEnds_.end(), kept));
    for (size_t& end : pieceEnds_) {
        // The ends are offsets into the buffer, so they move with its front: after 900 bytes are
        // removed, the end at 1300 becomes 400.
        end -= kept;
    }
    written += static_cast<int32_t>(kept);
    return false;
}

// The 60 seconds are shared with audio that waits outside this file. With 20 seconds waiting
// elsewhere and 16000 bytes a second, 640000 bytes may wait here. The result never falls below
// twice the flush length, so ordinary buffering goes on even when the share is used up.
size_t clsCvLogAudio::WaitingLimit() const {
    const double share = std::max(kWaitBoundSecs - waitingElsewhere_, 0.0);
    const double bytes = share * wfxWrite_.nAvgBytesPerSec;
    const size_t normal = static_cast<size_t>(std::max(totalRecordBufferLength_, 0)) * 2;
    return std::max(normal, static_cast<size_t>(bytes));
}

double clsCvLogAudio::SecondsWaiting() const {
    if (wfxWrite_.nAvgBytesPerSec == 0) {
        return 0.0;
    }
    return static_cast<double>(recordBuffer_.size()) / wfxWrite_.nAvgBytesPerSec;
}

// True only after ContinueIn has set waitForDisk_ and the last failed write met a full disk.
// Before that, a close that cannot write drops the rest instead of staying open.
bool clsCvLogAudio::WaitsForRoom() const {
    // Only a full disk may make room again: a file that refuses to grow is never waited for.
    return waitForDisk_ && platform::riff::IsDiskFull(lastWriteError_);
}

bool clsCvLogAudio::WaitingForDisk() const {
    return mode_ == Mode::Writing && !recordBuffer_.empty() && WaitsForRoom();
}

// Tries again to write what is waiting, without new audio. True means that nothing is left; false
// covers both a disk that still refuses and a file that is not being written.
bool clsCvLogAudio::WriteWaitingAudio() {
    if (mode_ != Mode::Writing || QueryState() != 0) {
        return false;
    }
    int32_t written = 0;
    return WriteWaiting(written);
}

void clsCvLogAudio::DropNewAudio(int32_t n) {
    // The count goes on for every dropped piece, but the bound is reported once until
    // ReportDropped has given the total.
    droppedBytes_ += static_cast<uint64_t>(n);
    if (!boundReported_) {
        boundReported_ = true;
        Report(kWriteError, kWriteData,
               "More than " + SecondsText(kWaitBoundSecs) +
                   " seconds of audio wait for the disk: newer audio is dropped until it can be "
                   "written:" +
                   kCrLf + audioFileName_);
    }
}

void clsCvLogAudio::DropWaiting() {
    // Adds to the same count as DropNewAudio, so one report covers both kinds of loss.
    droppedBytes_ += recordBuffer_.size();
    recordBuffer_.clear();
    pieceEnds_.clear();
    paddedFrames_ = 0;  // the padded last block was among them
}

// Tells the owner how much was lost once writing works again or the file is closed: 32000 bytes at
// 16000 a second are reported as 2.0 seconds. Clearing the count and the flag lets a later outage
// be reported anew.
void clsCvLogAudio::ReportDropped(const std::string& source) {
    if (droppedBytes_ == 0 || wfxWrite_.nAvgBytesPerSec == 0) {
        return;
    }
    const double seconds = static_cast<double>(droppedBytes_) / wfxWrite_.nAvgBytesPerSec;
    droppedBytes_ = 0;
    boundReported_ = false;
    Report(kWriteError, source,
           SecondsText(seconds) +
               " seconds of audio could not be written and were dropped:" + kCrLf + audioFileName_);
}

// A write that fails still returns 0, because the audio is only waiting and the caller can go on
// buffering. A nonzero result means that the file itself cannot be used.
int32_t clsCvLogAudio::FlushRecordBuffer(int32_t& written) {
    if (const int32_t rc = QueryState()) {
        Report(0, kWriteData, kNoWaveInfo);
        return rc;
    }
    if (!WriteWaiting(written)) {
        // Kept for the next attempt: the bytes that did not reach the disk stay buffered.
        Report(kWriteError, kWriteData, "Failed to write data");
        return 0;
    }
    Succeeded();
    ReportDropped(kWriteData);
    if (const int32_t state = QueryState()) {
        Report(0, kWriteData, kNoWaveInfo);
        return state;
    }
    return 0;
}

// Gathers converted audio and flushes before an addition that would pass the flush length. With a
// length of 32000 bytes, 30000 waiting and 4000 new, the 30000 are written first and the 4000
// start the buffer again. If that write fails, the new bytes join the waiting ones up to
// WaitingLimit.
int32_t clsCvLogAudio::BufferConverted(const uint8_t* data, int32_t n, int32_t& written) {
    if (n <= 0) {
        return 0;
    }
    const size_t current = recordBuffer_.size();
    if (current > 0 &&
        current + static_cast<size_t>(n) > static_cast<size_t>(totalRecordBufferLength_)) {
        if (const int32_t rc = FlushRecordBuffer(written)) {
            return rc;  // these bytes are lost; what was buffered stays
        }
    }
    // An empty buffer accepts a piece of any size, so a piece larger than the limit is not refused
    // for ever.
    if (!recordBuffer_.empty() && recordBuffer_.size() + static_cast<size_t>(n) > WaitingLimit()) {
        DropNewAudio(n);
        return 0;
    }
    try {
        recordBuffer_.insert(recordBuffer_.end(), data, data + n);
    } catch (const std::bad_alloc&) {
        DropNewAudio(n);
        return 0;
    }
    // WriteWaiting needs these ends to cut an MPEG file at a converted piece after a short write.
    pieceEnds_.push_back(recordBuffer_.size());
    return 0;
}

// Converts one piece inside tempBuffer_ and returns the length of the result there, or -1 after
// reporting a failure. The piece must not be longer than tempBuffer_; WriteAudioData sees to that
// through pieceLimit_. The result can be 0 bytes while a codec still gathers input, and
// BufferConverted then does nothing.
int32_t clsCvLogAudio::ConvertPiece(std::span<const uint8_t> piece) {
    std::copy(piece.begin(), piece.end(), tempBuffer_.begin());
    int32_t n = static_cast<int32_t>(piece.size());
    if (FormatsDiffer(wfxRecord_, wfxWrite_)) {
        if (const int32_t rc = UseConversionStream(ConvertRecordToWriteAudio, tempBuffer_, n)) {
            Report(rc, kWriteData, MMText(rc));
            return -1;
        }
    }
    if (IsOpen(CompressWriteAudio)) {
        // Also the sign by which ContinueIn sees that a file's compressor has not been used yet.
        pcmBytesEncoded_ += static_cast<uint64_t>(n);
    }
    if (const int32_t rc = UseConversionStream(CompressWriteAudio, tempBuffer_, n)) {
        Report(rc, kWriteData, MMText(rc));
        return -1;
    }
    return n;
}

// Returns the bytes that reached the file during this call, not the bytes taken. Many calls return
// 0 because their audio is only buffered, and one that triggers a flush returns the size of what
// had gathered before. A negative piece result skips that piece alone, so one bad conversion does
// not stop the recording.
int32_t clsCvLogAudio::WriteAudioData(std::span<const uint8_t> audio) {
    if (mode_ != Mode::Writing || !file_) {
        Report(0, kWriteData, kNoWaveInfo);
        return mmr::InvalidHandle;
    }
    if (tempBuffer_.empty()) {
        const size_t size = std::max<size_t>(static_cast<size_t>(pieceLimit_), 1);
        try {
            tempBuffer_.assign(size, 0);
        } catch (const std::bad_alloc&) {
            Report(
                0, kWriteData,
                "Could not allocate " + std::to_string(size) + " bytes for the conversion buffer");
            return 0;
        }
    }
    // Comes before any audio is converted, so the note carries the mark by the time the first
    // frames can reach the file.
    NoteRunStart();
    int32_t written = 0;
    for (size_t at = 0; at < audio.size();) {
        const size_t piece = std::min(audio.size() - at, static_cast<size_t>(pieceLimit_));
        const int32_t n = ConvertPiece(audio.subspan(at, piece));
        at += piece;
        if (n < 0) {
            continue;  // reported; the piece could not be converted
        }
        if (const int32_t rc = BufferConverted(tempBuffer_.data(), n, written)) {
            return rc;
        }
    }
    return written;
}

// Ends the write chain in the order in which audio flows. The record converter is closed first,
// its tail passes through the compressor, and only then is the compressor closed for its own last
// block. The other way round, the tail would have no compressor left to go through. The results go
// into the record buffer; CloseWriting puts them on disk.
int32_t clsCvLogAudio::DrainStreams() {
    int32_t written = 0;
    std::vector<uint8_t> tail;
    if (IsOpen(ConvertRecordToWriteAudio)) {
        if (const int32_t rc = CloseConversionStream(ConvertRecordToWriteAudio, tail)) {
            Report(rc, kClose, MMText(rc));
        }
    }
    // Reached after ContinueIn has handed the compressor on, and when a close is repeated after
    // waiting for the disk. In the second case the tail is empty and nothing is added.
    if (!IsOpen(CompressWriteAudio)) {
        return BufferConverted(tail.data(), static_cast<int32_t>(tail.size()), written);
    }
    const size_t limit = std::max<size_t>(
        1, std::min(tempBuffer_.size(), static_cast<size_t>(Half(CompressWriteAudio))));
    for (size_t at = 0; at < tail.size() && !tempBuffer_.empty();) {
        const size_t piece = std::min(tail.size() - at, limit);
        std::copy_n(tail.begin() + static_cast<std::ptrdiff_t>(at), piece, tempBuffer_.begin());
        int32_t n = static_cast<int32_t>(piece);
        pcmBytesEncoded_ += piece;
        at += piece;
        if (const int32_t rc = UseConversionStream(CompressWriteAudio, tempBuffer_, n)) {
            Report(rc, kClose, MMText(rc));
            continue;
        }
        if (const int32_t rc = BufferConverted(tempBuffer_.data(), n, written)) {
            return rc;
        }
    }
    // The codec's last block, padded with silence, and whatever it still holds.
    const uint32_t perBlock = SamplesPerBlock(WriteFormatBlock(), wfxWrite_);
    const uint32_t frameBytes = std::max<uint16_t>(wfxWritePcm_.nBlockAlign, 1);
    // Read before the stream is closed, while the bytes it has not yet encoded can still be seen.
    // 4800 waiting bytes of 16-bit stereo are 1200 frames.
    const uint32_t tailFrames = static_cast<uint32_t>(CompressWriteAudio.BufferUsed) / frameBytes;
    // With 505 samples to a block, 1200 frames leave 190 in the last one, so 315 frames of silence
    // complete it. SampleCount takes them off again.
    paddedFrames_ =
        perBlock > 0 && tailFrames % perBlock != 0 ? perBlock - tailFrames % perBlock : 0;
    std::vector<uint8_t> last;
    if (const int32_t rc = CloseConversionStream(CompressWriteAudio, last)) {
        Report(rc, kClose, MMText(rc));
    }
    return BufferConverted(last.data(), static_cast<int32_t>(last.size()), written);
}

// Hands the running codec over to the file of the next segment, so that the audio goes on across
// the boundary without a padded block or a fresh encoder start. The formats must match and the
// next file must not have taken audio yet. The owner still closes this file afterwards.
void clsCvLogAudio::ContinueIn(clsCvLogAudio& next) {
    if (mode_ != Mode::Writing) {
        return;
    }
    // Set even when the streams are not handed over: from now on this file may stay open at its
    // close until a full disk takes the rest.
    waitForDisk_ = true;
    // The failures this file reported go on in the next one: one report for the whole outage.
    next.reported_.insert(reported_.begin(), reported_.end());
    // Untouched means that the file still stands at the start of its data chunk, with nothing
    // buffered and nothing encoded.
    const bool untouched = next.mode_ == Mode::Writing && next.file_ &&
                           next.file_->Position() == next.dataChunk_.dwDataOffset &&
                           next.recordBuffer_.empty() && next.pcmBytesEncoded_ == 0;
    if (!untouched || !IsOpen(CompressWriteAudio) || next.recordFormat_ != recordFormat_ ||
        !std::ranges::equal(next.WriteFormatBlock(), WriteFormatBlock())) {
        return;  // this file ends its stream: its last block is completed at its close
    }
    // The next file's own streams have converted nothing: they give way to this file's.
    std::swap(ConvertRecordToWriteAudio, next.ConvertRecordToWriteAudio);
    std::swap(CompressWriteAudio, next.CompressWriteAudio);
    // The encoder delay lies in the file that began the run, so the next one writes no run-start
    // mark and subtracts no delay from its sample count.
    next.continuesRun_ = true;
    // After the swap these are the unused streams of the next file. With them closed, DrainStreams
    // finds nothing to pad here.
    CloseConversionStream(ConvertRecordToWriteAudio);
    CloseConversionStream(CompressWriteAudio);
    // Its limit was worked out from the streams it has just given away.
    next.FixPieceLimit();
}

// Two results come back and are treated apart: the note beside the temporary file, and the record
// that its day folder holds such files. A failure of either does not stop the recording.
void clsCvLogAudio::WriteNote(const std::string& source) {
    const SegmentNoteResult result =
        WriteSegmentNote(recordedFileName_, audioFileName_, WriteFormatBlock());
    if (result.note != 0) {
        // Reported once for the folder, not for every segment.
        Report(ErrnoToVbError(result.note), source,
               std::string("Cannot write the segment notes in:") + kCrLf +
                   GetFolderFromPath(recordedFileName_));
    } else if (runStartNoted_) {
        // A note written anew for a file already under way keeps its run-start mark.
        runStartNoted_ = false;
        // NoteRunStart returns at once while the flag is set, which is why it was cleared just
        // before.
        NoteRunStart();
    }
    if (result.record == 0) {
        if (events_ != nullptr) {
            events_->DayRecorded();
        }
        return;
    }
    // The owner says it once for the outage; the next start reads every day folder.
    const std::string description =
        std::string("Cannot write the record of the temporary days:") + kCrLf + result.recordPath;
    TraceLog(source + ": " + description, 1);
    error_.LoadInfo(ErrnoToVbError(result.record), source, description, {}, 0);
    if (events_ != nullptr) {
        events_->DayRecordFailed(error_);
    }
}

// Marks the segment's note where the encoder's delay lies at the front of the file. That holds
// only for a format with such a delay and for a file that begins its own run; the flag keeps it to
// once per note.
void clsCvLogAudio::NoteRunStart() {
    if (runStartNoted_ || continuesRun_ || mpegFrames_.geometry.encoderDelay == 0) {
        return;
    }
    // Set before the attempt, so that a failing mark is not tried again with every buffer.
    runStartNoted_ = true;
    // Without the mark a recovered file counts the delay as audio: worth a trace, not a report.
    if (const int err = MarkSegmentNoteRunStart(recordedFileName_)) {
        TraceLog(
            "Cannot mark the note of " + recordedFileName_ + " (error " + std::to_string(err) + ")",
            1);
    }
}

// Walks the frame chain of the bytes that stay in the file. A frame may be split between two
// writes, so the place is kept from call to call: toCome is what remains of the current frame, and
// header with have is a header read in part. The bytes must therefore come in file order, each of
// them once, as WriteWaiting passes them.
void clsCvLogAudio::CountMpegFrames(std::span<const uint8_t> bytes) {
    MpegFrameCount& c = mpegFrames_;
    if (c.geometry.samplesPerFrame == 0) {
        return;  // not MPEG
    }
    for (size_t at = 0; at < bytes.size();) {
        if (c.toCome > 0) {
            // Skips the rest of the frame, but no further than the bytes at hand; what is missing
            // is skipped in the next call.
            const size_t step =
                static_cast<size_t>(std::min<uint64_t>(c.toCome, bytes.size() - at));
            at += step;
            c.toCome -= step;
            continue;
        }
        c.header[c.have++] = bytes[at++];
        if (c.have < c.header.size()) {
            continue;
        }
        const platform::acm::MpegFrame frame = platform::acm::MpegFrameOfHeader(c.header.data());
        if (frame.bytes < c.header.size()) {
            // No frame begins here: the next byte may begin one.
            c.header = {c.header[1], c.header[2], c.header[3], 0};
            // Three bytes of the shifted header are already known, so a single new byte completes
            // the next try.
            c.have = c.header.size() - 1;
            continue;
        }
        c.have = 0;
        ++c.frames;
        // A frame of 417 bytes whose 4 header bytes have been read leaves 413 to skip.
        c.toCome = frame.bytes - c.header.size();
    }
}

uint32_t clsCvLogAudio::MpegSampleCount() const {
    // The samples of the frames in the file, less the encoder's delay at the start of a run.
    const platform::acm::MpegFrameGeometry& geometry = mpegFrames_.geometry;
    const uint64_t samples = mpegFrames_.frames * geometry.samplesPerFrame;
    const uint64_t delay = continuesRun_ ? 0 : geometry.encoderDelay;
    // 100 frames of 1152 samples with a delay of 1105 give 114095. The inner minimum keeps the
    // result at 0 when the delay is larger than the whole count.
    return static_cast<uint32_t>(
        std::min<uint64_t>(samples - std::min(samples, delay), UINT32_MAX));
}

// Chooses the way of counting by format: frames for MPEG, whole blocks for block codecs, and the
// byte rate for the rest. It relies on dataSize_, so FinishHeader sets that from the finished data
// chunk first.
uint32_t clsCvLogAudio::SampleCount() const {
    if (platform::wavetag::IsMpeg(wfxWrite_.wFormatTag)) {
        // A byte rate cannot give an MPEG file's sample count: its frames do.
        return MpegSampleCount();
    }
    const uint32_t perBlock = SamplesPerBlock(WriteFormatBlock(), wfxWrite_);
    if (perBlock > 0 && wfxWrite_.nBlockAlign > 0) {
        // The samples of the whole blocks in the file, less the silence that completed the last.
        const uint64_t blocks = static_cast<uint32_t>(dataSize_) / wfxWrite_.nBlockAlign;
        // 10 blocks of 505 samples make 5050; with 315 frames of padding the count is 4735.
        const uint64_t samples = blocks * perBlock;
        return static_cast<uint32_t>(
            std::min<uint64_t>(samples - std::min<uint64_t>(samples, paddedFrames_), UINT32_MAX));
    }
    if (wfxWrite_.nAvgBytesPerSec == 0) {
        return 0;
    }
    // 352800 bytes at 176400 bytes a second and 44100 samples a second give 88200.
    const double count = RoundHalfEven(static_cast<double>(dataSize_) / wfxWrite_.nAvgBytesPerSec *
                                       wfxWrite_.nSamplesPerSec);
    return static_cast<uint32_t>(std::clamp(count, 0.0, 4294967295.0));
}

// Closes the chunks from the inside out, then goes back to the start and puts the real sample
// count over the one written at the open. The data chunk has to be left before the RIFF chunk that
// contains it, and both before the search for the fact chunk.
int32_t clsCvLogAudio::FinishHeader() {
    if (const int32_t rc = file_->Ascend(dataChunk_)) {
        Report(5, kClose, "Unable to Ascend from the data chunk");
        return rc;
    }
    // From here on the size is what the file really holds, and MoveToWavName decides by it whether
    // the segment is empty.
    dataSize_ = static_cast<int32_t>(std::min<uint32_t>(dataChunk_.cksize, INT32_MAX));
    if (const int32_t rc = file_->Ascend(riffChunk_)) {
        Report(5, kClose, "Unable to Ascend from the RIFF chunk");
        return rc;
    }
    file_->Seek(0, riff::SeekOrigin::Begin);
    riff::ChunkInfo wave;
    wave.fccType = riff::FourCC("WAVE");
    if (const int32_t rc = file_->Descend(wave, nullptr, riff::kFindRiff)) {
        Report(5, kClose, "Unable to descend to the wave chunk");
        return rc;
    }
    riff::ChunkInfo fmt;
    fmt.ckid = riff::FourCC("fmt ");
    // Trouble with the fmt chunk is reported but does not end the work, because the count can
    // still go into the fact chunk.
    if (file_->Descend(fmt, &wave, riff::kFindChunk) != 0) {
        Report(5, kClose, "Unable to descend to the fmt chunk");
    } else if (file_->Ascend(fmt) != 0) {
        Report(5, kClose, "Failed to Ascend from the fmt chunk");
    }
    riff::ChunkInfo fact;
    fact.ckid = riff::FourCC("fact");
    if (const int32_t rc = file_->Descend(fact, &wave, riff::kFindChunk)) {
        Report(5, kClose, "Unable to descend to the fact chunk");
        return rc;
    }
    uint8_t count[4];
    platform::PutLE32(count, SampleCount());
    if (file_->Write(count, 4) != 4) {
        Report(6, kClose, "Failed write to the fact chunk");
        return mmr::CannotWrite;
    }
    if (const int32_t rc = file_->Ascend(fact)) {
        Report(5, kClose, "Failed to Ascend from the fact chunk");
        return rc;
    }
    return 0;
}

// Decides what becomes of the finished temporary file: an empty one is deleted together with its
// note, any other takes the segment's name. A missing file is no failure in the empty case, since
// the aim is that none remains.
int32_t clsCvLogAudio::MoveToWavName() {
    if (dataSize_ == 0) {
        // An empty segment leaves no file.
        if (::unlink(recordedFileName_.c_str()) != 0 && errno != ENOENT) {
            const int32_t number = ErrnoToVbError(errno);
            Report(1, kClose,
                   std::string("Cannot delete temporary file:") + kCrLf + recordedFileName_);
            return number;
        }
        RemoveSegmentNote(recordedFileName_);
        return 0;
    }
    const double existing = GetFileLength(audioFileName_);
    if (existing > 0) {
        // A file of the WAV name that appeared while the segment was recorded is kept too.
        if (const int32_t rc = KeepExistingFile(audioFileName_, kClose)) {
            // The name is still taken, so the audio stays in its temporary file and the owner
            // learns where it is.
            SegmentNotNamedYet();
            return rc;
        }
    } else if (existing == 0) {
        ::unlink(audioFileName_.c_str());
    }
    // At this point a file that held audio under the final name has been moved aside.
    return NameOrDefer();
}

// Names the file through its open descriptor as well as its path, which is what allows audio to be
// linked back after its temporary name was removed. That case is reported but counts as a success.
// Any other failure leaves the temporary file to the owner through SegmentNotNamedYet.
int32_t clsCvLogAudio::NameOrDefer() {
    SegmentNaming how = SegmentNaming::Renamed;
    const int err = NameSegmentFile(file_->fd(), recordedFileName_, audioFileName_, how);
    if (err == 0) {
        if (how == SegmentNaming::LinkedBack) {
            Report(vberr::PathNotFound, kClose,
                   std::string("The temporary file was removed while it was written; its "
                               "audio is kept as:") +
                       kCrLf + audioFileName_);
        }
        return 0;
    }
    const int32_t number = ErrnoToVbError(err);
    Report(number, kClose,
           std::string("Cannot rename the temporary file:") + kCrLf + recordedFileName_ + kCrLf +
               "to:" + kCrLf + audioFileName_);
    SegmentNotNamedYet();
    return number;
}

// Gives the owner both names and a descriptor of its own, which stays open when CloseWriting
// closes this one just afterwards.
void clsCvLogAudio::SegmentNotNamedYet() {
    // A copy of the descriptor, so the file stays reachable should its folder go too.
    UnnamedSegment segment(recordedFileName_, audioFileName_,
                           ::fcntl(file_->fd(), F_DUPFD_CLOEXEC, 0));
    if (events_ != nullptr && !destroying_) {
        events_->SegmentNotNamed(segment);
    }
}

// Finishes the segment in steps that depend on each other: drain the codecs, write what waits,
// complete the header, force the data to disk, name the file, and only then close it. An early
// return leaves mode_ at Writing with the file in hand, so CloseAudioFile can be called again and
// goes on from there. Only the end of the method makes the object idle.
int32_t clsCvLogAudio::CloseWriting() {
    if (const int32_t rc = DrainStreams()) {
        return rc;
    }
    if (const int32_t rc = QueryState()) {
        Report(0, kClose, kNoWaveInfo);
        return rc;
    }
    int32_t written = 0;
    if (!WriteWaiting(written)) {
        // Nothing is lost on this way out: the buffer is kept, and the drained streams add nothing
        // more when the close is repeated.
        if (WaitsForRoom() && !destroying_) {
            // Stays open with its audio until the disk takes it; the failed write was reported.
            TraceLog(kClose + ": the disk takes nothing yet: " + recordedFileName_, 1);
            return mmr::CannotWrite;
        }
        Report(0, kClose, kNoWaveInfo);
        // The file is then finished with the audio that did reach the disk, which is better than
        // leaving it without a complete header.
        DropWaiting();
    } else if (written > 0) {
        if (const int32_t rc = QueryState()) {
            Report(0, kClose, kNoWaveInfo);
            return rc;
        }
    }
    // Follows DropWaiting, so the total includes what was dropped at this close.
    ReportDropped(kClose);
    if (const int32_t rc = QueryState()) {
        Report(0, kClose, "Unable to get wave information");
        return rc;
    }
    if (const int32_t rc = FinishHeader()) {
        return rc;
    }
    // The segment is the legal record: on the disk before it takes its name.
    ::fdatasync(file_->fd());
    // Named while the file is open: one whose folder was removed meanwhile is linked back.
    const int32_t rc = recordedFileName_.empty() ? 0 : MoveToWavName();
    // A failed naming does not keep the file open; its code is held in rc and returned once
    // everything has been released.
    if (const int32_t closed = file_->Close()) {
        Report(3, kClose, "Failed to Close Audio file");
        return closed;
    }
    file_.reset();
    handle_ = 0;
    mode_ = Mode::Idle;
    TerminateCompression();
    FreeBuffers();
    // A segment that did not get its name is no success, so the reported conditions stay in force.
    if (rc == 0) {
        Succeeded();
    }
    return rc;
}

// Ends reading and also cleans up after an OpenReadFile that failed part of the way; the file on
// disk is left as it is.
void clsCvLogAudio::CloseReading() {
    if (file_) {
        file_->Close();
        file_.reset();
    }
    handle_ = 0;
    mode_ = Mode::Idle;
    TerminateCompression();
    FreeBuffers();
}

// Leaves the streams alone: OpenWriteFile closes them itself at the one step where some may be
// open.
void clsCvLogAudio::AbandonFile() {
    // A file that could not be set up is removed at once rather than left half made.
    if (file_) {
        file_->Close();
        file_.reset();
    }
    if (!recordedFileName_.empty()) {
        ::unlink(recordedFileName_.c_str());
        RemoveSegmentNote(recordedFileName_);
    }
    handle_ = 0;
    mode_ = Mode::Idle;
}

// Only a file that is open can give 0. For a recording, a nonzero result may mean that it is still
// open and must be closed again later, which the handle shows.
int32_t clsCvLogAudio::CloseAudioFile() {
    switch (mode_) {
        case Mode::Writing:
            return CloseWriting();
        case Mode::Reading:
            CloseReading();
            return 0;
        case Mode::Idle:
            break;
    }
    // Copy passes on the handle but not the mode, so closing a copy cannot close the file of the
    // original.
    if (handle_ != 0) {
        return mmr::InvalidHandle;  // a copy: the file is not its own
    }
    // Nothing open (a failed attempt): the streams and buffers go.
    TerminateCompression();
    FreeBuffers();
    return mmr::InvalidHandle;
}

// ---- Reading ----------------------------------------------------------------------------------

int32_t clsCvLogAudio::ReadAudioData(std::span<uint8_t> buffer) {
    // With no file open the result is 0 bytes, the same as at the end of a file; FileError tells a
    // failed read apart while the file is open.
    if (!file_) {
        return 0;
    }
    const auto count = static_cast<int32_t>(std::min<size_t>(buffer.size(), INT32_MAX));
    return file_->Read(buffer.data(), count);
}

int clsCvLogAudio::FileError() const {
    return file_ ? file_->LastError() : 0;
}

// An open file gives its live position. A copy has no file of its own and gives the position from
// the moment it was made, and without any file the result is -1.
int32_t clsCvLogAudio::lFilePos() const {
    if (file_) {
        return static_cast<int32_t>(std::min<int64_t>(file_->Position(), INT32_MAX));
    }
    return handle_ != 0 ? ioState_.lDiskOffset : -1;
}

// Makes a description of the file and not a second user of it: names, handle, chunks and position
// are taken over, while formats, streams and buffers are not. The copy stays in Idle mode, so its
// destruction neither finishes nor renames the recording.
std::unique_ptr<clsCvLogAudio> clsCvLogAudio::Copy() const {
    auto copy = std::make_unique<clsCvLogAudio>();
    copy->audioFileName_ = audioFileName_;
    copy->recordedFileName_ = recordedFileName_;
    copy->handle_ = handle_;
    copy->riffChunk_ = riffChunk_;
    copy->dataChunk_ = dataChunk_;
    copy->ioState_ = ioState_;
    // Taken from the live position, since ioState_ may date from the last QueryState.
    copy->ioState_.lDiskOffset = lFilePos();
    copy->ioState_.hmmio = handle_;
    return copy;
}

}  // namespace corvane
