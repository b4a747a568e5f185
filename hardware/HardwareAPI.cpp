// The table of I/O units and lines and its four operations.
#include "hardware/HardwareAPI.h"

#include <utility>

#include "common/clsQVErr.h"
#include "logengine/HardwareLineTable.h"
#include "platform/dio.h"
#include "platform/msgbox.h"
#include "platform/vberr.h"

namespace corvane {

namespace {

// Keeps one table of three units with 100 lines each, plus the heartbeat line id and the log
// receiver, in a single static object that the functions below reach through State(). Switching a
// line splits its id into unit and line, changes the record and then tells the receiver, unless
// the line is the heartbeat; no device is driven on that path. Sizing a card starts from fixed
// counts and, for a driver card, opens the device briefly to replace them with its own.
struct HardwareState {
    std::array<HardwareUnit, kHardwareUnitCount> units{};
    int16_t heartbeatLine = 0;
    HardwareLogsReceiver receiver;
};

// Built on the first call, so code that runs during the static initialisation of another file
// still finds a constructed table.
HardwareState& State() {
    static HardwareState state;
    return state;
}

// The configuration is fetched into an array of this size, though only the first three entries are
// evaluated.
constexpr int16_t kDriverPortEntries = 10;
struct LineCounts {
    int16_t lines = 0;
    int16_t inputs = 0;
    int16_t outputs = 0;
};

// The fixed counts of a card type; false for a type without fixed counts.
bool CountsOfCardType(int32_t cardType, LineCounts& counts) {
    switch (cardType) {
        case cardtype::None:
            counts = {0, 0, 0};
            return true;
        // The ports of an 8255 can go either way, so inputs and outputs each equal the total
        // instead of adding up to it.
        case cardtype::Single8255:
            counts = {24, 24, 24};
            return true;
        case cardtype::Dual8255:
            counts = {48, 48, 48};
            return true;
        case cardtype::SerialBox:
            counts = {8, 8, 8};
            return true;
        // Here the directions are fixed and do add up: 16 inputs, then 16 outputs. These counts
        // stand when the device is not asked.
        case cardtype::DriverCard:
            counts = {32, 16, 16};
            return true;
        case cardtype::Joystick:
            counts = {4, 4, 0};
            return true;
        default:
            return false;
    }
}

// The counts of a programmable board from the directions of its first three ports.
LineCounts CountsOfPorts(const std::array<int16_t, kDriverPortEntries>& ports) {
    // Worked example: Input, Output and LowOutHighIn give 24 lines, with 8 + 4 = 12 inputs and 8 +
    // 4 = 12 outputs. A port with an unknown direction still adds 8 lines, but no input or output.
    LineCounts counts;
    for (int p = 0; p < 3; ++p) {
        counts.lines += 8;
        switch (ports[p]) {
            case platform::dioport::Input:
                counts.inputs += 8;
                break;
            case platform::dioport::Output:
                counts.outputs += 8;
                break;
            case platform::dioport::LowOutHighIn:
            case platform::dioport::LowInHighOut:
                counts.inputs += 4;
                counts.outputs += 4;
                break;
            default:
                break;
        }
    }
    return counts;
}

// Opens the driver card only to ask what it has, and closes it again. `counts` holds the card
// type's fixed counts on entry and keeps them where the card cannot be asked.
bool AskDriverCard(int32_t deviceNum, LineCounts& counts) {
    platform::DioDriver& driver = platform::CurrentDioDriver();
    int32_t handle = 0;
    try {
        int32_t code = driver.DeviceOpen(deviceNum, handle);
        if (code != platform::dioerr::Success) {
            ShowDriverProblem(kDriverConnecting, driver, code);
            return false;
        }
        // From here on the device is open, so a failure is only noted in the result and the flow
        // goes on to DeviceClose instead of returning early.
        bool result = true;
        platform::DioFeatures features;
        code = driver.DeviceGetFeatures(handle, features);
        if (code != platform::dioerr::Success) {
            ShowDriverProblem(kDriverGettingInformation, driver, code);
            result = false;
        } else if (IsProgrammablePortBoard(features.BoardID)) {
            std::array<int16_t, kDriverPortEntries> ports{};
            code = driver.DioGetConfig(handle, ports);
            if (code != platform::dioerr::Success) {
                ShowDriverProblem(kDriverGettingInformation, driver, code);
                result = false;
            } else {
                counts = CountsOfPorts(ports);
            }
        } else {
            // Boards with fixed directions have separate input and output channels, so the total
            // is their sum, such as 16 + 16 = 32.
            counts.lines = static_cast<int16_t>(features.MaxDIChannels + features.MaxDOChannels);
            counts.inputs = features.MaxDIChannels;
            counts.outputs = features.MaxDOChannels;
        }
        code = driver.DeviceClose(handle);
        if (code != platform::dioerr::Success) {
            ShowDriverProblem(kDriverDisconnecting, driver, code);
            result = false;
        }
        return result;
    } catch (const VBError& e) {
        clsQVErr err;
        err.LoadFromErr(e);
        ReportError(kDriverCallContext, err, false);
        // A device opened before the failure is not left open.
        if (handle != 0) {
            // The first failure has been reported by now, so a second one from this close is
            // dropped.
            try {
                driver.DeviceClose(handle);
            } catch (const VBError&) {
            }
        }
        return false;
    }
}

}  // namespace

void ShowDriverProblem(const char* step, platform::DioDriver& driver, int32_t code) {
    MsgBox(std::string(step) + "\n\n" + driver.GetErrorMessage(code), mb::Exclamation);
}

HardwareLine& HardwareUnit::Lines(int16_t line) {
    if (line < 1 || line > kLinesPerUnit) {
        RaiseError(vberr::SubscriptOutOfRange, "HardwareUnit.Lines");
    }
    return LineRecords[static_cast<size_t>(line - 1)];
}

const HardwareLine& HardwareUnit::Lines(int16_t line) const {
    // Sharing the other overload keeps the range check in one place. The cast is sound because
    // that overload only looks the record up and writes nothing.
    return const_cast<HardwareUnit*>(this)->Lines(line);
}

HardwareUnit& HardwareUnits(int16_t unit) {
    if (unit < 1 || unit > kHardwareUnitCount) {
        RaiseError(vberr::SubscriptOutOfRange, "HardwareUnits");
    }
    return State().units[static_cast<size_t>(unit - 1)];
}

// The receiver stays installed. Driver handles in the table are zeroed without a DeviceClose, so
// open cards have to be closed first.
void ResetHardwareUnits() {
    State().units = {};
    State().heartbeatLine = 0;
}

int16_t HardwareLineId(int16_t unit, int16_t line) {
    return static_cast<int16_t>((unit - 1) * kLinesPerUnit + line);
}

int16_t HeartbeatLine() {
    return State().heartbeatLine;
}

void SetHeartbeatLine(int16_t lineId) {
    State().heartbeatLine = lineId;
}

// A serial box as unit 2 gives 108, and a driver card as unit 1 gives 32. The id is only computed
// here; it takes effect through SetHeartbeatLine.
int16_t HeartbeatLineOfUnit(int16_t unit, int32_t cardType) {
    switch (cardType) {
        case cardtype::SerialBox:
            return HardwareLineId(unit, 8);
        case cardtype::DriverCard:
            return HardwareLineId(unit, 32);
        default:
            return 0;
    }
}

bool IsProgrammablePortBoard(int32_t boardId) {
    return boardId == 6 || boardId == 8 || boardId == 9 || boardId == 39;
}

std::string CardTypeCaption(int32_t cardType) {
    switch (cardType) {
        case cardtype::None:
            return " : Disabled";
        case cardtype::Single8255:
            return " : Single 8255";
        case cardtype::Dual8255:
            return " : Dual 8255";
        case cardtype::SerialBox:
            return " : Serial Card";
        case cardtype::DriverCard:
            return " : Advantech Card";
        case cardtype::Joystick:
            return " : Joystick";
        default:
            return " : Unknown";
    }
}

const char* CardTypeListName(int32_t cardType) {
    switch (cardType) {
        case cardtype::Single8255:
            return "Single 8255";
        case cardtype::Dual8255:
            return "Dual 8255";
        case cardtype::SerialBox:
            return "Serial Port";
        case cardtype::DriverCard:
            return "PCI 1750";
        case cardtype::Joystick:
            return "Joystick Port";
        default:
            return "";
    }
}

bool SetHardwareLine(int16_t& lineId, int32_t action) {
    int16_t unit = 0;
    int16_t line = 0;
    if (!SplitLineId(lineId, unit, line)) {
        return false;
    }
    HardwareUnit& card = HardwareUnits(unit);
    // A disabled unit keeps its record, but the notification below still goes out and the result
    // is still true.
    if (card.CardType != cardtype::None) {
        HardwareLine& record = card.Lines(line);
        switch (action) {
            case 0:
            case 1:
            case 2:
                // Action 2 sets both State and Heartbeat, action 1 sets State alone, and action 0
                // clears both.
                record.State = action != 0;
                record.Heartbeat = action == 2;
                // Day 0 marks that no pulse is pending, so the end time of an earlier pulse no
                // longer applies to the newly set state.
                record.PulseEnd.Day = 0;
                break;
            case 3:
                record.State = true;
                record.Heartbeat = false;
                // A second action 3 during a pulse replaces the end time, so the line stays on
                // until one second after the later call.
                record.PulseEnd = AddSecondsToTimeRecord(1.0f, GetNowTimeRecord(false));
                break;
            default:
                break;
        }
    }
    // Told only after the record has changed, so a receiver that reads the line sees the new
    // state. If the receiver raises an error, the change stays in place.
    NotifyLogsOfHardware(unit, line);
    return true;
}

HardwareLine GetHardwareLine(int16_t lineId) {
    int16_t unit = 0;
    int16_t line = 0;
    if (!SplitLineId(lineId, unit, line)) {
        return {};
    }
    return HardwareUnits(unit).Lines(line);
}

bool OpenHardwareCard(int32_t cardType, int32_t deviceNum, int16_t& numLines, int16_t& numInputs,
                      int16_t& numOutputs) {
    LineCounts counts;
    if (!CountsOfCardType(cardType, counts)) {
        return false;
    }
    bool result = true;
    // With a negative device number the card is left alone, and the fixed 32, 16 and 16 are
    // returned with true.
    if (cardType == cardtype::DriverCard && deviceNum >= 0) {
        result = AskDriverCard(deviceNum, counts);
    }
    // Written also when asking the card failed: the caller then gets false together with usable
    // counts, the fixed ones unless the card had already answered.
    numLines = counts.lines;
    numInputs = counts.inputs;
    numOutputs = counts.outputs;
    return result;
}

void SetHardwareLogsReceiver(HardwareLogsReceiver receiver) {
    State().receiver = std::move(receiver);
}

void NotifyLogsOfHardware(int16_t& unit, int16_t& line) {
    const int32_t lineId = (unit - 1) * kLinesPerUnit + line;
    if (State().heartbeatLine != 0 && lineId == State().heartbeatLine) {
        return;
    }
    // Calling an empty std::function would throw, so the start-up state has to be tested for.
    if (State().receiver) {
        State().receiver(unit, line);
    }
}

}  // namespace corvane
