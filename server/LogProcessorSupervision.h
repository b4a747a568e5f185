// Keeping the log processor running (a check every tick, an hour's pause after each start) and
// reading the status texts it sends to the server.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/TimeRecord.h"

namespace corvane {

// The name of the log processor's program file in the server's program folder.
inline constexpr const char* kLogProcessorProgram = "purgel";
inline constexpr const char* kSpawnedNote = "Spawned Log Processor";
inline constexpr const char* kCouldNotRunNote = "Could not run Purgel.exe";

// What a supervision pass needs of the world; each is replaceable for tests.
struct SupervisionServices {
    // The id of a running log processor, 0 for none.
    std::function<int32_t()> findLogProcessor;
    // Starts the log processor without waiting for it; true when it started.
    std::function<bool()> startLogProcessor;
    // Adds a note to the event history of every enabled log.
    std::function<void(const std::string&)> noteInEnabledLogs;
    // Switches off the line of the first I/O unit that a failed start drives.
    std::function<void()> switchOffFailureLine;
    // Ends the log processor that startLogProcessor started, when it still runs.
    std::function<void()> endStartedLogProcessor;
};

class LogProcessorSupervision {
  public:
    explicit LogProcessorSupervision(SupervisionServices services);

    // One pass: does nothing before the next check time; else looks for the log processor and
    // starts it when it does not run.
    void Pass();

    // Ends the log processor a pass started, for a server that ends before it could tell it to.
    void EndStartedLogProcessor();

    TimeRecord NextCheckTime() const { return nextCheck_; }
    bool WasRunning() const { return wasRunning_; }

  private:
    SupervisionServices services_;
    TimeRecord nextCheck_{};
    bool wasRunning_ = false;
    // The failure line has been switched off since the last start or sighting; a run of failed
    // starts switches it once rather than on every tick.
    bool failureLineOff_ = false;
    bool started_ = false;  // a pass started the log processor
};

// One status text of the log processor.
struct LogProcessorStatus {
    enum class Kind { Other, Active, Idle, ArchiveError };
    Kind kind = Kind::Other;
    int16_t logNum = 0;   // Active: the log number (0 when the text has none)
    std::string message;  // ArchiveError: the text for the error window
};

LogProcessorStatus ParseLogProcessorStatus(const std::string& text);

// The log-folder field of one open log settings window, as the status texts lock and unlock it.
struct LogFolderField {
    int16_t logNum = 0;
    // Locks the field and shows the folder stored for the log.
    std::function<void(const std::string&)> lock;
    std::function<void()> unlock;
};

// What the status handler needs to know of a log: whether it exists, records, and its folder.
struct StatusLogView {
    bool exists = false;
    bool running = false;
    std::string logPath;
};

// Applies one status text: sets `activeLogNum` for Active and Idle, locks or unlocks the fields,
// and hands an archive error's text to `showError`.
void ApplyLogProcessorStatus(const LogProcessorStatus& status, int16_t& activeLogNum,
                             const std::vector<LogFolderField>& fields,
                             const std::function<StatusLogView(int16_t)>& logOf,
                             const std::function<void(const std::string&)>& showError);

}  // namespace corvane
