// Codec benchmark: one hour of 44.1 kHz stereo PCM converted in 2-second pieces through the
// conversion streams (to IMA ADPCM 11.025 kHz mono, and to MPEG Layer-3 128 kbit/s), beside the
// ffmpeg command line doing the same conversion of the same file. CORVANE_BENCH_SECONDS sets the
// length (default 3600).
#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/MultimediaAPI.h"
#include "platform/acm.h"
#include "platform/lebytes.h"
#include "platform/riff.h"
#include "platform/waveformat.h"

namespace {

using namespace corvane;
using namespace corvane::platform;
using Bytes = std::vector<uint8_t>;

// Writes one synthetic WAV into a temporary folder, then times each conversion of it both
// in-process through a chain of streams and in an ffmpeg child process. The benchmarks share the
// input through one fixture, so it has to be written before they run. On the stream side each
// piece is read, converted in one buffer step by step and written out; the steps are then closed
// front to back so that their tails reach the output too.
constexpr uint32_t kRate = 44100;
constexpr uint16_t kChannels = 2;
// A frame is 4 bytes (two 16-bit samples), so a piece is 44100 * 4 * 2 = 352800 bytes, or 88200
// frames.
constexpr size_t kPieceBytes = kRate * 4 * 2;  // two seconds

struct Fixture {
    QTemporaryDir dir;
    std::string input;
    uint32_t seconds = 3600;
};

// Built on the first call and kept until exit, when QTemporaryDir removes the folder with the
// input and all outputs.
Fixture& Shared() {
    static Fixture f;
    return f;
}

std::string Path(const std::string& name) {
    return Shared().dir.filePath(QString::fromStdString(name)).toStdString();
}

// A WAV writer on the chunk I/O: fmt, fact for a codec, data; the data size fixed up at the end.
class WavWriter {
  public:
    WavWriter(const std::string& path, const Bytes& format) {
        riff::RiffFile::Open(path, riff::OpenMode::Create, file_);
        wave_.fccType = riff::FourCC("WAVE");
        file_->CreateChunk(wave_, riff::kCreateRiff);
        riff::ChunkInfo fmt;
        fmt.ckid = riff::FourCC("fmt ");
        file_->CreateChunk(fmt, 0);
        file_->Write(format.data(), static_cast<int32_t>(format.size()));
        // The format chunk has to be closed before the data chunk starts, or the two would nest.
        file_->Ascend(fmt);
        data_.ckid = riff::FourCC("data");
        file_->CreateChunk(data_, 0);
    }
    void Write(const uint8_t* bytes, size_t n) { file_->Write(bytes, static_cast<int32_t>(n)); }
    ~WavWriter() {
        // Inner chunk first: the RIFF chunk encloses the data chunk, so it can only be closed once
        // the data has ended.
        file_->Ascend(data_);
        file_->Ascend(wave_);
        file_->Close();
    }

  private:
    std::unique_ptr<riff::RiffFile> file_;
    riff::ChunkInfo wave_;
    riff::ChunkInfo data_;
};

void MakeInput() {
    Fixture& f = Shared();
    if (const char* s = std::getenv("CORVANE_BENCH_SECONDS")) {
        // Text that is no number reads as 0 and, like a negative value, becomes 1 second.
        f.seconds = static_cast<uint32_t>(std::max(1, std::atoi(s)));
    }
    f.input = Path("input.wav");
    WavWriter w(f.input, Pcm16Format(kRate, kChannels).Bytes());
    Bytes piece(kPieceBytes);
    uint64_t frame = 0;
    // Whole pieces only: a length of 3 writes two pieces, 4 seconds of audio.
    for (uint32_t s = 0; s < f.seconds; s += 2) {
        // The frame count runs on across pieces, so the tones have no jump at a piece border.
        for (size_t i = 0; i < piece.size() / 4; ++i, ++frame) {
            // Programme-like material: two tones and a slow sweep.
            const double t = static_cast<double>(frame) / kRate;
            // The amplitudes add up to at most 0.5, about 16384 after scaling, so both the sample
            // and its negation below fit 16 bits.
            const double v = 0.3 * std::sin(2 * M_PI * 440 * t) +
                             0.2 * std::sin(2 * M_PI * (200 + 50 * std::sin(t)) * t);
            const auto sample = static_cast<int16_t>(std::lround(v * 32767));
            PutLE16(&piece[4 * i], static_cast<uint16_t>(sample));
            PutLE16(&piece[4 * i + 2], static_cast<uint16_t>(-sample));
        }
        w.Write(piece.data(), piece.size());
    }
}

// Reads the input's data in 2-second pieces and runs them through the chain of streams.
void ConvertThroughStreams(const std::vector<Bytes>& formats, const std::string& out) {
    std::unique_ptr<riff::RiffFile> in;
    riff::RiffFile::Open(Shared().input, riff::OpenMode::Read, in);
    riff::ChunkInfo wave;
    wave.fccType = riff::FourCC("WAVE");
    in->Descend(wave, nullptr, riff::kFindRiff);
    riff::ChunkInfo data;
    data.ckid = riff::FourCC("data");
    in->Descend(data, &wave, riff::kFindChunk);

    std::vector<StreamInfo> steps(formats.size() - 1);
    size_t capacity = kPieceBytes;
    for (size_t i = 0; i + 1 < formats.size(); ++i) {
        steps[i].SourceBufferSize = static_cast<int32_t>(capacity);
        OpenConversionStream(steps[i], formats[i], formats[i + 1]);
        // One buffer serves as source and destination of every step, so it needs the largest size
        // seen. If the first step estimated 50000 bytes, the capacity would stay 352800 and the
        // next step would be opened for that.
        capacity = std::max<size_t>(capacity, static_cast<size_t>(steps[i].estDestBufferSize));
    }
    WavWriter w(out, formats.back());
    Bytes buffer(capacity);
    uint32_t left = data.cksize;
    while (left > 0) {
        int32_t size =
            in->Read(buffer.data(), static_cast<int32_t>(std::min<size_t>(left, kPieceBytes)));
        // Ends the loop when the file yields less than its data chunk announces; left would
        // otherwise never reach 0.
        if (size <= 0) {
            break;
        }
        left -= static_cast<uint32_t>(size);
        for (StreamInfo& step : steps) {
            // size goes in as the source byte count and comes back as the converted count, which
            // the next step and the writer then use.
            UseConversionStream(step, buffer, size);
        }
        w.Write(buffer.data(), static_cast<size_t>(size));
    }
    // The flush of each step runs through the steps behind it.
    for (size_t i = 0; i < steps.size(); ++i) {
        Bytes flushed;
        CloseConversionStream(steps[i], flushed);
        for (size_t j = i + 1; j < steps.size() && !flushed.empty(); ++j) {
            // Taken before the resize, which adds room for the output and would otherwise count as
            // audio.
            int32_t size = static_cast<int32_t>(flushed.size());
            flushed.resize(
                std::max(flushed.size(), static_cast<size_t>(steps[j].estDestBufferSize)));
            UseConversionStream(steps[j], flushed, size);
            flushed.resize(static_cast<size_t>(size));
        }
        w.Write(flushed.data(), flushed.size());
    }
}

Bytes Suggest(uint16_t tag, uint16_t channels, uint32_t rate) {
    Bytes b;
    acm::SuggestFormat(tag, channels, rate, b);
    return b;
}

void RunFfmpeg(const QStringList& codecArgs, const std::string& out) {
    QStringList args = {"-hide_banner", "-loglevel", "error",
                        "-y",           "-i",        QString::fromStdString(Shared().input)};
    args << codecArgs << QString::fromStdString(out);
    QProcess p;
    // Started directly, without a shell; -1 waits without a limit, where the default would give up
    // after 30 seconds.
    p.start("/usr/bin/ffmpeg", args);
    p.waitForFinished(-1);
}

void BM_StreamsToImaAdpcm11k(benchmark::State& state) {
    // Two steps: the first changes rate and channels within PCM, the second encodes the result.
    const std::vector<Bytes> chain = {Pcm16Format(kRate, kChannels).Bytes(),
                                      Pcm16Format(11025, 1).Bytes(), Suggest(17, 1, 11025)};
    for (auto _ : state) {
        ConvertThroughStreams(chain, Path("ours_ima.wav"));
    }
}

void BM_FfmpegToImaAdpcm11k(benchmark::State& state) {
    for (auto _ : state) {
        RunFfmpeg({"-ar", "11025", "-ac", "1", "-c:a", "adpcm_ima_wav"}, Path("ffmpeg_ima.wav"));
    }
}

void BM_StreamsToMp3At128k(benchmark::State& state) {
    const std::vector<Bytes> chain = {Pcm16Format(kRate, kChannels).Bytes(), Suggest(85, 2, kRate)};
    for (auto _ : state) {
        ConvertThroughStreams(chain, Path("ours_mp3.wav"));
    }
}

void BM_FfmpegToMp3At128k(benchmark::State& state) {
    for (auto _ : state) {
        RunFfmpeg({"-c:a", "libmp3lame", "-b:a", "128k"}, Path("ffmpeg_mp3.wav"));
    }
}

// Wall-clock time, because ffmpeg's work happens in a child process and would not show in this
// process's CPU time.
BENCHMARK(BM_StreamsToImaAdpcm11k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FfmpegToImaAdpcm11k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StreamsToMp3At128k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FfmpegToMp3At128k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Done before the benchmarks run, so that generating the input is in no timing.
    MakeInput();
    std::printf("input: %u s of %u Hz stereo PCM\n", Shared().seconds, kRate);
    benchmark::RunSpecifiedBenchmarks();
    // The outputs side by side, so that a run shows both did the same work.
    for (const char* name : {"ours_ima.wav", "ffmpeg_ima.wav", "ours_mp3.wav", "ffmpeg_mp3.wav"}) {
        // A benchmark left out by a filter has written no file, and its size prints as 0.
        std::printf("%-15s %lld bytes\n", name,
                    static_cast<long long>(QFileInfo(QString::fromStdString(Path(name))).size()));
    }
    benchmark::Shutdown();
    return 0;
}
