// The private-profile (ini) file service: keys and whole sections read and written with the
// semantics the system's settings files expect, every write atomic and locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atomicfile.h"

namespace corvane::platform {

// File rules. A file named without a folder (no "/") lies in the settings folder. Section and key
// names compare without regard to case (Windows-1252 letters); the first matching section and the
// first matching key win. Names and values are read with blanks (spaces, tabs) trimmed from both
// ends. Lines end with CR LF when written and with CR LF or LF when read; every other byte is kept
// as it is. Lines starting with ";" are comments. Every write keeps the other lines of the file,
// comments included, and replaces the file atomically under an advisory lock, so that a reader in
// another process sees the file before or after a write, never half of it.
//
// Writes return false when the file cannot be read or written (errno holds the cause); the file
// then stays as it was. A section, key or value that a file line cannot hold (a line break, a NUL,
// "]" in a section name, "=" in a key name, an empty name) raises Invalid procedure call (5).

// A buffer size that sets no limit.
inline constexpr size_t kNoBufferLimit = std::numeric_limits<size_t>::max();

// The path a profile file name stands for: a bare name lies in the settings folder.
std::string ProfilePath(const std::string& file);

// The key's trimmed value; `defaultValue` (trailing spaces removed) when the file, section or key
// is missing. At most bufferSize - 1 characters are returned, as a buffer of that size holds.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& file,
                                    size_t bufferSize = kNoBufferLimit);

// The decimal number at the start of the key's value (optional sign; 0 when there is none, limited
// to the 32-bit range); `defaultValue` when the key is missing or its value is empty.
int32_t GetPrivateProfileInt(std::string_view section, std::string_view key, int32_t defaultValue,
                             const std::string& file);

// The lines of the section in file order: "KEY=value" with key and value trimmed, duplicates kept,
// lines without "=" trimmed, blank lines and comments left out. Empty when the section is missing
// or empty. With a buffer size, only what a Windows section buffer of that many characters holds
// (each line and its NUL, then a final NUL): the line that does not fit is cut.
std::vector<std::string> GetPrivateProfileSection(std::string_view section, const std::string& file,
                                                  size_t bufferSize = kNoBufferLimit);

// Sets the key's value: replaces the first matching line in place (keeping the key's spelling), or
// adds the key at the end of the section, or adds the section at the end of the file, or creates
// the file. A file that is a symbolic link is written through, unless `links` refuses it: then
// the write fails with ELOOP and neither the link nor the file it names changes.
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& file,
                               LinkRule links = LinkRule::Follow);

// Replaces everything in the section with `lines` (each written as given; empty ones are skipped),
// or adds the section with them. No lines leave the section header with nothing under it.
bool WritePrivateProfileSection(std::string_view section, const std::vector<std::string>& lines,
                                const std::string& file);

// Removes every line of the key from the section. A missing file, section or key is no error and
// leaves the file untouched.
bool DeletePrivateProfileKey(std::string_view section, std::string_view key,
                             const std::string& file);

// Removes the section (every section of that name) with all its lines. A missing file or section
// is no error and leaves the file untouched.
bool DeletePrivateProfileSection(std::string_view section, const std::string& file);

// The Windows section block form: entries each ended by a NUL, the block by a second NUL.
// Splitting stops at an empty entry or at the end of the text.
std::vector<std::string> SplitProfileBlock(std::string_view block);
std::string JoinProfileBlock(const std::vector<std::string>& lines);

}  // namespace corvane::platform
