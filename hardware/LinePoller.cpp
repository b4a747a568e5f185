// Opening the units' devices and the 100 ms polling cycle of the I/O lines.
#include "hardware/LinePoller.h"

#include <algorithm>
#include <string>

#include "common/clsQVErr.h"
#include "hardware/HardwareAPI.h"
#include "hardware/LineRules.h"
#include "platform/clock.h"
#include "platform/dio.h"
#include "platform/joystick.h"
#include "platform/msgbox.h"
#include "platform/rounding.h"
#include "platform/vberr.h"

namespace corvane {

namespace {

// Opens the units' devices and, cycle by cycle, takes input levels into the line table and drives
// outputs from it. OpenUnit comes first, since it clears the line states and remembered bytes and
// stores the driver handle that polling needs. PollCycle then fixes one flash phase and polls the
// units in order by card type, sending an output byte only if it differs from the remembered one.
// The keys in shownFailures_ keep a lasting failure from being shown again in each cycle.
// CloseUnits releases the devices and also runs on destruction.
constexpr int16_t kJoystickButtons = 4;
constexpr uint8_t kAllBits = 255;

// Keys of the failures shown once: unit, kind and port.
enum FailureKind : int32_t { ReadFailure = 1, WriteFailure = 2, UnitFailure = 3 };
// Unit 2, a write failure and port 3 give 220003. OpenUnit gets the unit back by dividing by
// 100000, so the port part has to stay below 10000.
int32_t FailureKey(int16_t unit, FailureKind kind, int32_t port) {
    return unit * 100000 + kind * 10000 + port;
}

// The last driver port of a count of lines, R(count / 8 - 1); below 0 there is none.
int32_t LastDriverPort(int16_t count) {
    // 16 lines give 1, so ports 0 and 1 are polled; 0 lines give -1, and the callers' loops do not
    // run.
    return CLng(count / 8.0 - 1.0);
}

// Ends the polling flag however the cycle ends.
class PollingScope {
  public:
    explicit PollingScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~PollingScope() { flag_ = false; }
    PollingScope(const PollingScope&) = delete;
    PollingScope& operator=(const PollingScope&) = delete;

  private:
    bool& flag_;
};

}  // namespace

LinePoller::LinePoller(SerialIOBoxEvents* serialEvents) {
    for (int16_t unit = 1; unit <= kHardwareUnitCount; ++unit) {
        // Each unit gets a box whatever its card type, so SerialBox and CloseUnits have no null
        // pointer to deal with.
        serial_[unit - 1] = std::make_unique<SerialIOBox>(unit, serialEvents);
    }
    for (auto& ports : lastOutput_) {
        // An output byte lies between 0 and 255, so -1 differs from all of them and forces the
        // first write.
        ports.fill(-1);
    }
}

LinePoller::~LinePoller() {
    try {
        CloseUnits();
    } catch (...) {
        // Closing at the end runs in a destructor: nothing may leave it.
    }
}

SerialIOBox& LinePoller::SerialBox(int16_t unit) {
    if (unit < 1 || unit > kHardwareUnitCount) {
        RaiseError(vberr::SubscriptOutOfRange, "LinePoller.SerialBox");
    }
    return *serial_[unit - 1];
}

// Ports count from 1 here but from 0 at the driver, so port 1 is driver port 0. The result is -1
// while nothing has been remembered since opening.
int16_t LinePoller::LastOutput(int16_t unit, int16_t port) const {
    if (unit < 1 || unit > kHardwareUnitCount || port < 1 || port > kOutputPortsPerUnit) {
        RaiseError(vberr::SubscriptOutOfRange, "LinePoller.LastOutput");
    }
    return lastOutput_[unit - 1][port - 1];
}

void LinePoller::ShowOnce(int32_t key, bool failed, int32_t style, const std::string& text) {
    if (!failed) {
        // A success forgets the key, so a later failure is shown again: fail, fail, succeed, fail
        // gives two boxes.
        shownFailures_.erase(key);
    } else if (shownFailures_.insert(key).second) {
        MsgBox(text, style);
    }
}

bool LinePoller::OpenUnit(int16_t unit) {
    HardwareUnit& card = HardwareUnits(unit);
    // Kept within the table, because Lines raises an error for a number above 100. NumLines has to
    // be set before the unit is opened.
    const int16_t lines = std::clamp<int16_t>(card.NumLines, 0, kLinesPerUnit);
    for (int16_t line = 1; line <= lines; ++line) {
        card.Lines(line).State = false;
        card.Lines(line).LastState = false;
    }
    // The device may have lost its outputs while closed, so the first cycle has to write even a
    // byte equal to the last one sent.
    lastOutput_[unit - 1].fill(-1);
    for (auto it = shownFailures_.begin(); it != shownFailures_.end();) {
        // Erasing invalidates the iterator, so the loop goes on from the one erase returns. Only
        // this unit's keys go, and its failures can then be shown afresh.
        it = *it / 100000 == unit ? shownFailures_.erase(it) : std::next(it);
    }
    switch (card.CardType) {
        case cardtype::Single8255:
        case cardtype::Dual8255:
            MsgBox("I/O unit " + std::to_string(unit) + CardTypeCaption(card.CardType) +
                       " cannot be used: this system has no access to the ports of 8255 cards, so "
                       "its lines are neither read nor driven.",
                   mb::Exclamation);
            return false;
        case cardtype::SerialBox:
            return SerialBox(unit).Open();
        case cardtype::DriverCard:
            return OpenDriverCard(unit);
        case cardtype::Joystick:
            return platform::CurrentJoystickDriver().NumDevs() > 0;
        default:
            return false;
    }
}

bool LinePoller::OpenDriverCard(int16_t unit) {
    HardwareUnit& card = HardwareUnits(unit);
    // An earlier handle is forgotten here, not closed, so the unit has to be closed before it is
    // opened again.
    card.DriverHandle = 0;
    if (card.CardBaseAddress < 0) {
        return false;  // a negative device number: the card is not to be opened
    }
    platform::DioDriver& driver = platform::CurrentDioDriver();
    try {
        const int32_t code = driver.DeviceOpen(card.CardBaseAddress, card.DriverHandle);
        if (code != platform::dioerr::Success) {
            // The failed call may have written to the handle; 0 keeps polling and closing away
            // from it.
            card.DriverHandle = 0;
            ShowDriverProblem(kDriverConnecting, driver, code);
            return false;
        }
        platform::DioFeatures features;
        const int32_t featuresCode = driver.DeviceGetFeatures(card.DriverHandle, features);
        if (featuresCode != platform::dioerr::Success) {
            // The handle stays: the card is polled if another unit starts the timer.
            ShowDriverProblem(kDriverGettingInformation, driver, featuresCode);
            return false;
        }
        // PollDriverOutputs uses the board id to choose the numbering of the output ports.
        card.BoardID = static_cast<int16_t>(features.BoardID);
        return true;
    } catch (const VBError&) {
        ReportError(kDriverCallContext, 0, false);
        return false;
    }
}

void LinePoller::CloseUnits() {
    for (int16_t unit = 1; unit <= kHardwareUnitCount; ++unit) {
        // Not tied to the present card type, so a port opened under an earlier type is closed as
        // well.
        SerialBox(unit).Close();
        // The handle is released only while the unit still has this type, so close the units
        // before changing CardType.
        if (HardwareUnits(unit).CardType == cardtype::DriverCard) {
            CloseDriverCard(unit);
        }
    }
}

void LinePoller::CloseDriverCard(int16_t unit) {
    HardwareUnit& card = HardwareUnits(unit);
    if (card.DriverHandle == 0) {
        return;
    }
    platform::DioDriver& driver = platform::CurrentDioDriver();
    int32_t handle = card.DriverHandle;
    // Cleared before the call, so that even a failing close leaves no handle to be polled or
    // closed a second time.
    card.DriverHandle = 0;
    try {
        const int32_t code = driver.DeviceClose(handle);
        if (code != platform::dioerr::Success) {
            ShowDriverProblem(kDriverDisconnecting, driver, code);
        }
    } catch (const VBError&) {
        ReportError(kDriverCallContext, 0, false);
    }
}

bool LinePoller::PollCycle() {
    // A call that arrives while a cycle is still running returns at once; a nested cycle would
    // work on remembered bytes that the outer one has yet to update.
    if (polling_) {
        return false;
    }
    PollingScope scope(polling_);
    // Taken once per cycle, so that flashing lines on different units stay in step.
    flashPhase_ = FlashPhaseAt(platform::Now().seconds);
    for (int16_t unit = 1; unit <= kHardwareUnitCount; ++unit) {
        // A unit whose device calls fail outright is shown once; the other units go on.
        const int32_t key = FailureKey(unit, UnitFailure, 0);
        try {
            PollUnit(unit);
            // Reaching this point clears the unit's failure, and a later one is reported again.
            ShowOnce(key, false, 0, {});
        } catch (const VBError& e) {
            clsQVErr err;
            err.LoadFromErr(e);
            // Uses the same set as ShowOnce, but reports through ReportError, which takes the
            // error's details.
            if (shownFailures_.insert(key).second) {
                ReportError("polling I/O unit " + std::to_string(unit), err, false);
            }
        }
    }
    return true;
}

void LinePoller::PollUnit(int16_t unit) {
    switch (HardwareUnits(unit).CardType) {
        case cardtype::SerialBox:
            PollSerialBox(unit);
            break;
        case cardtype::DriverCard:
            PollDriverCard(unit);
            break;
        case cardtype::Joystick:
            PollJoystick(unit);
            break;
        default:
            break;  // none, the 8255 cards without port access, unknown types
    }
}

void LinePoller::PollSerialBox(int16_t unit) {
    SerialIOBox& box = SerialBox(unit);
    const HardwareUnit& card = HardwareUnits(unit);
    if (!box.PortOpen() || card.ComPortNo <= 0) {
        return;
    }
    int32_t byte = 0;
    bool hasInputs = false;
    for (int16_t line = 1; line <= kSerialBoxLines; ++line) {
        const HardwareLine& record = card.Lines(line);
        // Only the presence of an input matters here; its bit in the output byte stays 0.
        if (record.PortType == 0) {
            hasInputs = true;
        } else if (record.PortType == 1) {
            const bool on = OutputLineOn(unit, line, flashPhase_);
            if (OutputLevelHigh(on, record.PortActiveLow)) {
                byte |= 1 << (line - 1);
            }
        }
    }
    int16_t& last = lastOutput_[unit - 1][0];
    if (byte != last) {
        box.Send("!W" + std::to_string(byte));
    }
    // Requested in each cycle while the unit has an input line. The answer is not waited for here.
    if (hasInputs) {
        box.Send("!R");
    }
    // Set only after both sends, so an error raised by either leaves the old value and a changed
    // byte goes out again in the next cycle.
    last = static_cast<int16_t>(byte);
}

void LinePoller::PollDriverCard(int16_t unit) {
    if (HardwareUnits(unit).DriverHandle == 0) {
        return;
    }
    // Inputs come first, so an output line switched while they are taken is already driven in the
    // same cycle.
    PollDriverInputs(unit);
    PollDriverOutputs(unit);
}

void LinePoller::PollDriverInputs(int16_t unit) {
    platform::DioDriver& driver = platform::CurrentDioDriver();
    const HardwareUnit& card = HardwareUnits(unit);
    const int32_t lastPort = LastDriverPort(card.NumInputs);
    for (int32_t port = 0; port <= lastPort; ++port) {
        int16_t value = 0;
        const int32_t code =
            driver.DioReadPortByte(card.DriverHandle, static_cast<int16_t>(port), value);
        const bool failed = code != platform::dioerr::Success;
        ShowOnce(FailureKey(unit, ReadFailure, port), failed, mb::OKOnly,
                 failed ? driver.GetErrorMessage(code) : std::string());
        if (failed) {
            continue;  // the port's lines keep their states
        }
        for (int32_t bit = 0; bit < 8; ++bit) {
            const int32_t line = port * 8 + bit + 1;
            if (line <= kLinesPerUnit) {
                TakeInputLevel(unit, static_cast<int16_t>(line), (value >> bit) & 1);
            }
        }
    }
}

void LinePoller::PollDriverOutputs(int16_t unit) {
    platform::DioDriver& driver = platform::CurrentDioDriver();
    const HardwareUnit& card = HardwareUnits(unit);
    const int32_t lastPort = LastDriverPort(card.NumOutputs);
    for (int32_t port = 0; port <= lastPort; ++port) {
        int32_t byte = 0;
        for (int32_t bit = 0; bit < 8; ++bit) {
            const int32_t line = card.NumInputs + port * 8 + bit + 1;
            if (line >= 1 && line <= kLinesPerUnit) {
                const auto l = static_cast<int16_t>(line);
                if (OutputLevelHigh(OutputLineOn(unit, l, flashPhase_),
                                    card.Lines(l).PortActiveLow)) {
                    byte |= 1 << bit;
                }
            }
        }
        // On a programmable board the output ports come after the input ports, so with 8 inputs
        // the first output port is driver port 1. Other boards number their outputs from 0.
        const int32_t driverPort =
            IsProgrammablePortBoard(card.BoardID) ? CLng(card.NumInputs / 8.0 + port) : port;
        if (driverPort < 0 || driverPort >= kOutputPortsPerUnit) {
            continue;  // beyond the remembered ports: not driven
        }
        int16_t& last = lastOutput_[unit - 1][driverPort];
        if (byte == last) {
            continue;
        }
        // The byte covers all eight lines of the port, so the mask selects every bit. As the byte
        // is remembered even on failure, the next attempt comes when it changes or the unit is
        // reopened.
        const int32_t code =
            driver.DioWritePortByte(card.DriverHandle, static_cast<int16_t>(driverPort), kAllBits,
                                    static_cast<int16_t>(byte));
        const bool failed = code != platform::dioerr::Success;
        ShowOnce(FailureKey(unit, WriteFailure, driverPort), failed, mb::Exclamation,
                 failed
                     ? std::string(kDriverUpdatingOutputs) + "\n\n" + driver.GetErrorMessage(code)
                     : std::string());
        last = static_cast<int16_t>(byte);  // remembered also after a failed write
    }
}

void LinePoller::PollJoystick(int16_t unit) {
    platform::JoystickPosition position;
    // Device 0 is read whatever the unit, so two joystick units would show the same buttons. If
    // the read fails, the lines keep their states.
    if (platform::CurrentJoystickDriver().GetPosEx(0, position) != platform::joyerr::NoError) {
        return;
    }
    for (int16_t button = 1; button <= kJoystickButtons; ++button) {
        // Button 1 is bit 0: a value of 5 means that buttons 1 and 3 are down.
        TakeInputLevel(unit, button, (position.Buttons >> (button - 1)) & 1);
    }
}

}  // namespace corvane
