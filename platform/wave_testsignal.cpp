// The test-signal source: a tone or a WAV file, produced on the main thread at the pace of the
// clock.
#include "platform/wave_testsignal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>

#include "platform/rounding.h"

namespace corvane::platform {

namespace {

// Turns a test-signal name into a block of 16-bit samples, either one second of a tone or a whole
// WAV file, and plays that block in a loop as captured audio. OpenTestSignal parses the name and
// builds the device. From then on each timer tick runs Pump, which compares the clock with the
// count of frames already accounted for, copies whole chunks out of the loop and hands them to the
// base class. StartProducing sets the chunk size, scratch buffer and clock anchor that Pump relies
// on.
constexpr double kToneAmplitude = 16384.0;

// The caller checks that the bytes exist. Going through uint8_t keeps a byte of 0x80 or more from
// being sign-extended over the higher ones.
uint32_t ReadLe(const std::string& bytes, size_t at, size_t width) {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    }
    return value;
}

// Parses a whole decimal number of at most nine digits; -1 when `text` is not one.
int32_t ParseCount(const std::string& text) {
    // Nine digits reach 999999999 at most, which fits an int32_t, so stoi cannot overflow and
    // throw.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return -1;
    }
    return std::stoi(text);
}

// Converts interleaved frames from `from` to `to` channels (mono is copied, more are averaged).
std::vector<int16_t> ConvertChannels(const std::vector<int16_t>& in, uint32_t from, uint32_t to) {
    if (from == to) {
        return in;
    }
    // Needs `from` above 0; LoadTestSignalWav has checked the file's channel count by then.
    const size_t frames = in.size() / from;
    std::vector<int16_t> out(frames * to);
    for (size_t f = 0; f < frames; ++f) {
        int32_t sum = 0;
        for (uint32_t c = 0; c < from; ++c) {
            sum += in[f * from + c];
        }
        for (uint32_t c = 0; c < to; ++c) {
            // The divisor is made signed because an unsigned one would turn a negative sum into a
            // huge positive number. Division cuts towards zero: 1000 and -501 give 249.
            out[f * to + c] =
                from == 1 ? in[f] : static_cast<int16_t>(sum / static_cast<int32_t>(from));
        }
    }
    return out;
}

// One second of the tone at half full scale on every channel: a whole number of cycles, so that it
// repeats without a seam and its phase is exact however long it runs.
std::vector<int16_t> ToneSecond(const WaveFormatEx& format, int32_t toneHz) {
    const uint32_t channels = format.nChannels;
    const uint32_t rate = format.nSamplesPerSec;
    std::vector<int16_t> out(static_cast<size_t>(rate) * channels);
    for (uint32_t n = 0; n < rate; ++n) {
        // At 1000 Hz and a rate of 8000, frame 2 has phase pi/2 and so the peak value 16384.
        const double phase = 2.0 * std::numbers::pi * toneHz * static_cast<double>(n) / rate;
        const auto value = static_cast<int16_t>(RoundHalfEven(kToneAmplitude * std::sin(phase)));
        std::fill_n(out.begin() + static_cast<ptrdiff_t>(n * channels), channels, value);
    }
    return out;
}

}  // namespace

bool LoadTestSignalWav(const std::string& path, const WaveFormatEx& format,
                       std::vector<int16_t>& samples, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        error = path + " is not a WAV file";
        return false;
    }
    uint32_t channels = 0;
    bool pcm16 = false;
    uint32_t rate = 0;
    size_t dataAt = 0;
    size_t dataSize = 0;
    // Chunks may come in either order and unknown ones are stepped over, so the format is judged
    // only after the loop.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const size_t size = ReadLe(bytes, at + 4, 4);
        const size_t body = at + 8;
        // A chunk that claims more bytes than the file holds is cut to what is there, so a
        // truncated file still plays.
        const size_t available = std::min(size, bytes.size() - body);
        if (id == "fmt " && available >= 16) {
            pcm16 = ReadLe(bytes, body, 2) == 1 && ReadLe(bytes, body + 14, 2) == 16;
            channels = ReadLe(bytes, body + 2, 2);
            rate = ReadLe(bytes, body + 4, 4);
        } else if (id == "data" && dataAt == 0) {
            // A chunk body starts at byte 20 or later, so 0 can stand for "no data chunk yet";
            // later data chunks are ignored.
            dataAt = body;
            dataSize = available;
        }
        // Chunks are padded to an even length: a size of 7 moves on by 8.
        at = body + size + (size & 1);
    }
    if (!pcm16 || channels < 1 || channels > 2) {
        error = path + " is not 16-bit mono or stereo PCM";
        return false;
    }
    if (rate != format.nSamplesPerSec) {
        error = path + " is not at " + std::to_string(format.nSamplesPerSec) + " Hz";
        return false;
    }
    // A partial frame at the end is dropped: 4002 bytes of stereo give 1000 frames. The channel
    // check above keeps the divisor from being 0.
    const size_t frames = dataSize / (2 * channels);
    if (dataAt == 0 || frames == 0) {
        error = path + " holds no audio";
        return false;
    }
    std::vector<int16_t> raw(frames * channels);
    for (size_t i = 0; i < raw.size(); ++i) {
        raw[i] = static_cast<int16_t>(ReadLe(bytes, dataAt + 2 * i, 2));
    }
    samples = ConvertChannels(raw, channels, format.nChannels);
    return true;
}

int32_t OpenTestSignal(const std::string& pcm, const WaveFormatEx& format, WaveListener* listener,
                       std::unique_ptr<WaveInDevice>& device) {
    // The name must start with the prefix, which is cut off here without a check.
    const std::string spec = pcm.substr(std::strlen(kTestSignalPrefix));
    if (spec.rfind("tone=", 0) == 0) {
        const int32_t hz = ParseCount(spec.substr(5));
        if (hz < 1) {
            return mmr::BadDeviceId;
        }
        // A tone must lie below half the sample rate: at 8000 Hz, 3999 is accepted and 4000
        // refused. Doubling nine digits still fits 32 bits.
        if (static_cast<uint32_t>(hz) * 2 >= format.nSamplesPerSec) {
            return mmr::WaveBadFormat;
        }
        device = std::make_unique<TestSignalDevice>(format, listener, hz, std::vector<int16_t>{});
        return mmr::NoError;
    }
    if (spec.rfind("file=", 0) == 0 && spec.size() > 5) {
        std::vector<int16_t> samples;
        std::string error;
        if (!LoadTestSignalWav(spec.substr(5), format, samples, error)) {
            return mmr::WaveBadFormat;
        }
        device = std::make_unique<TestSignalDevice>(format, listener, 0, std::move(samples));
        return mmr::NoError;
    }
    return mmr::BadDeviceId;
}

// Empty `samples` selects the tone, so a file must supply at least one frame; LoadTestSignalWav
// refuses files without any.
TestSignalDevice::TestSignalDevice(const WaveFormatEx& format, WaveListener* listener,
                                   int32_t toneHz, std::vector<int16_t> samples)
    : RingCaptureDevice(format, listener),
      samples_(samples.empty() ? ToneSecond(format, toneHz) : std::move(samples)) {
    // The timer is a member, so the connection ends with it and the lambda cannot outlive the
    // device it captures.
    QObject::connect(&timer_, &QTimer::timeout, [this] { Pump(); });
}

TestSignalDevice::~TestSignalDevice() {
    // Done here because a virtual call from the base destructor would no longer reach this class.
    if (Running()) {
        StopProducing();
    }
}

int32_t TestSignalDevice::StartProducing(uint32_t bufferBytes, size_t /*queuedBuffers*/) {
    // At least one frame, since Pump divides by the chunk size.
    chunkFrames_ = std::max<size_t>(1, bufferBytes / Format().nBlockAlign);
    scratch_.assign(chunkFrames_ * Format().nChannels, 0);
    anchor_ = Now();
    produced_ = 0;
    // A buffer is due once per buffer's length of audio: waking more often finds nothing to do.
    const double chunkMs = 1000.0 * static_cast<double>(chunkFrames_) / Format().nSamplesPerSec;
    timer_.start(std::clamp(static_cast<int>(chunkMs), 5, 100));
    return mmr::NoError;
}

void TestSignalDevice::StopProducing() {
    timer_.stop();
}

double TestSignalDevice::ElapsedSeconds() const {
    const ClockReading now = Now();
    // The day difference carries the count over midnight: from 86399.5 to 0.5 on the next day is 1
    // second.
    return (now.day - anchor_.day) * 86400.0 + (now.seconds - anchor_.seconds);
}

void TestSignalDevice::Generate(uint64_t firstFrame, size_t frames,
                                std::vector<int16_t>& out) const {
    const uint32_t channels = Format().nChannels;
    const size_t periodFrames = samples_.size() / channels;
    for (size_t f = 0; f < frames;) {
        // Copies run up to the end of the loop and then wrap. With a period of 8000, 800 frames
        // from frame 7800 are 200 from the end and 600 from the start.
        const size_t from = static_cast<size_t>((firstFrame + f) % periodFrames);
        const size_t run = std::min(frames - f, periodFrames - from);
        std::copy_n(samples_.begin() + static_cast<ptrdiff_t>(from * channels), run * channels,
                    out.begin() + static_cast<ptrdiff_t>(f * channels));
        f += run;
    }
}

void TestSignalDevice::Pump() {
    if (!Running()) {
        return;
    }
    const double elapsed = ElapsedSeconds();
    // Whole microseconds, so that clock readings summed from parts do not lose a frame.
    const int64_t micros = std::llround(elapsed * 1e6);
    const uint64_t due =
        micros < 0 ? 0 : static_cast<uint64_t>(micros) * Format().nSamplesPerSec / 1000000;
    if (micros < 0 || due < produced_) {
        // The clock went back: carry on from here without repeating or losing audio.
        anchor_ = Now();
        // Puts the anchor back by the length of the audio already counted, so that elapsed time
        // matches `produced_` again: 16000 frames at 8000 Hz place it 2 seconds before now.
        anchor_.seconds -= static_cast<double>(produced_) / Format().nSamplesPerSec;
        return;
    }
    // Only whole chunks are made and the rest stays due. With 2500 due, 800 produced and chunks of
    // 800, this gives 1600 and leaves 100 for a later tick.
    const uint64_t frames = (due - produced_) / chunkFrames_ * chunkFrames_;
    const size_t fit = RingFree() / Format().nBlockAlign / chunkFrames_ * chunkFrames_;
    const uint64_t made = std::min<uint64_t>(frames, fit);
    const size_t align = Format().nBlockAlign;
    for (uint64_t done = 0; done < made; done += chunkFrames_) {
        Generate(produced_ + done, chunkFrames_, scratch_);
        Produce(reinterpret_cast<const uint8_t*>(scratch_.data()), chunkFrames_ * align);
    }
    if (made < frames) {
        Lost();
    }
    // Counts the frames that did not fit as well, so that the signal's position stays tied to the
    // clock and lost audio is not made later.
    produced_ += frames;
}

}  // namespace corvane::platform
