// Network shares through the platform's Samba user shares.
#include "common/NetworkShare.h"

#include "common/RegistryHelpers.h"
#include "common/TextHelpers.h"
#include "common/TraceLog.h"
#include "platform/usershare.h"
#include "platform/vbstr.h"

namespace corvane {

// Each kind of share has its own registry value and its own default list. The list is looked up on
// every call, so a changed value applies to the next share made.
std::string ShareAccessList(ShareAccess access) {
    if (access == ShareAccess::Comments) {
        return GetRegString(platform::HKEY_LOCAL_MACHINE, kProductRegKey,
                            kCommentShareAccessListValue, platform::kDefaultCommentShareAcl);
    }
    return GetRegString(platform::HKEY_LOCAL_MACHINE, kProductRegKey, kShareAccessListValue,
                        platform::kDefaultShareAcl);
}

int32_t CreateNetworkShare(const std::string& folderPath, const std::string& shareName,
                           const std::string& remark, int32_t /*permissions*/,
                           const std::string& server, const std::string& /*password*/,
                           ShareAccess access, const std::string& netProgram) {
    // An empty server means this computer. A name must carry the two leading backslashes and may
    // differ in case: on a computer called STUDIO, "\\studio" is accepted and a bare "studio" is
    // refused.
    if (!server.empty() && !EqualsNoCase(server, "\\\\" + GetLocalComputerName())) {
        TraceLog("CreateNetworkShare: only shares of this computer can be made (" + server + ")",
                 5);
        return platform::shareresult::NotThisComputer;
    }
    platform::UserShareRequest request;
    request.name = shareName;
    request.folder = folderPath;
    request.comment = remark;
    // Who may use the share is decided by this list alone; the permissions and password arguments
    // have no effect.
    request.acl = ShareAccessList(access);
    request.netProgram = netProgram;
    std::string diagnostic;
    const int32_t result = platform::AddUserShare(request, &diagnostic);
    if (result != platform::shareresult::Ok) {
        // The diagnostic text goes only to the trace; the caller gets the result code and has to
        // report the failure itself.
        TraceLog("CreateNetworkShare: share \"" + shareName + "\" of \"" + folderPath +
                     "\" failed (" + std::to_string(result) + ") " + diagnostic,
                 5);
    }
    return result;
}

std::string SharedFolderOf(const std::string& shareName) {
    return platform::UserShareFolder(shareName);
}

}  // namespace corvane
