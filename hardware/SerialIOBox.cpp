// The serial I/O box protocol: opening, sending, and the receive buffer with its message handling.
#include "hardware/SerialIOBox.h"

#include <cstdint>
#include <string>

#include "common/RegistryHelpers.h"
#include "common/clsQVErr.h"
#include "hardware/HardwareAPI.h"
#include "hardware/LineRules.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"

namespace corvane {

namespace {

constexpr int16_t kHighestComPort = 4;
constexpr char kCarriageReturn = '\r';

// The decimal number at the start of `text` (digits only; none gives 0). False when it does not
// fit a 16-bit signed number: such a report carries no valid levels.
bool LeadingNumber(const std::string& text, int32_t& number) {
    number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        number = number * 10 + (c - '0');
        // Tested after each digit, so the number is at most 32767 before the next multiplication
        // and cannot overflow 32 bits, however long the run of digits is.
        if (number > INT16_MAX) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string SerialDevicePath(int16_t comPort) {
    return GetRegString(
        platform::HKEY_LOCAL_MACHINE, std::string(kProductRegKey) + "\\" + kSerialPortsRegKey,
        "COM" + std::to_string(comPort), platform::DefaultSerialDevicePath(comPort));
}

int32_t SerialInputMask(int16_t unit) {
    const HardwareUnit& card = HardwareUnits(unit);
    int32_t mask = 0;
    for (int16_t line = 1; line <= kSerialBoxLines; ++line) {
        if (card.Lines(line).PortType == 0) {
            mask |= 1 << (line - 1);
        }
    }
    return mask;
}

SerialIOBox::SerialIOBox(int16_t unit, SerialIOBoxEvents* events)
    : unit_(unit), events_(events), port_(this, unit) {}

std::string SerialIOBox::PortContext(const char* doing) const {
    return std::string(doing) + " the serial Port " + std::to_string(port_.CommPort()) +
           " for serial I/O card";
}

bool SerialIOBox::Open() {
    const int16_t comPort = HardwareUnits(unit_).ComPortNo;
    if (comPort < 1 || comPort > kHighestComPort) {
        return false;
    }
    // Characters left from an earlier session must not become the start of the first new message.
    buffer_.clear();
    try {
        port_.setCommPort(comPort);
        port_.setDevicePath(SerialDevicePath(comPort));
        port_.setPortOpen(true);
    } catch (const VBError& e) {
        clsQVErr err;
        err.LoadFromErr(e);
        ReportError(PortContext("opening"), err, false);
        // The port stays closed, and Send drops messages while it is, so later writes to this unit
        // do nothing instead of failing again.
        return true;
    }
    // Sent only after the port is open, since Send would otherwise discard it and the box would
    // not be told which lines are inputs.
    Send("!C" + std::to_string(SerialInputMask(unit_)));
    return true;
}

void SerialIOBox::Close() {
    if (port_.PortOpen()) {
        port_.setPortOpen(false);
    }
    buffer_.clear();
}

void SerialIOBox::Send(const std::string& message) {
    if (!port_.PortOpen()) {
        return;
    }
    try {
        port_.Output(message + kCarriageReturn);
    } catch (const VBError& e) {
        Fail(e.Description);
    }
}

void SerialIOBox::Fail(const std::string& why) {
    // Worded before closing, so that the text names the port that failed.
    const std::string context = PortContext("using") + ": " + why + ", so the port was closed";
    // Closed before the report, so that the port is already shut and the buffer empty while the
    // user is being told.
    Close();
    ReportError(context, 0, false);
}

void SerialIOBox::OnComm(platform::SerialPortControl& port) {
    if (port.CommEvent() == platform::comm::EvReceive) {
        Receive();
    } else if (port.CommEvent() == platform::comm::EventDeviceLost) {
        Fail("the serial device stopped working");
    }
    // Told after any event, not just received data, so the listener also hears of a lost device
    // once Fail has closed the port.
    if (events_ != nullptr) {
        events_->SerialReceived(unit_);
    }
}

// Each pass takes what is waiting, drops anything before the first "!" and handles at most one
// message. From "xx!I5" and a carriage return followed by "!A", the first part is handled and "!A"
// stays in the buffer for the next notification.
void SerialIOBox::Receive() {
    for (;;) {
        if (port_.InBufferCount() > 0) {
            buffer_ += UCase(port_.Input());
        }
        const size_t start = buffer_.find('!');
        if (start == std::string::npos) {
            // Without a "!" no message can have begun, so everything goes, stray carriage returns
            // included.
            buffer_.clear();
        } else if (start > 0) {
            buffer_.erase(0, start);
        }
        const size_t end = buffer_.find(kCarriageReturn);
        if (end != std::string::npos) {
            const std::string message = buffer_.substr(0, end + 1);
            // Removed before it is handled, so that if handling leads back into this function the
            // same message is not applied twice.
            buffer_.erase(0, end + 1);
            // The message still ends in its carriage return, which stops LeadingNumber after the
            // last digit.
            HandleMessage(message);
        } else if (buffer_.size() > kSerialBufferLimit) {
            Fail("the box sent more than " + std::to_string(kSerialBufferLimit) +
                 " characters without ending its message");
            return;
        }
        // Goes round again while a complete message is buffered or more characters wait, because
        // one notification can cover several messages.
        if (port_.InBufferCount() == 0 && buffer_.find(kCarriageReturn) == std::string::npos) {
            return;
        }
    }
}

void SerialIOBox::HandleMessage(const std::string& message) {
    // "!A" and "!N" are acknowledgements and every other message is dropped: only "!I" acts.
    if (message.compare(0, 2, "!I") != 0) {
        return;
    }
    int32_t levels = 0;
    if (LeadingNumber(message.substr(2), levels)) {
        ApplyInputReport(levels);
    }
}

void SerialIOBox::ApplyInputReport(int32_t levels) {
    for (int16_t line = 1; line <= kSerialBoxLines; ++line) {
        // Output lines are skipped because their State holds what was asked of them, and a report
        // from the box must not overwrite it.
        if (HardwareUnits(unit_).Lines(line).PortType == 0) {
            TakeInputLevel(unit_, line, (levels >> (line - 1)) & 1);
        }
    }
}

}  // namespace corvane
