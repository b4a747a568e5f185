// The capture distribution of the main window: one capture control per wave-in device, one
// distribution buffer per device, the table of the logs' devices, and the hand-over of every
// captured buffer, level pair and capture error to each log of the device.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "capture/GwavePlay.h"
#include "capture/GwaveRecord.h"
#include "server/ServerSettings.h"

namespace corvane {

// What the distribution needs of one log.
class CaptureLog {
  public:
    virtual ~CaptureLog() = default;
    // The log's wave-in device (1-based; 0 or -1 none).
    virtual int16_t SoundCardDevNum() const = 0;
    // The log's own copy of a hand-over, which it may change in place.
    virtual void BufferReceived(uint8_t* ptrBuffer, int32_t BufferSize) = 0;
    virtual void AudioLevelUpdate(int16_t left, int16_t right) = 0;
    virtual void PlayerError(int32_t ErrorCode) = 0;
};

// The loaded logs, numbered 1 to GetLogCount, looked up afresh at every hand-over.
class CaptureLogs {
  public:
    virtual ~CaptureLogs() = default;
    virtual int32_t GetLogCount() const = 0;
    // nullptr when no log has that number.
    virtual CaptureLog* GetCaptureLog(int16_t logNum) = 0;
};

// The error number of a distribution buffer that cannot be had (the object-error base plus 1).
inline constexpr int32_t kDistributionBufferError = static_cast<int32_t>(0x80040001u);

class CaptureDistribution {
  public:
    // `errors` receives the lines for the error window.
    CaptureDistribution(CaptureLogs& logs, ProblemSink errors);
    // Stops every capture control.
    ~CaptureDistribution();
    CaptureDistribution(const CaptureDistribution&) = delete;
    CaptureDistribution& operator=(const CaptureDistribution&) = delete;

    // One capture control for each device 1 to `upperBound` (none for 0): level events for every
    // buffer, its device number, errors as events only.
    void SetUpCaptureControls(int32_t upperBound);

    // The server capture format (the PCM format suggested for the rate and channels), the monitor
    // control's format, each capture control's format and buffer geometry, and one distribution
    // buffer per device `lowerBound` to `upperBound`. Nothing is done when `lowerBound` is 0 (no
    // device); a failed suggestion is shown in a box and leaves everything as it was. A buffer
    // that cannot be had raises kDistributionBufferError.
    void InitialiseWaveFormats(int32_t lowerBound, int32_t upperBound, int32_t sampleRate,
                               int16_t channels, float bufferRatio, int16_t numBuffers,
                               GwavePlay* monitor);

    // The 18-byte server capture format; empty before InitialiseWaveFormats succeeded.
    const std::vector<uint8_t>& ServerCaptureFormat() const { return captureFormat_; }
    // Bytes of each distribution buffer; 0 while there is none.
    int32_t DistributionBufferSize() const { return bufferSize_; }
    bool HasDistributionBuffer(int32_t device) const;
    // Stops every capture control, so that no hand-over comes any more.
    void StopCapture();
    // Gives the distribution buffers back; hand-overs are then refused.
    void FreeDistributionBuffers();

    // The capture control of a device; nullptr when there is none.
    GwaveRecord* Control(int32_t device) const;
    int32_t ControlCount() const { return static_cast<int32_t>(controls_.size()) - 1; }

    // Entries 1 to `count`, keeping the entries there are; new entries are 0.
    void ResizeLogDeviceTable(int32_t count);
    int32_t LogDeviceTableSize() const { return static_cast<int32_t>(logDevices_.size()); }
    // The device a log is registered on: 0 never registered, -1 unregistered; 0 outside the table.
    int16_t LogDevice(int16_t logNum) const;

    // Binds the log to device `lDevNum` and starts the device's control when it is not capturing.
    // A log outside the table or a device outside 0 to the devices present changes nothing.
    void RegisterLog(int16_t iLogNum, int32_t lDevNum);
    // Frees the log's entry; the device's control stops and empties when no other log uses it.
    void UnRegisterLog(int16_t iLogNum);

    // The control's events for device `index`. A hand-over larger than the distribution buffer,
    // or for a device without one, reaches no log and is reported once per device.
    void BufferReceived(int16_t index, const uint8_t* ptrBuffer, int32_t BufferSize);
    void AudioLevelUpdate(int16_t index, int16_t& left, int16_t& right);
    void PlayerError(int16_t index, int32_t& ErrorCode);

  private:
    class Relay;

    // Runs `action` on each log of the device in log order until it answers false; a log's call
    // that fails is reported and the next log goes on. False when any call failed.
    template <typename Action>
    bool ForEachLogOf(int16_t index, const char* handler, Action action);
    bool CanCopy(int16_t index, int32_t BufferSize);

    CaptureLogs& logs_;
    ProblemSink errors_;
    std::vector<uint8_t> captureFormat_;
    int32_t bufferSize_ = 0;
    // Entry n belongs to device n; entry 0 is never used.
    std::vector<std::unique_ptr<GwaveRecord>> controls_;
    std::vector<std::unique_ptr<Relay>> relays_;
    std::vector<std::vector<uint8_t>> buffers_;
    std::vector<bool> refusalReported_;
    // Entry n - 1 belongs to log n.
    std::vector<int16_t> logDevices_;
};

}  // namespace corvane
