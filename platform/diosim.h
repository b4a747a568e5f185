// A simulated I/O card driver for tests: boards by device number with their features, port
// directions and line levels; every call is recorded and any call can be made to fail.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/dio.h"

namespace corvane::platform {

class SimulatedDioCard : public DioDriver {
  public:
    static constexpr size_t kPorts = 16;

    struct Board {
        DioFeatures features{kDioBoardFixed, 16, 16};
        // What DioGetConfig reports for ports 0, 1, ... (any board id but kDioBoardFixed).
        std::array<int16_t, kPorts> directions{};
        // The levels read from each port, and the levels last driven on each port.
        std::array<uint8_t, kPorts> inputs{};
        std::array<uint8_t, kPorts> outputs{};
    };

    // Installs itself as the process's driver while it lives.
    SimulatedDioCard();
    ~SimulatedDioCard() override;
    SimulatedDioCard(const SimulatedDioCard&) = delete;
    SimulatedDioCard& operator=(const SimulatedDioCard&) = delete;

    // Adds (or replaces) the board of a device number.
    Board& AddBoard(int32_t deviceNum, DioFeatures features = {kDioBoardFixed, 16, 16});
    Board& BoardOf(int32_t deviceNum);
    // The next call of that name ("DeviceOpen", "DeviceGetFeatures", ...) answers `code` and does
    // nothing else.
    void FailNext(const std::string& call, int32_t code);
    // While set, every call raises "Error in loading DLL" (48), as when the driver is missing.
    void setDriverMissing(bool missing) { missing_ = missing; }

    // Each call made, with its arguments: "DeviceOpen 3", "DioWritePortByte 1 255 12", ...
    const std::vector<std::string>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    // The number of devices open now.
    size_t OpenDevices() const { return open_.size(); }

    int32_t DeviceOpen(int32_t deviceNum, int32_t& handle) override;
    int32_t DeviceGetFeatures(int32_t handle, DioFeatures& features) override;
    int32_t DioGetConfig(int32_t handle, std::span<int16_t> ports) override;
    int32_t DioReadPortByte(int32_t handle, int16_t port, int16_t& value) override;
    int32_t DioWritePortByte(int32_t handle, int16_t port, int16_t mask, int16_t state) override;
    int32_t DeviceClose(int32_t& handle) override;
    // The driver's own texts; "Simulated error <code>" for any other code.
    std::string GetErrorMessage(int32_t code) override;

  private:
    // Records the call; true (with `code` set) when it is to fail.
    bool Enter(const std::string& name, const std::string& args, int32_t& code);
    Board* Open(int32_t handle);

    std::map<int32_t, Board> boards_;
    std::map<int32_t, int32_t> open_;  // handle -> device number
    std::map<std::string, int32_t> failures_;
    std::vector<std::string> calls_;
    int32_t nextHandle_ = 100;
    bool missing_ = false;
};

}  // namespace corvane::platform
