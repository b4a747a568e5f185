// Linking an open file under a new name, with a copy for a file that has no name left.
#include "platform/linkfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/filetree.h"
#include "platform/renamefile.h"

namespace corvane::platform {

namespace {

// Copies every byte of `from` (read by position: its own offset is left alone) to `to`.
int CopyContents(int from, int to) {
    struct stat st {};
    if (::fstat(from, &st) != 0) {
        return errno;
    }
    std::vector<char> buffer(1 << 20);
    for (off_t at = 0; at < st.st_size;) {
        const ssize_t n = ::pread(from, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n < 0 ? errno : EIO;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) {
                continue;
            }
            if (w < 0) {
                return errno;
            }
            done += w;
        }
        at += n;
    }
    return ::fsync(to) == 0 ? 0 : errno;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? "/" : path.substr(0, slash);
}

int CopyOpenFile(int fd, const std::string& path) {
    std::string temp;
    if (const int err = CreateUniqueFile(FolderOf(path), ".cv", "part", 1, temp)) {
        return err;
    }
    int err = 0;
    const int out = ::open(temp.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (out < 0) {
        err = errno;
    } else {
        err = CopyContents(fd, out);
        if (::close(out) != 0 && err == 0) {
            err = errno;
        }
    }
    if (err == 0) {
        err = RenameNoReplace(temp, path);
    }
    if (err != 0) {
        ::unlink(temp.c_str());
    }
    return err;
}

}  // namespace

int LinkOpenFile(int fd, const std::string& path) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    if (errno == EEXIST) {
        return EEXIST;
    }
    // No name left to link (ENOENT), or no /proc: the bytes go into a new file.
    return CopyOpenFile(fd, path);
}

}  // namespace corvane::platform
