// The installed I/O line table and the table of a program without I/O units.
#include "logengine/HardwareLineTable.h"

#include "logengine/LogHost.h"

namespace corvane {

namespace {

// Callers reach the table last installed through one pointer, and fall back to a shared table
// without I/O units, built on first use, while that pointer is null.
NoHardwareLines& DefaultTable() {
    static NoHardwareLines table;
    return table;
}

HardwareLineTable* installed = nullptr;

}  // namespace

bool SplitLineId(int16_t lineId, int16_t& unit, int16_t& line) {
    if (lineId < 1 || lineId > 300) {
        return false;
    }
    unit = static_cast<int16_t>((lineId - 1) / 100 + 1);
    line = static_cast<int16_t>((lineId - 1) % 100 + 1);
    return true;
}

bool NoHardwareLines::SetHardwareLine(int16_t& lineId, int32_t /*action*/) {
    int16_t unit = 0;
    int16_t line = 0;
    if (!SplitLineId(lineId, unit, line)) {
        return false;
    }
    CurrentLogHost().NotifyLogsOfHardware(unit, line);
    return true;
}

bool NoHardwareLines::OpenHardwareCard(int32_t cardType, int32_t /*baseAddress*/, int16_t& numLines,
                                       int16_t& numInputs, int16_t& numOutputs) {
    if (cardType != 0) {
        return false;
    }
    numLines = 0;
    numInputs = 0;
    numOutputs = 0;
    return true;
}

void InstallHardwareLineTable(HardwareLineTable* table) {
    installed = table;
}

HardwareLineTable& CurrentHardwareLines() {
    return installed != nullptr ? *installed : DefaultTable();
}

}  // namespace corvane
