// File-system operations that never follow symbolic links: pattern listings, unique files made
// exclusively, appends, and copy, move and removal of files and folder trees.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform {

enum class EntryKind { File, Folder, Link, Other };

struct FolderEntry {
    std::string name;
    EntryKind kind = EntryKind::Other;
};

// The entries of `folder` whose names match the wildcard `pattern` (see wildcard.h), sorted by
// name, without "." and "..". A link is reported as a link, never as what it points to.
// Returns 0 or the errno of the failure.
int ListMatching(const std::string& folder, std::string_view pattern,
                 std::vector<FolderEntry>& entries);

// The kind of the entry at `path` itself (a link stays a link); false when it does not exist.
bool EntryKindOf(const std::string& path, EntryKind& kind);

// $TMPDIR when it names an absolute folder, else /tmp.
std::string SystemTempFolder();

// Creates a new empty file <folder>/<prefix><4 hex digits>.<extension> exclusively (an existing
// name, a link among them, is never taken), trying the numbers from `first` upwards, and keeps
// it as the name's reservation. Returns 0 and the path, or the errno of the failure.
int CreateUniqueFile(const std::string& folder, const std::string& prefix,
                     const std::string& extension, uint16_t first, std::string& path);

// Appends the bytes with one write to the file, created with `mode` when missing (never through
// a link), and closes it again. The bytes go in whole or not at all: a write that stops part way
// (a full disk, a file-size limit) cuts the file back to where they began, so no torn line stays
// for the next append to continue. Appends of every program take turns under the file's write
// lock (LockForWriting), so neither the pieces of one append nor its take-back meet another's
// bytes; an append waits at most a second for the lock, then fails with EBUSY and writes nothing.
// On a file system that gives no locks (ENOLCK, EOPNOTSUPP) the append is made without one.
// Returns 0 or errno.
int AppendToFile(const std::string& path, std::string_view bytes, mode_t mode = 0666);

// True when the folder is the root of a mounted file system ("/" included).
bool IsMountPoint(const std::string& path);

// Asked before an existing file is replaced; true replaces it, false keeps it (and skips the item).
using ReplaceQuestion = std::function<bool(const std::string& target)>;

// Copies a file, link or folder tree to the path `target` (not into it). Links are copied as
// links; folders are merged into an existing folder; file times and permissions are kept. A file
// is written beside its target first, so a failed copy never damages the file it would replace.
// Returns 0 or the first errno.
int CopyEntry(const std::string& source, const std::string& target, const ReplaceQuestion& replace);

// Moves a file, link or folder tree to the path `target`: renamed within one file system, else
// copied and removed. Folders are merged into an existing folder. Returns 0 or the first errno.
int MoveEntry(const std::string& source, const std::string& target, const ReplaceQuestion& replace);

// Removes a file, link or folder with everything in it. A link is removed itself, never what it
// points to; a folder of another mounted file system inside the tree is left alone (EBUSY).
// Returns 0 or the first errno; what could be removed is removed.
int RemoveEntry(const std::string& path);

}  // namespace corvane::platform
