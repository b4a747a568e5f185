// Log engine benchmark: the cost of a hand-over (BufferReceived with the one-second timer ticks
// between hand-overs, segment switches and file writes included) of 2 seconds of 44.1 kHz stereo,
// for a PCM and an IMA ADPCM write format, and for eight logs of one device, each given its own
// copy as the server does. The counters give the CPU time as a share of the audio's real time
// and per hour of audio; CORVANE_BENCH_SECONDS sets the audio per run (default 600).
#include <benchmark/benchmark.h>

#include <time.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/Corvane_API.h"
#include "logengine/LogHost.h"
#include "logengine/clsLog.h"
#include "platform/clock.h"
#include "platform/waveformat.h"

namespace {

using namespace corvane;

constexpr uint32_t kRate = 44100;
constexpr uint16_t kChannels = 2;
constexpr double kHandOverSecs = 2.0;
constexpr int32_t kHandOverBytes = static_cast<int32_t>(kRate * kHandOverSecs) * kChannels * 2;

int AudioSeconds() {
    const char* text = std::getenv("CORVANE_BENCH_SECONDS");
    const int seconds = text != nullptr ? std::atoi(text) : 600;
    return seconds >= 2 ? seconds : 600;
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

class BenchHost : public ProcessorLogHost {
  public:
    int32_t WaveInDeviceListCount() const override { return 1; }
    int32_t WaveInDevicesPresent() const override { return 1; }
};

// The server's answers to a log.
class BenchOwner : public clsLogEvents {
  public:
    void GetBufferLength(int32_t& l) override { l = kHandOverBytes; }
    void GetBufferLengthSecs(double& d) override { d = kHandOverSecs; }
    void GetBufferReturnMultiple(int16_t& m) override { m = 4; }
    void GetRecordFormat(clsAudioFormat& f) override {
        f.SetFormat(platform::Pcm16Format(kRate, kChannels).Bytes());
    }
};

// A captured signal: a sweep on each channel, so that the codec has real work to do.
std::vector<uint8_t> Signal(size_t handOvers) {
    const size_t frames = static_cast<size_t>(kRate * kHandOverSecs) * handOvers;
    std::vector<uint8_t> out(frames * 4);
    uint32_t phase = 0;
    for (size_t i = 0; i < frames; ++i) {
        phase += 40000 + static_cast<uint32_t>(i % 30000);
        const auto l = static_cast<int16_t>((phase >> 16) - 32768);
        const auto r = static_cast<int16_t>(((phase >> 15) & 0xFFFF) - 32768);
        std::memcpy(&out[i * 4], &l, 2);
        std::memcpy(&out[i * 4 + 2], &r, 2);
    }
    return out;
}

void RunLogs(benchmark::State& state, int logs, int32_t tag) {
    BenchHost host;
    InstallLogHost(&host);
    QTemporaryDir dir;
    platform::TestClock clock(45000, 10 * 3600.0 + 58 * 60.0 + 30.0);
    BenchOwner owner;
    std::vector<std::unique_ptr<clsLog>> logList;
    for (int i = 0; i < logs; ++i) {
        const std::string path = dir.filePath(QString("Logger%1").arg(i + 1)).toStdString();
        sysSetupDirectories(path, "");
        auto log = std::make_unique<clsLog>();
        log->SetEvents(&owner);
        log->setlogPath(path);
        log->Stream().setSoundCardDevNum(1);
        log->AudioSettings(0).BuildFormat(kRate, kChannels, tag);
        log->StartLogging();
        logList.push_back(std::move(log));
    }
    const std::vector<uint8_t> signal = Signal(16);
    std::vector<uint8_t> distribution(kHandOverBytes);
    const int handOvers = AudioSeconds() / static_cast<int>(kHandOverSecs);
    size_t piece = 0;
    double cpu = 0.0;
    for (auto _ : state) {
        const double started = ThreadCpuSeconds();
        for (int h = 0; h < handOvers; ++h) {
            for (int tick = 0; tick < 2; ++tick) {
                clock.Advance(1.0);
                for (auto& log : logList) {
                    log->tmrServerActive_Timer();
                }
            }
            const uint8_t* from = signal.data() + (piece++ % 16) * kHandOverBytes;
            for (auto& log : logList) {
                std::memcpy(distribution.data(), from, kHandOverBytes);
                log->BufferReceived(distribution.data(), kHandOverBytes);
            }
        }
        cpu += ThreadCpuSeconds() - started;
    }
    for (auto& log : logList) {
        log->StopLogging();
    }
    InstallLogHost(nullptr);
    const double audio = static_cast<double>(state.iterations()) * handOvers * kHandOverSecs;
    state.counters["audio_seconds"] = audio;
    state.counters["handovers"] = static_cast<double>(state.iterations()) * handOvers;
    // CPU seconds per second of audio: divided by the rate of audio seconds per CPU second.
    // CPU time per time of audio, in percent, and CPU seconds per hour of audio.
    state.counters["cpu_percent_of_real_time"] = cpu / audio * 100.0;
    state.counters["cpu_s_per_audio_hour"] = cpu / audio * 3600.0;
}

void BM_HandOverPcm(benchmark::State& state) {
    RunLogs(state, 1, platform::wavetag::PCM);
}
void BM_HandOverImaAdpcm(benchmark::State& state) {
    RunLogs(state, 1, platform::wavetag::ImaAdpcm);
}
void BM_EightLogsOneDeviceImaAdpcm(benchmark::State& state) {
    RunLogs(state, 8, platform::wavetag::ImaAdpcm);
}
void BM_EightLogsOneDevicePcm(benchmark::State& state) {
    RunLogs(state, 8, platform::wavetag::PCM);
}

BENCHMARK(BM_HandOverPcm)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandOverImaAdpcm)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EightLogsOneDevicePcm)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EightLogsOneDeviceImaAdpcm)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
