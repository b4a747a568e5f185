// File-system operations that never follow symbolic links.
#include "platform/filetree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "platform/filelock.h"
#include "platform/folders.h"
#include "platform/wildcard.h"

namespace corvane::platform {

namespace {

// How long an append waits for another writer's: each holds the lock only for its own write, so
// only a writer stopped in the middle of one keeps it longer.
constexpr std::chrono::milliseconds kAppendLockPatience{1000};

// Closes a descriptor when it goes out of scope.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

  private:
    int fd_;
};

EntryKind KindOf(mode_t mode) {
    if (S_ISLNK(mode)) {
        return EntryKind::Link;
    }
    if (S_ISDIR(mode)) {
        return EntryKind::Folder;
    }
    return S_ISREG(mode) ? EntryKind::File : EntryKind::Other;
}

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The names in an open folder (the descriptor stays open and owned by the caller).
int ReadNames(int dirFd, std::vector<std::string>& names) {
    const int copy = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return errno;
    }
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        const int err = errno;
        ::close(copy);
        return err;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsDotOrDotDot(entry->d_name)) {
            names.emplace_back(entry->d_name);
        }
        errno = 0;
    }
    const int err = errno;
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return err;
}

std::string ParentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

uint16_t RandomNumber() {
    static thread_local std::mt19937 gen{std::random_device{}()};
    return static_cast<uint16_t>(gen());
}

int WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

// Takes back the piece of an append that stopped part way: the file is cut back to where the
// append began, unless another writer's bytes already follow the piece (cutting would lose them).
void TakeBackPiece(int fd, off_t start) {
    struct stat st {};
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    if (start >= 0 && end > start && ::fstat(fd, &st) == 0 && st.st_size == end) {
        [[maybe_unused]] const int ignored = ::ftruncate(fd, start);
    }
}

// Writes all bytes to a descriptor opened with O_APPEND, or none of them. The append's start is
// read from the offset its first write leaves, so that bytes another writer appended before it
// are never cut. Returns 0 or errno.
int AppendWhole(int fd, std::string_view bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    ssize_t first = 0;
    do {
        first = ::write(fd, data, bytes.size());
    } while (first < 0 && errno == EINTR);
    if (first < 0) {
        return errno;
    }
    const off_t start = ::lseek(fd, 0, SEEK_CUR) - first;
    const auto written = static_cast<size_t>(first);
    const int err = WriteAll(fd, data + written, bytes.size() - written);
    if (err != 0) {
        TakeBackPiece(fd, start);
    }
    return err;
}

// The lock error of a file system that takes no record locks at all.
bool GivesNoLocks(int err) {
    return err == ENOLCK || err == EOPNOTSUPP;
}

// Copies the bytes of one open file to another.
int CopyBytes(int in, int out) {
    std::vector<uint8_t> buffer(256 * 1024);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (n == 0) {
            return 0;
        }
        if (int err = WriteAll(out, buffer.data(), static_cast<size_t>(n))) {
            return err;
        }
    }
}

// A new file beside `target`, filled by `fill`, then renamed onto `target`. Mode 0 keeps the
// mode a new file gets (0666 less the umask).
int WriteBeside(const std::string& target, mode_t mode, const std::function<int(int)>& fill) {
    std::string temp;
    if (int err = CreateUniqueFile(ParentOf(target), ".cv", "part", RandomNumber(), temp)) {
        return err;
    }
    int err = 0;
    {
        Fd out(::open(temp.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!out.ok()) {
            err = errno;
        } else {
            err = fill(out.get());
            if (err == 0 && mode != 0 && ::fchmod(out.get(), mode) != 0) {
                err = errno;
            }
            if (err == 0 && ::fsync(out.get()) != 0) {
                err = errno;
            }
        }
    }
    if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) {
        err = errno;
    }
    if (err != 0) {
        ::unlink(temp.c_str());
    }
    return err;
}

int CopyFile(const std::string& source, const struct stat& st, const std::string& target) {
    Fd in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in.ok()) {
        return errno;
    }
    return WriteBeside(target, st.st_mode & 0777, [&](int out) {
        if (int err = CopyBytes(in.get(), out)) {
            return err;
        }
        const timespec times[2] = {st.st_atim, st.st_mtim};
        return ::futimens(out, times) == 0 ? 0 : errno;
    });
}

int CopyLink(const std::string& source, const std::string& target, bool targetExists) {
    std::vector<char> text(4096);
    const ssize_t n = ::readlink(source.c_str(), text.data(), text.size());
    if (n < 0) {
        return errno;
    }
    if (static_cast<size_t>(n) >= text.size()) {
        return ENAMETOOLONG;
    }
    if (targetExists && ::unlink(target.c_str()) != 0) {
        return errno;
    }
    return ::symlink(std::string(text.data(), static_cast<size_t>(n)).c_str(), target.c_str()) == 0
               ? 0
               : errno;
}

// Runs `step` for every name in the folder (never entered through a link); the first errno.
int ForEachChild(const std::string& folder, const std::function<int(const std::string&)>& step) {
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.ok()) {
        return errno;
    }
    std::vector<std::string> names;
    int first = ReadNames(dir.get(), names);
    for (const std::string& name : names) {
        const int err = step(name);
        if (first == 0) {
            first = err;
        }
    }
    return first;
}

// True when `inner` lies inside (or is) the folder `outer`.
bool IsInside(const std::string& inner, const std::string& outer) {
    std::error_code ec;
    const auto a = std::filesystem::weakly_canonical(outer, ec);
    const auto b = std::filesystem::weakly_canonical(inner, ec);
    if (ec) {
        return false;
    }
    const std::string o = a.string();
    const std::string i = b.string();
    return i == o || (i.size() > o.size() && i.compare(0, o.size(), o) == 0 &&
                      (o.back() == '/' || i[o.size()] == '/'));
}

int CopyFolder(const std::string& source, const struct stat& st, const std::string& target,
               const ReplaceQuestion& replace) {
    if (IsInside(target, source)) {
        return EINVAL;  // a folder cannot be copied into itself
    }
    if (::mkdir(target.c_str(), st.st_mode & 0777) != 0) {
        struct stat existing {};
        if (errno != EEXIST || ::lstat(target.c_str(), &existing) != 0) {
            return errno;
        }
        if (!S_ISDIR(existing.st_mode)) {
            return ENOTDIR;
        }
    }
    return ForEachChild(source, [&](const std::string& name) {
        return CopyEntry(JoinPath(source, name), JoinPath(target, name), replace);
    });
}

int MoveIntoFolder(const std::string& source, const std::string& target,
                   const ReplaceQuestion& replace) {
    int first = ForEachChild(source, [&](const std::string& name) {
        return MoveEntry(JoinPath(source, name), JoinPath(target, name), replace);
    });
    // A folder that still holds skipped items stays.
    if (first == 0 && ::rmdir(source.c_str()) != 0 && errno != ENOTEMPTY && errno != EEXIST) {
        first = errno;
    }
    return first;
}

int RemoveAt(int parentFd, const std::string& name, dev_t device) {
    struct stat st {};
    if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno;
    }
    if (!S_ISDIR(st.st_mode)) {
        return ::unlinkat(parentFd, name.c_str(), 0) == 0 ? 0 : errno;
    }
    if (st.st_dev != device) {
        return EBUSY;  // another mounted file system: not ours to empty
    }
    Fd dir(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.ok()) {
        return errno;
    }
    struct stat opened {};
    if (::fstat(dir.get(), &opened) != 0) {
        return errno;
    }
    if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        return EAGAIN;  // replaced while we looked: leave it
    }
    std::vector<std::string> names;
    int first = ReadNames(dir.get(), names);
    for (const std::string& child : names) {
        const int err = RemoveAt(dir.get(), child, device);
        if (first == 0) {
            first = err;
        }
    }
    if (::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0 && first == 0) {
        first = errno;
    }
    return first;
}

}  // namespace

int ListMatching(const std::string& folder, std::string_view pattern,
                 std::vector<FolderEntry>& entries) {
    entries.clear();
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.ok()) {
        return errno;
    }
    std::vector<std::string> names;
    if (int err = ReadNames(dir.get(), names)) {
        return err;
    }
    for (const std::string& name : names) {
        if (!MatchesWildcard(name, pattern)) {
            continue;
        }
        struct stat st {};
        if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            entries.push_back({name, KindOf(st.st_mode)});
        }
    }
    return 0;
}

bool EntryKindOf(const std::string& path, EntryKind& kind) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) {
        return false;
    }
    kind = KindOf(st.st_mode);
    return true;
}

std::string SystemTempFolder() {
    const char* env = std::getenv("TMPDIR");
    if (env != nullptr && env[0] == '/') {
        struct stat st {};
        if (::stat(env, &st) == 0 && S_ISDIR(st.st_mode)) {
            return StripTrailingSlashes(env);
        }
    }
    return "/tmp";
}

int CreateUniqueFile(const std::string& folder, const std::string& prefix,
                     const std::string& extension, uint16_t first, std::string& path) {
    const std::string base = StripTrailingSlashes(folder.empty() ? std::string(".") : folder);
    uint16_t number = first == 0 ? 1 : first;
    for (int tries = 0; tries < 65535; ++tries) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", number);
        const std::string candidate = JoinPath(base, prefix + hex + "." + extension);
        const int fd =
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            path = candidate;
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
        number = static_cast<uint16_t>(number == 65535 ? 1 : number + 1);
    }
    return EEXIST;
}

int AppendToFile(const std::string& path, std::string_view bytes, mode_t mode) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        return errno;
    }
    // Every writer appends under the file's write lock, so that no other line comes between the
    // pieces of this one, nor after a piece that is taken back. A file system that gives no
    // locks (a network mount without its lock service) still takes the line.
    int err = LockForWriting(fd, kAppendLockPatience);
    if (err == 0 || GivesNoLocks(err)) {
        err = AppendWhole(fd, bytes);
    }
    if (::close(fd) != 0 && err == 0) {
        err = errno;
    }
    return err;
}

bool IsMountPoint(const std::string& path) {
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) != 0) {
        return false;
    }
    if (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) {
        return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    }
    // Older kernels: a folder on another device than its parent, or its own parent ("/").
    struct stat self {};
    struct stat parent {};
    if (::lstat(path.c_str(), &self) != 0 || ::lstat((path + "/..").c_str(), &parent) != 0) {
        return false;
    }
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

int CopyEntry(const std::string& source, const std::string& target,
              const ReplaceQuestion& replace) {
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0) {
        return errno;
    }
    if (S_ISDIR(st.st_mode)) {
        return CopyFolder(source, st, target, replace);
    }
    struct stat existing {};
    const bool exists = ::lstat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        return EISDIR;
    }
    if (exists && !(replace && replace(target))) {
        return 0;
    }
    if (S_ISLNK(st.st_mode)) {
        return CopyLink(source, target, exists);
    }
    if (!S_ISREG(st.st_mode)) {
        return ENOTSUP;  // devices, pipes and sockets are not copied
    }
    return CopyFile(source, st, target);
}

int MoveEntry(const std::string& source, const std::string& target,
              const ReplaceQuestion& replace) {
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0) {
        return errno;
    }
    struct stat existing {};
    const bool exists = ::lstat(target.c_str(), &existing) == 0;
    if (exists && st.st_dev == existing.st_dev && st.st_ino == existing.st_ino) {
        return 0;  // the same entry
    }
    if (exists && S_ISDIR(st.st_mode) != S_ISDIR(existing.st_mode)) {
        return S_ISDIR(existing.st_mode) ? EISDIR : ENOTDIR;
    }
    if (exists && S_ISDIR(st.st_mode)) {
        return MoveIntoFolder(source, target, replace);
    }
    if (exists && !(replace && replace(target))) {
        return 0;
    }
    if (::rename(source.c_str(), target.c_str()) == 0) {
        return 0;
    }
    if (errno != EXDEV) {
        return errno;
    }
    const ReplaceQuestion yes = [](const std::string&) { return true; };
    if (int err = CopyEntry(source, target, yes)) {
        return err;
    }
    return RemoveEntry(source);
}

int RemoveEntry(const std::string& path) {
    const std::string clean = StripTrailingSlashes(path);
    if (clean.empty() || clean == "/") {
        return EPERM;
    }
    Fd parent(::open(ParentOf(clean).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.ok()) {
        return errno;
    }
    struct stat self {};
    if (::fstatat(parent.get(), NameOf(clean).c_str(), &self, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno;
    }
    // The tree's own file system decides; only folders below it on other devices are spared.
    return RemoveAt(parent.get(), NameOf(clean), self.st_dev);
}

}  // namespace corvane::platform
