// What the server gives the log classes: the marks written into the marks files, line changes
// passed to every log, the device list found at start-up, the logs that hold a folder; and the
// error window's view of the heartbeat line and its pulse timer.
#pragma once

#include <QTimer>
#include <functional>

#include "common/HeartbeatLines.h"
#include "logengine/MarkFiles.h"

namespace corvane {

class ServerLogHost : public MarkWritingLogHost {
  public:
    using FolderHolder = std::function<const clsLog*(const clsLog&)>;

    // Installs itself for the log classes while it lives; `holder` finds the running log that
    // holds a log's folder.
    explicit ServerLogHost(FolderHolder holder);
    ~ServerLogHost() override;
    ServerLogHost(const ServerLogHost&) = delete;
    ServerLogHost& operator=(const ServerLogHost&) = delete;

    // Every log hears of the change, unless the line is the heartbeat line.
    void NotifyLogsOfHardware(int16_t& iUnit, int16_t& iLine) override;
    // The upper bound of the wave-in device list read at start-up.
    int32_t WaveInDeviceListCount() const override;
    const clsLog* RunningLogHoldingFolder(const clsLog& log) const override;

  private:
    FolderHolder holder_;
};

// The heartbeat line of the I/O unit table and the main window's slow pulse timer; installs
// itself for the error window while it lives.
class ServerHeartbeatLines : public HeartbeatLines {
  public:
    explicit ServerHeartbeatLines(QTimer& pulseTimer);
    ~ServerHeartbeatLines() override;
    ServerHeartbeatLines(const ServerHeartbeatLines&) = delete;
    ServerHeartbeatLines& operator=(const ServerHeartbeatLines&) = delete;

    bool SetHardwareLine(int16_t& lineId, int32_t action) override;
    int16_t HeartbeatLineId() const override;
    int32_t PulseTimerInterval() const override;
    void SetPulseTimerEnabled(bool enabled) override;

  private:
    QTimer& pulseTimer_;
};

}  // namespace corvane
