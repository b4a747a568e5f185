// GwaveRecord: the capture control that gathers a wave-in device's buffers and hands them to its
// host.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "capture/GwaveControl.h"
#include "platform/propbag.h"
#include "platform/wave.h"

namespace corvane {

// The capture control's events.
class GwaveRecordEvents {
  public:
    virtual ~GwaveRecordEvents() = default;
    // The sample buffer stays the control's: its bytes are reused as soon as this returns.
    virtual void BufferReceived(const uint8_t* /*ptrBuffer*/, int32_t /*BufferSize*/) {}
    virtual void GlidewaveStopped() {}
    virtual void GlidewaveStarted() {}
    virtual void AudioLevelUpdate(int16_t& /*MaxLeftLevel*/, int16_t& /*MaxAudioLevel*/) {}
    virtual void PlayerError(int32_t& /*ErrorCode*/) {}
};

// Captures 16-bit PCM from one wave-in device into a ring of wave buffers and hands the gathered
// audio over in BufferReceived, with peak levels in AudioLevelUpdate. Everything runs on the main
// thread; the device's buffers come back as messages on the control's own window.
class GwaveRecord : public GwaveControl, private platform::WaveListener {
  public:
    explicit GwaveRecord(GwaveRecordEvents* events = nullptr);
    ~GwaveRecord() override;
    GwaveRecord(const GwaveRecord&) = delete;
    GwaveRecord& operator=(const GwaveRecord&) = delete;

    void SetEvents(GwaveRecordEvents* events) { events_ = events; }

    // A new instance's values, and a stored instance's values (taken as they are, ReportErrors
    // through its setter); WriteProperties stores them under their keys.
    void InitProperties();
    void ReadProperties(const platform::PropertyBag& bag);
    void WriteProperties(platform::PropertyBag& bag) const;

    int32_t WaveDeviceNumber() const { return waveDeviceNumber_; }
    void setWaveDeviceNumber(int32_t value);
    int32_t WaveBufferLength() const { return waveBufferLength_; }
    void setWaveBufferLength(int32_t value);
    int32_t NumberWaveBuffers() const { return numberWaveBuffers_; }
    void setNumberWaveBuffers(int32_t value);
    bool DontSampleLevel() const { return dontSampleLevel_; }
    void setDontSampleLevel(bool value) { dontSampleLevel_ = value; }

    int32_t MilliSecondsRecorded() const { return milliSecondsRecorded_; }
    bool CanSetRecordVolume() const { return false; }
    float RecordVolume() const { return 0.0f; }
    void setRecordVolume(float /*value*/) {}

    int32_t StartGlidewave();
    // Stops capture; what was captured up to the stop is handed over first (when buffers are
    // returned at all).
    int32_t StopGlidewave();
    // Hands over at once what has been captured so far, while capture goes on.
    void HandOverCaptured();
    void ClearSampleBuffer() { gathered_ = 0; }
    void ReturnAudio();
    bool LoadAudioEngine();
    void UnloadAudioEngine() {}

  private:
    void WaveDone(intptr_t handle, platform::WaveHeader* header) override;
    void WaveFailed(intptr_t handle, int32_t code) override;
    void HandleBuffer(intptr_t device, platform::WaveHeader* header) override;
    void RaiseAudioLevelUpdate(int16_t& left, int16_t& right) override;
    void RaisePlayerError(int32_t code) override;

    bool AllocateRun();
    void ReleaseDevice(bool handOver = false);
    intptr_t DeviceHandle() const { return device_ ? device_->Handle() : 0; }

    GwaveRecordEvents* events_;
    int32_t deviceCount_;

    int32_t waveDeviceNumber_ = 0;
    int32_t waveBufferLength_ = 16384;
    int32_t numberWaveBuffers_ = 10;
    bool dontSampleLevel_ = false;
    int32_t milliSecondsRecorded_ = 0;
    int32_t lastNumber_ = 0;

    // The run: format, device and sample buffer (the headers are the base's).
    platform::WaveFormatEx format_;
    std::unique_ptr<platform::WaveInDevice> device_;
    std::vector<uint8_t> sample_;
    size_t gathered_ = 0;
    bool handingOver_ = false;  // inside BufferReceived
};

}  // namespace corvane
