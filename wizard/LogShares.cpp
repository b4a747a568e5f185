// Client paths, comment locations and the network shares of log folders.
#include "wizard/LogShares.h"

#include "common/FileHelpers.h"
#include "common/NetworkShare.h"
#include "logengine/clsLog.h"
#include "platform/disks.h"
#include "wizard/DiskSpaceMath.h"

namespace corvane {

namespace {

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string Backslashed(std::string path) {
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

}  // namespace

LocalFolderParts SplitLocalFolder(const std::string& folder, const std::string& mountPoint) {
    const std::string path = WithoutTrailingSlashes(folder);
    LocalFolderParts parts;
    parts.mount = WithoutTrailingSlashes(mountPoint);
    std::string below;
    if (parts.mount == "/") {
        below = path.rfind('/', 0) == 0 ? path.substr(1) : path;
    } else if (path.rfind(parts.mount, 0) == 0 &&
               (path.size() == parts.mount.size() || path[parts.mount.size()] == '/')) {
        below = path.size() > parts.mount.size() ? path.substr(parts.mount.size() + 1) : "";
    } else {
        below = path;  // not under the mount point: the path is taken from its own start
    }
    const size_t slash = below.find('/');
    parts.first = below.substr(0, slash);
    parts.rest = slash == std::string::npos ? std::string() : below.substr(slash + 1);
    return parts;
}

LocalFolderParts SplitLocalFolder(const std::string& folder) {
    return SplitLocalFolder(folder, platform::MountPointOfPath(folder));
}

std::string ClientPathOfLogFolder(const std::string& folder, const std::string& computer) {
    if (IsNetworkPath(folder)) {
        return folder;
    }
    const LocalFolderParts parts = SplitLocalFolder(folder);
    std::string path = "\\\\" + computer + "\\" + kAudioShareName;
    if (!parts.rest.empty()) {
        path += "\\" + Backslashed(parts.rest);
    }
    return path;
}

std::string CommentLocationOfFolder(const std::string& folder, const std::string& computer) {
    if (folder.empty() || IsNetworkPath(folder)) {
        return folder;
    }
    return "\\\\" + computer + "\\" + SplitLocalFolder(folder).first;
}

ShareRequest ShareForFolder(const std::string& folder, const std::string& unc) {
    ShareRequest request;
    const LocalFolderParts parts = SplitLocalFolder(folder);
    if (parts.first.empty()) {
        request.localFolder = WithoutTrailingSlashes(folder);
    } else {
        request.localFolder = (parts.mount == "/" ? "" : parts.mount) + "/" + parts.first;
    }
    const std::string root = ShareRootOf(unc);
    const size_t k = root.size() > 2 ? root.find('\\', 2) : std::string::npos;
    if (k != std::string::npos) {
        request.computer = root.substr(0, k);
        request.shareName = root.substr(k + 1);
    }
    return request;
}

void RequestLogShares(const clsLog& log, const ShareRequester& request) {
    const clsStream& stream = log.Stream();
    if (!IsNetworkPath(stream.logPath()) && !stream.logPath().empty()) {
        ShareRequest audio = ShareForFolder(stream.logPath(), stream.DirLogPath);
        audio.remark = kAudioShareRemark;
        audio.permissions = log.AltCommentLoc().empty() ? 127 : 1;
        if (!audio.shareName.empty()) {
            request(audio);
        }
    }
    RequestCommentsShare(log, request);
}

void RequestCommentsShare(const clsLog& log, const ShareRequester& request) {
    const std::string& folder = log.Stream().AltCommentsPath;
    if (folder.empty() || IsNetworkPath(folder)) {
        return;
    }
    ShareRequest comments = ShareForFolder(folder, log.AltCommentLoc());
    comments.remark = kCommentsShareRemark;
    comments.permissions = 127;
    if (!comments.shareName.empty()) {
        request(comments);
    }
}

int32_t CreateShare(const ShareRequest& request) {
    return CreateNetworkShare(request.localFolder, request.shareName, request.remark,
                              request.permissions, request.computer, "");
}

}  // namespace corvane
