// Trace log writer.
#include "common/TraceLog.h"

#include <cstdio>

#include "platform/appinfo.h"
#include "platform/filetree.h"
#include "platform/folders.h"
#include "platform/vbstr.h"

namespace corvane {

namespace {
// Appends time-stamped, indented lines to a log file named after the day. TraceLog and TraceLogEx
// hand over to TraceLogWrite, which filters by level, adjusts the depth, builds the line and
// appends it to the file TraceFileName gives. Level, depth and stem are shared by the whole
// process through State, so one caller's indent shifts the lines of the others.
struct TraceState {
    int32_t level = 0;
    int32_t depth = 0;
    std::string stem;
};

// Created at first use, so tracing also works from initialisers that run before main.
TraceState& State() {
    static TraceState state;
    return state;
}

std::string Stem() {
    const std::string& stem = State().stem;
    return stem.empty() ? platform::App().exeStem : stem;
}

std::string TimeText(const platform::ClockReading& at) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", at.Hour(), at.Minute(), at.Second());
    return buf;
}

}  // namespace

void SetTraceLevel(int32_t level) {
    State().level = level;
}
int32_t TraceLevel() {
    return State().level;
}
int32_t TraceDepth() {
    return State().depth;
}
void SetTraceStem(const std::string& stem) {
    State().stem = stem;
}
void ResetTraceDepth() {
    State().depth = 0;
}

void TraceLog(const std::string& message, int32_t level) {
    TraceLogWrite(message, level, trace::None, {});
}

void TraceLogEx(const std::string& message, int32_t level, int32_t indentAction) {
    TraceLogWrite(message, level, indentAction, {});
}

std::string TraceFileName(const platform::ClockReading& at) {
    const platform::CivilDate date = platform::CivilFromDaySerial(at.day);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", date.year, date.month, date.day);
    return platform::JoinPath(platform::TraceFolder(), Stem() + "." + buf + ".log");
}

void TraceLogWrite(const std::string& message, int32_t level, int32_t indentAction,
                   const std::string& extra) {
    TraceState& st = State();
    if (st.level == 0) {
        return;
    }
    // A message of level -1 is written at setting 5 and dropped at 4. Dropped messages leave
    // before the depth changes, so an Indent and its Outdent need levels that pass or fail
    // together.
    if (st.level != -1 && (level == -1 ? 5 : level) > st.level) {
        return;
    }
    if (indentAction == trace::Outdent) {
        st.depth = st.depth > 0 ? st.depth - 1 : 0;
    } else if (indentAction == trace::ResetDepth) {
        st.depth = 0;
    }
    // One reading serves both the time and the file name, so a line written around midnight lands
    // in the file of its own date.
    const platform::ClockReading at = platform::Now();
    std::string line = TimeText(at) + " ";
    if (!extra.empty()) {
        line += extra + " ";
    }
    line += std::string(static_cast<size_t>(st.depth) * 4, ' ') + message + "\r\n";
    try {
        // One write per line, so lines of concurrent writers never interleave; a line that does
        // not fit whole is not left torn.
        [[maybe_unused]] const int err = platform::AppendToFile(TraceFileName(at), line, 0640);
    } catch (...) {
        // The trace never fails its caller: a missing or read-only folder only loses the line.
    }
    if (indentAction == trace::Indent) {
        ++st.depth;
    }
}

}  // namespace corvane
