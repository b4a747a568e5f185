// What the remote-control window needs of the server: its logs and the error window. The main
// window implements it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/clsQVErr.h"

namespace corvane {

// One log as the remote operator sees it.
struct RemoteLogState {
    bool Enabled = false;  // the log's input is in use
    bool Running = false;  // the log records
    std::string Name;
};

class RemoteAccessHost {
  public:
    virtual ~RemoteAccessHost() = default;

    // The number of logs; log numbers run from 1 to it.
    virtual int16_t GetLogCount() const = 0;
    // The log with that number as it is now; nullopt when there is none.
    virtual std::optional<RemoteLogState> LogState(int16_t logNum) const = 0;
    // Starts or stops the log's recording as its window's own commands do, so that its window
    // reports the start or stop. A failure is raised (VBError), with a description the operator
    // can read.
    virtual void StartLog(int16_t logNum) = 0;
    virtual void StopLog(int16_t logNum) = 0;

    // Shows the error in the server's error window.
    virtual void DisplayError(const clsQVErr& err) = 0;
};

}  // namespace corvane
