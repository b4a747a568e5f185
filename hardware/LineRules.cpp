// The input, change, output and flash rules of the I/O lines.
#include "hardware/LineRules.h"

#include <cmath>
#include <string>

#include "common/TimeRecord.h"
#include "common/clsQVErr.h"
#include "hardware/HardwareAPI.h"
#include "platform/rounding.h"
#include "platform/vberr.h"

namespace corvane {

namespace {

void ReportLogFailure(int16_t unit, int16_t line, const VBError& e) {
    clsQVErr err;
    err.LoadFromErr(e);
    ReportError("passing the change of line " + std::to_string(line) + " of I/O unit " +
                    std::to_string(unit) + " to the logs",
                err, false);
}

}  // namespace

bool InputState(bool levelHigh, int16_t portActiveLow) {
    return portActiveLow != 0 ? !levelHigh : levelHigh;
}

void TakeInputLevel(int16_t unit, int16_t line, bool levelHigh) {
    // The record is a reference into the unit's shared table, so State and LastState change in
    // place for the poller, the logs and the window alike.
    HardwareLine& record = HardwareUnits(unit).Lines(line);
    record.State = InputState(levelHigh, record.PortActiveLow);
    if (record.State != record.LastState) {
        record.LastState = record.State;
        TellLogsOfLine(unit, line);
    }
}

bool OutputLineOn(int16_t unit, int16_t line, bool flashPhase) {
    const HardwareLine& record = HardwareUnits(unit).Lines(line);
    if (!record.State) {
        return false;
    }
    if (record.Heartbeat) {
        return flashPhase;
    }
    // A Day of 0 or less means that no pulse is pending, and a negative number of seconds means
    // that its end is still ahead. At exactly 0 the pulse ends. Heartbeat is tested first, so a
    // flashing line never gets here.
    if (record.PulseEnd.Day <= 0 || SecondsSinceTimeRecord(record.PulseEnd) < 0) {
        return true;
    }
    int16_t lineId = HardwareLineId(unit, line);
    try {
        SetHardwareLine(lineId, 0);
    } catch (const VBError& e) {
        ReportLogFailure(unit, line, e);
    }
    // Reached after a failure too, so the caller drives the line off in this cycle even when
    // SetHardwareLine threw.
    return false;
}

bool OutputLevelHigh(bool on, int16_t portActiveLow) {
    // With portActiveLow 0, on gives true == true, high. With portActiveLow 1, on gives true ==
    // false, low, and off gives false == false, high.
    return on == (portActiveLow == 0);
}

bool FlashPhaseAt(double secondsOfDay) {
    // Rounding makes t a whole number, so the first flash covers 0 to 12 and the next begins at
    // 25. For example, 3.37 s gives 337, then 37, which is on, while 3.38 s gives 38, which is
    // off.
    const double t = std::fmod(RoundHalfEven(secondsOfDay * 100.0), 100.0);
    return t < 12.5 || (t >= 25 && t <= 37.5) || (t >= 50 && t <= 62.5) || (t >= 75 && t <= 87.5);
}

void TellLogsOfLine(int16_t unit, int16_t line) {
    try {
        NotifyLogsOfHardware(unit, line);
    } catch (const VBError& e) {
        ReportLogFailure(unit, line, e);
    }
}

}  // namespace corvane
