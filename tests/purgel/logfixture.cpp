// A log folder in a temporary directory for the log processor's tests.
#include "tests/purgel/logfixture.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "platform/profile.h"

namespace corvane::test {

namespace {

// Builds what the tests need on disk: a log folder with AUDIO and DATA/DAB, event files written as
// profile sections, and WAV files assembled in memory. Numbers are appended low byte first, as
// RIFF requires. The path methods only compute names, while Put and WriteEventFile do the writing,
// and Put also makes its folder. ScopedImmutable blocks deletion of a file for as long as the
// guard lives.
void Put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void Put32(std::string& out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

}  // namespace

// Header fields are written as given and not checked against each other, so tests can build
// inconsistent files, such as one with zero average bytes.
std::string WavBytes(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t avgBytes,
                     uint16_t blockAlign, uint16_t bits, uint32_t dataBytes, int fmtSize) {
    std::string fmt;
    Put16(fmt, tag);
    Put16(fmt, channels);
    Put32(fmt, rate);
    Put32(fmt, avgBytes);
    Put16(fmt, blockAlign);
    Put16(fmt, bits);
    // The longer format chunk ends with the size of its extra data, here zero.
    if (fmtSize >= 18) {
        Put16(fmt, 0);
    }
    std::string data(dataBytes, '\0');
    if (tag == 1 && bits == 16 && channels > 0) {
        const size_t frames = dataBytes / (2u * channels);
        for (size_t i = 0; i < frames; ++i) {
            const auto v = static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * 440.0 * i / rate));
            for (uint16_t c = 0; c < channels; ++c) {
                // Samples are interleaved by channel, two bytes each: with two channels, frame 1,
                // channel 1 starts at byte (1 * 2 + 1) * 2 = 6.
                const size_t at = (i * channels + c) * 2;
                data[at] = static_cast<char>(v & 0xFF);
                data[at + 1] = static_cast<char>((v >> 8) & 0xFF);
            }
        }
    }
    std::string out = "RIFF";
    // The RIFF size covers everything after this field: 4 for WAVE, two chunk headers of 8, both
    // bodies and the pad byte. With 40000 data bytes and a 16-byte format it is 40036.
    Put32(out, static_cast<uint32_t>(4 + 8 + fmt.size() + 8 + data.size() + (data.size() & 1)));
    out += "WAVEfmt ";
    Put32(out, static_cast<uint32_t>(fmt.size()));
    out += fmt;
    out += "data";
    Put32(out, dataBytes);
    out += data;
    // Chunks are padded to an even length; the pad counts in the RIFF size but not in the chunk's
    // own.
    if (data.size() & 1) {
        out.push_back('\0');
    }
    return out;
}

std::string PcmWavBytes(uint32_t rate, uint16_t channels, double seconds) {
    // Rounded to whole frames: 2.5 seconds at 8000 Hz is 20000 frames, or 40000 bytes in mono.
    const uint32_t frames = static_cast<uint32_t>(std::llround(seconds * rate));
    const auto align = static_cast<uint16_t>(2 * channels);
    return WavBytes(1, channels, rate, rate * align, align, 16, frames * align);
}

LogFolder::LogFolder() : root_(dir_.file("Logger1")) {
    std::filesystem::create_directories(dab());
    std::filesystem::create_directories(audio());
}

std::string LogFolder::day(int32_t daySerial) const {
    std::string digits = std::to_string(daySerial);
    // Pads to five digits, so 1 becomes 00001. The comparison comes first because the unsigned
    // subtraction would wrap for longer numbers.
    digits.insert(0, digits.size() < 5 ? 5 - digits.size() : 0, '0');
    return audio() + "/" + digits;
}

std::string LogFolder::eventFile(const std::string& entry) const {
    return data() + "/" + entry + ".INF";
}

void LogFolder::WriteEventFile(const std::string& entry, const std::string& archiveAt,
                               const std::string& deleteAudioAt, const std::string& deleteDataAt,
                               int32_t numSegs) const {
    const std::string file = eventFile(entry);
    platform::WritePrivateProfileString("General", "Version", "3.0", file);
    const auto put = [&](const char* key, const std::string& value) {
        if (!value.empty()) {
            platform::WritePrivateProfileString("Actiondates", key, value, file);
        }
    };
    put("ArchiveAudioAt", archiveAt);
    put("DeleteAudioAt", deleteAudioAt);
    put("DeleteDataAt", deleteDataAt);
    if (numSegs >= 0) {
        platform::WritePrivateProfileString("Segments", "numSegs", std::to_string(numSegs), file);
    }
}

std::string LogFolder::EventValue(const std::string& entry, const std::string& section,
                                  const std::string& key) const {
    return platform::GetPrivateProfileString(section, key, "", eventFile(entry));
}

std::string LogFolder::Put(const std::string& folder, const std::string& name,
                           const std::string& contents) const {
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/" + name;
    WriteFile(file, contents);
    return file;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    // The status is that of the link itself, so a link with a missing target still exists here.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

ScopedImmutable::ScopedImmutable(std::string path) : path_(std::move(path)) {
    ok_ = Set(true);
}

ScopedImmutable::~ScopedImmutable() {
    // The flag is cleared only if this guard managed to set it.
    if (ok_) {
        Set(false);
    }
}

bool ScopedImmutable::Set(bool on) {
    // Opened for reading, since an immutable file cannot be opened for writing when the flag has
    // to be cleared.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // The current flags are read first, so that only the immutable bit changes.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

}  // namespace corvane::test
