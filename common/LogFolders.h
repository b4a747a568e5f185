// Comparing log folders: one log's folder may not be another's, lie inside it or hold it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// The folder without "." and ".." parts and without trailing separators ("/" stays "/").
std::string NormalFolder(const std::string& folder);

// NormalFolder of an absolute path below the root; "" for any other path.
std::string UsableFolder(const std::string& folder);

// True when `inner` is `outer` or lies below it (both as UsableFolder gives them).
bool FolderLiesWithin(const std::string& inner, const std::string& outer);

// True when either folder is the other or lies within it, compared as spelled and as the file
// system resolves them (links followed). Folders that are no usable folder overlap nothing.
bool FoldersOverlap(const std::string& a, const std::string& b);

// The index in `others` of the first folder that overlaps `folder`; -1 when none does.
int OverlappingFolder(const std::string& folder, const std::vector<std::string>& others);

// Another log's folder, with the words that name that log in a message.
struct OtherLogFolder {
    std::string title;  // LogTitle of the log
    std::string folder;
};

// "log 2 (Studio)", or "log 2" for a log without a name: how a message names a log.
std::string LogTitle(int32_t number, const std::string& name);

// The first of `others` whose folder overlaps `folder`; nothing when none does.
std::optional<OtherLogFolder> OverlappingLog(const std::string& folder,
                                             const std::vector<OtherLogFolder>& others);

// "The log folder <folder> of <title> is the folder of <otherTitle> (<otherFolder>), or lies
// inside or around it", each log named by its LogTitle (two logs of one folder read one name): the
// start of every message about two logs that overlap.
std::string SharedFolderText(const std::string& folder, const std::string& title,
                             const std::string& otherTitle, const std::string& otherFolder);

}  // namespace corvane
