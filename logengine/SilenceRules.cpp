// The rules of silence detection and of the silence alarm lines.
#include "logengine/SilenceRules.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Turns capture levels and stream settings into silence decisions, mark data and alarm lines; no
// function here keeps state between calls. A peak level goes through LevelToVU,
// WatchedSilenceValues picks which values count, and IsBelowSilenceThreshold compares one value
// with the threshold. For a silence so found, the other functions give the mark's code, text and
// time, and the I/O unit and line that signal it.
constexpr int32_t kDriverCardType = 4;
constexpr int16_t kDriverCardFirstOutput = 16;  // its outputs are lines 17 to 32
constexpr int16_t kLinesPerUnit = 100;

}  // namespace

double LevelToVU(int16_t level) {
    if (level <= 0) {
        return 0.0;
    }
    // Level 10 gives 0.5 and level 100 gives 1.0.
    const double value = std::log(static_cast<double>(level)) / std::log(100.0);
    return value > 0.0 ? value : 0.0;
}

bool IsBelowSilenceThreshold(double value, int16_t threshold) {
    // The comparison is strict: a value of 0.5 is not silence at threshold 50, and at threshold 0
    // even 0.0 is not.
    return value * 100.0 < static_cast<double>(threshold);
}

SilenceWatch WatchedSilenceValues(int16_t channels, bool use2Channel, int16_t channelMode,
                                  double left, double right) {
    SilenceWatch watch;
    watch.leftValue = left;
    if (channels == 2) {
        if (use2Channel) {
            watch.left = true;
            watch.right = true;
        } else {
            watch.left = true;
            watch.combined = true;
            // The quieter channel decides: 0.2 and 0.7 are watched as 0.2.
            watch.leftValue = std::min(left, right);
        }
    } else if (channels == 1) {
        // One channel in mode 2 runs under the left rules but counts as combined. Other modes or
        // channel counts watch nothing.
        watch.left = channelMode == 0 || channelMode == 2;
        watch.right = channelMode == 1;
        watch.combined = channelMode == 2;
    }
    return watch;
}

int16_t SilenceMarkCode(int32_t channel, bool use2Channel) {
    if (!use2Channel) {
        return 1003;
    }
    return channel == kRightSilence ? 1002 : 1001;
}

std::string SilenceHistoryLine(bool starts, int32_t channel, bool combined, int32_t markNo) {
    std::string text = starts ? "Start " : "End ";
    if (channel == kRightSilence) {
        text += "Right Silence : ";
    } else {
        text += combined ? "Silence : " : "Left Silence : ";
    }
    return text + std::to_string(markNo);
}

float MarkSecondsOfHour(int32_t day, double seconds, const clsLogInfo& hour) {
    const double fromHour =
        (static_cast<double>(day) - hour.DaySerial) * 86400.0 + seconds - hour.HourNumber * 3600.0;
    // Five seconds past midnight is second 3605 of the previous day's hour 23 and is held at 3600.
    return static_cast<float>(std::clamp(fromHour, 0.0, 3600.0));
}

bool ChooseSilenceAlarmLine(int32_t channel, int16_t logNum,
                            const std::array<AlarmLineUnit, 3>& units, int16_t& unit,
                            int16_t& line) {
    const int32_t k = channel == kRightSilence ? 2 * logNum : 2 * logNum - 1;
    int16_t chosenUnit = 0;
    int32_t chosenLine = 0;
    int16_t lastWithOutputs = 0;
    int32_t first = 1;
    for (int16_t u = 1; u <= 3; ++u) {
        const int16_t outputs = units[static_cast<size_t>(u - 1)].outputs;
        if (outputs <= 0) {
            continue;
        }
        lastWithOutputs = u;
        if (chosenUnit == 0 && k >= first && k < first + outputs) {
            chosenUnit = u;
            chosenLine = k - first + 1;
        }
        first += outputs;
    }
    if (lastWithOutputs == 0) {
        return false;
    }
    if (chosenUnit == 0) {
        chosenUnit = lastWithOutputs;
        const int16_t outputs = units[static_cast<size_t>(chosenUnit - 1)].outputs;
        // On a last unit with 8 outputs the shared lines are 7 (right) and 6 (left).
        chosenLine = channel == kRightSilence ? outputs - 1 : outputs - 2;
    }
    // A unit with fewer than three outputs has no lines below its last for the shared choice.
    if (chosenLine < 1) {
        return false;
    }
    if (units[static_cast<size_t>(chosenUnit - 1)].cardType == kDriverCardType) {
        chosenLine += kDriverCardFirstOutput;
    }
    // A line beyond the unit's 100 would name a line of the next unit.
    if (chosenLine > kLinesPerUnit) {
        return false;
    }
    unit = chosenUnit;
    line = static_cast<int16_t>(chosenLine);
    return true;
}

}  // namespace corvane
