// The simulated I/O card driver.
#include "platform/diosim.h"

#include "platform/vberr.h"

namespace corvane::platform {

// Simulates I/O cards for tests: construction installs the object as the process's driver, and
// destruction brings back the Comedi back-end. The device calls first go through Enter, which
// records the call, raises an error if the driver is set as missing, or hands out a planned
// failure. After that a handle leads to a device number and so to its board, whose inputs answer
// reads and whose outputs keep what was written.
SimulatedDioCard::SimulatedDioCard() {
    SetDioDriver(this);
}

SimulatedDioCard::~SimulatedDioCard() {
    // If another driver has been installed since, it stays in place.
    if (&CurrentDioDriver() == this) {
        SetDioDriver(nullptr);
    }
}

SimulatedDioCard::Board& SimulatedDioCard::AddBoard(int32_t deviceNum, DioFeatures features) {
    Board& board = boards_[deviceNum];
    // Clears an earlier board of the same number. Handles already open on that number then see the
    // new board.
    board = Board{};
    board.features = features;
    return board;
}

SimulatedDioCard::Board& SimulatedDioCard::BoardOf(int32_t deviceNum) {
    // at() throws for a number that was not added, instead of quietly creating a board.
    return boards_.at(deviceNum);
}

void SimulatedDioCard::FailNext(const std::string& call, int32_t code) {
    // Holds one planned failure per call name; a second one for the same name replaces the first.
    failures_[call] = code;
}

bool SimulatedDioCard::Enter(const std::string& name, const std::string& args, int32_t& code) {
    // Recorded before anything can fail, so failed calls appear too. A write is noted as
    // "DioWritePortByte 0 15 5": port, mask, state.
    calls_.push_back(args.empty() ? name : name + " " + args);
    if (missing_) {
        RaiseError(48, "SimulatedDioCard", "Error in loading DLL: the simulated driver is missing");
    }
    const auto it = failures_.find(name);
    if (it == failures_.end()) {
        return false;
    }
    code = it->second;
    // A planned failure is used up by the call it hits; the next call of that name goes through.
    failures_.erase(it);
    return true;
}

SimulatedDioCard::Board* SimulatedDioCard::Open(int32_t handle) {
    const auto it = open_.find(handle);
    return it != open_.end() ? &boards_.at(it->second) : nullptr;
}

int32_t SimulatedDioCard::DeviceOpen(int32_t deviceNum, int32_t& handle) {
    int32_t code = 0;
    if (Enter("DeviceOpen", std::to_string(deviceNum), code)) {
        return code;
    }
    if (boards_.count(deviceNum) == 0) {
        return dioerr::NoSuchDevice;
    }
    handle = nextHandle_++;
    // Maps to the device number, so two handles opened on one device share its board and levels.
    open_[handle] = deviceNum;
    return dioerr::Success;
}

int32_t SimulatedDioCard::DeviceGetFeatures(int32_t handle, DioFeatures& features) {
    int32_t code = 0;
    if (Enter("DeviceGetFeatures", {}, code)) {
        return code;
    }
    const Board* board = Open(handle);
    if (board == nullptr) {
        return dioerr::InvalidHandle;
    }
    features = board->features;
    return dioerr::Success;
}

int32_t SimulatedDioCard::DioGetConfig(int32_t handle, std::span<int16_t> ports) {
    int32_t code = 0;
    if (Enter("DioGetConfig", std::to_string(ports.size()), code)) {
        return code;
    }
    const Board* board = Open(handle);
    if (board == nullptr) {
        return dioerr::InvalidHandle;
    }
    // Any BoardID other than kDioBoardFixed counts as programmable here.
    if (board->features.BoardID == kDioBoardFixed) {
        return dioerr::NotProgrammable;
    }
    for (size_t p = 0; p < ports.size(); ++p) {
        ports[p] = p < kPorts ? board->directions[p] : dioport::Absent;
    }
    return dioerr::Success;
}

int32_t SimulatedDioCard::DioReadPortByte(int32_t handle, int16_t port, int16_t& value) {
    int32_t code = 0;
    if (Enter("DioReadPortByte", std::to_string(port), code)) {
        return code;
    }
    const Board* board = Open(handle);
    if (board == nullptr) {
        return dioerr::InvalidHandle;
    }
    if (port < 0 || static_cast<size_t>(port) >= kPorts) {
        return dioerr::NoSuchPort;
    }
    // Comes from `inputs` whatever the port's direction, so a written level does not show up in a
    // read.
    value = board->inputs[static_cast<size_t>(port)];
    return dioerr::Success;
}

int32_t SimulatedDioCard::DioWritePortByte(int32_t handle, int16_t port, int16_t mask,
                                           int16_t state) {
    int32_t code = 0;
    if (Enter("DioWritePortByte",
              std::to_string(port) + " " + std::to_string(mask) + " " + std::to_string(state),
              code)) {
        return code;
    }
    Board* board = Open(handle);
    if (board == nullptr) {
        return dioerr::InvalidHandle;
    }
    if (port < 0 || static_cast<size_t>(port) >= kPorts) {
        return dioerr::NoSuchPort;
    }
    uint8_t& level = board->outputs[static_cast<size_t>(port)];
    const auto m = static_cast<uint8_t>(mask);
    // Lines outside the mask keep their level: 0xF0 with mask 0x0F and state 0x05 becomes 0xF5.
    level = static_cast<uint8_t>((level & ~m) | (static_cast<uint8_t>(state) & m));
    return dioerr::Success;
}

int32_t SimulatedDioCard::DeviceClose(int32_t& handle) {
    int32_t code = 0;
    if (Enter("DeviceClose", {}, code)) {
        return code;
    }
    // Removes the handle only; the board and its output levels remain for later checks or another
    // opening.
    if (open_.erase(handle) == 0) {
        return dioerr::InvalidHandle;
    }
    handle = 0;
    return dioerr::Success;
}

std::string SimulatedDioCard::GetErrorMessage(int32_t code) {
    // Does not go through Enter, so a text can be had even while the driver is set as missing.
    calls_.push_back("GetErrorMessage " + std::to_string(code));
    std::string own = DioOwnErrorText(code);
    return own.empty() ? "Simulated error " + std::to_string(code) : own;
}

}  // namespace corvane::platform
