// Segment timing: the segment after and the segment holding any moment, across hours and days.
#include <gtest/gtest.h>

#include "common/Corvane_API.h"
#include "logengine/SegmentTiming.h"
#include "platform/vberr.h"
#include "tests/support/raised.h"

namespace corvane {
namespace {

// Checks the two lookups that cut a day into recording segments: one gives the segment that starts
// after a moment, the other the segment that holds it. Two tables drive parameterised tests of the
// start, the preparation time, the position and the file base name. A count of zero segments per
// hour must raise a division error from both. The last test feeds each start back in as the next
// moment, so an error at one boundary shows in the steps that follow.
constexpr int32_t kDay = 45000;

// A segment lasts 3600 / segmentsPerHour seconds. With 4 an hour and moment 3700 the next boundary
// is 4500, prepared 15 seconds ahead at 4485; it lies 900 seconds into hour 1, which makes it
// segment 2, the AB of the base name.
struct TimingCase {
    const char* name;
    int16_t segmentsPerHour;
    float moment;  // seconds of day kDay
    int32_t startDay;
    float startSecs;
    int32_t prepareDay;
    float prepareSecs;
    int16_t hour;
    int16_t segment;
    const char* baseName;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure
// instead of the bytes of the struct.
void PrintTo(const TimingCase& c, std::ostream* os) {
    *os << c.name;
}

class NextSegment : public testing::TestWithParam<TimingCase> {};

TEST_P(NextSegment, StartsAtTheFirstBoundaryAfterTheMoment) {
    const TimingCase& c = GetParam();
    const SegmentTiming t = NextSegmentAfter(clsDate(kDay, c.moment), c.segmentsPerHour);
    EXPECT_EQ(t.start.lDate, c.startDay);
    EXPECT_FLOAT_EQ(t.start.fTime, c.startSecs);
    EXPECT_EQ(t.prepare.lDate, c.prepareDay);
    EXPECT_FLOAT_EQ(t.prepare.fTime, c.prepareSecs);
    EXPECT_EQ(t.position.DaySerial, c.startDay);
    EXPECT_EQ(t.position.HourNumber, c.hour);
    EXPECT_EQ(t.position.SegmentNo, c.segment);
    EXPECT_EQ(LogInfoToBaseName(t.position, false), c.baseName);
}

// Start and preparation can fall on different days: 86390 leads to second 0 of the next day,
// prepared at 86385 of kDay. The preparation time can also lie before the moment, as 39555 does
// for 39569.
INSTANTIATE_TEST_SUITE_P(
    Table, NextSegment,
    testing::Values(
        TimingCase{"four_mid_segment", 4, 3700, kDay, 4500, kDay, 4485, 1, 2, "4500001AB"},
        TimingCase{"four_on_boundary", 4, 4500, kDay, 5400, kDay, 5385, 1, 3, "4500001AC"},
        TimingCase{"four_last_of_hour", 4, 7199, kDay, 7200, kDay, 7185, 2, 1, "4500002AA"},
        TimingCase{"sixty_midnight", 60, 0, kDay, 60, kDay, 45, 0, 2, "4500000AB"},
        TimingCase{"sixty_day_rollover", 60, 86390, kDay + 1, 0, kDay, 86385, 0, 1, "4500100AA"},
        TimingCase{"one_at_half_past_eleven", 1, 84600, kDay + 1, 0, kDay, 86385, 0, 1,
                   "4500100AA"},
        TimingCase{"one_early_morning", 1, 10, kDay, 3600, kDay, 3585, 1, 1, "4500001AA"},
        TimingCase{"hundred_twenty_next_hour", 120, 39585, kDay, 39600, kDay, 39585, 11, 1,
                   "4500011AA"},
        TimingCase{"hundred_twenty_last_segment", 120, 39569, kDay, 39570, kDay, 39555, 10, 120,
                   "4500010EP"},
        TimingCase{"hundred_twenty_day_end", 120, 86399.5f, kDay + 1, 0, kDay, 86385, 0, 1,
                   "4500100AA"}),
    [](const testing::TestParamInfo<TimingCase>& info) { return std::string(info.param.name); });

struct HoldingCase {
    const char* name;
    int16_t segmentsPerHour;
    float moment;  // seconds of day kDay
    float startSecs;
    const char* baseName;
};

void PrintTo(const HoldingCase& c, std::ostream* os) {
    *os << c.name;
}

class SegmentHoldingMoment : public testing::TestWithParam<HoldingCase> {};

TEST_P(SegmentHoldingMoment, StartsAtTheLastBoundaryAtOrBeforeTheMoment) {
    const HoldingCase& c = GetParam();
    const SegmentTiming t = SegmentHolding(clsDate(kDay, c.moment), c.segmentsPerHour);
    EXPECT_EQ(t.start.lDate, kDay);
    EXPECT_FLOAT_EQ(t.start.fTime, c.startSecs);
    // For a start at midnight the lead reaches into the day before, so the expected time comes
    // from date arithmetic and not from the table.
    EXPECT_TRUE(t.prepare.IsSameAs(t.start.RemoveSecsFromDate(kSegmentPrepareLeadSecs)));
    EXPECT_EQ(LogInfoToBaseName(t.position, false), c.baseName);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SegmentHoldingMoment,
    testing::Values(HoldingCase{"on_a_boundary", 120, 39600, 39600, "4500011AA"},
                    HoldingCase{"within_a_segment", 120, 39647, 39630, "4500011AB"},
                    HoldingCase{"last_of_the_hour", 60, 39599, 39540, "4500010CH"},
                    HoldingCase{"after_midnight", 4, 10, 0, "4500000AA"},
                    HoldingCase{"last_of_the_day", 120, 86399.5f, 86370, "4500023EP"}),
    [](const testing::TestParamInfo<HoldingCase>& info) { return std::string(info.param.name); });

TEST(NextSegmentErrors, NoSegmentsPerHourIsADivisionByZero) {
    EXPECT_EQ(test::ErrorNumberOf([] { NextSegmentAfter(clsDate(kDay, 100), 0); }),
              vberr::DivisionByZero);
    EXPECT_EQ(test::ErrorNumberOf([] { SegmentHolding(clsDate(kDay, 100), 0); }),
              vberr::DivisionByZero);
}

TEST(NextSegmentWalk, EverySegmentOfADayFollowsTheOneBefore) {
    // Walking from each start to the next covers the day once, in order, for every offered count.
    for (int16_t n : {1, 2, 4, 6, 12, 30, 60, 120}) {
        clsDate at(kDay, 0);
        // The walk begins on the boundary of segment 1, so the first answer is segment 2. With one
        // segment an hour that exceeds the count at once and becomes segment 1 of hour 1.
        int16_t expectedSegment = 2;
        int16_t expectedHour = 0;
        for (int i = 0; i < 24 * n; ++i) {
            const SegmentTiming t = NextSegmentAfter(at, n);
            if (expectedSegment > n) {
                expectedSegment = 1;
                ++expectedHour;
            }
            // The last step reaches midnight, where the day moves on and the hour is 0 again, not
            // 24.
            if (i == 24 * n - 1) {
                EXPECT_EQ(t.position.DaySerial, kDay + 1) << n;
                EXPECT_EQ(t.position.HourNumber, 0) << n;
                EXPECT_EQ(t.position.SegmentNo, 1) << n;
            } else {
                ASSERT_EQ(t.position.HourNumber, expectedHour) << n << " step " << i;
                ASSERT_EQ(t.position.SegmentNo, expectedSegment) << n << " step " << i;
            }
            at = t.start;
            ++expectedSegment;
        }
    }
}

}  // namespace
}  // namespace corvane
