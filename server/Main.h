// The server program's entry procedure and its version information.
#pragma once

#include "platform/appinfo.h"

namespace corvane {

// The program's title, names and version as the windows and message boxes show them.
platform::AppInfo HalvardAppInfo();

// Makes sure there is a server configuration (the set-up wizard runs for a missing or empty
// server settings file), shows the splash window, loads the main window and shows it, or unloads
// it again when its load ended the program. The program then runs while the main window exists.
void Main();

}  // namespace corvane
