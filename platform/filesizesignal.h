// A file-size limit (ulimit -f, a service manager's LimitFSIZE) as a failed write, not a crash.
#pragma once

namespace corvane::platform {

// Ignores SIGXFSZ for the whole process, so that a write past the file-size limit fails with
// EFBIG, which the program reports as a full disk, instead of ending the program. Call it at
// start-up, before any file is written.
void IgnoreFileSizeSignal();

}  // namespace corvane::platform
