// The hardware side of the hardware manager: opening and closing the devices of the I/O units
// and the polling cycle that reads inputs, ends pulses, flashes heartbeat lines and writes the
// outputs whenever they change.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "hardware/SerialIOBox.h"

namespace corvane {

// The output ports remembered per unit (driver port q is entry q + 1).
inline constexpr int16_t kOutputPortsPerUnit = 6;

// Shown when a driver card's output port cannot be written, with two line feeds and the driver's
// text.
inline constexpr const char* kDriverUpdatingOutputs =
    "There was a problem updating the outputs on the Advantech Card, and the error message was:";

class LinePoller {
  public:
    // `serialEvents` hears of each handled receive notification of the serial boxes.
    explicit LinePoller(SerialIOBoxEvents* serialEvents = nullptr);
    // Closes what is still open.
    ~LinePoller();
    LinePoller(const LinePoller&) = delete;
    LinePoller& operator=(const LinePoller&) = delete;

    // Gets a unit ready as the window loads: clears State and LastState of lines 1 to NumLines,
    // forgets the unit's output bytes (so that the first cycle sends them all) and opens its
    // device. True when the unit is usable: a serial box with a port number of 1 to 4, a driver
    // card whose device opened and answered, a joystick unit while there is a joystick. An 8255
    // card unit is shown to the user as not usable: this system has no access to its ports.
    bool OpenUnit(int16_t unit);
    // Closes every unit's serial port and driver device.
    void CloseUnits();

    // One polling cycle over the three units. False, doing nothing, when called while a cycle is
    // still running (a message box of the cycle runs the event loop).
    bool PollCycle();

    // The flash phase of the last cycle.
    bool FlashPhase() const { return flashPhase_; }
    // The byte last sent to output port 1 to 6 of a unit; -1 when none since the unit opened.
    int16_t LastOutput(int16_t unit, int16_t port) const;
    // The serial I/O box of unit 1 to 3 (whatever its card type).
    SerialIOBox& SerialBox(int16_t unit);

  private:
    void PollUnit(int16_t unit);
    void PollSerialBox(int16_t unit);
    void PollDriverCard(int16_t unit);
    void PollDriverInputs(int16_t unit);
    void PollDriverOutputs(int16_t unit);
    void PollJoystick(int16_t unit);
    bool OpenDriverCard(int16_t unit);
    void CloseDriverCard(int16_t unit);
    // Shows a failure unless the same one is already shown and has not recovered since; a
    // success of the same key clears it.
    void ShowOnce(int32_t key, bool failed, int32_t style, const std::string& text);

    std::array<std::unique_ptr<SerialIOBox>, 3> serial_;
    std::array<std::array<int16_t, kOutputPortsPerUnit>, 3> lastOutput_{};
    bool flashPhase_ = false;
    bool polling_ = false;
    std::set<int32_t> shownFailures_;
};

}  // namespace corvane
