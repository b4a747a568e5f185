// The process-wide table of I/O units and their lines, and the operations that set and read a
// line, size a unit by its card type and tell the logs of a changed line.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "common/TimeRecord.h"
#include "platform/dio.h"

namespace corvane {

inline constexpr int16_t kHardwareUnitCount = 3;
inline constexpr int16_t kLinesPerUnit = 100;
inline constexpr int16_t kMaxHardwareLineId = 300;

// Card types of a unit.
namespace cardtype {
inline constexpr int32_t None = 0;
inline constexpr int32_t Single8255 = 1;
inline constexpr int32_t Dual8255 = 2;
inline constexpr int32_t SerialBox = 3;
inline constexpr int32_t DriverCard = 4;  // a PCI card of the card driver; outputs on 17 to 32
inline constexpr int32_t Joystick = 5;
}  // namespace cardtype

struct HardwareLine {
    int32_t PortType = 0;       // 0 input, 1 output
    bool State = false;         // the line is on
    bool LastState = false;     // the state the line poller last acted on
    int16_t PortActiveLow = 0;  // nonzero: on while the electrical level is low
    bool Heartbeat = false;     // while on, the line flashes
    TimeRecord PulseEnd{};      // end of a one-second pulse; day 0 = none pending
    std::string Description;
    int32_t DefaultColour = 0;  // 0x00BBGGRR
};

struct HardwareUnit {
    int32_t CardType = cardtype::None;
    // The I/O base address of an 8255 card; for the driver card its device number (negative: the
    // device is not opened).
    int16_t CardBaseAddress = 0;
    int16_t ComPortNo = 0;
    int32_t DriverHandle = 0;  // the driver's handle while the hardware manager holds it; 0 = none
    int16_t BoardID = 0;
    std::array<HardwareLine, kLinesPerUnit> LineRecords{};
    int16_t NumLines = 0;
    int16_t NumInputs = 0;
    int16_t NumOutputs = 0;

    // Line 1 to 100; any other number raises Subscript out of range (9).
    HardwareLine& Lines(int16_t line);
    const HardwareLine& Lines(int16_t line) const;
};

// Unit 1 to 3 of the process's table; any other number raises Subscript out of range (9).
HardwareUnit& HardwareUnits(int16_t unit);
// Back to the zero-filled table of program start, with no heartbeat line.
void ResetHardwareUnits();

// The line id of a unit's line: (unit - 1) x 100 + line.
int16_t HardwareLineId(int16_t unit, int16_t line);

// The heartbeat output as a full line id, so that a heartbeat on unit 2 or 3 never drives or
// hides a line of unit 1; 0 = none.
int16_t HeartbeatLine();
void SetHeartbeatLine(int16_t lineId);
// The heartbeat line a unit of this card type provides: line 8 of a serial box, line 32 of a
// driver card, as a full line id; 0 for other types.
int16_t HeartbeatLineOfUnit(int16_t unit, int32_t cardType);

// Boards of the card driver whose ports are programmable: inputs and outputs share one port
// numbering, inputs first, and the port configuration gives each port's direction.
bool IsProgrammablePortBoard(int32_t boardId);

// What the hardware manager shows behind a unit's number for its card type (" : Disabled", ...).
std::string CardTypeCaption(int32_t cardType);
// The type name that unit lists show in brackets behind a unit's number ("PCI 1750"); "" for
// type 0 and unknown types.
const char* CardTypeListName(int32_t cardType);

// Action 0 off, 1 on, 2 on and flashing (the heartbeat), 3 on for one second; 0 to 2 end a
// pending pulse, and 0, 1 and 3 the flashing. A unit of type 0 keeps the line as it is. Every log
// is then told (NotifyLogsOfHardware), whatever the action. False, with nothing done and nobody
// told, for an id outside 1 to 300.
bool SetHardwareLine(int16_t& lineId, int32_t action);
// A copy of the line; an empty record for an id outside 1 to 300.
HardwareLine GetHardwareLine(int16_t lineId);
// The total, input and output line counts of a card type; a driver card with a device number of
// 0 or more is opened and asked (its failures are shown to the user and give false). An unknown
// type gives false and leaves the counts.
bool OpenHardwareCard(int32_t cardType, int32_t deviceNum, int16_t& numLines, int16_t& numInputs,
                      int16_t& numOutputs);

// The driver card's failures are shown in a warning box: the step's text, two line feeds and the
// driver's own text of the error code. A driver that cannot be called at all is reported under
// the call context.
inline constexpr const char* kDriverCallContext = "Calling the Advantech Driver";
inline constexpr const char* kDriverConnecting =
    "There was a problem connecting to the Advantech Card, and the error message was:";
inline constexpr const char* kDriverGettingInformation =
    "There was a problem getting information about the Advantech Card, and the error message was:";
inline constexpr const char* kDriverDisconnecting =
    "There was a problem disconnecting from the Advantech Card, and the error message was:";
void ShowDriverProblem(const char* step, platform::DioDriver& driver, int32_t code);

// Passes a changed line to every open log (in the server: ProcessHardware of the log of each log
// window, in window order). Errors of a log reach the caller.
using HardwareLogsReceiver = std::function<void(int16_t& unit, int16_t& line)>;
// Installs the receiver; an empty one tells nobody (the start-up state).
void SetHardwareLogsReceiver(HardwareLogsReceiver receiver);
// Tells every open log of the change, unless the line is the heartbeat line.
void NotifyLogsOfHardware(int16_t& unit, int16_t& line);

}  // namespace corvane
