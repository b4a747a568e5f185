// The log classes' view of HardwareUnits.
#include "hardware/HardwareUnitsLineTable.h"

#include "hardware/HardwareAPI.h"

namespace corvane {

namespace {

// Gives the log classes access to the process's unit table through the HardwareLineTable
// interface. The object holds no data of its own: reads and writes check the range first and then
// go to HardwareUnits, so a bad number gives an empty line or no write where HardwareUnits would
// raise an error. Construction installs the object and destruction removes it.
bool InTable(int16_t unit, int16_t line) {
    return unit >= 1 && unit <= kHardwareUnitCount && line >= 1 && line <= kLinesPerUnit;
}

const HardwareLine& LineOrEmpty(int16_t unit, int16_t line) {
    // Static, because a reference to it is returned and has to outlive the call.
    static const HardwareLine empty;
    return InTable(unit, line) ? HardwareUnits(unit).Lines(line) : empty;
}

}  // namespace

HardwareUnitsLineTable::HardwareUnitsLineTable() {
    InstallHardwareLineTable(this);
}

HardwareUnitsLineTable::~HardwareUnitsLineTable() {
    // Another table may have been installed since, and that one must stay in place.
    if (&CurrentHardwareLines() == this) {
        InstallHardwareLineTable(nullptr);
    }
}

int32_t HardwareUnitsLineTable::CardType(int16_t unit) const {
    return unit >= 1 && unit <= kHardwareUnitCount ? HardwareUnits(unit).CardType : cardtype::None;
}

int16_t HardwareUnitsLineTable::CardBaseAddress(int16_t unit) const {
    return unit >= 1 && unit <= kHardwareUnitCount ? HardwareUnits(unit).CardBaseAddress : 0;
}

bool HardwareUnitsLineTable::LineState(int16_t unit, int16_t line) const {
    return LineOrEmpty(unit, line).State;
}

bool HardwareUnitsLineTable::LineLastState(int16_t unit, int16_t line) const {
    return LineOrEmpty(unit, line).LastState;
}

void HardwareUnitsLineTable::SetLineLastState(int16_t unit, int16_t line, bool state) {
    if (InTable(unit, line)) {
        HardwareUnits(unit).Lines(line).LastState = state;
    }
}

int32_t HardwareUnitsLineTable::LineColour(int16_t unit, int16_t line) const {
    return LineOrEmpty(unit, line).DefaultColour;
}

std::string HardwareUnitsLineTable::LineDescription(int16_t unit, int16_t line) const {
    return LineOrEmpty(unit, line).Description;
}

bool HardwareUnitsLineTable::SetHardwareLine(int16_t& lineId, int32_t action) {
    // The qualification is needed: the bare name would find this member again and recurse without
    // end.
    return corvane::SetHardwareLine(lineId, action);
}

bool HardwareUnitsLineTable::OpenHardwareCard(int32_t cardType, int32_t baseAddress,
                                              int16_t& numLines, int16_t& numInputs,
                                              int16_t& numOutputs) {
    // For a driver card the base address is the device number, which is what the called function
    // expects here.
    return corvane::OpenHardwareCard(cardType, baseAddress, numLines, numInputs, numOutputs);
}

}  // namespace corvane
