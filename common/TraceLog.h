// The diagnostic trace log: levelled lines, indented by open "Start" entries, one file per day.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace corvane {

// Indent actions.
namespace trace {
inline constexpr int32_t None = 0;
inline constexpr int32_t Indent = 1;      // after the line: depth + 1
inline constexpr int32_t Outdent = 2;     // before the line: depth - 1, not below 0
inline constexpr int32_t ResetDepth = 3;  // before the line: depth 0
}  // namespace trace

// 0 = off (default); -1 = everything; n > 0 = messages of level <= n (level -1 counts as 5).
void SetTraceLevel(int32_t level);
int32_t TraceLevel();
int32_t TraceDepth();
// The file stem; defaults to the executable's name.
void SetTraceStem(const std::string& stem);
// Resets depth to 0 (tests and program start).
void ResetTraceDepth();

void TraceLog(const std::string& message, int32_t level);
void TraceLogEx(const std::string& message, int32_t level, int32_t indentAction);
void TraceLogWrite(const std::string& message, int32_t level, int32_t indentAction,
                   const std::string& extra);

// The trace file for a clock reading: <trace folder>/<stem>.yyyymmdd.log.
std::string TraceFileName(const platform::ClockReading& at);

}  // namespace corvane
