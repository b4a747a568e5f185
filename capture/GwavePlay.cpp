// The playback control: start paused, queue copies of host buffers, report played ones, flush,
// volume, positions.
#include "capture/GwavePlay.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/msgbox.h"
#include "platform/rounding.h"
#include "platform/vberr.h"

namespace corvane {

using platform::WaveHeader;
using platform::whdr::InQueue;
using platform::whdr::Prepared;

namespace {

constexpr int32_t kMaxBuffers = 100;
constexpr int32_t kBaseWrap = 1073741824;
constexpr double kPositionWrap = 134217727.0;
constexpr int32_t kSilenceNumber = -1;
// How long a flush waits beyond the silence's own length.
constexpr int32_t kFlushGraceMs = 2000;

int32_t BagValue(const PropertyBag& bag, const char* key, int32_t fallback) {
    const auto it = bag.find(key);
    return it == bag.end() ? fallback : it->second;
}

// The output format for a PCM source keeping its tag, channels and rate: the source itself.
int32_t SuggestPlaybackFormat(const platform::WaveFormat& source, platform::WaveFormat& suggested) {
    suggested = source;
    return 0;
}

// A rounded byte count, or 0 where it is out of the 32-bit range (the allocation then fails).
int32_t ByteCount(double bytes) {
    return bytes >= 0 && bytes <= std::numeric_limits<int32_t>::max() ? CLng(bytes) : 0;
}

}  // namespace

GwavePlay::GwavePlay(GwavePlayEvents* events)
    : events_(events), window_([this](intptr_t h, uint32_t m, uintptr_t w, intptr_t l) {
          return fnWindowProc(h, m, w, l);
      }) {
    silence_.dwUser = kSilenceNumber;
}

GwavePlay::~GwavePlay() {
    events_ = nullptr;
    StopGlidewave();
    UnloadAudioEngine();
}

void GwavePlay::InitProperties() {
    setWaveBufferLengthms(250);
    setNumberWaveBuffers(4);
    setNumberChannels(2);
    setSampleRate(44100);
    setReportErrors(true);
    raiseAudioLevelEvents_ = rleNoEvents;
    sampleAudioLevel_ = true;
    setWaveDeviceNumber(0);
    synchronousAudioLevelEvents_ = false;
}

void GwavePlay::ReadProperties(const PropertyBag& bag) {
    // ReportErrors first, so that a host that keeps it off sees no box for a stored value.
    setReportErrors(BagValue(bag, "ReportErrors", -1) != 0);
    setWaveBufferLengthms(BagValue(bag, "WaveBufferLengthms", 250));
    setNumberWaveBuffers(BagValue(bag, "NumberWaveBuffers", 4));
    setNumberChannels(BagValue(bag, "NumberChannels", 2));
    setSampleRate(BagValue(bag, "SampleRate", 44100));
    setWaveDeviceNumber(BagValue(bag, "WaveDeviceNumber", 0));
    setDirectXMode(BagValue(bag, "DirectXMode", 0) != 0);
    raiseAudioLevelEvents_ =
        static_cast<enRLCE>(BagValue(bag, "RaiseLevelChangeEvents", rleNoEvents));
    synchronousAudioLevelEvents_ = BagValue(bag, "SynchronousAudioLevelEvents", 0) != 0;
    sampleAudioLevel_ = BagValue(bag, "SampleAudioLevel", -1) != 0;
}

void GwavePlay::WriteProperties(PropertyBag& bag) const {
    bag["WaveDeviceNumber"] = waveDeviceNumber_;
    bag["SampleRate"] = sampleRate_;
    bag["NumberChannels"] = numberChannels_;
    bag["WaveBufferLengthms"] = waveBufferLengthms_;
    bag["NumberWaveBuffers"] = numberWaveBuffers_;
    bag["RaiseLevelChangeEvents"] = raiseAudioLevelEvents_;
    bag["SynchronousAudioLevelEvents"] = BagBool(synchronousAudioLevelEvents_);
    bag["SampleAudioLevel"] = BagBool(sampleAudioLevel_);
    bag["ReportErrors"] = BagBool(reportErrors_);
    bag["DirectXMode"] = BagBool(directXMode_);
}

void GwavePlay::setWaveDeviceNumber(int32_t value) {
    if (CheckWaveDeviceNumber(value, platform::WaveDeviceCount(platform::WaveDirection::Output),
                              reportErrors_)) {
        waveDeviceNumber_ = value;
    }
}

void GwavePlay::setSampleRate(int32_t value) {
    if (CheckSampleRate(value, reportErrors_)) {
        sampleRate_ = value;
    }
}

void GwavePlay::setNumberChannels(int32_t value) {
    if (CheckNumberChannels(value, reportErrors_)) {
        numberChannels_ = value;
    }
}

void GwavePlay::setWaveBufferLengthms(int32_t value) {
    if (value <= 0) {
        if (reportErrors_) {
            GlidewaveBox("Invalid Buffer Length Specified");
        }
        return;
    }
    waveBufferLengthms_ = value;
}

void GwavePlay::setNumberWaveBuffers(int32_t value) {
    if (value > kMaxBuffers || value < 1) {
        if (reportErrors_) {
            GlidewaveBox(value > kMaxBuffers ? "You cannot have more than " +
                                                   std::to_string(kMaxBuffers) + " Wave Buffers"
                                             : std::string("You must have at least 1 Wave Buffer"),
                         mb::Information);
        }
        return;
    }
    numberWaveBuffers_ = value;
}

void GwavePlay::setDirectXMode(bool value) {
    if (status_ != statusTerminated) {
        return;
    }
    directXMode_ = value;
    if (!value) {
        UnloadAudioEngine();
    }
}

uint32_t GwavePlay::VolumeWord() const {
    const auto word = static_cast<uint32_t>(CLng(playVolume_ / 100.0 * 65535.0));
    return word * 65536u + word;
}

void GwavePlay::setPlayVolume(float value) {
    playVolume_ = std::clamp(value, 0.0f, 100.0f);
    if (device_) {
        device_->SetVolume(VolumeWord());
    }
}

float GwavePlay::PlayVolume() {
    if (!device_) {
        return playVolume_;
    }
    uint32_t volume = 0;
    if (device_->GetVolume(volume) != 0) {
        return 0.0f;
    }
    return static_cast<float>((volume & 0xFFFF) / 65535.0 * 100.0);
}

bool GwavePlay::CanSetPlayVolume() const {
    return device_ && device_->CanSetVolume();
}

void GwavePlay::RaisePlayerError(int32_t code) {
    if (events_ != nullptr) {
        events_->PlayerError(code);
    }
}

// Reports a driver step; true when it succeeded, else after raising PlayerError.
bool GwavePlay::Step(int32_t code, const std::string& context) {
    if (ReportMmError(code, reportErrors_, context) == 0) {
        return true;
    }
    RaisePlayerError(code);
    return false;
}

int32_t GwavePlay::PrepareBuffers() {
    runBuffers_ = static_cast<size_t>(std::clamp(numberWaveBuffers_, 1, kMaxBuffers));
    while (headers_.size() < runBuffers_) {
        headers_.push_back(std::make_unique<WaveHeader>());
    }
    blocks_.resize(std::max(blocks_.size(), runBuffers_));
    for (size_t i = 0; i < runBuffers_; ++i) {
        ReleaseBlock(blocks_[i]);
        WaveHeader& header = *headers_[i];
        header = WaveHeader{};
        if (!AllocateBlock(blocks_[i], maxWaveBufferSize_)) {
            if (reportErrors_) {
                GlidewaveBox("Couldn't allocate waveform output buffer");
            }
            return -1;
        }
        header.lpData = blocks_[i].data();
        header.dwBufferLength = static_cast<uint32_t>(maxWaveBufferSize_);
        const int32_t result = device_->Prepare(header);
        if (!Step(result, "GlidePlay Prepare - Buffersize:" + std::to_string(maxWaveBufferSize_))) {
            StopGlidewave();
            return result;
        }
    }
    ReleaseBlock(silenceBlock_);
    silence_ = WaveHeader{};
    silence_.dwUser = kSilenceNumber;
    const int32_t silenceBytes =
        ByteCount(format_.AvgBytesPerSec() * (flushBufferLengthms_ / 1000.0));
    if (!AllocateBlock(silenceBlock_, silenceBytes)) {
        if (reportErrors_) {
            GlidewaveBox("Couldn't allocate waveform silence buffer");
        }
        return -1;
    }
    silence_.lpData = silenceBlock_.data();
    silence_.dwBufferLength = static_cast<uint32_t>(silenceBytes);
    const int32_t result = device_->Prepare(silence_);
    if (!Step(result,
              "GlidePlay Prepare Silent Buffer - Buffersize:" + std::to_string(silenceBytes))) {
        StopGlidewave();
        return result;
    }
    return 0;
}

int32_t GwavePlay::StartGlidewave() {
    if (status_ == statusRunning) {
        return 0;
    }
    const platform::WaveFormat source{static_cast<uint16_t>(numberChannels_),
                                      static_cast<uint32_t>(sampleRate_), 16};
    int32_t result = SuggestPlaybackFormat(source, format_);
    if (!Step(result, "GlidePlay Format Suggestion")) {
        return result;
    }
    // A device a failed start left open is closed, not leaked.
    if (device_) {
        StopGlidewave();
    }
    leftLevel_ = 0;
    rightLevel_ = 0;
    maxWaveBufferSize_ = ByteCount(waveBufferLengthms_ / 1000.0 * format_.AvgBytesPerSec() * 2);
    status_ = statusInitialising;

    result = platform::WaveOutOpen(device_, waveDeviceNumber_ - 1, format_, this);
    if (ReportMmError(result, reportErrors_, "GlidePlay Open") != 0) {
        status_ = StatusProblem;
        RaisePlayerError(0);
        return -1;
    }
    result = device_->Pause();
    if (!Step(result, "GlidePlay Pause")) {
        StopGlidewave();
        return result;
    }
    device_->SetVolume(VolumeWord());
    result = PrepareBuffers();
    if (result != 0) {
        return result;
    }
    uint32_t position = 0;
    result = device_->Position(platform::WaveTime::Bytes, position);
    if (!Step(result, "GlidePlay Get Position")) {
        return result;
    }
    if (events_ != nullptr) {
        events_->BufferAvailable(-1, nullptr, 0);
    }
    status_ = statusRunning;
    playStatus_ = eStopped;
    if (events_ != nullptr) {
        events_->GlidewaveStarted();
    }
    return 0;
}

void GwavePlay::ResetPositions() {
    lastBytes_ = 0;
    blockBase_ = 0;
    lastSamples_ = 0;
    msBase_ = 0;
}

void GwavePlay::ReleaseBuffers() {
    for (size_t i = 0; i < headers_.size(); ++i) {
        if (device_ && (headers_[i]->dwFlags & Prepared) != 0) {
            Step(device_->Unprepare(*headers_[i]), "GlidePlay UnPrepare");
        }
        if (i < blocks_.size()) {
            ReleaseBlock(blocks_[i]);
        }
        *headers_[i] = WaveHeader{};
    }
    if (device_ && (silence_.dwFlags & Prepared) != 0) {
        Step(device_->Unprepare(silence_), "GlidePlay UnPrepare Silent buffer");
    }
    ReleaseBlock(silenceBlock_);
    silence_ = WaveHeader{};
    silence_.dwUser = kSilenceNumber;
}

int32_t GwavePlay::StopGlidewave() {
    if (status_ == statusTerminated && !device_) {
        return 0;
    }
    status_ = statusPleaseTerminate;
    if (device_) {
        Step(device_->Reset(), "GlidePlay Reset");
        ResetPositions();
    }
    ReleaseBuffers();
    if (device_) {
        Step(device_->Close(), "GlidePlay Close");
        device_.reset();
    }
    status_ = statusTerminated;
    playStatus_ = eStopped;
    leftLevel_ = 0;
    rightLevel_ = 0;
    if (events_ != nullptr) {
        events_->GlidewaveStopped();
    }
    return 0;
}

void GwavePlay::StartPlayback() {
    if (!device_) {
        return;
    }
    Step(device_->Restart(), "GlidePlay Start");
    playStatus_ = ePlaying;
    if (events_ != nullptr) {
        events_->Playing();
    }
}

void GwavePlay::PausePlayback() {
    if (!device_) {
        return;
    }
    Step(device_->Pause(), "GlidePlay Pause");
    playStatus_ = eStopped;
    if (events_ != nullptr) {
        events_->Paused();
    }
}

int32_t GwavePlay::AddBuffer(const uint8_t* ptrBuffer, int32_t BufferLength) {
    return AddBufferEx(ptrBuffer, BufferLength, 0);
}

int32_t GwavePlay::AddBufferEx(const uint8_t* ptrBuffer, int32_t BufferLength, int32_t UserData) {
    if (BufferLength <= 0 || !device_) {
        return -1;
    }
    // Refused rather than copied past the end of a playback buffer.
    if (ptrBuffer == nullptr || BufferLength > maxWaveBufferSize_) {
        return -1;
    }
    for (size_t i = 0; i < runBuffers_; ++i) {
        WaveHeader& header = *headers_[i];
        if ((header.dwFlags & InQueue) != 0) {
            continue;
        }
        if (blocks_[i].size() < static_cast<size_t>(BufferLength)) {
            return -1;
        }
        std::memcpy(header.lpData, ptrBuffer, static_cast<size_t>(BufferLength));
        header.dwUser = UserData;
        header.dwBufferLength = static_cast<uint32_t>(BufferLength);
        return device_->Write(header);
    }
    return -1;
}

void GwavePlay::Clearbuffers() {
    if (!device_) {
        return;
    }
    returnBuffers_ = false;
    device_->Pause();
    device_->Reset();
    const int32_t result = device_->Pause();
    ResetPositions();
    Step(result, "GlidePlay Clear");
    returnBuffers_ = true;
}

bool GwavePlay::FlushPlayback() {
    Clearbuffers();
    const int32_t result = device_ ? device_->Write(silence_) : platform::mmres::InvalHandle;
    if (!Step(result, "GlidePlay Add Silence Flush Buffer")) {
        return false;
    }
    returnBuffers_ = false;
    device_->Restart();
    const bool played =
        device_->WaitUntilDone(silence_, std::max(flushBufferLengthms_, 0) + kFlushGraceMs);
    device_->Pause();
    returnBuffers_ = true;
    return played;
}

int32_t GwavePlay::GetBufferDetails(int16_t BufferNumber, const uint8_t*& ptrBuffer,
                                    int32_t& BufferLength, int32_t& BufferFlags) const {
    if (BufferNumber < 1) {
        ptrBuffer = nullptr;
        BufferLength = 0;
        return -1;
    }
    if (BufferNumber > numberWaveBuffers_) {
        RaiseError(vberr::SubscriptOutOfRange, "GwavePlay.GetBufferDetails");
    }
    const auto index = static_cast<size_t>(BufferNumber - 1);
    const WaveHeader empty;
    const WaveHeader& header = index < headers_.size() ? *headers_[index] : empty;
    ptrBuffer = header.lpData;
    BufferLength = static_cast<int32_t>(header.dwBufferLength);
    BufferFlags = static_cast<int32_t>(header.dwFlags);
    return 0;
}

int32_t GwavePlay::NumberFreeBuffers() const {
    if (!device_) {
        return 0;
    }
    return static_cast<int32_t>(
        std::count_if(headers_.begin(), headers_.begin() + static_cast<ptrdiff_t>(runBuffers_),
                      [](const auto& h) { return (h->dwFlags & InQueue) == 0; }));
}

int32_t GwavePlay::FreeBufferSize() const {
    return ByteCount(waveBufferLengthms_ / 1000.0 * sampleRate_ * numberChannels_ * 2);
}

// A position that keeps growing when the driver's counter falls back: the wrap is added to the
// base.
int32_t GwavePlay::Position(platform::WaveTime time, double perUnit, uint32_t& last,
                            int32_t& base) {
    uint32_t position = 0;
    if (device_->Position(time, position) != 0) {
        return 0;
    }
    if (position < last) {
        if (base >= kBaseWrap) {
            base = 0;
        }
        base += CLng(kPositionWrap / perUnit);
    }
    last = position;
    return CLng(position / perUnit + base);
}

int32_t GwavePlay::BlocksPlayed() {
    if (!device_ || format_.BlockAlign() == 0) {
        return 0;
    }
    return Position(platform::WaveTime::Bytes, format_.BlockAlign(), lastBytes_, blockBase_);
}

int32_t GwavePlay::MilliSecondsPlayed() {
    if (!device_ || sampleRate_ == 0) {
        return 0;
    }
    return Position(platform::WaveTime::Samples, sampleRate_ / 1000.0, lastSamples_, msBase_);
}

bool GwavePlay::LoadAudioEngine() {
    if (audioEngineLoaded_) {
        return true;
    }
    returnBuffers_ = false;
    StartGlidewave();
    StopGlidewave();
    returnBuffers_ = true;
    audioEngineLoaded_ = true;
    return true;
}

void GwavePlay::HandlePlayedBuffer(WaveHeader* played) {
    const WaveHeader header = *played;
    if (status_ != statusRunning && status_ != statusPleaseTerminate) {
        return;
    }
    if (!sampleAudioLevel_) {
        leftLevel_ = 0;
        rightLevel_ = 0;
    } else if (header.lpData != nullptr) {
        int16_t left = 0;
        int16_t right = 0;
        ScanPeakLevelsTo(header.lpData, static_cast<int32_t>(header.dwBufferLength) - 4,
                         numberChannels_ == 2 ? 2 : 1, left, right);
        if (StoreLevels(raiseAudioLevelEvents_, left, right, leftLevel_, rightLevel_)) {
            if (synchronousAudioLevelEvents_) {
                if (events_ != nullptr) {
                    events_->AudioLevelUpdate(leftLevel_, rightLevel_);
                }
            } else {
                window_.Post(gwmsg::LevelReport,
                             static_cast<uint32_t>(PackLevels(leftLevel_, rightLevel_)), 0);
            }
        }
    }
    if (returnBuffers_ && events_ != nullptr) {
        events_->BufferAvailable(header.dwUser, header.lpData,
                                 static_cast<int32_t>(header.dwBufferLength));
    }
}

int32_t GwavePlay::fnWindowProc(intptr_t /*hWnd*/, uint32_t uMsg, uintptr_t wParam,
                                intptr_t lParam) {
    switch (uMsg) {
        case gwmsg::MM_WOM_DONE:
            window_.Post(gwmsg::PlayBuffer, wParam, lParam);
            return 0;
        case gwmsg::PlayBuffer: {
            auto* header = reinterpret_cast<WaveHeader*>(lParam);
            const bool ours = header == &silence_ ||
                              std::any_of(headers_.begin(), headers_.end(),
                                          [&](const auto& h) { return h.get() == header; });
            if (ours) {
                HandlePlayedBuffer(header);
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

void GwavePlay::WaveDone(intptr_t handle, WaveHeader* header) {
    window_.Post(gwmsg::MM_WOM_DONE, static_cast<uintptr_t>(handle),
                 reinterpret_cast<intptr_t>(header));
}

void GwavePlay::WaveFailed(intptr_t handle, int32_t code) {
    if (device_ && handle == device_->Handle()) {
        RaisePlayerError(code);
    }
}

}  // namespace corvane
