// Notes beside temporary segment files, naming finished files, and recovery after a crash.
#include "logengine/SegmentRecovery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <set>

#include "common/FileHelpers.h"
#include "common/TraceLog.h"
#include "platform/filelock.h"
#include "platform/filetree.h"
#include "platform/folders.h"
#include "platform/lebytes.h"
#include "platform/linkfile.h"
#include "platform/renamefile.h"
#include "platform/rounding.h"
#include "platform/waveformat.h"

namespace corvane {

namespace {

constexpr const char* kNoteExtension = ".SEG";
// Enough for the RIFF header, a format block and the fact chunk of any file we write.
constexpr size_t kHeaderRead = 65536;

bool WriteAll(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

int MakeFolderOf(const std::string& path) {
    const std::string folder = GetFolderFromPath(path);
    int32_t number = 0;
    if (folder.empty() || PathExists(folder) || CreateFullPath(folder, true, number)) {
        return 0;
    }
    return ENOENT;
}

// A plain file name of the same folder, as a note must hold.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos;
}

std::string ReadNote(const std::string& notePath) {
    std::string text;
    text.resize(512);
    const int64_t n = ReadFileBytes(
        notePath, std::span<uint8_t>(reinterpret_cast<uint8_t*>(text.data()), text.size()));
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    const size_t end = text.find_first_of("\r\n");
    text = text.substr(0, end);
    return IsPlainName(text) ? text : std::string();
}

// A temporary name of this program: the prefix, four hexadecimal digits, ".WAV".
bool IsOwnTemporaryName(const std::string& name) {
    const std::string prefix = TempPrefix();
    if (name.size() != prefix.size() + 8 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(prefix.size() + 4, 4, ".WAV") != 0) {
        return false;
    }
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                       name.begin() + static_cast<std::ptrdiff_t>(prefix.size() + 4),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// Where the sizes of a segment file's header are, found from its chunks.
struct WavHeader {
    bool found = false;   // RIFF WAVE with a format chunk and the start of a data chunk
    uint64_t factAt = 0;  // offset of the sample count; 0 when there is no fact chunk
    uint64_t dataAt = 0;  // offset of the data chunk's size
    uint32_t dataSize = 0;
    uint32_t riffSize = 0;
    std::vector<uint8_t> format;  // the format block
};

WavHeader ReadHeader(int fd) {
    WavHeader header;
    std::vector<uint8_t> bytes(kHeaderRead);
    const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), 0);
    const size_t n = got > 0 ? static_cast<size_t>(got) : 0;
    if (n < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" ||
        std::string(bytes.begin() + 8, bytes.begin() + 12) != "WAVE") {
        return header;
    }
    header.riffSize = platform::GetLE32(&bytes[4]);
    for (size_t at = 12; at + 8 <= n;) {
        const std::string id(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
        const uint32_t size = platform::GetLE32(&bytes[at + 4]);
        if (id == "data") {
            header.dataAt = at + 4;
            header.dataSize = size;
            header.found = !header.format.empty();
            return header;
        }
        if (at + 8 + size > n) {
            return header;  // torn inside the header: a file still being prepared
        }
        if (id == "fmt " && size >= platform::kWaveFormatHeaderSize) {
            header.format.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(at + 8 + size));
        } else if (id == "fact" && size >= 4) {
            header.factAt = at + 8;
        }
        at += 8 + size + (size & 1);
    }
    return header;
}

// The samples in `bytes` of whole blocks of the format.
uint32_t SampleCountOf(const std::vector<uint8_t>& format, uint64_t bytes) {
    const platform::WaveFormatEx wfx = platform::WaveFormatEx::Read(format);
    const uint64_t align = std::max<uint16_t>(wfx.nBlockAlign, 1);
    switch (wfx.wFormatTag) {
        case 0x0002:  // MS ADPCM
        case 0x0011:  // IMA ADPCM
        case 0x0031:  // GSM 6.10: each block holds the samples its format names
            if (format.size() >= platform::kWaveFormatHeaderSize + 2) {
                return static_cast<uint32_t>(bytes / align * platform::GetLE16(&format[18]));
            }
            break;
        case 0x0001:  // PCM
        case 0x0003:  // IEEE float
        case 0x0006:  // A-law
        case 0x0007:  // mu-law
            return static_cast<uint32_t>(bytes / align);
        default:
            break;
    }
    if (wfx.nAvgBytesPerSec == 0) {
        return 0;
    }
    const double count =
        RoundHalfEven(static_cast<double>(bytes) / wfx.nAvgBytesPerSec * wfx.nSamplesPerSec);
    return static_cast<uint32_t>(std::clamp(count, 0.0, 4294967295.0));
}

// One MPEG audio frame: its length with its header, and the samples it holds.
struct MpegFrame {
    uint32_t bytes = 0;
    uint32_t samples = 0;
};

// The frame whose 4-byte header is at `h`; 0 bytes when it is no frame header.
MpegFrame MpegFrameAt(const uint8_t* h) {
    const int version = (h[1] >> 3) & 3;      // 0: 2.5, 1: reserved, 2: 2, 3: 1
    const int layer = 4 - ((h[1] >> 1) & 3);  // 4 is reserved
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0 || version == 1 || layer == 4 || bitrateIndex == 0 ||
        bitrateIndex == 15 || rateIndex == 3) {
        return {};
    }
    // Kilobits per second by MPEG-1 or not, layer and index.
    static constexpr uint16_t kKbps[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static constexpr uint32_t kRates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const uint32_t rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const uint32_t bitrate = kKbps[mpeg1 ? 0 : 1][layer - 1][bitrateIndex] * 1000u;
    const uint32_t padding = (h[2] >> 1) & 1;
    if (layer == 1) {
        return {(12 * bitrate / rate + padding) * 4, 384};
    }
    if (layer == 2 || mpeg1) {
        return {144 * bitrate / rate + padding, 1152};
    }
    return {72 * bitrate / rate + padding, 576};
}

// The bytes of the whole MPEG frames among the `held` bytes from `audioAt` on; `samples` gets
// the samples they hold. A torn or damaged frame ends them.
uint64_t WholeMpegFrames(int fd, uint64_t audioAt, uint64_t held, uint64_t& samples) {
    uint64_t at = 0;
    samples = 0;
    uint8_t h[4];
    while (at + 4 <= held && ::pread(fd, h, 4, static_cast<off_t>(audioAt + at)) == 4) {
        const MpegFrame frame = MpegFrameAt(h);
        if (frame.bytes < 4 || at + frame.bytes > held) {
            break;
        }
        at += frame.bytes;
        samples += frame.samples;
    }
    return at;
}

bool IsMpeg(const std::vector<uint8_t>& format) {
    return platform::wavetag::IsMpeg(platform::WaveFormatEx::Read(format).wFormatTag);
}

bool PutLE32At(int fd, uint64_t at, uint32_t value) {
    uint8_t bytes[4];
    platform::PutLE32(bytes, value);
    return ::pwrite(fd, bytes, 4, static_cast<off_t>(at)) == 4;
}

// Sets the header sizes from the whole blocks the file holds; the audio bytes kept, 0 for a file
// without audio, -1 when the header cannot be completed.
int64_t CompleteHeader(int fd) {
    const WavHeader header = ReadHeader(fd);
    struct stat st {};
    if (!header.found || ::fstat(fd, &st) != 0) {
        return header.found ? -1 : 0;
    }
    const uint64_t length = static_cast<uint64_t>(st.st_size);
    const uint64_t audioAt = header.dataAt + 4;
    const uint64_t size = header.dataSize;
    if (size > 0 && audioAt + size + (size & 1) == length && header.riffSize == length - 8) {
        return static_cast<int64_t>(size);  // closed properly; only its name is missing
    }
    const platform::WaveFormatEx wfx = platform::WaveFormatEx::Read(header.format);
    const uint64_t align = std::max<uint16_t>(wfx.nBlockAlign, 1);
    const uint64_t held =
        std::min<uint64_t>(length > audioAt ? length - audioAt : 0, 0xFFFFFFF0u / align * align);
    uint64_t samples = 0;
    const uint64_t kept =
        IsMpeg(header.format) ? WholeMpegFrames(fd, audioAt, held, samples) : held / align * align;
    if (kept == 0) {
        return 0;
    }
    if (!IsMpeg(header.format)) {
        samples = SampleCountOf(header.format, kept);
    }
    const uint64_t end = audioAt + kept + (kept & 1);
    if (::ftruncate(fd, static_cast<off_t>(audioAt + kept)) != 0 ||
        ((kept & 1) != 0 && ::pwrite(fd, "", 1, static_cast<off_t>(audioAt + kept)) != 1) ||
        !PutLE32At(fd, 4, static_cast<uint32_t>(end - 8)) ||
        !PutLE32At(fd, header.dataAt, static_cast<uint32_t>(kept)) ||
        (header.factAt != 0 &&
         !PutLE32At(fd, header.factAt,
                    static_cast<uint32_t>(std::min<uint64_t>(samples, 0xFFFFFFFFu)))) ||
        ::fsync(fd) != 0) {
        return -1;
    }
    return static_cast<int64_t>(kept);
}

void RemoveFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        TraceLog("Segment recovery: cannot remove " + path, 1);
    }
}

// Recovers one temporary file; `segmentName` is empty when no note names its segment.
void RecoverFile(const std::string& folder, const std::string& name, const std::string& segmentName,
                 std::vector<std::string>& lines) {
    const std::string path = platform::JoinPath(folder, name);
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            RemoveSegmentNote(path);  // the file got its name after the note was read
        }
        return;
    }
    if (platform::LockFileExclusive(fd) != 0) {
        ::close(fd);  // a file some program is writing now
        return;
    }
    const int64_t kept = CompleteHeader(fd);
    if (kept == 0) {
        // Prepared, but no audio reached it.
        RemoveFile(path);
        RemoveSegmentNote(path);
        ::close(fd);
        TraceLog("Segment recovery: removed the empty temporary file " + path, 5);
        return;
    }
    if (kept < 0) {
        ::close(fd);
        lines.push_back("Cannot recover the temporary audio file " + path);
        return;
    }
    if (segmentName.empty()) {
        ::close(fd);
        lines.push_back("Recovered Audio: " + path + " (its segment is not known)");
        return;
    }
    const std::string audio = platform::JoinPath(folder, segmentName);
    UnnamedSegment segment(path, audio, fd);
    if (const int err = segment.TryName()) {
        lines.push_back("Cannot give the recovered audio " + path + " its name " + audio +
                        " (error " + std::to_string(err) + ")");
        return;
    }
    lines.push_back("Recovered Audio: " + audio + " from " + path);
}

void RecoverDayFolder(const std::string& folder, std::vector<std::string>& lines) {
    std::vector<platform::FolderEntry> entries;
    if (platform::ListMatching(folder, "*.*", entries) != 0) {
        return;
    }
    std::set<std::string> noted;
    for (const platform::FolderEntry& entry : entries) {
        const std::string& name = entry.name;
        if (entry.kind != platform::EntryKind::File || name.size() <= 4 ||
            name.compare(name.size() - 4, 4, kNoteExtension) != 0) {
            continue;
        }
        const std::string temp = name.substr(0, name.size() - 4) + ".WAV";
        const std::string segmentName = ReadNote(platform::JoinPath(folder, name));
        noted.insert(temp);
        RecoverFile(folder, temp, segmentName, lines);
    }
    for (const platform::FolderEntry& entry : entries) {
        if (entry.kind == platform::EntryKind::File && noted.count(entry.name) == 0 &&
            IsOwnTemporaryName(entry.name)) {
            RecoverFile(folder, entry.name, {}, lines);
        }
    }
}

}  // namespace

std::string SegmentNotePath(const std::string& recordedFileName) {
    return RemoveExtension(recordedFileName) + kNoteExtension;
}

int WriteSegmentNote(const std::string& recordedFileName, const std::string& audioFileName) {
    const std::string note = SegmentNotePath(recordedFileName);
    const int fd =
        ::open(note.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return errno;
    }
    int err = 0;
    if (!WriteAll(fd, GetFileNameFromPath(audioFileName) + "\r\n") || ::fdatasync(fd) != 0) {
        err = errno != 0 ? errno : EIO;
    }
    ::close(fd);
    if (err != 0) {
        ::unlink(note.c_str());
    }
    return err;
}

void RemoveSegmentNote(const std::string& recordedFileName) {
    RemoveFile(SegmentNotePath(recordedFileName));
}

int KeepAside(const std::string& path, std::string& kept) {
    const std::string folder = GetFolderFromPath(path);
    const std::string name = GetFileNameFromPath(path);
    const std::string stem = RemoveExtension(name);
    const std::string extension = name.substr(stem.size());
    for (int n = 1; n < 1000; ++n) {
        kept = platform::JoinPath(folder, stem + ".kept" + std::to_string(n) + extension);
        const int err = platform::RenameNoReplace(path, kept);
        if (err != EEXIST) {
            return err;
        }
    }
    return EEXIST;
}

int NameSegmentFile(int fd, const std::string& recorded, const std::string& audio,
                    SegmentNaming& how) {
    how = SegmentNaming::Renamed;
    int err = platform::RenameNoReplace(recorded, audio);
    if (err == ENOENT && fd >= 0) {
        // The temporary file, or its whole folder, was removed while it was written.
        how = SegmentNaming::LinkedBack;
        err = MakeFolderOf(audio);
        if (err == 0) {
            err = platform::LinkOpenFile(fd, audio);
        }
    }
    if (err == 0) {
        RemoveSegmentNote(recorded);
    }
    return err;
}

UnnamedSegment::UnnamedSegment(std::string recorded, std::string audio, int fd)
    : recorded_(std::move(recorded)), audio_(std::move(audio)), fd_(fd) {}

UnnamedSegment::~UnnamedSegment() {
    Release();
}

UnnamedSegment::UnnamedSegment(UnnamedSegment&& other) noexcept
    : recorded_(std::move(other.recorded_)), audio_(std::move(other.audio_)), fd_(other.fd_) {
    other.recorded_.clear();
    other.fd_ = -1;
}

UnnamedSegment& UnnamedSegment::operator=(UnnamedSegment&& other) noexcept {
    if (this != &other) {
        Release();
        recorded_ = std::move(other.recorded_);
        audio_ = std::move(other.audio_);
        fd_ = other.fd_;
        other.recorded_.clear();
        other.fd_ = -1;
    }
    return *this;
}

void UnnamedSegment::Release() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

int UnnamedSegment::TryName() {
    if (GetFileLength(audio_) > 0) {
        std::string kept;
        if (const int err = KeepAside(audio_, kept)) {
            return err;
        }
        TraceLog("Kept the audio file " + audio_ + " as " + kept, 1);
    } else if (GetFileLength(audio_) == 0) {
        ::unlink(audio_.c_str());
    }
    SegmentNaming how = SegmentNaming::Renamed;
    const int err = NameSegmentFile(fd_, recorded_, audio_, how);
    if (err == 0) {
        Release();
    }
    return err;
}

void UnnamedSegments::Add(UnnamedSegment segment) {
    if (!segment.empty()) {
        segments_.push_back(std::move(segment));
    }
}

void UnnamedSegments::Retry(const std::function<void(const UnnamedSegment&)>& named) {
    for (size_t i = 0; i < segments_.size();) {
        if (segments_[i].TryName() != 0) {
            ++i;
            continue;
        }
        UnnamedSegment done = std::move(segments_[i]);
        segments_.erase(segments_.begin() + static_cast<std::ptrdiff_t>(i));
        if (named) {
            named(done);
        }
    }
}

std::vector<std::string> RecoverSegmentFiles(const std::string& logPath) {
    std::vector<std::string> lines;
    const std::string audio = platform::JoinPath(logPath, "AUDIO");
    std::vector<platform::FolderEntry> days;
    if (logPath.empty() || platform::ListMatching(audio, "*", days) != 0) {
        return lines;
    }
    for (const platform::FolderEntry& day : days) {
        if (day.kind == platform::EntryKind::Folder) {
            RecoverDayFolder(platform::JoinPath(audio, day.name), lines);
        }
    }
    return lines;
}

}  // namespace corvane
