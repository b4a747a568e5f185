// The server's start-up values and the command-line parser.
#include "server/StartupValues.h"

#include <QCoreApplication>
#include <QStringList>
#include <optional>
#include <vector>

#include "common/FileHelpers.h"
#include "common/TraceLog.h"
#include "platform/cp1252.h"
#include "platform/filetree.h"
#include "platform/folders.h"
#include "platform/vbstr.h"

namespace corvane {

namespace {

// Keeps the server's start-up state in function-local statics, built on first use, and fills the
// switches from the command line. ParseCommandLine takes the text of CommandLine() and searches it
// for each switch. Separate overrides for the command line and the program folder replace the real
// values once set, and UpdateNoticePath follows the folder in force.
std::optional<std::string>& CommandLineOverride() {
    static std::optional<std::string> text;
    return text;
}

std::string& ProgramFolderOverride() {
    static std::string folder;
    return folder;
}

}  // namespace

StartupValues& Startup() {
    static StartupValues values;
    return values;
}

void ResetStartupValues() {
    Startup() = StartupValues{};
}

std::string CommandLine() {
    // This tests whether a text was set, not whether it has content: an empty override still hides
    // the real arguments.
    if (CommandLineOverride()) {
        return *CommandLineOverride();
    }
    QStringList args = QCoreApplication::arguments();
    // The first argument is the program's name; removeFirst needs a list that is not empty.
    if (!args.isEmpty()) {
        args.removeFirst();
    }
    return ToCp1252(args.join(QLatin1Char(' ')));
}

void SetCommandLine(const std::string& text) {
    CommandLineOverride() = text;
}

void ParseCommandLineText(const std::string& commandLine) {
    const std::string text = UCase(commandLine);
    const auto has = [&text](const char* the) { return text.find(the) != std::string::npos; };
    StartupValues& values = Startup();
    if (has("/IGNOREAUTOLOGON")) {
        values.IgnoreAutoLogon = true;
    }
    if (has("/INIDE")) {
        values.SkipIniMigration = true;
    }
    if (has("/UNFLOATSPLASH")) {
        values.UnfloatSplash = true;
    }
    // "/DEBUGFULL" contains "/DEBUG", so the longer switch must be tested first or it would give
    // level 5.
    if (has("/DEBUGFULL")) {
        SetTraceLevel(10);
    } else if (has("/DEBUG")) {
        SetTraceLevel(5);
    }
}

void ParseCommandLine() {
    ParseCommandLineText(CommandLine());
}

std::string ServerProgramFolder() {
    const std::string& folder = ProgramFolderOverride();
    return folder.empty() ? platform::ProgramFolder() : folder;
}

void SetServerProgramFolder(const std::string& folder) {
    ProgramFolderOverride() = folder;
}

std::string UpdateNoticePath() {
    constexpr const char* kName = "updates.rtf";
    const std::string folder = ServerProgramFolder();
    const std::string exact = platform::JoinPath(folder, kName);
    if (CanOpenFile(exact)) {
        return exact;
    }
    std::vector<platform::FolderEntry> entries;
    // Reached when the exact name cannot be opened, for example where case matters and the file is
    // spelt "Updates.RTF".
    if (platform::ListMatching(folder, kName, entries) == 0) {
        for (const platform::FolderEntry& entry : entries) {
            // A folder of that name is passed over.
            if (entry.kind == platform::EntryKind::File) {
                return platform::JoinPath(folder, entry.name);
            }
        }
    }
    return exact;
}

}  // namespace corvane
