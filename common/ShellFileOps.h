// Copying, moving and deleting files and folders by Windows wildcard patterns, with a seam for
// the progress window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace corvane {

// Operations, numbered as the shell numbers them.
namespace shellop {
inline constexpr int32_t Move = 1;
inline constexpr int32_t Copy = 2;
inline constexpr int32_t Delete = 3;
}  // namespace shellop

// The progress window of these operations. None is installed by default: the operations then
// run without a window, keep every existing file where they would have asked, and create the
// folders they need.
class ShellOperationUi {
  public:
    virtual ~ShellOperationUi() = default;
    virtual void Begin(QWidget* /*owner*/, const std::string& /*title*/, int32_t /*operation*/,
                       int64_t /*items*/) {}
    // Before each item (target empty for a delete); false stops the operation.
    virtual bool Step(const std::string& /*source*/, const std::string& /*target*/) { return true; }
    // Asked only when the caller wants confirmations.
    virtual bool ConfirmReplace(const std::string& /*target*/) { return false; }
    virtual bool ConfirmCreateFolder(const std::string& /*folder*/) { return true; }
    virtual void End() {}
};

// Installs the progress window for the process (nullptr: none). The caller keeps ownership.
void SetShellOperationUi(ShellOperationUi* ui);

// What a copy or move does with a file that already has the target's name.
enum class ExistingFiles { Replace, Keep };

// The paths as one source of the operations below: separated by NUL characters.
std::string FileList(const std::vector<std::string>& paths);

// Results: 0 when everything was done, else the errno of the first failure: ENOENT when a source
// matches nothing, EPERM when a delete is refused, ECANCELED when stopped from the window.
//

// `source` is one or more paths separated by NUL characters; the last part of each may be a
// wildcard pattern (platform/wildcard.h). The destination is a folder, made when missing, or the
// new path of a single named source. Without `confirm` existing files are replaced and no
// question is asked; with it the progress window is asked. With `existing` Keep an existing file
// is never replaced nor asked about: the source of it stays where it is.
int32_t ShellFileCopyMove(const std::string& source, const std::string& destination,
                          const std::string& progressTitle, QWidget* owner, bool move, bool confirm,
                          ExistingFiles existing = ExistingFiles::Replace);

// Deletes what matches each pattern, folders with their contents; never follows a symbolic link.
// Refused (EPERM) when a pattern's folder is empty, relative, a symbolic link, the root or the
// root of a mounted file system; a match that is itself a mount point is left alone (EBUSY).
// With `toRecycleBin` the matches go to the user's trash instead.
int32_t ShellFileDelete(const std::string& files, const std::string& progressTitle, QWidget* owner,
                        bool toRecycleBin);

}  // namespace corvane
