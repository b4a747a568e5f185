// The rules of silence detection on their own: the level scale, thresholds, the values each
// configuration watches, codes and history texts, mark times and the choice of alarm lines.
#include <gtest/gtest.h>

#include "logengine/SilenceRules.h"

namespace corvane {
namespace {

// Table-driven checks of the free functions that silence detection is built from, called directly,
// with no log, clock or hardware behind them. A level is first turned into a meter value, that
// value is held against a threshold, and the channel setup decides which values count. Later tests
// cover what follows from a silence: its code and text, its time within an hour and the output
// line it switches. The tests share no state, so their order does not matter; AlarmIds folds a
// unit and a line into one number for the last two.
TEST(SilenceRules, LevelsOnTheMeterScale) {
    // The expected values follow log10(level) / 2: level 100 gives 2 / 2 = 1.0 and level 50 gives
    // 1.69897 / 2 = 0.849485. Zero and negative levels have no logarithm and must come out as 0.0.
    const std::pair<int16_t, double> cases[] = {{100, 1.0}, {10, 0.5}, {1, 0.0},
                                                {0, 0.0},   {-3, 0.0}, {50, 0.849485}};
    for (auto [level, vu] : cases) {
        EXPECT_NEAR(LevelToVU(level), vu, 1e-6) << level;
    }
}

// The threshold is a percentage of the meter value, not of the raw level. With threshold 50, level
// 9 gives 0.477 and is silent, while level 10 gives exactly 0.5 and is not, because reaching the
// threshold already counts as sound. Threshold 0 therefore finds no silence even at level 0.
TEST(SilenceRules, ThresholdsOnTheLevelScale) {
    const struct {
        int16_t threshold;
        int16_t level;
        bool silence;
    } cases[] = {{5, 0, true},    {5, 1, true},  {5, 2, false},   {50, 9, true},
                 {50, 10, false}, {0, 0, false}, {100, 99, true}, {100, 100, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsBelowSilenceThreshold(LevelToVU(c.level), c.threshold), c.silence)
            << "threshold " << c.threshold << " level " << c.level;
    }
}

// With two channels and no separate detection, one watch runs on the lower value, here 0.25 of
// 0.75 and 0.25. A single channel follows its mode instead: mode 1 watches the right value, modes
// 0 and 2 the left, and use2 makes no difference. Channel counts 0 and 3 watch nothing.
TEST(SilenceRules, WhatEachConfigurationWatches) {
    const struct {
        int16_t channels;
        bool use2;
        int16_t mode;
        bool left, right, combined;
        double leftValue;
    } cases[] = {
        {2, false, 0, true, false, true, 0.25},   {2, false, 2, true, false, true, 0.25},
        {2, true, 2, true, true, false, 0.75},    {1, false, 0, true, false, false, 0.75},
        {1, true, 0, true, false, false, 0.75},   {1, false, 1, false, true, false, 0.75},
        {1, true, 1, false, true, false, 0.75},   {1, false, 2, true, false, true, 0.75},
        {0, false, 0, false, false, false, 0.75}, {3, true, 2, false, false, false, 0.75},
    };
    for (const auto& c : cases) {
        const SilenceWatch w = WatchedSilenceValues(c.channels, c.use2, c.mode, 0.75, 0.25);
        const std::string name =
            std::to_string(c.channels) + (c.use2 ? " two " : " one ") + std::to_string(c.mode);
        EXPECT_EQ(w.left, c.left) << name;
        EXPECT_EQ(w.right, c.right) << name;
        EXPECT_EQ(w.combined, c.combined) << name;
        // Exact comparison is sound here because 0.75 and 0.25 have exact binary forms and are
        // passed on without arithmetic.
        EXPECT_EQ(w.leftValue, c.leftValue) << name;
    }
}

// Separate detection gives each channel its own code, otherwise both share 1003. The combined flag
// drops the word "Left" from the text but leaves "Right" in place, since a combined watch runs on
// the left channel.
TEST(SilenceRules, CodesAndHistoryLines) {
    EXPECT_EQ(SilenceMarkCode(kLeftSilence, true), 1001);
    EXPECT_EQ(SilenceMarkCode(kRightSilence, true), 1002);
    EXPECT_EQ(SilenceMarkCode(kLeftSilence, false), 1003);
    EXPECT_EQ(SilenceMarkCode(kRightSilence, false), 1003);
    const struct {
        bool starts;
        int32_t channel;
        bool combined;
        int32_t markNo;
        const char* text;
    } cases[] = {
        {true, kLeftSilence, false, 4, "Start Left Silence : 4"},
        {true, kLeftSilence, true, 12, "Start Silence : 12"},
        {true, kRightSilence, false, 2, "Start Right Silence : 2"},
        {false, kLeftSilence, false, 4, "End Left Silence : 4"},
        {false, kLeftSilence, true, 0, "End Silence : 0"},
        {false, kRightSilence, true, 0, "End Right Silence : 0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SilenceHistoryLine(c.starts, c.channel, c.combined, c.markNo), c.text);
    }
}

TEST(SilenceRules, MarkTimesAreSecondsOfTheFilesHourClamped) {
    // Hour 10 starts at second 36000 of its day, so 36754.5 becomes 754.5. Times before the hour
    // become 0 and times after it 3600, and a different day is clamped the same way: second 10 of
    // day 45001 lies after the hour, not before it.
    const clsLogInfo hour{45000, 10, 5};
    const struct {
        int32_t day;
        double seconds;
        float time;
    } cases[] = {
        {45000, 36000.0, 0.0f}, {45000, 36754.5, 754.5f},  {45000, 39599.75, 3599.75f},
        {45000, 35999.0, 0.0f}, {45000, 39601.0, 3600.0f}, {45001, 10.0, 3600.0f},
        {44999, 86399.0, 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MarkSecondsOfHour(c.day, c.seconds, hour), c.time) << c.day << " " << c.seconds;
    }
    // Between midnight and the first switch of the day the current hour is still 23.
    EXPECT_EQ(MarkSecondsOfHour(45001, 5.0, clsLogInfo{45000, 23, 60}), 3600.0f);
}

// The alarm line ids of both channels of log `log`; 0 when there is none.
std::pair<int, int> AlarmIds(const std::array<AlarmLineUnit, 3>& units, int16_t log) {
    std::pair<int, int> ids{0, 0};
    for (int32_t channel : {kLeftSilence, kRightSilence}) {
        // Fresh zeros for each channel, so that a unit left over from the left channel cannot pass
        // for a result of the right one.
        int16_t unit = 0;
        int16_t line = 0;
        const bool found = ChooseSilenceAlarmLine(channel, log, units, unit, line);
        // A failed choice must leave the unit at 0, since callers may tell the outcome from either
        // value.
        EXPECT_EQ(found, unit != 0);
        (channel == kLeftSilence ? ids.first : ids.second) = found ? (unit - 1) * 100 + line : 0;
    }
    return ids;
}

TEST(SilenceRules, AlarmLinesOfLogsOneToNine) {
    const AlarmLineUnit driver{4, 16};
    const AlarmLineUnit serial{3, 8};
    const AlarmLineUnit none{0, 0};
    const struct {
        const char* name;
        std::array<AlarmLineUnit, 3> units;
        std::array<std::pair<int, int>, 9> ids;
    } cases[] = {
        {"one driver card",
         {driver, none, none},
         {{{17, 18},
           {19, 20},
           {21, 22},
           {23, 24},
           {25, 26},
           {27, 28},
           {29, 30},
           {31, 32},
           {30, 31}}}},
        {"two driver cards",
         {driver, driver, none},
         {{{17, 18},
           {19, 20},
           {21, 22},
           {23, 24},
           {25, 26},
           {27, 28},
           {29, 30},
           {31, 32},
           {117, 118}}}},
        {"one serial box",
         {serial, none, none},
         {{{1, 2}, {3, 4}, {5, 6}, {7, 8}, {6, 7}, {6, 7}, {6, 7}, {6, 7}, {6, 7}}}},
        {"a serial box, then a driver card on unit 3",
         {serial, none, driver},
         {{{1, 2},
           {3, 4},
           {5, 6},
           {7, 8},
           {217, 218},
           {219, 220},
           {221, 222},
           {223, 224},
           {225, 226}}}},
    };
    for (const auto& c : cases) {
        for (int16_t log = 1; log <= 9; ++log) {
            EXPECT_EQ(AlarmIds(c.units, log), c.ids[static_cast<size_t>(log - 1)])
                << c.name << ", log " << log;
        }
    }
    // Logs beyond the outputs of the last unit share its lines below the last.
    EXPECT_EQ(AlarmIds({driver, none, none}, 40), (std::pair<int, int>{30, 31}));
}

TEST(SilenceRules, NoAlarmLineWithoutOutputsOrWhereTheLineWouldNotExist) {
    const AlarmLineUnit joystick{5, 0};
    const AlarmLineUnit none{0, 0};
    EXPECT_EQ(AlarmIds({none, none, none}, 1), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(AlarmIds({joystick, joystick, none}, 1), (std::pair<int, int>{0, 0}));
    // A driver card that reports a single output: log 1 has it on its left channel only, and
    // the shared lines below it do not exist (they would be inputs).
    const AlarmLineUnit tiny{4, 1};
    EXPECT_EQ(AlarmIds({tiny, none, none}, 1), (std::pair<int, int>{17, 0}));
    EXPECT_EQ(AlarmIds({tiny, none, none}, 2), (std::pair<int, int>{0, 0}));
    // Outputs beyond line 100 of a unit would name lines of the next unit.
    const AlarmLineUnit wide{4, 90};
    EXPECT_EQ(AlarmIds({wide, none, none}, 42), (std::pair<int, int>{99, 100}));
    EXPECT_EQ(AlarmIds({wide, none, none}, 43), (std::pair<int, int>{0, 0}));
}

}  // namespace
}  // namespace corvane
