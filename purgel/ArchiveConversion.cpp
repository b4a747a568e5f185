// One WAV file's conversion to its log's archive format: the archive copy written beside it, the
// check of the copy's duration, and the replacement of the WAV by the copy.
#include "purgel/ArchiveConversion.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/FileHelpers.h"
#include "common/ShellFileOps.h"
#include "common/TraceLog.h"
#include "logengine/SegmentRecovery.h"
#include "platform/filelock.h"
#include "platform/filetree.h"
#include "platform/folders.h"
#include "platform/mmresult.h"
#include "platform/rounding.h"
#include "platform/vberr.h"
#include "purgel/HourFiles.h"

namespace corvane {

namespace {

using platform::WaveFormatEx;

constexpr double kConversionSeconds = 4.0;
constexpr int16_t kBufferReturnMultiple = 4;
// Enough for the header of a segment file in any format block.
constexpr size_t kHeaderBytes = 8192;

// Tag, channels, rate and bits decide; the other fields do not.
bool SameArchiveFormat(const WaveFormatEx& a, const WaveFormatEx& b) {
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels &&
           a.nSamplesPerSec == b.nSamplesPerSec && a.wBitsPerSample == b.wBitsPerSample;
}

std::vector<uint8_t> WholeBlock(std::span<const uint8_t> block) {
    const size_t length = platform::FormatBlockLength(block);
    return {block.begin(), block.begin() + static_cast<std::ptrdiff_t>(length)};
}

// The share of the data read, halves to even, 0 to 100; 100 for no data.
int32_t SharePercent(int32_t done, int32_t total) {
    if (total == 0) {
        return 100;
    }
    const double share = RoundHalfEven(static_cast<double>(done) / total * 100.0);
    return static_cast<int32_t>(std::clamp(share, 0.0, 100.0));
}

}  // namespace

bool IsVerifiablyNotWav(const std::string& path) {
    uint8_t head[12] = {};
    const int64_t got = ReadFileBytes(path, head);
    if (got < 0) {
        return false;  // unreadable: nothing is known of it
    }
    return got < 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0;
}

ArchiveConversion::ArchiveConversion(std::string audioFolder, std::string wavName,
                                     std::span<const uint8_t> archiveFormat,
                                     std::span<const uint8_t> recordFormat, ServerLogLine log)
    : folder_(std::move(audioFolder)),
      wavName_(std::move(wavName)),
      arcName_(GetFileTitle(wavName_) + ".arc"),
      archiveFormat_(WholeBlock(archiveFormat)),
      recordFormat_(WholeBlock(recordFormat)),
      log_(std::move(log)) {}

ArchiveConversion::ArchiveConversion(std::string audioFolder, std::string wavName,
                                     std::span<const uint8_t> archiveFormat, ServerLogLine log)
    : ArchiveConversion(std::move(audioFolder), std::move(wavName), archiveFormat, archiveFormat,
                        std::move(log)) {}

ArchiveConversion::~ArchiveConversion() {
    if (converting_) {
        Release();
        DeleteCopy();
    }
}

std::string ArchiveConversion::WavPath() const {
    return platform::JoinPath(folder_, wavName_);
}

std::string ArchiveConversion::ArchivePath() const {
    return platform::JoinPath(folder_, arcName_);
}

void ArchiveConversion::NonFatalError(clsQVErr& oWarning) {
    TraceLog("Archive " + wavName_ + ": " + oWarning.Source + " " +
                 std::to_string(oWarning.Number) + " " + oWarning.Description,
             1);
    if (converting_ && conversionError_ == 0) {
        conversionError_ = oWarning.Number != 0 ? oWarning.Number : -1;
    }
}

void ArchiveConversion::GetBufferReturnMultiple(int16_t& lBufferReturnMultiple) {
    lBufferReturnMultiple = kBufferReturnMultiple;
}

ArchiveOutcome ArchiveConversion::Failed(const std::string& text) {
    Release();
    DeleteCopy();
    log_(text);
    return ArchiveOutcome::KeepDue;
}

ArchiveOutcome ArchiveConversion::Start() {
    const std::string wav = WavPath();
    if (GetFileLength(wav) < 0) {
        return ArchiveOutcome::Done;  // gone since the scan
    }
    if (platform::IsFileInUse(wav)) {
        log_("Cannot delete original audio file (will retry later) " + wavName_ + " " +
             std::to_string(vberr::PermissionDenied));
        return ArchiveOutcome::KeepDue;
    }
    platform::EntryKind kind;
    if (platform::EntryKindOf(ArchivePath(), kind)) {
        const ArchiveOutcome outcome = FinishExistingCopy(kind);
        if (outcome != ArchiveOutcome::Converting) {
            return outcome;
        }
    }
    return Prepare();
}

// A copy left by an earlier pass (the replacement failed, or the pass ended) replaces the WAV only
// when the audio it holds checks out: it may have been cut short since it was written. Only a
// file is such a copy: a link is removed, never read or given the WAV's name; anything else
// stays.
ArchiveOutcome ArchiveConversion::FinishExistingCopy(platform::EntryKind kind) {
    using platform::EntryKind;
    bool checked = false;
    if (kind == EntryKind::File && CopyIsGood(ArchivePath(), checked)) {
        return Replace();
    }
    if ((kind != EntryKind::File && kind != EntryKind::Link) || !DeleteCopy()) {
        log_("Cannot delete audio archive file (will retry later) " + arcName_);
        return ArchiveOutcome::KeepDue;
    }
    return ArchiveOutcome::Converting;
}

ArchiveOutcome ArchiveConversion::Prepare() {
    const std::string wav = WavPath();
    InFile = std::make_unique<clsCvLogAudio>(this);
    InFile->setdBufLenSecs(kConversionSeconds);
    int32_t rc = 0;
    try {
        rc = InFile->OpenAudioFile(wav, 0);
    } catch (const VBError& e) {
        rc = e.Number != 0 ? e.Number : -1;
    }
    if (rc != 0 || InFile->hAudioFile() == 0) {
        Release();
        return Unopened(rc);
    }

    const WaveFormatEx source = InFile->GetWriteWaveFormat();
    if (SameArchiveFormat(source, WaveFormatEx::Read(archiveFormat_))) {
        Release();
        log_("Audio already in Archive Format " + wavName_);
        return ArchiveOutcome::Done;
    }
    const std::string cannot = "Cannot prepare the archive conversion (will retry later) ";
    chunkBytes_ = static_cast<int32_t>(std::min<uint32_t>(source.nAvgBytesPerSec, INT32_MAX));
    if (chunkBytes_ <= 0 || archiveFormat_.empty()) {
        return Failed(cannot + wavName_ + " " + std::to_string(platform::mmr::InvalidParam));
    }
    if ((rc = InFile->InitialiseArchiveCompression(archiveFormat_)) != 0) {
        return Failed(cannot + wavName_ + " " + std::to_string(rc));
    }

    outFile = std::make_unique<clsCvLogAudio>(this);
    outFile->setdBufLenSecs(kConversionSeconds);
    try {
        outFile->setWriteFormatSize(static_cast<int32_t>(archiveFormat_.size()));
        outFile->SetWriteFormat(archiveFormat_);
        rc = outFile->OpenAudioFile(ArchivePath(), 1);
    } catch (const VBError& e) {
        rc = e.Number != 0 ? e.Number : -1;
    }
    if (rc != 0) {
        return Failed(cannot + wavName_ + " " + std::to_string(rc));
    }

    // Two seconds of the wider PCM format: the conversion works in place.
    const uint32_t widest = std::max(InFile->GetArchivePcmFormat().nAvgBytesPerSec,
                                     InFile->GetWritePcmFormat().nAvgBytesPerSec);
    try {
        // Each chunk is read in before it is converted: the buffer is not filled beforehand.
        convertBuffer_.clear();
        convertBuffer_.resize(std::max<size_t>(2ull * widest, static_cast<size_t>(chunkBytes_)));
    } catch (const std::bad_alloc&) {
        return Failed(cannot + wavName_ + " " + std::to_string(vberr::OutOfMemory));
    }
    dataSize_ = InFile->lDataSize();
    bytesRead_ = 0;
    percent_ = SharePercent(0, dataSize_);
    conversionError_ = 0;
    converting_ = true;
    return ArchiveOutcome::Converting;
}

// A file that cannot be opened as a WAV is deleted only when it holds no audio.
ArchiveOutcome ArchiveConversion::Unopened(int32_t rc) {
    const std::string wav = WavPath();
    std::vector<uint8_t> start(kHeaderBytes);
    const int64_t got = ReadFileBytes(wav, start);
    if (got >= 0) {
        start.resize(static_cast<size_t>(got));
        const double length = GetFileLength(wav);
        if (length >= 0 && length <= static_cast<double>(ShortestSegmentHeader())) {
            return DeleteCorrupt();
        }
        if (HasSegmentHeaderForm(start)) {
            return KeepDamaged();
        }
        if (IsVerifiablyNotWav(wav)) {
            // Plainly no segment only when nothing of the log's header form is left in it.
            return SharesHeaderByte(start) ? KeepDamaged() : DeleteCorrupt();
        }
    }
    log_("Cannot open audio file (will retry later) " + wavName_ + " " + std::to_string(rc));
    return ArchiveOutcome::KeepDue;
}

bool ArchiveConversion::HasSegmentHeaderForm(const std::vector<uint8_t>& start) const {
    return FitsSegmentHeader(start, recordFormat_) || FitsSegmentHeader(start, archiveFormat_);
}

bool ArchiveConversion::SharesHeaderByte(const std::vector<uint8_t>& start) const {
    return SharesSegmentHeaderByte(start, recordFormat_) ||
           SharesSegmentHeaderByte(start, archiveFormat_);
}

// A segment whose header alone is damaged: its audio stays, under a name that no later pass takes
// for a WAV to archive (so that it is reported once), yet with its hour's letters, so that it
// goes with its hour.
ArchiveOutcome ArchiveConversion::KeepDamaged() {
    std::string kept;
    if (const int err = KeepAside(WavPath(), kept)) {
        const int32_t number = err == EEXIST ? vberr::FileAlreadyExists : ErrnoToVbError(err);
        log_("Cannot keep the damaged audio file (will retry later) " + wavName_ + " " +
             std::to_string(number));
        return ArchiveOutcome::KeepDue;
    }
    log_("File format info corrupt.  Keeping " + wavName_ + " as " + GetFileNameFromPath(kept));
    return ArchiveOutcome::Done;
}

ArchiveOutcome ArchiveConversion::DeleteCorrupt() {
    const int err = ShellFileDelete(WavPath(), {}, nullptr, false);
    if (err == 0 || err == ENOENT) {
        log_("File format info corrupt.  Killing " + wavName_);
        return ArchiveOutcome::Done;
    }
    log_("Cannot delete Audio File " + wavName_ + " " + std::to_string(ErrnoToVbError(err)));
    return ArchiveOutcome::KeepDue;
}

bool ArchiveConversion::Step(int chunks) {
    if (!converting_) {
        return true;
    }
    for (int k = 1; k <= chunks && bytesRead_ <= dataSize_; ++k) {
        percent_ = SharePercent(bytesRead_, dataSize_);
        int32_t n = dataSize_ - bytesRead_;
        const bool last = n < chunkBytes_;
        if (!last) {
            n = chunkBytes_;
        }
        if (n == 0) {
            return true;
        }
        const int32_t got =
            InFile->ReadAudioData(std::span<uint8_t>(convertBuffer_).first(static_cast<size_t>(n)));
        if (got < 0) {
            readError_ = InFile->FileError() != 0 ? InFile->FileError() : EIO;
            return true;
        }
        if (got == 0) {
            return true;
        }
        const int32_t converted = InFile->ArchiveAudioBuffer(convertBuffer_, got);
        if (converted > 0) {
            outFile->WriteAudioData(
                std::span<const uint8_t>(convertBuffer_).first(static_cast<size_t>(converted)));
        }
        bytesRead_ += got;
        if (last) {
            return true;
        }
    }
    return false;
}

ArchiveOutcome ArchiveConversion::Finish() {
    if (!converting_) {
        return ArchiveOutcome::KeepDue;
    }
    // What the conversion still holds goes into the copy before it is closed.
    for (int32_t n = InFile->ArchiveAudioBuffer(convertBuffer_, 0); n > 0;
         n = InFile->ArchiveAudioBuffer(convertBuffer_, 0)) {
        outFile->WriteAudioData(
            std::span<const uint8_t>(convertBuffer_).first(static_cast<size_t>(n)));
    }
    const int32_t closed = outFile->CloseAudioFile();
    Release();
    if (readError_ != 0) {
        return Failed("Cannot read the audio file (will retry later) " + wavName_ + " " +
                      std::to_string(ErrnoToVbError(readError_)));
    }
    bool checked = false;
    const bool good = closed == 0 && CopyIsGood(ArchivePath(), checked);
    if (good && conversionError_ == 0) {
        return Replace();
    }
    const bool mismatch = closed == 0 && checked && !good;
    if (conversionError_ != 0) {
        // A failed write (a full disk) is named however much audio it kept from the copy.
        Failed("Cannot write the archive audio file (will retry later) " + arcName_ + " " +
               std::to_string(conversionError_));
        return mismatch ? ArchiveOutcome::DurationMismatch : ArchiveOutcome::KeepDue;
    }
    if (mismatch) {
        DeleteCopy();
        return ArchiveOutcome::DurationMismatch;
    }
    return Failed("Cannot check the archive audio file (will retry later) " + arcName_);
}

// `checked`: both durations could be read and the WAV's is above 0, so that they were compared.
bool ArchiveConversion::CopyIsGood(const std::string& copy, bool& checked) const {
    checked = false;
    platform::WaveFormatEx format;
    int32_t dataSize = 0;
    float source = 0.0f;
    float archived = 0.0f;
    if (ReadWaveFileInfo(copy, format, dataSize) != 0 ||
        !SameArchiveFormat(format, WaveFormatEx::Read(archiveFormat_)) ||
        !ReadWaveDuration(WavPath(), source) || !ReadHeldWaveDuration(copy, archived) ||
        source <= 0.0f) {
        return false;
    }
    checked = true;
    return std::fabs(source - archived) <= kDurationTolerance;
}

ArchiveOutcome ArchiveConversion::Replace() {
    const std::string wav = WavPath();
    if (platform::IsFileInUse(wav)) {
        log_("Cannot delete original audio file (will retry later) " + wavName_ + " " +
             std::to_string(vberr::PermissionDenied));
        return ArchiveOutcome::KeepDue;
    }
    // The copy takes the WAV's name in one step, so that one of the two is always there whole.
    if (std::rename(ArchivePath().c_str(), wav.c_str()) != 0) {
        log_("Cannot rename audio archive file with archive audio " + arcName_ + " " +
             std::to_string(ErrnoToVbError(errno)));
        return ArchiveOutcome::KeepDue;
    }
    log_("Archived audio file " + wavName_);
    return ArchiveOutcome::Done;
}

bool ArchiveConversion::DeleteCopy() {
    const int err = ShellFileDelete(ArchivePath(), {}, nullptr, false);
    return err == 0 || err == ENOENT;
}

void ArchiveConversion::Release() {
    outFile.reset();
    if (InFile) {
        InFile->CloseAudioFile();
        InFile.reset();
    }
    convertBuffer_ = {};
    converting_ = false;
}

}  // namespace corvane
