// The playback control: start paused, queue copies of host buffers, report played ones, flush,
// volume, positions.
#include "capture/GwavePlay.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/acm.h"
#include "platform/msgbox.h"
#include "platform/rounding.h"
#include "platform/vberr.h"

namespace corvane {

using platform::WaveHeader;
using platform::whdr::InQueue;
using platform::whdr::Prepared;

namespace {

// Plays 16-bit PCM by copying host audio into a fixed set of prepared buffers and queuing them on
// a wave-out device. StartGlidewave opens the device paused, fixes the format and buffer size and
// calls PrepareBuffers; AddBufferEx then fills free buffers, and StartPlayback lets them sound. A
// finished buffer comes back through WaveDone and the window's messages to HandleBuffer, which
// measures levels and tells the host. The in-queue flag in each header decides which buffers are
// free. Stopping resets the device and unprepares the headers before their memory goes and the
// device is closed.
constexpr int32_t kMaxBuffers = 100;
constexpr int32_t kBaseWrap = 1073741824;
constexpr double kPositionWrap = 134217727.0;
constexpr int32_t kSilenceNumber = -1;
// How long a flush waits beyond the silence's own length.
constexpr int32_t kFlushGraceMs = 2000;

// The codec layer's format for playing 16-bit PCM of this rate and channel count, keeping the
// tag (PCM), the channels and the rate.
int32_t SuggestPlaybackFormat(int32_t channels, int32_t rate, platform::WaveFormatEx& suggested) {
    std::vector<uint8_t> block;
    const int32_t result =
        platform::acm::SuggestFormat(platform::wavetag::PCM, static_cast<uint16_t>(channels),
                                     static_cast<uint32_t>(rate), block);
    if (result == 0) {
        suggested = platform::WaveFormatEx::Read(block);
    }
    return result;
}

// A rounded byte count, or 0 where it is out of the 32-bit range (the allocation then fails).
int32_t ByteCount(double bytes) {
    // The range is tested before CLng, so the conversion is not asked for a value it cannot hold;
    // a NaN fails the comparison and gives 0 too.
    return bytes >= 0 && bytes <= std::numeric_limits<int32_t>::max() ? CLng(bytes) : 0;
}

}  // namespace

GwavePlay::GwavePlay(GwavePlayEvents* events)
    : GwaveControl(gwmsg::MM_WOM_DONE, gwmsg::PlayBuffer), events_(events) {
    silence_.dwUser = kSilenceNumber;
}

GwavePlay::~GwavePlay() {
    // Cleared first, so that the stop raises no events into a host that is going away.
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

void GwavePlay::ReadProperties(const platform::PropertyBag& bag) {
    // ReportErrors first, so that a host that keeps it off sees no box for a stored value.
    setReportErrors(bag.ReadBool("ReportErrors", true));
    setWaveBufferLengthms(bag.ReadInt32("WaveBufferLengthms", 250));
    setNumberWaveBuffers(bag.ReadInt32("NumberWaveBuffers", 4));
    setNumberChannels(bag.ReadInt32("NumberChannels", 2));
    setSampleRate(bag.ReadInt32("SampleRate", 44100));
    setWaveDeviceNumber(bag.ReadInt32("WaveDeviceNumber", 0));
    setDirectXMode(bag.ReadBool("DirectXMode", false));
    raiseAudioLevelEvents_ =
        static_cast<enRLCE>(bag.ReadInt32("RaiseLevelChangeEvents", rleNoEvents));
    synchronousAudioLevelEvents_ = bag.ReadBool("SynchronousAudioLevelEvents", false);
    sampleAudioLevel_ = bag.ReadBool("SampleAudioLevel", true);
}

void GwavePlay::WriteProperties(platform::PropertyBag& bag) const {
    // Each default here must equal the one in ReadProperties, or a property left out of the bag
    // would come back with another value.
    bag.WriteProperty("WaveDeviceNumber", waveDeviceNumber_, int32_t{0});
    bag.WriteProperty("SampleRate", sampleRate_, int32_t{44100});
    bag.WriteProperty("NumberChannels", numberChannels_, int32_t{2});
    bag.WriteProperty("WaveBufferLengthms", waveBufferLengthms_, int32_t{250});
    bag.WriteProperty("NumberWaveBuffers", numberWaveBuffers_, int32_t{4});
    bag.WriteProperty("RaiseLevelChangeEvents", static_cast<int32_t>(raiseAudioLevelEvents_),
                      int32_t{rleNoEvents});
    bag.WriteProperty("SynchronousAudioLevelEvents", synchronousAudioLevelEvents_, false);
    bag.WriteProperty("SampleAudioLevel", sampleAudioLevel_, true);
    bag.WriteProperty("ReportErrors", reportErrors_, true);
    bag.WriteProperty("DirectXMode", directXMode_, false);
}

void GwavePlay::setWaveDeviceNumber(int32_t value) {
    if (CheckWaveDeviceNumber(value, platform::WaveDeviceCount(platform::WaveDirection::Output),
                              reportErrors_)) {
        waveDeviceNumber_ = value;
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
    // Scales percent to a 16-bit level and puts it in both halves, one for each channel: 100 gives
    // 65535 and the word 0xFFFFFFFF, 50 gives 32768 and 0x80008000.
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
    // Reads the low word, the left channel. The way back is not exact: 50 was sent as 32768 and
    // returns as about 50.0008.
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

void GwavePlay::RaiseAudioLevelUpdate(int16_t& left, int16_t& right) {
    if (events_ != nullptr) {
        events_->AudioLevelUpdate(left, right);
    }
}

bool GwavePlay::IsOwnHeader(const WaveHeader* header) const {
    // The silence buffer lives outside the base's set, so its message would be dropped without
    // this test.
    return header == &silence_ || GwaveControl::IsOwnHeader(header);
}

int32_t GwavePlay::PrepareBuffers() {
    // AddBufferEx and NumberFreeBuffers go by this count, not by the setting, which the host may
    // change during a run.
    runBuffers_ = static_cast<size_t>(std::clamp(numberWaveBuffers_, 1, kMaxBuffers));
    for (size_t i = 0; i < runBuffers_; ++i) {
        if (!SetUpHeader(i, maxWaveBufferSize_, 0, "Couldn't allocate waveform output buffer")) {
            // The device stays open here; the next start or stop closes it.
            return -1;
        }
        const int32_t result = device_->Prepare(Header(i));
        if (!Step(result, "GlidePlay Prepare - Buffersize:" + std::to_string(maxWaveBufferSize_))) {
            StopGlidewave();
            return result;
        }
    }
    ReleaseBlock(silenceBlock_);
    silence_ = WaveHeader{};
    silence_.dwUser = kSilenceNumber;
    // With the default 100 ms and 176400 bytes a second this is 17640 bytes.
    const int32_t silenceBytes =
        ByteCount(format_.nAvgBytesPerSec * (flushBufferLengthms_ / 1000.0));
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
    int32_t result = SuggestPlaybackFormat(numberChannels_, sampleRate_, format_);
    if (!Step(result, "GlidePlay Format Suggestion")) {
        return result;
    }
    // A device a failed start left open is closed, not leaked.
    if (device_) {
        StopGlidewave();
    }
    ClearLevels();
    // Twice the configured length: 250 ms at 176400 bytes a second gives 88200, while
    // FreeBufferSize reports 44100. Must be set before PrepareBuffers, which allocates by it.
    maxWaveBufferSize_ = ByteCount(waveBufferLengthms_ / 1000.0 * format_.nAvgBytesPerSec * 2);
    status_ = statusInitialising;

    // The setting starts one above the driver's numbering: 0 becomes -1, the wave mapper in the
    // Windows API.
    result = platform::WaveOutOpen(device_, waveDeviceNumber_ - 1, format_, this);
    if (ReportMmError(result, reportErrors_, "GlidePlay Open") != 0) {
        status_ = StatusProblem;
        // The host gets 0 here, not the driver's code, unlike the failures that go through Step.
        RaisePlayerError(0);
        return -1;
    }
    // Paused before any buffer is queued, so that nothing sounds until StartPlayback restarts the
    // device.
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
        // Tells the host that it may begin to queue. The device and the buffers are ready, so
        // AddBuffer already works inside this event although status_ is not yet running.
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
    // Goes with a device reset: the counter restarts at 0, and an old last value would make
    // Position take that for a wrap.
    lastBytes_ = 0;
    blockBase_ = 0;
    lastSamples_ = 0;
    msBase_ = 0;
}

void GwavePlay::ReleaseBuffers() {
    for (size_t i = 0; i < HeaderCount(); ++i) {
        // Unprepare comes before the memory is released, since the driver holds the blocks of
        // prepared headers.
        if (device_ && (Header(i).dwFlags & Prepared) != 0) {
            Step(device_->Unprepare(Header(i)), "GlidePlay UnPrepare");
        }
    }
    ReleaseHeaders(true);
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
        // Makes the driver give up queued buffers; a header still in its queue could not be
        // unprepared and the close would fail.
        Step(device_->Reset(), "GlidePlay Reset");
        ResetPositions();
    }
    ReleaseBuffers();
    if (device_) {
        Step(device_->Close(), "GlidePlay Close");
        device_.reset();
    }
    // Set before the event, so a host may start again from inside GlidewaveStopped.
    status_ = statusTerminated;
    playStatus_ = eStopped;
    ClearLevels();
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
    // Takes the lowest-numbered buffer whose in-queue flag the driver has cleared; with none free
    // the loop ends and -1 is returned.
    for (size_t i = 0; i < runBuffers_; ++i) {
        WaveHeader& header = Header(i);
        if ((header.dwFlags & InQueue) != 0) {
            continue;
        }
        // The block's size is asked, not dwBufferLength: a short write of 1000 bytes lowers the
        // latter, while the block still holds 88200.
        if (HeaderCapacity(i) < static_cast<size_t>(BufferLength)) {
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
    // Paused again after the reset, so that the next buffer written waits for a restart. Only this
    // last result is reported.
    const int32_t result = device_->Pause();
    ResetPositions();
    Step(result, "GlidePlay Clear");
    returnBuffers_ = true;
}

// Drops what is queued rather than playing it out, then plays the silence alone and waits for its
// end. The device is left paused.
bool GwavePlay::FlushPlayback() {
    Clearbuffers();
    const int32_t result = device_ ? device_->Write(silence_) : platform::mmr::InvalidHandle;
    if (!Step(result, "GlidePlay Add Silence Flush Buffer")) {
        return false;
    }
    returnBuffers_ = false;
    device_->Restart();
    // The default 100 ms waits at most 2100 ms; a negative flush length counts as 0.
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
    // The limit is the setting, not what has been set up, so a valid number may have no header yet
    // and then reads as an empty one.
    if (BufferNumber > numberWaveBuffers_) {
        RaiseError(vberr::SubscriptOutOfRange, "GwavePlay.GetBufferDetails");
    }
    const auto index = static_cast<size_t>(BufferNumber - 1);
    const WaveHeader empty;
    const WaveHeader& header = index < HeaderCount() ? Header(index) : empty;
    ptrBuffer = header.lpData;
    BufferLength = static_cast<int32_t>(header.dwBufferLength);
    BufferFlags = static_cast<int32_t>(header.dwFlags);
    return 0;
}

int32_t GwavePlay::NumberFreeBuffers() const {
    if (!device_) {
        return 0;
    }
    int32_t free = 0;
    for (size_t i = 0; i < runBuffers_; ++i) {
        free += (Header(i).dwFlags & InQueue) == 0 ? 1 : 0;
    }
    return free;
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
    // Noticed only when a call sees the lower value, so the host has to ask more often than the
    // counter wraps.
    if (position < last) {
        if (base >= kBaseWrap) {
            base = 0;
        }
        // For 4-byte blocks this adds 33554432. With a base of 0, a last value of 134217000 and a
        // counter now at 400, the result is 33554432 + 100 = 33554532.
        base += CLng(kPositionWrap / perUnit);
    }
    last = position;
    return CLng(position / perUnit + base);
}

int32_t GwavePlay::BlocksPlayed() {
    if (!device_ || format_.nBlockAlign == 0) {
        return 0;
    }
    return Position(platform::WaveTime::Bytes, format_.nBlockAlign, lastBytes_, blockBase_);
}

int32_t GwavePlay::MilliSecondsPlayed() {
    if (!device_ || sampleRate_ == 0) {
        return 0;
    }
    // Samples per millisecond: 44.1 at 44100 Hz, so 88200 samples give 2000.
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

void GwavePlay::HandleBuffer(intptr_t /*device*/, WaveHeader* played) {
    const WaveHeader header = *played;
    // After a stop, messages still queued arrive here with cleared headers and are ignored.
    if (status_ != statusRunning && status_ != statusPleaseTerminate) {
        return;
    }
    if (!sampleAudioLevel_) {
        ClearLevels();
    } else if (header.lpData != nullptr) {
        int16_t left = 0;
        int16_t right = 0;
        // The length is made signed before 4 is taken off, so a 2-byte buffer gives -2, not a huge
        // unsigned count. Channel counts other than 2 are scanned as one channel.
        ScanPeakLevelsTo(header.lpData, static_cast<int32_t>(header.dwBufferLength) - 4,
                         numberChannels_ == 2 ? 2 : 1, left, right);
        UpdateLevels(left, right);
    }
    if (returnBuffers_ && events_ != nullptr) {
        // The silence buffer comes through here too, with its number -1.
        events_->BufferAvailable(header.dwUser, header.lpData,
                                 static_cast<int32_t>(header.dwBufferLength));
    }
}

void GwavePlay::WaveDone(intptr_t handle, WaveHeader* header) {
    PostDriverMessage(handle, header);
}

void GwavePlay::WaveFailed(intptr_t handle, int32_t code) {
    // A report whose handle is not the open device's is dropped.
    if (device_ && handle == device_->Handle()) {
        RaisePlayerError(code);
    }
}

}  // namespace corvane
