// The PCI digital I/O card driver: the calls the I/O line layer makes, on a Comedi back-end for
// real cards; tests install a simulated card (platform/diosim.h).
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>

namespace corvane::platform {

// What the driver reports of a device.
struct DioFeatures {
    // The board's kind. kDioBoardProgrammable: its ports are programmable, inputs and outputs share
    // one port numbering and DioGetConfig tells each port's direction. Any other value: fixed input
    // ports and fixed output ports, each numbered from 0.
    int32_t BoardID = 0;
    int16_t MaxDIChannels = 0;
    int16_t MaxDOChannels = 0;
};

inline constexpr int32_t kDioBoardFixed = 0;
inline constexpr int32_t kDioBoardProgrammable = 6;

// The direction of an 8-line port in the port configuration.
namespace dioport {
inline constexpr int16_t Input = 0;
inline constexpr int16_t Output = 1;
inline constexpr int16_t Mixed = 2;         // lines of both directions, not by halves
inline constexpr int16_t LowOutHighIn = 3;  // lines 0-3 out, 4-7 in
inline constexpr int16_t LowInHighOut = 4;  // lines 0-3 in, 4-7 out
inline constexpr int16_t Absent = -1;       // the device has no such port
}  // namespace dioport

// Error codes of the driver's own (the Comedi back-end passes Comedi's and the system's codes on).
namespace dioerr {
inline constexpr int32_t Success = 0;
inline constexpr int32_t InvalidHandle = 0x20001;
inline constexpr int32_t NoDigitalIO = 0x20002;
inline constexpr int32_t NoSuchPort = 0x20003;
inline constexpr int32_t NotProgrammable = 0x20004;
inline constexpr int32_t DeviceFailed = 0x20005;
inline constexpr int32_t NoSuchDevice = 0x20006;
}  // namespace dioerr

// The longest error text the driver gives.
inline constexpr size_t kDioErrorTextLength = 80;

// Every call answers 0 on success and an error code otherwise (GetErrorMessage gives its text).
// When the driver cannot be reached at all (its kernel part is not loaded), a call raises
// "Error in loading DLL" (48) instead, as a missing driver library would.
class DioDriver {
  public:
    virtual ~DioDriver() = default;

    // Opens device `deviceNum` and gives its handle (never 0).
    virtual int32_t DeviceOpen(int32_t deviceNum, int32_t& handle) = 0;
    virtual int32_t DeviceGetFeatures(int32_t handle, DioFeatures& features) = 0;
    // The direction (dioport) of ports 0, 1, ... into `ports`; programmable boards only.
    virtual int32_t DioGetConfig(int32_t handle, std::span<int16_t> ports) = 0;
    // The port's 8 lines, line 0 in bit 0 (input ports of fixed boards).
    virtual int32_t DioReadPortByte(int32_t handle, int16_t port, int16_t& value) = 0;
    // Drives the lines of `mask` to the bits of `state` (output ports of fixed boards).
    virtual int32_t DioWritePortByte(int32_t handle, int16_t port, int16_t mask, int16_t state) = 0;
    // Closes the device; the handle becomes 0.
    virtual int32_t DeviceClose(int32_t& handle) = 0;
    // The text of an error code, at most kDioErrorTextLength characters.
    virtual std::string GetErrorMessage(int32_t code) = 0;
};

// The driver of the process: the installed one, else the Comedi back-end on /proc/comedi and
// /dev/comedi<n>.
DioDriver& CurrentDioDriver();
// Installs a driver; nullptr restores the Comedi back-end. The caller keeps ownership.
void SetDioDriver(DioDriver* driver);

// The Comedi back-end. `procPath` shows that the Comedi kernel part is loaded; device n is the
// node `devicePrefix` + n. A device with a digital input/output subdevice is programmable (its
// first such subdevice carries every port); otherwise its first digital input and first digital
// output subdevices are its input and output ports.
class ComediDioDriver : public DioDriver {
  public:
    explicit ComediDioDriver(std::string procPath = "/proc/comedi",
                             std::string devicePrefix = "/dev/comedi");
    ~ComediDioDriver() override;
    ComediDioDriver(const ComediDioDriver&) = delete;
    ComediDioDriver& operator=(const ComediDioDriver&) = delete;

    int32_t DeviceOpen(int32_t deviceNum, int32_t& handle) override;
    int32_t DeviceGetFeatures(int32_t handle, DioFeatures& features) override;
    int32_t DioGetConfig(int32_t handle, std::span<int16_t> ports) override;
    int32_t DioReadPortByte(int32_t handle, int16_t port, int16_t& value) override;
    int32_t DioWritePortByte(int32_t handle, int16_t port, int16_t mask, int16_t state) override;
    int32_t DeviceClose(int32_t& handle) override;
    std::string GetErrorMessage(int32_t code) override;

  private:
    // An open device: its Comedi handle and the subdevices that carry its ports (-1: none).
    struct Device {
        void* comedi = nullptr;
        int32_t dioSubdevice = -1;
        int32_t diSubdevice = -1;
        int32_t doSubdevice = -1;
        int32_t dioChannels = 0;
        int32_t diChannels = 0;
        int32_t doChannels = 0;
    };
    void RequireDriver() const;
    Device* Find(int32_t handle);
    // The subdevice and first channel of a port for reading or writing; false when none.
    bool PortChannels(const Device& device, int16_t port, bool output, int32_t& subdevice,
                      int32_t& firstChannel) const;

    std::string procPath_;
    std::string devicePrefix_;
    std::map<int32_t, Device> devices_;
    int32_t nextHandle_ = 1;
};

// The direction (dioport) of a port whose lines of `present` exist, those of `outputs` being
// outputs (bit i: line i).
int16_t DioPortDirection(unsigned outputs, unsigned present);

// The texts of the driver's own error codes; "" for any other code.
std::string DioOwnErrorText(int32_t code);

}  // namespace corvane::platform
