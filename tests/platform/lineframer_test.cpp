// Tests of the line framing of received bytes: lines across reads, the bounds, the turn allowance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/lineframer.h"

namespace corvane {
namespace {

using platform::LineFramer;
using platform::LineLimits;

constexpr LineLimits kSmall{'\r', 5, 12, 6};

// Every line the framer hands out in one turn.
std::vector<std::string> Turn(LineFramer& framer) {
    std::vector<std::string> lines;
    framer.BeginTurn();
    std::string line;
    while (framer.Next(line)) {
        lines.push_back(line);
    }
    return lines;
}

TEST(LineFramer, LinesAcrossReadsAndTheBounds) {
    struct Case {
        std::vector<std::string> reads;
        std::vector<std::string> lines;  // handed out over as many turns as it takes
        std::string unfinished;
        bool overflowed;
    };
    const Case cases[] = {
        {{"ab", "c\rd", "e\r\rf"}, {"abc", "de", ""}, "f", false},
        {{"12345\r"}, {"12345"}, "", false},
        {{"123456\r"}, {}, "", true},             // a whole line longer than the limit
        {{"12", "3456"}, {}, "", true},           // the unfinished line outgrows the limit
        {{"1\r2\r3\r4\r5\r6\r7"}, {}, "", true},  // more than may wait, in short lines
        // What was handled between the reads no longer counts.
        {{"1\r2\r3\r4\r5\r", "6\r7\r8\r9\r"},
         {"1", "2", "3", "4", "5", "6", "7", "8", "9"},
         "",
         false},
    };
    for (const Case& c : cases) {
        LineFramer framer(kSmall);
        std::vector<std::string> lines;
        for (const std::string& read : c.reads) {
            framer.Append(read);
            for (std::vector<std::string> turn; !(turn = Turn(framer)).empty();) {
                lines.insert(lines.end(), turn.begin(), turn.end());
            }
        }
        EXPECT_EQ(framer.Overflowed(), c.overflowed) << c.reads.back();
        if (!c.overflowed) {
            EXPECT_EQ(lines, c.lines) << c.reads.back();
            EXPECT_EQ(framer.Unfinished(), c.unfinished) << c.reads.back();
        }
    }
}

TEST(LineFramer, ATurnHandsOutLinesUpToItsAllowanceAndKeepsTheRest) {
    LineFramer framer(kSmall);
    framer.Append("ab\rcd\ref\rg");  // 3 bytes a line: two lines fill a turn of 6
    EXPECT_EQ(Turn(framer), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_TRUE(framer.HasLine());
    EXPECT_EQ(framer.Waiting(), 4u);
    // A read between turns joins what waits; the handed-out lines are not counted again.
    framer.Append("h\r");
    EXPECT_FALSE(framer.Overflowed());
    EXPECT_EQ(Turn(framer), (std::vector<std::string>{"ef", "gh"}));
    EXPECT_FALSE(framer.HasLine());
    EXPECT_EQ(framer.Waiting(), 0u);
    // A line longer than the allowance still goes out whole, alone in its turn.
    framer.Append("wxyz\r1\r");
    framer.BeginTurn();
    std::string line;
    ASSERT_TRUE(framer.Next(line));
    EXPECT_EQ(line, "wxyz");
    EXPECT_TRUE(framer.Next(line));  // 5 of 6 used: one more line starts in the turn
    EXPECT_EQ(line, "1");
    EXPECT_FALSE(framer.Next(line));
}

}  // namespace
}  // namespace corvane
