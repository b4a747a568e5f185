// The silence-alarm line labels of a log.
#include "server/SilenceAlarmLabels.h"

#include "common/TraceLog.h"
#include "hardware/HardwareAPI.h"

namespace corvane {

namespace {

// Works out which I/O lines get a description for one log's silence alarm and returns them as a
// plan, writing nothing to the hardware. PlanSilenceAlarmLabels goes through the log's channels,
// and LabelChannel looks each one up and either appends a label or counts the channel as missing.
std::string Label(int16_t logNum, const char* what) {
    return "SA Log " + std::to_string(logNum) + ": " + what;
}

// Labels the channel's line, or counts it as missing; the line found, or 0.
int16_t LabelChannel(int32_t channel, int16_t logNum, const char* what,
                     const SilenceLineLookup& lineOf, SilenceLabelPlan& plan, int16_t& unit) {
    // Both start at 0, so a lookup that leaves them untouched counts as no line.
    unit = 0;
    int16_t line = 0;
    lineOf(channel, unit, line);
    if (unit == 0 || line == 0) {
        ++plan.missingLines;
        return 0;
    }
    plan.labels.push_back({unit, line, Label(logNum, what)});
    return line;
}

}  // namespace

SilenceLabelPlan PlanSilenceAlarmLabels(bool use2Channel, int16_t logNum,
                                        const SilenceLineLookup& lineOf,
                                        const OutputLineTest& isOutput) {
    SilenceLabelPlan plan;
    int16_t unit = 0;
    if (use2Channel) {
        TraceLog("Set Left Alarm", 5);
        LabelChannel(0, logNum, "Left", lineOf, plan, unit);
        TraceLog("Set Right Alarm", 5);
        LabelChannel(1, logNum, "Right", lineOf, plan, unit);
        return plan;
    }
    TraceLog("Set Combo Alarm", 5);
    const int16_t line = LabelChannel(2, logNum, "Combined", lineOf, plan, unit);
    // The miss is already counted, and without a line there is no next one to label.
    if (line == 0) {
        return plan;
    }
    TraceLog("Set the hardware lines", 5);
    // A unit has no line 101.
    if (line < kLinesPerUnit && isOutput(unit, static_cast<int16_t>(line + 1))) {
        plan.labels.push_back({unit, static_cast<int16_t>(line + 1), Label(logNum, "Not in Use")});
    }
    return plan;
}

}  // namespace corvane
