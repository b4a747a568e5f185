// The WAV file of one recording segment: converts, buffers and writes a segment's audio into a
// temporary file that becomes the segment's WAV file when closed; reads such files and converts
// their audio towards an archive format.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "common/MultimediaAPI.h"
#include "common/clsQVErr.h"
#include "logengine/SegmentRecovery.h"
#include "platform/acm.h"
#include "platform/memorypolicy.h"
#include "platform/riff.h"
#include "platform/waveformat.h"

namespace corvane {

// Events of clsCvLogAudio, raised synchronously on the caller's thread.
class clsCvLogAudioEvents {
  public:
    virtual ~clsCvLogAudioEvents() = default;
    // A failure reported without stopping the caller; the same object is refilled every time.
    virtual void NonFatalError(clsQVErr& /*oWarning*/) {}
    // The owner fills in how many buffer lengths are gathered before a disk write.
    virtual void GetBufferReturnMultiple(int16_t& /*lBufferReturnMultiple*/) {}
    // A closed segment file that could not take its segment name: the owner may move it out and
    // try again later. One left here keeps its temporary name and its note, for the recovery at
    // the log's next start.
    virtual void SegmentNotNamed(UnnamedSegment& /*segment*/) {}
    // The log's record of the day folders that hold temporary files could not take the day of a
    // new file (reported as a NonFatalError unless the owner says otherwise), or did not fail.
    virtual void DayRecordFailed(clsQVErr& oWarning) { NonFatalError(oWarning); }
    virtual void DayRecorded() {}
};

class clsCvLogAudio {
  public:
    explicit clsCvLogAudio(clsCvLogAudioEvents* events = nullptr);
    // Closes a file it still has open (the steps of CloseAudioFile, without events).
    ~clsCvLogAudio();
    clsCvLogAudio(const clsCvLogAudio&) = delete;
    clsCvLogAudio& operator=(const clsCvLogAudio&) = delete;

    void SetEvents(clsCvLogAudioEvents* events) { events_ = events; }

    // The segment's WAV path (writing) or the file being read.
    const std::string& AudioFileName() const { return audioFileName_; }
    // The temporary file being written; empty when reading.
    const std::string& RecordedFileName() const { return recordedFileName_; }
    // Non-zero while a file is open (also in a copy, which does not own the file).
    int32_t hAudioFile() const { return handle_; }

    // Seconds of one hand-over of captured audio; sizes the buffers and streams. A value set while
    // the buffers exist waits until they are freed (when the file is closed).
    double dBufLenSecs() const { return bufLenSecs_; }
    void setdBufLenSecs(double seconds);

    // The format blocks. A size must be set before its Set call; a negative size raises error 2.
    int32_t RecordFormatSize() const { return recordFormatSize_; }
    void setRecordFormatSize(int32_t size);
    int32_t WriteFormatSize() const { return writeFormatSize_; }
    void setWriteFormatSize(int32_t size);
    // Takes a copy of RecordFormatSize bytes of the block (a null block raises error 0; a block
    // shorter than the size raises Invalid procedure call).
    void SetRecordFormat(std::span<const uint8_t> block);
    // Takes a copy of the write format and fixes the flush threshold; raises
    // GetBufferReturnMultiple. The block must hold 18 + cbSize bytes and cbSize may not exceed
    // 32749 (Overflow).
    void SetWriteFormat(std::span<const uint8_t> block);
    // Each copies the held block (at most dest.size() bytes) and gives the count copied.
    size_t GetRecordFormat(std::span<uint8_t> dest) const;
    size_t GetWriteFormat(std::span<uint8_t> dest) const;
    size_t GetArchiveFormat(std::span<uint8_t> dest) const;

    // The 18-byte headers: record, write, the PCM decoded from the write format, the archive PCM
    // and the archive format.
    platform::WaveFormatEx GetRecordWaveFormat() const { return wfxRecord_; }
    platform::WaveFormatEx GetWriteWaveFormat() const { return wfxWrite_; }
    platform::WaveFormatEx GetWritePcmFormat() const { return wfxWritePcm_; }
    platform::WaveFormatEx GetArchivePcmFormat() const { return wfxArchivePcm_; }
    platform::WaveFormatEx GetArchiveWaveFormat() const { return wfxArchive_; }

    // Mode 1 opens the path for writing (through a temporary file beside it), mode 0 for reading;
    // any other mode does nothing. 0 on success, else the failing code (reported through
    // NonFatalError). Reading a missing or empty file opens nothing and gives 0.
    int32_t OpenAudioFile(const std::string& path, int32_t mode);

    // Before its first audio, the file being written takes the name of another segment: the WAV
    // path it gets at its close and its note; a path in another folder moves the temporary file
    // there. 0, or the failing code (reported) with the file's name unchanged.
    int32_t NameForSegment(const std::string& path);

    // Converts one hand-over from the record format to the write format and buffers it; the
    // buffer goes to disk in pieces of at least the flush threshold. Returns the bytes written to
    // disk in this call (0 when nothing was), or the code of a failed state query.
    int32_t WriteAudioData(std::span<const uint8_t> audio);

    // Writing: converts what the codecs still hold (padded with silence to a whole block), writes
    // it and the buffer, completes the header and renames the temporary file to the WAV name (an
    // empty segment leaves no file). Reading: closes the file and changes nothing. 0 or the
    // failing code; a failure is reported. A writer that waits for the disk (setWaitForDisk) and
    // cannot write its buffered audio stays open with it and gives the code; a later call tries
    // again. One that does not wait drops what cannot be written and reports how much.
    int32_t CloseAudioFile();

    // At a segment switch: the conversion streams, with the samples they still hold, go on in
    // `next` (opened for the following segment in the same formats, no audio taken yet), so that
    // the two files join sample for sample; and this file's close waits for the disk.
    void ContinueIn(clsCvLogAudio& next);
    void setWaitForDisk(bool wait) { waitForDisk_ = wait; }
    // Open, waiting for a full disk to take the audio buffered for it. A file whose last write
    // failed otherwise (a file-size limit) waits for nothing: its close drops that audio.
    bool WaitingForDisk() const;
    // Tries to write the audio buffered for the disk: true when none waits any more.
    bool WriteWaitingAudio();
    // Seconds of audio buffered for the disk.
    double SecondsWaiting() const;
    // Seconds that other files of the log hold for the disk: they count against this file's
    // share of the bound of audio held in memory.
    void setSecondsWaitingElsewhere(double seconds) { waitingElsewhere_ = seconds; }

    // Up to buffer.size() bytes from the current position: the count read, 0 at the end of the
    // file or with no file open, -1 on a read error.
    int32_t ReadAudioData(std::span<uint8_t> buffer);
    // The system's error number of the open file's last failed read or write; 0 for none.
    int FileError() const;
    // The position in the open file, -1 when none.
    int32_t lFilePos() const;
    // The data chunk's size (while writing: 0 until the file is closed).
    int32_t lDataSize() const { return dataSize_; }

    // The conversion streams. Initialise*Compression raise error 3 when no PCM format can be
    // suggested for the file's format, and return 0 or the code of a stream that did not open.
    int32_t InitialiseWriteCompression();
    int32_t InitialiseReadCompression();
    void TerminateCompression();

    // Prepares conversion from the file's format to `format` (a whole format block): 0 when
    // ready. Needs a file opened for reading whose format could be decoded.
    int32_t InitialiseArchiveCompression(std::span<const uint8_t> format);
    void TerminateArchiveCompression();
    // Converts the first `byteCount` bytes of `buffer`, in the file's format, in place to the
    // archive PCM format; returns the count now at the start of the buffer (never more than
    // buffer.size(): the rest comes first in the next call), or -1 when the count exceeds the
    // buffer.
    int32_t ArchiveAudioBuffer(std::span<uint8_t> buffer, int32_t byteCount);

    // A new object with the same file names, handle, chunk records and file state but no
    // formats, buffers or streams. It does not own the file: it neither writes nor closes it.
    std::unique_ptr<clsCvLogAudio> Copy() const;

  private:
    enum class Mode { Idle, Writing, Reading };

    int32_t OpenWriteFile(const std::string& path);
    int32_t OpenReadFile(const std::string& path);
    int32_t InitialiseCompression();
    int32_t OpenWriteStreams();
    void AllocBuffers();
    void FreeBuffers();

    int32_t QueryState();
    int32_t MoveTemporaryFile(const std::string& folder);
    int32_t KeepExistingFile(const std::string& path, const std::string& source);
    int32_t ConvertPiece(std::span<const uint8_t> piece);
    int32_t BufferConverted(const uint8_t* data, int32_t n, int32_t& written);
    int32_t FlushRecordBuffer(int32_t& written);
    bool WriteWaiting(int32_t& written);
    bool WaitsForRoom() const;
    size_t WaitingLimit() const;
    void DropNewAudio(int32_t n);
    void DropWaiting();
    void ReportDropped(const std::string& source);
    void FixPieceLimit();
    int32_t DrainStreams();
    int32_t CloseWriting();
    int32_t FinishHeader();
    int32_t MoveToWavName();
    int32_t NameOrDefer();
    void SegmentNotNamedYet();
    void CloseReading();
    void AbandonFile();
    void ReleaseAll();
    uint32_t SampleCount() const;
    // Writes the note that names the file's segment and format, and reports what failed as
    // `source`.
    void WriteNote(const std::string& source);
    // Tells the note, at the first audio of an MPEG file that begins a run, that its frames hold
    // the encoder's delay.
    void NoteRunStart();
    void CountMpegFrames(std::span<const uint8_t> bytes);
    uint32_t MpegSampleCount() const;
    int32_t StreamSourceSize(const platform::WaveFormatEx& source) const;
    int32_t OpenStream(StreamInfo& info, std::span<const uint8_t> from,
                       std::span<const uint8_t> to);
    std::span<const uint8_t> WriteFormatBlock() const;

    // Raises NonFatalError with a refilled error object, once per condition: a condition already
    // reported goes to the trace only, until something succeeds again (a failed open retried on
    // every tick alternates between its steps' failures and says each once).
    void Report(int32_t number, const std::string& source, const std::string& description);
    void Succeeded() { reported_.clear(); }

    clsCvLogAudioEvents* events_;
    bool destroying_ = false;

    StreamInfo ConvertRecordToWriteAudio;
    StreamInfo ConvertWriteToArchive;
    StreamInfo CompressArchiveAudio;
    StreamInfo CompressWriteAudio;
    StreamInfo DeCompressWriteAudio;

    Mode mode_ = Mode::Idle;
    std::unique_ptr<platform::riff::RiffFile> file_;  // null in a copy and when no file is open
    int32_t handle_ = 0;
    std::string recordedFileName_;
    std::string audioFileName_;
    std::vector<uint8_t> recordFormat_;
    int32_t recordFormatSize_ = 0;
    std::vector<uint8_t> writeFormat_;
    int32_t writeFormatSize_ = 0;
    double bufLenSecs_ = 0.0;
    double pendingBufLenSecs_ = -1.0;  // below 0: none waiting
    platform::riff::ChunkInfo riffChunk_;
    platform::riff::ChunkInfo dataChunk_;
    platform::riff::ChunkInfo fmtChunk_;
    MMIOINFO ioState_;
    platform::WaveFormatEx wfxRecord_;
    platform::WaveFormatEx wfxWrite_;
    platform::WaveFormatEx wfxWritePcm_;
    platform::WaveFormatEx wfxArchivePcm_;
    std::vector<uint8_t> archiveFormat_;
    platform::WaveFormatEx wfxArchive_;
    int16_t bufferReturnMultiple_ = 0;
    int32_t totalRecordBufferLength_ = 0;
    int32_t dataSize_ = 0;
    std::vector<uint8_t> recordBuffer_;  // capacity 2 x the flush threshold; size = bytes waiting
    bool buffersAllocated_ = false;
    // The conversion buffer.
    platform::UnfilledBytes tempBuffer_;
    int32_t pieceLimit_ = 0;             // the most bytes one conversion call takes
    std::vector<uint8_t> archiveCarry_;  // archive output that did not fit the caller's buffer
    std::vector<uint8_t> archiveOut_;    // one call's archive output, kept for its room
    uint64_t pcmBytesEncoded_ = 0;       // PCM given to this file's encoder
    std::vector<size_t> pieceEnds_;      // where each converted piece ends in the record buffer
    bool waitForDisk_ = false;
    int lastWriteError_ = 0;  // errno of the last write that failed
    double waitingElsewhere_ = 0.0;
    uint64_t droppedBytes_ = 0;   // dropped since the last report
    bool boundReported_ = false;  // the bound was passed and said so
    // The MPEG frames that begin in the bytes written to the file, read frame by frame.
    struct MpegFrameCount {
        platform::acm::MpegFrameGeometry geometry;  // no samples per frame: not MPEG
        uint64_t frames = 0;
        uint64_t toCome = 0;  // bytes of the frame begun that are still to come
        std::array<uint8_t, 4> header{};
        size_t have = 0;  // bytes of a frame header read
    };
    MpegFrameCount mpegFrames_;
    bool continuesRun_ = false;   // the encoder came from the file before (no delay of its own)
    bool runStartNoted_ = false;  // the note says the file begins a run
    uint32_t paddedFrames_ = 0;   // silence that completed the codec's last block
    clsQVErr error_;
    std::set<std::string> reported_;
};

}  // namespace corvane
