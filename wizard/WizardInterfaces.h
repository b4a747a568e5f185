// What the wizard and the disk space calculator need of their surroundings: the running server's
// logs, and the wizard's own table of working logs that the calculator edits.
#pragma once

#include <cstdint>
#include <memory>

namespace corvane {

class clsLog;

// The logs of the running server: log windows numbered 1 to GetLogCount. The default has none,
// as during the server's start-up.
class ServerLogs {
  public:
    virtual ~ServerLogs() = default;
    virtual int32_t GetLogCount() const { return 0; }
    // The log of the loaded log window with that number; nullptr when there is none.
    virtual clsLog* GetLog(int16_t /*logNum*/) const { return nullptr; }
};

// The wizard's working logs as the calculator reaches them.
class WizardLogTable {
  public:
    virtual ~WizardLogTable() = default;
    // The number of logs set up in this run.
    virtual int16_t NumLogs() const = 0;
    // Working log i (1 to 25), made when missing.
    virtual clsLog& Logs(int16_t i) = 0;
    virtual void setLogs(int16_t i, std::unique_ptr<clsLog> log) = 0;
    virtual void setHighRateUseDays(int16_t i, bool days) = 0;
    virtual void setLowRateUseDays(int16_t i, bool days) = 0;
};

}  // namespace corvane
