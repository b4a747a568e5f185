// The joystick service: how many joysticks there are and which buttons are pressed, on the Linux
// joystick devices (/dev/input/js<n>); tests install a fake (FakeJoystick).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace corvane::platform {

// Results of GetPosEx (0 = success).
namespace joyerr {
inline constexpr int32_t NoError = 0;
inline constexpr int32_t Unplugged = 167;  // the joystick is not connected
}  // namespace joyerr

// What GetPosEx fills: the pressed buttons, button 1 in bit 0.
struct JoystickPosition {
    uint32_t Buttons = 0;
    // The number of buttons pressed.
    uint32_t ButtonNumber = 0;
};

class JoystickDriver {
  public:
    virtual ~JoystickDriver() = default;
    // The number of joysticks present; 0 without joystick support.
    virtual uint32_t NumDevs() = 0;
    // The buttons of joystick `id` (0 = the first); never waits.
    virtual int32_t GetPosEx(uint32_t id, JoystickPosition& position) = 0;
};

// The Linux joystick devices: joystick n is the node `devicePrefix` + n, opened read-only and
// non-blocking on first use. Each call takes every event waiting and keeps the button mask, so a
// button reads pressed from its press event to its release event; a device that is gone reads
// as unplugged and is opened afresh on the next call.
class LinuxJoystickDriver : public JoystickDriver {
  public:
    explicit LinuxJoystickDriver(std::string devicePrefix = "/dev/input/js");
    ~LinuxJoystickDriver() override;
    LinuxJoystickDriver(const LinuxJoystickDriver&) = delete;
    LinuxJoystickDriver& operator=(const LinuxJoystickDriver&) = delete;

    // The number of consecutive nodes js0, js1, ... that exist.
    uint32_t NumDevs() override;
    int32_t GetPosEx(uint32_t id, JoystickPosition& position) override;

  private:
    struct Device {
        int fd = -1;
        uint32_t buttons = 0;
    };
    // Reads every waiting event into the device's mask; false when the device failed.
    bool Drain(Device& device);

    std::string devicePrefix_;
    std::map<uint32_t, Device> devices_;
};

// The joystick service of the process: the installed one, else the Linux devices.
JoystickDriver& CurrentJoystickDriver();
// Installs a driver; nullptr restores the Linux devices. The caller keeps ownership.
void SetJoystickDriver(JoystickDriver* driver);

// A joystick service for tests: a number of joysticks with buttons set by hand; every GetPosEx is
// recorded and the next one can be made to fail. Installs itself while it lives.
class FakeJoystick : public JoystickDriver {
  public:
    explicit FakeJoystick(uint32_t devices = 1);
    ~FakeJoystick() override;
    FakeJoystick(const FakeJoystick&) = delete;
    FakeJoystick& operator=(const FakeJoystick&) = delete;

    void setDevices(uint32_t devices) { devices_ = devices; }
    void setButtons(uint32_t id, uint32_t buttons) { buttons_[id] = buttons; }
    // The next GetPosEx answers `code` and fills nothing.
    void FailNext(int32_t code) { failNext_ = code; }
    // The joystick numbers asked, in order.
    const std::vector<uint32_t>& reads() const { return reads_; }

    uint32_t NumDevs() override { return devices_; }
    int32_t GetPosEx(uint32_t id, JoystickPosition& position) override;

  private:
    uint32_t devices_;
    std::map<uint32_t, uint32_t> buttons_;
    std::vector<uint32_t> reads_;
    int32_t failNext_ = joyerr::NoError;
};

}  // namespace corvane::platform
