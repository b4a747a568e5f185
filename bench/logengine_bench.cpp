// Log engine benchmark: the engine recording from a 44.1 kHz stereo capture (BufferReceived every
// 2 seconds, the one-second timer ticking between hand-overs, 60 segments an hour, segment
// switches and file writes included) to PCM and to IMA ADPCM 11.025 kHz mono, for one log and for
// eight logs of one device (each given its own copy, as the server does), beside ffmpeg's segment
// muxer writing the same input into the same one-minute segments (one output per log). Both are
// counted in CPU time of their whole processes; the table at the end gives the ratio.
// CORVANE_BENCH_SECONDS sets the audio per run (default 3600). Also the start-up recovery scan of
// a log with a year of archive against one without.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/peer.h"

#include "common/Corvane_API.h"
#include "logengine/LogHost.h"
#include "logengine/SegmentRecovery.h"
#include "logengine/clsLog.h"
#include "platform/clock.h"
#include "platform/memorypolicy.h"
#include "platform/waveformat.h"

namespace {

using namespace corvane;

constexpr uint32_t kRate = 44100;
constexpr uint16_t kChannels = 2;
constexpr double kHandOverSecs = 2.0;
constexpr int32_t kHandOverBytes = static_cast<int32_t>(kRate * kHandOverSecs) * kChannels * 2;

int AudioSeconds() {
    return bench::BenchSeconds(3600, 2);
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

// The engine's and ffmpeg's CPU seconds of each case, by its name.
std::map<std::string, bench::Comparison>& Results() {
    static std::map<std::string, bench::Comparison> results;
    return results;
}

std::string CaseName(int logs, int32_t tag) {
    return std::string(tag == platform::wavetag::PCM ? "PCM 44.1 kHz stereo"
                                                     : "IMA ADPCM 11.025 kHz mono") +
           ", " + std::to_string(logs) + (logs == 1 ? " log" : " logs");
}

void RunLogs(benchmark::State& state, int logs, int32_t tag) {
    BenchHost host;
    InstallLogHost(&host);
    QTemporaryDir dir;
    // On a minute: every segment is a whole minute, as ffmpeg's are.
    platform::TestClock clock(45000, 10 * 3600.0 + 58 * 60.0);
    BenchOwner owner;
    std::vector<std::unique_ptr<clsLog>> logList;
    const bool pcm = tag == platform::wavetag::PCM;
    for (int i = 0; i < logs; ++i) {
        const std::string path = dir.filePath(QString("Logger%1").arg(i + 1)).toStdString();
        sysSetupDirectories(path, "");
        auto log = std::make_unique<clsLog>();
        log->SetEvents(&owner);
        log->setlogPath(path);
        log->Stream().setSoundCardDevNum(1);
        log->AudioSettings(0).BuildFormat(pcm ? kRate : 11025, pcm ? kChannels : 1, tag);
        log->StartLogging();
        logList.push_back(std::move(log));
    }
    const std::vector<uint8_t> signal = Signal(16);
    std::vector<uint8_t> distribution(kHandOverBytes);
    const int handOvers = AudioSeconds() / static_cast<int>(kHandOverSecs);
    size_t piece = 0;
    double cpu = 0.0;
    for (auto _ : state) {
        const double started = bench::ProcessCpuSeconds();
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
        for (auto& log : logList) {
            log->StopLogging();
        }
        cpu += bench::ProcessCpuSeconds() - started;
    }
    InstallLogHost(nullptr);
    const double audio = static_cast<double>(state.iterations()) * handOvers * kHandOverSecs;
    bench::Comparison& row = Results()[CaseName(logs, tag)];
    row.what = CaseName(logs, tag);
    row.ours = cpu;
    state.counters["audio_seconds"] = audio;
    state.counters["cpu_s_per_audio_hour"] = cpu / audio * 3600.0;
}

// ffmpeg's segment muxer on the same signal: one input, one segment output per log.
void RunFfmpeg(benchmark::State& state, int logs, int32_t tag) {
    QTemporaryDir dir;
    const std::string raw = dir.filePath("signal.raw").toStdString();
    const std::vector<uint8_t> signal = Signal(16);
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(signal.data()),
               static_cast<std::streamsize>(signal.size()));
    const int seconds = AudioSeconds() / static_cast<int>(kHandOverSecs) * 2;
    std::vector<std::string> args = bench::FfmpegArgs();
    // The length as an input option, so that it ends every output.
    for (const char* a : {"-stream_loop", "-1", "-f", "s16le", "-ar", "44100", "-ac", "2"}) {
        args.emplace_back(a);
    }
    args.insert(args.end(), {"-t", std::to_string(seconds), "-i", raw});
    for (int i = 0; i < logs; ++i) {
        args.insert(args.end(), {"-map", "0"});
        if (tag == platform::wavetag::PCM) {
            args.insert(args.end(), {"-c:a", "pcm_s16le"});
        } else {
            args.insert(args.end(), {"-ar", "11025", "-ac", "1", "-c:a", "adpcm_ima_wav"});
        }
        args.insert(args.end(), {"-f", "segment", "-segment_time", "60",
                                 dir.filePath(QString("log%1-%05d.wav").arg(i + 1)).toStdString()});
    }
    double cpu = 0.0;
    for (auto _ : state) {
        cpu = bench::RunPeer(args);
    }
    if (cpu < 0) {
        state.SkipWithError("ffmpeg failed");
        return;
    }
    bench::Comparison& row = Results()[CaseName(logs, tag)];
    row.what = CaseName(logs, tag);
    row.peer = cpu;
    state.counters["cpu_s_per_audio_hour"] = cpu / seconds * 3600.0;
}

void BM_EnginePcm(benchmark::State& state) {
    RunLogs(state, static_cast<int>(state.range(0)), platform::wavetag::PCM);
}
void BM_FfmpegSegmentsPcm(benchmark::State& state) {
    RunFfmpeg(state, static_cast<int>(state.range(0)), platform::wavetag::PCM);
}
void BM_EngineImaAdpcm11k(benchmark::State& state) {
    RunLogs(state, static_cast<int>(state.range(0)), platform::wavetag::ImaAdpcm);
}
void BM_FfmpegSegmentsImaAdpcm11k(benchmark::State& state) {
    RunFfmpeg(state, static_cast<int>(state.range(0)), platform::wavetag::ImaAdpcm);
}

void OneAndEightLogs(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_EnginePcm)->Apply(OneAndEightLogs);
BENCHMARK(BM_FfmpegSegmentsPcm)->Apply(OneAndEightLogs);
BENCHMARK(BM_EngineImaAdpcm11k)->Apply(OneAndEightLogs);
BENCHMARK(BM_FfmpegSegmentsImaAdpcm11k)->Apply(OneAndEightLogs);

// A log's start-up recovery scan over an archive of `days` day folders of 60 segment files each:
// with the log's record of the folders that may hold temporary files (a start after a run of
// today), and without it (the first start of a log that has none, which reads every folder).
void RecoveryStart(benchmark::State& state, bool withRecord) {
    QTemporaryDir dir;
    const std::string logPath = dir.path().toStdString() + "/Logger1";
    const auto days = static_cast<int32_t>(state.range(0));
    const int32_t today = platform::Now().day;
    for (int32_t day = today - days; day < today; ++day) {
        const std::string folder = logPath + "/AUDIO/" + std::to_string(day);
        std::filesystem::create_directories(folder);
        for (int16_t segment = 1; segment <= 60; ++segment) {
            std::ofstream(folder + "/" + LogFileBaseName(day, 10, segment, false) + ".WAV")
                << "RIFF";
        }
    }
    std::filesystem::create_directories(logPath + "/AUDIO/" + std::to_string(today));
    RecoverSegmentFiles(logPath);  // writes the record
    for (auto _ : state) {
        if (!withRecord) {
            state.PauseTiming();
            std::filesystem::remove(logPath + "/" + kTemporaryDaysFile);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(RecoverSegmentFiles(logPath));
    }
}

void BM_RecoveryStart(benchmark::State& state) {
    RecoveryStart(state, true);
}
void BM_RecoveryStartWithoutRecord(benchmark::State& state) {
    RecoveryStart(state, false);
}

BENCHMARK(BM_RecoveryStart)->Arg(0)->Arg(365)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecoveryStartWithoutRecord)->Arg(0)->Arg(365)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The heap policy of the programs themselves.
    corvane::platform::ReturnLargeBuffersToSystem();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::vector<corvane::bench::Comparison> rows;
    for (const auto& [name, row] : Results()) {
        rows.push_back(row);
    }
    corvane::bench::PrintComparisons("Log engine against ffmpeg's segment muxer", rows,
                                     AudioSeconds() / static_cast<int>(kHandOverSecs) * 2);
    benchmark::Shutdown();
    return 0;
}
