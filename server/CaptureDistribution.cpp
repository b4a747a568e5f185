// The capture distribution.
#include "server/CaptureDistribution.h"

#include <cstring>
#include <string>

#include "common/MultimediaAPI.h"
#include "common/TraceLog.h"
#include "common/clsQVErr.h"
#include "platform/acm.h"
#include "platform/vberr.h"
#include "platform/wave.h"
#include "platform/waveformat.h"
#include "server/CaptureGeometry.h"

namespace corvane {

namespace {

// Passes the audio, levels and errors of each capture device on to the logs that use it. Controls,
// relays and buffers are indexed by device number, with slot 0 left without a control.
// SetUpCaptureControls has to run before InitialiseWaveFormats, which configures the controls it
// finds and allocates the buffers, and RegisterLog then starts capture. The table logDevices_
// decides when a device starts and stops, whereas events are delivered by each log's own
// SoundCardDevNum, through Relay and ForEachLogOf.
constexpr const char* kSource = "frmHalvard.InitialiseWaveFormats";

}  // namespace

// The events of one device's capture control, passed on with the device number.
class CaptureDistribution::Relay : public GwaveRecordEvents {
  public:
    // The control's events carry no device number, so each control gets a relay of its own that
    // adds it.
    Relay(CaptureDistribution& owner, int16_t index) : owner_(owner), index_(index) {}
    void BufferReceived(const uint8_t* ptrBuffer, int32_t BufferSize) override {
        owner_.BufferReceived(index_, ptrBuffer, BufferSize);
    }
    void AudioLevelUpdate(int16_t& left, int16_t& right) override {
        owner_.AudioLevelUpdate(index_, left, right);
    }
    void PlayerError(int32_t& ErrorCode) override { owner_.PlayerError(index_, ErrorCode); }

  private:
    CaptureDistribution& owner_;
    int16_t index_;
};

CaptureDistribution::CaptureDistribution(CaptureLogs& logs, ProblemSink errors)
    : logs_(logs), errors_(std::move(errors)) {}

CaptureDistribution::~CaptureDistribution() {
    // The controls stop (and raise no further events) before the buffers and relays go.
    controls_.clear();
}

void CaptureDistribution::SetUpCaptureControls(int32_t upperBound) {
    // Controls go before relays, because each control was given a raw pointer to its relay.
    controls_.clear();
    relays_.clear();
    // The null entry in slot 0 makes the index equal to the device number, which starts at 1.
    controls_.resize(1);
    relays_.resize(1);
    for (int32_t i = 1; i <= upperBound; ++i) {
        relays_.push_back(std::make_unique<Relay>(*this, static_cast<int16_t>(i)));
        // The relay lives on the heap, so its address stays valid while relays_ grows.
        auto control = std::make_unique<GwaveRecord>(relays_.back().get());
        control->setRaiseAudioLevelEvents(rleAlways);
        control->setWaveDeviceNumber(i);
        control->setReportErrors(false);
        controls_.push_back(std::move(control));
    }
}

// Settles the capture format, derives both buffer sizes from it and then prepares the devices from
// lowerBound to upperBound. A lowerBound of 0 means there is nothing to set up. A failed format
// request or an unusable size leaves the earlier format, sizes and buffers in place.
void CaptureDistribution::InitialiseWaveFormats(int32_t lowerBound, int32_t upperBound,
                                                int32_t sampleRate, int16_t channels,
                                                float bufferRatio, int16_t numBuffers,
                                                GwavePlay* monitor) {
    if (lowerBound == 0) {
        return;
    }
    TraceLog("Init Record Format", -1);
    const platform::WaveFormatEx source =
        platform::Pcm16Format(static_cast<uint32_t>(sampleRate), static_cast<uint16_t>(channels));
    // Just the tag, channels and rate are filled in, the three fields the suggest flag declares as
    // given; the suggestion supplies the rest.
    platform::WaveFormatEx wanted;
    wanted.wFormatTag = platform::wavetag::PCM;
    wanted.nChannels = static_cast<uint16_t>(channels);
    wanted.nSamplesPerSec = static_cast<uint32_t>(sampleRate);
    std::vector<uint8_t> suggestion(20, 0);
    wanted.Write(suggestion);
    const int32_t result = platform::acm::FormatSuggest(source.Bytes(), suggestion,
                                                        platform::acm::kSuggestTagChannelsRate);
    if (CheckMMResult(result, true, "") != 0) {
        return;
    }
    // The buffer was made larger than the header for the call; the header alone is read and kept
    // as the capture format.
    suggestion.resize(platform::kWaveFormatHeaderSize);
    const platform::WaveFormatEx format = platform::WaveFormatEx::Read(suggestion);
    // Both sizes scale with the byte rate; 16-bit stereo at 44100 Hz, for instance, is 44100 * 4 =
    // 176400 bytes per second.
    const auto byteRate = static_cast<int32_t>(format.nAvgBytesPerSec);
    const int32_t size = DistributionBufferBytes(bufferRatio, byteRate, numBuffers);
    const int32_t waveBuffer = WaveBufferBytes(bufferRatio, byteRate, format.nBlockAlign);
    if (size <= 0 || waveBuffer <= 0) {
        RaiseError(
            kDistributionBufferError, kSource,
            "Unable to alloc " + std::to_string(size) + " bytes for the distribution buffer");
    }
    captureFormat_ = suggestion;
    bufferSize_ = size;

    if (monitor != nullptr) {
        monitor->setSampleRate(sampleRate);
        monitor->setNumberChannels(channels);
    }
    // One slot per device number up to upperBound; those below lowerBound stay empty, which counts
    // as having no buffer. Resetting the flags lets each device report a refusal once more.
    buffers_.assign(static_cast<size_t>(upperBound) + 1, {});
    refusalReported_.assign(static_cast<size_t>(upperBound) + 1, false);
    for (int32_t i = lowerBound; i <= upperBound; ++i) {
        TraceLog("Init Gwave " + std::to_string(i), -1);
        if (GwaveRecord* control = Control(i)) {
            control->setNumberChannels(channels);
            control->setSampleRate(sampleRate);
            control->setNumberWaveBuffers(numBuffers);
            control->setWaveBufferLength(waveBuffer);
        }
        std::vector<uint8_t>& buffer = buffers_[static_cast<size_t>(i)];
        // A failure here ends the loop by raising: lower devices keep their new buffers, higher
        // ones have none.
        if (!AllocateBlock(buffer, size)) {
            RaiseError(
                kDistributionBufferError, kSource,
                "Unable to alloc " + std::to_string(size) + " bytes for the distribution buffer");
        }
        TraceLog("Alloc Distribution Buffer: " + std::to_string(size) +
                     " bytes at: " + std::to_string(reinterpret_cast<uintptr_t>(buffer.data())),
                 -1);
    }
}

bool CaptureDistribution::HasDistributionBuffer(int32_t device) const {
    return device >= 0 && static_cast<size_t>(device) < buffers_.size() &&
           !buffers_[static_cast<size_t>(device)].empty();
}

void CaptureDistribution::StopCapture() {
    // Slot 0 is null, hence the test. The log table is untouched, so the logs stay registered
    // while their devices are stopped.
    for (const std::unique_ptr<GwaveRecord>& control : controls_) {
        if (control) {
            control->StopGlidewave();
        }
    }
}

void CaptureDistribution::FreeDistributionBuffers() {
    // The slots themselves remain. Capture should be stopped first, since a hand-over without a
    // buffer is refused by CanCopy.
    for (std::vector<uint8_t>& buffer : buffers_) {
        ReleaseBlock(buffer);
    }
}

// Null for slot 0 and for numbers out of range, so callers must test the result. The pointer is
// not owned and is valid until SetUpCaptureControls runs again.
GwaveRecord* CaptureDistribution::Control(int32_t device) const {
    if (device < 1 || static_cast<size_t>(device) >= controls_.size()) {
        return nullptr;
    }
    return controls_[static_cast<size_t>(device)].get();
}

void CaptureDistribution::ResizeLogDeviceTable(int32_t count) {
    // New entries start at 0, a device number without a control. A negative count empties the
    // table.
    logDevices_.resize(count > 0 ? static_cast<size_t>(count) : 0, 0);
}

// Log numbers start at 1, so log 3 is entry 2. The result is 0 for a number outside the table or a
// log not yet registered, and -1 after UnRegisterLog.
int16_t CaptureDistribution::LogDevice(int16_t logNum) const {
    if (logNum < 1 || logNum > LogDeviceTableSize()) {
        return 0;
    }
    return logDevices_[static_cast<size_t>(logNum - 1)];
}

// Device 0 is accepted and recorded but starts nothing, as it has no control. A log that changes
// device must be unregistered first: its old entry is overwritten here without stopping the old
// device.
void CaptureDistribution::RegisterLog(int16_t iLogNum, int32_t lDevNum) {
    if (iLogNum < 1 || iLogNum > LogDeviceTableSize() || lDevNum < 0 ||
        lDevNum > platform::WaveDeviceCount(platform::WaveDirection::Input)) {
        return;
    }
    logDevices_[static_cast<size_t>(iLogNum - 1)] = static_cast<int16_t>(lDevNum);
    GwaveRecord* control = Control(lDevNum);
    if (control == nullptr) {
        return;
    }
    // A control that captures for another log is left alone; one whose last start failed is
    // started again.
    if (control->Status() == statusTerminated || control->Status() == StatusProblem) {
        // Cleared before the start, so samples left from an earlier capture do not lead the new
        // one.
        control->ClearSampleBuffer();
        control->StartGlidewave();
    }
}

void CaptureDistribution::UnRegisterLog(int16_t iLogNum) {
    if (iLogNum < 1 || iLogNum > LogDeviceTableSize()) {
        return;
    }
    int16_t& entry = logDevices_[static_cast<size_t>(iLogNum - 1)];
    if (entry == -1) {
        return;
    }
    // The device is copied before `entry`, a reference into the table, is overwritten. The entry
    // must be -1 before the search, or the log would find itself and the device would not stop.
    // With logs 1 and 2 on device 3, removing log 1 keeps it running and removing log 2 stops it.
    const int16_t device = entry;
    entry = -1;
    for (int16_t other : logDevices_) {
        if (other == device) {
            // The leaving log still takes what was captured up to now; capture goes on.
            if (GwaveRecord* control = Control(device)) {
                control->HandOverCaptured();
            }
            return;
        }
    }
    if (GwaveRecord* control = Control(device)) {
        control->StopGlidewave();
        control->ClearSampleBuffer();
    }
}

// Runs `action` on the logs whose SoundCardDevNum is `index`, in order of log number. An action
// returning false ends the walk without counting as a failure; the result is false only when
// something threw.
template <typename Action>
bool CaptureDistribution::ForEachLogOf(int16_t index, const char* handler, Action action) {
    // A failing log is reported and the logs after it still get the event: one log's fault never
    // costs another log its audio.
    bool allDone = true;
    // Called just from the catch blocks, while the exception it describes is still being handled.
    const auto report = [&] {
        const clsQVErr err = clsQVErr::Current();
        errors_("Error: " + err.Description + "\nin " + handler + " for stream " +
                std::to_string(index));
        allDone = false;
    };
    int32_t count = 0;
    try {
        // Without a count there is nothing to walk, so a failure here ends the event after one
        // report.
        count = logs_.GetLogCount();
    } catch (...) {
        report();
        return false;
    }
    for (int32_t n = 1; n <= count; ++n) {
        try {
            CaptureLog* log = logs_.GetCaptureLog(static_cast<int16_t>(n));
            // The order of the tests matters: a null log is skipped before it is used, and the
            // action runs for this device's logs alone.
            if (log != nullptr && log->SoundCardDevNum() == index && !action(*log)) {
                return allDone;
            }
        } catch (...) {
            report();
        }
    }
    return allDone;
}

// An empty hand-over and one of exactly bufferSize_ bytes are accepted, a negative size is not. A
// refusal is reported once per device until InitialiseWaveFormats resets the flag, whichever of
// the two causes comes first, so a running stream does not flood the error sink.
bool CaptureDistribution::CanCopy(int16_t index, int32_t BufferSize) {
    if (HasDistributionBuffer(index) && BufferSize >= 0 && BufferSize <= bufferSize_) {
        return true;
    }
    const auto slot = static_cast<size_t>(index);
    // The flags may not reach this device yet, for example before InitialiseWaveFormats has run.
    if (slot >= refusalReported_.size()) {
        refusalReported_.resize(slot + 1, false);
    }
    if (!refusalReported_[slot]) {
        refusalReported_[slot] = true;
        errors_(HasDistributionBuffer(index)
                    ? "A hand-over of " + std::to_string(BufferSize) + " bytes for stream " +
                          std::to_string(index) + " does not fit its distribution buffer of " +
                          std::to_string(bufferSize_) + " bytes; it was not passed to the logs."
                    : "Stream " + std::to_string(index) +
                          " has no distribution buffer; its audio is not passed to the logs.");
    }
    return false;
}

void CaptureDistribution::BufferReceived(int16_t index, const uint8_t* ptrBuffer,
                                         int32_t BufferSize) {
    ForEachLogOf(index, "BufferReceived", [&](CaptureLog& log) {
        // Checked inside the action, so a stream no log uses raises no complaint. Returning false
        // skips the remaining logs, for which the check would fail alike.
        if (!CanCopy(index, BufferSize)) {
            return false;
        }
        uint8_t* copy = buffers_[static_cast<size_t>(index)].data();
        if (BufferSize > 0) {
            // Copied afresh for each log, so what one log changes in the buffer does not reach the
            // next. The logs share this memory, so a log must take what it needs before it
            // returns.
            std::memcpy(copy, ptrBuffer, static_cast<size_t>(BufferSize));
        }
        log.BufferReceived(copy, BufferSize);
        return true;
    });
}

void CaptureDistribution::AudioLevelUpdate(int16_t index, int16_t& left, int16_t& right) {
    TraceLog("frmHalvard: GwaveRecord_AudioLevelUpdate: Start", 10);
    const bool done = ForEachLogOf(index, "AudioLevelUpdate", [&](CaptureLog& log) {
        log.AudioLevelUpdate(left, right);
        return true;
    });
    // The End trace is left out when a log failed, so a Start without an End marks such an event.
    if (!done) {
        return;
    }
    TraceLog("frmHalvard: GwaveRecord_AudioLevelUpdate: End", 10);
}

void CaptureDistribution::PlayerError(int16_t index, int32_t& ErrorCode) {
    ForEachLogOf(index, "PlayerError", [&](CaptureLog& log) {
        log.PlayerError(ErrorCode);
        return true;
    });
    // Reported after the logs have had the event, and also when no log uses the device.
    errors_("Glidewave error (" + std::to_string(ErrorCode) + ") for stream " +
            std::to_string(index));
}

}  // namespace corvane
