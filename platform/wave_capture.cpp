// The capture ring and the ring-fed wave-in device: in-order delivery, loss marks, skipped buffers.
#include "platform/wave_capture.h"

#include <QMetaObject>
#include <algorithm>
#include <cstring>

namespace corvane::platform {

namespace {
// Audio passes from a producer on its own thread, through a mutex-guarded byte ring, into buffers
// the caller has queued, which go back to the listener. Produce and Lost only touch the ring and
// post a delivery; Deliver then runs on the thread of context_ and fills the queued headers in
// order. The header queue, running_ and lossPending_ have no lock, so they must stay on that one
// thread, while the ring, produced_ and deliveryPosted_ may be used from both.
constexpr double kRingSeconds = 10.0;
}

CaptureRing::CaptureRing(size_t capacity) : buffer_(std::max<size_t>(capacity, 1)) {}

size_t CaptureRing::Free() const {
    std::lock_guard lock(mutex_);
    return buffer_.size() - static_cast<size_t>(written_ - read_);
}

bool CaptureRing::Write(const uint8_t* data, size_t n) {
    std::lock_guard lock(mutex_);
    if (n > buffer_.size() - static_cast<size_t>(written_ - read_)) {
        // Losses in a row with nothing written between them share one mark, so the offsets in
        // gaps_ strictly increase.
        if (gaps_.empty() || gaps_.back() != written_) {
            gaps_.push_back(written_);
        }
        return false;
    }
    // The copy may wrap: with capacity 10, written_ at 8 and n of 5, two bytes go to offset 8 and
    // three to offset 0.
    size_t at = static_cast<size_t>(written_ % buffer_.size());
    const size_t first = std::min(n, buffer_.size() - at);
    std::memcpy(buffer_.data() + at, data, first);
    std::memcpy(buffer_.data(), data + first, n - first);
    written_ += n;
    return true;
}

void CaptureRing::MarkGap() {
    std::lock_guard lock(mutex_);
    if (gaps_.empty() || gaps_.back() != written_) {
        gaps_.push_back(written_);
    }
}

size_t CaptureRing::Readable(bool& gapAtRead) const {
    std::lock_guard lock(mutex_);
    // Reading stops at the first mark, so no read spans a loss. With read_ 20, a mark at 60 and
    // written_ 100, 40 bytes are readable; after that the mark must be taken before the rest opens
    // up.
    const uint64_t limit = gaps_.empty() ? written_ : gaps_.front();
    gapAtRead = !gaps_.empty() && gaps_.front() == read_;
    return static_cast<size_t>(limit - read_);
}

bool CaptureRing::HasGap() const {
    std::lock_guard lock(mutex_);
    return !gaps_.empty();
}

bool CaptureRing::TakeGap() {
    std::lock_guard lock(mutex_);
    if (gaps_.empty() || gaps_.front() != read_) {
        return false;
    }
    gaps_.pop_front();
    return true;
}

size_t CaptureRing::Read(uint8_t* out, size_t n) {
    std::lock_guard lock(mutex_);
    const uint64_t limit = gaps_.empty() ? written_ : gaps_.front();
    n = std::min<size_t>(n, static_cast<size_t>(limit - read_));
    const size_t at = static_cast<size_t>(read_ % buffer_.size());
    const size_t first = std::min(n, buffer_.size() - at);
    std::memcpy(out, buffer_.data() + at, first);
    std::memcpy(out + first, buffer_.data(), n - first);
    read_ += n;
    return n;
}

void CaptureRing::Clear() {
    std::lock_guard lock(mutex_);
    // The offsets keep counting instead of returning to zero; only their difference and their
    // remainder by the capacity matter.
    read_ = written_;
    gaps_.clear();
}

size_t RingCaptureDevice::RingBytesFor(const WaveFormatEx& format) {
    // The extra frame makes up for the fraction the cast cuts off. At 8000 Hz with 2-byte frames
    // this gives 80001 frames, or 160002 bytes.
    const size_t frames = static_cast<size_t>(kRingSeconds * format.nSamplesPerSec) + 1;
    return frames * format.nBlockAlign;
}

RingCaptureDevice::RingCaptureDevice(const WaveFormatEx& format, WaveListener* listener)
    : format_(format), listener_(listener), ring_(RingBytesFor(format)) {}

RingCaptureDevice::~RingCaptureDevice() = default;

int32_t RingCaptureDevice::AddBuffer(WaveHeader& header) {
    const int32_t check = CheckQueueable(header);
    if (check != mmr::NoError) {
        return check;
    }
    header.dwFlags = (header.dwFlags | whdr::InQueue) & ~(whdr::Done | whdr::AfterLoss);
    header.dwBytesRecorded = 0;
    // Only the pointer is kept, so the header and its data must stay alive until ReturnHeader
    // hands them back.
    queue_.push_back(&header);
    // The ring may already hold audio that found no buffer, so a new buffer has to trigger a
    // delivery itself.
    RequestDelivery();
    return mmr::NoError;
}

int32_t RingCaptureDevice::Start() {
    if (running_) {
        return mmr::NoError;
    }
    const uint32_t bytes =
        queue_.empty() ? format_.nAvgBytesPerSec / 10 : queue_.front()->dwBufferLength;
    const int32_t result =
        StartProducing(std::max<uint32_t>(bytes, format_.nBlockAlign), queue_.size());
    running_ = result == mmr::NoError;
    return result;
}

int32_t RingCaptureDevice::Stop() {
    if (running_) {
        StopProducing();
        running_ = false;
    }
    // The producer has stopped by now, so this pass sees its last bytes. Buffers that get no audio
    // stay queued; Reset returns those.
    Deliver(true);
    return mmr::NoError;
}

int32_t RingCaptureDevice::Reset() {
    Stop();
    ring_.Clear();
    lossPending_ = false;
    // Buffers the listener adds again while they come back stay queued.
    std::deque<WaveHeader*> returned;
    returned.swap(queue_);
    for (WaveHeader* header : returned) {
        ReturnHeader(header, 0);
    }
    produced_ = 0;
    return mmr::NoError;
}

int32_t RingCaptureDevice::Position(WaveTime time, uint32_t& value) {
    const uint64_t bytes = produced_.load();
    const uint64_t count = time == WaveTime::Bytes ? bytes : bytes / format_.nBlockAlign;
    value = static_cast<uint32_t>(count % kWavePositionWrap);
    return mmr::NoError;
}

int32_t RingCaptureDevice::Close() {
    if (!queue_.empty()) {
        return mmr::WaveStillPlaying;
    }
    if (running_) {
        StopProducing();
        running_ = false;
    }
    return mmr::NoError;
}

void RingCaptureDevice::Produce(const uint8_t* data, size_t n) {
    ring_.Write(data, n);
    // Counts bytes the ring dropped too, so Position follows what was captured, not what was
    // delivered.
    produced_ += n;
    RequestDelivery();
}

void RingCaptureDevice::Lost() {
    ring_.MarkGap();
    RequestDelivery();
}

void RingCaptureDevice::Failed(int32_t code) {
    QMetaObject::invokeMethod(
        &context_,
        [this, code] {
            if (listener_ != nullptr) {
                listener_->WaveFailed(Handle(), code);
            }
        },
        Qt::QueuedConnection);
}

void RingCaptureDevice::RequestDelivery() {
    // At most one delivery waits in the event queue, however often the producer calls.
    if (deliveryPosted_.exchange(true)) {
        return;
    }
    QMetaObject::invokeMethod(
        &context_,
        [this] {
            // Cleared before delivering, so audio that arrives during Deliver posts a new pass;
            // cleared afterwards, that request could be swallowed.
            deliveryPosted_ = false;
            Deliver(false);
        },
        Qt::QueuedConnection);
}

void RingCaptureDevice::ReturnHeader(WaveHeader* header, uint32_t bytes) {
    header->dwBytesRecorded = bytes;
    header->dwFlags = (header->dwFlags & ~whdr::InQueue) | whdr::Done;
    if (listener_ != nullptr) {
        listener_->WaveDone(Handle(), header);
    }
}

void RingCaptureDevice::Deliver(bool flush) {
    const uint32_t align = format_.nBlockAlign;
    // At most the buffers queued now: a producer faster than the listener cannot hold the thread.
    size_t budget = queue_.size();
    while (budget > 0 && !queue_.empty()) {
        bool gapAtRead = false;
        const size_t readable = ring_.Readable(gapAtRead);
        if (gapAtRead) {
            ring_.TakeGap();
            // Remembered until a buffer is actually filled, since the mark may be reached before
            // any audio follows it.
            lossPending_ = true;
            continue;
        }
        // Whole frames only: a 1001-byte buffer with 4-byte frames takes 1000.
        const size_t want = queue_.front()->dwBufferLength / align * align;
        // A part-filled buffer normally waits for more audio. With a mark ahead nothing more can
        // arrive before that mark, so the short piece goes out at once.
        if (readable == 0 || (readable < want && !flush && !ring_.HasGap())) {
            break;
        }
        WaveHeader* header = queue_.front();
        // Taken off the queue before the callback, because the listener may add the same header
        // again from WaveDone.
        queue_.pop_front();
        const size_t n = ring_.Read(header->lpData, std::min(want, readable));
        if (lossPending_) {
            header->dwFlags |= whdr::AfterLoss;
            lossPending_ = false;
        }
        ReturnHeader(header, static_cast<uint32_t>(n));
        --budget;
    }
    // Buffers added during the loop are still waiting, and the producer may be silent by now, so
    // another pass is posted.
    if (budget == 0 && !queue_.empty()) {
        RequestDelivery();
    }
}

}  // namespace corvane::platform
