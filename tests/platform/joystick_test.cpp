// Tests of the joystick service: the Linux device reader fed through a named pipe, and the fake.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/joystick.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/joystick.h"
#include "tests/support/testsupport.h"

namespace corvane::platform {
namespace {

// A joystick node js0 in a temporary folder: a named pipe the test writes events into.
class PipeJoystick {
  public:
    PipeJoystick() : prefix_(dir_.file("js")) {
        EXPECT_EQ(::mkfifo((prefix_ + "0").c_str(), 0600), 0);
    }
    ~PipeJoystick() {
        if (writer_ >= 0) {
            ::close(writer_);
        }
    }
    const std::string& prefix() const { return prefix_; }
    // Opens the writing end; the reader must have opened the pipe first.
    void Connect() { writer_ = ::open((prefix_ + "0").c_str(), O_WRONLY | O_NONBLOCK); }
    void Event(uint8_t type, uint8_t number, int16_t value) {
        js_event event{};
        event.type = type;
        event.number = number;
        event.value = value;
        ASSERT_EQ(::write(writer_, &event, sizeof event), static_cast<ssize_t>(sizeof event));
    }

  private:
    test::TempDir dir_;
    std::string prefix_;
    int writer_ = -1;
};

TEST(LinuxJoystickDriver, KeepsTheButtonMaskFromPressToRelease) {
    PipeJoystick pipe;
    LinuxJoystickDriver driver(pipe.prefix());
    EXPECT_EQ(driver.NumDevs(), 1u);

    JoystickPosition position;
    ASSERT_EQ(driver.GetPosEx(0, position), joyerr::NoError);  // opens the device
    EXPECT_EQ(position.Buttons, 0u);
    pipe.Connect();

    struct Step {
        uint8_t type;
        uint8_t number;
        int16_t value;
        uint32_t buttons;  // the mask read after the event
    };
    const std::vector<Step> steps = {
        {JS_EVENT_BUTTON | JS_EVENT_INIT, 2, 1, 0b100},  // initial state: button 3 held
        {JS_EVENT_BUTTON, 0, 1, 0b101},                  // button 1 pressed
        {JS_EVENT_AXIS, 0, -32767, 0b101},               // stick moves: no button change
        {JS_EVENT_BUTTON, 2, 0, 0b001},                  // button 3 released
        {JS_EVENT_BUTTON, 31, 1, 0x80000001u},           // the highest button kept
        {JS_EVENT_BUTTON, 40, 1, 0x80000001u},           // beyond 32 buttons: ignored
    };
    for (const Step& step : steps) {
        pipe.Event(step.type, step.number, step.value);
        ASSERT_EQ(driver.GetPosEx(0, position), joyerr::NoError);
        EXPECT_EQ(position.Buttons, step.buttons) << int(step.number);
    }
    EXPECT_EQ(position.ButtonNumber, 2u);
    // No new event: the mask stays as it is, without waiting.
    ASSERT_EQ(driver.GetPosEx(0, position), joyerr::NoError);
    EXPECT_EQ(position.Buttons, 0x80000001u);
}

TEST(LinuxJoystickDriver, AMissingDeviceReadsAsUnpluggedAndNoneAreCounted) {
    test::TempDir dir;
    LinuxJoystickDriver driver(dir.file("js"));
    EXPECT_EQ(driver.NumDevs(), 0u);
    JoystickPosition position{7, 1};
    EXPECT_EQ(driver.GetPosEx(0, position), joyerr::Unplugged);
    EXPECT_EQ(position.Buttons, 7u);  // untouched
}

TEST(FakeJoystick, ServesTheProcessWhileItLives) {
    JoystickDriver* before = &CurrentJoystickDriver();
    {
        FakeJoystick fake(2);
        EXPECT_EQ(&CurrentJoystickDriver(), &fake);
        fake.setButtons(0, 0b1010);
        JoystickPosition position;
        ASSERT_EQ(CurrentJoystickDriver().GetPosEx(0, position), joyerr::NoError);
        EXPECT_EQ(position.Buttons, 0b1010u);
        fake.FailNext(joyerr::Unplugged);
        EXPECT_EQ(CurrentJoystickDriver().GetPosEx(0, position), joyerr::Unplugged);
        EXPECT_EQ(CurrentJoystickDriver().GetPosEx(2, position), joyerr::Unplugged);
        EXPECT_EQ(fake.reads(), (std::vector<uint32_t>{0, 0, 2}));
    }
    EXPECT_EQ(&CurrentJoystickDriver(), before);
}

}  // namespace
}  // namespace corvane::platform
