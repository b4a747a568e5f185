// A lowered file-size limit for the test process (EFBIG): a write past the limit stops at it and
// the next one fails. A file that cannot grow; for a disk that fills see fulldisk.h.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace corvane::test {

class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails, not the process
        rlimit lower = saved_;
        lower.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    ~FileSizeLimit() {
        Lift();
        ::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit could be set.
    bool ok() const { return ok_; }
    // Gives the room back before the limit ends.
    void Lift() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

  private:
    rlimit saved_{};
    sighandler_t oldHandler_ = SIG_DFL;
    bool ok_ = false;
};

}  // namespace corvane::test
