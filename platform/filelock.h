// Advisory whole-file locks: flock locks that mark a file as being written by its owner, and
// write locks that take turns among the writers of one shared file.
#pragma once

#include <chrono>
#include <string>

namespace corvane::platform {

// Takes an exclusive advisory lock on the open file without waiting. Returns 0 or the errno
// (EWOULDBLOCK when another open file holds a lock on it). The lock lasts until the descriptor
// is closed, across renames of the file.
int LockFileExclusive(int fd);

// True when another open file holds an advisory lock on the file at `path` (a file being
// written); false for a missing file or one nobody locks.
bool IsFileInUse(const std::string& path);

// Takes an exclusive advisory write lock on the whole open file (the descriptor must be open for
// writing). It is held by this open file alone, so another descriptor waits for it in this process
// as in another, and it is apart from the flock lock above: it does not mark the file in use.
// Waits as long as another holds it. Returns 0 or the errno. The lock lasts until the descriptor
// is closed.
int LockForWriting(int fd);

// The same, waiting at most `patience` for another holder to let go: EBUSY when it did not.
int LockForWriting(int fd, std::chrono::milliseconds patience);

}  // namespace corvane::platform
