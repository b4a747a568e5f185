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

constexpr int32_t kSkippedBuffer = -69;
constexpr int32_t kMillisecondWrap = 1073741824;

int32_t BagValue(const PropertyBag& bag, const char* key, int32_t fallback) {
    const auto it = bag.find(key);
    return it == bag.end() ? fallback : it->second;
}

// A value the devices refuse (so that the open fails) where a stored value is out of any range.
platform::WaveFormat CaptureFormat(int32_t channels, int32_t rate) {
    platform::WaveFormat format;
    format.channels = channels >= 1 && channels <= 8 ? static_cast<uint16_t>(channels) : 0;
    format.samplesPerSec = rate > 0 ? static_cast<uint32_t>(rate) : 0;
    format.bitsPerSample = 16;
    return format;
}

}  // namespace

GwaveRecord::GwaveRecord(GwaveRecordEvents* events)
    : events_(events),
      window_([this](intptr_t h, uint32_t m, uintptr_t w, intptr_t l) {
          return fnWindowProc(h, m, w, l);
      }),
      deviceCount_(platform::WaveDeviceCount(platform::WaveDirection::Input)) {}

GwaveRecord::~GwaveRecord() {
    // The host is going away: no events from here on.
    events_ = nullptr;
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

void GwaveRecord::ReadProperties(const PropertyBag& bag) {
    waveDeviceNumber_ = BagValue(bag, "WaveDeviceNumber", 0);
    sampleRate_ = BagValue(bag, "SampleRate", 44100);
    numberChannels_ = BagValue(bag, "NumberChannels", 2);
    waveBufferLength_ = BagValue(bag, "WaveBufferLength", 16384);
    numberWaveBuffers_ = BagValue(bag, "NumberWaveInBuffers", 10);
    raiseAudioLevelEvents_ =
        static_cast<enRLCE>(BagValue(bag, "RaiseLevelChangeEvents", rleNoEvents));
    synchronousAudioLevelEvents_ = BagValue(bag, "SynchronousAudioLevelEvents", 0) != 0;
    dontSampleLevel_ = BagValue(bag, "DontSampleLevel", 0) != 0;
    setReportErrors(BagValue(bag, "ReportErrors", -1) != 0);
}

void GwaveRecord::WriteProperties(PropertyBag& bag) const {
    bag["WaveDeviceNumber"] = waveDeviceNumber_;
    bag["SampleRate"] = sampleRate_;
    bag["NumberChannels"] = numberChannels_;
    bag["WaveBufferLength"] = waveBufferLength_;
    bag["NumberWaveInBuffers"] = numberWaveBuffers_;
    bag["RaiseLevelChangeEvents"] = raiseAudioLevelEvents_;
    bag["SynchronousAudioLevelEvents"] = BagBool(synchronousAudioLevelEvents_);
    bag["DontSampleLevel"] = BagBool(dontSampleLevel_);
    bag["ReportErrors"] = BagBool(reportErrors_);
}

void GwaveRecord::setWaveDeviceNumber(int32_t value) {
    if (CheckWaveDeviceNumber(value, deviceCount_, reportErrors_)) {
        waveDeviceNumber_ = value;
    }
}

void GwaveRecord::setSampleRate(int32_t value) {
    if (CheckSampleRate(value, reportErrors_)) {
        sampleRate_ = value;
    }
}

void GwaveRecord::setNumberChannels(int32_t value) {
    if (CheckNumberChannels(value, reportErrors_)) {
        numberChannels_ = value;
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

bool GwaveRecord::AllocateRun() {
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
    while (headers_.size() < runBuffers_) {
        headers_.push_back(std::make_unique<WaveHeader>());
    }
    blocks_.resize(std::max(blocks_.size(), runBuffers_));
    for (size_t i = 0; i < runBuffers_; ++i) {
        ReleaseBlock(blocks_[i]);
        WaveHeader& header = *headers_[i];
        header = WaveHeader{};
        header.dwUser = static_cast<int32_t>(i + 1);
        if (!AllocateBlock(blocks_[i], length)) {
            if (reportErrors_) {
                GlidewaveBox("Couldn't allocate waveform input buffer");
            }
            return false;
        }
        header.lpData = blocks_[i].data();
        header.dwBufferLength = static_cast<uint32_t>(length);
    }
    leftLevel_ = 0;
    rightLevel_ = 0;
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
    if (!AllocateRun()) {
        return -1;
    }

    int32_t result = platform::WaveInOpen(device_, waveDeviceNumber_ - 1, format_, this);
    if (ReportMmError(result, reportErrors_, "GlideRecord Open") != 0) {
        RaisePlayerError(0);
        status_ = StatusProblem;
        return -1;
    }
    for (size_t i = 0; i < runBuffers_; ++i) {
        WaveHeader& header = *headers_[i];
        result = ReportMmError(device_->Prepare(header), reportErrors_, "GlideRecord Prepare");
        if (result == 0) {
            result =
                ReportMmError(device_->AddBuffer(header), reportErrors_, "GlideRecord Add Buffer");
        }
        if (result != 0) {
            RaisePlayerError(result);
            StopGlidewave();
            return result;
        }
    }
    result = ReportMmError(device_->Start(), reportErrors_, "GlideRecord Start");
    if (result != 0) {
        RaisePlayerError(result);
        return result;
    }
    uint32_t position = 0;
    result = ReportMmError(device_->Position(platform::WaveTime::Bytes, position), reportErrors_,
                           "GlideRecord Get Position");
    if (result != 0) {
        RaisePlayerError(result);
        return result;
    }
    status_ = statusRunning;
    if (events_ != nullptr) {
        events_->GlidewaveStarted();
    }
    return 0;
}

void GwaveRecord::ReleaseDevice() {
    if (!device_) {
        return;
    }
    auto step = [this](int32_t code, const char* context) {
        if (ReportMmError(code, reportErrors_, context) != 0) {
            RaisePlayerError(code);
        }
    };
    step(device_->Stop(), "GlideRecord Stop");
    step(device_->Reset(), "GlideRecord Reset");
    for (size_t i = 0; i < runBuffers_ && device_; ++i) {
        if ((headers_[i]->dwFlags & platform::whdr::Prepared) != 0) {
            step(device_->Unprepare(*headers_[i]), "GlideRecord UnPrepare");
        }
    }
    if (device_) {
        step(device_->Close(), "GlideRecord Close");
    }
    device_.reset();
}

int32_t GwaveRecord::StopGlidewave() {
    // A start that failed after the open leaves the device open while terminated: close it too.
    if (status_ == statusTerminated && !device_) {
        return 0;
    }
    status_ = statusPleaseTerminate;
    ReleaseDevice();
    for (std::vector<uint8_t>& block : blocks_) {
        ReleaseBlock(block);
    }
    ReleaseBlock(sample_);
    leftLevel_ = 0;
    rightLevel_ = 0;
    milliSecondsRecorded_ = 0;
    ClearSampleBuffer();
    status_ = statusTerminated;
    if (events_ != nullptr) {
        events_->GlidewaveStopped();
    }
    return 0;
}

void GwaveRecord::ReturnAudio() {
    if (events_ != nullptr) {
        events_->BufferReceived(sample_.data(), static_cast<int32_t>(gathered_));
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

bool GwaveRecord::SampleRecordLevels(const WaveHeader& header) {
    if (header.lpData == nullptr) {
        return false;
    }
    int16_t left = 0;
    int16_t right = 0;
    ScanPeakLevels(header.lpData, static_cast<int32_t>(header.dwBytesRecorded), numberChannels_,
                   left, right);
    return StoreLevels(raiseAudioLevelEvents_, left, right, leftLevel_, rightLevel_);
}

void GwaveRecord::RaiseLevels() {
    if (synchronousAudioLevelEvents_) {
        if (events_ != nullptr) {
            events_->AudioLevelUpdate(leftLevel_, rightLevel_);
        }
    } else {
        window_.Post(gwmsg::LevelReport, static_cast<uint32_t>(PackLevels(leftLevel_, rightLevel_)),
                     0);
    }
}

void GwaveRecord::HandleReturnedBuffer(intptr_t device, WaveHeader* returned) {
    const WaveHeader header = *returned;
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
        leftLevel_ = 0;
        rightLevel_ = 0;
    } else if (SampleRecordLevels(header)) {
        RaiseLevels();
    }

    const size_t n = header.dwBytesRecorded;
    if (gathered_ + n > sample_.size() || status_ == statusPleaseTerminate) {
        if (returnBuffers_) {
            ReturnAudio();
        } else {
            ClearSampleBuffer();
        }
    }
    // The host may have stopped (or stopped and started) the control inside its events.
    if (status_ != statusRunning || device != DeviceHandle()) {
        return;
    }
    const size_t copied = std::min(n, sample_.size() - gathered_);
    std::memcpy(sample_.data() + gathered_, header.lpData, copied);
    gathered_ += copied;

    if (ReportMmError(device_->Prepare(*returned), reportErrors_, "GlideRecord Re-Prepare") != 0 ||
        ReportMmError(device_->AddBuffer(*returned), reportErrors_, "GlideRecord Re-Add Buffer") !=
            0) {
        status_ = StatusProblem;
    }
    if (milliSecondsRecorded_ > kMillisecondWrap) {
        milliSecondsRecorded_ = 0;
    }
    milliSecondsRecorded_ =
        CLng(static_cast<double>(n) / format_.AvgBytesPerSec() * 1000.0 + milliSecondsRecorded_);
}

int32_t GwaveRecord::fnWindowProc(intptr_t /*hWnd*/, uint32_t uMsg, uintptr_t wParam,
                                  intptr_t lParam) {
    switch (uMsg) {
        case gwmsg::MM_WIM_DATA:
            // Handled behind the messages already queued.
            window_.Post(gwmsg::RecordBuffer, wParam, lParam);
            return 0;
        case gwmsg::RecordBuffer: {
            auto* header = reinterpret_cast<WaveHeader*>(lParam);
            const bool ours = std::any_of(headers_.begin(), headers_.end(),
                                          [&](const auto& h) { return h.get() == header; });
            if (ours) {
                HandleReturnedBuffer(static_cast<intptr_t>(wParam), header);
            }
            return 0;
        }
        case gwmsg::LevelReport: {
            int16_t left = 0;
            int16_t right = 0;
            UnpackLevels(static_cast<int32_t>(wParam), left, right);
            if (events_ != nullptr) {
                events_->AudioLevelUpdate(left, right);
            }
            return 0;
        }
        default:
            return 0;
    }
}

void GwaveRecord::WaveDone(intptr_t handle, WaveHeader* header) {
    window_.Post(gwmsg::MM_WIM_DATA, static_cast<uintptr_t>(handle),
                 reinterpret_cast<intptr_t>(header));
}

void GwaveRecord::WaveFailed(intptr_t handle, int32_t code) {
    if (handle == DeviceHandle() && status_ == statusRunning) {
        RaisePlayerError(code);
    }
}

}  // namespace corvane
