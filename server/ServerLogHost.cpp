// The server's host of the log classes and its heartbeat lines.
#include "server/ServerLogHost.h"

#include "hardware/HardwareAPI.h"
#include "server/ServerSettings.h"

namespace corvane {

ServerLogHost::ServerLogHost(FolderHolder holder) : holder_(std::move(holder)) {
    // Installed in the body, after holder_ is set, so a log that calls in at once finds it ready.
    InstallLogHost(this);
}

ServerLogHost::~ServerLogHost() {
    // If another host has been installed since, it stays; only this object's own installation is
    // withdrawn.
    if (&CurrentLogHost() == this) {
        InstallLogHost(nullptr);
    }
}

void ServerLogHost::NotifyLogsOfHardware(int16_t& iUnit, int16_t& iLine) {
    corvane::NotifyLogsOfHardware(iUnit, iLine);
}

int32_t ServerLogHost::WaveInDeviceListCount() const {
    // Devices are numbered from 1 behind the empty entry 0, so the upper bound equals their
    // number.
    return Server().WaveInDeviceNames.UBound();
}

const clsLog* ServerLogHost::RunningLogHoldingFolder(const clsLog& log) const {
    return holder_ ? holder_(log) : nullptr;
}

ServerHeartbeatLines::ServerHeartbeatLines(QTimer& pulseTimer) : pulseTimer_(pulseTimer) {
    SetHeartbeatLines(this);
}

ServerHeartbeatLines::~ServerHeartbeatLines() {
    if (&InstalledHeartbeatLines() == this) {
        SetHeartbeatLines(nullptr);
    }
}

bool ServerHeartbeatLines::SetHardwareLine(int16_t& lineId, int32_t action) {
    return corvane::SetHardwareLine(lineId, action);
}

int16_t ServerHeartbeatLines::HeartbeatLineId() const {
    return HeartbeatLine();
}

int32_t ServerHeartbeatLines::PulseTimerInterval() const {
    return pulseTimer_.interval();
}

void ServerHeartbeatLines::SetPulseTimerEnabled(bool enabled) {
    // A QTimer with interval 0 would fire on every pass of the event loop, so enabling is ignored
    // then and the timer keeps its state. Enabling a running timer restarts its interval.
    if (enabled && pulseTimer_.interval() > 0) {
        pulseTimer_.start();
    } else if (!enabled) {
        pulseTimer_.stop();
    }
}

}  // namespace corvane
