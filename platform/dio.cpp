// The I/O card driver of the process and its Comedi back-end.
#include "platform/dio.h"

#include <comedilib.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "platform/vberr.h"

namespace corvane::platform {

namespace {

// Gives the process its digital I/O driver, either an installed one or the Comedi back-end, and
// implements that back-end. DeviceOpen finds a device's digital subdevices and files them under a
// new handle. The other device calls look that handle up, and port reads and writes turn the port
// number into a subdevice and first channel before asking Comedi. Failures come back as codes for
// GetErrorMessage to put into words, while a missing Comedi kernel part is raised as an error on
// opening. A null pointer here selects the Comedi back-end.
DioDriver* g_installed = nullptr;

// Built on first use, so a process that installs its own driver beforehand does not create it. It
// lives until program exit, when its destructor closes the devices still open.
ComediDioDriver& SystemDriver() {
    static ComediDioDriver driver;
    return driver;
}

// Device keeps its Comedi pointer as void*, which spares users of the header from including
// comedilib.h.
comedi_t* AsComedi(void* p) {
    return static_cast<comedi_t*>(p);
}

// Comedi reports its failures through its own error number; never let a failure read as 0.
int32_t LastComediError() {
    const int code = comedi_errno();
    return code != 0 ? code : dioerr::DeviceFailed;
}

std::string CutErrorText(std::string text) {
    if (text.size() > kDioErrorTextLength) {
        text.resize(kDioErrorTextLength);
    }
    return text;
}

}  // namespace

// Compares the output lines with the two halves of the port. With all lines present, outputs 0x0F
// give LowOutHighIn, 0xF0 LowInHighOut and 0x3C Mixed.
int16_t DioPortDirection(unsigned outputs, unsigned present) {
    const unsigned inputs = present & ~outputs;
    // Comes first, so a port with no outputs is Input even when `present` is 0.
    if (outputs == 0) {
        return dioport::Input;
    }
    if (inputs == 0) {
        return dioport::Output;
    }
    // The halves are cut to the lines that exist: with present 0x3F and outputs 0x0F, the inputs
    // 0x30 equal the whole high half and the port is still LowOutHighIn.
    const unsigned low = present & 0x0Fu;
    const unsigned high = present & 0xF0u;
    if ((outputs & present) == low && (inputs & present) == high) {
        return dioport::LowOutHighIn;
    }
    if ((inputs & present) == low && (outputs & present) == high) {
        return dioport::LowInHighOut;
    }
    return dioport::Mixed;
}

DioDriver& CurrentDioDriver() {
    return g_installed != nullptr ? *g_installed : SystemDriver();
}

// Stores the pointer only, so the driver must outlive its time as the installed one. Handles
// belong to the driver that gave them and mean nothing to the next.
void SetDioDriver(DioDriver* driver) {
    g_installed = driver;
}

std::string DioOwnErrorText(int32_t code) {
    switch (code) {
        case dioerr::InvalidHandle:
            return "The device is not open";
        case dioerr::NoDigitalIO:
            return "The device has no digital inputs or outputs";
        case dioerr::NoSuchPort:
            return "The device has no such port";
        case dioerr::NotProgrammable:
            return "The device's ports are not programmable";
        case dioerr::DeviceFailed:
            return "The device did not respond";
        case dioerr::NoSuchDevice:
            return "There is no such device";
        default:
            // An empty text tells GetErrorMessage to find its own wording for the code.
            return {};
    }
}

ComediDioDriver::ComediDioDriver(std::string procPath, std::string devicePrefix)
    : procPath_(std::move(procPath)), devicePrefix_(std::move(devicePrefix)) {
    // Comedi writes its own diagnostics to stderr unless told not to; our callers show the texts.
    static std::once_flag quiet;
    // The log level belongs to the library and not to one driver object, so setting it once per
    // process is enough.
    std::call_once(quiet, [] { comedi_loglevel(0); });
}

ComediDioDriver::~ComediDioDriver() {
    // Closes what callers left open; the map holds plain pointers that do not close themselves.
    for (auto& [handle, device] : devices_) {
        comedi_close(AsComedi(device.comedi));
    }
}

// Tests only that the path exists. Raising 48 here keeps a missing kernel part apart from a
// missing device, which DeviceOpen answers with a code.
void ComediDioDriver::RequireDriver() const {
    if (access(procPath_.c_str(), F_OK) != 0) {
        RaiseError(48, "DioDriver",
                   "Error in loading DLL: the Comedi I/O card driver is not loaded (" + procPath_ +
                       " is missing)");
    }
}

// The pointer stays valid until that device is closed, since std::map does not move its elements
// when others come and go.
ComediDioDriver::Device* ComediDioDriver::Find(int32_t handle) {
    const auto it = devices_.find(handle);
    return it != devices_.end() ? &it->second : nullptr;
}

int32_t ComediDioDriver::DeviceOpen(int32_t deviceNum, int32_t& handle) {
    // Must come before comedi_open, or a missing kernel part would look like an ordinary failure
    // to open the node.
    RequireDriver();
    const std::string node = devicePrefix_ + std::to_string(deviceNum);
    comedi_t* dev = comedi_open(node.c_str());
    if (dev == nullptr) {
        return LastComediError();
    }
    Device device;
    device.comedi = dev;
    const int count = comedi_get_n_subdevices(dev);
    // The first subdevice of each kind wins: once its index is set, the "< 0" tests pass over
    // later ones of that kind.
    for (int s = 0; s < count; ++s) {
        const int type = comedi_get_subdevice_type(dev, static_cast<unsigned>(s));
        const int channels = comedi_get_n_channels(dev, static_cast<unsigned>(s));
        if (type == COMEDI_SUBD_DIO && device.dioSubdevice < 0) {
            device.dioSubdevice = s;
            // Comedi answers -1 when it fails; as 0 channels, the subdevice then simply has no
            // ports.
            device.dioChannels = std::max(channels, 0);
        } else if (type == COMEDI_SUBD_DI && device.diSubdevice < 0) {
            device.diSubdevice = s;
            device.diChannels = std::max(channels, 0);
        } else if (type == COMEDI_SUBD_DO && device.doSubdevice < 0) {
            device.doSubdevice = s;
            device.doChannels = std::max(channels, 0);
        }
    }
    // Handles count up and are not reused after closing, so an old handle cannot reach a device
    // opened later.
    handle = nextHandle_++;
    devices_.emplace(handle, device);
    return dioerr::Success;
}

int32_t ComediDioDriver::DeviceGetFeatures(int32_t handle, DioFeatures& features) {
    const Device* device = Find(handle);
    if (device == nullptr) {
        return dioerr::InvalidHandle;
    }
    // A programmable subdevice takes precedence over fixed ones. Its channel count is given for
    // both directions, as the lines are shared.
    if (device->dioSubdevice >= 0) {
        features.BoardID = kDioBoardProgrammable;
        features.MaxDIChannels = static_cast<int16_t>(device->dioChannels);
        features.MaxDOChannels = static_cast<int16_t>(device->dioChannels);
        return dioerr::Success;
    }
    // One fixed direction is enough; the other then reports 0 channels.
    if (device->diSubdevice < 0 && device->doSubdevice < 0) {
        return dioerr::NoDigitalIO;
    }
    features.BoardID = kDioBoardFixed;
    features.MaxDIChannels = static_cast<int16_t>(device->diChannels);
    features.MaxDOChannels = static_cast<int16_t>(device->doChannels);
    return dioerr::Success;
}

int32_t ComediDioDriver::DioGetConfig(int32_t handle, std::span<int16_t> ports) {
    const Device* device = Find(handle);
    if (device == nullptr) {
        return dioerr::InvalidHandle;
    }
    if (device->dioSubdevice < 0) {
        return dioerr::NotProgrammable;
    }
    comedi_t* dev = AsComedi(device->comedi);
    for (size_t p = 0; p < ports.size(); ++p) {
        // Port p starts at channel p * 8. With 24 channels, port 2 starts at 16 and exists, while
        // port 3 would start at 24 and is Absent.
        const int32_t first = static_cast<int32_t>(p) * 8;
        if (first >= device->dioChannels) {
            ports[p] = dioport::Absent;
            continue;
        }
        unsigned present = 0;
        unsigned outputs = 0;
        // The last port may be partial: with 20 channels, port 2 has only channels 16..19 and
        // `present` ends as 0x0F.
        for (int32_t bit = 0; bit < 8 && first + bit < device->dioChannels; ++bit) {
            unsigned direction = COMEDI_INPUT;
            if (comedi_dio_get_config(dev, static_cast<unsigned>(device->dioSubdevice),
                                      static_cast<unsigned>(first + bit), &direction) < 0) {
                // Entries before this port have already been written, so `ports` is only complete
                // on Success.
                return LastComediError();
            }
            present |= 1u << bit;
            if (direction == COMEDI_OUTPUT) {
                outputs |= 1u << bit;
            }
        }
        ports[p] = DioPortDirection(outputs, present);
    }
    return dioerr::Success;
}

// `output` matters for fixed boards only, where inputs and outputs are separate subdevices. The
// two results are set even when the answer is false.
bool ComediDioDriver::PortChannels(const Device& device, int16_t port, bool output,
                                   int32_t& subdevice, int32_t& firstChannel) const {
    int32_t channels = 0;
    if (device.dioSubdevice >= 0) {
        subdevice = device.dioSubdevice;
        channels = device.dioChannels;
    } else {
        subdevice = output ? device.doSubdevice : device.diSubdevice;
        channels = output ? device.doChannels : device.diChannels;
    }
    firstChannel = static_cast<int32_t>(port) * 8;
    // Only the first channel has to exist, so a partial last port counts as a port.
    return subdevice >= 0 && port >= 0 && firstChannel < channels;
}

int32_t ComediDioDriver::DioReadPortByte(int32_t handle, int16_t port, int16_t& value) {
    const Device* device = Find(handle);
    if (device == nullptr) {
        return dioerr::InvalidHandle;
    }
    int32_t subdevice = -1;
    int32_t first = 0;
    if (!PortChannels(*device, port, false, subdevice, first)) {
        return dioerr::NoSuchPort;
    }
    unsigned bits = 0;
    if (comedi_dio_bitfield2(AsComedi(device->comedi), static_cast<unsigned>(subdevice), 0, &bits,
                             static_cast<unsigned>(first)) < 0) {
        return LastComediError();
    }
    // Comedi can return more lines than one port has; the mask drops those of the following ports.
    value = static_cast<int16_t>(bits & 0xFFu);
    return dioerr::Success;
}

int32_t ComediDioDriver::DioWritePortByte(int32_t handle, int16_t port, int16_t mask,
                                          int16_t state) {
    const Device* device = Find(handle);
    if (device == nullptr) {
        return dioerr::InvalidHandle;
    }
    int32_t subdevice = -1;
    int32_t first = 0;
    if (!PortChannels(*device, port, true, subdevice, first)) {
        return dioerr::NoSuchPort;
    }
    // A local copy, because Comedi writes the lines it reads back into the same variable.
    unsigned bits = static_cast<unsigned>(state) & 0xFFu;
    // Cutting the mask to 8 bits keeps the write off the next port's lines. Port 1 with mask 0x0F
    // drives channels 8..11.
    if (comedi_dio_bitfield2(AsComedi(device->comedi), static_cast<unsigned>(subdevice),
                             static_cast<unsigned>(mask) & 0xFFu, &bits,
                             static_cast<unsigned>(first)) < 0) {
        return LastComediError();
    }
    return dioerr::Success;
}

int32_t ComediDioDriver::DeviceClose(int32_t& handle) {
    const auto it = devices_.find(handle);
    if (it == devices_.end()) {
        return dioerr::InvalidHandle;
    }
    const int result = comedi_close(AsComedi(it->second.comedi));
    // The entry and the handle go even if comedi_close failed, so closing cannot be tried again
    // with that handle.
    devices_.erase(it);
    handle = 0;
    return result < 0 ? LastComediError() : dioerr::Success;
}

std::string ComediDioDriver::GetErrorMessage(int32_t code) {
    // The driver's own codes come first, as Comedi does not know them; other codes get Comedi's
    // text, cut to the length limit.
    std::string own = DioOwnErrorText(code);
    if (!own.empty()) {
        return own;
    }
    const char* text = comedi_strerror(code);
    return CutErrorText(text != nullptr ? text : "Unknown error " + std::to_string(code));
}

}  // namespace corvane::platform
