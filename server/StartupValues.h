// The server's start-up values: the command-line switches, the quit flag, the command line itself
// and the program's folder.
#pragma once

#include <string>

namespace corvane {

// Set by ParseCommandLine (and QuitFlag by the main window's load); never cleared during a run,
// except QuitFlag, which the entry procedure clears once it has acted on it.
struct StartupValues {
    bool IgnoreAutoLogon = false;   // "/IGNOREAUTOLOGON": no auto-logon prompt
    bool SkipIniMigration = false;  // "/INIDE": no migration of an older installation's files
    bool UnfloatSplash = false;     // "/UNFLOATSPLASH": the splash window is not kept on top
    bool QuitFlag = false;          // end without showing the main window
    int ExitStatus = 0;             // the program's exit status when it ends that way
};

StartupValues& Startup();
// Back to the values of program start (tests).
void ResetStartupValues();

// The whole command line after the program's name, the arguments joined by blanks; a text set by
// SetCommandLine (tests) takes its place.
std::string CommandLine();
void SetCommandLine(const std::string& text);

// Sets the switches found in the upper-cased text, each anywhere and followed by anything, and
// the trace level: 10 for "/DEBUGFULL", else 5 for "/DEBUG". Nothing is ever cleared.
void ParseCommandLineText(const std::string& commandLine);
// ParseCommandLineText of CommandLine().
void ParseCommandLine();

// The program's file name (without folder), as the second-instance test looks for it.
inline constexpr const char* kServerProgramName = "halvard";

// The folder of the server's own files (the running program's folder unless a test set another):
// the older installation's settings, the update notice, the logo picture and the access logs.
std::string ServerProgramFolder();
// "" restores the running program's folder.
void SetServerProgramFolder(const std::string& folder);

// The update notice in the server's folder: "updates.rtf" in whatever case it is spelt (Windows
// names ignore case), the name as written when there is none.
std::string UpdateNoticePath();

}  // namespace corvane
