// Publishing a folder as a network share of this computer.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// The registry value (under the product key of HKEY_LOCAL_MACHINE) that holds the access list
// of the shares the system makes, in Samba's form ("Everyone:R", "DOMAIN\user:F,Everyone:R").
inline constexpr const char* kShareAccessListValue = "ShareAccessList";

// The access list from that setting; read-only for everyone when it is not set.
std::string ShareAccessList();

// Shares the folder as a Samba user share named `shareName`, with guest access off and the
// access list of ShareAccessList(). `server` must be empty or this computer ("\\" + its name),
// else the result is 1. The Windows permission bits and the share password have no user-share
// counterpart and are not used. Returns 0 or the failure's number (see platform::shareresult);
// a failure is traced.
int32_t CreateNetworkShare(const std::string& folderPath, const std::string& shareName,
                           const std::string& remark, int32_t permissions,
                           const std::string& server, const std::string& password);

}  // namespace corvane
