// Advisory whole-file locks (flock) that mark a file as being written by its owner.
#pragma once

#include <string>

namespace corvane::platform {

// Takes an exclusive advisory lock on the open file without waiting. Returns 0 or the errno
// (EWOULDBLOCK when another open file holds a lock on it). The lock lasts until the descriptor
// is closed, across renames of the file.
int LockFileExclusive(int fd);

// True when another open file holds an advisory lock on the file at `path` (a file being
// written); false for a missing file or one nobody locks.
bool IsFileInUse(const std::string& path);

}  // namespace corvane::platform
