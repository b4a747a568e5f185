// The rules by which the line poller and the serial receive handler turn levels into line states
// and line states into levels: input state, change report, output decision with pulses and
// flashing, output level, and the flash phase.
#pragma once

#include <cstdint>

namespace corvane {

// The state of an input from its electrical level: on at the high level, inverted when the line
// is active-low (any nonzero PortActiveLow).
bool InputState(bool levelHigh, int16_t portActiveLow);

// Takes an input's level into the line's State; when that differs from LastState, sets LastState
// and tells every log (LastState first, so that a failing log is not told again at every poll
// and the logs before it write no second mark). A log's failure is shown to the user.
void TakeInputLevel(int16_t unit, int16_t line, bool levelHigh);

// Whether an output line is driven on in this cycle: off when its State is off; with Heartbeat
// on exactly in the flash phase; otherwise on unless a pulse is pending whose end has come, in
// which case the pulse is ended (SetHardwareLine action 0, which tells the logs) and the line is
// off.
bool OutputLineOn(int16_t unit, int16_t line, bool flashPhase);

// The electrical level of an output: high when on and not active-low, or off and active-low.
bool OutputLevelHigh(bool on, int16_t portActiveLow);

// The flash phase of a time of day in seconds: with t the hundredths of the second (0 to 99,
// rounded halves to even), on for t < 12.5, 25..37.5, 50..62.5 and 75..87.5: four flashes a
// second.
bool FlashPhaseAt(double secondsOfDay);

// Tells every log of a changed line, showing a log's failure to the user instead of passing it
// on, so that the other lines and units are still served.
void TellLogsOfLine(int16_t unit, int16_t line);

}  // namespace corvane
