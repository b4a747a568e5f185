// GwavePlay: the playback control that plays host buffers on a wave-out device.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "capture/GwaveControl.h"
#include "platform/propbag.h"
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
class GwavePlay : public GwaveControl, private platform::WaveListener {
  public:
    explicit GwavePlay(GwavePlayEvents* events = nullptr);
    ~GwavePlay() override;
    GwavePlay(const GwavePlay&) = delete;
    GwavePlay& operator=(const GwavePlay&) = delete;

    void SetEvents(GwavePlayEvents* events) { events_ = events; }

    void InitProperties();
    // Device, rates, buffers, ReportErrors and DirectXMode pass through their setters.
    void ReadProperties(const platform::PropertyBag& bag);
    void WriteProperties(platform::PropertyBag& bag) const;

    int32_t WaveDeviceNumber() const { return waveDeviceNumber_; }
    void setWaveDeviceNumber(int32_t value);
    int32_t WaveBufferLengthms() const { return waveBufferLengthms_; }
    void setWaveBufferLengthms(int32_t value);
    int32_t NumberWaveBuffers() const { return numberWaveBuffers_; }
    void setNumberWaveBuffers(int32_t value);
    int32_t FlushBufferLengthms() const { return flushBufferLengthms_; }
    void setFlushBufferLengthms(int32_t value) { flushBufferLengthms_ = value; }
    bool SampleAudioLevel() const { return sampleAudioLevel_; }
    void setSampleAudioLevel(bool value) { sampleAudioLevel_ = value; }
    float PlayVolume();
    void setPlayVolume(float value);
    bool DirectXMode() const { return directXMode_; }
    void setDirectXMode(bool value);

    ePlayStatus PlayStatus() const { return playStatus_; }
    int32_t MaxWaveBufferSize() const { return maxWaveBufferSize_; }
    int32_t BlocksPlayed();
    int32_t MilliSecondsPlayed();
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

  private:
    void WaveDone(intptr_t handle, platform::WaveHeader* header) override;
    void WaveFailed(intptr_t handle, int32_t code) override;

    int32_t PrepareBuffers();
    void HandleBuffer(intptr_t device, platform::WaveHeader* header) override;
    void RaiseAudioLevelUpdate(int16_t& left, int16_t& right) override;
    void RaisePlayerError(int32_t code) override;
    bool IsOwnHeader(const platform::WaveHeader* header) const override;
    uint32_t VolumeWord() const;
    void ResetPositions();
    void ReleaseBuffers();
    int32_t Position(platform::WaveTime time, double perUnit, uint32_t& last, int32_t& base);

    GwavePlayEvents* events_;

    int32_t waveDeviceNumber_ = 0;
    int32_t waveBufferLengthms_ = 250;
    int32_t numberWaveBuffers_ = 4;
    int32_t flushBufferLengthms_ = 100;
    bool sampleAudioLevel_ = true;
    float playVolume_ = 100.0f;
    bool directXMode_ = false;

    ePlayStatus playStatus_ = eStopped;
    int32_t maxWaveBufferSize_ = 0;
    bool audioEngineLoaded_ = false;
    uint32_t lastBytes_ = 0;
    int32_t blockBase_ = 0;
    uint32_t lastSamples_ = 0;
    int32_t msBase_ = 0;

    platform::WaveFormatEx format_;
    std::unique_ptr<platform::WaveOutDevice> device_;
    platform::WaveHeader silence_;
    std::vector<uint8_t> silenceBlock_;
};

}  // namespace corvane
