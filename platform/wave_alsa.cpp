// ALSA capture and playback devices. Each open device has one thread that alone touches the PCM
// while it runs; it reads or writes whole buffers and posts them to the main thread in order.
#include "platform/wave_alsa.h"

#include <alsa/asoundlib.h>

#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/wave_capture.h"

namespace corvane::platform {

namespace {

// Lists ALSA devices and runs each open one on its own thread, capture into the ring of a base
// class and playback from a queue of copied blocks. A written block waits, becomes the current
// item, then is in flight until its frames have played. The device thread then posts its sequence
// number to the main thread, which returns the headers up to that number. One mutex guards the
// shared playback state, and one condition variable wakes both sides. A PCM is configured at
// opening and again once the real buffer sizes are known.
constexpr int kWaitMs = 100;

int32_t OpenErrorCode(int err) {
    // ALSA reports errors as negated errno values.
    switch (-err) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return mmr::BadDeviceId;
        case EBUSY:
            return mmr::Allocated;
        case ENOMEM:
            return mmr::NoMem;
        case EACCES:
        case EPERM:
            return mmr::NotEnabled;
        default:
            return mmr::Error;
    }
}

// Sets S16_LE interleaved at the format, with period and buffer near the wanted frame counts.
int32_t ConfigurePcm(snd_pcm_t* pcm, const WaveFormatEx& format, snd_pcm_uframes_t period,
                     snd_pcm_uframes_t buffer, bool* canPause = nullptr) {
    snd_pcm_hw_params_t* hw = nullptr;
    // This memory lies on the function's stack: it needs no free and must not outlive the call.
    snd_pcm_hw_params_alloca(&hw);
    // The rate is requested exactly, so an unsupported rate fails here and is not replaced by a
    // near one.
    if (snd_pcm_hw_params_any(pcm, hw) < 0 ||
        snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE) < 0 ||
        snd_pcm_hw_params_set_channels(pcm, hw, format.nChannels) < 0 ||
        snd_pcm_hw_params_set_rate(pcm, hw, format.nSamplesPerSec, 0) < 0) {
        return mmr::WaveBadFormat;
    }
    int dir = 0;
    snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, &dir);
    // The call above stored the period the device really chose, and the buffer must hold at least
    // two of those.
    buffer = std::max(buffer, 2 * period);
    snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer);
    if (snd_pcm_hw_params(pcm, hw) < 0) {
        return mmr::WaveBadFormat;
    }
    if (canPause != nullptr) {
        *canPause = snd_pcm_hw_params_can_pause(hw) != 0;
    }
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    if (snd_pcm_sw_params_current(pcm, sw) == 0) {
        // With a threshold of one frame, playback starts at the first write and does not wait for
        // a full buffer.
        snd_pcm_sw_params_set_start_threshold(pcm, sw, 1);
        snd_pcm_sw_params(pcm, sw);
    }
    return mmr::NoError;
}

int32_t OpenPcm(const std::string& name, snd_pcm_stream_t stream, const WaveFormatEx& format,
                snd_pcm_t*& pcm, bool* canPause) {
    // In non-blocking mode a read or write that cannot proceed returns -EAGAIN, which both device
    // threads handle.
    const int err = snd_pcm_open(&pcm, name.c_str(), stream, SND_PCM_NONBLOCK);
    if (err < 0) {
        pcm = nullptr;
        return OpenErrorCode(err);
    }
    // A period is a tenth of a second and the buffer four of them: 4410 and 17640 frames at 44100
    // Hz.
    const auto period = static_cast<snd_pcm_uframes_t>(format.nSamplesPerSec / 10);
    const int32_t result = ConfigurePcm(pcm, format, period, 4 * period, canPause);
    if (result != mmr::NoError) {
        // On failure the handle is closed and cleared, so the caller owns one only with NoError.
        snd_pcm_close(pcm);
        pcm = nullptr;
    }
    return result;
}

// Owns the PCM and the thread that reads it. The thread passes audio, losses and failures to the
// base class through Produce, Lost and Failed.
class AlsaCapture final : public RingCaptureDevice {
  public:
    AlsaCapture(snd_pcm_t* pcm, const WaveFormatEx& format, WaveListener* listener)
        : RingCaptureDevice(format, listener), pcm_(pcm) {}

    ~AlsaCapture() override {
        // The thread must have ended before the handle is closed and the members it uses are
        // destroyed.
        if (Running()) {
            StopProducing();
        }
        snd_pcm_close(pcm_);
    }

  protected:
    int32_t StartProducing(uint32_t bufferBytes, size_t queuedBuffers) override {
        // One period holds one caller buffer: 8820 bytes of 16-bit stereo make 2205 frames, and
        // three queued buffers make a device buffer of 6615. The lower limits cover an empty
        // buffer and a short queue.
        const snd_pcm_uframes_t period = std::max<uint32_t>(1, bufferBytes / Format().nBlockAlign);
        const snd_pcm_uframes_t buffer = period * std::max<size_t>(queuedBuffers, 2);
        // The sizes start at 0, so the first start configures the PCM. Later starts with the same
        // sizes skip it.
        if (period != period_ || buffer != buffer_) {
            // The stream is stopped first, because its hardware parameters cannot change while it
            // runs.
            snd_pcm_drop(pcm_);
            const int32_t result = ConfigurePcm(pcm_, Format(), period, buffer);
            if (result != mmr::NoError) {
                return result;
            }
            period_ = period;
            buffer_ = buffer;
        }
        if (snd_pcm_prepare(pcm_) < 0 || snd_pcm_start(pcm_) < 0) {
            return mmr::Error;
        }
        // Run takes its read size from this block, so it is sized before the thread starts.
        scratch_.resize(period * Format().nBlockAlign);
        // Without this, a thread started after an earlier stop would end at once.
        stop_ = false;
        thread_ = std::thread([this] { Run(); });
        return mmr::NoError;
    }

    void StopProducing() override {
        // The thread sees the flag after its current wait, within about kWaitMs. The PCM is
        // dropped only after the join, when no other thread uses it.
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        snd_pcm_drop(pcm_);
    }

  private:
    void Run() {
        const uint32_t align = Format().nBlockAlign;
        const auto frames = static_cast<snd_pcm_uframes_t>(scratch_.size() / align);
        while (!stop_) {
            // The time limit brings the loop back to check stop_ even when no audio arrives.
            const int ready = snd_pcm_wait(pcm_, kWaitMs);
            if (ready == 0) {
                continue;
            }
            // A failed wait is treated as a failed read, so both go through Recover.
            const snd_pcm_sframes_t n =
                ready < 0 ? ready : snd_pcm_readi(pcm_, scratch_.data(), frames);
            if (n == -EAGAIN) {
                continue;
            }
            if (n < 0) {
                if (!Recover(static_cast<int>(n))) {
                    return;
                }
                continue;
            }
            // A read may return less than a period, but it returns whole frames.
            Produce(scratch_.data(), static_cast<size_t>(n) * align);
        }
    }

    // An overrun or a suspend loses audio but capture goes on; anything else ends it.
    bool Recover(int err) {
        // snd_pcm_recover leaves the stream prepared, and capture must then be started explicitly.
        // The loss is reported once capture runs again.
        if ((err == -EPIPE || err == -ESTRPIPE) && snd_pcm_recover(pcm_, err, 1) == 0 &&
            snd_pcm_start(pcm_) == 0) {
            Lost();
            return true;
        }
        Failed(err == -ENODEV ? mmr::NoDriver : mmr::Error);
        return false;
    }

    snd_pcm_t* pcm_;
    snd_pcm_uframes_t period_ = 0;
    snd_pcm_uframes_t buffer_ = 0;
    std::vector<uint8_t> scratch_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Sequence numbers tie the two threads together. The main thread keeps each header with its
// number, while the device thread works on a copy of the samples under the same number and does
// not touch the header.
class AlsaPlayback final : public WaveOutDevice {
  public:
    AlsaPlayback(snd_pcm_t* pcm, const WaveFormatEx& format, WaveListener* listener, bool canPause)
        : pcm_(pcm), format_(format), listener_(listener), canPause_(canPause) {}

    ~AlsaPlayback() override {
        // The device thread uses the PCM until it is joined.
        StopThread();
        snd_pcm_close(pcm_);
    }

    int32_t Prepare(WaveHeader& header) override {
        // The old flag is read first so that preparing a header twice counts once. The count and
        // the largest size determine the device buffer in StartThread.
        const bool was = (header.dwFlags & whdr::Prepared) != 0;
        const int32_t result = WaveDevice::Prepare(header);
        if (result == mmr::NoError && !was) {
            ++prepared_;
            largestPrepared_ = std::max(largestPrepared_, header.dwBufferLength);
        }
        return result;
    }

    int32_t Unprepare(WaveHeader& header) override {
        const bool was = (header.dwFlags & whdr::Prepared) != 0;
        const int32_t result = WaveDevice::Unprepare(header);
        // The test for zero keeps the unsigned count from wrapping.
        if (result == mmr::NoError && was && prepared_ > 0) {
            --prepared_;
        }
        return result;
    }

    int32_t Write(WaveHeader& header) override {
        const int32_t check = CheckQueueable(header);
        if (check != mmr::NoError) {
            return check;
        }
        // The thread starts with the first write, when the caller's prepared buffers show which
        // sizes to use.
        if (!thread_.joinable()) {
            StartThread(header);
        }
        const uint32_t align = format_.nBlockAlign;
        // Numbers start at 1, which leaves 0 to mean that nothing has played.
        const uint64_t seq = nextSeq_++;
        {
            std::lock_guard lock(mutex_);
            Item item;
            // A used block is taken from the pool so that its memory serves again.
            if (!pool_.empty()) {
                item.data = std::move(pool_.back());
                pool_.pop_back();
            }
            // The length is rounded down to whole frames: 1003 bytes at alignment 4 become 1000.
            item.data.assign(header.lpData, header.lpData + header.dwBufferLength / align * align);
            item.seq = seq;
            toWrite_.push_back(std::move(item));
        }
        cv_.notify_all();
        header.dwFlags = (header.dwFlags | whdr::InQueue) & ~whdr::Done;
        // The device thread may already have this item, but headers are returned on the main
        // thread alone, so none can come back before it is entered here.
        queued_.push_back({seq, &header});
        return mmr::NoError;
    }

    int32_t Pause() override {
        SetPaused(true);
        return mmr::NoError;
    }

    int32_t Restart() override {
        SetPaused(false);
        return mmr::NoError;
    }

    int32_t Reset() override {
        if (thread_.joinable()) {
            std::unique_lock lock(mutex_);
            // The count is noted before the request, and its change shows that the device thread
            // has dropped everything.
            const uint64_t ticket = resetsDone_;
            resetRequested_ = true;
            cv_.notify_all();
            cv_.wait(lock, [&] { return resetsDone_ != ticket; });
        }
        // Every buffer queued so far comes back here. A notification still pending for them later
        // finds nothing to return, since new buffers have higher numbers.
        ReturnUpTo(nextSeq_ - 1);
        playedFrames_ = 0;
        return mmr::NoError;
    }

    int32_t Position(WaveTime time, uint32_t& value) override {
        const uint64_t frames = playedFrames_.load();
        const uint64_t count = time == WaveTime::Bytes ? frames * format_.nBlockAlign : frames;
        // At 4 bytes a frame, 33554432 frames reach the wrap and read as 0.
        value = static_cast<uint32_t>(count % kWavePositionWrap);
        return mmr::NoError;
    }

    int32_t Close() override {
        if (!queued_.empty()) {
            return mmr::WaveStillPlaying;
        }
        // This ends the thread, while the PCM itself stays open until the destructor.
        StopThread();
        return mmr::NoError;
    }

    int32_t SetVolume(uint32_t volume) override {
        // The gain is applied when an item becomes current, so a block already being written keeps
        // the old volume.
        volume_ = volume;
        return mmr::NoError;
    }

    int32_t GetVolume(uint32_t& volume) override {
        volume = volume_.load();
        return mmr::NoError;
    }

    // The devices have no mixer control of their own here: volume is a gain on the samples.
    bool CanSetVolume() const override { return true; }

    bool WaitUntilDone(WaveHeader& header, int32_t timeoutMs) override {
        const auto it = std::find_if(queued_.begin(), queued_.end(),
                                     [&](const Queued& q) { return q.header == &header; });
        if (it == queued_.end()) {
            // A header that is not queued counts as done unless its flag says otherwise.
            return (header.dwFlags & whdr::InQueue) == 0;
        }
        const uint64_t seq = it->seq;
        uint64_t played = 0;
        {
            std::unique_lock lock(mutex_);
            // The blocked main thread cannot run posted calls, so it waits on playedSeq_, which
            // the device thread sets directly. A negative timeout counts as 0.
            cv_.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                         [&] { return playedSeq_ >= seq; });
            played = playedSeq_;
        }
        // Called after the lock is released, because it runs the listener. Earlier buffers that
        // have played are returned too, even after a timeout.
        ReturnUpTo(played);
        return played >= seq;
    }

  private:
    struct Item {
        uint64_t seq = 0;
        std::vector<uint8_t> data;
        size_t offset = 0;      // bytes written so far
        uint64_t endFrame = 0;  // frame count written once this item is out
    };
    // The header belongs to the caller and must stay valid until it is returned.
    struct Queued {
        uint64_t seq;
        WaveHeader* header;
    };

    void StartThread(const WaveHeader& first) {
        const uint32_t align = format_.nBlockAlign;
        // The largest prepared buffer sets the period, and the number prepared, held between 2 and
        // 16, sets how many periods the device buffers.
        const snd_pcm_uframes_t period =
            std::max<uint32_t>(1, std::max(largestPrepared_, first.dwBufferLength) / align);
        const snd_pcm_uframes_t buffer = period * std::clamp<size_t>(prepared_, 2, 16);
        snd_pcm_drop(pcm_);
        if (ConfigurePcm(pcm_, format_, period, buffer, &canPause_) != mmr::NoError) {
            // If the device refuses those sizes, the layout used at opening is applied again.
            const auto fallback = static_cast<snd_pcm_uframes_t>(format_.nSamplesPerSec / 10);
            ConfigurePcm(pcm_, format_, fallback, 4 * fallback, &canPause_);
        }
        stop_ = false;
        thread_ = std::thread([this] { Run(); });
    }

    void StopThread() {
        if (!thread_.joinable()) {
            return;
        }
        {
            std::lock_guard lock(mutex_);
            // Setting the flag under the lock keeps the thread from missing the wake-up between
            // its test and its wait.
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

    void SetPaused(bool paused) {
        {
            std::lock_guard lock(mutex_);
            // This only records the wish, and ApplyPause carries it out on the device thread. A
            // pause set before the first write is kept for it.
            paused_ = paused;
        }
        cv_.notify_all();
    }

    // Main thread: the buffers up to `seq` have played.
    void ReturnUpTo(uint64_t seq) {
        while (!queued_.empty() && queued_.front().seq <= seq) {
            WaveHeader* header = queued_.front().header;
            queued_.pop_front();
            // The entry is removed and the flags are updated before the callback, so the listener
            // may write the same header again from WaveDone. It then gets a higher number and does
            // not prolong this loop.
            header->dwFlags = (header->dwFlags & ~whdr::InQueue) | whdr::Done;
            if (listener_ != nullptr) {
                listener_->WaveDone(Handle(), header);
            }
        }
    }

    void Recycle(Item& item) { pool_.push_back(std::move(item.data)); }

    void ApplyGain(std::vector<uint8_t>& data) const {
        const uint32_t volume = volume_.load();
        // Full volume on both channels leaves the samples as they are.
        if (volume == 0xFFFFFFFFu) {
            return;
        }
        const int32_t gains[2] = {static_cast<int32_t>(volume & 0xFFFF),
                                  static_cast<int32_t>(volume >> 16)};
        const size_t samples = data.size() / 2;
        for (size_t i = 0; i < samples; ++i) {
            const size_t channel = i % format_.nChannels;
            // The second channel uses the right volume, and every other channel, including mono,
            // uses the left.
            const int32_t gain = gains[channel == 1 ? 1 : 0];
            int16_t s = 0;
            std::memcpy(&s, &data[2 * i], 2);
            // 65535 is full gain, so 32768 turns a sample of 10000 into 5000. Even the largest
            // product fits in 32 bits.
            s = static_cast<int16_t>(s * gain / 65535);
            std::memcpy(&data[2 * i], &s, 2);
        }
    }

    // Device thread, lock not held: writes what fits of the current item.
    void WriteSome(Item& item) {
        const uint32_t align = format_.nBlockAlign;
        const auto left = static_cast<snd_pcm_uframes_t>((item.data.size() - item.offset) / align);
        const snd_pcm_sframes_t n = snd_pcm_writei(pcm_, item.data.data() + item.offset, left);
        if (n > 0) {
            // The device may take only part of the item, and the offset marks where the next call
            // continues.
            item.offset += static_cast<size_t>(n) * align;
            written_ += static_cast<uint64_t>(n);
        } else if (n == -EAGAIN) {
            // The device is full. The short wait lets Run notice a reset, pause or stop between
            // attempts.
            snd_pcm_wait(pcm_, kWaitMs / 5);
        } else if (n == -EPIPE || n == -ESTRPIPE) {
            // An underrun: what was written has played; carry on.
            snd_pcm_recover(pcm_, static_cast<int>(n), 1);
        } else if (n < 0) {
            // The item is marked as finished, so the queue moves on and its buffer still comes
            // back.
            item.offset = item.data.size();
            PostFailure(n == -ENODEV ? mmr::NoDriver : mmr::Error);
        }
    }

    void PostFailure(int32_t code) {
        // The call is queued to the thread that created the device, and it is dropped if context_
        // is destroyed first.
        QMetaObject::invokeMethod(
            &context_,
            [this, code] {
                if (listener_ != nullptr) {
                    listener_->WaveFailed(Handle(), code);
                }
            },
            Qt::QueuedConnection);
    }

    // Device thread, lock held: moves played items out and posts them.
    void UpdatePlayed() {
        uint64_t played = written_;
        const snd_pcm_state_t state = snd_pcm_state(pcm_);
        if (state == SND_PCM_STATE_RUNNING || state == SND_PCM_STATE_PAUSED ||
            state == SND_PCM_STATE_DRAINING) {
            snd_pcm_sframes_t delay = 0;
            if (snd_pcm_delay(pcm_, &delay) == 0 && delay > 0) {
                // Frames still in the device have not been heard: with 10000 written and a delay
                // of 2205, 7795 have played. The limit keeps the result from going below 0.
                played = written_ - std::min<uint64_t>(written_, static_cast<uint64_t>(delay));
            }
        } else if (state == SND_PCM_STATE_XRUN) {
            // After an underrun the stream must be prepared before it accepts data again.
            snd_pcm_prepare(pcm_);
        }
        playedFrames_ = played;
        uint64_t last = 0;
        // Items finish in order, so the number of the last one covers all before it and one
        // notification is enough.
        while (!inflight_.empty() && inflight_.front().endFrame <= played) {
            last = inflight_.front().seq;
            Recycle(inflight_.front());
            inflight_.pop_front();
        }
        if (last != 0) {
            playedSeq_ = last;
            // Wakes WaitUntilDone, which the call posted below cannot reach while the main thread
            // is blocked.
            cv_.notify_all();
            QMetaObject::invokeMethod(
                &context_, [this, last] { ReturnUpTo(last); }, Qt::QueuedConnection);
        }
    }

    void ApplyPause() {
        const snd_pcm_state_t state = snd_pcm_state(pcm_);
        // Without hardware pause, Run merely stops writing, and what the device already holds
        // plays out.
        if (paused_ && canPause_ && state == SND_PCM_STATE_RUNNING) {
            snd_pcm_pause(pcm_, 1);
        } else if (!paused_ && state == SND_PCM_STATE_PAUSED) {
            snd_pcm_pause(pcm_, 0);
        }
        // Recorded even when the device was not touched, so that Run does not repeat the attempt.
        devicePaused_ = paused_;
    }

    void DropEverything() {
        snd_pcm_drop(pcm_);
        snd_pcm_prepare(pcm_);
        for (Item& item : toWrite_) {
            Recycle(item);
        }
        for (Item& item : inflight_) {
            Recycle(item);
        }
        if (current_) {
            Recycle(*current_);
            current_.reset();
        }
        toWrite_.clear();
        inflight_.clear();
        // The frame count restarts with the emptied stream, and the end frames of later items
        // count from here. Sequence numbers continue.
        written_ = 0;
        playedFrames_ = 0;
        // A pause still wanted is then applied afresh by the next pass of Run.
        devicePaused_ = false;
    }

    void Run() {
        // The lock is held throughout the loop except while writing or waiting.
        std::unique_lock lock(mutex_);
        while (!stop_) {
            // A reset comes before any further writing, and Reset is blocked until the count
            // changes.
            if (resetRequested_) {
                DropEverything();
                resetRequested_ = false;
                ++resetsDone_;
                cv_.notify_all();
                continue;
            }
            if (paused_ != devicePaused_) {
                ApplyPause();
            }
            // During a pause a partly written item stays current and continues from its offset
            // afterwards.
            if (!paused_ && (current_ || !toWrite_.empty())) {
                if (!current_) {
                    current_ = std::move(toWrite_.front());
                    toWrite_.pop_front();
                    ApplyGain(current_->data);
                }
                // Released so that the main thread can queue, pause or reset during the device
                // call. The current item belongs to this thread alone.
                lock.unlock();
                WriteSome(*current_);
                lock.lock();
                // An empty block is finished after one pass, since its offset already equals its
                // size.
                if (current_->offset >= current_->data.size()) {
                    current_->endFrame = written_;
                    inflight_.push_back(std::move(*current_));
                    current_.reset();
                }
                UpdatePlayed();
                continue;
            }
            UpdatePlayed();
            // Covers every change the loop acts on, so a wake-up without one goes back to waiting.
            const auto ready = [&] {
                return stop_ || resetRequested_ || paused_ != devicePaused_ ||
                       (!paused_ && !toWrite_.empty());
            };
            // With nothing in flight only a request can bring work. Otherwise the thread looks
            // every 10 ms, because playing progress does not signal the condition variable.
            if (inflight_.empty()) {
                cv_.wait(lock, ready);
            } else {
                cv_.wait_for(lock, std::chrono::milliseconds(10), ready);
            }
        }
    }

    snd_pcm_t* pcm_;
    WaveFormatEx format_;
    WaveListener* listener_;
    bool canPause_;

    // Main thread only.
    std::deque<Queued> queued_;
    uint64_t nextSeq_ = 1;
    size_t prepared_ = 0;
    uint32_t largestPrepared_ = 0;

    // Shared under mutex_.
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Item> toWrite_;
    std::deque<Item> inflight_;
    std::vector<std::vector<uint8_t>> pool_;
    bool stop_ = false;
    bool paused_ = false;
    bool resetRequested_ = false;
    uint64_t resetsDone_ = 0;
    uint64_t playedSeq_ = 0;

    // Device thread only.
    std::optional<Item> current_;
    uint64_t written_ = 0;
    bool devicePaused_ = false;

    // Atomic because Position and GetVolume read without taking the lock.
    std::atomic<uint64_t> playedFrames_{0};
    std::atomic<uint32_t> volume_{0xFFFFFFFFu};
    std::thread thread_;
    QObject context_;  // posted notifications die with the device
};

std::string CardPcmName(const char* id, int device) {
    // Addresses the card by its id instead of its number: id "PCH" and device 0 give
    // "plughw:CARD=PCH,DEV=0". The plughw layer converts formats and rates the hardware lacks.
    return std::string("plughw:CARD=") + id + ",DEV=" + std::to_string(device);
}

}  // namespace

std::vector<WaveDeviceInfo> AlsaDevices(WaveDirection direction) {
    std::vector<WaveDeviceInfo> list;
    const snd_pcm_stream_t stream =
        direction == WaveDirection::Input ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK;
    snd_ctl_card_info_t* cardInfo = nullptr;
    snd_pcm_info_t* pcmInfo = nullptr;
    snd_ctl_card_info_alloca(&cardInfo);
    snd_pcm_info_alloca(&pcmInfo);
    int card = -1;
    // Starting from -1 yields the first card, and -1 comes back after the last.
    while (snd_card_next(&card) == 0 && card >= 0) {
        snd_ctl_t* ctl = nullptr;
        const std::string ctlName = "hw:" + std::to_string(card);
        // A card whose control interface cannot be opened is left out, and the search goes on.
        if (snd_ctl_open(&ctl, ctlName.c_str(), 0) < 0) {
            continue;
        }
        if (snd_ctl_card_info(ctl, cardInfo) == 0) {
            int device = -1;
            while (snd_ctl_pcm_next_device(ctl, &device) == 0 && device >= 0) {
                snd_pcm_info_set_device(pcmInfo, static_cast<unsigned>(device));
                snd_pcm_info_set_subdevice(pcmInfo, 0);
                snd_pcm_info_set_stream(pcmInfo, stream);
                // The query fails for a device without a stream in the wanted direction, which is
                // then skipped.
                if (snd_ctl_pcm_info(ctl, pcmInfo) < 0) {
                    continue;
                }
                list.push_back({std::string(snd_ctl_card_info_get_name(cardInfo)) + ": " +
                                    snd_pcm_info_get_name(pcmInfo),
                                CardPcmName(snd_ctl_card_info_get_id(cardInfo), device)});
            }
        }
        snd_ctl_close(ctl);
    }
    return list;
}

int32_t AlsaOpenIn(const std::string& pcm, const WaveFormatEx& format, WaveListener* listener,
                   std::unique_ptr<WaveInDevice>& device) {
    snd_pcm_t* handle = nullptr;
    const int32_t result = OpenPcm(pcm, SND_PCM_STREAM_CAPTURE, format, handle, nullptr);
    if (result == mmr::NoError) {
        // The new object takes over the handle and closes it in its destructor.
        device = std::make_unique<AlsaCapture>(handle, format, listener);
    }
    return result;
}

int32_t AlsaOpenOut(const std::string& pcm, const WaveFormatEx& format, WaveListener* listener,
                    std::unique_ptr<WaveOutDevice>& device) {
    snd_pcm_t* handle = nullptr;
    // The value found at opening is only the first one, since StartThread reads it again for the
    // final configuration.
    bool canPause = false;
    const int32_t result = OpenPcm(pcm, SND_PCM_STREAM_PLAYBACK, format, handle, &canPause);
    if (result == mmr::NoError) {
        device = std::make_unique<AlsaPlayback>(handle, format, listener, canPause);
    }
    return result;
}

}  // namespace corvane::platform
