// The ALSA back-end of the wave devices: device list, capture and playback with one thread per
// device.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/wave.h"

namespace corvane::platform {

// The capture (or playback) PCM devices of every sound card, by card and device number, opened
// through "plughw:CARD=<id>,DEV=<n>" so that rate and channels are converted where needed.
std::vector<WaveDeviceInfo> AlsaDevices(WaveDirection direction);

// S16_LE interleaved at the format's rate and channels. Open errors come back as result codes:
// BadDeviceId (no such PCM), Allocated (busy), BadFormat (format refused), NoMem, Error.
int32_t AlsaOpenIn(const std::string& pcm, const WaveFormatEx& format, WaveListener* listener,
                   std::unique_ptr<WaveInDevice>& device);
int32_t AlsaOpenOut(const std::string& pcm, const WaveFormatEx& format, WaveListener* listener,
                    std::unique_ptr<WaveOutDevice>& device);

}  // namespace corvane::platform
