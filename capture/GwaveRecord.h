// GwaveRecord: the capture control that gathers a wave-in device's buffers and hands them to its
// host.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "capture/GwaveShared.h"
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
class GwaveRecord : private platform::WaveListener {
  public:
    explicit GwaveRecord(GwaveRecordEvents* events = nullptr);
    ~GwaveRecord() override;
    GwaveRecord(const GwaveRecord&) = delete;
    GwaveRecord& operator=(const GwaveRecord&) = delete;

    void SetEvents(GwaveRecordEvents* events) { events_ = events; }

    // A new instance's values, and a stored instance's values (taken as they are, ReportErrors
    // through its setter); WriteProperties stores them under their keys.
    void InitProperties();
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    int32_t WaveDeviceNumber() const { return waveDeviceNumber_; }
    void setWaveDeviceNumber(int32_t value);
    int32_t SampleRate() const { return sampleRate_; }
    void setSampleRate(int32_t value);
    int32_t NumberChannels() const { return numberChannels_; }
    void setNumberChannels(int32_t value);
    int32_t WaveBufferLength() const { return waveBufferLength_; }
    void setWaveBufferLength(int32_t value);
    int32_t NumberWaveBuffers() const { return numberWaveBuffers_; }
    void setNumberWaveBuffers(int32_t value);
    enRLCE RaiseAudioLevelEvents() const { return raiseAudioLevelEvents_; }
    void setRaiseAudioLevelEvents(enRLCE value) { raiseAudioLevelEvents_ = value; }
    bool SynchronousAudioLevelEvents() const { return synchronousAudioLevelEvents_; }
    void setSynchronousAudioLevelEvents(bool value) { synchronousAudioLevelEvents_ = value; }
    bool DontSampleLevel() const { return dontSampleLevel_; }
    void setDontSampleLevel(bool value) { dontSampleLevel_ = value; }
    bool ReportErrors() const { return reportErrors_; }
    void setReportErrors(bool value) { reportErrors_ = value; }
    bool ReturnBuffers() const { return returnBuffers_; }
    void setReturnBuffers(bool value) { returnBuffers_ = value; }

    eSStatus Status() const { return status_; }
    int32_t MilliSecondsRecorded() const { return milliSecondsRecorded_; }
    intptr_t hWnd() const { return window_.Handle(); }
    int16_t LeftAudioLevel() const { return leftLevel_; }
    int16_t RightAudioLevel() const { return rightLevel_; }
    int16_t AudioLevel() const { return leftLevel_ > rightLevel_ ? leftLevel_ : rightLevel_; }
    bool CanSetRecordVolume() const { return false; }
    float RecordVolume() const { return 0.0f; }
    void setRecordVolume(float /*value*/) {}

    int32_t StartGlidewave();
    int32_t StopGlidewave();
    void ClearSampleBuffer() { gathered_ = 0; }
    void ReturnAudio();
    bool LoadAudioEngine();
    void UnloadAudioEngine() {}

    int32_t fnWindowProc(intptr_t hWnd, uint32_t uMsg, uintptr_t wParam, intptr_t lParam);

  private:
    void WaveDone(intptr_t handle, platform::WaveHeader* header) override;
    void WaveFailed(intptr_t handle, int32_t code) override;

    bool AllocateRun();
    void HandleReturnedBuffer(intptr_t device, platform::WaveHeader* header);
    bool SampleRecordLevels(const platform::WaveHeader& header);
    void RaiseLevels();
    void RaisePlayerError(int32_t code);
    void ReleaseDevice();
    intptr_t DeviceHandle() const { return device_ ? device_->Handle() : 0; }

    GwaveRecordEvents* events_;
    ControlWindow window_;
    int32_t deviceCount_;

    int32_t waveDeviceNumber_ = 0;
    int32_t sampleRate_ = 44100;
    int32_t numberChannels_ = 2;
    int32_t waveBufferLength_ = 16384;
    int32_t numberWaveBuffers_ = 10;
    enRLCE raiseAudioLevelEvents_ = rleNoEvents;
    bool synchronousAudioLevelEvents_ = false;
    bool dontSampleLevel_ = false;
    bool reportErrors_ = true;
    bool returnBuffers_ = true;

    eSStatus status_ = statusTerminated;
    int32_t milliSecondsRecorded_ = 0;
    int16_t leftLevel_ = 0;
    int16_t rightLevel_ = 0;
    int32_t lastNumber_ = 0;

    // The run: format, headers with their blocks, the sample buffer.
    platform::WaveFormat format_;
    std::unique_ptr<platform::WaveInDevice> device_;
    // Headers are never freed while the control lives: posted messages point at them.
    std::vector<std::unique_ptr<platform::WaveHeader>> headers_;
    std::vector<std::vector<uint8_t>> blocks_;
    size_t runBuffers_ = 0;
    std::vector<uint8_t> sample_;
    size_t gathered_ = 0;
};

}  // namespace corvane
