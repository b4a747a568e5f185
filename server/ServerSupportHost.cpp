// The support-file builders' view of the running server.
#include "server/ServerSupportHost.h"

#include <algorithm>

#include "logengine/clsLog.h"

namespace corvane {

// Answers the support-file builders through three functions handed over at construction, keeping
// no list of logs itself. Both log queries go through Logs(), which asks for the open logs afresh
// at each call, so a count taken earlier can differ from what GetLog finds later. The file list
// and the main window are passed on to the matching function.
ServerSupportHost::ServerSupportHost(OpenLogs openLogs, MainWindowOf mainWindow,
                                     LogSettingsLoader loadSettings)
    : openLogs_(std::move(openLogs)),
      mainWindow_(std::move(mainWindow)),
      loadSettings_(std::move(loadSettings)) {}

std::vector<const clsLog*> ServerSupportHost::Logs() const {
    std::vector<const clsLog*> logs = openLogs_ ? openLogs_() : std::vector<const clsLog*>{};
    // Nulls are dropped here so that GetLog can dereference each pointer and the count matches
    // what GetLog can find.
    logs.erase(std::remove(logs.begin(), logs.end(), nullptr), logs.end());
    return logs;
}

int32_t ServerSupportHost::GetLogCount() const {
    return static_cast<int32_t>(Logs().size());
}

std::optional<SupportLogDetails> ServerSupportHost::GetLog(int32_t logNumber) const {
    for (const clsLog* log : Logs()) {
        if (log->logNum() == logNumber) {
            return SupportLogDetails{log->Name(), log->logPath(), log->NumLogSegmentsPerHour(),
                                     log->LogSegmentLength()};
        }
    }
    return std::nullopt;
}

std::string ServerSupportHost::GetLogFilesForTime(const std::string& logFolder, double start,
                                                  double end, bool includeAudio,
                                                  IProgress* progress) {
    // Unqualified, the name would resolve to this member, which takes no loader.
    return corvane::GetLogFilesForTime(logFolder, start, end, includeAudio, progress,
                                       loadSettings_);
}

QWidget* ServerSupportHost::MainWindow() const {
    return mainWindow_ ? mainWindow_() : nullptr;
}

}  // namespace corvane
