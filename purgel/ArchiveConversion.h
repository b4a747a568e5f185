// One WAV file's conversion to its log's archive format: the archive copy written beside it, the
// check of the copy's duration, and the replacement of the WAV by the copy.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "logengine/clsCvLogAudio.h"
#include "platform/filetree.h"
#include "platform/memorypolicy.h"
#include "purgel/ExpiredFiles.h"

namespace corvane {

// What became of a file: still converting, or done for this pass.
enum class ArchiveOutcome {
    Converting,        // the files and the buffer are held; call Step until it says finished
    Done,              // archived, already in the archive format, deleted as corrupt, or gone
    KeepDue,           // failed with a server-log line; the hour stays due
    DurationMismatch,  // the copy's duration differs; copy deleted, the server is to be told
};

class ArchiveConversion : public clsCvLogAudioEvents {
  public:
    // Copies may differ from their source by this many seconds.
    static constexpr float kDurationTolerance = 0.5f;

    // The WAV file `wavName` in `audioFolder`, to be converted to `archiveFormat` (a whole format
    // block); `recordFormat` is the block the log records in (its segments have the header of
    // one of the two); lines go to `log`.
    ArchiveConversion(std::string audioFolder, std::string wavName,
                      std::span<const uint8_t> archiveFormat, std::span<const uint8_t> recordFormat,
                      ServerLogLine log);
    // A log that records in its archive format.
    ArchiveConversion(std::string audioFolder, std::string wavName,
                      std::span<const uint8_t> archiveFormat, ServerLogLine log);
    // Abandons a conversion still running: its partial copy is deleted, the WAV stays.
    ~ArchiveConversion() override;
    ArchiveConversion(const ArchiveConversion&) = delete;
    ArchiveConversion& operator=(const ArchiveConversion&) = delete;

    const std::string& ArchiveFileName() const { return arcName_; }
    std::string WavPath() const;
    std::string ArchivePath() const;

    // Starting a file: a copy already beside the WAV is checked and finished, or deleted and
    // made again; a WAV in the archive format is left alone. A file that cannot be opened is
    // deleted as corrupt only when it holds no audio: no longer than a header, or verifiably no
    // WAV with no byte of the log's header form; one whose first bytes fit the log's header form,
    // or a file verifiably no WAV that keeps some of its bytes (a damaged header with audio
    // behind it), is kept aside under a name that is no segment name and keeps its hour's
    // retention. Converting when the conversion is ready.
    ArchiveOutcome Start();

    // Converts at most `chunks` chunks of one second of the WAV's format; true when the file is
    // finished (all its data read, nothing more could be read, or a read failed).
    bool Step(int chunks);
    // The share of the WAV's data read before the last chunk began, 0 to 100 (100 for a WAV
    // without data).
    int32_t Percent() const { return percent_; }

    // Finishing a file: closes both files, checks the copy's duration against the WAV's, and
    // renames the copy over the WAV (one step: the WAV is never deleted first). After a failed
    // read of the WAV the copy lacks what could not be read: it is removed, the hour stays due.
    ArchiveOutcome Finish();

    // clsCvLogAudioEvents
    void NonFatalError(clsQVErr& oWarning) override;
    void GetBufferReturnMultiple(int16_t& lBufferReturnMultiple) override;

  private:
    ArchiveOutcome Prepare();
    ArchiveOutcome Unopened(int32_t rc);
    bool HasSegmentHeaderForm(const std::vector<uint8_t>& start) const;
    bool SharesHeaderByte(const std::vector<uint8_t>& start) const;
    ArchiveOutcome KeepDamaged();
    ArchiveOutcome DeleteCorrupt();
    ArchiveOutcome FinishExistingCopy(platform::EntryKind kind);
    ArchiveOutcome Replace();
    bool CopyIsGood(const std::string& copy, bool& checked) const;
    bool DeleteCopy();
    void Release();
    ArchiveOutcome Failed(const std::string& text);

    std::string folder_;
    std::string wavName_;
    std::string arcName_;
    std::vector<uint8_t> archiveFormat_;
    std::vector<uint8_t> recordFormat_;
    ServerLogLine log_;

    std::unique_ptr<clsCvLogAudio> InFile;
    std::unique_ptr<clsCvLogAudio> outFile;
    platform::UnfilledBytes convertBuffer_;
    int32_t dataSize_ = 0;
    int32_t chunkBytes_ = 0;
    int32_t bytesRead_ = 0;
    int32_t percent_ = 0;
    bool converting_ = false;
    int32_t conversionError_ = 0;  // the first failure reported while converting; 0 for none
    int readError_ = 0;            // the system's error number of a failed read of the WAV
};

// True when the file can be read and is no RIFF "WAVE" file (an empty file included): only such
// a file may be deleted as corrupt.
bool IsVerifiablyNotWav(const std::string& path);

}  // namespace corvane
