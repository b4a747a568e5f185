// The upload settings file that the support web server gives, and the checks of every field of
// it and of the addresses built from it: the file comes from outside.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The fields of the upload settings file.
struct UploadSettings {
    std::string target;  // the file-transfer server's host name, then optionally "/" and a folder
    int32_t warningSize = 0;  // in 1000 bytes: above it the user is asked before sending
    int32_t maxSize = 0;      // in 1000 bytes: above it the package is not sent
};

// The keys of the older builder's upload settings.
inline constexpr const char* kUploadTargetKey = "Corvane3=";
inline constexpr const char* kWarningSizeKey = "WarningFileSize=";
inline constexpr const char* kMaxSizeKey = "MaxFileSize=";

// The value of the first occurrence of `key` anywhere in the text (case-sensitive): the text
// after it up to the next CR LF or the end; nullopt when the key is missing.
std::optional<std::string> FindSettingValue(std::string_view text, std::string_view key);

// Reads the target (under `targetKey`) and the two sizes; false when a key is missing, the
// target is empty or not a valid target, or a size is not a whole number from 0 to 2^31 - 1
// after rounding (the leading number of the value; no digits give 0).
bool ParseUploadSettings(std::string_view text, std::string_view targetKey, UploadSettings& out);

// A host name (letters, digits and hyphens in dot-separated labels, at most 253 characters) or
// a dotted IPv4 address.
bool IsValidHostName(std::string_view host);

// A target: a valid host name, then optionally "/" and a folder path of printable characters
// (no control characters, no backslash), at most 1024 characters in all.
bool IsValidUploadTarget(std::string_view target);

// "http://" and a valid host name, optionally ":" and a port from 1 to 65535, nothing more.
bool IsValidServerAddress(std::string_view address);

}  // namespace corvane
