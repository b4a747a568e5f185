// Tests of the serial communications control against a pseudo-terminal as the device.
#include <gtest/gtest.h>
#include <termios.h>

#include <string>
#include <vector>

#include "platform/serialport.h"
#include "platform/vberr.h"
#include "tests/support/ptybox.h"
#include "tests/support/raised.h"
#include "tests/support/testsupport.h"

namespace corvane::platform {
namespace {

using test::ErrorNumberOf;
using test::PtyBox;

// Keeps what each notification saw: its code and the characters it took.
class Notes : public SerialPortEvents {
  public:
    std::vector<int32_t> codes;
    std::string received;
    // How many characters waited at each receive event, read before Input() took them out.
    std::vector<int32_t> counts;

    // The port calls this with its event code already set. InBufferCount() has to be read before
    // Input(), because Input() empties the waiting characters and the count would then read 0.
    void OnComm(SerialPortControl& port) override {
        codes.push_back(port.CommEvent());
        if (port.CommEvent() == comm::EvReceive) {
            counts.push_back(port.InBufferCount());
            received += port.Input();
        }
    }
};

TEST(SerialPortControl, OpensTheDeviceRawAt1200Baud8N1) {
    PtyBox box;
    SerialPortControl port;
    // The port number would lead to another default device. The path set next has to win over it,
    // or the test would not reach the pseudo-terminal.
    port.setCommPort(2);
    port.setDevicePath(box.path());
    port.setPortOpen(true);
    ASSERT_TRUE(port.PortOpen());

    // The settings are read through the box's own descriptor, so they show what reached the
    // terminal and not what the control believes it set.
    termios t{};
    ASSERT_EQ(tcgetattr(box.fd(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B1200);
    EXPECT_EQ(cfgetispeed(&t), B1200);
    // CSIZE masks a field of several bits, so the masked value is compared with CS8 as a whole. A
    // test for non-zero would also accept 6 or 7 data bits.
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    // Any of these flags would change or swallow input: the first three rewrite or drop carriage
    // returns and line feeds, the last two treat two byte values as flow control.
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    // ICANON would hold input back until a line ends, ECHO would send it back to the device, and
    // ISIG would turn some bytes into signals.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
}

TEST(SerialPortControl, CarriesBytesBothWaysUnchanged) {
    PtyBox box;
    Notes notes;
    SerialPortControl port(&notes, 3);
    port.setDevicePath(box.path());
    port.setPortOpen(true);

    const std::string sent("!C19\r\n\x01\xff", 8);
    port.Output(sent);
    EXPECT_EQ(box.Receive(sent.size()), sent);

    // The explicit length of 9 is needed because of the zero byte: built from the literal alone,
    // the string would end after `xy!I5\r\n`.
    const std::string answer("xy!I5\r\n\x00\x80", 9);
    box.Send(answer);
    // The answer may come in several pieces with one event each, so the wait is on the total
    // length and not on a number of events.
    ASSERT_TRUE(PtyBox::WaitFor([&] { return notes.received.size() >= answer.size(); }));
    EXPECT_EQ(notes.received, answer);
    EXPECT_EQ(notes.codes.front(), comm::EvReceive);
    EXPECT_GT(notes.counts.front(), 0);
    EXPECT_EQ(port.InBufferCount(), 0);
    // The event code is back at 0 once the notification is over, so a listener has to read it
    // inside OnComm.
    EXPECT_EQ(port.CommEvent(), 0);
}

TEST(SerialPortControl, ADeviceThatGoesAwayClosesThePortAndIsToldOnce) {
    PtyBox box;
    Notes notes;
    SerialPortControl port(&notes);
    port.setDevicePath(box.path());
    port.setPortOpen(true);
    box.Hangup();
    ASSERT_TRUE(PtyBox::WaitFor([&] { return !port.PortOpen(); }));
    // One more round of events gives a second notification the chance to show up. The comparison
    // of the whole list below would then fail.
    QCoreApplication::processEvents();
    EXPECT_EQ(notes.codes, std::vector<int32_t>{comm::EventDeviceLost});
    EXPECT_EQ(port.InBufferCount(), 0);
    EXPECT_EQ(port.Input(), "");
}

TEST(SerialPortControl, RefusesWhatItCannotDo) {
    PtyBox box;
    test::TempDir dir;
    test::WriteFile(dir.file("plain"), "not a device");
    // This control keeps the pseudo-terminal open for the whole table, which the case of a device
    // held by another control and the cases with an open port depend on.
    SerialPortControl open;
    open.setDevicePath(box.path());
    open.setPortOpen(true);

    struct Case {
        const char* what;
        std::function<void()> call;
        int32_t number;
    };
    // The cases run in table order on this one control. Each failed open has to leave it closed,
    // or the next setDevicePath would be refused with PortOpen.
    SerialPortControl other;
    const std::vector<Case> cases = {
        {"port 0", [&] { other.setCommPort(0); }, commerr::InvalidPropertyValue},
        {"port 256", [&] { other.setCommPort(256); }, commerr::InvalidPropertyValue},
        {"relative path", [&] { other.setDevicePath("ttyS0"); }, commerr::InvalidPropertyValue},
        {"missing device",
         [&] {
             other.setDevicePath(dir.file("none"));
             other.setPortOpen(true);
         },
         commerr::PortInvalid},
        {"not a terminal",
         [&] {
             other.setDevicePath(dir.file("plain"));
             other.setPortOpen(true);
         },
         commerr::DeviceFailed},
        {"held by another control",
         [&] {
             other.setDevicePath(box.path());
             other.setPortOpen(true);
         },
         commerr::PortNotAvailable},
        {"output while closed", [&] { other.Output("!R\r"); }, commerr::PortNotOpen},
        {"open twice", [&] { open.setPortOpen(true); }, commerr::PortAlreadyOpen},
        {"port while open", [&] { open.setCommPort(3); }, commerr::PortOpen},
        {"path while open", [&] { open.setDevicePath("/dev/null"); }, commerr::PortOpen},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorNumberOf(c.call), c.number) << c.what;
    }
    // No failed call opened this control, and none of the refused calls on the other one closed
    // it.
    EXPECT_FALSE(other.PortOpen());
    EXPECT_TRUE(open.PortOpen());
}

// Port n stands for /dev/ttyS(n-1), so 1 gives ttyS0 and 4 gives ttyS3. A path that is set hides
// this mapping, and an empty path brings it back for the current number, here 4.
TEST(SerialPortControl, ComPortsMapToTheirDefaultDevicesUntilAPathIsSet) {
    SerialPortControl port;
    EXPECT_EQ(port.CommPort(), 1);
    EXPECT_EQ(port.DevicePath(), "/dev/ttyS0");
    port.setCommPort(4);
    EXPECT_EQ(port.DevicePath(), "/dev/ttyS3");
    port.setDevicePath("/dev/ttyUSB0");
    EXPECT_EQ(port.DevicePath(), "/dev/ttyUSB0");
    port.setDevicePath("");
    EXPECT_EQ(port.DevicePath(), "/dev/ttyS3");
}

TEST(SerialPortControl, ClosingDropsWhatWasNotTakenAndAllowsReopening) {
    PtyBox box;
    SerialPortControl port;  // no listener: characters stay waiting
    port.setDevicePath(box.path());
    port.setPortOpen(true);
    box.Send("!I1\r");
    // `!I1\r` is four characters. Waiting for all of them makes sure there is something to drop
    // when the port closes.
    ASSERT_TRUE(PtyBox::WaitFor([&] { return port.InBufferCount() == 4; }));
    port.setPortOpen(false);
    port.setPortOpen(false);  // closing a closed port does nothing
    EXPECT_EQ(port.InBufferCount(), 0);
    // Reopening uses the path set before, as closing does not clear it. The output below shows
    // that the new connection really carries data.
    port.setPortOpen(true);
    port.Output("!R\r");
    EXPECT_EQ(box.Receive(3), "!R\r");
}

}  // namespace
}  // namespace corvane::platform
