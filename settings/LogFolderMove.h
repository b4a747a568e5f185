// Handing a log over to a new folder: what the new folder already holds, the choice between
// moving and copying, the stream pointed at the new folder, the settings files and the DATA and
// AUDIO trees moved or copied, the emptied old folders removed and the log's directory entry
// moved to the directory file beside the new folder.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/LogFolders.h"

class QWidget;

namespace corvane {

class clsStream;

// Asks "Move", "Copy" or "Cancel" (the move-or-copy dialog).
using MoveOrCopyQuestion = std::function<std::string()>;

// Runs only while `bFolderChanged` is set and clears it whatever the outcome. `window` owns the
// questions and progress windows. The stream keeps its folder when nothing is moved (an active
// log in the new folder, Cancel, or a folder that cannot take the log). A new folder must be an
// absolute path other than the root; it may not be the old folder, nor lie inside it or hold
// it, since the old log's files would then be moved into themselves or deleted with the
// new folder's contents. A new folder that is, holds or lies inside one of `otherLogs` (the
// folders of the server's other logs), or that holds the folder of a log that is recording, is
// refused as an active log's folder. An old folder that is, holds or lies inside another log's
// folder is neither moved nor copied, since that log's files would go along; the message names
// that log.
void HandleLogPathChange(QWidget* window, clsStream& stream, const std::string& logName,
                         const std::string& newFolder, bool& bFolderChanged,
                         const MoveOrCopyQuestion& askMoveOrCopy,
                         const std::vector<OtherLogFolder>& otherLogs);

}  // namespace corvane
