// RIFF chunk file I/O on a POSIX file descriptor.
#include "platform/riff.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "platform/lebytes.h"
#include "platform/mmresult.h"

namespace corvane::platform::riff {

namespace {

// Reads and writes nested chunks of a RIFF file through one descriptor and a position kept in the
// object. To write, CreateChunk puts down a header with a provisional size, Write adds the data,
// and Ascend corrects the size from the position reached; inner chunks must be ascended before the
// chunk around them. To read, Descend finds a chunk and steps into it, Read takes its data, and
// Ascend moves past it. All transfers go through Transfer, which uses explicit offsets, so the
// descriptor's own file offset plays no part.
std::atomic<bool> sizeLimitFailsAsDiskFull{false};

// ENOENT depends on the mode: opening an existing file misses the file itself, whereas creating
// one can only miss its folder.
int32_t OpenErrorCode(int err, OpenMode mode) {
    switch (err) {
        case ENOENT: {
            if (mode == OpenMode::Read || mode == OpenMode::ReadWrite) {
                return mmr::FileNotFound;
            }
            return mmr::PathNotFound;  // the folder of a file to create is missing
        }
        case ENOTDIR:
            return mmr::PathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return mmr::AccessDenied;
        case EMFILE:
        case ENFILE:
            return mmr::TooManyOpenFiles;
        default:
            return mmr::CannotOpen;
    }
}

bool IsRiffOrList(uint32_t id) {
    return id == kRiff || id == kList;
}

}  // namespace

int32_t RiffFile::Open(const std::string& path, OpenMode mode, std::unique_ptr<RiffFile>& out) {
    // Reset first, so `out` is null after every failure.
    out.reset();
    int flags = O_CLOEXEC;
    switch (mode) {
        case OpenMode::Read:
            flags |= O_RDONLY;
            break;
        case OpenMode::ReadWrite:
            flags |= O_RDWR;
            break;
        case OpenMode::Create:
            // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, so
            // nothing is created or emptied through one. Read access lets Descend work on the same
            // handle.
            flags |= O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW;
            break;
        case OpenMode::CreateNew:
            flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
            break;
    }
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        return OpenErrorCode(errno, mode);
    }
    struct stat st {};
    // Only regular files pass, because chunk work needs reads and writes at chosen offsets and a
    // meaningful file size.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return mmr::CannotOpen;
    }
    out.reset(new RiffFile(fd));
    return mmr::NoError;
}

// A used-up quota counts as a full disk.
bool IsDiskFull(int err) {
    return err == ENOSPC || err == EDQUOT;
}

// The switch is shared by all open files. While on, Transfer records ENOSPC in place of EFBIG,
// which IsDiskFull then recognises.
void SetSizeLimitFailsAsDiskFull(bool on) {
    sizeLimitFailsAsDiskFull.store(on);
}

RiffFile::~RiffFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// Loops because one call may move fewer bytes than asked, and repeats a call interrupted by a
// signal. The end of the file is no failure when reading, just a short count. On an error `failed`
// is set, but the count still tells how much was moved before it.
int64_t RiffFile::Transfer(bool write, int64_t offset, void* buffer, size_t count, bool& failed) {
    auto* p = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    failed = false;
    while (done < count) {
        const ssize_t n = write ? ::pwrite(fd_, p + done, count - done, offset + done)
                                : ::pread(fd_, p + done, count - done, offset + done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write that moves nothing sets no errno, so EIO stands in; going round again could loop
        // forever.
        if (n < 0 || (n == 0 && write)) {
            failed = true;
            lastError_ = n < 0 ? errno : EIO;
            if (lastError_ == EFBIG && sizeLimitFailsAsDiskFull.load()) {
                lastError_ = ENOSPC;
            }
            break;
        }
        if (n == 0) {
            break;  // the end of the file
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

// Needs all `count` bytes, so reaching the end of the file early counts as false. Neither this nor
// WriteAt moves `position_`.
bool RiffFile::ReadAt(int64_t offset, void* buffer, size_t count) {
    bool failed = false;
    return Transfer(false, offset, buffer, count, failed) == static_cast<int64_t>(count);
}

bool RiffFile::WriteAt(int64_t offset, const void* buffer, size_t count) {
    bool failed = false;
    return Transfer(true, offset, const_cast<void*>(buffer), count, failed) ==
           static_cast<int64_t>(count);
}

// A RIFF or LIST header is 12 bytes, others 8, but the data offset is always 8 past the start, so
// the type field counts towards the chunk's size. A RIFF chunk created at 0 gets data offset 8 and
// leaves the position at 12.
int32_t RiffFile::CreateChunk(ChunkInfo& ck, uint32_t flags) {
    if (fd_ < 0) {
        return mmr::InvalidHandle;
    }
    if (flags & kCreateRiff) {
        ck.ckid = kRiff;
    } else if (flags & kCreateList) {
        ck.ckid = kList;
    }
    const bool typed = IsRiffOrList(ck.ckid);
    uint8_t header[12];
    PutLE32(header, ck.ckid);
    PutLE32(header + 4, ck.cksize);
    PutLE32(header + 8, ck.fccType);
    const size_t length = typed ? 12 : 8;
    const int64_t dataOffset = position_ + 8;
    // The offset has to fit the 32-bit field in ChunkInfo.
    if (dataOffset > UINT32_MAX) {
        return mmr::CannotExpand;
    }
    if (!WriteAt(position_, header, length)) {
        return mmr::CannotWrite;
    }
    ck.dwDataOffset = static_cast<uint32_t>(dataOffset);
    ck.dwFlags = kChunkDirty;
    position_ += static_cast<int64_t>(length);
    return mmr::NoError;
}

// Without a search flag this takes the chunk at the position, whatever its id. A search walks
// sibling chunks from there and skips over nested ones without entering them. On failure `ck` and
// the position stay as they were.
int32_t RiffFile::Descend(ChunkInfo& ck, const ChunkInfo* parent, uint32_t flags) {
    if (fd_ < 0) {
        return mmr::InvalidHandle;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        return mmr::CannotRead;
    }
    int64_t end = st.st_size;
    if (parent != nullptr) {
        // A parent size running past the real end of the file is cut to it. A parent with data
        // offset 8 and size 36 ends at 44.
        end = std::min<int64_t>(end, int64_t{parent->dwDataOffset} + parent->cksize);
    }
    const uint32_t wantedId = (flags & kFindRiff) ? kRiff : (flags & kFindList) ? kList : ck.ckid;
    const bool search = (flags & (kFindChunk | kFindRiff | kFindList)) != 0;
    int64_t pos = position_;
    while (pos + 8 <= end) {
        uint8_t header[12];
        if (!ReadAt(pos, header, 8)) {
            return mmr::CannotRead;
        }
        const uint32_t id = GetLE32(header);
        const uint32_t size = GetLE32(header + 4);
        uint32_t type = 0;
        const bool typed = IsRiffOrList(id);
        if (typed) {
            if (pos + 12 > end) {
                break;
            }
            if (!ReadAt(pos + 8, header + 8, 4)) {
                return mmr::CannotRead;
            }
            type = GetLE32(header + 8);
        }
        const bool typeMatters = (flags & (kFindRiff | kFindList)) != 0;
        if (!search || (id == wantedId && (!typeMatters || type == ck.fccType))) {
            if (pos + 8 > UINT32_MAX) {
                return mmr::ChunkNotFound;
            }
            ck.ckid = id;
            ck.cksize = size;
            ck.fccType = type;
            ck.dwDataOffset = static_cast<uint32_t>(pos + 8);
            ck.dwFlags = 0;
            position_ = pos + (typed ? 12 : 8);
            return mmr::NoError;
        }
        // Chunks start on even offsets: size 5 advances by 8 + 5 + 1 = 14. The 64-bit sum cannot
        // wrap on a large 32-bit size.
        pos += 8 + int64_t{size} + (size & 1);
    }
    return mmr::ChunkNotFound;
}

int32_t RiffFile::Ascend(ChunkInfo& ck) {
    if (fd_ < 0) {
        return mmr::InvalidHandle;
    }
    if (ck.dwFlags & kChunkDirty) {
        // The position must stand at the end of the data, since it defines the size. With data
        // offset 44 and position 49 the size is 5, written at 40; a pad byte goes to 49, and the
        // position ends at 50.
        const int64_t size = position_ - ck.dwDataOffset;
        if (size < 0 || size > UINT32_MAX) {
            return mmr::CannotExpand;
        }
        if (static_cast<uint32_t>(size) != ck.cksize) {
            uint8_t bytes[4];
            PutLE32(bytes, static_cast<uint32_t>(size));
            if (!WriteAt(int64_t{ck.dwDataOffset} - 4, bytes, 4)) {
                return mmr::CannotWrite;
            }
            ck.cksize = static_cast<uint32_t>(size);
        }
        if (size & 1) {
            const uint8_t pad = 0;
            if (!WriteAt(position_, &pad, 1)) {
                return mmr::CannotWrite;
            }
        }
        // Cleared only after the writes succeeded, so a failed Ascend leaves the chunk marked as
        // unfinished.
        ck.dwFlags &= ~kChunkDirty;
    }
    // For a chunk that was only read, this skips whatever data is left.
    position_ = int64_t{ck.dwDataOffset} + ck.cksize + (ck.cksize & 1);
    return mmr::NoError;
}

int32_t RiffFile::Read(void* buffer, int32_t count) {
    if (fd_ < 0 || count < 0 || (buffer == nullptr && count > 0)) {
        return -1;
    }
    bool failed = false;
    const int64_t done = Transfer(false, position_, buffer, static_cast<size_t>(count), failed);
    // Advances by what was read even when -1 is returned.
    position_ += done;
    return failed ? -1 : static_cast<int32_t>(done);
}

int32_t RiffFile::Write(const void* buffer, int32_t count) {
    if (fd_ < 0 || count < 0 || (buffer == nullptr && count > 0)) {
        return -1;
    }
    bool failed = false;
    const int64_t done =
        Transfer(true, position_, const_cast<void*>(buffer), static_cast<size_t>(count), failed);
    position_ += done;  // the position stays behind what did reach the file
    return failed ? -1 : static_cast<int32_t>(done);
}

int64_t RiffFile::Seek(int64_t offset, SeekOrigin origin) {
    if (fd_ < 0) {
        return -1;
    }
    int64_t base = 0;
    if (origin == SeekOrigin::Current) {
        base = position_;
    } else if (origin == SeekOrigin::End) {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            return -1;
        }
        base = st.st_size;
    }
    // A target beyond the end is accepted and does not lengthen the file by itself. A negative one
    // leaves the position alone.
    const int64_t target = base + offset;
    if (target < 0) {
        return -1;
    }
    position_ = target;
    return position_;
}

int32_t RiffFile::Close() {
    if (fd_ < 0) {
        return mmr::InvalidHandle;
    }
    const int rc = ::close(fd_);
    // Set even when close fails, so the destructor does not close a number that may since belong
    // to another file.
    fd_ = -1;
    return rc == 0 ? mmr::NoError : mmr::CannotClose;
}

}  // namespace corvane::platform::riff
