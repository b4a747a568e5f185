// How a log's folders are named for client programs and shared on the network: the client path
// of a log folder, the comment location of a comments folder, and the audio and comments shares
// that make those names reachable.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/NetworkShare.h"

namespace corvane {

class clsLog;

// The name under which the logs' base folder is shared.
inline constexpr const char* kAudioShareName = "Corvane";
inline constexpr const char* kAudioShareRemark = "Corvane Audio Share";
inline constexpr const char* kCommentsShareRemark = "Corvane Comments Share";

// The folder that the audio share of a local log folder publishes: the logs' base folder (the
// log folder's parent), or the log folder itself when its parent is the root of the file system.
// "" for the root, a relative or an empty path: nothing is shared then.
std::string AudioShareFolder(const std::string& logFolder);

// The client path of a log folder: a network path is its own; a local one is "\\", the computer,
// "\" and the share name, then "\" and the log folder's own name when the share is its base folder
// ("\\STUDIO\Corvane\log1" for <base>/log1).
std::string ClientPathOfLogFolder(const std::string& folder, const std::string& computer,
                                  const std::string& shareName = kAudioShareName);

// The comment location of a comments folder: an empty or network path is its own; a local one
// is "\\", the computer, "\" and the share name, which is by default the folder's own name
// ("\\STUDIO\comments" for <drive>/comments). The comments share publishes that folder alone.
std::string CommentLocationOfFolder(const std::string& folder, const std::string& computer,
                                    std::string shareName = {});

// One share request: the local folder, its share name and the computer ("\\name", or empty).
struct ShareRequest {
    std::string localFolder;
    std::string shareName;
    std::string computer;
    std::string remark;
    int32_t permissions = 0;
    ShareAccess access = ShareAccess::Audio;
};

// The share names of one save. A name never stands for two folders or two access lists, nor for
// a folder other than the one that a share of this computer already publishes under it.
class ShareNames {
  public:
    // The folder that this computer's share of that name publishes, "" when none.
    using Lookup = std::function<std::string(const std::string& name)>;
    explicit ShareNames(Lookup sharedFolder) : sharedFolder_(std::move(sharedFolder)) {}
    // `wanted` when it is free or already names this folder with this access, else `wanted`
    // followed by 2, 3, ... up to 99; "" when none of them is free.
    std::string NameFor(const std::string& folder, const std::string& wanted, ShareAccess access);

  private:
    struct Given {
        std::string folder;
        ShareAccess access;
    };
    Lookup sharedFolder_;
    std::map<std::string, Given> given_;  // by the name in upper case
};

// The shares a log asks for, in order: the audio share of a local log folder (permissions read
// only when the log has a comments location, else full access) and the comments share of a local
// comments folder, each named through `names`. The log's client path and comment location become
// the network paths that reach them.
std::vector<ShareRequest> PlanLogShares(clsLog& log, ShareNames& names);

// A share service; its result (0 = made) is not looked at.
using ShareRequester = std::function<int32_t(const ShareRequest&)>;
// The system's share service (CreateNetworkShare), run through the Samba program `netProgram`.
ShareRequester SystemShares(std::string netProgram = platform::kNetProgram);
// The system's share service as a requester.
int32_t CreateShare(const ShareRequest& request);

}  // namespace corvane
