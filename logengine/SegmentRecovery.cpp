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
#include <string_view>

#include "common/Corvane_API.h"
#include "common/FileHelpers.h"
#include "common/MultimediaAPI.h"
#include "common/TextHelpers.h"
#include "common/TraceLog.h"
#include "platform/acm.h"
#include "platform/atomicfile.h"
#include "platform/clock.h"
#include "platform/filelock.h"
#include "platform/filetree.h"
#include "platform/folders.h"
#include "platform/lebytes.h"
#include "platform/linkfile.h"
#include "platform/renamefile.h"
#include "platform/rounding.h"
#include "platform/vbstr.h"
#include "platform/waveformat.h"

namespace corvane {

namespace {

constexpr const char* kNoteExtension = ".SEG";
// The note's line that says its file begins a run of the encoder.
constexpr std::string_view kRunStartLine = "STARTS RUN";
// The start of the note's line that holds the file's format block in hexadecimal.
constexpr std::string_view kFormatLine = "FORMAT ";
// More than any note of ours holds: its name, the largest format block in hexadecimal, its mark.
constexpr size_t kNoteLimit = 2 * (18 + 32767) + 512;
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

// Writes the bytes to the note at `path`, opened with `flags` besides writing (never through a
// link), on the disk before it returns; 0 or the errno.
int WriteNoteBytes(const std::string& path, int flags, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | flags, 0644);
    if (fd < 0) {
        return errno;
    }
    int err = 0;
    if (!WriteAll(fd, bytes) || ::fdatasync(fd) != 0) {
        err = errno != 0 ? errno : EIO;
    }
    ::close(fd);
    return err;
}

int MakeFolderOf(const std::string& path) {
    const std::string folder = GetFolderFromPath(path);
    int32_t number = 0;
    if (folder.empty() || PathExists(folder) || CreateFullPath(folder, true, number)) {
        return 0;
    }
    return ENOENT;
}

// The temporary file whose note has this name ("<temp>.SEG"); empty for any other name.
std::string TemporaryFileOfNote(const std::string& name) {
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, kNoteExtension) != 0) {
        return {};
    }
    std::string temp = name.substr(0, name.size() - 4) + ".WAV";
    return IsTemporarySegmentName(temp) ? temp : std::string();
}

// The day of a day folder's name, the digits of a day serial; -1 for any other name.
int32_t DayOfFolderName(const std::string& name) {
    if (name.empty() || name.size() > 7 ||
        !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return -1;
    }
    const int32_t day = std::stoi(name);
    return name == ZeroPad(day, 5) || name == std::to_string(day) ? day : -1;
}

// A segment file name of that day: a base name of LogFileBaseName's two-letter form and ".WAV".
bool IsSegmentFileOf(const std::string& name, int32_t day) {
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".WAV") != 0) {
        return false;
    }
    const std::string base = name.substr(0, name.size() - 4);
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
    // The parser takes digits as a number would, so only digits and letters reach it.
    if (base.size() != 9 || !std::all_of(base.begin(), base.begin() + 7, digit) ||
        !std::all_of(base.begin() + 7, base.end(), letter)) {
        return false;
    }
    const clsLogInfo info = BaseNameToLogInfo(base);
    return info.DaySerial == day && info.HourNumber >= 0 && info.HourNumber <= 23 &&
           info.SegmentNo >= 1 && info.SegmentNo <= 120 && LogInfoToBaseName(info, false) == base;
}

// The note of a temporary file as it was found: its first line, the segment file it names when
// that is a segment file of the note's own day folder, and what its later lines say.
struct Note {
    bool present = false;
    std::string text;
    std::string segment;          // empty when the note is missing or refused
    bool startsRun = false;       // its file begins a run of the encoder
    std::vector<uint8_t> format;  // the format its file is written in; empty when not known
};

// The bytes of upper-case hexadecimal digits; false for anything else.
bool BytesOfHex(std::string_view hex, std::vector<uint8_t>& bytes) {
    const auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    if (hex.size() % 2 != 0) {
        return false;
    }
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]);
        const int low = digit(hex[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return true;
}

// The WAVEFORMATEX and its cbSize extra bytes of a format block; empty when the block is short.
std::vector<uint8_t> FormatBlockOf(const std::vector<uint8_t>& block) {
    if (block.size() < platform::kWaveFormatHeaderSize) {
        return {};
    }
    const size_t length =
        platform::kWaveFormatHeaderSize + platform::WaveFormatEx::Read(block).cbSize;
    return length <= block.size() ? std::vector<uint8_t>(block.begin(), block.begin() + length)
                                  : std::vector<uint8_t>();
}

// The format block of the hexadecimal digits of a note's format line: exactly a WAVEFORMATEX and
// its cbSize extra bytes; empty for anything else.
std::vector<uint8_t> FormatOfLine(std::string_view hex) {
    std::vector<uint8_t> block;
    if (!BytesOfHex(hex, block) || FormatBlockOf(block).size() != block.size()) {
        return {};
    }
    return block;
}

// Reads the lines after the name; only a line that reached the disk whole (up to its CR LF) counts,
// so that a torn write is never read as a mark or a format.
void ReadNoteLines(std::string_view rest, Note& note) {
    for (size_t end = rest.find("\r\n"); end != std::string_view::npos; end = rest.find("\r\n")) {
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 2);
        if (line == kRunStartLine) {
            note.startsRun = true;
        } else if (line.starts_with(kFormatLine)) {
            note.format = FormatOfLine(line.substr(kFormatLine.size()));
        }
    }
}

Note ReadNote(const std::string& notePath, int32_t day) {
    Note note;
    note.present = true;
    const int fd = ::open(notePath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return note;
    }
    std::string bytes;
    char piece[4096];
    for (ssize_t n = 0; bytes.size() < kNoteLimit && (n = ::read(fd, piece, sizeof piece)) > 0;) {
        bytes.append(piece, static_cast<size_t>(n));
    }
    ::close(fd);
    const size_t end = std::min(bytes.find_first_of("\r\n"), bytes.size());
    note.text = bytes.substr(0, end);
    if (bytes.compare(end, 2, "\r\n") == 0) {
        ReadNoteLines(std::string_view(bytes).substr(end + 2), note);
    }
    if (IsSegmentFileOf(note.text, day)) {
        note.segment = note.text;
    }
    return note;
}

// A note's text as a server-log line quotes it.
std::string Quoted(const std::string& text) {
    return "\"" + (text.size() > 64 ? text.substr(0, 64) + "..." : text) + "\"";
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

// Tags whose format needs no bytes past the 16 of a PCMWAVEFORMAT.
bool NeedsNoExtraBytes(uint16_t tag) {
    return tag == platform::wavetag::PCM || tag == 0x0003 || tag == 0x0006 || tag == 0x0007;
}

WavHeader ReadHeader(const std::vector<uint8_t>& bytes) {
    WavHeader header;
    const size_t n = bytes.size();
    if (n < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" ||
        std::string(bytes.begin() + 8, bytes.begin() + 12) != "WAVE") {
        return header;
    }
    header.riffSize = platform::GetLE32(&bytes[4]);
    for (size_t at = 12; at + 8 <= n;) {
        const std::string id(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
        const uint64_t size = platform::GetLE32(&bytes[at + 4]);
        if (id == "data") {
            header.dataAt = at + 4;
            header.dataSize = static_cast<uint32_t>(size);
            header.found = !header.format.empty();
            return header;
        }
        if (at + 8 + size > n) {
            return header;  // a chunk that runs past what the file holds
        }
        const auto body = bytes.begin() + static_cast<std::ptrdiff_t>(at + 8);
        if (id == "fmt " &&
            (size >= platform::kWaveFormatHeaderSize ||
             (size == 16 && NeedsNoExtraBytes(platform::GetLE16(&bytes[at + 8]))))) {
            header.format.assign(body, body + static_cast<std::ptrdiff_t>(size));
            // A PCMWAVEFORMAT: its cbSize is 0.
            header.format.resize(std::max<size_t>(size, platform::kWaveFormatHeaderSize), 0);
        } else if (id == "fact" && size >= 4) {
            header.factAt = at + 8;
        }
        at += 8 + size + (size & 1);
    }
    return header;
}

// The header a segment file of the format starts with as the writer opens it: RIFF, the format
// chunk, a fact chunk whose count is not known yet, and the head of the data chunk.
std::vector<uint8_t> SegmentHeaderFor(const std::vector<uint8_t>& format) {
    const size_t fmtEnd = 20 + format.size() + (format.size() & 1);
    std::vector<uint8_t> header(fmtEnd + 20, 0);
    const auto put = [&](size_t at, const char* fourcc, uint32_t size) {
        std::copy_n(fourcc, 4, header.begin() + static_cast<std::ptrdiff_t>(at));
        platform::PutLE32(&header[at + 4], size);
    };
    put(0, "RIFF", 0);
    std::copy_n("WAVE", 4, header.begin() + 8);
    put(12, "fmt ", static_cast<uint32_t>(format.size()));
    std::copy(format.begin(), format.end(), header.begin() + 20);
    put(fmtEnd, "fact", 4);
    platform::PutLE32(&header[fmtEnd + 8], 0xFFFFFFFFu);
    put(fmtEnd + 12, "data", 0);
    return header;
}

// True for a byte of `header` (made by SegmentHeaderFor) in one of its four chunk sizes.
bool IsHeaderSizeByte(const std::vector<uint8_t>& header, size_t i) {
    const size_t n = header.size();
    const size_t sizes[] = {4, 16, n - 16, n - 4};  // of RIFF, fmt, fact and data
    return std::any_of(std::begin(sizes), std::end(sizes), [i](size_t s) { return i - s < 4; });
}

// True for a byte of the fact chunk's sample count in `header` (made by SegmentHeaderFor).
bool IsSampleCountByte(const std::vector<uint8_t>& header, size_t i) {
    return i - (header.size() - 12) < 4;
}

// A byte of a file at a fixed place of the header: the header's own or zero (what a power cut had
// not let reach the disk).
bool HeaderByteFits(uint8_t byte, uint8_t own) {
    return byte == own || byte == 0;
}

// What the fact chunk's sample count of a file may hold: the count "not known yet" of a file the
// writer never closed, or any count (a finished segment's own).
enum class SampleCount { NotKnownYet, Any };

// True when the first bytes of a file can be `header` as the writer wrote it: every byte but the
// chunk sizes (and with SampleCount::Any the sample count) fits.
bool CanBeHeader(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& header,
                 SampleCount count = SampleCount::NotKnownYet) {
    if (header.empty() || bytes.size() < header.size()) {
        return false;
    }
    for (size_t i = 0; i < header.size(); ++i) {
        const bool free = IsHeaderSizeByte(header, i) ||
                          (count == SampleCount::Any && IsSampleCountByte(header, i));
        if (!free && !HeaderByteFits(bytes[i], header[i])) {
            return false;
        }
    }
    return true;
}

// The header for the WAVEFORMATEX and its extra bytes at the start of `formatBlock`; empty when
// the block is too short to hold them.
std::vector<uint8_t> SegmentHeaderForBlock(const std::vector<uint8_t>& formatBlock) {
    const std::vector<uint8_t> format = FormatBlockOf(formatBlock);
    return format.empty() ? std::vector<uint8_t>() : SegmentHeaderFor(format);
}

// The layout of `header` (made by SegmentHeaderFor) for the format.
WavHeader LayoutOf(const std::vector<uint8_t>& header, const std::vector<uint8_t>& format) {
    WavHeader layout;
    layout.found = true;
    layout.format = format;
    layout.factAt = header.size() - 12;
    layout.dataAt = header.size() - 4;
    return layout;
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

// The bytes of a file from an offset on, read a window at a time.
class FileWindow {
  public:
    FileWindow(int fd, uint64_t from, uint64_t length) : fd_(fd), from_(from), length_(length) {}
    // The 4 bytes at `at`; false past the end or when they cannot be read.
    bool Read4(uint64_t at, uint8_t* out) {
        if (at + 4 > length_) {
            return false;
        }
        if (at < start_ || at + 4 > start_ + bytes_.size()) {
            bytes_.resize(static_cast<size_t>(std::min<uint64_t>(kWindow, length_ - at)));
            const ssize_t n =
                ::pread(fd_, bytes_.data(), bytes_.size(), static_cast<off_t>(from_ + at));
            bytes_.resize(n > 0 ? static_cast<size_t>(n) : 0);
            start_ = at;
            if (bytes_.size() < 4) {
                return false;
            }
        }
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at - start_), 4, out);
        return true;
    }

  private:
    static constexpr uint64_t kWindow = 1 << 20;
    int fd_;
    uint64_t from_;
    uint64_t length_;
    uint64_t start_ = 0;
    std::vector<uint8_t> bytes_;
};

// A whole frame among the `held` bytes, and what kind of frame it is.
struct WholeFrame {
    platform::acm::MpegFrame frame;  // 0 bytes when there is no whole frame
    uint32_t kind = 0;               // version, layer, rate and channel mode bits of its header
};

WholeFrame WholeFrameAt(FileWindow& bytes, uint64_t at, uint64_t held) {
    uint8_t h[4];
    if (!bytes.Read4(at, h)) {
        return {};
    }
    const platform::acm::MpegFrame frame = platform::acm::MpegFrameOfHeader(h);
    if (frame.bytes < 4 || at + frame.bytes > held) {
        return {};
    }
    return {frame, (uint32_t{h[1]} << 16) | (uint32_t{h[2] & 0x0Cu} << 8) | (h[3] & 0xC0u)};
}

// The bytes up to the end of the last whole MPEG frame among the `held` bytes from `audioAt` on;
// `samples` gets the samples of the whole frames. Past bytes that are no frame (a damaged frame,
// what a power cut zeroed) the frames are found again where two of the stream's kind follow each
// other, so that damage loses only the frames it hit.
uint64_t WholeMpegFrames(int fd, uint64_t audioAt, uint64_t held, uint64_t& samples) {
    FileWindow bytes(fd, audioAt, held);
    uint64_t at = 0;
    uint64_t end = 0;
    uint32_t kind = 0;   // of the frames found so far; 0 before the first
    bool inStep = true;  // at the end of a whole frame
    samples = 0;
    while (at + 4 <= held) {
        const WholeFrame found = WholeFrameAt(bytes, at, held);
        const uint64_t next = at + found.frame.bytes;
        bool whole = found.frame.bytes != 0 && (inStep || kind == 0 || found.kind == kind);
        if (whole && !inStep && next != held) {
            whole = WholeFrameAt(bytes, next, held).kind == found.kind;
        }
        if (!whole) {
            ++at;
            inStep = false;
            continue;
        }
        at = next;
        end = at;
        samples += found.frame.samples;
        kind = found.kind;
        inStep = true;
    }
    return end;
}

bool IsMpeg(const std::vector<uint8_t>& format) {
    return platform::wavetag::IsMpeg(platform::WaveFormatEx::Read(format).wFormatTag);
}

bool PutLE32At(int fd, uint64_t at, uint32_t value) {
    uint8_t bytes[4];
    platform::PutLE32(bytes, value);
    return ::pwrite(fd, bytes, 4, static_cast<off_t>(at)) == 4;
}

// The audio bytes of the whole blocks (for MPEG the whole frames) that the file holds from
// `audioAt` on; `samples` gets the samples they hold.
uint64_t WholeAudio(int fd, const std::vector<uint8_t>& format, uint64_t audioAt, uint64_t length,
                    uint64_t& samples) {
    const platform::WaveFormatEx wfx = platform::WaveFormatEx::Read(format);
    const uint64_t align = std::max<uint16_t>(wfx.nBlockAlign, 1);
    const uint64_t held =
        std::min<uint64_t>(length > audioAt ? length - audioAt : 0, 0xFFFFFFF0u / align * align);
    if (IsMpeg(format)) {
        return WholeMpegFrames(fd, audioAt, held, samples);
    }
    const uint64_t kept = held / align * align;
    samples = SampleCountOf(format, kept);
    return kept;
}

// Writes the sizes of a file that keeps `kept` audio bytes after `layout`'s data chunk head, with
// `newHeader` in place of the file's own first bytes when it is given, and cuts off the torn rest.
bool WriteSizes(int fd, const WavHeader& layout, uint64_t kept, uint64_t samples,
                const std::vector<uint8_t>& newHeader) {
    const uint64_t audioAt = layout.dataAt + 4;
    const uint64_t end = audioAt + kept + (kept & 1);
    const auto count = static_cast<uint32_t>(std::min<uint64_t>(samples, 0xFFFFFFFFu));
    if (!newHeader.empty() && ::pwrite(fd, newHeader.data(), newHeader.size(), 0) !=
                                  static_cast<ssize_t>(newHeader.size())) {
        return false;
    }
    return ::ftruncate(fd, static_cast<off_t>(audioAt + kept)) == 0 &&
           ((kept & 1) == 0 || ::pwrite(fd, "", 1, static_cast<off_t>(audioAt + kept)) == 1) &&
           PutLE32At(fd, 4, static_cast<uint32_t>(end - 8)) &&
           PutLE32At(fd, layout.dataAt, static_cast<uint32_t>(kept)) &&
           (layout.factAt == 0 || PutLE32At(fd, layout.factAt, count)) && ::fsync(fd) == 0;
}

// What the mend of a temporary file came to.
enum class Mend {
    Closed,      // closed properly: only its name is missing
    Completed,   // its header sizes now tell the whole blocks it holds
    NewHeader,   // its unreadable header was replaced by its format's, sizes and all
    NoAudio,     // no byte past a header: nothing to keep
    Unreadable,  // bytes whose header cannot be read nor be given: kept as they are
    NoFormat,    // a header that cannot be read, and the format it was written in is not known
    Failed,      // a read or write failed
};

// The encoder's delay that a run's first MPEG file holds before its audio; 0 for other formats.
uint64_t EncoderDelayOf(const std::vector<uint8_t>& format) {
    platform::acm::MpegFrameGeometry geometry;
    return platform::acm::GetMpegFrameGeometry(format, geometry) == 0 ? geometry.encoderDelay : 0;
}

// Mends the file on `fd` from its own header, else from `format`, the format block it was written
// in (empty when not known). `startsRun`: the file begins a run of the encoder, whose delay its
// samples do not count.
Mend MendFile(int fd, const std::vector<uint8_t>& format, bool startsRun) {
    std::vector<uint8_t> start(kHeaderRead);
    const ssize_t got = ::pread(fd, start.data(), start.size(), 0);
    struct stat st {};
    if (got < 0 || ::fstat(fd, &st) != 0) {
        return Mend::Failed;
    }
    start.resize(static_cast<size_t>(got));
    const auto length = static_cast<uint64_t>(st.st_size);
    WavHeader header = ReadHeader(start);
    std::vector<uint8_t> newHeader;
    if (!header.found) {
        // Whatever format wrote it, no audio byte can come before the shortest header.
        if (length <= ShortestSegmentHeader()) {
            return Mend::NoAudio;
        }
        if (format.empty()) {
            return Mend::NoFormat;
        }
        const std::vector<uint8_t> ours = SegmentHeaderFor(format);
        if (!CanBeHeader(start, ours)) {
            return Mend::Unreadable;
        }
        header = LayoutOf(ours, format);
        newHeader = ours;
    }
    const uint64_t audioAt = header.dataAt + 4;
    const uint64_t size = header.dataSize;
    if (length <= audioAt) {
        return Mend::NoAudio;
    }
    if (newHeader.empty() && size > 0 && audioAt + size + (size & 1) == length &&
        header.riffSize == length - 8) {
        return Mend::Closed;
    }
    uint64_t samples = 0;
    const uint64_t whole = WholeAudio(fd, header.format, audioAt, length, samples);
    if (whole == 0) {
        return Mend::Unreadable;  // bytes that make no whole block: kept as they are
    }
    if (startsRun) {
        samples -= std::min(samples, EncoderDelayOf(header.format));
    }
    // Under a header of the note's, whose format nothing in the file confirms, no byte is cut.
    const uint64_t kept =
        newHeader.empty() ? whole : std::min<uint64_t>(length - audioAt, 0xFFFFFFF0u);
    if (!WriteSizes(fd, header, kept, samples, newHeader)) {
        return Mend::Failed;
    }
    return newHeader.empty() ? Mend::Completed : Mend::NewHeader;
}

void RemoveFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        TraceLog("Segment recovery: cannot remove " + path, 1);
    }
}

// A file of the log's own: a regular file that no other name links to.
bool IsOwnFile(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_nlink == 1;
}

// One day folder's scan: where, and the server-log lines it gives.
struct DayScan {
    std::string folder;
    int32_t day = 0;
    std::vector<std::string>& lines;
};

// Opens the temporary file for the mend when it is a file of the log's own (never through a link,
// never a file another name links to); -1 after its line is given.
int OpenOwnFile(const DayScan& scan, const std::string& path) {
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0) {
        return -1;
    }
    const int fd =
        IsOwnFile(named) ? ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
    struct stat opened {};
    if (fd >= 0 && ::fstat(fd, &opened) == 0 && IsOwnFile(opened) &&
        opened.st_ino == named.st_ino && opened.st_dev == named.st_dev) {
        return fd;
    }
    if (fd >= 0) {
        ::close(fd);
    }
    scan.lines.push_back("Left the temporary file " + path +
                         " as it is: it is not a regular file of this log with one link");
    return -1;
}

// Keeps the file aside under a name made from `model` and gives the line
// <prefix><kept> from <path><suffix>; false when it stays where it is.
bool KeepFileAside(const DayScan& scan, const std::string& path, const std::string& model,
                   const std::string& prefix, const std::string& suffix) {
    std::string kept;
    if (const int err = KeepAside(path, platform::JoinPath(scan.folder, model), kept)) {
        scan.lines.push_back("Cannot keep the temporary audio file " + path + " aside (error " +
                             std::to_string(err) + ")");
        return false;
    }
    RemoveSegmentNote(path);
    scan.lines.push_back(prefix + kept + " from " + path + suffix);
    return true;
}

// Recovers one temporary file; true when it stays for a later start.
bool RecoverFile(const DayScan& scan, const std::string& name, const Note& note) {
    const std::string path = platform::JoinPath(scan.folder, name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
        RemoveSegmentNote(path);  // the file got its name after the note was read
        return false;
    }
    const int fd = OpenOwnFile(scan, path);
    if (fd < 0) {
        return true;
    }
    if (platform::LockFileExclusive(fd) != 0) {
        ::close(fd);  // a file some program is writing now
        return true;
    }
    const Mend mend = MendFile(fd, note.format, note.startsRun);
    if (mend == Mend::NoAudio) {
        RemoveFile(path);
        RemoveSegmentNote(path);
        ::close(fd);
        TraceLog("Segment recovery: removed the temporary file without audio " + path, 5);
        return false;
    }
    if (mend == Mend::Failed) {
        ::close(fd);
        scan.lines.push_back("Cannot recover the temporary audio file " + path);
        return true;
    }
    if (mend == Mend::Unreadable || mend == Mend::NoFormat) {
        ::close(fd);
        return !KeepFileAside(
            scan, path, note.segment.empty() ? name : note.segment, "Kept unreadable audio: ",
            mend == Mend::NoFormat ? " (the format it was written in is not known)" : "");
    }
    if (mend == Mend::NewHeader) {
        scan.lines.push_back(
            "Mended the unreadable header of " + path +
            " for the format it was written in: " + GetFormatDescription(note.format));
    }
    if (note.segment.empty()) {
        ::close(fd);
        const std::string why = note.present ? "its note " + Quoted(note.text) +
                                                   " names no segment file of its day folder"
                                             : "its segment is not known";
        return !KeepFileAside(scan, path, name, "Recovered Audio: ", " (" + why + ")");
    }
    const std::string audio = platform::JoinPath(scan.folder, note.segment);
    UnnamedSegment segment(path, audio, fd);
    const int err = segment.TryName();
    if (const std::string kept = KeptAudioLine(segment); !kept.empty()) {
        scan.lines.push_back(kept);
    }
    if (err != 0) {
        scan.lines.push_back("Cannot give the recovered audio " + path + " its name " + audio +
                             " (error " + std::to_string(err) + ")");
        return true;
    }
    scan.lines.push_back("Recovered Audio: " + audio + " from " + path);
    return false;
}

// Recovers the temporary files of one day folder; true when some stay for a later start.
bool RecoverDayFolder(const DayScan& scan) {
    std::vector<platform::FolderEntry> entries;
    if (const int err = platform::ListMatching(scan.folder, "*.*", entries)) {
        return err != ENOENT;
    }
    bool stays = false;
    std::set<std::string> noted;
    for (const platform::FolderEntry& entry : entries) {
        // Only a note of a temporary file of ours: "<segment>.SEG" names no file to rename.
        const std::string temp = TemporaryFileOfNote(entry.name);
        if (entry.kind != platform::EntryKind::File || temp.empty()) {
            continue;
        }
        noted.insert(temp);
        const Note note = ReadNote(platform::JoinPath(scan.folder, entry.name), scan.day);
        stays = RecoverFile(scan, temp, note) || stays;
    }
    for (const platform::FolderEntry& entry : entries) {
        if (noted.count(entry.name) == 0 && IsTemporarySegmentName(entry.name)) {
            stays = RecoverFile(scan, entry.name, {}) || stays;
        }
    }
    return stays;
}

// ---- The record of the day folders that may hold temporary files -------------------------------

// More than a record of day serials can hold.
constexpr size_t kDaysRecordLimit = 1 << 20;

std::string DaysRecordPath(const std::string& logPath) {
    return platform::JoinPath(logPath, kTemporaryDaysFile);
}

// The days of the log's record; false when it is missing or is no record of days (a link, a
// folder, a line that is no day serial), so that every day folder is read.
bool ReadTemporaryDays(const std::string& logPath, std::set<int32_t>& days) {
    const std::string path = DaysRecordPath(logPath);
    struct stat st {};
    std::string text;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_size) > kDaysRecordLimit ||
        platform::ReadWholeFile(path, text) != 0) {
        return false;
    }
    for (const std::string& line : platform::SplitFileLines(text)) {
        const int32_t day = DayOfFolderName(line);
        if (day < 0) {
            return false;
        }
        days.insert(day);
    }
    return true;
}

// Replaces the record, on the disk before it returns; 0 or the errno. A record that is not a
// plain file is left as it is (it is read as no record). A record that cannot take the days is
// removed where the folder lets it go: a record without them would hide their folders from the
// next start, while a missing one makes it read every day folder, and the writer never makes a
// missing record again.
int WriteTemporaryDays(const std::string& logPath, const std::set<int32_t>& days) {
    const std::string path = DaysRecordPath(logPath);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return EEXIST;
    }
    std::string text;
    for (const int32_t day : days) {
        text += ZeroPad(day, 5) + "\r\n";
    }
    const int err = platform::RewriteFileLocked(path, platform::DefaultFileMode(),
                                                [&](const std::string&, bool) { return text; });
    if (err != 0 && ::unlink(path.c_str()) != 0 && errno != ENOENT) {
        TraceLog("Segment recovery: cannot remove the stale record " + path, 1);
    }
    return err;
}

// The day folder of the day in the log's AUDIO folder, by either form of its name.
std::string DayFolderOf(const std::string& audio, int32_t day) {
    const std::string padded = platform::JoinPath(audio, ZeroPad(day, 5));
    return PathExists(padded) ? padded : platform::JoinPath(audio, std::to_string(day));
}

// True when the folder may hold a temporary file or note of ours (or cannot be read).
bool HoldsTemporaryFiles(const std::string& folder) {
    std::vector<platform::FolderEntry> entries;
    if (const int err = platform::ListMatching(folder, "*.*", entries)) {
        return err != ENOENT;
    }
    return std::any_of(entries.begin(), entries.end(), [](const platform::FolderEntry& e) {
        return IsTemporarySegmentName(e.name) || !TemporaryFileOfNote(e.name).empty();
    });
}

// Puts the day folder of a temporary file of a log into the log's record, which drops the days
// whose folders hold no temporary file any more. A missing record stays missing: the next start
// reads every day folder anyway. `recordPath` gets the record's path. 0 or the errno.
int RememberDayFolder(const std::string& recordedFileName, std::string& recordPath) {
    const std::string dayFolder = GetFolderFromPath(recordedFileName);
    const std::string audio = GetFolderFromPath(dayFolder);
    const int32_t day = DayOfFolderName(GetFileNameFromPath(dayFolder));
    if (day < 0 || GetFileNameFromPath(audio) != "AUDIO") {
        return 0;  // not a log's day folder
    }
    const std::string logPath = GetFolderFromPath(audio);
    recordPath = DaysRecordPath(logPath);
    std::set<int32_t> days;
    if (!ReadTemporaryDays(logPath, days) || days.count(day) != 0) {
        return 0;
    }
    std::set<int32_t> kept{day};
    for (const int32_t d : days) {
        if ((d >= day - 1 && d <= day + 1) || HoldsTemporaryFiles(DayFolderOf(audio, d))) {
            kept.insert(d);
        }
    }
    return WriteTemporaryDays(logPath, kept);
}

}  // namespace

std::string SegmentNotePath(const std::string& recordedFileName) {
    return RemoveExtension(recordedFileName) + kNoteExtension;
}

SegmentNoteResult WriteSegmentNote(const std::string& recordedFileName,
                                   const std::string& audioFileName,
                                   std::span<const uint8_t> format) {
    SegmentNoteResult result;
    result.record = RememberDayFolder(recordedFileName, result.recordPath);
    const std::string note = SegmentNotePath(recordedFileName);
    std::string text = GetFileNameFromPath(audioFileName) + "\r\n";
    if (!format.empty()) {
        text += std::string(kFormatLine) + ByteArrayToHex(format, "") + "\r\n";
    }
    result.note = WriteNoteBytes(note, O_CREAT | O_TRUNC, text);
    if (result.note != 0) {
        ::unlink(note.c_str());
    }
    return result;
}

int MarkSegmentNoteRunStart(const std::string& recordedFileName) {
    // The mark follows the line ending of the lines already there.
    return WriteNoteBytes(SegmentNotePath(recordedFileName), O_APPEND,
                          std::string(kRunStartLine) + "\r\n");
}

void RemoveSegmentNote(const std::string& recordedFileName) {
    RemoveFile(SegmentNotePath(recordedFileName));
}

int KeepAside(const std::string& path, std::string& kept) {
    return KeepAside(path, path, kept);
}

int KeepAside(const std::string& path, const std::string& model, std::string& kept) {
    const std::string folder = GetFolderFromPath(path);
    const std::string name = GetFileNameFromPath(model);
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
    : recorded_(std::move(other.recorded_)),
      audio_(std::move(other.audio_)),
      kept_(std::move(other.kept_)),
      fd_(other.fd_) {
    other.recorded_.clear();
    other.fd_ = -1;
}

UnnamedSegment& UnnamedSegment::operator=(UnnamedSegment&& other) noexcept {
    if (this != &other) {
        Release();
        recorded_ = std::move(other.recorded_);
        audio_ = std::move(other.audio_);
        kept_ = std::move(other.kept_);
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
        kept_ = kept;
        TraceLog("Kept the audio file " + audio_ + " as " + kept_, 1);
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

std::string KeptAudioLine(const UnnamedSegment& segment) {
    if (segment.KeptFileName().empty()) {
        return {};
    }
    return "Kept audio: " + segment.KeptFileName() + " from " + segment.AudioFileName() +
           " (the audio of " + segment.RecordedFileName() + " takes its name)";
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

namespace {

// The day folders a start reads: those of the record and yesterday's, today's and tomorrow's,
// found by name, so that the archive is not listed; every day folder when the record is missing.
std::vector<std::pair<int32_t, std::string>> DayFoldersToRead(const std::string& audio, bool known,
                                                              std::set<int32_t> days) {
    std::vector<std::pair<int32_t, std::string>> folders;
    if (known) {
        const int32_t today = platform::Now().day;
        days.insert({today - 1, today, today + 1});
        for (const int32_t day : days) {
            const std::string folder = DayFolderOf(audio, day);
            platform::EntryKind kind = platform::EntryKind::Other;
            if (platform::EntryKindOf(folder, kind) && kind == platform::EntryKind::Folder) {
                folders.emplace_back(day, folder);
            }
        }
        return folders;
    }
    std::vector<platform::FolderEntry> entries;
    platform::ListMatching(audio, "*", entries);
    for (const platform::FolderEntry& entry : entries) {
        const int32_t day = DayOfFolderName(entry.name);
        if (entry.kind == platform::EntryKind::Folder && day >= 0) {
            folders.emplace_back(day, platform::JoinPath(audio, entry.name));
        }
    }
    return folders;
}

}  // namespace

std::vector<std::string> RecoverSegmentFiles(const std::string& logPath) {
    std::vector<std::string> lines;
    const std::string audio = platform::JoinPath(logPath, "AUDIO");
    platform::EntryKind kind = platform::EntryKind::Other;
    if (logPath.empty() || !platform::EntryKindOf(audio, kind) ||
        kind != platform::EntryKind::Folder) {
        return lines;
    }
    // A run leaves temporary files only in the day folders its notes recorded; today's and its
    // neighbours' are read too, should the record have missed a note.
    std::set<int32_t> recorded;
    const bool known = ReadTemporaryDays(logPath, recorded);
    std::set<int32_t> remaining;
    for (const auto& [day, folder] : DayFoldersToRead(audio, known, recorded)) {
        if (RecoverDayFolder({folder, day, lines})) {
            remaining.insert(day);
        }
    }
    if (known && remaining == recorded) {
        return lines;  // the record holds these days already
    }
    if (const int err = WriteTemporaryDays(logPath, remaining)) {
        TraceLog("Segment recovery: cannot write " + DaysRecordPath(logPath) + " (error " +
                     std::to_string(err) + ")",
                 1);
    }
    return lines;
}

bool IsTemporarySegmentName(const std::string& name) {
    const std::string prefix = TempPrefix();
    if (name.size() != prefix.size() + 8 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(prefix.size() + 4, 4, ".WAV") != 0) {
        return false;
    }
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                       name.begin() + static_cast<std::ptrdiff_t>(prefix.size() + 4),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

std::string SegmentNoteText(const std::string& recordedFileName) {
    return ReadNote(SegmentNotePath(recordedFileName), -1).text;
}

size_t ShortestSegmentHeader() {
    return SegmentHeaderFor(std::vector<uint8_t>(platform::kWaveFormatHeaderSize)).size();  // PCM's
}

bool FitsSegmentHeader(const std::vector<uint8_t>& start, const std::vector<uint8_t>& formatBlock) {
    return CanBeHeader(start, SegmentHeaderForBlock(formatBlock), SampleCount::Any);
}

bool SharesSegmentHeaderByte(const std::vector<uint8_t>& start,
                             const std::vector<uint8_t>& formatBlock) {
    const std::vector<uint8_t> header = SegmentHeaderForBlock(formatBlock);
    for (size_t i = 0; i < std::min(start.size(), header.size()); ++i) {
        if (!IsHeaderSizeByte(header, i) && !IsSampleCountByte(header, i) &&
            HeaderByteFits(start[i], header[i])) {
            return true;
        }
    }
    return false;
}

}  // namespace corvane
