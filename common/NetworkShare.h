// Publishing a folder as a network share of this computer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/usershare.h"

namespace corvane {

// The registry values (under the product key of HKEY_LOCAL_MACHINE) that hold the access lists
// of the shares the system makes, in Samba's form ("Everyone:R", "DOMAIN\user:F,Everyone:R"):
// one for the audio shares of log folders, one for the comments shares that client programs
// write comments into.
inline constexpr const char* kShareAccessListValue = "ShareAccessList";
inline constexpr const char* kCommentShareAccessListValue = "CommentShareAccessList";

// Which access list a share takes.
enum class ShareAccess { Audio, Comments };

// The access list from its setting; when it is not set, read-only for everyone for audio shares
// and full access for everyone for comments shares.
std::string ShareAccessList(ShareAccess access = ShareAccess::Audio);

// Shares the folder as a Samba user share named `shareName`, with guest access off and the
// access list of ShareAccessList(access). `server` must be empty or this computer ("\\" + its
// name), else the result is 1. The Windows permission bits and the share password have no
// user-share counterpart and are not used. Returns 0 or the failure's number (see
// platform::shareresult); a failure is traced.
int32_t CreateNetworkShare(const std::string& folderPath, const std::string& shareName,
                           const std::string& remark, int32_t permissions,
                           const std::string& server, const std::string& password,
                           ShareAccess access = ShareAccess::Audio,
                           const std::string& netProgram = platform::kNetProgram);

// The folder that this computer's share `shareName` publishes; "" when there is none.
std::string SharedFolderOf(const std::string& shareName);

}  // namespace corvane
