// The log processor page's two rules: the start minute a field may hold, and the manual start
// of the log processor with its notes in the logs' event histories.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvane {

class OptionsHost;

// The message of a start minute that the check refuses.
inline constexpr const char* kStartTimeMessage =
    "The start time must be a number between 0 and 59.";

// True when the text reads as a number from 0 to 59 (a decimal part allowed).
bool StartMinuteAcceptable(const std::string& text);

// The minute Apply stores: the text's number, halves to even; nullopt-like -1 when it does not
// fit a 16-bit whole number.
int32_t StartMinuteToStore(const std::string& text);

// Finding and starting the log processor program.
class LogProcessorLauncher {
  public:
    virtual ~LogProcessorLauncher() = default;
    virtual bool IsRunning() = 0;
    // True when the process was created.
    virtual bool Start() = 0;
};

// The real one: "purgel" in the server program's folder, started at idle priority with the
// server settings file's path as its one argument.
class ProgramLauncher : public LogProcessorLauncher {
  public:
    bool IsRunning() override;
    bool Start() override;
    // The program's path and its arguments.
    static std::string ProgramPath();
    static std::vector<std::string> Arguments();
};

inline constexpr const char* kManualStartSucceeded = "Manual Log Processor Start Successful";
inline constexpr const char* kManualStartFailed = "Manual Log Processor start failed.";
inline constexpr const char* kManualStartRunning =
    "Manual Log Processor Start failed.  Was already running.";

// "Run Now": starts the log processor unless it runs, and notes the outcome in the event
// history of every log whose input is enabled. Returns the note.
std::string RunLogProcessorNow(OptionsHost& host, LogProcessorLauncher& launcher);

}  // namespace corvane
