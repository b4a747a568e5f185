// Directory file records and their find, add and remove procedures.
#include "common/DirectoryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/appinfo.h"
#include "platform/msgbox.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"

namespace corvane {

namespace {

constexpr char kSource[] = "DirectoryFile";

std::string Field(const std::string& text, size_t width) {
    std::string out = text.substr(0, width);
    out.resize(width, ' ');
    return out;
}

off_t RecordOffset(int32_t number) {
    return static_cast<off_t>(number - 1) * static_cast<off_t>(kDirectoryRecordLength);
}

// Reads or writes one whole record at `offset`; a record cut short by the end of the file
// raises Input past end of file (62).
void Transfer(int fd, uint8_t* record, off_t offset, bool write, const std::string& path) {
    size_t done = 0;
    while (done < kDirectoryRecordLength) {
        const off_t at = offset + static_cast<off_t>(done);
        const size_t left = kDirectoryRecordLength - done;
        const ssize_t n =
            write ? ::pwrite(fd, record + done, left, at) : ::pread(fd, record + done, left, at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            RaiseErrno(errno, kSource, path);
        }
        if (n == 0 && write) {
            RaiseErrno(ENOSPC, kSource, path);
        }
        if (n == 0) {
            RaiseError(vberr::InputPastEndOfFile, kSource);
        }
        done += static_cast<size_t>(n);
    }
}

std::string FolderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

void WriteAll(int fd, const uint8_t* data, size_t size, const std::string& path) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            RaiseErrno(n < 0 ? errno : ENOSPC, kSource, path);
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// The whole file, or nothing when it does not exist (`exists` false).
std::vector<uint8_t> ReadWholeFile(const std::string& path, bool& exists, struct stat& st) {
    exists = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return {};
        }
        RaiseErrno(errno, kSource, path);
    }
    exists = true;
    std::vector<uint8_t> bytes;
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        RaiseErrno(err, kSource, path);
    }
    uint8_t chunk[8192];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            RaiseErrno(err, kSource, path);
        }
        if (n == 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    return bytes;
}

// Replaces the file with `contents` through a unique temporary file in its folder, keeping the
// original's permissions and owner, so that the file is either old or new, never lost.
void ReplaceFile(const std::string& path, const std::vector<uint8_t>& contents,
                 const struct stat& original) {
    std::string temp = FolderOf(path) + "/Temp.dir.XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        RaiseErrno(errno, kSource, temp, true);
    }
    try {
        if (::fchmod(fd, original.st_mode & 07777) != 0) {
            RaiseErrno(errno, kSource, temp);
        }
        (void)::fchown(fd, original.st_uid, original.st_gid);  // only root can; others own it
        WriteAll(fd, contents.data(), contents.size(), temp);
        if (::fsync(fd) != 0) {
            RaiseErrno(errno, kSource, temp);
        }
        const int closed = ::close(fd);
        fd = -1;
        if (closed != 0) {
            RaiseErrno(errno, kSource, temp);
        }
        if (::rename(temp.c_str(), path.c_str()) != 0) {
            RaiseErrno(errno, kSource, path);
        }
    } catch (...) {
        if (fd >= 0) {
            ::close(fd);
        }
        ::unlink(temp.c_str());
        throw;
    }
    const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);  // makes the rename itself durable
        ::close(dir);
    }
}

void RemoveRecords(const std::string& path, const std::string& directoryFile) {
    bool exists = false;
    struct stat st {};
    const std::vector<uint8_t> bytes = ReadWholeFile(directoryFile, exists, st);
    if (!exists) {
        // Nothing to remove from; the file is left empty, as the record file opened for it.
        const int fd = ::open(directoryFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            RaiseErrno(errno, kSource, directoryFile, true);
        }
        ::close(fd);
        return;
    }
    std::vector<uint8_t> kept;
    kept.reserve(bytes.size());
    // Whole records only: a partial record at the end has NUL padding in its path field.
    for (size_t at = 0; at + kDirectoryRecordLength <= bytes.size(); at += kDirectoryRecordLength) {
        const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(at);
        const std::string field(begin + kDirectoryNameLength, begin + kDirectoryRecordLength);
        if (field.find('\0') == std::string::npos && Trim(field) != path) {
            kept.insert(kept.end(), begin, begin + kDirectoryRecordLength);
        }
    }
    ReplaceFile(directoryFile, kept, st);
}

}  // namespace

DirectoryRecord DirectoryRecord::Make(const std::string& name, const std::string& path) {
    return DirectoryRecord{Field(name, kDirectoryNameLength), Field(path, kDirectoryPathLength)};
}

std::array<uint8_t, kDirectoryRecordLength> DirectoryRecord::Encode() const {
    std::array<uint8_t, kDirectoryRecordLength> out{};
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
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void DirectoryFile::Open(const std::string& path) {
    if (fd_ >= 0) {
        RaiseError(vberr::FileAlreadyOpen, kSource);
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        RaiseErrno(errno, kSource, path, errno == ENOENT);
    }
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
    const char* failure = "Error opening Directory list: ";
    DirectoryFile file;
    try {
        file.Open(directoryFile);
        const int32_t found = FindDirectoryEntry(&file, path);
        const DirectoryRecord record = DirectoryRecord::Make(name, path);
        failure = "Error writing to Directory list: ";
        file.WriteRecord(found > 0 ? found : file.RecordCount() + 1, record);
        failure = "Error closing Directory list: ";
        file.Close();
    } catch (const VBError&) {
        MsgBox(failure + directoryFile, mb::Critical);
    }
}

void RemoveDirectoryEntry(const std::string& path, const std::string& directoryFile) {
    try {
        RemoveRecords(path, directoryFile);
    } catch (const VBError& e) {
        if (e.Number != vberr::FileNotFound) {
            MsgBox("Error deleting directory entry from " + directoryFile, mb::Exclamation,
                   platform::App().productName);
        }
    }
}

}  // namespace corvane
