// Whole-file reads and atomic, advisory-locked rewrites of small shared files (settings, registry).
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform {

// Reads the whole file into `contents`. Returns 0, or the errno of the failing step (ENOENT for a
// missing file). A reader needs no lock: writers replace the file by rename, so a read sees
// either the old or the new contents, never a mix.
int ReadWholeFile(const std::string& path, std::string& contents);

// The new contents of a file from its current contents (empty when it does not exist yet), or
// nullopt to leave the file untouched.
using FileEdit = std::function<std::optional<std::string>(const std::string& current, bool exists)>;

// What a rewrite does with a path that is a symbolic link: replace the file the link names and
// keep the link, or leave both as they are and fail with ELOOP.
enum class LinkRule { Follow, Refuse };

// Runs `edit` on the file's current contents while holding an exclusive advisory lock on the lock
// file of its folder (".corvane-write.lock"), then replaces the file atomically: a temporary file
// in the same folder, flushed to disk, renamed over it. A symbolic link is followed or refused as
// `links` says. A new file gets `mode`; an existing one keeps its own mode unless `forceMode` is
// set. Returns 0, or the errno of the failing step; on failure the file is as it was.
int RewriteFileLocked(const std::string& path, mode_t mode, const FileEdit& edit,
                      bool forceMode = false, LinkRule links = LinkRule::Follow);

// The lines of a text file, each without its CR LF or LF end.
std::vector<std::string> SplitFileLines(const std::string& contents);

// True when the text holds a CR, an LF or a NUL, which no line of a text file can hold.
bool HoldsLineBreakOrNul(std::string_view text);

// 0666 less the process's file-creation mask: the mode an ordinary new file gets.
mode_t DefaultFileMode();

}  // namespace corvane::platform
