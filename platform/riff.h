// RIFF chunk file I/O: open, create chunk, descend, ascend (size fix-up, pad byte), read, write,
// seek and close on a plain file; every size and identifier little-endian.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace corvane::platform::riff {

// The four-character code of a chunk identifier or form type, as it lies in the file.
constexpr uint32_t FourCC(const char (&code)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) |
           (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24);
}

inline constexpr uint32_t kRiff = FourCC("RIFF");
inline constexpr uint32_t kList = FourCC("LIST");

// One chunk: identifier, data size, form or list type (RIFF and LIST only), the file offset of
// its data (for RIFF and LIST that is where the type lies) and flags.
struct ChunkInfo {
    uint32_t ckid = 0;
    uint32_t cksize = 0;
    uint32_t fccType = 0;
    uint32_t dwDataOffset = 0;
    uint32_t dwFlags = 0;
};

// Set on a chunk created for writing: its ascend fixes up the size.
inline constexpr uint32_t kChunkDirty = 0x10000000;

// Open modes.
enum class OpenMode {
    Read,       // existing file, read only
    ReadWrite,  // existing file, read and write
    Create,     // create or truncate, read and write; never through a symbolic link
    CreateNew,  // create a file that must not exist yet (O_EXCL), read and write
};

// Descend flags: which chunk to look for; 0 reads the chunk header at the current position.
inline constexpr uint32_t kFindChunk = 0x10;  // a chunk with ck.ckid
inline constexpr uint32_t kFindRiff = 0x20;   // a RIFF chunk with form type ck.fccType
inline constexpr uint32_t kFindList = 0x40;   // a LIST chunk with list type ck.fccType
// CreateChunk flags.
inline constexpr uint32_t kCreateRiff = 0x20;  // writes "RIFF", the size and ck.fccType
inline constexpr uint32_t kCreateList = 0x40;  // writes "LIST", the size and ck.fccType

// Whether a write that failed with `err` met a full disk or quota: room that may come back. Any
// other failure (a file-size limit, an I/O error) stays.
bool IsDiskFull(int err);

// For tests: while set, a write refused for the process's file-size limit fails as on a full
// disk (ENOSPC), so that a disk that fills can be made for root too.
void SetSizeLimitFailsAsDiskFull(bool on);

// Origins for Seek.
enum class SeekOrigin { Begin, Current, End };

// An open RIFF file. Results are multimedia result codes (platform/mmresult.h): 0 = success.
class RiffFile {
  public:
    // Opens `path`; on success `out` holds the file. Codes: 257 file not found, 267 path not
    // found, 268 access denied, 271 too many open files, 259 any other failure (an existing file
    // with CreateNew, a symbolic link with Create).
    static int32_t Open(const std::string& path, OpenMode mode, std::unique_ptr<RiffFile>& out);

    ~RiffFile();
    RiffFile(const RiffFile&) = delete;
    RiffFile& operator=(const RiffFile&) = delete;

    // Writes a chunk header at the current position (the size as given in ck.cksize, fixed up by
    // Ascend) and leaves the position at the start of its data (after the type for RIFF/LIST).
    int32_t CreateChunk(ChunkInfo& ck, uint32_t flags);

    // Finds a chunk from the current position, within `parent` when given (else to the end of the
    // file), and leaves the position at the start of its data (after the type for RIFF/LIST).
    // 265 when no such chunk lies there, 261 when the file cannot be read.
    int32_t Descend(ChunkInfo& ck, const ChunkInfo* parent, uint32_t flags);

    // Leaves a chunk: a chunk written here gets its true size (the current position less its data
    // offset) and, when that is odd, a pad byte; the position goes behind the chunk and its pad.
    int32_t Ascend(ChunkInfo& ck);

    // Bytes read (0 at the end of the file), or -1 on failure.
    int32_t Read(void* buffer, int32_t count);
    // Bytes written (all of them), or -1 on failure.
    int32_t Write(const void* buffer, int32_t count);
    // The new position, or -1 on failure.
    int64_t Seek(int64_t offset, SeekOrigin origin);
    int64_t Position() const { return position_; }

    // Closes the file; 260 when the system reports a failure. Later calls fail with 5.
    int32_t Close();

    // The open file descriptor (for advisory locks and syncing), -1 once closed.
    int fd() const { return fd_; }
    // The errno of the last failed read or write; 0 when none failed.
    int LastError() const { return lastError_; }

  private:
    explicit RiffFile(int fd) : fd_(fd) {}
    // Moves up to `count` bytes at `offset`: the bytes done, fewer than asked at the end of the
    // file (reading) or on a failure, which sets `failed`.
    int64_t Transfer(bool write, int64_t offset, void* buffer, size_t count, bool& failed);
    bool ReadAt(int64_t offset, void* buffer, size_t count);
    bool WriteAt(int64_t offset, const void* buffer, size_t count);

    int fd_ = -1;
    int64_t position_ = 0;
    int lastError_ = 0;
};

}  // namespace corvane::platform::riff
