// Tests of the line poller: opening the units, the polling cycle's input, pulse, flash and output
// rules on the simulated driver card, the fake joystick and a pseudo-terminal serial box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/RegistryHelpers.h"
#include "hardware/HardwareAPI.h"
#include "hardware/LinePoller.h"
#include "hardware/LineRules.h"
#include "platform/clock.h"
#include "platform/diosim.h"
#include "platform/joystick.h"
#include "platform/msgbox.h"
#include "platform/vberr.h"
#include "tests/support/ptybox.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

using platform::SimulatedDioCard;

// The day itself is arbitrary but must not be 0, because a pulse day of 0 stands for no pulse
// pending.
constexpr int32_t kDay = 45000;

// The calls of a kind the simulated card saw, in order ("DioWritePortByte 0 255 1", ...).
std::vector<std::string> CallsOf(const SimulatedDioCard& card, const std::string& name) {
    // The name is compared as a prefix, since a recorded call carries its arguments after the
    // name.
    std::vector<std::string> found;
    for (const std::string& call : card.calls()) {
        if (call.rfind(name, 0) == 0) {
            found.push_back(call);
        }
    }
    return found;
}

class Polling : public ::testing::Test {
  protected:
    // The units live outside the fixture and would otherwise carry settings and states from one
    // test into the next, so they are reset before and after each test.
    Polling() {
        ResetHardwareUnits();
        // The note holds the line's state as read during the notice. A text such as "1/2 on"
        // therefore also proves that the poller stores the new state before it tells the logs.
        SetHardwareLogsReceiver([this](int16_t& unit, int16_t& line) {
            notes.push_back(std::to_string(unit) + "/" + std::to_string(line) +
                            (HardwareUnits(unit).Lines(line).State ? " on" : " off"));
        });
    }
    // The receiver captures this fixture and writes to notes, so it is taken away while the
    // members still exist.
    ~Polling() override {
        SetHardwareLogsReceiver({});
        ResetHardwareUnits();
    }

    // Unit 1 a driver card on device 0 with 16 inputs (lines 1-16) and 16 outputs (lines 17-32).
    void DriverCardUnit(int32_t boardId = platform::kDioBoardFixed, int16_t inputs = 16,
                        int16_t outputs = 16) {
        HardwareUnit& unit = HardwareUnits(1);
        unit.CardType = cardtype::DriverCard;
        unit.CardBaseAddress = 0;
        unit.NumInputs = inputs;
        unit.NumOutputs = outputs;
        unit.NumLines = static_cast<int16_t>(inputs + outputs);
        for (int16_t line = inputs + 1; line <= inputs + outputs && line <= 100; ++line) {
            unit.Lines(line).PortType = 1;
        }
        card.AddBoard(0, {boardId, inputs, outputs});
        ASSERT_TRUE(poller.OpenUnit(1));
        // Drops the calls made by the opening, so that a test sees the traffic of its own cycles
        // from the start.
        card.clearCalls();
    }

    // PollCycle gives false when it is called inside a running cycle, so true means that the cycle
    // really ran.
    void Cycle() { ASSERT_TRUE(poller.PollCycle()); }
    bool Set(int16_t id, int32_t action) { return SetHardwareLine(id, action); }

    // The clock and the simulated devices are declared before the poller, so they are in place
    // when it is constructed and outlive it at destruction.
    platform::TestClock clock{kDay, 1000.5};  // t = 50: flash phase on
    SimulatedDioCard card;
    platform::FakeJoystick joystick{1};
    MsgBoxRecorder boxes;
    LinePoller poller;
    std::vector<std::string> notes;
};

TEST(LineRules, FlashPhaseFlashesFourTimesASecond) {
    // The phase depends on the hundredths t of the second: on for 0 to 12, 25 to 37, 50 to 62 and
    // 75 to 87, off between them. Halves round to the even neighbour, so 12.5 becomes 12 and is
    // on, where rounding up to 13 would give off.
    const struct {
        double seconds;
        bool on;
    } cases[] = {
        {100.00, true},   {100.12, true},  {100.13, false}, {100.24, false}, {100.25, true},
        {100.37, true},   {100.38, false}, {100.49, false}, {100.50, true},  {100.62, true},
        {100.63, false},  {100.75, true},  {100.87, true},  {100.88, false}, {100.99, false},
        {100.125, true},   // 12.5 hundredths round to 12
        {100.135, false},  // 13.5 round to 14
        {100.996, true},   // rounds up into the next second: t = 0
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FlashPhaseAt(c.seconds), c.on) << c.seconds;
    }
}

TEST(LineRules, InputStatesAndOutputLevels) {
    // The state equals the level when activeLow is 0 and is its opposite otherwise. Both 1 and -1
    // count as set, so code that compares with 1 alone would fail the last two rows.
    const struct {
        bool level;
        int16_t activeLow;
        bool state;
    } inputs[] = {{true, 0, true},  {false, 0, false}, {false, 1, true},
                  {true, 1, false}, {false, -1, true}, {true, -1, false}};
    for (const auto& c : inputs) {
        EXPECT_EQ(InputState(c.level, c.activeLow), c.state) << c.level << " " << c.activeLow;
        // An output's level is the inverse mapping of the same table.
        EXPECT_EQ(OutputLevelHigh(c.state, c.activeLow), c.level) << c.level << " " << c.activeLow;
    }
}

TEST_F(Polling, DriverCardInputsFollowTheirLevelsAndAreReportedOncePerChange) {
    DriverCardUnit();
    HardwareUnits(1).Lines(2).PortActiveLow = 1;
    HardwareUnits(1).Lines(10).PortActiveLow = -1;
    card.BoardOf(0).inputs[0] = 0b00000101;  // lines 1 and 3 high, line 2 low
    card.BoardOf(0).inputs[1] = 0b00000011;  // lines 9 and 10 high
    Cycle();
    EXPECT_EQ(notes, (std::vector<std::string>{"1/1 on", "1/2 on", "1/3 on", "1/9 on"}));
    EXPECT_FALSE(HardwareUnits(1).Lines(10).State);  // active-low and high: off
    EXPECT_EQ(CallsOf(card, "DioReadPortByte"),
              (std::vector<std::string>{"DioReadPortByte 0", "DioReadPortByte 1"}));

    notes.clear();
    Cycle();  // nothing changed: nothing told
    EXPECT_TRUE(notes.empty());
    card.BoardOf(0).inputs[0] = 0b00000110;
    Cycle();
    EXPECT_EQ(notes, (std::vector<std::string>{"1/1 off", "1/2 off"}));
}

TEST_F(Polling, DriverCardPortsFollowTheLineCountsAndTheBoardKind) {
    struct Case {
        int32_t boardId;
        int16_t inputs, outputs;
        std::vector<std::string> reads;
        std::vector<std::string> writes;  // first cycle, every output off
    };
    // Ports carry eight lines and are served when complete: 12 inputs give one read, 12 / 8 = 1
    // with the remainder dropped. A fixed board numbers its output ports from 0 again, while
    // boards 6 and 39 continue after the input ports, so two input ports put the first output at
    // port 2. A write lists port, mask 255 and value.
    const std::vector<Case> cases = {
        {platform::kDioBoardFixed,
         16,
         16,
         {"DioReadPortByte 0", "DioReadPortByte 1"},
         {"DioWritePortByte 0 255 0", "DioWritePortByte 1 255 0"}},
        {6,
         16,
         16,
         {"DioReadPortByte 0", "DioReadPortByte 1"},
         {"DioWritePortByte 2 255 0", "DioWritePortByte 3 255 0"}},
        {39,
         16,
         16,
         {"DioReadPortByte 0", "DioReadPortByte 1"},
         {"DioWritePortByte 2 255 0", "DioWritePortByte 3 255 0"}},
        {platform::kDioBoardFixed, 12, 12, {"DioReadPortByte 0"}, {"DioWritePortByte 0 255 0"}},
        {platform::kDioBoardFixed, 0, 8, {}, {"DioWritePortByte 0 255 0"}},
        {platform::kDioBoardFixed, 8, 0, {"DioReadPortByte 0"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.boardId) + " " + std::to_string(c.inputs));
        // Clears the port types of the previous row, where the outputs began at another line.
        ResetHardwareUnits();
        DriverCardUnit(c.boardId, c.inputs, c.outputs);
        // The first cycle writes the outputs although the byte is 0, because no byte has been sent
        // since the opening.
        Cycle();
        EXPECT_EQ(CallsOf(card, "DioReadPortByte"), c.reads);
        EXPECT_EQ(CallsOf(card, "DioWritePortByte"), c.writes);
        card.clearCalls();
        Cycle();  // outputs unchanged: not written again
        EXPECT_EQ(CallsOf(card, "DioReadPortByte"), c.reads);
        EXPECT_TRUE(CallsOf(card, "DioWritePortByte").empty());
        // Closes the card while the unit still holds its handle, before the next round resets the
        // units and opens it again.
        poller.CloseUnits();
    }
}

TEST_F(Polling, OutputBytesCarryTheLinesOnTheirPorts) {
    DriverCardUnit();
    HardwareUnits(1).Lines(18).PortActiveLow = 1;  // off: driven high
    Cycle();
    EXPECT_EQ(card.BoardOf(0).outputs[0], 0b00000010);
    EXPECT_TRUE(Set(17, 1));
    EXPECT_TRUE(Set(18, 1));
    EXPECT_TRUE(Set(32, 1));
    card.clearCalls();
    Cycle();
    EXPECT_EQ(CallsOf(card, "DioWritePortByte"),
              (std::vector<std::string>{"DioWritePortByte 0 255 1", "DioWritePortByte 1 255 128"}));
    // LastOutput counts a unit's output ports from 1, whereas the driver calls above count them
    // from 0.
    EXPECT_EQ(poller.LastOutput(1, 1), 1);
    EXPECT_EQ(poller.LastOutput(1, 2), 128);
}

TEST_F(Polling, AHeartbeatFlashesWithThePhaseAndAPulseEndsAfterASecond) {
    DriverCardUnit();
    Cycle();
    struct Step {
        const char* what;
        int32_t action;  // -1: none
        double clockAt;  // seconds of the day
        bool phase;
        int16_t port0;                  // the byte of lines 17-24
        std::vector<std::string> told;  // notices of the cycle
    };
    // The clock times pick the phase: .10 and .30 are on, .20 and .40 off. Steady on at .40 keeps
    // the byte at 1, so action 1 must have ended the heartbeat. The pulse from 2001.00 is still on
    // after 0.99 seconds and over at exactly one second. Flashing is not reported as a change; the
    // end of the pulse is.
    const std::vector<Step> steps = {
        {"heartbeat in phase", 2, 2000.10, true, 1, {}},
        {"heartbeat out of phase", -1, 2000.20, false, 0, {}},
        {"heartbeat in phase again", -1, 2000.30, true, 1, {}},
        {"steady on", 1, 2000.40, false, 1, {}},
        {"pulse starts", 3, 2001.00, true, 1, {}},
        {"pulse goes on", -1, 2001.99, false, 1, {}},
        {"pulse over", -1, 2002.00, true, 0, {"1/17 off"}},
        {"stays off", -1, 2002.10, true, 0, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        clock.Set(kDay, step.clockAt);
        if (step.action >= 0) {
            EXPECT_TRUE(Set(17, step.action));
        }
        // Cleared after Set and before the cycle, so that the comparison covers notices of the
        // cycle alone.
        notes.clear();
        Cycle();
        EXPECT_EQ(poller.FlashPhase(), step.phase);
        EXPECT_EQ(card.BoardOf(0).outputs[0], step.port0);
        EXPECT_EQ(notes, step.told);
    }
    // Heartbeat set on a line whose state is off: off.
    HardwareUnits(1).Lines(18).Heartbeat = true;
    // At 2003.0 the flash phase is on, so the 0 below comes from the line's state and not from the
    // phase.
    clock.Set(kDay, 2003.0);
    Cycle();
    EXPECT_EQ(card.BoardOf(0).outputs[0], 0);
}

TEST_F(Polling, APulseIsWrittenOffInTheCycleItEnds) {
    DriverCardUnit();
    clock.Set(kDay, 500.0);
    EXPECT_TRUE(Set(17, 3));
    Cycle();
    card.clearCalls();
    // 1.05 seconds after the start the pulse is over. The state must be changed before the output
    // byte is built, or the 0 would go out one cycle late.
    clock.Set(kDay, 501.05);
    notes.clear();
    Cycle();
    EXPECT_EQ(notes, std::vector<std::string>{"1/17 off"});
    EXPECT_EQ(CallsOf(card, "DioWritePortByte"),
              std::vector<std::string>{"DioWritePortByte 0 255 0"});
    EXPECT_FALSE(HardwareUnits(1).Lines(17).State);

    // No pulse pending (day 0): an output that is on stays on however long.
    EXPECT_TRUE(Set(18, 1));
    clock.Set(kDay + 3, 10.0);
    Cycle();
    EXPECT_TRUE(HardwareUnits(1).Lines(18).State);
    EXPECT_EQ(card.BoardOf(0).outputs[0], 0b10);
}

TEST_F(Polling, AFailingReadIsShownOnceUntilThePortWorksAgain) {
    DriverCardUnit();
    card.BoardOf(0).inputs[0] = 0b1;
    card.BoardOf(0).inputs[1] = 0b1;
    Cycle();
    // Both inputs drop while port 0 cannot be read. A line that still shows on was therefore kept
    // from before, and a line that shows off was freshly read.
    card.BoardOf(0).inputs[0] = 0;
    card.BoardOf(0).inputs[1] = 0;
    for (int cycle = 0; cycle < 3; ++cycle) {
        // One armed failure hits the next read, which is port 0 because the ports are read in
        // order. The read of port 1 in the same cycle succeeds.
        card.FailNext("DioReadPortByte", platform::dioerr::DeviceFailed);
        Cycle();
    }
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].prompt, card.GetErrorMessage(platform::dioerr::DeviceFailed));
    EXPECT_EQ(boxes.boxes()[0].style, mb::OKOnly);
    EXPECT_TRUE(HardwareUnits(1).Lines(1).State);   // port 0 failed: keeps its state
    EXPECT_FALSE(HardwareUnits(1).Lines(9).State);  // port 1 still read
    Cycle();                                        // port 0 works again
    EXPECT_FALSE(HardwareUnits(1).Lines(1).State);
    // The good cycle before this one ended the silence about port 0, so this failure counts as
    // new.
    card.FailNext("DioReadPortByte", platform::dioerr::DeviceFailed);
    Cycle();
    EXPECT_EQ(boxes.boxes().size(), 2u);  // a new failure after the recovery is shown again
}

TEST_F(Polling, AFailingWriteIsShownOnceAndTriedAgainOnlyWhenTheByteChanges) {
    DriverCardUnit();
    Cycle();
    EXPECT_TRUE(Set(17, 1));
    card.FailNext("DioWritePortByte", platform::dioerr::NoSuchPort);
    card.clearCalls();
    Cycle();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].prompt, std::string(kDriverUpdatingOutputs) + "\n\n" +
                                           card.GetErrorMessage(platform::dioerr::NoSuchPort));
    EXPECT_EQ(boxes.boxes()[0].style, mb::Exclamation);
    EXPECT_EQ(poller.LastOutput(1, 1), 1);
    card.clearCalls();
    Cycle();
    EXPECT_TRUE(CallsOf(card, "DioWritePortByte").empty());
    EXPECT_TRUE(Set(18, 1));
    Cycle();
    EXPECT_EQ(CallsOf(card, "DioWritePortByte"),
              std::vector<std::string>{"DioWritePortByte 0 255 3"});
    EXPECT_EQ(card.BoardOf(0).outputs[0], 3);
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

TEST_F(Polling, ACycleNeverRunsInsideAnother) {
    DriverCardUnit();
    std::vector<bool> nested;
    // The answer callback runs while the box is being shown, in the middle of the cycle that met
    // the read failure. A second cycle started there must return false at once and not touch the
    // units the outer one is working on.
    MsgBoxRecorder answering([&](const MsgBoxRecord&) {
        nested.push_back(poller.PollCycle());  // a timer tick while the box is up
        return mb::OK;
    });
    card.FailNext("DioReadPortByte", platform::dioerr::DeviceFailed);
    Cycle();
    EXPECT_EQ(nested, std::vector<bool>{false});
    // Once the outer cycle has returned, the next one is accepted again, even though a box
    // interrupted the last.
    EXPECT_TRUE(poller.PollCycle());
}

TEST_F(Polling, AFailingLogIsShownAndTheOtherLinesAreStillServed) {
    DriverCardUnit();
    SetHardwareLogsReceiver([this](int16_t& unit, int16_t& line) {
        notes.push_back(std::to_string(unit) + "/" + std::to_string(line));
        if (line == 1) {
            RaiseError(vberr::DiskFull, "WriteHardwareMark");
        }
    });
    card.BoardOf(0).inputs[0] = 0b11;
    Cycle();
    EXPECT_EQ(notes, (std::vector<std::string>{"1/1", "1/2"}));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].prompt.rfind("There was a problem passing the change of line 1 of "
                                            "I/O unit 1 to the logs",
                                            0),
              0u);
    notes.clear();
    Cycle();  // the failed change is not told again
    EXPECT_TRUE(notes.empty());
}

TEST_F(Polling, JoystickButtonsAreTheFirstFourInputsOfEveryJoystickUnit) {
    for (int16_t unit : {2, 3}) {
        HardwareUnits(unit).CardType = cardtype::Joystick;
        HardwareUnits(unit).NumLines = 4;
        EXPECT_TRUE(poller.OpenUnit(unit));
    }
    HardwareUnits(3).Lines(2).PortActiveLow = 1;
    // Bit 4, the fifth button, is set to show that it reaches no line: the units have four.
    joystick.setButtons(0, 0b10101);  // buttons 1, 3 and 5
    Cycle();
    EXPECT_EQ(notes, (std::vector<std::string>{"2/1 on", "2/3 on", "3/1 on", "3/2 on", "3/3 on"}));
    // Both units read joystick 0, each with a read of its own. This is why a single failure below
    // affects one unit and not the other.
    EXPECT_EQ(joystick.reads(), (std::vector<uint32_t>{0, 0}));
    EXPECT_FALSE(HardwareUnits(2).Lines(5).State);

    notes.clear();
    joystick.setButtons(0, 0);
    joystick.FailNext(platform::joyerr::Unplugged);
    Cycle();  // unit 2's read fails: its lines keep their states; unit 3's read works
    EXPECT_EQ(notes, (std::vector<std::string>{"3/1 off", "3/3 off"}));
    EXPECT_TRUE(HardwareUnits(2).Lines(1).State);
    EXPECT_TRUE(boxes.boxes().empty());

    joystick.setDevices(0);
    EXPECT_FALSE(poller.OpenUnit(2));
}

TEST_F(Polling, OpeningAUnitClearsItsLinesAndOpensItsDevice) {
    HardwareUnit& unit = HardwareUnits(1);
    unit.CardType = cardtype::DriverCard;
    unit.CardBaseAddress = 3;
    unit.NumLines = 32;
    for (int16_t line : {1, 17, 32}) {
        // State and LastState are set beforehand as leftovers of an earlier use. Opening has to
        // clear both, since a stale pair would hide or invent a change.
        unit.Lines(line).State = true;
        unit.Lines(line).LastState = true;
    }
    card.AddBoard(3, {8, 24, 24});
    EXPECT_TRUE(poller.OpenUnit(1));
    EXPECT_NE(unit.DriverHandle, 0);
    EXPECT_EQ(unit.BoardID, 8);
    for (int16_t line : {1, 17, 32}) {
        EXPECT_FALSE(unit.Lines(line).State);
        EXPECT_FALSE(unit.Lines(line).LastState);
    }
    for (int16_t port = 1; port <= kOutputPortsPerUnit; ++port) {
        // -1 lies outside the byte range 0 to 255, so it differs from whatever the first cycle
        // computes and forces that first write.
        EXPECT_EQ(poller.LastOutput(1, port), -1);
    }
    EXPECT_EQ(card.calls(), (std::vector<std::string>{"DeviceOpen 3", "DeviceGetFeatures"}));
    poller.CloseUnits();
    EXPECT_EQ(unit.DriverHandle, 0);
    EXPECT_EQ(card.OpenDevices(), 0u);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(Polling, DriverCardFailuresAtOpenAndClose) {
    // The steps share one box recorder, so the expected number of boxes grows from step to step
    // and the newest box is the last one.
    HardwareUnit& unit = HardwareUnits(1);
    unit.CardType = cardtype::DriverCard;
    card.AddBoard(0);
    const std::string openText = std::string(kDriverConnecting) + "\n\n";
    const std::string infoText = std::string(kDriverGettingInformation) + "\n\n";
    const std::string closeText = std::string(kDriverDisconnecting) + "\n\n";

    unit.CardBaseAddress = 7;  // no such device
    EXPECT_FALSE(poller.OpenUnit(1));
    EXPECT_EQ(unit.DriverHandle, 0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].prompt.rfind(openText, 0), 0u);

    unit.CardBaseAddress = 0;
    card.FailNext("DeviceGetFeatures", platform::dioerr::DeviceFailed);
    EXPECT_FALSE(poller.OpenUnit(1));  // not usable, yet the handle is kept
    // The device was opened before the query failed, so its handle stays for CloseUnits to give
    // back.
    EXPECT_NE(unit.DriverHandle, 0);
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[1].prompt.rfind(infoText, 0), 0u);

    card.FailNext("DeviceClose", platform::dioerr::DeviceFailed);
    poller.CloseUnits();
    // The handle is dropped even when closing fails, so a later close does not use it again.
    EXPECT_EQ(unit.DriverHandle, 0);
    ASSERT_EQ(boxes.boxes().size(), 3u);
    EXPECT_EQ(boxes.boxes()[2].prompt.rfind(closeText, 0), 0u);

    card.setDriverMissing(true);
    EXPECT_FALSE(poller.OpenUnit(1));
    ASSERT_EQ(boxes.boxes().size(), 4u);
    EXPECT_EQ(boxes.boxes()[3].prompt, "There was a problem Calling the Advantech Driver");
    card.setDriverMissing(false);

    // A negative device number means the card is not to be opened.
    card.clearCalls();
    unit.CardBaseAddress = -1;
    EXPECT_FALSE(poller.OpenUnit(1));
    EXPECT_TRUE(card.calls().empty());
    EXPECT_EQ(boxes.boxes().size(), 4u);
}

TEST_F(Polling, EightTwoFiveFiveUnitsAreShownAsNotUsableAndNeverInvented) {
    for (int16_t unit : {1, 2}) {
        HardwareUnits(unit).CardType = unit == 1 ? cardtype::Single8255 : cardtype::Dual8255;
        HardwareUnits(unit).CardBaseAddress = 0x300;
        HardwareUnits(unit).NumLines = unit == 1 ? 24 : 48;
        // An unread input that was taken as level 0 would read as on here, because the line is
        // active-low. The check after the cycle relies on this.
        HardwareUnits(unit).Lines(1).PortActiveLow = 1;
        EXPECT_FALSE(poller.OpenUnit(unit));
    }
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].prompt,
              "I/O unit 1 : Single 8255 cannot be used: this system has no access to the ports of "
              "8255 cards, so its lines are neither read nor driven.");
    EXPECT_NE(boxes.boxes()[1].prompt.find("I/O unit 2 : Dual 8255"), std::string::npos);
    // The cycle still succeeds with unusable units in the table; it passes over them without
    // touching the driver card.
    Cycle();
    EXPECT_FALSE(HardwareUnits(1).Lines(1).State);  // an active-low input does not read as on
    EXPECT_TRUE(notes.empty());
    EXPECT_TRUE(card.calls().empty());
}

// Unit 2 a serial box on a pseudo-terminal.
class SerialPolling : public Polling {
  protected:
    // The setting maps COM2 to the pseudo-terminal's path, and ComPortNo 2 makes the unit use it.
    // Both must be in place before the unit is opened.
    SerialPolling() {
        SaveRegString(platform::HKEY_LOCAL_MACHINE,
                      std::string(kProductRegKey) + "\\" + kSerialPortsRegKey, "COM2", pty.path(),
                      "");
        HardwareUnit& unit = HardwareUnits(2);
        unit.CardType = cardtype::SerialBox;
        unit.ComPortNo = 2;
        unit.NumLines = 8;
    }

    // Opens the box with these output lines (the others inputs) and takes its "!C" message.
    std::string OpenWithOutputs(const std::vector<int16_t>& outputs) {
        for (int16_t line = 1; line <= 8; ++line) {
            HardwareUnits(2).Lines(line).PortType = 0;
        }
        for (int16_t line : outputs) {
            HardwareUnits(2).Lines(line).PortType = 1;
        }
        EXPECT_TRUE(poller.OpenUnit(2));
        return pty.ReceiveUntil("\r");
    }

    // What one cycle sent to the box.
    std::string CycleSent() {
        EXPECT_TRUE(poller.PollCycle());
        poller.SerialBox(2).Port().Output("#");
        return pty.ReceiveUntil("#");
    }

    test::ScopedSettingsFolder settings;
    test::PtyBox pty;
};

TEST_F(SerialPolling, OutputsAreSentOnChangeAndInputsAskedForEveryCycle) {
    EXPECT_EQ(OpenWithOutputs({1, 3}), "!C250");
    EXPECT_EQ(CycleSent(), "!W0\r!R\r");  // the first cycle sends the outputs even all off
    EXPECT_EQ(CycleSent(), "!R\r");
    EXPECT_TRUE(Set(101, 1));
    EXPECT_TRUE(Set(103, 1));
    EXPECT_EQ(CycleSent(), "!W5\r!R\r");
    HardwareUnits(2).Lines(1).PortActiveLow = 1;
    EXPECT_TRUE(Set(101, 0));  // active-low and off: still high
    EXPECT_EQ(CycleSent(), "!R\r");
    EXPECT_EQ(poller.LastOutput(2, 1), 5);

    // The box's answer lands in the input lines.
    pty.Send("!I16\r");
    ASSERT_TRUE(test::PtyBox::WaitFor([&] { return !notes.empty() && notes.back() == "2/5 on"; }));
}

TEST_F(SerialPolling, ABoxWithOnlyOutputsIsNeverAskedForInputs) {
    EXPECT_EQ(OpenWithOutputs({1, 2, 3, 4, 5, 6, 7, 8}), "!C0");
    EXPECT_EQ(CycleSent(), "!W0\r");
    EXPECT_EQ(CycleSent(), "");
    EXPECT_TRUE(Set(108, 2));  // flashing line 8
    clock.Set(kDay, 10.0);
    EXPECT_EQ(CycleSent(), "!W128\r");
    clock.Set(kDay, 10.2);
    EXPECT_EQ(CycleSent(), "!W0\r");

    // After a new opening the outputs are sent once more although unchanged.
    poller.CloseUnits();
    EXPECT_FALSE(poller.SerialBox(2).PortOpen());
    OpenWithOutputs({1, 2, 3, 4, 5, 6, 7, 8});
    clock.Set(kDay, 10.2);
    // The last byte before closing was 0 too, so this write shows that the opening forgot what had
    // been sent.
    EXPECT_EQ(CycleSent(), "!W0\r");
}

TEST_F(SerialPolling, AClosedPortIsSkippedAndItsPulsesDoNotEnd) {
    OpenWithOutputs({1});
    poller.CloseUnits();
    clock.Set(kDay, 100.0);
    // The pulse is five seconds old when the cycle runs and would be over on an open port. A unit
    // whose port is closed is skipped as a whole, so the line stays on and nothing is told.
    EXPECT_TRUE(Set(101, 3));
    clock.Set(kDay, 105.0);
    notes.clear();
    EXPECT_TRUE(poller.PollCycle());
    EXPECT_TRUE(HardwareUnits(2).Lines(1).State);
    EXPECT_TRUE(notes.empty());
}

}  // namespace
}  // namespace corvane
