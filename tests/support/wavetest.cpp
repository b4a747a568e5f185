// Audio test fixtures: sequence audio, the ALSA file-plug-in configuration, WAV files.
#include "tests/support/wavetest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "common/RegistryHelpers.h"  // the product key (a constant only)
#include "platform/registry.h"
#include "platform/wave.h"
#include "tests/support/testsupport.h"

namespace corvane::test {

// Builds audio with known contents and the surroundings to play, capture or list it: raw samples,
// WAV files, an ALSA configuration and a registry entry for a test-signal device. Samples are
// 16-bit with the low byte first, and the channels of a frame follow one another. In
// SequenceAudio, stereo frame 300 holds 300 and 300 x 7 + 3 = 2103, so its bytes are 2C 01 37 08.
// The ALSA files are written and read whole through WriteFile and ReadFile.
std::vector<uint8_t> SequenceAudio(uint64_t firstFrame, size_t frames, int channels) {
    std::vector<uint8_t> out;
    out.reserve(frames * static_cast<size_t>(channels) * 2);
    for (uint64_t f = firstFrame; f < firstFrame + frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            const auto value =
                static_cast<uint16_t>(c == 0 ? f : f * 7 + 3 * static_cast<uint64_t>(c));
            out.push_back(static_cast<uint8_t>(value & 0xFF));
            out.push_back(static_cast<uint8_t>(value >> 8));
        }
    }
    return out;
}

std::vector<uint8_t> ToneBytes(uint64_t first, size_t frames, int hz, int rate) {
    std::vector<uint8_t> out;
    for (uint64_t n = first; n < first + frames; ++n) {
        // The phase comes from the absolute frame number, so ranges made by separate calls join
        // without a jump. At 1000 Hz and a rate of 8000, frame 2 is a quarter turn: 16384, stored
        // as 00 40.
        const auto s = static_cast<int16_t>(std::lround(
            16384.0 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(n) / rate)));
        out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) & 0xFF));
        out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
    }
    return out;
}

// The folder must already exist, since WriteFile creates none. Capture and playback get separate
// files, joined into one default PCM by the asym type.
AlsaFileConfig::AlsaFileConfig(const std::string& folder)
    : capture_(folder + "/capture.raw"), playback_(folder + "/playback.raw") {
    const std::string conf = folder + "/asound.conf";
    WriteFile(conf,
              "pcm.!default {\n"
              "  type asym\n"
              "  capture.pcm { type file slave.pcm { type null } file \"/dev/null\"\n"
              "    infile \"" +
                  capture_ +
                  "\" format \"raw\" }\n"
                  "  playback.pcm { type file slave.pcm { type null } file \"" +
                  playback_ +
                  "\"\n"
                  "    format \"raw\" }\n"
                  "}\n");
    // The capture file exists, though empty, before a PCM is opened on it; SetCaptureData later
    // replaces its contents.
    WriteFile(capture_, "");
    setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
}

void AlsaFileConfig::SetCaptureData(const std::vector<uint8_t>& bytes) const {
    WriteFile(capture_, std::string(bytes.begin(), bytes.end()));
}

std::vector<uint8_t> AlsaFileConfig::PlaybackData() const {
    // Empty as long as no playback file has been made.
    const std::string bytes = ReadFile(playback_);
    return {bytes.begin(), bytes.end()};
}

void WriteWav16(const std::string& path, int channels, int rate,
                const std::vector<int16_t>& samples) {
    std::string out;
    // Appends the lowest `width` bytes of the value, low byte first, as RIFF needs whatever the
    // byte order of the machine.
    auto put = [&](uint32_t value, int width) {
        for (int i = 0; i < width; ++i) {
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
    };
    const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
    out += "RIFF";
    // The size counts all that follows this field: 4 for "WAVE", 24 for the format chunk, 8 for
    // the data chunk's header, then the samples. Two samples give 36 + 4 = 40.
    put(36 + dataBytes, 4);
    out += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(static_cast<uint32_t>(channels), 2);
    put(static_cast<uint32_t>(rate), 4);
    // Bytes per second, then bytes per frame: stereo at 8000 gives 32000 and 4.
    put(static_cast<uint32_t>(rate * channels * 2), 4);
    put(static_cast<uint32_t>(channels * 2), 2);
    put(16, 2);
    out += "data";
    put(dataBytes, 4);
    for (int16_t s : samples) {
        put(static_cast<uint16_t>(s), 2);
    }
    WriteFile(path, out);
}

int32_t ListTestSignalDevice(const std::string& source) {
    platform::RegKey key;
    // A REG_MULTI_SZ ends each string with a NUL and the list with one more.
    const std::string names = source + '\0' + '\0';
    if (platform::RegCreateKey(platform::HKEY_LOCAL_MACHINE, kProductRegKey, key) != 0 ||
        platform::RegSetValue(key, "WaveInDevices", {platform::REG_MULTI_SZ, names}) != 0) {
        // Marks the test as failed but lets it run on, with 0 as the device number.
        ADD_FAILURE() << "cannot list the test-signal device " << source;
        return 0;
    }
    // Counted after the value is written; the number of input devices serves as the device number.
    return static_cast<int32_t>(platform::WaveDevices(platform::WaveDirection::Input).size());
}

}  // namespace corvane::test
