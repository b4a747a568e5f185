// Tests of the trace log: levels, indentation, file names and the day change.
#include <gtest/gtest.h>

#include <sstream>

#include "common/TraceLog.h"
#include "platform/clock.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

// Gives each test an empty trace folder, the file stem "Halvard" and a clock standing at 5 March
// 2004, 07:05:09.75, so that file names and time stamps can be written out in full. The folder
// variable, stem, level and depth live outside the fixture and carry over between tests, which is
// why SetUp sets or clears three of them and TearDown switches the level off. A test first sets
// its level, then writes through the trace functions, and reads the result back with Lines or asks
// TraceDepth.
class TraceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("CORVANE_TRACE_DIR", dir.path().c_str(), 1);
        SetTraceStem("Halvard");
        ResetTraceDepth();
    }
    // Runs before the members are destroyed, so tracing is already off when the temporary folder
    // and the test clock go away.
    void TearDown() override { SetTraceLevel(0); }

    std::vector<std::string> Lines(const std::string& file) const {
        std::vector<std::string> out;
        std::istringstream in(test::ReadFile(dir.file(file)));
        // getline removes only the "\n". Lines in the log end in "\r\n", so the "\r" stays and
        // appears in the expected texts.
        for (std::string line; std::getline(in, line);) {
            out.push_back(line);
        }
        return out;
    }

    test::TempDir dir;
    // The fraction of .75 shows that stamps are cut to the second and not rounded: they read
    // 07:05:09.
    platform::TestClock clock{platform::DaySerialFromCivil(2004, 3, 5), 7 * 3600 + 5 * 60 + 9.75};
};

TEST_F(TraceTest, OffWritesNothing) {
    SetTraceLevel(0);
    // With tracing off, the indent must not count either.
    TraceLogEx("Start X", 5, trace::Indent);
    EXPECT_FALSE(test::FileExists(dir.file("Halvard.20040305.log")));
    EXPECT_EQ(TraceDepth(), 0);
}

TEST_F(TraceTest, LevelFilterAndLineForm) {
    SetTraceLevel(5);
    TraceLog("step", -1);
    TraceLogEx("Start Detail", 10, trace::Indent);  // dropped: depth unchanged
    TraceLog("detail", 10);
    EXPECT_EQ(TraceDepth(), 0);
    TraceLogWrite("msg", 5, trace::None, "EXTRA");
    auto lines = Lines("Halvard.20040305.log");
    ASSERT_EQ(lines.size(), 2u);
    // At level 5 the lines of level -1 and 5 are written and those of level 10 are dropped.
    EXPECT_EQ(lines[0], "07:05:09 step\r");
    // The extra text of TraceLogWrite stands before the message.
    EXPECT_EQ(lines[1], "07:05:09 EXTRA msg\r");
}

TEST_F(TraceTest, EverythingAtMinusOne) {
    // -1 is not compared as a number, which would drop both lines; as a set level it lets
    // everything through.
    SetTraceLevel(-1);
    TraceLog("a", 10);
    TraceLog("b", 50);
    EXPECT_EQ(Lines("Halvard.20040305.log").size(), 2u);
}

TEST_F(TraceTest, IndentationFollowsStartAndEnd) {
    SetTraceLevel(10);
    TraceLogEx("End nothing", 5, trace::Outdent);  // stays at 0
    EXPECT_EQ(TraceDepth(), 0);
    TraceLogEx("Start A", 5, trace::Indent);
    TraceLogEx("Start B", 5, trace::Indent);
    TraceLogEx("Start C", 5, trace::Indent);  // written at depth 2
    TraceLog("inside", -1);                   // depth 3
    TraceLogEx("End C", 5, trace::Outdent);
    TraceLogEx("reset", 5, trace::ResetDepth);
    auto lines = Lines("Halvard.20040305.log");
    ASSERT_EQ(lines.size(), 7u);
    // One space follows the time, then four for each level of depth. A start line is written
    // before the depth rises and an end line after it falls, so "Start C" and "End C" both stand
    // at depth 2, with 1 + 8 spaces.
    EXPECT_EQ(lines[3], "07:05:09         Start C\r");
    EXPECT_EQ(lines[4], "07:05:09             inside\r");
    EXPECT_EQ(lines[5], "07:05:09         End C\r");
    // "End C" left the depth at 2, yet this line has no indent: the reset takes effect before the
    // line is written.
    EXPECT_EQ(lines[6], "07:05:09 reset\r");
}

TEST_F(TraceTest, MidnightStartsANewFileAndKeepsTheDepth) {
    SetTraceLevel(5);
    clock.Set(platform::DaySerialFromCivil(2004, 12, 31), 86399.9);
    TraceLogEx("Start Late", 5, trace::Indent);
    // 86399.9 + 0.2 passes midnight, and the year changes with it, so day, month and year in the
    // file name all have to be renewed.
    clock.Advance(0.2);
    TraceLogEx("End Late", 5, trace::Outdent);
    EXPECT_EQ(Lines("Halvard.20041231.log"), std::vector<std::string>{"23:59:59 Start Late\r"});
    EXPECT_EQ(Lines("Halvard.20050101.log"), std::vector<std::string>{"00:00:00 End Late\r"});
}

TEST_F(TraceTest, UnwritableFolderLosesTheLineOnly) {
    SetTraceLevel(5);
    setenv("CORVANE_TRACE_DIR", "/proc/no-such-folder", 1);
    TraceLogEx("Start A", 5, trace::Indent);
    // The depth rises although the line could not be written. Otherwise a later end line would
    // take away a level that was not counted.
    EXPECT_EQ(TraceDepth(), 1);
}

// A line that does not fit whole on a full disk is lost whole: the next one starts its own line.
TEST_F(TraceTest, ALineThatDoesNotFitLeavesNoPiece) {
    SetTraceLevel(5);
    TraceLog("before", 5);
    {
        // Leaves room for 10 more bytes. The time and its space take 9 of them, so a plain write
        // would leave the stamp and one letter behind.
        test::FileSizeLimit full(test::ReadFile(dir.file("Halvard.20040305.log")).size() + 10);
        ASSERT_TRUE(full.ok());
        TraceLog("a line longer than the room left", 5);
    }
    // The size limit ended with the block above, so this line can be written again.
    TraceLog("after", 5);
    EXPECT_EQ(Lines("Halvard.20040305.log"),
              (std::vector<std::string>{"07:05:09 before\r", "07:05:09 after\r"}));
}

}  // namespace
}  // namespace corvane
