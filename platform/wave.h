// The wave-device stand-in: wave-in and wave-out devices with buffer headers, result codes and the
// device list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/mmresult.h"
#include "platform/waveformat.h"

// Results are the multimedia result codes of platform/mmresult.h, texts from its WaveErrorText.

namespace corvane::platform {

// Header flags.
namespace whdr {
inline constexpr uint32_t Done = 0x1;
inline constexpr uint32_t Prepared = 0x2;
inline constexpr uint32_t InQueue = 0x10;
// Set on a returned input buffer when audio was lost just before its first byte.
inline constexpr uint32_t AfterLoss = 0x10000;
}  // namespace whdr

enum class WaveDirection { Input, Output };
enum class WaveTime { Bytes, Samples };

// The position counters of every device wrap at this many bytes (or samples), as the controls'
// position arithmetic expects of a driver.
inline constexpr uint32_t kWavePositionWrap = 1u << 27;

// One buffer handed to a device. The owner keeps the header and its block; while whdr::InQueue is
// set the device may fill (input) or read (output) it, on the main thread only.
struct WaveHeader {
    uint8_t* lpData = nullptr;
    uint32_t dwBufferLength = 0;
    uint32_t dwBytesRecorded = 0;
    int32_t dwUser = 0;
    uint32_t dwFlags = 0;
};

// The device's notifications, always on the main (user-interface) thread, in queue order.
class WaveListener {
  public:
    virtual ~WaveListener() = default;
    // A filled (input) or played (output) buffer comes back; `handle` is the device's.
    virtual void WaveDone(intptr_t handle, WaveHeader* header) = 0;
    // The device stopped working (for instance a card that was removed).
    virtual void WaveFailed(intptr_t /*handle*/, int32_t /*code*/) {}
};

// The parts both directions share: the handle and the header protocol.
class WaveDevice {
  public:
    WaveDevice();
    virtual ~WaveDevice() = default;
    WaveDevice(const WaveDevice&) = delete;
    WaveDevice& operator=(const WaveDevice&) = delete;

    // Non-zero and never reused within the process.
    intptr_t Handle() const { return handle_; }

    virtual int32_t Prepare(WaveHeader& header);
    virtual int32_t Unprepare(WaveHeader& header);
    virtual int32_t Position(WaveTime time, uint32_t& value) = 0;
    // Stops the device; StillPlaying while buffers are queued (reset first).
    virtual int32_t Close() = 0;

  protected:
    // The checks of a buffer that is queued: prepared and not queued already.
    static int32_t CheckQueueable(const WaveHeader& header);

  private:
    intptr_t handle_;
};

// A wave-in device: buffers are filled in the order they were added. Capture runs from Start to
// Stop; audio that arrives while no buffer is queued waits in the device's own ring of at least
// ten seconds. Audio lost beyond it (or in a device overrun) ends the buffer being filled early,
// and the next buffer comes back with whdr::AfterLoss set.
class WaveInDevice : public WaveDevice {
  public:
    virtual int32_t AddBuffer(WaveHeader& header) = 0;
    virtual int32_t Start() = 0;
    // Stops capture; the audio captured so far goes into the queued buffers, the rest stay queued.
    virtual int32_t Stop() = 0;
    // Stops capture, returns every queued buffer and sets the position to 0.
    virtual int32_t Reset() = 0;
};

// A wave-out device: buffers play in the order they were written. A new device plays at once.
class WaveOutDevice : public WaveDevice {
  public:
    virtual int32_t Write(WaveHeader& header) = 0;
    virtual int32_t Pause() = 0;
    virtual int32_t Restart() = 0;
    // Stops playback, returns every queued buffer and sets the position to 0.
    virtual int32_t Reset() = 0;
    // The volume word of each channel: left in the low 16 bits, right in the high 16 bits.
    virtual int32_t SetVolume(uint32_t volume) = 0;
    virtual int32_t GetVolume(uint32_t& volume) = 0;
    virtual bool CanSetVolume() const = 0;
    // Blocks the calling thread, without handling events, until `header` has played (or
    // `timeoutMs` passed); on success its InQueue flag is cleared and its notification is on its
    // way.
    virtual bool WaitUntilDone(WaveHeader& header, int32_t timeoutMs) = 0;
};

struct WaveDeviceInfo {
    std::string name;  // shown to the user
    std::string pcm;   // the name the device is opened by
};

// The devices of one direction, device number n + 1 being entry n; the default device (number 0,
// opened with id -1) is not in the list.
std::vector<WaveDeviceInfo> WaveDevices(WaveDirection direction);
int32_t WaveDeviceCount(WaveDirection direction);

// Opens device `deviceId` (-1 = the default device, else an index into WaveDevices). The device
// stays open until Close; notifications go to `listener` on the main thread.
int32_t WaveInOpen(std::unique_ptr<WaveInDevice>& device, int32_t deviceId,
                   const WaveFormatEx& format, WaveListener* listener);
int32_t WaveOutOpen(std::unique_ptr<WaveOutDevice>& device, int32_t deviceId,
                    const WaveFormatEx& format, WaveListener* listener);

// The PCM name of the default device and the prefix of the built-in test-signal source.
inline constexpr const char* kDefaultPcm = "default";
inline constexpr const char* kTestSignalPrefix = "corvane-test:";

// The source of devices: the system's (ALSA, registered PCM names, test signals) unless a test
// installed its own.
class WaveBackend {
  public:
    virtual ~WaveBackend() = default;
    virtual std::vector<WaveDeviceInfo> Devices(WaveDirection direction) = 0;
    virtual int32_t OpenIn(const std::string& pcm, const WaveFormatEx& format,
                           WaveListener* listener, std::unique_ptr<WaveInDevice>& device) = 0;
    virtual int32_t OpenOut(const std::string& pcm, const WaveFormatEx& format,
                            WaveListener* listener, std::unique_ptr<WaveOutDevice>& device) = 0;
};

// Installs a back-end for the process; nullptr restores the system's. The caller keeps ownership.
void SetWaveBackend(WaveBackend* backend);

// A format the devices accept: 16-bit PCM, 1 to 8 channels, 1000 to 384000 samples per second,
// with consistent block alignment and byte rate.
bool IsDeviceFormat(const WaveFormatEx& format);

}  // namespace corvane::platform
