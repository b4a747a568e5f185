// The support-file builders' view of the running server: its open logs, a log's files for a
// period and its main window.
#pragma once

#include <functional>
#include <vector>

#include "server/modHalvardFN.h"
#include "support/SupportHost.h"

namespace corvane {

class clsLog;

class ServerSupportHost : public SupportHost {
  public:
    // The logs of the loaded log windows, in window order; null entries are skipped.
    using OpenLogs = std::function<std::vector<const clsLog*>()>;
    using MainWindowOf = std::function<QWidget*()>;

    // Either function may be empty: no logs, no main window. A log's settings for its file list
    // are read by `loadSettings`; an empty one makes the list raise Object variable not set (91).
    ServerSupportHost(OpenLogs openLogs, MainWindowOf mainWindow,
                      LogSettingsLoader loadSettings = LoadLogSettings);

    int32_t GetLogCount() const override;
    // The first open log whose logNum equals the number.
    std::optional<SupportLogDetails> GetLog(int32_t logNumber) const override;
    std::string GetLogFilesForTime(const std::string& logFolder, double start, double end,
                                   bool includeAudio, IProgress* progress) override;
    QWidget* MainWindow() const override;

  private:
    std::vector<const clsLog*> Logs() const;

    OpenLogs openLogs_;
    MainWindowOf mainWindow_;
    LogSettingsLoader loadSettings_;
};

}  // namespace corvane
