// The log folder test of the wizard's log information page.
#include "wizard/LogFolderTest.h"

#include <unistd.h>

#include "common/FileHelpers.h"

namespace corvane {

namespace {

// Finds how much of a folder path exists, creates the rest to learn whether that works, and can
// remove folders again. The deepest existing folder must be found before anything is created, as
// it is both the result and the stop for the removal.
std::string ParentOf(const std::string& path) {
    std::string parent = GetFolderFromPath(path);
    if (parent.empty() && !path.empty() && path[0] == '/' && path != "/") {
        parent = std::string(1, '/');  // "/logs" lies in the root
    }
    return parent;
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

}  // namespace

std::string TestCreateLogFolder(const std::string& path, bool removeAfter) {
    const std::string target = WithoutTrailingSlash(path);
    std::string existing = target;
    // For /data/x/y with only /data present, this climbs from y over x to /data.
    while (!existing.empty() && !PathExists(existing)) {
        const std::string parent = ParentOf(existing);
        if (parent == existing) {
            break;
        }
        existing = parent;
    }
    const bool made = CreateFullPath(target, true);
    if (removeAfter) {
        RemovePath(target, existing);
    }
    return made ? existing : std::string();
}

void RemovePath(const std::string& folder, const std::string& stop) {
    std::string current = WithoutTrailingSlash(folder);
    const std::string end = WithoutTrailingSlash(stop.empty() ? std::string("/") : stop);
    // Removing /a/b/c with stop /a takes c, then b, and ends when current equals /a.
    while (!current.empty() && current[0] == '/' && current != "/" && current != end &&
           current.size() > end.size() && current.rfind(end, 0) == 0) {
        if (::rmdir(current.c_str()) != 0) {
            return;
        }
        current = ParentOf(current);
    }
}

}  // namespace corvane
