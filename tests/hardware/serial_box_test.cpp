// Tests of the serial I/O box protocol with a pseudo-terminal as the box: the configuration sent
// at opening, the receive buffer and its messages, the port failures shown to the user.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/RegistryHelpers.h"
#include "hardware/HardwareAPI.h"
#include "hardware/SerialIOBox.h"
#include "platform/msgbox.h"
#include "tests/support/ptybox.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

using test::PtyBox;

// Unit 2 a serial box on COM2, whose device is the pseudo-terminal; lines 1 and 3 inputs, the
// others outputs. The logs' notices are noted with the line's state at that moment.
class SerialBox : public ::testing::Test, public SerialIOBoxEvents {
  protected:
    // The box reads the unit's port number and line types when it opens, not when it is
    // constructed, so setting them here, after the members exist, is early enough. Tests may
    // change them again before OpenBox.
    SerialBox() {
        ResetHardwareUnits();
        HardwareUnit& unit = HardwareUnits(2);
        unit.CardType = cardtype::SerialBox;
        unit.ComPortNo = 2;
        for (int16_t line = 1; line <= 8; ++line) {
            unit.Lines(line).PortType = (line == 1 || line == 3) ? 0 : 1;
        }
        SetComDevice(2, pty.path());
        SetHardwareLogsReceiver([this](int16_t& u, int16_t& l) {
            notes.push_back(std::to_string(u) + "/" + std::to_string(l) +
                            (HardwareUnits(u).Lines(l).State ? " on" : " off"));
        });
    }
    // The receiver refers to notes, so it is removed before the members are destroyed.
    ~SerialBox() override {
        SetHardwareLogsReceiver({});
        ResetHardwareUnits();
    }

    static void SetComDevice(int16_t com, const std::string& path) {
        SaveRegString(platform::HKEY_LOCAL_MACHINE,
                      std::string(kProductRegKey) + "\\" + kSerialPortsRegKey,
                      "COM" + std::to_string(com), path, "");
    }

    void SerialReceived(int16_t unit) override { received.push_back(unit); }

    // Opens the box and takes the configuration it was sent.
    std::string OpenBox() {
        // Open alone is not enough to check: it also gives true when the port could not be opened.
        // PortOpen tells whether the box can be reached.
        EXPECT_TRUE(box.Open());
        EXPECT_TRUE(box.PortOpen());
        return pty.ReceiveUntil("\r");
    }

    // Sends bytes as the box and waits until the logs have been told `count` notices in all.
    void Deliver(const std::string& bytes, size_t count) {
        pty.Send(bytes);
        EXPECT_TRUE(PtyBox::WaitFor([&] { return notes.size() >= count; })) << bytes;
    }

    test::ScopedSettingsFolder settings;
    PtyBox pty;
    MsgBoxRecorder boxes;
    // The box is declared after the pseudo-terminal, so it is destroyed first, while its device
    // still exists.
    SerialIOBox box{2, this};
    std::vector<std::string> notes;
    std::vector<int16_t> received;
};

TEST_F(SerialBox, OpeningSendsTheInputMask) {
    const struct {
        std::vector<int16_t> inputs;
        std::string sent;
    } cases[] = {
        {{1, 2, 5}, "!C19"},
        {{}, "!C0"},
        {{1, 2, 3, 4, 5, 6, 7, 8}, "!C255"},
    };
    for (const auto& c : cases) {
        for (int16_t line = 1; line <= 8; ++line) {
            HardwareUnits(2).Lines(line).PortType = 1;
        }
        for (int16_t line : c.inputs) {
            HardwareUnits(2).Lines(line).PortType = 0;
        }
        EXPECT_EQ(OpenBox(), c.sent);
        box.Close();
        EXPECT_FALSE(box.PortOpen());
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(SerialBox, APortNumberOutsideOneToFourOpensNothingAndShowsNothing) {
    // 0 and 5 lie just outside the valid range. Unlike a port that fails to open, a bad number
    // gives false and shows no box.
    for (int16_t com : {0, 5, -1}) {
        HardwareUnits(2).ComPortNo = com;
        EXPECT_FALSE(box.Open()) << com;
        EXPECT_FALSE(box.PortOpen()) << com;
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(SerialBox, APortThatCannotOpenIsShownAndStaysClosedYetTheUnitCounts) {
    test::TempDir dir;
    SetComDevice(2, dir.file("ttyNone"));
    EXPECT_TRUE(box.Open());
    EXPECT_FALSE(box.PortOpen());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    const std::string& prompt = boxes.boxes()[0].prompt;
    const std::string expected =
        "There was a problem opening the serial Port 2 for serial I/O card and the error's "
        "description was reported as : \n\n\"";
    EXPECT_EQ(prompt.rfind(expected, 0), 0u) << prompt;
    EXPECT_NE(prompt.find("(8002)"), std::string::npos) << prompt;
    // The mask keeps the icon bits of the style, so other flags, such as the choice of buttons, do
    // not affect the comparison.
    EXPECT_EQ(boxes.boxes()[0].style & 0xF0, mb::Exclamation);
    box.Send("!R");  // a closed port sends nothing and raises nothing
}

TEST_F(SerialBox, ComPortsWithoutASettingUseTheSerialDevices) {
    // COM numbers start at 1 and the serial devices at 0, hence COM4 is ttyS3. COM2 has a setting
    // from the fixture, which takes precedence.
    EXPECT_EQ(SerialDevicePath(1), "/dev/ttyS0");
    EXPECT_EQ(SerialDevicePath(4), "/dev/ttyS3");
    EXPECT_EQ(SerialDevicePath(2), pty.path());
}

TEST_F(SerialBox, StrayCharactersAreDroppedAndAReportSetsTheInputs) {
    OpenBox();
    HardwareUnits(2).Lines(2).State = true;  // an output: a report never touches it
    Deliver("xy!I5\r", 2);
    EXPECT_EQ(notes, (std::vector<std::string>{"2/1 on", "2/3 on"}));
    EXPECT_TRUE(HardwareUnits(2).Lines(2).State);
    EXPECT_FALSE(HardwareUnits(2).Lines(4).State);
    // The same report again tells nobody; the report after it turns line 1 off.
    Deliver("!I5\r!I4\r", 3);
    EXPECT_EQ(notes.back(), "2/1 off");
    EXPECT_EQ(notes.size(), 3u);
    EXPECT_FALSE(received.empty());
    EXPECT_EQ(received.back(), 2);
}

TEST_F(SerialBox, ReportsInTheirManyForms) {
    struct Step {
        std::string bytes;
        std::vector<std::string> notes;  // the notices this step adds
    };
    struct Case {
        const char* what;
        int16_t line1ActiveLow;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"active-low 1 reads on at level 0", 1, {{"!I0\r", {"2/1 on"}}, {"!I1\r", {"2/1 off"}}}},
        {"active-low -1 alike", -1, {{"!I0\r", {"2/1 on"}}, {"!I1\r", {"2/1 off"}}}},
        {"lower-case letter", 0, {{"!i12\r", {"2/3 on"}}}},
        {"two reports in one burst", 0, {{"!I1\r!I0\r", {"2/1 on", "2/1 off"}}}},
        {"acknowledgements first", 0, {{"!A\r!N\r!I1\r", {"2/1 on"}}}},
        {"other messages dropped", 0, {{"!X5\rabc\r\r!I1\r", {"2/1 on"}}}},
        {"every bit of the report", 0, {{"!I255\r", {"2/1 on", "2/3 on"}}}},
        {"no digits reads as 0",
         0,
         {{"!I5\r", {"2/1 on", "2/3 on"}}, {"!I\r", {"2/1 off", "2/3 off"}}}},
        {"digits end at a non-digit", 0, {{"!I4X1\r", {"2/3 on"}}}},
        {"a number beyond 16 bits is dropped",
         0,
         {{"!I5\r", {"2/1 on", "2/3 on"}}, {"!I40000\r!I1\r", {"2/3 off"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // State and LastState both start from off, so that a line left on by the previous case
        // cannot swallow an expected notice.
        for (int16_t line = 1; line <= 8; ++line) {
            HardwareUnits(2).Lines(line).State = false;
            HardwareUnits(2).Lines(line).LastState = false;
        }
        HardwareUnits(2).Lines(1).PortActiveLow = c.line1ActiveLow;
        OpenBox();
        std::vector<std::string> expected;
        for (const Step& step : c.steps) {
            // notes is emptied after the case and not after the step, so the expectation grows
            // along with it.
            expected.insert(expected.end(), step.notes.begin(), step.notes.end());
            Deliver(step.bytes, expected.size());
            EXPECT_EQ(notes, expected) << step.bytes;
        }
        box.Close();
        notes.clear();
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(SerialBox, AReportWithoutItsCarriageReturnWaitsForIt) {
    OpenBox();
    pty.Send("zz!I12");
    // The stray "zz" is already gone while the report is incomplete, so dropping does not wait for
    // the carriage return. Nothing is reported until the message ends.
    ASSERT_TRUE(PtyBox::WaitFor([&] { return box.Buffer() == "!I12"; }));
    EXPECT_TRUE(notes.empty());
    Deliver("\r", 1);
    EXPECT_EQ(notes, std::vector<std::string>{"2/3 on"});
    EXPECT_EQ(box.Buffer(), "");
}

TEST_F(SerialBox, ManyShortMessagesAtOnceAreNoOverflow) {
    OpenBox();
    std::string burst;
    // The burst is more than three times the limit, yet a single message has three characters. The
    // limit applies to what remains unfinished, not to the amount received at once.
    while (burst.size() < 3 * kSerialBufferLimit) {
        burst += "!A\r";
    }
    Deliver(burst + "!I1\r", 1);
    EXPECT_EQ(notes, std::vector<std::string>{"2/1 on"});
    EXPECT_TRUE(box.PortOpen());
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(SerialBox, AnEndlessMessageClosesThePortAndIsShownOnce) {
    OpenBox();
    // With "!I" in front the message is 258 characters long and has no carriage return, which is
    // just beyond the limit of 256.
    pty.Send("!I" + std::string(kSerialBufferLimit, '1'));
    ASSERT_TRUE(PtyBox::WaitFor([&] { return !box.PortOpen(); }));
    EXPECT_EQ(box.Buffer(), "");
    EXPECT_TRUE(notes.empty());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].prompt,
              "There was a problem using the serial Port 2 for serial I/O card: the box sent more "
              "than 256 characters without ending its message, so the port was closed");
    box.Send("!R");
}

TEST_F(SerialBox, ABoxThatGoesAwayIsShownOnceAndItsPortClosed) {
    OpenBox();
    pty.Hangup();
    ASSERT_TRUE(PtyBox::WaitFor([&] { return !box.PortOpen(); }));
    // Gives events still waiting a chance to run, so that a second report of the same failure
    // would show up in the count below.
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].prompt,
              "There was a problem using the serial Port 2 for serial I/O card: the serial device "
              "stopped working, so the port was closed");
}

TEST_F(SerialBox, MessagesSentEndWithACarriageReturnOnly) {
    OpenBox();
    box.Send("!W5");
    box.Send("!R");
    // Output writes straight to the port and adds no carriage return, as Send does. The text read
    // back up to the "#" is thus exactly what the two Send calls produced, with no line feed after
    // the returns.
    box.Port().Output("#");
    EXPECT_EQ(pty.ReceiveUntil("#"), "!W5\r!R\r");
}

}  // namespace
}  // namespace corvane
