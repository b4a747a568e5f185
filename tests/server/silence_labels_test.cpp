// Silence-alarm line labels by channel setting, and the hardware strip's segment boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "server/HardwareStrip.h"
#include "server/SilenceAlarmLabels.h"
#include "tests/support/raised.h"

namespace corvane {
namespace {

using Line = std::pair<int16_t, int16_t>;

// PlanSilenceAlarmLabels reaches the hardware through two callbacks, so the table can stand in for
// the line settings and for the input or output direction of a line. A case checks the labels in
// order, the count of missing lines and the channels that were looked up.
TEST(SilenceLabelTest, LabelsByChannelSetting) {
    struct Case {
        const char* name;
        bool use2Channel;
        int16_t logNum;
        std::map<int32_t, Line> lines;  // channel -> (unit, line); missing = none
        std::vector<Line> inputs;       // input lines; every other line is an output
        std::vector<SilenceLineLabel> labels;
        // Counts lookups that gave no usable line: two can fail with the per-channel setting, one
        // with the combined setting.
        int32_t missing;
    };
    const std::vector<Case> cases = {
        {"per channel",
         true,
         1,
         {{0, {2, 3}}, {1, {2, 4}}},
         {},
         {{2, 3, "SA Log 1: Left"}, {2, 4, "SA Log 1: Right"}},
         0},
        {"per channel, no lines at all", true, 1, {}, {}, {}, 2},
        {"per channel, right missing", true, 3, {{0, {1, 20}}}, {}, {{1, 20, "SA Log 3: Left"}}, 1},
        {"per channel, unit without line", true, 1, {{0, {1, 0}}, {1, {0, 5}}}, {}, {}, 2},
        {"combined",
         false,
         2,
         {{2, {1, 5}}},
         {},
         {{1, 5, "SA Log 2: Combined"}, {1, 6, "SA Log 2: Not in Use"}},
         0},
        {"combined, next line an input keeps its name",
         false,
         4,
         {{2, {1, 8}}},
         {{1, 9}},
         {{1, 8, "SA Log 4: Combined"}},
         0},
        {"combined on the unit's last line",
         false,
         12,
         {{2, {3, 100}}},
         {},
         {{3, 100, "SA Log 12: Combined"}},
         0},
        {"combined, none", false, 1, {}, {}, {}, 1},
        // The combined setting asks only for channel 2.
        {"combined ignores channel lines", false, 1, {{0, {1, 1}}, {1, {1, 2}}}, {}, {}, 1},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> asked;
        const SilenceLabelPlan plan = PlanSilenceAlarmLabels(
            c.use2Channel, c.logNum,
            [&](int32_t channel, int16_t& unit, int16_t& line) {
                // Recorded so that the order and number of lookups can be compared below.
                asked.push_back(channel);
                auto it = c.lines.find(channel);
                // On a miss the references stay untouched, so the result then depends on what the
                // planner put in them before the call.
                if (it != c.lines.end()) {
                    unit = it->second.first;
                    line = it->second.second;
                }
            },
            [&](int16_t unit, int16_t line) {
                return std::find(c.inputs.begin(), c.inputs.end(), Line{unit, line}) ==
                       c.inputs.end();
            });
        EXPECT_EQ(plan.labels, c.labels) << c.name;
        EXPECT_EQ(plan.missingLines, c.missing) << c.name;
        const std::vector<int32_t> channels =
            c.use2Channel ? std::vector<int32_t>{0, 1} : std::vector<int32_t>{2};
        EXPECT_EQ(asked, channels) << c.name;
    }
}

// The segment width is rounded to a whole number before it is multiplied: segment 3 of 1000 / 3
// starts at 3 * 333 = 999 and ends at 4 * 333 = 1332. Heights of 344.5 and 345.5 become 344 and
// 346, and a segment that is off gets colour 0.
TEST(HardwareStripTest, SegmentBoxes) {
    struct Case {
        int16_t segment, lines;
        float width, height;
        bool on;
        TwipsFill box;
    };
    const std::vector<Case> cases = {
        {2, 4, 1000.0f, 345.0f, true, {500, 0, 750, 345, 0x1234}},
        {0, 4, 1000.0f, 345.0f, false, {0, 0, 250, 345, 0}},
        {0, 1, 5355.0f, 345.0f, true, {0, 0, 5355, 345, 0x1234}},
        // 1000 / 8 = 125; 1000 / 3 = 333.3 -> 333; 1000 / 16 = 62.5 -> 62 (halves to even).
        {3, 3, 1000.0f, 344.5f, true, {999, 0, 1332, 344, 0x1234}},
        {1, 16, 1000.0f, 345.5f, true, {62, 0, 124, 346, 0x1234}},
    };
    for (const Case& c : cases) {
        const auto box = LineSegmentBox(c.segment, c.lines, c.width, c.height, 0x1234, c.on);
        ASSERT_TRUE(box) << c.segment << "/" << c.lines;
        EXPECT_EQ(*box, c.box) << c.segment << "/" << c.lines;
    }
    // With a count of zero there is nothing to divide the width by, and the result is empty
    // instead of a raised error.
    EXPECT_FALSE(LineSegmentBox(0, 0, 1000.0f, 345.0f, 0x1234, true));
    // Beyond 16 bits: a segment far along the strip, or a strip too wide for its count.
    EXPECT_EQ(test::ErrorNumberOf([] { LineSegmentBox(300, 1, 5355.0f, 345.0f, 1, true); }),
              vberr::Overflow);
    // One line makes the segment the full 40000 wide, above the signed 16-bit limit of 32767, so
    // even segment 0 overflows.
    EXPECT_EQ(test::ErrorNumberOf([] { LineSegmentBox(0, 1, 40000.0f, 345.0f, 1, true); }),
              vberr::Overflow);
}

}  // namespace
}  // namespace corvane
