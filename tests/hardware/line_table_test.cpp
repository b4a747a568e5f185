// Tests of the I/O unit and line table: line ids, the actions of SetHardwareLine, line copies and
// the notice to the logs around the heartbeat line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hardware/HardwareAPI.h"
#include "hardware/HardwareUnitsLineTable.h"
#include "platform/clock.h"
#include "platform/vberr.h"

namespace corvane {
namespace {

// A fresh table whose units are all 8255 cards, and a receiver that notes each notice.
class LineTable : public ::testing::Test {
  protected:
    // The table and the logs receiver are shared by the whole program, so each test starts by
    // resetting the table and then giving each unit a card. Without a card, SetHardwareLine would
    // leave the lines as they are.
    LineTable() {
        ResetHardwareUnits();
        for (int16_t unit = 1; unit <= kHardwareUnitCount; ++unit) {
            HardwareUnits(unit).CardType = cardtype::Dual8255;
        }
        SetHardwareLogsReceiver([this](int16_t& unit, int16_t& line) {
            told.push_back(std::to_string(unit) + "/" + std::to_string(line));
        });
    }
    // The receiver captures this fixture, so it must be taken out before the fixture goes; a later
    // notice would otherwise write to a dead object.
    ~LineTable() override {
        SetHardwareLogsReceiver({});
        ResetHardwareUnits();
    }

    bool Set(int16_t id, int32_t action) { return SetHardwareLine(id, action); }

    // Notices in order of arrival, as "unit/line"; id 216 is noted as "3/16".
    std::vector<std::string> told;
};

TEST_F(LineTable, LineIdsNameUnitAndLineAndOutsideIdsAreRefused) {
    const struct {
        int16_t id;
        int16_t unit, line;
    } cases[] = {{1, 1, 1},     {99, 1, 99},  {100, 1, 100}, {101, 2, 1},
                 {200, 2, 100}, {216, 3, 16}, {300, 3, 100}};
    for (const auto& c : cases) {
        told.clear();
        EXPECT_TRUE(Set(c.id, 1)) << c.id;
        EXPECT_TRUE(HardwareUnits(c.unit).Lines(c.line).State) << c.id;
        EXPECT_TRUE(GetHardwareLine(c.id).State) << c.id;
        EXPECT_EQ(HardwareLineId(c.unit, c.line), c.id);
        EXPECT_EQ(told,
                  std::vector<std::string>{std::to_string(c.unit) + "/" + std::to_string(c.line)});
    }
    told.clear();
    // 0 and 301 lie just outside the valid range 1 to 300. A refused id returns false, sends no
    // notice and reads back as a line that is off.
    for (int16_t id : {0, 301, -1, 32767}) {
        EXPECT_FALSE(Set(id, 1)) << id;
        EXPECT_FALSE(GetHardwareLine(id).State) << id;
    }
    EXPECT_TRUE(told.empty());
}

TEST_F(LineTable, ActionsSetStateHeartbeatAndPulse) {
    // Holds the time still at day 40000, 1000.25 seconds, so action 3 has a known time to count
    // from.
    platform::TestClock clock(40000, 1000.25);
    struct Case {
        std::vector<int32_t> actions;
        bool state, heartbeat;
        bool pulsePending;
    };
    // The last action decides: 0 is off, 1 on, 2 on with heartbeat, 3 on with a pulse end. Each of
    // these clears the heartbeat or pulse left by the one before, as {2, 3} and {3, 2} show.
    // Action 4 keeps the state: on after 1, off on a fresh line.
    const Case cases[] = {
        {{1}, true, false, false},     {{2}, true, true, false},    {{2, 0}, false, false, false},
        {{2, 1}, true, false, false},  {{3}, true, false, true},    {{3, 1}, true, false, false},
        {{3, 0}, false, false, false}, {{2, 3}, true, false, true}, {{1, 4}, true, false, false},
        {{4}, false, false, false},    {{3, 2}, true, true, false},
    };
    for (const Case& c : cases) {
        ResetHardwareUnits();
        HardwareUnits(1).CardType = cardtype::Dual8255;
        told.clear();
        for (int32_t action : c.actions) {
            EXPECT_TRUE(Set(5, action));
        }
        const HardwareLine line = GetHardwareLine(5);
        const std::string name = "actions " + std::to_string(c.actions.front()) + "..." +
                                 std::to_string(c.actions.back());
        EXPECT_EQ(line.State, c.state) << name;
        EXPECT_EQ(line.Heartbeat, c.heartbeat) << name;
        // Day 0 in PulseEnd means that no pulse is pending.
        EXPECT_EQ(line.PulseEnd.Day != 0, c.pulsePending) << name;
        // Each accepted action sends one notice, even action 4, which leaves the state alone.
        EXPECT_EQ(told.size(), c.actions.size()) << name;
    }
}

TEST_F(LineTable, APulseEndsOneSecondAfterTheLastPulseAcrossMidnight) {
    platform::TestClock clock(40000, 100.5);
    Set(7, 3);
    EXPECT_EQ(GetHardwareLine(7).PulseEnd, MakeTimeRecord(40000, 101.5f));
    // The second pulse replaces the first end time. 86399.5 + 1 is 86400.5, which passes the 86400
    // seconds of a day and so becomes 0.5 on day 40001.
    clock.Set(40000, 86399.5);
    Set(7, 3);
    EXPECT_EQ(GetHardwareLine(7).PulseEnd, MakeTimeRecord(40001, 0.5f));
}

TEST_F(LineTable, AUnitWithoutACardKeepsItsLinesButTheLogsAreTold) {
    HardwareUnits(2).CardType = cardtype::None;
    HardwareUnits(2).Lines(3).State = true;
    EXPECT_TRUE(Set(103, 0));
    EXPECT_TRUE(GetHardwareLine(103).State);
    EXPECT_TRUE(Set(104, 1));
    EXPECT_FALSE(GetHardwareLine(104).State);
    EXPECT_EQ(told, (std::vector<std::string>{"2/3", "2/4"}));
}

TEST_F(LineTable, GetHardwareLineGivesACopy) {
    // This is a reference into the table, so the writes below are what GetHardwareLine(300) reads.
    HardwareLine& line = HardwareUnits(3).Lines(100);
    line.Description = "Studio door";
    line.DefaultColour = 0x00FF00;
    line.PortActiveLow = 1;
    HardwareLine copy = GetHardwareLine(300);
    EXPECT_EQ(copy.Description, "Studio door");
    EXPECT_EQ(copy.DefaultColour, 0x00FF00);
    EXPECT_EQ(copy.PortActiveLow, 1);
    copy.Description = "changed";
    EXPECT_EQ(HardwareUnits(3).Lines(100).Description, "Studio door");
    // An id outside the table gives a line with default values instead of an error.
    const HardwareLine empty = GetHardwareLine(0);
    EXPECT_TRUE(empty.Description.empty());
    EXPECT_EQ(empty.PortType, 0);
    EXPECT_EQ(empty.PulseEnd.Day, 0);
}

TEST_F(LineTable, UnitsAndLinesOutsideTheTableRaiseSubscriptOutOfRange) {
    // Units run from 1 to 3, so 0 and 4 are the nearest wrong values on either side. Unlike the
    // functions that take a line id, direct access throws.
    for (int16_t unit : {0, 4}) {
        try {
            HardwareUnits(unit);
            FAIL() << unit;
        } catch (const VBError& e) {
            EXPECT_EQ(e.Number, 9);
        }
    }
    EXPECT_THROW(HardwareUnits(1).Lines(0), VBError);
    EXPECT_THROW(HardwareUnits(1).Lines(101), VBError);
}

TEST_F(LineTable, OnlyTheHeartbeatLineItselfIsKeptFromTheLogs) {
    struct Case {
        int16_t heartbeat;
        std::vector<std::string> reached;
    };
    // Line 8 of units 1, 2 and 3 (ids 8, 108, 208) and line 32 of unit 1.
    const Case cases[] = {
        {0, {"1/8", "2/8", "3/8", "1/32"}}, {8, {"2/8", "3/8", "1/32"}},
        {108, {"1/8", "3/8", "1/32"}},      {232, {"1/8", "2/8", "3/8", "1/32"}},
        {32, {"1/8", "2/8", "3/8"}},
    };
    for (const Case& c : cases) {
        SetHeartbeatLine(c.heartbeat);
        told.clear();
        for (int16_t id : {8, 108, 208, 32}) {
            EXPECT_TRUE(Set(id, 2));
        }
        EXPECT_EQ(told, c.reached) << "heartbeat " << c.heartbeat;
        // The heartbeat line itself is still switched.
        for (int16_t id : {8, 108, 208, 32}) {
            EXPECT_TRUE(GetHardwareLine(id).Heartbeat) << id;
        }
    }
}

TEST(HeartbeatLine, IsAFullLineIdOfTheUnitThatProvidesIt) {
    // The id is (unit - 1) * 100 plus 8 for a SerialBox or 32 for a DriverCard, so a DriverCard in
    // unit 3 gives 232. The other card types here give 0, which is no valid line id.
    const struct {
        int16_t unit;
        int32_t cardType;
        int16_t id;
    } cases[] = {{1, cardtype::SerialBox, 8},    {2, cardtype::SerialBox, 108},
                 {3, cardtype::DriverCard, 232}, {1, cardtype::DriverCard, 32},
                 {1, cardtype::Dual8255, 0},     {2, cardtype::Joystick, 0},
                 {3, cardtype::None, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(HeartbeatLineOfUnit(c.unit, c.cardType), c.id) << c.unit << " " << c.cardType;
    }
}

TEST(CardTypes, CaptionsOfTheHardwareManager) {
    // Numbers outside 0 to 5, negative ones included, fall back to the unknown caption.
    const std::pair<int32_t, const char*> cases[] = {
        {0, " : Disabled"},       {1, " : Single 8255"}, {2, " : Dual 8255"}, {3, " : Serial Card"},
        {4, " : Advantech Card"}, {5, " : Joystick"},    {6, " : Unknown"},   {-1, " : Unknown"}};
    for (const auto& [type, caption] : cases) {
        EXPECT_EQ(CardTypeCaption(type), caption) << type;
    }
}

TEST_F(LineTable, TheLogClassesSeeTheTableThroughTheInstalledView) {
    {
        // Constructing the view makes it the current line table and leaving the block takes it out
        // again, so the inner braces are part of the test.
        HardwareUnitsLineTable view;
        HardwareLineTable& lines = CurrentHardwareLines();
        EXPECT_EQ(&lines, &view);
        HardwareUnits(2).CardType = cardtype::SerialBox;
        HardwareLine& line = HardwareUnits(2).Lines(16);
        line.State = true;
        line.DefaultColour = 255;
        line.Description = " Mic live ";
        EXPECT_EQ(lines.CardType(2), cardtype::SerialBox);
        HardwareUnits(3).CardBaseAddress = 2;
        EXPECT_EQ(lines.CardBaseAddress(3), 2);
        EXPECT_EQ(lines.CardBaseAddress(0), 0);
        EXPECT_TRUE(lines.LineState(2, 16));
        EXPECT_EQ(lines.LineColour(2, 16), 255);
        EXPECT_EQ(lines.LineDescription(2, 16), " Mic live ");
        lines.SetLineLastState(2, 16, true);
        EXPECT_TRUE(line.LastState);
        // Outside the table: an empty line, nothing written.
        EXPECT_EQ(lines.CardType(4), 0);
        EXPECT_FALSE(lines.LineState(0, 1));
        EXPECT_TRUE(lines.LineDescription(1, 101).empty());
        // Unit 4 does not exist; the view ignores the write, where HardwareUnits(4) would throw.
        lines.SetLineLastState(4, 1, true);
        int16_t id = 116;
        EXPECT_TRUE(lines.SetHardwareLine(id, 0));
        EXPECT_FALSE(line.State);
        // Only the switch sent a notice; the direct writes to the line and SetLineLastState sent
        // none.
        EXPECT_EQ(told, std::vector<std::string>{"2/16"});
    }
    // Some other table is current once the view is gone, so the call still returns a usable
    // reference.
    EXPECT_EQ(dynamic_cast<HardwareUnitsLineTable*>(&CurrentHardwareLines()), nullptr);
}

}  // namespace
}  // namespace corvane
