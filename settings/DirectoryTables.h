// The program-wide tables of the directory file editor: the server's own logs that its Add Log
// wizard offers, and the one directory record through which the wizard hands back its choice.
#pragma once

#include <array>
#include <string>

#include "common/DirectoryFile.h"

namespace corvane {

inline constexpr int kLocalLogTableSize = 30;

// Entry n - 1 holds log n's name and the location client programs reach it by (DirLogPath);
// both empty for a number without a log. The main window fills it before it opens the editor.
struct LocalLogTable {
    std::array<std::string, kLocalLogTableSize> LocalLogNames;
    std::array<std::string, kLocalLogTableSize> LocalLogDirPaths;
};
LocalLogTable& LocalLogs();

// The name field when the wizard was cancelled.
inline constexpr const char* kDirWizardCancelled = "CANCEL";

// The shared entry buffer (fields padded with blanks to their widths); blank whenever no wizard
// result is waiting.
DirectoryRecord& DirEntryBuffer();
// Blanks both fields.
void ClearDirEntryBuffer();

}  // namespace corvane
