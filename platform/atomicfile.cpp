// Whole-file reads and atomic, locked rewrites.
#include "platform/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "platform/filelock.h"

namespace corvane::platform {

namespace {

// One lock file per folder rather than per file, so that folders holding many settings files
// (one per recorded hour) gain only one more name.
constexpr const char* kLockFileName = ".corvane-write.lock";

// Closes the descriptor when it goes out of scope, so that every return path releases the lock.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int Close() {
        const int rc = fd_ >= 0 ? ::close(fd_) : 0;
        fd_ = -1;
        return rc;
    }

  private:
    int fd_;
};

int WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

bool IsLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The file a symbolic link names, so that the rewrite replaces it and keeps the link.
std::string FollowLink(const std::string& path) {
    if (!IsLink(path)) {
        return path;
    }
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

void SyncFolder(const std::string& folder) {
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) {
        ::fsync(dir.get());
    }
}

// Writes `contents` to a new temporary file in `folder` and renames it over `target`.
int ReplaceFile(const std::string& folder, const std::string& name, const std::string& target,
                const std::string& contents, mode_t mode) {
    std::string temp = folder + "/." + name + ".XXXXXX";
    FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd.valid()) {
        return errno;
    }
    int err = ::fchmod(fd.get(), mode) == 0 ? 0 : errno;
    if (err == 0) {
        err = WriteAll(fd.get(), contents);
    }
    if (err == 0 && ::fsync(fd.get()) != 0) {
        err = errno;
    }
    if (fd.Close() != 0 && err == 0) {
        err = errno;
    }
    if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) {
        err = errno;
    }
    if (err != 0) {
        ::unlink(temp.c_str());
        return err;
    }
    SyncFolder(folder);
    return 0;
}

}  // namespace

int ReadWholeFile(const std::string& path, std::string& contents) {
    contents.clear();
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return errno;
    }
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int err = errno;
            contents.clear();
            return err;
        }
        if (n == 0) {
            return 0;
        }
        contents.append(buf, static_cast<size_t>(n));
    }
}

int RewriteFileLocked(const std::string& path, mode_t mode, const FileEdit& edit, bool forceMode,
                      LinkRule links) {
    // A refused link is never read or replaced; a link put in its place later is replaced by the
    // rename, never written through.
    if (links == LinkRule::Refuse && IsLink(path)) {
        return ELOOP;
    }
    const std::string target = links == LinkRule::Follow ? FollowLink(path) : path;
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty()) {
        return EISDIR;
    }

    FileDescriptor lock(::open((folder + "/" + kLockFileName).c_str(),
                               O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode));
    if (!lock.valid()) {
        return errno;
    }
    if (const int err = LockForWriting(lock.get()); err != 0) {
        return err;
    }

    std::string current;
    const int readErr = ReadWholeFile(target, current);
    if (readErr != 0 && readErr != ENOENT) {
        return readErr;  // never replace a file that could not be read
    }
    const bool exists = readErr == 0;
    struct stat st {};
    if (exists && !forceMode && ::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    }

    const std::optional<std::string> next = edit(current, exists);
    if (!next) {
        return 0;
    }
    return ReplaceFile(folder, name, target, *next, mode);
}

std::vector<std::string> SplitFileLines(const std::string& contents) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < contents.size()) {
        size_t end = contents.find('\n', start);
        if (end == std::string::npos) {
            end = contents.size();
        }
        std::string line = contents.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

bool HoldsLineBreakOrNul(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

mode_t DefaultFileMode() {
    static const mode_t mode = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("Umask:", 0) == 0) {
                return static_cast<mode_t>(0666 & ~std::strtoul(line.c_str() + 6, nullptr, 8));
            }
        }
        return static_cast<mode_t>(0644);
    }();
    return mode;
}

}  // namespace corvane::platform
