// The wave-device layer: handles, the header protocol, the device list, opening and result texts.
#include "platform/wave.h"

#include <atomic>

#include "platform/wave_alsa.h"
#include "platform/wave_registry.h"
#include "platform/wave_testsignal.h"

namespace corvane::platform {

namespace {

// Chooses the source of wave devices, turns a device number into a PCM name, checks the format and
// passes the opening on. Each call asks for the current back-end anew, so an installed one takes
// effect from the next call. The shared device methods keep the header protocol, prepare, queue,
// return and unprepare, in the header's flag bits alone. The handle counter and the installed
// back-end are process-wide atomics.
std::atomic<intptr_t> g_nextHandle{1};
std::atomic<WaveBackend*> g_backend{nullptr};

bool IsTestSignalName(const std::string& pcm) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    return pcm.rfind(kTestSignalPrefix, 0) == 0;
}

// ALSA devices, then the PCM names the registry lists; test-signal names open the built-in source.
class SystemBackend : public WaveBackend {
  public:
    std::vector<WaveDeviceInfo> Devices(WaveDirection direction) override {
        std::vector<WaveDeviceInfo> list = AlsaDevices(direction);
        // Registered names follow the ALSA devices, so they do not shift the ids of those. A
        // registered name is also its display name.
        for (const std::string& pcm : RegisteredPcmNames(direction)) {
            list.push_back({pcm, pcm});
        }
        return list;
    }

    int32_t OpenIn(const std::string& pcm, const WaveFormatEx& format, WaveListener* listener,
                   std::unique_ptr<WaveInDevice>& device) override {
        if (IsTestSignalName(pcm)) {
            return OpenTestSignal(pcm, format, listener, device);
        }
        return AlsaOpenIn(pcm, format, listener, device);
    }

    int32_t OpenOut(const std::string& pcm, const WaveFormatEx& format, WaveListener* listener,
                    std::unique_ptr<WaveOutDevice>& device) override {
        // Test signals exist for input only.
        if (IsTestSignalName(pcm)) {
            return mmr::BadDeviceId;
        }
        return AlsaOpenOut(pcm, format, listener, device);
    }
};

WaveBackend& Backend() {
    // Built on the first call and used whenever no other back-end is installed.
    static SystemBackend system;
    WaveBackend* installed = g_backend.load();
    return installed != nullptr ? *installed : system;
}

// The PCM name of a device id, or "" when the id names no device.
std::string PcmOfDevice(WaveDirection direction, int32_t deviceId) {
    if (deviceId == -1) {
        return kDefaultPcm;
    }
    // The list is fetched again on each lookup, so an id refers to the order of the devices at
    // that moment. With three devices, ids 0 to 2 are valid.
    const std::vector<WaveDeviceInfo> list = Backend().Devices(direction);
    if (deviceId < 0 || static_cast<size_t>(deviceId) >= list.size()) {
        return {};
    }
    return list[static_cast<size_t>(deviceId)].pcm;
}

}  // namespace

// fetch_add returns the value before the increment, so the first device gets 1.
WaveDevice::WaveDevice() : handle_(g_nextHandle.fetch_add(1)) {}

int32_t WaveDevice::Prepare(WaveHeader& header) {
    // A null block is accepted only with length 0.
    if (header.lpData == nullptr && header.dwBufferLength > 0) {
        return mmr::InvalidParam;
    }
    header.dwFlags |= whdr::Prepared;
    return mmr::NoError;
}

int32_t WaveDevice::Unprepare(WaveHeader& header) {
    // A queued buffer is still in the device's use. Unpreparing one that was never prepared
    // succeeds and changes nothing.
    if ((header.dwFlags & whdr::InQueue) != 0) {
        return mmr::WaveStillPlaying;
    }
    header.dwFlags &= ~whdr::Prepared;
    return mmr::NoError;
}

int32_t WaveDevice::CheckQueueable(const WaveHeader& header) {
    if ((header.dwFlags & whdr::Prepared) == 0) {
        return mmr::WaveUnprepared;
    }
    if ((header.dwFlags & whdr::InQueue) != 0) {
        return mmr::WaveStillPlaying;
    }
    return mmr::NoError;
}

std::vector<WaveDeviceInfo> WaveDevices(WaveDirection direction) {
    return Backend().Devices(direction);
}

int32_t WaveDeviceCount(WaveDirection direction) {
    return static_cast<int32_t>(WaveDevices(direction).size());
}

bool IsDeviceFormat(const WaveFormatEx& format) {
    // For 44100 Hz stereo the block alignment must be 4 and the byte rate 176400.
    return format.wFormatTag == wavetag::PCM && format.wBitsPerSample == 16 &&
           format.nChannels >= 1 && format.nChannels <= 8 && format.nSamplesPerSec >= 1000 &&
           format.nSamplesPerSec <= 384000 && format.nBlockAlign == 2 * format.nChannels &&
           format.nAvgBytesPerSec == format.nBlockAlign * format.nSamplesPerSec;
}

int32_t WaveInOpen(std::unique_ptr<WaveInDevice>& device, int32_t deviceId,
                   const WaveFormatEx& format, WaveListener* listener) {
    // A device the caller still holds is destroyed before the new one is opened, and the pointer
    // stays empty when a check below fails. A bad id is reported before a bad format.
    device.reset();
    const std::string pcm = PcmOfDevice(WaveDirection::Input, deviceId);
    if (pcm.empty()) {
        return mmr::BadDeviceId;
    }
    if (!IsDeviceFormat(format)) {
        return mmr::WaveBadFormat;
    }
    return Backend().OpenIn(pcm, format, listener, device);
}

int32_t WaveOutOpen(std::unique_ptr<WaveOutDevice>& device, int32_t deviceId,
                    const WaveFormatEx& format, WaveListener* listener) {
    // As for input, the old device goes first, so the same PCM can be opened again.
    device.reset();
    const std::string pcm = PcmOfDevice(WaveDirection::Output, deviceId);
    if (pcm.empty()) {
        return mmr::BadDeviceId;
    }
    if (!IsDeviceFormat(format)) {
        return mmr::WaveBadFormat;
    }
    return Backend().OpenOut(pcm, format, listener, device);
}

void SetWaveBackend(WaveBackend* backend) {
    // Only the pointer is kept, so the back-end must live until another one or nullptr replaces
    // it.
    g_backend.store(backend);
}

}  // namespace corvane::platform
