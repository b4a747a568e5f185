// The wizard's finish: everything set up in the wizard written to the server settings file, the
// log folders, the directory files and the running logs, and the log folders shared.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "hardware/HardwareAPI.h"
#include "wizard/LogShares.h"

namespace corvane {

class clsLog;

// A new log with every setting of `log`, also those that the log's own Copy leaves at their
// built-in values (log number, comment location, client access, allowed-log range, DAB passwords
// and pass-through), so that saving the copy loses nothing of the log.
std::unique_ptr<clsLog> FullCopyOfLog(const clsLog& log);

// The wizard's working I/O units 1 to 3.
using WizardUnits = std::array<HardwareUnit, kHardwareUnitCount>;

// What the finish writes, and the services it uses.
struct WizardSaveJob {
    // 0 = server set-up; n = the wizard ran for log n only.
    int16_t setupLogNumber = 0;
    // Logs set up in a server set-up.
    int16_t numLogs = 0;
    // The wizard's working copy of log n (made when missing).
    std::function<clsLog&(int16_t n)> logs;
    const WizardUnits* units = nullptr;
    // The directory file of the directory locations page, and its "Don't write default
    // directories" box.
    std::string dirPath;
    bool preventDefaultDirs = false;
    // The share service and the folders of the computer's shares; the system's by default.
    ShareRequester requestShare = CreateShare;
    ShareNames::Lookup sharedFolder = SharedFolderOf;
    // The running server's log n, or nullptr.
    std::function<clsLog*(int16_t n)> runningLog;
};

// Writes everything, step after step; a failing step is not rolled back. A log whose save fails
// is reported with its number and the others are still saved; LogCount counts the logs up to the
// first whose section of the server settings file could not be written.
void SaveWizardSettings(const WizardSaveJob& job);

// The default directory file of a log folder: "default.dir" in the folder's parent.
std::string DefaultDirectoryFileOf(const std::string& logFolder);

}  // namespace corvane
