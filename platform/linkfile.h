// Giving an open file a name again: a file whose folder was moved or removed while it was written.
#pragma once

#include <string>

namespace corvane::platform {

// Gives the file open on `fd` the name `path` (its folder must exist), never replacing what has
// that name. A file that still has a name somewhere gets a hard link through /proc/self/fd; one
// whose every name was removed (Linux keeps it while it is open, but refuses to link it again)
// gets its bytes copied into a new file of that name, which appears only once it is complete.
// Returns 0 or the errno (EEXIST when `path` exists).
int LinkOpenFile(int fd, const std::string& path);

}  // namespace corvane::platform
