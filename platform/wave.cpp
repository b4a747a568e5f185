// The wave-device layer: handles, the header protocol, the device list, opening and result texts.
#include "platform/wave.h"

#include <atomic>

#include "platform/wave_alsa.h"
#include "platform/wave_registry.h"
#include "platform/wave_testsignal.h"

namespace corvane::platform {

namespace {

std::atomic<intptr_t> g_nextHandle{1};
std::atomic<WaveBackend*> g_backend{nullptr};

bool IsTestSignalName(const std::string& pcm) {
    return pcm.rfind(kTestSignalPrefix, 0) == 0;
}

// ALSA devices, then the PCM names the registry lists; test-signal names open the built-in source.
class SystemBackend : public WaveBackend {
  public:
    std::vector<WaveDeviceInfo> Devices(WaveDirection direction) override {
        std::vector<WaveDeviceInfo> list = AlsaDevices(direction);
        for (const std::string& pcm : RegisteredPcmNames(direction)) {
            list.push_back({pcm, pcm});
        }
        return list;
    }

    int32_t OpenIn(const std::string& pcm, const WaveFormat& format, WaveListener* listener,
                   std::unique_ptr<WaveInDevice>& device) override {
        if (IsTestSignalName(pcm)) {
            return OpenTestSignal(pcm, format, listener, device);
        }
        return AlsaOpenIn(pcm, format, listener, device);
    }

    int32_t OpenOut(const std::string& pcm, const WaveFormat& format, WaveListener* listener,
                    std::unique_ptr<WaveOutDevice>& device) override {
        if (IsTestSignalName(pcm)) {
            return mmres::BadDeviceId;
        }
        return AlsaOpenOut(pcm, format, listener, device);
    }
};

WaveBackend& Backend() {
    static SystemBackend system;
    WaveBackend* installed = g_backend.load();
    return installed != nullptr ? *installed : system;
}

// The PCM name of a device id, or "" when the id names no device.
std::string PcmOfDevice(WaveDirection direction, int32_t deviceId) {
    if (deviceId == -1) {
        return kDefaultPcm;
    }
    const std::vector<WaveDeviceInfo> list = Backend().Devices(direction);
    if (deviceId < 0 || static_cast<size_t>(deviceId) >= list.size()) {
        return {};
    }
    return list[static_cast<size_t>(deviceId)].pcm;
}

}  // namespace

WaveDevice::WaveDevice() : handle_(g_nextHandle.fetch_add(1)) {}

int32_t WaveDevice::Prepare(WaveHeader& header) {
    if (header.lpData == nullptr && header.dwBufferLength > 0) {
        return mmres::InvalParam;
    }
    header.dwFlags |= whdr::Prepared;
    return mmres::NoError;
}

int32_t WaveDevice::Unprepare(WaveHeader& header) {
    if ((header.dwFlags & whdr::InQueue) != 0) {
        return mmres::StillPlaying;
    }
    header.dwFlags &= ~whdr::Prepared;
    return mmres::NoError;
}

int32_t WaveDevice::CheckQueueable(const WaveHeader& header) {
    if ((header.dwFlags & whdr::Prepared) == 0) {
        return mmres::Unprepared;
    }
    if ((header.dwFlags & whdr::InQueue) != 0) {
        return mmres::StillPlaying;
    }
    return mmres::NoError;
}

std::vector<WaveDeviceInfo> WaveDevices(WaveDirection direction) {
    return Backend().Devices(direction);
}

int32_t WaveDeviceCount(WaveDirection direction) {
    return static_cast<int32_t>(WaveDevices(direction).size());
}

bool IsDeviceFormat(const WaveFormat& format) {
    return format.bitsPerSample == 16 && format.channels >= 1 && format.channels <= 8 &&
           format.samplesPerSec >= 1000 && format.samplesPerSec <= 384000;
}

int32_t WaveInOpen(std::unique_ptr<WaveInDevice>& device, int32_t deviceId,
                   const WaveFormat& format, WaveListener* listener) {
    device.reset();
    const std::string pcm = PcmOfDevice(WaveDirection::Input, deviceId);
    if (pcm.empty()) {
        return mmres::BadDeviceId;
    }
    if (!IsDeviceFormat(format)) {
        return mmres::BadFormat;
    }
    return Backend().OpenIn(pcm, format, listener, device);
}

int32_t WaveOutOpen(std::unique_ptr<WaveOutDevice>& device, int32_t deviceId,
                    const WaveFormat& format, WaveListener* listener) {
    device.reset();
    const std::string pcm = PcmOfDevice(WaveDirection::Output, deviceId);
    if (pcm.empty()) {
        return mmres::BadDeviceId;
    }
    if (!IsDeviceFormat(format)) {
        return mmres::BadFormat;
    }
    return Backend().OpenOut(pcm, format, listener, device);
}

std::string WaveErrorText(int32_t code) {
    switch (code) {
        case mmres::NoError:
            return "The audio device completed the request.";
        case mmres::Error:
            return "The audio device reported an unspecified error.";
        case mmres::BadDeviceId:
            return "The audio device number names no device on this computer.";
        case mmres::NotEnabled:
            return "The audio driver is not enabled.";
        case mmres::Allocated:
            return "The audio device is already in use by another program.";
        case mmres::InvalHandle:
            return "The audio device is not open.";
        case mmres::NoDriver:
            return "The audio device is gone or has no driver.";
        case mmres::NoMem:
            return "There is not enough memory for the audio device.";
        case mmres::NotSupported:
            return "The audio device does not support this request.";
        case mmres::InvalParam:
            return "The audio device was passed an invalid value.";
        case mmres::BadFormat:
            return "The audio device cannot work with this audio format.";
        case mmres::StillPlaying:
            return "The audio buffer is still queued on the device.";
        case mmres::Unprepared:
            return "The audio buffer has not been prepared.";
        default:
            return {};
    }
}

void SetWaveBackend(WaveBackend* backend) {
    g_backend.store(backend);
}

}  // namespace corvane::platform
