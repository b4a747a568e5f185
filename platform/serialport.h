// The serial communications control: a thin layer on Qt's serial port with the members and the
// notification event of a communications control, fixed at 1200 bit/s, 8 data bits, no parity,
// 1 stop bit, raw (no CR or LF translation, no flow control).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace corvane::platform {

// Values of SerialPortControl::CommEvent() while OnComm runs.
namespace comm {
inline constexpr int32_t EvReceive = 2;  // characters were received
// The device went away or failed while open (for example a USB adapter pulled out, a terminal
// hung up); the control has closed the port.
inline constexpr int32_t EventDeviceLost = 1100;
}  // namespace comm

// Error numbers the control raises (as VBError).
namespace commerr {
inline constexpr int32_t InvalidPropertyValue = 380;
inline constexpr int32_t PortOpen = 8000;          // operation not valid while the port is open
inline constexpr int32_t PortInvalid = 8002;       // no such port (no device at the port's path)
inline constexpr int32_t PortAlreadyOpen = 8005;   // this control has the port open already
inline constexpr int32_t PortNotAvailable = 8010;  // no access, or another program holds it
inline constexpr int32_t PortNotOpen = 8018;       // operation valid only while the port is open
inline constexpr int32_t DeviceFailed = 8020;      // the device refused the line settings
}  // namespace commerr

// The most received characters the control holds for Input; beyond it the device keeps them.
inline constexpr int64_t kSerialInBufferSize = 1024;

// The device path of COM port n when no other path is set: /dev/ttyS<n - 1>.
std::string DefaultSerialDevicePath(int16_t comPort);

class SerialPortControl;

// The notification event; the owner overrides it. It runs on the Qt main thread; an exception
// thrown by the handler is caught and reported as a Qt warning.
class SerialPortEvents {
  public:
    virtual ~SerialPortEvents() = default;
    // CommEvent() tells what happened (comm::EvReceive when characters wait).
    virtual void OnComm(SerialPortControl& /*port*/) {}
};

class SerialPortControl {
  public:
    // `index` is the control's element number in its owner's array of controls.
    explicit SerialPortControl(SerialPortEvents* events = nullptr, int32_t index = 0);
    // Closes the port without events.
    ~SerialPortControl();
    SerialPortControl(const SerialPortControl&) = delete;
    SerialPortControl& operator=(const SerialPortControl&) = delete;

    int32_t Index() const;

    // The COM port number (1 when created). Outside 1..255 raises Invalid property value (380);
    // while the port is open raises 8000.
    int16_t CommPort() const;
    void setCommPort(int16_t port);
    // The device the port opens: the path set, else DefaultSerialDevicePath(CommPort()). Setting
    // "" returns to the default; a path that does not start with "/" raises 380; while the port
    // is open raises 8000.
    std::string DevicePath() const;
    void setDevicePath(const std::string& path);

    bool PortOpen() const;
    // Opens (true) or closes (false) the device. Opening raises 8005 when already open, 8002 when
    // the device does not exist, 8010 when it may not be used or another program holds it, 8020
    // when it takes no line settings. Closing a closed port does nothing; received characters
    // not taken are dropped.
    void setPortOpen(bool open);

    // Sends the bytes as they are; never waits. Raises 8018 when the port is not open.
    void Output(std::string_view text);
    // The number of received characters waiting (0 when closed).
    int32_t InBufferCount() const;
    // Takes every waiting received character ("" when none or closed).
    std::string Input();
    // The code of the notification being handled (0 outside OnComm).
    int32_t CommEvent() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> d_;
};

}  // namespace corvane::platform
