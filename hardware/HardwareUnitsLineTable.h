// The log classes' view of the process's table of I/O units: installed by the server.
#pragma once

#include "logengine/HardwareLineTable.h"

namespace corvane {

// Reads and switches the lines of HardwareUnits; installs itself for the log classes while it
// lives. Units and lines outside the table read as an empty line and are not written.
class HardwareUnitsLineTable : public HardwareLineTable {
  public:
    HardwareUnitsLineTable();
    ~HardwareUnitsLineTable() override;
    HardwareUnitsLineTable(const HardwareUnitsLineTable&) = delete;
    HardwareUnitsLineTable& operator=(const HardwareUnitsLineTable&) = delete;

    int32_t CardType(int16_t unit) const override;
    int16_t CardBaseAddress(int16_t unit) const override;
    bool LineState(int16_t unit, int16_t line) const override;
    bool LineLastState(int16_t unit, int16_t line) const override;
    void SetLineLastState(int16_t unit, int16_t line, bool state) override;
    int32_t LineColour(int16_t unit, int16_t line) const override;
    std::string LineDescription(int16_t unit, int16_t line) const override;
    bool SetHardwareLine(int16_t& lineId, int32_t action) override;
    bool OpenHardwareCard(int32_t cardType, int32_t baseAddress, int16_t& numLines,
                          int16_t& numInputs, int16_t& numOutputs) override;
};

}  // namespace corvane
