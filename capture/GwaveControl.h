// The part the capture and playback controls share: format, level and error settings, status,
// levels, the control's window with its window procedure, and the run's buffer headers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture/GwaveShared.h"
#include "platform/wave.h"

namespace corvane {

class GwaveControl {
  public:
    virtual ~GwaveControl() = default;
    GwaveControl(const GwaveControl&) = delete;
    GwaveControl& operator=(const GwaveControl&) = delete;

    int32_t SampleRate() const { return sampleRate_; }
    void setSampleRate(int32_t value);
    int32_t NumberChannels() const { return numberChannels_; }
    void setNumberChannels(int32_t value);
    enRLCE RaiseAudioLevelEvents() const { return raiseAudioLevelEvents_; }
    void setRaiseAudioLevelEvents(enRLCE value) { raiseAudioLevelEvents_ = value; }
    bool SynchronousAudioLevelEvents() const { return synchronousAudioLevelEvents_; }
    void setSynchronousAudioLevelEvents(bool value) { synchronousAudioLevelEvents_ = value; }
    bool ReportErrors() const { return reportErrors_; }
    void setReportErrors(bool value) { reportErrors_ = value; }
    bool ReturnBuffers() const { return returnBuffers_; }
    void setReturnBuffers(bool value) { returnBuffers_ = value; }

    eSStatus Status() const { return status_; }
    intptr_t hWnd() const { return window_.Handle(); }
    int16_t LeftAudioLevel() const { return leftLevel_; }
    int16_t RightAudioLevel() const { return rightLevel_; }
    int16_t AudioLevel() const { return leftLevel_ > rightLevel_ ? leftLevel_ : rightLevel_; }

    // The driver's buffer message is posted again and handled behind the messages already queued;
    // the deferred level report raises AudioLevelUpdate; nothing else is handled here.
    int32_t fnWindowProc(intptr_t hWnd, uint32_t uMsg, uintptr_t wParam, intptr_t lParam);

  protected:
    // `driverMessage` is the device's notification, `bufferMessage` its re-posted form.
    GwaveControl(uint32_t driverMessage, uint32_t bufferMessage);

    virtual void HandleBuffer(intptr_t device, platform::WaveHeader* header) = 0;
    virtual void RaiseAudioLevelUpdate(int16_t& left, int16_t& right) = 0;
    virtual void RaisePlayerError(int32_t code) = 0;
    // Whether a message's header is one of the control's (the buffer handler reads only those).
    virtual bool IsOwnHeader(const platform::WaveHeader* header) const;

    // The device's notification, as the driver posts it to the window.
    void PostDriverMessage(intptr_t device, platform::WaveHeader* header);
    // Handles at once the messages waiting for the window (the buffers the device has returned and
    // the messages they post in turn).
    void HandleWaitingMessages();
    // Stores measured levels and raises them when the mode says so: at once when synchronous,
    // else through the window.
    void UpdateLevels(int16_t left, int16_t right);
    void ClearLevels() { leftLevel_ = rightLevel_ = 0; }
    // Reports a driver step's result; on failure raises PlayerError with it. True on success.
    bool Step(int32_t code, const std::string& context);

    // Sets up header `index` (growing the set as needed) with a fresh block of `bytes` and the
    // number `dwUser`; false, after `failure` is shown (when ReportErrors), when the memory
    // cannot be had.
    bool SetUpHeader(size_t index, int64_t bytes, int32_t dwUser, const char* failure);
    // Gives every block back (the headers' lpData becomes null) and, with `clear`, clears the
    // headers too.
    void ReleaseHeaders(bool clear);
    platform::WaveHeader& Header(size_t index) { return *headers_[index]; }
    const platform::WaveHeader& Header(size_t index) const { return *headers_[index]; }
    size_t HeaderCount() const { return headers_.size(); }
    size_t HeaderCapacity(size_t index) const { return blocks_[index].size(); }

    int32_t sampleRate_ = 44100;
    int32_t numberChannels_ = 2;
    enRLCE raiseAudioLevelEvents_ = rleNoEvents;
    bool synchronousAudioLevelEvents_ = false;
    bool reportErrors_ = true;
    bool returnBuffers_ = true;
    eSStatus status_ = statusTerminated;
    int16_t leftLevel_ = 0;
    int16_t rightLevel_ = 0;
    size_t runBuffers_ = 0;  // headers of the current run

  private:
    uint32_t driverMessage_;
    uint32_t bufferMessage_;
    // Headers are never freed while the control lives: posted messages point at them.
    std::vector<std::unique_ptr<platform::WaveHeader>> headers_;
    std::vector<std::vector<uint8_t>> blocks_;
    ControlWindow window_;
};

}  // namespace corvane
