// The registry stand-in: keys and typed values kept in one REGEDIT4 text file in the settings
// folder, read afresh at every access and rewritten atomically under the folder's write lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::platform {

// Roots (the predefined root handles as 32-bit numbers); only these two are kept.
inline constexpr uint32_t HKEY_CURRENT_USER = 0x80000001u;
inline constexpr uint32_t HKEY_LOCAL_MACHINE = 0x80000002u;

// Value types.
inline constexpr uint32_t REG_NONE = 0;
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_EXPAND_SZ = 2;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;
inline constexpr uint32_t REG_MULTI_SZ = 7;

// Result codes of the registry calls.
inline constexpr int32_t ERROR_SUCCESS = 0;
inline constexpr int32_t ERROR_FILE_NOT_FOUND = 2;  // no such key or value
inline constexpr int32_t ERROR_ACCESS_DENIED = 5;   // the registry file may not be read or written
inline constexpr int32_t ERROR_INVALID_HANDLE = 6;  // an unknown root
inline constexpr int32_t ERROR_INVALID_PARAMETER = 87;  // a name the file cannot hold
inline constexpr int32_t ERROR_CANTREAD = 1012;
inline constexpr int32_t ERROR_CANTWRITE = 1013;

// A value: its type and its data bytes exactly as stored (texts in Windows-1252; a REG_SZ may or
// may not end with a NUL; a REG_DWORD is 4 bytes, low byte first; a REG_MULTI_SZ is its strings,
// each ended by a NUL, and one more NUL).
struct RegValue {
    uint32_t type = REG_NONE;
    std::string data;
    bool operator==(const RegValue&) const = default;
};

// A REG_SZ of the text's bytes, without a terminating NUL.
RegValue RegStringValue(std::string_view text);
// A REG_DWORD of the number.
RegValue RegDWordValue(int32_t value);

// An open key: its root and its path below the root ("SOFTWARE\Vantrel\Corvane v3"). Nothing is
// held open; every call on it reads the file afresh.
struct RegKey {
    uint32_t root = 0;
    std::string path;
};

// The registry file: registry.reg in the settings folder, mode 0600.
std::string RegistryFile();

// Key paths are names separated by "\" (empty names are dropped) and compare without regard to
// case, as value names do; "" names the root itself and, as a value name, the key's default
// value. A key exists when it or a key below it is in the file.

// Opens an existing key; never creates one. ERROR_FILE_NOT_FOUND when it does not exist.
int32_t RegOpenKey(uint32_t root, std::string_view subkey, RegKey& key);

// Opens the key, creating it (with the missing keys above it) when it does not exist.
int32_t RegCreateKey(uint32_t root, std::string_view subkey, RegKey& key);

// Reads a value. ERROR_FILE_NOT_FOUND when the key or the value does not exist.
int32_t RegQueryValue(const RegKey& key, std::string_view name, RegValue& value);

// Stores a value, replacing one of the same name (whose spelling is kept). A key removed from the
// file since it was opened is created again.
int32_t RegSetValue(const RegKey& key, std::string_view name, const RegValue& value);

// Deletes a value. ERROR_FILE_NOT_FOUND when the key or the value does not exist.
int32_t RegDeleteValue(const RegKey& key, std::string_view name);

}  // namespace corvane::platform
