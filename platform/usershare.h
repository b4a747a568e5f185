// Network shares as Samba user shares ("net usershare add"), run with an argument vector.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::platform {

// Results, numbered as the Windows network service numbers them.
namespace shareresult {
inline constexpr int32_t Ok = 0;
inline constexpr int32_t NotThisComputer = 1;    // only shares of this computer can be made
inline constexpr int32_t NoNetCommand = 2;       // the Samba "net" program is missing
inline constexpr int32_t AccessDenied = 5;       // Samba refuses to share this folder for us
inline constexpr int32_t GeneralFailure = 31;    // "net" failed for another reason
inline constexpr int32_t SharesDisabled = 50;    // user shares are not enabled on this system
inline constexpr int32_t InvalidParameter = 87;  // a bad access list
inline constexpr int32_t InvalidName = 123;      // a bad share name
inline constexpr int32_t UnknownFolder = 2116;   // the folder does not exist
}  // namespace shareresult

inline constexpr const char* kDefaultShareAcl = "Everyone:R";
inline constexpr const char* kDefaultCommentShareAcl = "Everyone:F";
inline constexpr const char* kNetProgram = "/usr/bin/net";

// 1 to 80 of letters, digits, blank, "_", "-", "." and "$", starting with a letter, digit or
// "_" and not ending in a blank.
bool IsValidShareName(std::string_view name);

// Samba's list form: entries "user:R", "user:F" or "user:D", separated by commas.
bool IsValidShareAcl(std::string_view acl);

struct UserShareRequest {
    std::string name;
    std::string folder;   // an absolute path of an existing folder
    std::string comment;  // control characters become blanks
    std::string acl = kDefaultShareAcl;
    std::string netProgram = kNetProgram;
};

// Adds (or replaces) the user share with guest access off. `diagnostic` gets net's output when
// it fails.
int32_t AddUserShare(const UserShareRequest& request, std::string* diagnostic = nullptr);

// The folder that the user share `name` publishes; "" when there is no such share (or "net"
// cannot tell).
std::string UserShareFolder(std::string_view name, const std::string& netProgram = kNetProgram);

}  // namespace corvane::platform
