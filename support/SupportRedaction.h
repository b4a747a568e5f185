// Passwords kept out of support packages: masked values in settings files and registry exports,
// and the registry branch export itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// The text that stands in a package for a password that was set.
inline constexpr const char* kMaskedPassword = "********";

// True for the names under which the system keeps passwords: names that hold "password" or end
// in "pass", in any case ("LockPass", "EmailPassword", "ViewPassword0", "PassServicePass"), but
// not "PassThru" or "PassIPAddr".
bool IsPasswordName(std::string_view name);

// A settings file's text with the value of every password key ("key=value", blanks around the
// key allowed) replaced by the mask when it is not empty; every other byte is kept.
std::string MaskIniPasswords(std::string_view text);

// A registry export (REGEDIT4 text) with the data of every password value replaced by the mask
// (an empty text stays empty), continuation lines of such a value included.
std::string MaskRegPasswords(std::string_view text);

// The REGEDIT4 text of the key and every key below it, as the registry file holds them, with
// passwords masked; only the header line when the key is not in the registry.
std::string ExportRegistryBranch(uint32_t root, std::string_view keyPath);

}  // namespace corvane
