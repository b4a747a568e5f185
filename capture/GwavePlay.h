// GwavePlay: the playback control that plays host buffers on a wave-out device.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "capture/GwaveShared.h"
#include "platform/wave.h"

namespace corvane {

enum ePlayStatus : int32_t {
    eStopped = 0,
    ePlaying = 1,
};

// The playback control's events, in the order of its event interface.
class GwavePlayEvents {
  public:
    virtual ~GwavePlayEvents() = default;
    virtual void BufferAvailable(int32_t /*BufferNumber*/, const uint8_t* /*ptrBuffer*/,
                                 int32_t /*BufferLength*/) {}
    virtual void GlidewaveStopped() {}
    virtual void GlidewaveStarted() {}
    virtual void Playing() {}
    virtual void Paused() {}
    virtual void PlayerError(int32_t& /*ErrorCode*/) {}
    virtual void AudioLevelUpdate(int16_t& /*MaxLeftLevel*/, int16_t& /*MaxAudioLevel*/) {}
};

// Plays 16-bit PCM: each AddBuffer is copied into the first free of a fixed set of playback
// buffers and queued; each played buffer is reported in BufferAvailable. The DirectX mode is kept
// as a property only: playback always goes through the wave-out device.
class GwavePlay : private platform::WaveListener {
  public:
    explicit GwavePlay(GwavePlayEvents* events = nullptr);
    ~GwavePlay() override;
    GwavePlay(const GwavePlay&) = delete;
    GwavePlay& operator=(const GwavePlay&) = delete;

    void SetEvents(GwavePlayEvents* events) { events_ = events; }

    void InitProperties();
    // Device, rates, buffers, ReportErrors and DirectXMode pass through their setters.
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    int32_t WaveDeviceNumber() const { return waveDeviceNumber_; }
    void setWaveDeviceNumber(int32_t value);
    int32_t SampleRate() const { return sampleRate_; }
    void setSampleRate(int32_t value);
    int32_t NumberChannels() const { return numberChannels_; }
    void setNumberChannels(int32_t value);
    int32_t WaveBufferLengthms() const { return waveBufferLengthms_; }
    void setWaveBufferLengthms(int32_t value);
    int32_t NumberWaveBuffers() const { return numberWaveBuffers_; }
    void setNumberWaveBuffers(int32_t value);
    int32_t FlushBufferLengthms() const { return flushBufferLengthms_; }
    void setFlushBufferLengthms(int32_t value) { flushBufferLengthms_ = value; }
    enRLCE RaiseAudioLevelEvents() const { return raiseAudioLevelEvents_; }
    void setRaiseAudioLevelEvents(enRLCE value) { raiseAudioLevelEvents_ = value; }
    bool SynchronousAudioLevelEvents() const { return synchronousAudioLevelEvents_; }
    void setSynchronousAudioLevelEvents(bool value) { synchronousAudioLevelEvents_ = value; }
    bool SampleAudioLevel() const { return sampleAudioLevel_; }
    void setSampleAudioLevel(bool value) { sampleAudioLevel_ = value; }
    bool ReportErrors() const { return reportErrors_; }
    void setReportErrors(bool value) { reportErrors_ = value; }
    bool ReturnBuffers() const { return returnBuffers_; }
    void setReturnBuffers(bool value) { returnBuffers_ = value; }
    float PlayVolume();
    void setPlayVolume(float value);
    bool DirectXMode() const { return directXMode_; }
    void setDirectXMode(bool value);

    eSStatus Status() const { return status_; }
    ePlayStatus PlayStatus() const { return playStatus_; }
    int32_t MaxWaveBufferSize() const { return maxWaveBufferSize_; }
    int32_t BlocksPlayed();
    int32_t MilliSecondsPlayed();
    intptr_t hWnd() const { return window_.Handle(); }
    int16_t LeftAudioLevel() const { return leftLevel_; }
    int16_t RightAudioLevel() const { return rightLevel_; }
    int16_t AudioLevel() const { return leftLevel_ > rightLevel_ ? leftLevel_ : rightLevel_; }
    int32_t NumberFreeBuffers() const;
    // The bytes of WaveBufferLengthms of audio.
    int32_t FreeBufferSize() const;
    int32_t FreeBufferSizems() const { return waveBufferLengthms_; }
    bool CanSetPlayVolume() const;
    bool AudioEngineLoaded() const { return audioEngineLoaded_; }

    int32_t StartGlidewave();
    int32_t StopGlidewave();
    void StartPlayback();
    void PausePlayback();
    int32_t AddBuffer(const uint8_t* ptrBuffer, int32_t BufferLength);
    // -1 when nothing was queued: no device, no free buffer, or more bytes than a buffer holds.
    int32_t AddBufferEx(const uint8_t* ptrBuffer, int32_t BufferLength, int32_t UserData);
    void Clearbuffers();
    // False when the silence could not be queued or did not play within the wait's bound.
    bool FlushPlayback();
    int32_t GetBufferDetails(int16_t BufferNumber, const uint8_t*& ptrBuffer, int32_t& BufferLength,
                             int32_t& BufferFlags) const;
    bool LoadAudioEngine();
    void UnloadAudioEngine() { audioEngineLoaded_ = false; }

    int32_t fnWindowProc(intptr_t hWnd, uint32_t uMsg, uintptr_t wParam, intptr_t lParam);

  private:
    void WaveDone(intptr_t handle, platform::WaveHeader* header) override;
    void WaveFailed(intptr_t handle, int32_t code) override;

    int32_t PrepareBuffers();
    void HandlePlayedBuffer(platform::WaveHeader* header);
    void RaisePlayerError(int32_t code);
    bool Step(int32_t code, const std::string& context);
    uint32_t VolumeWord() const;
    void ResetPositions();
    void ReleaseBuffers();
    int32_t Position(platform::WaveTime time, double perUnit, uint32_t& last, int32_t& base);

    GwavePlayEvents* events_;
    ControlWindow window_;

    int32_t waveDeviceNumber_ = 0;
    int32_t sampleRate_ = 44100;
    int32_t numberChannels_ = 2;
    int32_t waveBufferLengthms_ = 250;
    int32_t numberWaveBuffers_ = 4;
    int32_t flushBufferLengthms_ = 100;
    enRLCE raiseAudioLevelEvents_ = rleNoEvents;
    bool synchronousAudioLevelEvents_ = false;
    bool sampleAudioLevel_ = true;
    bool reportErrors_ = true;
    bool returnBuffers_ = true;
    float playVolume_ = 100.0f;
    bool directXMode_ = false;

    eSStatus status_ = statusTerminated;
    ePlayStatus playStatus_ = eStopped;
    int32_t maxWaveBufferSize_ = 0;
    int16_t leftLevel_ = 0;
    int16_t rightLevel_ = 0;
    bool audioEngineLoaded_ = false;
    uint32_t lastBytes_ = 0;
    int32_t blockBase_ = 0;
    uint32_t lastSamples_ = 0;
    int32_t msBase_ = 0;

    platform::WaveFormat format_;
    std::unique_ptr<platform::WaveOutDevice> device_;
    // Headers are never freed while the control lives: posted messages point at them.
    std::vector<std::unique_ptr<platform::WaveHeader>> headers_;
    std::vector<std::vector<uint8_t>> blocks_;
    size_t runBuffers_ = 0;
    platform::WaveHeader silence_;
    std::vector<uint8_t> silenceBlock_;
};

}  // namespace corvane
