// The capture control: checked setters, start and stop, the buffer handler with its gather and
// level rules.
#include "capture/GwaveRecord.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/rounding.h"

namespace corvane {

using platform::WaveHeader;

namespace {

// Captures 16-bit PCM from a wave-in device and gathers the driver's short buffers into one larger
// sample buffer that goes to the host. StartGlidewave allocates the headers, opens the device,
// queues every buffer and starts it. A filled buffer reaches HandleBuffer through WaveDone and the
// window's messages; it is measured, copied behind the gathered bytes and queued again, and
// ReturnAudio hands the whole over when the next one no longer fits. StopGlidewave and
// HandOverCaptured deliver what is gathered so far. Host events may re-enter the control, so
// status_, handingOver_ and the device handle are checked around them.
constexpr int32_t kSkippedBuffer = -69;
constexpr int32_t kMillisecondWrap = 1073741824;

// A value the devices refuse (so that the open fails) where a stored value is out of any range.
platform::WaveFormatEx CaptureFormat(int32_t channels, int32_t rate) {
    return platform::Pcm16Format(
        rate > 0 ? static_cast<uint32_t>(rate) : 0,
        channels >= 1 && channels <= 8 ? static_cast<uint16_t>(channels) : 0);
}

}  // namespace

GwaveRecord::GwaveRecord(GwaveRecordEvents* events)
    : GwaveControl(gwmsg::MM_WIM_DATA, gwmsg::RecordBuffer),
      events_(events),
      deviceCount_(platform::WaveDeviceCount(platform::WaveDirection::Input)) {}

GwaveRecord::~GwaveRecord() {
    // The host is going away: no events from here on.
    events_ = nullptr;
    // Must happen here and not in the base: the stop can reach HandleBuffer and RaisePlayerError,
    // which are pure virtual there.
    StopGlidewave();
}

void GwaveRecord::InitProperties() {
    waveDeviceNumber_ = 0;
    sampleRate_ = 44100;
    numberChannels_ = 2;
    waveBufferLength_ = 16384;
    numberWaveBuffers_ = 10;
    raiseAudioLevelEvents_ = rleNoEvents;
    synchronousAudioLevelEvents_ = false;
    dontSampleLevel_ = false;
    reportErrors_ = true;
}

void GwaveRecord::ReadProperties(const platform::PropertyBag& bag) {
    // Stored values skip the setters' checks; bad lengths, counts and formats are caught at the
    // next start, by AllocateRun and CaptureFormat.
    waveDeviceNumber_ = bag.ReadInt32("WaveDeviceNumber", 0);
    sampleRate_ = bag.ReadInt32("SampleRate", 44100);
    numberChannels_ = bag.ReadInt32("NumberChannels", 2);
    waveBufferLength_ = bag.ReadInt32("WaveBufferLength", 16384);
    numberWaveBuffers_ = bag.ReadInt32("NumberWaveInBuffers", 10);
    raiseAudioLevelEvents_ =
        static_cast<enRLCE>(bag.ReadInt32("RaiseLevelChangeEvents", rleNoEvents));
    synchronousAudioLevelEvents_ = bag.ReadBool("SynchronousAudioLevelEvents", false);
    dontSampleLevel_ = bag.ReadBool("DontSampleLevel", false);
    setReportErrors(bag.ReadBool("ReportErrors", true));
}

void GwaveRecord::WriteProperties(platform::PropertyBag& bag) const {
    bag.WriteProperty("WaveDeviceNumber", waveDeviceNumber_, int32_t{0});
    bag.WriteProperty("SampleRate", sampleRate_, int32_t{44100});
    bag.WriteProperty("NumberChannels", numberChannels_, int32_t{2});
    bag.WriteProperty("WaveBufferLength", waveBufferLength_, int32_t{16384});
    bag.WriteProperty("NumberWaveInBuffers", numberWaveBuffers_, int32_t{10});
    bag.WriteProperty("RaiseLevelChangeEvents", static_cast<int32_t>(raiseAudioLevelEvents_),
                      int32_t{rleNoEvents});
    bag.WriteProperty("SynchronousAudioLevelEvents", synchronousAudioLevelEvents_, false);
    bag.WriteProperty("DontSampleLevel", dontSampleLevel_, false);
    bag.WriteProperty("ReportErrors", reportErrors_, true);
}

void GwaveRecord::setWaveDeviceNumber(int32_t value) {
    if (CheckWaveDeviceNumber(value, deviceCount_, reportErrors_)) {
        waveDeviceNumber_ = value;
    }
}

void GwaveRecord::setWaveBufferLength(int32_t value) {
    if (value <= 0) {
        if (reportErrors_) {
            GlidewaveBox("Invalid WaveBufferLength Specified");
        }
        return;
    }
    waveBufferLength_ = value;
}

void GwaveRecord::setNumberWaveBuffers(int32_t value) {
    if (value <= 0) {
        if (reportErrors_) {
            GlidewaveBox("Invalid Number of Wave Buffers Specified ");
        }
        return;
    }
    numberWaveBuffers_ = value;
}

void GwaveRecord::RaisePlayerError(int32_t code) {
    if (events_ != nullptr) {
        events_->PlayerError(code);
    }
}

void GwaveRecord::RaiseAudioLevelUpdate(int16_t& left, int16_t& right) {
    if (events_ != nullptr) {
        events_->AudioLevelUpdate(left, right);
    }
}

bool GwaveRecord::AllocateRun() {
    // Widened before multiplying: 65536 bytes by 40000 buffers is 2621440000, past the 32-bit
    // limit tested below. The default run needs 16384 * 10 = 163840.
    const int64_t length = waveBufferLength_;
    const int64_t count = numberWaveBuffers_;
    // A run whose sample buffer a 32-bit byte count cannot describe cannot be had either.
    if (length <= 0 || count <= 0 || length * count > std::numeric_limits<int32_t>::max()) {
        if (reportErrors_) {
            GlidewaveBox(length <= 0 ? "Couldn't allocate waveform input buffer"
                                     : "Couldn't allocate record buffer");
        }
        return false;
    }
    runBuffers_ = static_cast<size_t>(count);
    for (size_t i = 0; i < runBuffers_; ++i) {
        // The numbers run from 1 in queue order; HandleBuffer finds gaps by them.
        if (!SetUpHeader(i, length, static_cast<int32_t>(i + 1),
                         "Couldn't allocate waveform input buffer")) {
            return false;
        }
    }
    ClearLevels();
    if (!AllocateBlock(sample_, length * count)) {
        if (reportErrors_) {
            GlidewaveBox("Couldn't allocate record buffer");
        }
        return false;
    }
    ClearSampleBuffer();
    return true;
}

int32_t GwaveRecord::StartGlidewave() {
    if (status_ == statusRunning) {
        return 0;
    }
    // A device left open by a start that failed half-way is closed before opening again.
    ReleaseDevice();
    format_ = CaptureFormat(numberChannels_, sampleRate_);
    milliSecondsRecorded_ = 0;
    // The old device is gone by now, so the driver no longer holds the headers rewritten here.
    if (!AllocateRun()) {
        return -1;
    }

    int32_t result = platform::WaveInOpen(device_, waveDeviceNumber_ - 1, format_, this);
    if (ReportMmError(result, reportErrors_, "GlideRecord Open") != 0) {
        RaisePlayerError(0);
        status_ = StatusProblem;
        return -1;
    }
    // All buffers are queued before Start, so the driver has room from the first sample on.
    for (size_t i = 0; i < runBuffers_; ++i) {
        result = device_->Prepare(Header(i));
        if (Step(result, "GlideRecord Prepare")) {
            result = device_->AddBuffer(Header(i));
            Step(result, "GlideRecord Add Buffer");
        }
        if (result != 0) {
            StopGlidewave();
            return result;
        }
    }
    result = device_->Start();
    if (!Step(result, "GlideRecord Start")) {
        // The device stays open; the next start or stop closes it.
        return result;
    }
    uint32_t position = 0;
    result = device_->Position(platform::WaveTime::Bytes, position);
    if (!Step(result, "GlideRecord Get Position")) {
        return result;
    }
    status_ = statusRunning;
    if (events_ != nullptr) {
        events_->GlidewaveStarted();
    }
    return 0;
}

void GwaveRecord::ReleaseDevice(bool handOver) {
    if (!device_) {
        return;
    }
    // Stop hands back the buffer being filled but leaves the others queued; Reset later returns
    // those, and only then can they be unprepared.
    Step(device_->Stop(), "GlideRecord Stop");
    if (handOver && device_) {
        // Everything captured up to the stop: the buffers the stop returned, then what is gathered.
        HandleWaitingMessages();
        if (gathered_ > 0) {
            ReturnAudio();
        }
    }
    Step(device_->Reset(), "GlideRecord Reset");
    // The device is tested again because a failing step raises PlayerError, and the host may stop
    // the control in it.
    for (size_t i = 0; i < runBuffers_ && device_; ++i) {
        if ((Header(i).dwFlags & platform::whdr::Prepared) != 0) {
            Step(device_->Unprepare(Header(i)), "GlideRecord UnPrepare");
        }
    }
    if (device_) {
        Step(device_->Close(), "GlideRecord Close");
    }
    device_.reset();
}

int32_t GwaveRecord::StopGlidewave() {
    // A start that failed after the open leaves the device open while terminated: close it too.
    if (status_ == statusTerminated && !device_) {
        return 0;
    }
    if (status_ == statusPleaseTerminate) {
        return 0;  // asked again from the last hand-over of the stop under way
    }
    // Not from inside a hand-over: its buffer is still the host's.
    const bool handOver = status_ == statusRunning && returnBuffers_ && !handingOver_;
    // In this state HandleBuffer still gathers but no longer queues buffers again, and a nested
    // stop returns at once.
    status_ = statusPleaseTerminate;
    ReleaseDevice(handOver);
    // After ReleaseDevice, since the driver may write into the blocks until the reset. Flags and
    // numbers are kept.
    ReleaseHeaders(false);
    ReleaseBlock(sample_);
    ClearLevels();
    milliSecondsRecorded_ = 0;
    ClearSampleBuffer();
    // Set before the event, so the host can start a new run inside it.
    status_ = statusTerminated;
    if (events_ != nullptr) {
        events_->GlidewaveStopped();
    }
    return 0;
}

void GwaveRecord::HandOverCaptured() {
    if (status_ != statusRunning || !returnBuffers_ || handingOver_) {
        return;
    }
    HandleWaitingMessages();
    // Handling the messages can raise events in which the host stops the control, hence the second
    // test.
    if (status_ == statusRunning && gathered_ > 0) {
        ReturnAudio();
    }
}

void GwaveRecord::ReturnAudio() {
    if (events_ != nullptr) {
        // While set, a stop or HandOverCaptured called from the event does not hand the same bytes
        // over again.
        handingOver_ = true;
        // The host sees the gather buffer itself, valid only until it returns, as its space is
        // then reused.
        events_->BufferReceived(sample_.data(), static_cast<int32_t>(gathered_));
        handingOver_ = false;
    }
    ClearSampleBuffer();
}

bool GwaveRecord::LoadAudioEngine() {
    returnBuffers_ = false;
    StartGlidewave();
    StopGlidewave();
    returnBuffers_ = true;
    return true;
}

void GwaveRecord::HandleBuffer(intptr_t device, WaveHeader* returned) {
    // A copy, because the events below may let the host stop the control, which nulls lpData in
    // the original.
    const WaveHeader header = *returned;
    // Number 3 straight after 1 raises the event; 1 after 10 does not, so the normal return to the
    // first buffer passes.
    if (header.dwUser > lastNumber_ + 1 || (header.dwFlags & platform::whdr::AfterLoss) != 0) {
        RaisePlayerError(kSkippedBuffer);
    }
    lastNumber_ = header.dwUser;
    // A buffer that an earlier run's reset returned must not be gathered or queued again.
    if (device == 0 || device != DeviceHandle()) {
        return;
    }
    if (status_ != statusRunning && status_ != statusPleaseTerminate) {
        return;
    }
    if (dontSampleLevel_) {
        ClearLevels();
    } else if (header.lpData != nullptr) {
        int16_t left = 0;
        int16_t right = 0;
        ScanPeakLevels(header.lpData, static_cast<int32_t>(header.dwBytesRecorded), numberChannels_,
                       left, right);
        UpdateLevels(left, right);
    }

    const size_t n = header.dwBytesRecorded;
    // By default ten full buffers of 16384 bytes fill the 163840 exactly; the eleventh triggers
    // the hand-over and is then stored at the front.
    if (gathered_ + n > sample_.size()) {
        if (returnBuffers_) {
            ReturnAudio();
        } else {
            ClearSampleBuffer();
        }
    }
    // The host may have stopped (or stopped and started) the control inside its events.
    const bool stopping = status_ == statusPleaseTerminate;
    if ((status_ != statusRunning && !stopping) || device != DeviceHandle()) {
        return;
    }
    const size_t copied = std::min(n, sample_.size() - gathered_);
    std::memcpy(sample_.data() + gathered_, header.lpData, copied);
    gathered_ += copied;
    if (stopping) {
        return;  // gathered for the stop's last hand-over, not queued again
    }

    // The original header goes back, not the copy: the driver keeps its address until the buffer
    // is full.
    if (ReportMmError(device_->Prepare(*returned), reportErrors_, "GlideRecord Re-Prepare") != 0 ||
        ReportMmError(device_->AddBuffer(*returned), reportErrors_, "GlideRecord Re-Add Buffer") !=
            0) {
        // From here on HandleBuffer ignores further buffers and a stop makes no last hand-over.
        status_ = StatusProblem;
    }
    if (milliSecondsRecorded_ > kMillisecondWrap) {
        milliSecondsRecorded_ = 0;
    }
    // Full default buffers last 16384 / 176400 s, or 92.88 ms. The sum is rounded each time, so
    // each adds 93 and ten give 930.
    milliSecondsRecorded_ =
        CLng(static_cast<double>(n) / format_.nAvgBytesPerSec * 1000.0 + milliSecondsRecorded_);
}

void GwaveRecord::WaveDone(intptr_t handle, WaveHeader* header) {
    PostDriverMessage(handle, header);
}

void GwaveRecord::WaveFailed(intptr_t handle, int32_t code) {
    // Errors of another device or outside a run are not passed on.
    if (handle == DeviceHandle() && status_ == statusRunning) {
        RaisePlayerError(code);
    }
}

}  // namespace corvane
