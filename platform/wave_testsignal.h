// The built-in test-signal source ("corvane-test:tone=HZ", "corvane-test:file=PATH.wav"), paced by
// the clock.
#pragma once

#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/wave_capture.h"

namespace corvane::platform {

// A wave-in device for machines without a sound card. It produces, on the main thread, as many
// frames as the clock service says have passed since Start: a sine tone at half full scale on every
// channel, or the 16-bit PCM of a WAV file of the same sample rate, repeated (mono and stereo are
// converted). A clock that goes back produces nothing until it has caught up; audio the ring cannot
// hold (a main thread held up for more than ten seconds) is lost and shows as a skipped buffer.
class TestSignalDevice : public RingCaptureDevice {
  public:
    // `samples` holds the file's frames in the device's channel count; empty for a tone of
    // `toneHz`.
    TestSignalDevice(const WaveFormatEx& format, WaveListener* listener, int32_t toneHz,
                     std::vector<int16_t> samples);
    ~TestSignalDevice() override;

    // Produces what is due by the clock; the timer calls it, tests call it directly.
    void Pump();

  protected:
    int32_t StartProducing(uint32_t bufferBytes, size_t queuedBuffers) override;
    void StopProducing() override;

  private:
    double ElapsedSeconds() const;
    void Generate(uint64_t firstFrame, size_t frames, std::vector<int16_t>& out) const;

    // The frames that repeat: the file's, or one second of the tone.
    std::vector<int16_t> samples_;
    ClockReading anchor_;
    uint64_t produced_ = 0;  // frames produced (or skipped) since Start
    size_t chunkFrames_ = 1;
    std::vector<int16_t> scratch_;
    QTimer timer_;
};

// Opens the source a test-signal PCM name describes; BadDeviceId for a name it does not know,
// BadFormat for a WAV file it cannot play at this format.
int32_t OpenTestSignal(const std::string& pcm, const WaveFormatEx& format, WaveListener* listener,
                       std::unique_ptr<WaveInDevice>& device);

// The interleaved 16-bit frames of a PCM WAV file in `channels` channels; false with `error` set
// when the file is missing, not PCM WAV, not 16-bit, of another rate or empty.
bool LoadTestSignalWav(const std::string& path, const WaveFormatEx& format,
                       std::vector<int16_t>& samples, std::string& error);

}  // namespace corvane::platform
