// Directory file records and their find, add and remove procedures.
#include "common/DirectoryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>

#include "platform/appinfo.h"
#include "platform/atomicfile.h"
#include "platform/msgbox.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"

namespace corvane {

namespace {

// Treats a directory file as an array of fixed-length records, numbered from 1. AddDirectoryEntry
// opens a DirectoryFile, looks the path up with FindDirectoryEntry and writes one record in place;
// records pass through Encode on the way out and Decode on the way in, with Transfer moving the
// bytes. RemoveDirectoryEntry takes another route: it uses no DirectoryFile and rewrites the whole
// contents through KeptRecords. Open must come before records are counted, read or written,
// because those calls work on the descriptor it stores.
constexpr char kSource[] = "DirectoryFile";

// Cuts first and pads second, so the result is `width` bytes for text of any length: with width 5,
// "AB" gains three blanks and "ABCDEFG" becomes "ABCDE".
std::string Field(const std::string& text, size_t width) {
    std::string out = text.substr(0, width);
    out.resize(width, ' ');
    return out;
}

off_t RecordOffset(int32_t number) {
    // Record 1 starts at byte 0 and record 3 at 2 x 354 = 708. The factors are widened to off_t
    // before the product is taken, so it is not computed in int32_t.
    return static_cast<off_t>(number - 1) * static_cast<off_t>(kDirectoryRecordLength);
}

// Reads or writes one whole record at `offset`; a record cut short by the end of the file
// raises Input past end of file (62).
void Transfer(int fd, uint8_t* record, off_t offset, bool write, const std::string& path) {
    size_t done = 0;
    while (done < kDirectoryRecordLength) {
        const off_t at = offset + static_cast<off_t>(done);
        const size_t left = kDirectoryRecordLength - done;
        // The offset travels with each call, so no seek has to come first and the descriptor's own
        // position is not used.
        const ssize_t n =
            write ? ::pwrite(fd, record + done, left, at) : ::pread(fd, record + done, left, at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            RaiseErrno(errno, kSource, path);
        }
        if (n == 0 && write) {
            // A write that moves nothing sets no errno, so it is reported as a full disk; without
            // this exit the loop would repeat forever.
            RaiseErrno(ENOSPC, kSource, path);
        }
        if (n == 0) {
            RaiseError(vberr::InputPastEndOfFile, kSource);
        }
        // A call may move fewer bytes than asked: after 200 of 354, the next round asks for the
        // remaining 154 at offset + 200.
        done += static_cast<size_t>(n);
    }
}

// The records that stay when `path` is removed: whole records whose path field holds no NUL and,
// trimmed of spaces, differs from `path` exactly. A partial record at the end has NUL padding in
// its path field, so it goes as well.
std::string KeptRecords(const std::string& contents, const std::string& path) {
    std::string kept;
    kept.reserve(contents.size());
    // The condition tests the end of the record, not its start: 800 bytes give records at 0 and
    // 354, and the last 92 bytes are not copied.
    for (size_t at = 0; at + kDirectoryRecordLength <= contents.size();
         at += kDirectoryRecordLength) {
        const std::string_view record(contents.data() + at, kDirectoryRecordLength);
        const std::string_view field = record.substr(kDirectoryNameLength);
        // Letter case counts here, while FindDirectoryEntry ignores it, so an entry whose path
        // differs only in case stays in the list.
        if (field.find('\0') == std::string_view::npos && Trim(field) != path) {
            kept.append(record);
        }
    }
    return kept;
}

}  // namespace

DirectoryRecord DirectoryRecord::Make(const std::string& name, const std::string& path) {
    return DirectoryRecord{Field(name, kDirectoryNameLength), Field(path, kDirectoryPathLength)};
}

std::array<uint8_t, kDirectoryRecordLength> DirectoryRecord::Encode() const {
    std::array<uint8_t, kDirectoryRecordLength> out{};
    // The fields are public and may have been set without Make, so they are fitted again; the
    // copies below rely on the exact widths to fill `out` without running past it.
    const std::string n = Field(name, kDirectoryNameLength);
    const std::string p = Field(path, kDirectoryPathLength);
    std::copy(n.begin(), n.end(), out.begin());
    std::copy(p.begin(), p.end(), out.begin() + kDirectoryNameLength);
    return out;
}

DirectoryRecord DirectoryRecord::Decode(const std::array<uint8_t, kDirectoryRecordLength>& bytes) {
    const auto split = bytes.begin() + kDirectoryNameLength;
    return DirectoryRecord{std::string(bytes.begin(), split), std::string(split, bytes.end())};
}

DirectoryFile::~DirectoryFile() {
    // Covers the ways out that never reach Close, such as an error raised during a write. The
    // result of this close is dropped; a caller that needs it calls Close.
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void DirectoryFile::Open(const std::string& path) {
    if (fd_ >= 0) {
        // A second Open would overwrite fd_, the only handle on the file already open.
        RaiseError(vberr::FileAlreadyOpen, kSource);
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        RaiseErrno(errno, kSource, path, errno == ENOENT);
    }
    // The members change only after the open has succeeded, so a failed Open leaves the object
    // closed.
    fd_ = fd;
    path_ = path;
}

int32_t DirectoryFile::RecordCount() const {
    if (fd_ < 0) {
        RaiseError(vberr::BadFileNameOrNumber, kSource);
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        RaiseErrno(errno, kSource, path_);
    }
    // The division drops a partial record: 800 bytes count as 2, so an append as record 3 starts
    // at byte 708 and covers the 92 bytes left there.
    return static_cast<int32_t>(st.st_size / static_cast<off_t>(kDirectoryRecordLength));
}

DirectoryRecord DirectoryFile::ReadRecord(int32_t number) const {
    if (number < 1 || number > RecordCount()) {
        RaiseError(vberr::BadRecordNumber, kSource);
    }
    std::array<uint8_t, kDirectoryRecordLength> bytes{};
    Transfer(fd_, bytes.data(), RecordOffset(number), false, path_);
    return DirectoryRecord::Decode(bytes);
}

void DirectoryFile::WriteRecord(int32_t number, const DirectoryRecord& record) {
    if (fd_ < 0) {
        RaiseError(vberr::BadFileNameOrNumber, kSource);
    }
    // Numbers above the count pass, because appending needs RecordCount() + 1.
    if (number < 1) {
        RaiseError(vberr::BadRecordNumber, kSource);
    }
    auto bytes = record.Encode();
    Transfer(fd_, bytes.data(), RecordOffset(number), true, path_);
}

void DirectoryFile::Close() {
    if (fd_ < 0) {
        return;
    }
    const int fd = fd_;
    // Cleared before the close, so that when the close raises, the destructor does not close the
    // same descriptor number again.
    fd_ = -1;
    if (::close(fd) != 0) {
        RaiseErrno(errno, kSource, path_);
    }
}

int32_t FindDirectoryEntry(const DirectoryFile* file, const std::string& path) {
    if (file == nullptr || !file->IsOpen()) {
        return -1;
    }
    const std::string wanted = UCase(Trim(path));
    const int32_t count = file->RecordCount();
    for (int32_t r = 1; r <= count; ++r) {
        if (UCase(Trim(file->ReadRecord(r).path)) == wanted) {
            return r;
        }
    }
    return 0;
}

void AddDirectoryEntry(const std::string& path, const std::string& name,
                       const std::string& directoryFile) {
    // Names the step in progress and changes before the next one starts, so the single handler
    // below can tell the user which step failed. The lookup runs under the opening text.
    const char* failure = "Error opening Directory list: ";
    DirectoryFile file;
    try {
        file.Open(directoryFile);
        const int32_t found = FindDirectoryEntry(&file, path);
        const DirectoryRecord record = DirectoryRecord::Make(name, path);
        failure = "Error writing to Directory list: ";
        // With 4 whole records, a match at 2 overwrites record 2 and no match (0) writes record 5.
        // The result -1 cannot occur, since Open has succeeded by then.
        file.WriteRecord(found > 0 ? found : file.RecordCount() + 1, record);
        failure = "Error closing Directory list: ";
        file.Close();
    } catch (const VBError&) {
        MsgBox(failure + directoryFile, mb::Critical);
    }
}

void RemoveDirectoryEntry(const std::string& path, const std::string& directoryFile) {
    // The new list goes to a temporary file in the same folder that replaces the old one by
    // rename, so a failure at any step leaves the old list; a missing file becomes an empty one.
    const int err = platform::RewriteFileLocked(
        directoryFile, platform::DefaultFileMode(),
        [&path](const std::string& current, bool) -> std::optional<std::string> {
            return KeptRecords(current, path);
        });
    if (err != 0 && ErrnoToVbError(err, true) != vberr::FileNotFound) {
        MsgBox("Error deleting directory entry from " + directoryFile, mb::Exclamation,
               platform::App().productName);
    }
}

}  // namespace corvane
