// The directory editor's program-wide tables.
#include "settings/DirectoryTables.h"

namespace corvane {

LocalLogTable& LocalLogs() {
    static LocalLogTable table;
    return table;
}

DirectoryRecord& DirEntryBuffer() {
    static DirectoryRecord record = DirectoryRecord::Make("", "");
    return record;
}

void ClearDirEntryBuffer() {
    // Assigns into the shared record rather than replacing it, so references obtained earlier stay
    // valid and now read blank.
    DirEntryBuffer() = DirectoryRecord::Make("", "");
}

}  // namespace corvane
