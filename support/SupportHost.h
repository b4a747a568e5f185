// What the support-file windows need of the server program: its logs, a log's files for a
// period and its main window. The server implements it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/IProgress.h"

class QWidget;

namespace corvane {

// The settings of one loaded log that the support-file builders read.
struct SupportLogDetails {
    std::string Name;
    std::string logPath;
    int16_t NumLogSegmentsPerHour = 1;
    int16_t LogSegmentLength = 3600;  // seconds, the whole part of 3600 / segments per hour
};

class SupportHost {
  public:
    virtual ~SupportHost() = default;

    // The number of log windows loaded.
    virtual int32_t GetLogCount() const = 0;

    // The log of the loaded log window with that number; nullopt when there is none.
    virtual std::optional<SupportLogDetails> GetLog(int32_t logNumber) const = 0;

    // The paths and wildcard patterns of the log's files from `start` to `end` (date serials),
    // each followed by a NUL; progress reported through `progress` when one is given.
    virtual std::string GetLogFilesForTime(const std::string& logFolder, double start, double end,
                                           bool includeAudio, IProgress* progress) = 0;

    // The main window (windows are centred over it); nullptr when there is none.
    virtual QWidget* MainWindow() const = 0;
};

}  // namespace corvane
