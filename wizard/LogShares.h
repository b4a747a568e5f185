// How a log's folders are named for client programs and shared on the network: the client path
// of a log folder, the comment location of a comments folder, and the audio and comments shares
// that make those names reachable.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace corvane {

class clsLog;

// A local folder split at its drive (the mount point of its file system): the first folder level
// below the drive and the rest (empty when missing), separated by "/".
struct LocalFolderParts {
    std::string mount;
    std::string first;
    std::string rest;
};
LocalFolderParts SplitLocalFolder(const std::string& folder, const std::string& mountPoint);
// The same on the folder's own mount point.
LocalFolderParts SplitLocalFolder(const std::string& folder);

// The name under which the first folder level of a local log folder is shared.
inline constexpr const char* kAudioShareName = "Corvane";
inline constexpr const char* kAudioShareRemark = "Corvane Audio Share";
inline constexpr const char* kCommentsShareRemark = "Corvane Comments Share";

// The client path of a log folder: a network path is its own; a local one is "\\", the computer,
// "\Corvane" and the rest below its first folder level ("\\STUDIO\Corvane\log1" for
// <drive>/logs/log1).
std::string ClientPathOfLogFolder(const std::string& folder, const std::string& computer);

// The comment location of a comments folder: an empty or network path is its own; a local one
// is "\\", the computer, "\" and its first folder level ("\\STUDIO\comments" for
// <drive>/comments/log1).
std::string CommentLocationOfFolder(const std::string& folder, const std::string& computer);

// One share request: the local folder, its share name and the computer ("\\name", or empty).
struct ShareRequest {
    std::string localFolder;
    std::string shareName;
    std::string computer;
    std::string remark;
    int32_t permissions = 0;
};

// The share that makes the network path `unc` reach the local folder `folder`: the first folder
// level of `folder` shared under the share name of `unc`'s root, on the root's computer.
ShareRequest ShareForFolder(const std::string& folder, const std::string& unc);

// The shares a log asks for, in order: the audio share of a local log folder (read only when the
// log has a comments location, else full access) and the comments share of a local comments
// folder. Each goes to `request`; its result is not looked at.
using ShareRequester = std::function<int32_t(const ShareRequest&)>;
void RequestLogShares(const clsLog& log, const ShareRequester& request);
// The comments share alone, for a local comments folder.
void RequestCommentsShare(const clsLog& log, const ShareRequester& request);

// The system's share service (CreateNetworkShare) as a requester.
int32_t CreateShare(const ShareRequest& request);

}  // namespace corvane
