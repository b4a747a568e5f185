// The folders that stand in for the Windows folder, the root of drive C:, the program folder, the
// folder of the default log folders and the private runtime folder of the window-message link.
#pragma once

#include <string>

namespace corvane::platform {

// $CORVANE_SETTINGS_DIR, else $XDG_CONFIG_HOME/corvane, else ~/.config/corvane; created on demand.
std::string SettingsFolder();

// $CORVANE_TRACE_DIR, else $XDG_STATE_HOME/corvane, else ~/.local/state/corvane; created on demand.
std::string TraceFolder();

// $CORVANE_DATA_DIR, else $XDG_DATA_HOME/corvane, else ~/.local/share/corvane: the folder that
// holds the default log folders. Only named here: a log made there creates it.
std::string DataFolder();

// The folder of the running executable.
std::string ProgramFolder();

// The running executable's path.
std::string ProgramPath();

// $XDG_RUNTIME_DIR/corvane, else /tmp/corvane-<uid>; created with mode 0700 and checked to be
// owned by this user and not reachable by others. Raises Permission denied when it is not safe.
std::string RuntimeFolder();

// Joins two path parts with one "/".
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace corvane::platform
