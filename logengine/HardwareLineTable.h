// What the log classes use of the process-wide table of I/O units and their lines: the lines'
// states, colours and descriptions, switching a line, and the line counts of a unit type.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// Units 1 to 3, lines 1 to 100 of each; a line id is (unit - 1) x 100 + line. Values outside
// those ranges read as an empty line and are not written.
class HardwareLineTable {
  public:
    virtual ~HardwareLineTable() = default;

    // 0 = no unit.
    virtual int32_t CardType(int16_t unit) const = 0;
    // The unit's base address (the driver card's device number), as OpenHardwareCard takes it.
    virtual int16_t CardBaseAddress(int16_t unit) const = 0;
    // The line is on.
    virtual bool LineState(int16_t unit, int16_t line) const = 0;
    // The state last passed to the logs by the line poller; set to off to have a line that is
    // still on reported again.
    virtual bool LineLastState(int16_t unit, int16_t line) const = 0;
    virtual void SetLineLastState(int16_t unit, int16_t line, bool state) = 0;
    // The line's default colour (0x00BBGGRR) and its description.
    virtual int32_t LineColour(int16_t unit, int16_t line) const = 0;
    virtual std::string LineDescription(int16_t unit, int16_t line) const = 0;

    // Action 0 off, 1 on, 2 on as the heartbeat, 3 on for one second; then every log is told.
    // False, with nothing done, for an id outside 1 to 300.
    virtual bool SetHardwareLine(int16_t& lineId, int32_t action) = 0;
    // The total, input and output line counts of a unit type; false for an unknown type.
    virtual bool OpenHardwareCard(int32_t cardType, int32_t baseAddress, int16_t& numLines,
                                  int16_t& numInputs, int16_t& numOutputs) = 0;
};

// A program without I/O units: every unit is of type 0 and every line off. Switching a line in
// 1 to 300 changes nothing but still tells the logs (through the installed host); type 0 has no
// lines and any other type is unknown here.
class NoHardwareLines : public HardwareLineTable {
  public:
    int32_t CardType(int16_t) const override { return 0; }
    int16_t CardBaseAddress(int16_t) const override { return 0; }
    bool LineState(int16_t, int16_t) const override { return false; }
    bool LineLastState(int16_t, int16_t) const override { return false; }
    void SetLineLastState(int16_t, int16_t, bool) override {}
    int32_t LineColour(int16_t, int16_t) const override { return 0; }
    std::string LineDescription(int16_t, int16_t) const override { return {}; }
    bool SetHardwareLine(int16_t& lineId, int32_t action) override;
    bool OpenHardwareCard(int32_t cardType, int32_t baseAddress, int16_t& numLines,
                          int16_t& numInputs, int16_t& numOutputs) override;
};

// The unit and line of a line id in 1 to 300 (a remainder of 0 is line 100 of the unit below);
// false for any other id.
bool SplitLineId(int16_t lineId, int16_t& unit, int16_t& line);

// Installs the program's table; nullptr restores NoHardwareLines. The caller keeps ownership.
void InstallHardwareLineTable(HardwareLineTable* table);
HardwareLineTable& CurrentHardwareLines();

}  // namespace corvane
