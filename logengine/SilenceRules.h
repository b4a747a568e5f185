// The rules of a log's silence detection and silence alarm lines, apart from the log that keeps
// their state: level scale, watched values, mark codes and texts, mark times, alarm line choice.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/clsLogInfo.h"

namespace corvane {

// A capture peak level (0 to 100) on the level meters' scale of 0.0 to 1.0:
// ln(level) / ln(100), and 0 for levels of 1 and below.
double LevelToVU(int16_t level);

// A value is silence while value x 100 is less than the threshold (0 to 100).
bool IsBelowSilenceThreshold(double value, int16_t threshold);

// What the silence rules of a report watch, for `channels` recorded channels, per-channel
// detection `use2Channel` and the stream's channel mode (0 left, 1 right, 2 both).
struct SilenceWatch {
    bool left = false;      // the left rules watch `leftValue`
    bool right = false;     // the right rules watch the right value
    bool combined = false;  // the left rules stand for the input as a whole
    double leftValue = 0.0;
};
SilenceWatch WatchedSilenceValues(int16_t channels, bool use2Channel, int16_t channelMode,
                                  double left, double right);

// Silence channels: 0 the left rules (left or combined), 1 the right rules.
inline constexpr int32_t kLeftSilence = 0;
inline constexpr int32_t kRightSilence = 1;

// 1001 / 1002 with per-channel detection, else 1003.
int16_t SilenceMarkCode(int32_t channel, bool use2Channel);
// "Start Left Silence : 4", "End Silence : 0", "Start Right Silence : 2", ...
std::string SilenceHistoryLine(bool starts, int32_t channel, bool combined, int32_t markNo);

// The seconds of a moment (day, seconds of the day) from the start of the hour of `hour`,
// clamped to 0..3600: the time base of every mark in that hour's marks file.
float MarkSecondsOfHour(int32_t day, double seconds, const clsLogInfo& hour);

// One I/O unit as the alarm line choice sees it.
struct AlarmLineUnit {
    int32_t cardType = 0;
    int16_t outputs = 0;
};

// The output line that carries the silence alarm of `channel` of log `logNum`: log n takes the
// (2n - 1)-th and 2n-th output line of the system, counted over the units in order; logs beyond
// the outputs share the two lines below the last output of the last unit with outputs. The lines
// of a driver card's unit are its lines 17 and up. False (unit and line unchanged) when no unit
// has outputs or the chosen line does not exist.
bool ChooseSilenceAlarmLine(int32_t channel, int16_t logNum,
                            const std::array<AlarmLineUnit, 3>& units, int16_t& unit,
                            int16_t& line);

}  // namespace corvane
