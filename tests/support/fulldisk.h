// A disk that fills, made for root too: the process's file-size limit, whose refusals the file
// layer takes for a full disk (ENOSPC) while this lasts. A write past the limit stops at it and
// the next one fails.
#pragma once

#include "platform/riff.h"
#include "tests/support/filesizelimit.h"

namespace corvane::test {

class FullDisk {
  public:
    explicit FullDisk(rlim_t bytes) : limit_(bytes) {
        platform::riff::SetSizeLimitFailsAsDiskFull(true);
    }
    ~FullDisk() { Lift(); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool ok() const { return limit_.ok(); }
    // Gives the room back before the disk ends.
    void Lift() {
        limit_.Lift();
        platform::riff::SetSizeLimitFailsAsDiskFull(false);
    }

  private:
    FileSizeLimit limit_;
};

}  // namespace corvane::test
