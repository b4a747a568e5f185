// Copy, move and delete by wildcard patterns on the platform's file-tree operations.
#include "common/ShellFileOps.h"

#include <cerrno>
#include <filesystem>
#include <vector>

#include "common/FileHelpers.h"
#include "platform/filetree.h"
#include "platform/folders.h"
#include "platform/trash.h"
#include "platform/wildcard.h"

namespace corvane {

namespace {

// Returns a reference to the pointer, so SetShellOperationUi assigns through the same function
// that Progress reads. It starts as null, meaning no window.
ShellOperationUi*& InstalledUi() {
    static ShellOperationUi* ui = nullptr;
    return ui;
}

// One entry to work on. The name is kept apart from the path because a copy or move joins it to
// the destination; the kind lets a delete pick out folders that may be mount points.
struct Match {
    std::string path;
    std::string name;
    platform::EntryKind kind;
};

// Empty pieces are dropped, so "a", NUL, "b", NUL, NUL gives just "a" and "b". An empty list gives
// no items, which both operations refuse.
std::vector<std::string> SplitList(const std::string& list) {
    std::vector<std::string> items;
    size_t pos = 0;
    while (pos <= list.size()) {
        size_t end = list.find('\0', pos);
        if (end == std::string::npos) {
            end = list.size();
        }
        if (end > pos) {
            items.push_back(list.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    return items;
}

// The entries that one source names: the matches of its last part, or the one named entry.
int Expand(const std::string& item, std::vector<Match>& matches) {
    const std::string folder = GetFolderFromPath(item);
    const std::string pattern = GetFileNameFromPath(item);
    // A path that does not split into a folder and a last part names no entry to work on.
    if (folder == item || pattern.empty()) {
        return EINVAL;
    }
    if (!platform::HasWildcard(pattern)) {
        platform::EntryKind kind;
        if (!platform::EntryKindOf(item, kind)) {
            return ENOENT;
        }
        matches.push_back({item, pattern, kind});
        return 0;
    }
    // Matches are appended, as all sources of an operation share one list.
    std::vector<platform::FolderEntry> entries;
    if (int err = platform::ListMatching(folder, pattern, entries)) {
        return err;
    }
    for (const platform::FolderEntry& e : entries) {
        matches.push_back({platform::JoinPath(folder, e.name), e.name, e.kind});
    }
    // A pattern without matches fails just as a missing named entry does.
    return entries.empty() ? ENOENT : 0;
}

// A delete runs only in an absolute folder that is itself no link, no root and no mount point.
int CheckDeleteFolder(const std::string& folder) {
    if (folder.empty() || folder[0] != '/') {
        return EPERM;
    }
    platform::EntryKind kind;
    if (!platform::EntryKindOf(folder, kind)) {
        return ENOENT;
    }
    // The link test must come before canonical(), which would resolve the link and hide it.
    if (kind == platform::EntryKind::Link) {
        return EPERM;
    }
    if (kind != platform::EntryKind::Folder) {
        return ENOTDIR;
    }
    std::error_code ec;
    // Resolving also removes ".." parts and links higher up the path, so "/home/.." is seen as "/"
    // and refused.
    const std::string real = std::filesystem::canonical(folder, ec).string();
    if (ec) {
        return ec.value();
    }
    return real == "/" || platform::IsMountPoint(real) ? EPERM : 0;
}

// Holds on to the first failure: after 0, ENOENT, EACCES the result is ENOENT. A later success
// does not clear it, so the work can go on past a failed item.
void Keep(int& first, int err) {
    if (first == 0) {
        first = err;
    }
}

// Brackets an operation with the progress window, when one is installed.
class Progress {
  public:
    // The window is looked up once, so Begin and End reach the same one even if another is
    // installed during the operation.
    Progress(QWidget* owner, const std::string& title, int32_t operation, int64_t items)
        : ui_(InstalledUi()) {
        if (ui_ != nullptr) {
            ui_->Begin(owner, title, operation, items);
        }
    }
    ~Progress() {
        if (ui_ != nullptr) {
            ui_->End();
        }
    }
    // A copy would call End a second time from its own destructor.
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    bool Step(const std::string& source, const std::string& target) {
        return ui_ == nullptr || ui_->Step(source, target);
    }
    bool ConfirmReplace(const std::string& target) {
        return ui_ != nullptr && ui_->ConfirmReplace(target);
    }
    bool ConfirmCreateFolder(const std::string& folder) {
        return ui_ == nullptr || ui_->ConfirmCreateFolder(folder);
    }

  private:
    ShellOperationUi* ui_;
};

// A lone "/" stays, since an empty path would no longer name the root; "/srv/logs//" becomes
// "/srv/logs".
std::string StripTrailingSeparators(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) {
        path.pop_back();
    }
    return path;
}

// Makes missing parent folders too; a folder that already exists is no error.
int MakeFolder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return ec ? ec.value() : 0;
}

}  // namespace

void SetShellOperationUi(ShellOperationUi* ui) {
    InstalledUi() = ui;
}

std::string FileList(const std::vector<std::string>& paths) {
    std::string list;
    for (const std::string& path : paths) {
        // The separator is built as a one-character string because the literal "\0" would read as
        // an empty text. It goes between paths only, and SplitList takes the result apart again.
        list += (list.empty() ? "" : std::string(1, '\0')) + path;
    }
    return list;
}

int32_t ShellFileCopyMove(const std::string& source, const std::string& destination,
                          const std::string& progressTitle, QWidget* owner, bool move, bool confirm,
                          ExistingFiles existing) {
    const std::vector<std::string> items = SplitList(source);
    const std::string dest = StripTrailingSeparators(destination);
    if (items.empty() || dest.empty() || dest[0] != '/') {
        return EINVAL;
    }
    int first = 0;
    std::vector<Match> matches;
    for (const std::string& item : items) {
        // All sources are expanded before the first transfer, so files made by this operation are
        // not picked up as sources. A source that fails is remembered and the others still run.
        Keep(first, Expand(item, matches));
    }
    // Each source that adds no match returns an error, so `first` is not 0 here.
    if (matches.empty()) {
        return first;
    }
    Progress progress(owner, progressTitle, move ? shellop::Move : shellop::Copy,
                      static_cast<int64_t>(matches.size()));
    // A single named source may be given its new path; anything else goes into a folder.
    const bool toNewName = items.size() == 1 && matches.size() == 1 &&
                           !platform::HasWildcard(GetFileNameFromPath(items[0])) &&
                           destination.back() != '/' && destination.back() != '\\' &&
                           !PathExists(dest);
    // With x.txt as the source and /b/new missing, the destination "/b/new" makes a file of that
    // name, while "/b/new/" makes a folder that receives x.txt. The test above therefore looks at
    // the destination before its separators were stripped.
    const std::string folder = toNewName ? GetFolderFromPath(dest) : dest;
    if (!PathExists(folder)) {
        if (confirm && !progress.ConfirmCreateFolder(folder)) {
            return ECANCELED;
        }
        if (int err = MakeFolder(folder)) {
            return err;
        }
    }
    const platform::ReplaceQuestion replace = [&](const std::string& target) {
        // The order of the tests decides who is asked: Keep answers no at once, a call without
        // `confirm` answers yes at once, and only the remaining case reaches the window.
        return existing == ExistingFiles::Replace && (!confirm || progress.ConfirmReplace(target));
    };
    for (const Match& m : matches) {
        const std::string target = toNewName ? dest : platform::JoinPath(dest, m.name);
        // Asked before the item is touched, so a stop leaves this one and the rest alone. Items
        // already done are not undone, and ECANCELED takes the place of any earlier failure.
        if (!progress.Step(m.path, target)) {
            return ECANCELED;
        }
        Keep(first, move ? platform::MoveEntry(m.path, target, replace)
                         : platform::CopyEntry(m.path, target, replace));
    }
    return first;
}

int32_t ShellFileDelete(const std::string& files, const std::string& progressTitle, QWidget* owner,
                        bool toRecycleBin) {
    const std::vector<std::string> items = SplitList(files);
    if (items.empty()) {
        return ENOENT;
    }
    // Every pattern is checked before anything is deleted.
    for (const std::string& item : items) {
        // One refused folder stops the whole delete. Other results, such as ENOENT for a folder
        // that is gone, are passed by here, so the remaining patterns still run.
        if (int err = CheckDeleteFolder(GetFolderFromPath(item)); err == EPERM) {
            return EPERM;
        }
    }
    int first = 0;
    std::vector<Match> matches;
    for (const std::string& item : items) {
        Keep(first, Expand(item, matches));
    }
    Progress progress(owner, progressTitle, shellop::Delete, static_cast<int64_t>(matches.size()));
    for (const Match& m : matches) {
        if (!progress.Step(m.path, {})) {
            return ECANCELED;
        }
        // Removing a folder takes its contents with it, which here would be those of another file
        // system, so the entry is skipped and the next one follows.
        if (m.kind == platform::EntryKind::Folder && platform::IsMountPoint(m.path)) {
            Keep(first, EBUSY);
            continue;
        }
        Keep(first, toRecycleBin ? platform::MoveToTrash(m.path) : platform::RemoveEntry(m.path));
    }
    return first;
}

}  // namespace corvane
