// The seam through which the error window drives the heartbeat output line: the I/O line table's
// SetHardwareLine, the configured heartbeat line id and the main window's heartbeat pulse timer.
#pragma once

#include <cstdint>

namespace corvane {

// SetHardwareLine actions.
namespace hwline {
inline constexpr int32_t Off = 0;
inline constexpr int32_t On = 1;
inline constexpr int32_t Heartbeat = 2;  // on, and toggled as the heartbeat
inline constexpr int32_t Pulse = 3;      // on for one second
}  // namespace hwline

// The server installs its line table and pulse timer behind this interface. The defaults are
// what a program without I/O lines has: no line, no timer, and SetHardwareLine does nothing.
class HeartbeatLines {
  public:
    virtual ~HeartbeatLines() = default;
    // Drives line `lineId` ((unit - 1) x 100 + line); false when the id lies outside 1..300.
    virtual bool SetHardwareLine(int16_t& /*lineId*/, int32_t /*action*/) { return false; }
    // The heartbeat output line, above 0 when one is configured.
    virtual int16_t HeartbeatLineId() const { return 0; }
    // The heartbeat pulse timer's interval in milliseconds; 0 = the timer is not used.
    virtual int32_t PulseTimerInterval() const { return 0; }
    virtual void SetPulseTimerEnabled(bool /*enabled*/) {}
};

// Installs the program's heartbeat lines (nullptr: the no-op defaults). The caller keeps
// ownership and uninstalls before it dies.
void SetHeartbeatLines(HeartbeatLines* lines);
// The installed heartbeat lines, or the no-op defaults.
HeartbeatLines& InstalledHeartbeatLines();

}  // namespace corvane
