// The test wave back-end: devices driven by the test, every step recorded and failable.
#include "platform/wave_fake.h"

#include <algorithm>
#include <cstring>

namespace corvane::platform {

// Stands in for real wave devices by installing itself as the wave back-end for as long as it
// lives. Its devices run no thread: buffers come back only when Fill, FillNumber, Complete, Reset
// or WaitUntilDone is called, and the listener is called directly inside that call. Device steps
// pass through StepOf to Step, which logs them in calls and looks up a result in failures. The
// back-end and the last opened device of each direction hold plain pointers to each other, which
// their destructors clear.
FakeWaveBackend::FakeWaveBackend() {
    SetWaveBackend(this);
}

FakeWaveBackend::~FakeWaveBackend() {
    SetWaveBackend(nullptr);
    if (in_ != nullptr) {
        // From here on StepOf sees a null back-end, so the device's later steps succeed without
        // being logged.
        in_->backend_ = nullptr;
    }
    if (out_ != nullptr) {
        out_->backend_ = nullptr;
    }
}

std::vector<WaveDeviceInfo> FakeWaveBackend::Devices(WaveDirection direction) {
    return direction == WaveDirection::Input ? inputs : outputs;
}

int32_t FakeWaveBackend::OpenIn(const std::string& pcm, const WaveFormatEx& format,
                                WaveListener* listener, std::unique_ptr<WaveInDevice>& device) {
    // Recorded before openResult is checked, so refused opens show up in the log too.
    opens.push_back({WaveDirection::Input, pcm, format});
    calls.push_back("in.Open " + pcm);
    if (openResult != mmr::NoError) {
        return openResult;
    }
    auto fake = std::make_unique<FakeWaveIn>(this, listener);
    // The caller owns the device; in_ is only a view of the newest one, and opening another
    // replaces it.
    in_ = fake.get();
    device = std::move(fake);
    return mmr::NoError;
}

int32_t FakeWaveBackend::OpenOut(const std::string& pcm, const WaveFormatEx& format,
                                 WaveListener* listener, std::unique_ptr<WaveOutDevice>& device) {
    opens.push_back({WaveDirection::Output, pcm, format});
    calls.push_back("out.Open " + pcm);
    if (openResult != mmr::NoError) {
        return openResult;
    }
    auto fake = std::make_unique<FakeWaveOut>(this, listener);
    out_ = fake.get();
    device = std::move(fake);
    return mmr::NoError;
}

int32_t FakeWaveBackend::Step(const std::string& name, const std::string& detail) {
    calls.push_back(detail.empty() ? name : name + " " + detail);
    // Failures are keyed without the direction: "in.Reset" and "out.Reset" both look up "Reset",
    // while the log keeps the full name. The entry is not removed, so the step goes on failing
    // until the test changes the map.
    const std::string step = name.substr(name.find('.') + 1);
    const auto it = failures.find(step);
    return it == failures.end() ? mmr::NoError : it->second;
}

namespace {
// Steps go through the backend while it lives; a device that outlives it just succeeds.
int32_t StepOf(FakeWaveBackend* backend, const std::string& name,
               const WaveHeader* header = nullptr) {
    if (backend == nullptr) {
        return mmr::NoError;
    }
    // The header's dwUser becomes the log detail, so adding a header with dwUser 3 reads
    // "in.AddBuffer 3".
    return backend->Step(name, header == nullptr ? std::string() : std::to_string(header->dwUser));
}
}  // namespace

FakeWaveIn::FakeWaveIn(FakeWaveBackend* backend, WaveListener* listener)
    : backend_(backend), listener_(listener) {}

FakeWaveIn::~FakeWaveIn() {
    // A newer device may have taken the slot, and its pointer must survive the end of an older
    // one.
    if (backend_ != nullptr && backend_->in_ == this) {
        backend_->in_ = nullptr;
    }
}

int32_t FakeWaveIn::Prepare(WaveHeader& header) {
    const int32_t failed = StepOf(backend_, "in.Prepare", &header);
    // A planned failure returns before the base class runs, so the header is left as it was.
    return failed != mmr::NoError ? failed : WaveDevice::Prepare(header);
}

int32_t FakeWaveIn::Unprepare(WaveHeader& header) {
    const int32_t failed = StepOf(backend_, "in.Unprepare", &header);
    return failed != mmr::NoError ? failed : WaveDevice::Unprepare(header);
}

int32_t FakeWaveIn::AddBuffer(WaveHeader& header) {
    // The step is logged first, so a buffer that CheckQueueable refuses still appears in calls.
    const int32_t failed = StepOf(backend_, "in.AddBuffer", &header);
    if (failed != mmr::NoError) {
        return failed;
    }
    const int32_t check = CheckQueueable(header);
    if (check != mmr::NoError) {
        return check;
    }
    header.dwFlags = (header.dwFlags | whdr::InQueue) & ~(whdr::Done | whdr::AfterLoss);
    header.dwBytesRecorded = 0;
    queue_.push_back(&header);
    return mmr::NoError;
}

int32_t FakeWaveIn::Start() {
    const int32_t failed = StepOf(backend_, "in.Start");
    if (failed == mmr::NoError) {
        // Only a flag for the test to read; Fill hands out buffers whether or not it is set.
        started = true;
    }
    return failed;
}

int32_t FakeWaveIn::Stop() {
    // Stopping returns no buffers, not even an empty one; they stay queued until filled or Reset.
    const int32_t failed = StepOf(backend_, "in.Stop");
    if (failed == mmr::NoError) {
        started = false;
    }
    return failed;
}

int32_t FakeWaveIn::Reset() {
    const int32_t failed = StepOf(backend_, "in.Reset");
    if (failed != mmr::NoError) {
        return failed;
    }
    started = false;
    // The count is taken once, so headers the listener adds again from WaveDone stay queued
    // instead of being returned in the same Reset.
    for (size_t n = queue_.size(); n > 0; --n) {
        Return(queue_.begin(), {});
    }
    positionBytes = 0;
    return mmr::NoError;
}

int32_t FakeWaveIn::Position(WaveTime /*time*/, uint32_t& value) {
    // The value is set even when the step is made to fail, and the requested time unit plays no
    // part.
    value = positionBytes;
    return StepOf(backend_, "in.Position");
}

int32_t FakeWaveIn::Close() {
    // A planned failure wins over the queue check; without one, closing is refused while buffers
    // are queued.
    const int32_t failed = StepOf(backend_, "in.Close");
    if (failed != mmr::NoError) {
        return failed;
    }
    return queue_.empty() ? mmr::NoError : mmr::WaveStillPlaying;
}

void FakeWaveIn::Return(std::deque<WaveHeader*>::iterator at, const std::vector<uint8_t>& bytes,
                        bool afterLoss) {
    // The header is read out first because erase invalidates the iterator. It also leaves the
    // queue before WaveDone, so the listener can add it again.
    WaveHeader* header = *at;
    queue_.erase(at);
    // Bytes beyond the buffer are dropped, not carried into the next one: 10 bytes into an 8-byte
    // buffer record 8.
    const size_t n = std::min<size_t>(bytes.size(), header->dwBufferLength);
    if (n > 0) {
        std::memcpy(header->lpData, bytes.data(), n);
    }
    header->dwBytesRecorded = static_cast<uint32_t>(n);
    header->dwFlags = (header->dwFlags & ~whdr::InQueue) | whdr::Done;
    if (afterLoss) {
        header->dwFlags |= whdr::AfterLoss;
    }
    if (listener_ != nullptr) {
        listener_->WaveDone(Handle(), header);
    }
}

bool FakeWaveIn::Fill(const std::vector<uint8_t>& bytes, bool afterLoss) {
    if (queue_.empty()) {
        return false;
    }
    Return(queue_.begin(), bytes, afterLoss);
    return true;
}

bool FakeWaveIn::FillNumber(int32_t number, const std::vector<uint8_t>& bytes) {
    // Picks a buffer by its dwUser, which lets a test return buffers out of order; if several
    // match, the one queued earliest is used.
    const auto it = std::find_if(queue_.begin(), queue_.end(),
                                 [&](const WaveHeader* h) { return h->dwUser == number; });
    if (it == queue_.end()) {
        return false;
    }
    Return(it, bytes);
    return true;
}

FakeWaveOut::FakeWaveOut(FakeWaveBackend* backend, WaveListener* listener)
    : backend_(backend), listener_(listener) {}

FakeWaveOut::~FakeWaveOut() {
    if (backend_ != nullptr && backend_->out_ == this) {
        backend_->out_ = nullptr;
    }
}

int32_t FakeWaveOut::Prepare(WaveHeader& header) {
    const int32_t failed = StepOf(backend_, "out.Prepare", &header);
    return failed != mmr::NoError ? failed : WaveDevice::Prepare(header);
}

int32_t FakeWaveOut::Unprepare(WaveHeader& header) {
    const int32_t failed = StepOf(backend_, "out.Unprepare", &header);
    return failed != mmr::NoError ? failed : WaveDevice::Unprepare(header);
}

int32_t FakeWaveOut::Write(WaveHeader& header) {
    const int32_t failed = StepOf(backend_, "out.Write", &header);
    if (failed != mmr::NoError) {
        return failed;
    }
    // Refused headers leave no entry in written, although the call itself has been logged.
    const int32_t check = CheckQueueable(header);
    if (check != mmr::NoError) {
        return check;
    }
    header.dwFlags = (header.dwFlags | whdr::InQueue) & ~whdr::Done;
    // Copies the whole buffer at this moment, so the test can still compare the audio after the
    // caller has reused the memory.
    written.emplace_back(header.lpData, header.lpData + header.dwBufferLength);
    queue_.push_back(&header);
    return mmr::NoError;
}

int32_t FakeWaveOut::Pause() {
    const int32_t failed = StepOf(backend_, "out.Pause");
    if (failed == mmr::NoError) {
        paused = true;
    }
    return failed;
}

int32_t FakeWaveOut::Restart() {
    const int32_t failed = StepOf(backend_, "out.Restart");
    if (failed == mmr::NoError) {
        paused = false;
    }
    return failed;
}

int32_t FakeWaveOut::Reset() {
    const int32_t failed = StepOf(backend_, "out.Reset");
    if (failed != mmr::NoError) {
        return failed;
    }
    // As with input, the count is fixed up front so that buffers written again from WaveDone are
    // not completed here.
    for (size_t n = queue_.size(); n > 0; --n) {
        Complete();
    }
    positionBytes = 0;
    positionSamples = 0;
    return mmr::NoError;
}

int32_t FakeWaveOut::Position(WaveTime time, uint32_t& value) {
    // The two positions are separate values set by the test; neither is worked out from the other
    // or from the audio written.
    value = time == WaveTime::Bytes ? positionBytes : positionSamples;
    return StepOf(backend_, "out.Position");
}

int32_t FakeWaveOut::Close() {
    const int32_t failed = StepOf(backend_, "out.Close");
    if (failed != mmr::NoError) {
        return failed;
    }
    return queue_.empty() ? mmr::NoError : mmr::WaveStillPlaying;
}

int32_t FakeWaveOut::SetVolume(uint32_t value) {
    const int32_t failed = StepOf(backend_, "out.SetVolume");
    // A failed step keeps the old volume, so GetVolume still reports the last accepted one.
    if (failed == mmr::NoError) {
        volume = value;
    }
    return failed;
}

int32_t FakeWaveOut::GetVolume(uint32_t& value) {
    value = volume;
    return StepOf(backend_, "out.GetVolume");
}

bool FakeWaveOut::WaitUntilDone(WaveHeader& header, int32_t /*timeoutMs*/) {
    // Logged directly instead of through Step, so an entry in failures has no effect on waiting.
    if (backend_ != nullptr) {
        backend_->calls.push_back("out.WaitUntilDone " + std::to_string(header.dwUser));
    }
    // Without playOnWait nothing is played and no time passes; the answer is just whether the
    // header has already left the queue.
    if (!playOnWait) {
        return (header.dwFlags & whdr::InQueue) == 0;
    }
    // Buffers finish in queue order up to the one waited for: with 1, 2 and 3 queued, waiting for
    // 2 completes 1 and 2 and leaves 3. An empty queue also ends the loop.
    while ((header.dwFlags & whdr::InQueue) != 0 && Complete()) {
    }
    return (header.dwFlags & whdr::InQueue) == 0;
}

bool FakeWaveOut::Complete() {
    if (queue_.empty()) {
        return false;
    }
    // Finishes the oldest buffer, even while paused is set.
    WaveHeader* header = queue_.front();
    queue_.pop_front();
    header->dwFlags = (header->dwFlags & ~whdr::InQueue) | whdr::Done;
    if (listener_ != nullptr) {
        listener_->WaveDone(Handle(), header);
    }
    return true;
}

}  // namespace corvane::platform
