// The serial I/O box of one unit: its port, its receive buffer and the box's text protocol
// ("!C", "!W", "!R" sent; "!I", "!A", "!N" received, each ended by a carriage return).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/serialport.h"

namespace corvane {

// The lines of a box: lines 1 to 8 are bits 0 to 7 of every number in its messages.
inline constexpr int16_t kSerialBoxLines = 8;
// The longest unfinished message the receive buffer holds; a box that sends more after a "!"
// without a carriage return is broken: its port is closed and the fault reported.
inline constexpr size_t kSerialBufferLimit = 256;

// The device path of COM port n: the registry value "COM<n>" of the product key's "SerialPorts"
// key, else /dev/ttyS<n - 1>.
inline constexpr const char* kSerialPortsRegKey = "SerialPorts";
std::string SerialDevicePath(int16_t comPort);

// The configuration mask of a unit: bit i - 1 set for each of lines 1 to 8 that is an input
// (PortType 0).
int32_t SerialInputMask(int16_t unit);

class SerialIOBoxEvents {
  public:
    virtual ~SerialIOBoxEvents() = default;
    // A receive notification has been handled (the hardware manager refreshes its boxes).
    virtual void SerialReceived(int16_t /*unit*/) {}
};

class SerialIOBox : public platform::SerialPortEvents {
  public:
    explicit SerialIOBox(int16_t unit, SerialIOBoxEvents* events = nullptr);

    int16_t Unit() const { return unit_; }
    // The unit's serial port control.
    platform::SerialPortControl& Port() { return port_; }

    // Opens the unit's port on its ComPortNo and sends "!C" with the input mask. False, with
    // nothing opened or shown, when ComPortNo is outside 1 to 4 (the unit is not usable). A port
    // that cannot be opened is reported to the user and stays closed; the result is then true.
    bool Open();
    // Closes the port when it is open; nothing is sent first. The receive buffer is emptied.
    void Close();
    bool PortOpen() const { return port_.PortOpen(); }

    // Sends the message and a carriage return, without waiting; nothing when the port is closed.
    void Send(const std::string& message);

    // The received characters not yet part of a handled message (upper-cased).
    const std::string& Buffer() const { return buffer_; }

    // The receive handler: takes the waiting characters and handles every complete message.
    void OnComm(platform::SerialPortControl& port) override;

  private:
    void Receive();
    void HandleMessage(const std::string& message);
    // Takes a "!I" report's levels into the unit's input lines and tells the logs of changes.
    void ApplyInputReport(int32_t levels);
    // Closes the port and tells the user why; a closed port fails no more, so it is told once.
    void Fail(const std::string& why);
    std::string PortContext(const char* doing) const;

    int16_t unit_;
    SerialIOBoxEvents* events_;
    platform::SerialPortControl port_;
    std::string buffer_;
};

}  // namespace corvane
