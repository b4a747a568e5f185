// Publishing a folder as a network share of this computer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/usershare.h"

namespace corvane {

// Shares the folder as a Samba user share named `shareName` with guest access off and the
// access list `acl` (read-only for everyone by default). `server` must be empty or this
// computer ("\\" + its name), else the result is 1. The Windows permission bits and the share
// password have no user-share counterpart: access comes from `acl` alone. Returns 0 or the
// failure's number (see platform::shareresult); a failure is traced.
int32_t CreateNetworkShare(const std::string& folderPath, const std::string& shareName,
                           const std::string& remark, int32_t permissions,
                           const std::string& server, const std::string& password,
                           const std::string& acl = platform::kDefaultShareAcl);

}  // namespace corvane
