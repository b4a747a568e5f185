// A wave back-end for unit tests: devices that the test drives buffer by buffer and whose steps it
// can fail.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/wave.h"

namespace corvane::platform {

class FakeWaveIn;
class FakeWaveOut;

// Installs itself while it lives. Steps named in `failures` ("Prepare", "Unprepare", "AddBuffer",
// "Start", "Stop", "Reset", "Position", "Close", "Write", "Pause", "Restart", "SetVolume",
// "GetVolume") return the code given there instead of succeeding; `calls` lists every step in order
// as "in.Start", "out.Write 2" (the header's dwUser) and so on.
class FakeWaveBackend : public WaveBackend {
  public:
    FakeWaveBackend();
    ~FakeWaveBackend() override;
    FakeWaveBackend(const FakeWaveBackend&) = delete;
    FakeWaveBackend& operator=(const FakeWaveBackend&) = delete;

    struct OpenRecord {
        WaveDirection direction;
        std::string pcm;
        WaveFormatEx format;
    };

    std::vector<WaveDeviceInfo> inputs{{"Fake In 1", "fake-in-1"}, {"Fake In 2", "fake-in-2"}};
    std::vector<WaveDeviceInfo> outputs{{"Fake Out 1", "fake-out-1"}};
    int32_t openResult = mmr::NoError;
    std::map<std::string, int32_t> failures;
    std::vector<OpenRecord> opens;
    std::vector<std::string> calls;

    // The device opened last, while it is still open; else nullptr.
    FakeWaveIn* in() const { return in_; }
    FakeWaveOut* out() const { return out_; }

    std::vector<WaveDeviceInfo> Devices(WaveDirection direction) override;
    int32_t OpenIn(const std::string& pcm, const WaveFormatEx& format, WaveListener* listener,
                   std::unique_ptr<WaveInDevice>& device) override;
    int32_t OpenOut(const std::string& pcm, const WaveFormatEx& format, WaveListener* listener,
                    std::unique_ptr<WaveOutDevice>& device) override;

    // Records the step and returns its configured result.
    int32_t Step(const std::string& name, const std::string& detail = {});

  private:
    friend class FakeWaveIn;
    friend class FakeWaveOut;

    FakeWaveIn* in_ = nullptr;
    FakeWaveOut* out_ = nullptr;
};

class FakeWaveIn : public WaveInDevice {
  public:
    FakeWaveIn(FakeWaveBackend* backend, WaveListener* listener);
    ~FakeWaveIn() override;

    int32_t Prepare(WaveHeader& header) override;
    int32_t Unprepare(WaveHeader& header) override;
    int32_t AddBuffer(WaveHeader& header) override;
    int32_t Start() override;
    int32_t Stop() override;
    int32_t Reset() override;
    int32_t Position(WaveTime time, uint32_t& value) override;
    int32_t Close() override;

    // Fills the first queued buffer with `bytes` (cut to its length) and returns it, as the driver
    // does, marked whdr::AfterLoss when `afterLoss`; false when none is queued.
    bool Fill(const std::vector<uint8_t>& bytes, bool afterLoss = false);
    // The same for the queued buffer whose dwUser is `number` (returns out of order).
    bool FillNumber(int32_t number, const std::vector<uint8_t>& bytes);
    size_t Queued() const { return queue_.size(); }
    bool started = false;
    uint32_t positionBytes = 0;

  private:
    void Return(std::deque<WaveHeader*>::iterator at, const std::vector<uint8_t>& bytes,
                bool afterLoss = false);

    FakeWaveBackend* backend_;
    WaveListener* listener_;
    std::deque<WaveHeader*> queue_;
    friend class FakeWaveBackend;
};

class FakeWaveOut : public WaveOutDevice {
  public:
    FakeWaveOut(FakeWaveBackend* backend, WaveListener* listener);
    ~FakeWaveOut() override;

    int32_t Prepare(WaveHeader& header) override;
    int32_t Unprepare(WaveHeader& header) override;
    int32_t Write(WaveHeader& header) override;
    int32_t Pause() override;
    int32_t Restart() override;
    int32_t Reset() override;
    int32_t Position(WaveTime time, uint32_t& value) override;
    int32_t Close() override;
    int32_t SetVolume(uint32_t volume) override;
    int32_t GetVolume(uint32_t& volume) override;
    bool CanSetVolume() const override { return canSetVolume; }
    // Plays every queued buffer up to `header` when `playOnWait` is set.
    bool WaitUntilDone(WaveHeader& header, int32_t timeoutMs) override;

    // Returns the first queued buffer as played; false when none is queued.
    bool Complete();
    size_t Queued() const { return queue_.size(); }

    bool paused = false;
    bool canSetVolume = true;
    bool playOnWait = true;
    uint32_t volume = 0xFFFFFFFFu;
    uint32_t positionBytes = 0;
    uint32_t positionSamples = 0;
    std::vector<std::vector<uint8_t>> written;  // the bytes of every write, in order

  private:
    FakeWaveBackend* backend_;
    WaveListener* listener_;
    std::deque<WaveHeader*> queue_;
    friend class FakeWaveBackend;
};

}  // namespace corvane::platform
