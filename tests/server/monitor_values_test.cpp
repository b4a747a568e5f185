// The live monitor's volume curve and auto-scan interval.
#include <gtest/gtest.h>

#include "server/MonitorValues.h"

namespace corvane {
namespace {

// Checks a slider position turned into a volume, which falls by 50 for each tenfold step from 1,
// and a typed time turned into milliseconds, each at the ends of its range.
TEST(MonitorValuesTest, VolumeCurve) {
    const std::pair<int, float> cases[] = {{0, 100.0f}, {1, 100.0f}, {10, 50.0f}, {100, 0.0f}};
    for (const auto& [slider, volume] : cases) {
        EXPECT_NEAR(MonitorVolumeOf(slider), volume, 1e-4) << slider;
    }
}

TEST(MonitorValuesTest, ListenTimeToTimerInterval) {
    // 66 seconds would be 66000 ms and is held at 65535; 0.0004 seconds is 0.4 ms and gives 0.
    const std::pair<const char*, int32_t> cases[] = {
        {"5", 5000},   {" 2.5 ", 2500}, {"", 0},        {"abc", 0},    {"-3", 0},
        {"65", 65000}, {"66", 65535},   {"1e9", 65535}, {"0.0004", 0},
    };
    for (const auto& [text, ms] : cases) {
        EXPECT_EQ(ListenIntervalMs(text), ms) << text;
    }
}

}  // namespace
}  // namespace corvane
