// Advisory whole-file locks: flock for files in use, descriptor-owned record locks for writers.
#include "platform/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/steadyclock.h"

namespace corvane::platform {

namespace {

// One try of the write lock, waiting for it or not. Returns 0 or the errno (EAGAIN or EACCES when
// another holds it and `wait` is false).
int SetWriteLock(int fd, bool wait) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    int cmd = wait ? F_OFD_SETLKW : F_OFD_SETLK;
    while (::fcntl(fd, cmd, &lock) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno == EINVAL && (cmd == F_OFD_SETLKW || cmd == F_OFD_SETLK)) {
            cmd = wait ? F_SETLKW : F_SETLK;  // a kernel without descriptor-owned locks
            continue;
        }
        return errno;
    }
    return 0;
}

bool HeldByAnother(int err) {
    return err == EAGAIN || err == EACCES;
}

void SleepOneMillisecond() {
    const timespec pause{0, 1000 * 1000};
    ::nanosleep(&pause, nullptr);
}

}  // namespace

int LockFileExclusive(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

bool IsFileInUse(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_SH | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    const bool locked = rc != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // releases the probe's own lock, if it got one
    return locked;
}

int LockForWriting(int fd) {
    return SetWriteLock(fd, true);
}

int LockForWriting(int fd, std::chrono::milliseconds patience) {
    const SteadyClock& clock = SystemSteadyClock();
    const int64_t deadline = clock.Milliseconds() + patience.count();
    for (;;) {
        const int err = SetWriteLock(fd, false);
        if (!HeldByAnother(err)) {
            return err;
        }
        if (clock.Milliseconds() >= deadline) {
            return EBUSY;
        }
        SleepOneMillisecond();
    }
}

}  // namespace corvane::platform
