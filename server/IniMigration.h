// The migration of an older installation: its "logs.ini" and "hardware.ini" carried into the
// server settings file, and its folder, when it is not the program's, moved aside.
#pragma once

#include <string>

namespace corvane {

// The older installation's folder: `configured` when it is an absolute folder, not a symbolic
// link, holding a file "logs.ini", and neither the root nor a folder that holds the program's or
// the settings folder; otherwise the program's own folder.
std::string FindOldFolder(const std::string& configured, const std::string& programFolder);

// True when the two folders are the same path, letter case ignored.
bool IsSameFolder(const std::string& a, const std::string& b);

// Unless `skipIniMigration`: carries "logs.ini" ([Settings] count, [Stream<i>] sections) and
// "hardware.ini" ([Hardware Unit <n>]) of `oldFolder` into the server settings file, renaming
// each to ".bak" when the old folder is the program's own. Then, whatever `skipIniMigration`,
// when the old folder is not the program's: moves its files into "<oldFolder>.old" and removes
// the emptied folder. Every file-system failure is passed over; a rename that fails leaves the
// old file to be carried over again at the next start.
void MigrateOldInstallation(const std::string& oldFolder, const std::string& programFolder,
                            bool skipIniMigration);

}  // namespace corvane
