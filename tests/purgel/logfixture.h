// A log folder in a temporary directory for the log processor's tests: audio day folders, event
// files, data files and small WAV files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/logengine/segmentfixture.h"
#include "tests/support/testsupport.h"

namespace corvane::test {

// The bytes of a WAV file: RIFF "WAVE", a "fmt " chunk of `fmtSize` bytes (16 or 18) of the
// header, and a data chunk of `dataBytes` bytes (a 440 Hz tone for 16-bit PCM, else zeros).
std::string WavBytes(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t avgBytes,
                     uint16_t blockAlign, uint16_t bits, uint32_t dataBytes, int fmtSize = 16);
// 16-bit PCM of that rate and channel count lasting `seconds`.
std::string PcmWavBytes(uint32_t rate, uint16_t channels, double seconds);

class LogFolder {
  public:
    LogFolder();
    const std::string& path() const { return root_; }
    std::string audio() const { return root_ + "/AUDIO"; }
    std::string day(int32_t daySerial) const;
    std::string data() const { return root_ + "/DATA"; }
    std::string dab() const { return root_ + "/DATA/DAB"; }
    std::string eventFile(const std::string& entry) const;

    // Writes an event file with the three due texts ("" leaves a key out) and numSegs (< 0: none).
    void WriteEventFile(const std::string& entry, const std::string& archiveAt,
                        const std::string& deleteAudioAt, const std::string& deleteDataAt,
                        int32_t numSegs = -1) const;
    // A value of the event file, "" when missing.
    std::string EventValue(const std::string& entry, const std::string& section,
                           const std::string& key) const;
    // Writes `contents` to <folder>/<name>, making the folder.
    std::string Put(const std::string& folder, const std::string& name,
                    const std::string& contents = "x") const;

  private:
    TempDir dir_;
    std::string root_;
};

bool Exists(const std::string& path);

// Marks a file immutable while it lives (so that even root can neither delete nor replace it);
// ok() is false where the file system or the process cannot do that.
class ScopedImmutable {
  public:
    explicit ScopedImmutable(std::string path);
    ~ScopedImmutable();
    ScopedImmutable(const ScopedImmutable&) = delete;
    ScopedImmutable& operator=(const ScopedImmutable&) = delete;
    bool ok() const { return ok_; }

  private:
    bool Set(bool on);
    std::string path_;
    bool ok_ = false;
};

}  // namespace corvane::test
