// Comparing log folders.
#include "common/LogFolders.h"

#include <filesystem>

namespace corvane {

namespace {

// The folder as the file system resolves it (links followed), for comparing two spellings.
std::string ResolvedFolder(const std::string& folder) {
    std::error_code ec;
    // Resolves the part of the path that exists and normalizes the rest as text, so a folder that
    // has not been created yet can still be compared.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(folder, ec);
    // A path that cannot be resolved is compared as it was spelled. A link to the root comes back
    // as "" here, which LexicallyOverlap then refuses.
    return ec ? folder : UsableFolder(resolved.string());
}

// The empty tests matter: with an empty outer folder, FolderLiesWithin would find the leading "/"
// of any absolute path and report that it lies inside.
bool LexicallyOverlap(const std::string& a, const std::string& b) {
    return !a.empty() && !b.empty() && (FolderLiesWithin(a, b) || FolderLiesWithin(b, a));
}

}  // namespace

std::string NormalFolder(const std::string& folder) {
    std::string normal = std::filesystem::path(folder).lexically_normal().string();
    // Normalizing keeps a closing separator, so "/logs/a/../b/" becomes "/logs/b/" and then
    // "/logs/b" here. The size test keeps "/" from becoming empty.
    while (normal.size() > 1 && normal.back() == '/') {
        normal.pop_back();
    }
    return normal;
}

std::string UsableFolder(const std::string& folder) {
    if (folder.empty() || folder.front() != '/') {
        return {};
    }
    const std::string normal = NormalFolder(folder);
    return normal == "/" ? std::string() : normal;
}

bool FolderLiesWithin(const std::string& inner, const std::string& outer) {
    // The character after the shared start must be a separator: "/logs/a" lies within "/logs", but
    // "/logs2" does not.
    return inner == outer ||
           (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
            inner[outer.size()] == '/');
}

bool FoldersOverlap(const std::string& a, const std::string& b) {
    const std::string first = UsableFolder(a);
    const std::string second = UsableFolder(b);
    if (first.empty() || second.empty()) {
        return false;
    }
    // The spellings are compared first, so the file system is asked only when they do not overlap
    // already.
    return LexicallyOverlap(first, second) ||
           LexicallyOverlap(ResolvedFolder(first), ResolvedFolder(second));
}

int OverlappingFolder(const std::string& folder, const std::vector<std::string>& others) {
    for (size_t i = 0; i < others.size(); ++i) {
        if (FoldersOverlap(folder, others[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string LogTitle(int32_t number, const std::string& name) {
    const std::string title = "log " + std::to_string(number);
    return name.empty() ? title : title + " (" + name + ")";
}

std::optional<OtherLogFolder> OverlappingLog(const std::string& folder,
                                             const std::vector<OtherLogFolder>& others) {
    std::vector<std::string> folders;
    for (const OtherLogFolder& other : others) {
        folders.push_back(other.folder);
    }
    // The folders were copied in the order of the list, so the index found here also fits
    // `others`.
    const int index = OverlappingFolder(folder, folders);
    if (index < 0) {
        return std::nullopt;
    }
    return others[static_cast<size_t>(index)];
}

std::string SharedFolderText(const std::string& folder, const std::string& title,
                             const std::string& otherTitle, const std::string& otherFolder) {
    return "The log folder " + folder + " of " + title + " is the folder of " + otherTitle + " (" +
           otherFolder + "), or lies inside or around it";
}

}  // namespace corvane
