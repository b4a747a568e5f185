// Registry procedures of both programs: texts and numbers read with a default, stored only when
// they differ from it, deleted, and keys tested for existence.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace corvane {

// The product key below HKEY_LOCAL_MACHINE, under which the system keeps its machine settings.
inline constexpr const char* kProductRegKey = "SOFTWARE\\Vantrel\\Corvane v3";

// Storage rule: a value equal to its default is never stored; storing it deletes the value, so a
// missing value always means the default and readers pass the writer's default. The readers never
// fail and the writers never raise; a write or delete that fails leaves the value as it was (and
// is noted in the trace log, by name only).

// The text value cut at its first NUL; the default when the key or value cannot be read; "" when
// the value has another type than text.
std::string GetRegString(uint32_t root, std::string_view subkey, std::string_view valueName,
                         std::string_view defaultValue);

// The value's bytes (at most 4, whatever its type) as a signed 32-bit number; the default when the
// key or value cannot be read or the value is longer than 4 bytes.
int32_t GetRegDWord(uint32_t root, std::string_view subkey, std::string_view valueName,
                    int32_t defaultValue);

// Text ≠ default (exact, case-sensitive): creates the key path when missing and stores the text
// (its bytes, no NUL). Text = default: deletes the value when the key exists; creates nothing.
void SaveRegString(uint32_t root, std::string_view subkey, std::string_view valueName,
                   std::string_view text, std::string_view defaultValue);

// The same rule for a 32-bit number.
void SaveRegDWord(uint32_t root, std::string_view subkey, std::string_view valueName, int32_t value,
                  int32_t defaultValue);

// Deletes the value; a missing key or value is no error.
void DeleteRegValue(uint32_t root, std::string_view subkey, std::string_view valueName);

// True when the key exists.
bool RegKeyExists(uint32_t root, std::string_view subkey);

// Reads a value of an open key: the registry's result code (0 = success). On success `text` is
// the value's text cut at its first NUL, or "" for a value of another type than text.
int32_t QueryRegString(const platform::RegKey& key, std::string_view valueName, std::string& text);

// The text before its first NUL (or, with `fromEnd`, before its last NUL); the whole text when it
// holds none.
std::string CutAtNull(std::string_view text, bool fromEnd = false);

}  // namespace corvane
