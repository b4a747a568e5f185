// The one matcher of Windows file-name wildcard patterns used by the whole system.
#pragma once

#include <string_view>

namespace corvane::platform {

// True when the pattern holds "*" or "?".
bool HasWildcard(std::string_view pattern);

// True when one file name (no folder part) matches `pattern` the way the Windows file system
// matches it: letters compared without regard to case; "*" matches any run of characters; "?"
// matches one character, or nothing where the name has a dot or ends (so "AB??.*" also matches
// "ABC.WAV" and "AB.WAV"); a dot before "*" or "?" also matches the end of a name without a dot
// (so "*.*" matches every name); "*" before a dot never swallows the name's last dot.
bool MatchesWildcard(std::string_view name, std::string_view pattern);

}  // namespace corvane::platform
