// The joystick service on the Linux joystick devices, and its fake for tests.
#include "platform/joystick.h"

#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>

namespace corvane::platform {

namespace {

// Turns a stream of button events into a mask that can be asked for at any moment.
// CurrentJoystickDriver hands out the driver this pointer names, or one Linux driver for the whole
// process when it is null. The Linux driver keeps an open node and a mask per joystick, and drains
// the waiting events before it reports. The fake sets this pointer itself and answers from masks
// set by hand.
JoystickDriver* installed = nullptr;

JoystickPosition PositionOf(uint32_t buttons) {
    return {buttons, static_cast<uint32_t>(std::popcount(buttons))};
}

}  // namespace

LinuxJoystickDriver::LinuxJoystickDriver(std::string devicePrefix)
    : devicePrefix_(std::move(devicePrefix)) {}

LinuxJoystickDriver::~LinuxJoystickDriver() {
    for (auto& [id, device] : devices_) {
        // An entry whose node could not be opened stays in the map with -1.
        if (device.fd >= 0) {
            ::close(device.fd);
        }
    }
}

uint32_t LinuxJoystickDriver::NumDevs() {
    uint32_t count = 0;
    struct stat st {};
    // Counting stops at the first gap: with js0 and js2 present the result is 1.
    while (count < 32 && ::stat((devicePrefix_ + std::to_string(count)).c_str(), &st) == 0) {
        ++count;
    }
    return count;
}

bool LinuxJoystickDriver::Drain(Device& device) {
    for (;;) {
        js_event event{};
        const ssize_t got = ::read(device.fd, &event, sizeof event);
        if (got == static_cast<ssize_t>(sizeof event)) {
            // Button events (the initial state ones included) set or clear the button's bit.
            if ((event.type & ~JS_EVENT_INIT) == JS_EVENT_BUTTON && event.number < 32) {
                // Button number 3 gives the mask 8; numbers from 32 up have no bit and are passed
                // over above.
                const uint32_t bit = 1u << event.number;
                device.buttons =
                    event.value != 0 ? (device.buttons | bit) : (device.buttons & ~bit);
            }
            continue;
        }
        if (got >= 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
            return true;  // nothing more waiting
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

int32_t LinuxJoystickDriver::GetPosEx(uint32_t id, JoystickPosition& position) {
    // The first call for a number creates its entry with fd -1, which leads into the open below.
    Device& device = devices_[id];
    if (device.fd < 0) {
        const std::string path = devicePrefix_ + std::to_string(id);
        device.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // The mask starts empty because the kernel reports the present state as initial events
        // after an open.
        device.buttons = 0;
        if (device.fd < 0) {
            return joyerr::Unplugged;
        }
    }
    if (!Drain(device)) {
        ::close(device.fd);
        // Back to -1, so that the next call opens the node again; the caller's position is left
        // untouched.
        device.fd = -1;
        device.buttons = 0;
        return joyerr::Unplugged;
    }
    position = PositionOf(device.buttons);
    return joyerr::NoError;
}

JoystickDriver& CurrentJoystickDriver() {
    static LinuxJoystickDriver devices;
    return installed != nullptr ? *installed : devices;
}

void SetJoystickDriver(JoystickDriver* driver) {
    installed = driver;
}

FakeJoystick::FakeJoystick(uint32_t devices) : devices_(devices) {
    SetJoystickDriver(this);
}

FakeJoystick::~FakeJoystick() {
    // A driver installed after this one stays in place.
    if (installed == this) {
        SetJoystickDriver(nullptr);
    }
}

int32_t FakeJoystick::GetPosEx(uint32_t id, JoystickPosition& position) {
    // Recorded before the checks, so failed reads are listed too.
    reads_.push_back(id);
    if (failNext_ != joyerr::NoError) {
        const int32_t code = failNext_;
        failNext_ = joyerr::NoError;
        return code;
    }
    if (id >= devices_) {
        return joyerr::Unplugged;
    }
    position = PositionOf(buttons_[id]);
    return joyerr::NoError;
}

}  // namespace corvane::platform
