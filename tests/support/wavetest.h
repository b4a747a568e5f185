// Fixtures for audio tests: sequence-numbered audio, an ALSA file-plug-in configuration, WAV files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace corvane::test {

// 16-bit audio in which every frame tells its number: channel 0 holds the frame number, channel c
// (frame number x 7 + 3c), all modulo 65536; so a lost, repeated, reordered or swapped frame shows.
std::vector<uint8_t> SequenceAudio(uint64_t firstFrame, size_t frames, int channels);

// The test-signal source's tone, computed on its own: mono 16-bit frames first..first+frames-1 of
// a sine at half full scale.
std::vector<uint8_t> ToneBytes(uint64_t first, size_t frames, int hz, int rate);

// Points ALSA_CONFIG_PATH of this process at a configuration whose default PCM captures from the
// raw file `CaptureFile()` and plays into the raw file `PlaybackFile()`, through the file plug-in
// over the null device. The null device runs faster than real time and repeats stale data past
// the end of the capture file, so a test compares no more frames than the file holds.
class AlsaFileConfig {
  public:
    explicit AlsaFileConfig(const std::string& folder);
    const std::string& CaptureFile() const { return capture_; }
    const std::string& PlaybackFile() const { return playback_; }
    void SetCaptureData(const std::vector<uint8_t>& bytes) const;
    std::vector<uint8_t> PlaybackData() const;

  private:
    std::string capture_;
    std::string playback_;
};

// Lists `source` (a test-signal name such as "corvane-test:file=/x.wav") as the process's one
// extra wave-in device in the registry and gives its device number.
int32_t ListTestSignalDevice(const std::string& source);

// Writes a 16-bit PCM WAV file.
void WriteWav16(const std::string& path, int channels, int rate,
                const std::vector<int16_t>& samples);

}  // namespace corvane::test
