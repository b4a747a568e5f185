// Client paths, comment locations and the network shares of log folders.
#include "wizard/LogShares.h"

#include "common/FileHelpers.h"
#include "common/TextHelpers.h"
#include "logengine/clsLog.h"

namespace corvane {

namespace {

// Works out which local folders of a log need a share, picks share names that do not clash, and
// writes the resulting network paths into the log. PlanLogShares only collects requests; shares
// are asked for when a requester, such as the one from SystemShares, is called with them.
// ShareNames remembers the names given so far, so logs planned together should use the same
// object.
constexpr int kMaxShareNumber = 99;

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

bool IsSharableFolder(const std::string& folder) {
    return !folder.empty() && folder[0] == '/' && folder != "/";
}

// Changes ASCII letters only. The result is the key of given_, so names that differ just in case
// count as one.
std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

}  // namespace

std::string AudioShareFolder(const std::string& logFolder) {
    const std::string folder = WithoutTrailingSlashes(logFolder);
    if (!IsSharableFolder(folder)) {
        return {};
    }
    const std::string parent = GetFolderFromPath(folder);
    // Sharing the parent lets neighbouring logs use one share: /data/log1 and /data/log2 both give
    // /data. For /log1 the parent is the root, which is not published, so /log1 itself is shared.
    return parent.empty() || parent == "/" ? folder : parent;
}

std::string ClientPathOfLogFolder(const std::string& folder, const std::string& computer,
                                  const std::string& shareName) {
    if (IsNetworkPath(folder)) {
        return folder;
    }
    const std::string local = WithoutTrailingSlashes(folder);
    std::string path = "\\\\" + computer + "\\" + shareName;
    const std::string shared = AudioShareFolder(local);
    // The folder name is added only when the share lies one level above: /data/log1 ends in
    // \Corvane\log1, while /log1 ends in \Corvane.
    if (!shared.empty() && shared != local) {
        path += "\\" + GetFileNameFromPath(local);
    }
    return path;
}

std::string CommentLocationOfFolder(const std::string& folder, const std::string& computer,
                                    std::string shareName) {
    if (folder.empty() || IsNetworkPath(folder)) {
        return folder;
    }
    if (shareName.empty()) {
        shareName = GetFileNameFromPath(WithoutTrailingSlashes(folder));
    }
    return "\\\\" + computer + "\\" + shareName;
}

std::string ShareNames::NameFor(const std::string& folder, const std::string& wanted,
                                ShareAccess access) {
    const std::string local = WithoutTrailingSlashes(folder);
    for (int number = 1; number <= kMaxShareNumber; ++number) {
        const std::string name = number == 1 ? wanted : wanted + std::to_string(number);
        const auto given = given_.find(Upper(name));
        if (given != given_.end()) {
            // The same folder with another access gets a name of its own, because one share name
            // carries one access list.
            if (given->second.folder == local && given->second.access == access) {
                return name;
            }
            continue;
        }
        const std::string existing =
            sharedFolder_ ? WithoutTrailingSlashes(sharedFolder_(name)) : std::string();
        // A share already on the computer blocks the name unless it publishes this very folder.
        // Without a lookup function, names count as free here.
        if (existing.empty() || existing == local) {
            // Recorded so that a later call for the same folder and access gets this name again.
            given_.emplace(Upper(name), Given{local, access});
            return name;
        }
    }
    return {};
}

std::vector<ShareRequest> PlanLogShares(clsLog& log, ShareNames& names) {
    std::vector<ShareRequest> requests;
    const std::string computer = GetLocalComputerName();
    clsStream& stream = log.Stream();

    ShareRequest comments;
    const std::string commentsFolder = WithoutTrailingSlashes(stream.AltCommentsPath);
    if (!IsNetworkPath(commentsFolder) && IsSharableFolder(commentsFolder)) {
        comments.shareName = names.NameFor(commentsFolder, GetFileNameFromPath(commentsFolder),
                                           ShareAccess::Comments);
    }
    if (!comments.shareName.empty()) {
        comments.localFolder = commentsFolder;
        comments.computer = "\\\\" + computer;
        comments.remark = kCommentsShareRemark;
        comments.permissions = 127;
        comments.access = ShareAccess::Comments;
        // Must come before the audio part, which reads AltCommentLoc to choose its permissions. It
        // is set only once a share name was found; otherwise the log keeps its old location.
        log.setAltCommentLoc(CommentLocationOfFolder(commentsFolder, computer, comments.shareName));
    }

    const std::string logFolder = stream.logPath();
    // A network path is already reachable by clients, so no audio share is planned for it.
    const std::string audioFolder = IsNetworkPath(logFolder) ? "" : AudioShareFolder(logFolder);
    if (!audioFolder.empty()) {
        ShareRequest audio;
        audio.shareName = names.NameFor(audioFolder, kAudioShareName, ShareAccess::Audio);
        if (!audio.shareName.empty()) {
            audio.localFolder = audioFolder;
            audio.computer = "\\\\" + computer;
            audio.remark = kAudioShareRemark;
            audio.permissions = log.AltCommentLoc().empty() ? 127 : 1;
            // Uses the name actually given, which may carry a number: with Corvane2 the client
            // path must lead through Corvane2.
            stream.DirLogPath = ClientPathOfLogFolder(logFolder, computer, audio.shareName);
            requests.push_back(audio);
        }
    }
    // Prepared first but added last, so the audio request comes first. An empty share name means
    // that no comments share is wanted or no name was free.
    if (!comments.shareName.empty()) {
        requests.push_back(comments);
    }
    return requests;
}

ShareRequester SystemShares(std::string netProgram) {
    // The closure owns the program name, so the requester can outlive this call.
    return [netProgram = std::move(netProgram)](const ShareRequest& request) {
        return CreateNetworkShare(request.localFolder, request.shareName, request.remark,
                                  request.permissions, request.computer, "", request.access,
                                  netProgram);
    };
}

int32_t CreateShare(const ShareRequest& request) {
    return SystemShares()(request);
}

}  // namespace corvane
