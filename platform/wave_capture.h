// The capture ring and the wave-in device built on it, shared by the ALSA and test-signal sources.
#pragma once

#include <QObject>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/wave.h"

namespace corvane::platform {

// A byte ring between one producer (any thread) and the main thread, with marks where audio was
// lost. What does not fit is dropped whole and leaves a mark, so what is read is always in order.
class CaptureRing {
  public:
    explicit CaptureRing(size_t capacity);

    size_t Capacity() const { return buffer_.size(); }
    size_t Free() const;

    // Appends all `n` bytes, or drops them and marks the loss when they do not fit.
    bool Write(const uint8_t* data, size_t n);
    // Marks audio lost before the next byte written.
    void MarkGap();

    // Bytes readable before the next mark; `gapAtRead` tells whether a mark lies right here.
    size_t Readable(bool& gapAtRead) const;
    // Whether a mark lies anywhere ahead.
    bool HasGap() const;
    // Consumes the mark at the read position; false when there is none.
    bool TakeGap();
    // Reads `n` bytes, at most Readable().
    size_t Read(uint8_t* out, size_t n);
    void Clear();

  private:
    mutable std::mutex mutex_;
    std::vector<uint8_t> buffer_;
    uint64_t written_ = 0;       // bytes ever written
    uint64_t read_ = 0;          // bytes ever read
    std::deque<uint64_t> gaps_;  // stream offsets before which audio is missing
};

// A wave-in device whose audio comes from a producer through a CaptureRing of at least
// ten seconds. The ring is handed out into the queued buffers on the main thread only.
class RingCaptureDevice : public WaveInDevice {
  public:
    RingCaptureDevice(const WaveFormatEx& format, WaveListener* listener);
    ~RingCaptureDevice() override;

    int32_t AddBuffer(WaveHeader& header) override;
    int32_t Start() override;
    int32_t Stop() override;
    int32_t Reset() override;
    int32_t Position(WaveTime time, uint32_t& value) override;
    int32_t Close() override;

    static size_t RingBytesFor(const WaveFormatEx& format);

  protected:
    // Runs the producer; `bufferBytes` and `queuedBuffers` describe the buffers queued at Start.
    virtual int32_t StartProducing(uint32_t bufferBytes, size_t queuedBuffers) = 0;
    // Returns once the producer has stopped. Derived destructors call it while running.
    virtual void StopProducing() = 0;

    // From the producer (any thread): audio captured, audio lost, the device failed.
    void Produce(const uint8_t* data, size_t n);
    void Lost();
    void Failed(int32_t code);

    const WaveFormatEx& Format() const { return format_; }
    size_t RingFree() const { return ring_.Free(); }
    bool Running() const { return running_; }

  private:
    void RequestDelivery();
    // Fills queued buffers from the ring; `flush` hands out a last partly filled buffer too.
    void Deliver(bool flush);
    void ReturnHeader(WaveHeader* header, uint32_t bytes);

    WaveFormatEx format_;
    WaveListener* listener_;
    CaptureRing ring_;
    std::deque<WaveHeader*> queue_;
    bool running_ = false;
    bool lossPending_ = false;
    std::atomic<uint64_t> produced_{0};
    std::atomic<bool> deliveryPosted_{false};
    QObject context_;  // posted deliveries die with the device
};

}  // namespace corvane::platform
