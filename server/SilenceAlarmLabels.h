// The labels a log window gives the I/O output lines that carry its log's silence alarm, so that
// the hardware manager shows which log uses which output, and the notice for an alarm without one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvane {

inline constexpr const char* kSilenceNoticeTitle = "Corvane Server Configuration Error";
inline constexpr const char* kSilenceNoticeText =
    "This server is configured to raise an alarm when silence is detected.  However, no hardware "
    "cards have been configured and so it was not able to comply.";

// A description to write into line `line` of unit `unit`.
struct SilenceLineLabel {
    int16_t unit = 0;
    int16_t line = 0;
    std::string description;
    bool operator==(const SilenceLineLabel&) const = default;
};

struct SilenceLabelPlan {
    std::vector<SilenceLineLabel> labels;  // in writing order
    int32_t missingLines = 0;              // alarm channels without a line: one notice each
};

// The log's answer for an alarm channel (0 left, 1 right, 2 combined): unit 1-3 and line 1-100,
// or 0 for either when it has none.
using SilenceLineLookup = std::function<void(int32_t channel, int16_t& unit, int16_t& line)>;
// True when the line is an output line.
using OutputLineTest = std::function<bool(int16_t unit, int16_t line)>;

// Per channel: "SA Log <n>: Left" and "SA Log <n>: Right". Combined: "SA Log <n>: Combined", and
// "SA Log <n>: Not in Use" on the unit's next line when that line is an output, so that an input
// line keeps the name it was given. Writes nothing; traces the steps at level 5.
SilenceLabelPlan PlanSilenceAlarmLabels(bool use2Channel, int16_t logNum,
                                        const SilenceLineLookup& lineOf,
                                        const OutputLineTest& isOutput);

}  // namespace corvane
