// Log processor benchmark: one archive pass over one hour of 44.1 kHz stereo PCM segments (60
// one-minute files written by the system's own segment writer), to IMA ADPCM 11.025 kHz mono and
// to MPEG Layer-3, beside the ffmpeg command line converting the same hour to the same format as
// one file, and once per segment file. The pass runs its timer handlers back to back (as fast
// mode does, without the timer's own pauses). Both are counted in CPU time of their whole
// processes; the table at the end gives the ratios. CORVANE_BENCH_SECONDS sets the audio
// (default 3600), cut into 60 segments.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/peer.h"
#include "common/Corvane_API.h"
#include "common/clsAudioFormat.h"
#include "logengine/LogHost.h"
#include "logengine/clsCvLogAudio.h"
#include "platform/lebytes.h"
#include "platform/memorypolicy.h"
#include "platform/waveformat.h"
#include "purgel/HourFiles.h"
#include "purgel/frmProcessLogs.h"

namespace {

using namespace corvane;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kRate = 44100;
constexpr uint16_t kChannels = 2;
constexpr int kSegments = 60;
constexpr int32_t kDay = 37000;  // long past: every hour is due for archiving
constexpr int16_t kHour = 10;

// An archive format of the comparison.
struct Target {
    const char* name;
    uint32_t rate;
    uint16_t channels;
    uint16_t tag;
};
constexpr Target kTargets[] = {
    {"IMA ADPCM 11.025 kHz mono", 11025, 1, platform::wavetag::ImaAdpcm},
    {"MPEG Layer-3 22.05 kHz mono", 22050, 1, platform::wavetag::MpegLayer3}};

struct Shared {
    QTemporaryDir root;
    std::vector<std::string> names;  // the segment files of the hour, in the template folder
    std::string wholeHour;           // the same hour as one file
    int seconds = 3600;
    std::map<int, bench::Comparison> perFile;  // by target: the pass and ffmpeg once per file
    std::map<int, double> oneFile;             // by target: ffmpeg on the hour as one file
};

Shared& S() {
    static Shared s;
    return s;
}

std::string Under(const std::string& relative) {
    return S().root.filePath(QString::fromStdString(relative)).toStdString();
}

struct Owner : clsCvLogAudioEvents {
    void GetBufferReturnMultiple(int16_t& m) override { m = 4; }
};

// One segment of programme-like PCM written by the system's own segment writer.
void WriteSegment(const std::string& path, int seconds, uint64_t& frame) {
    Owner owner;
    clsCvLogAudio writer(&owner);
    writer.setdBufLenSecs(2);
    const Bytes pcm = platform::Pcm16Format(kRate, kChannels).Bytes();
    writer.setRecordFormatSize(static_cast<int32_t>(pcm.size()));
    writer.SetRecordFormat(pcm);
    writer.setWriteFormatSize(static_cast<int32_t>(pcm.size()));
    writer.SetWriteFormat(pcm);
    writer.OpenAudioFile(path, 1);
    Bytes piece(kRate * 4 * 2);
    for (int s = 0; s < seconds; s += 2) {
        const size_t frames = std::min<size_t>(kRate * 2, static_cast<size_t>(seconds - s) * kRate);
        for (size_t i = 0; i < frames; ++i, ++frame) {
            const double t = static_cast<double>(frame) / kRate;
            const double v = 0.3 * std::sin(2 * M_PI * 440 * t) +
                             0.2 * std::sin(2 * M_PI * (200 + 50 * std::sin(t)) * t);
            const auto sample = static_cast<int16_t>(std::lround(v * 32767));
            platform::PutLE16(&piece[4 * i], static_cast<uint16_t>(sample));
            platform::PutLE16(&piece[4 * i + 2], static_cast<uint16_t>(-sample));
        }
        writer.WriteAudioData(std::span<const uint8_t>(piece).first(frames * 4));
    }
    writer.CloseAudioFile();
}

void MakeTemplateHour() {
    S().seconds = bench::BenchSeconds(3600, kSegments);
    fs::create_directories(Under("template"));
    uint64_t frame = 0;
    for (int seg = 1; seg <= kSegments; ++seg) {
        const std::string name =
            LogFileBaseName(kDay, kHour, static_cast<int16_t>(seg), false) + ".WAV";
        WriteSegment(Under("template/" + name), S().seconds / kSegments, frame);
        S().names.push_back(name);
    }
    uint64_t again = 0;
    S().wholeHour = Under("hour.wav");
    WriteSegment(S().wholeHour, S().seconds / kSegments * kSegments, again);
}

// The whole format block of a log's format file.
Bytes FormatBlock(uint32_t rate, uint16_t channels, uint16_t tag) {
    clsAudioFormat format;
    format.BuildFormat(static_cast<int32_t>(rate), static_cast<int16_t>(channels), tag);
    return Bytes(format.Block().begin(), format.Block().end());
}

Bytes TargetFormat(const Target& target) {
    return FormatBlock(target.rate, target.channels, target.tag);
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// `logs` log folders, each with the template hour (hard links: the pass renames its archive
// copies over its own names only), the archive format and an event file that makes the hour due
// for archiving.
std::string PrepareLogs(int logs, const Bytes& archive) {
    fs::remove_all(Under("logs"));
    const std::string ini = Under("settings/halvard.ini");
    std::ofstream settings(ini, std::ios::trunc);
    settings << "[General]\r\nLogCount=" << logs << "\r\n";
    const std::string hour = LogFileBaseName(kDay, kHour, 1, false);
    for (int n = 1; n <= logs; ++n) {
        const std::string folder = Under("logs/Logger" + std::to_string(n));
        const std::string day = folder + "/AUDIO/" + std::to_string(kDay);
        fs::create_directories(day);
        fs::create_directories(folder + "/DATA/DAB");
        for (const std::string& name : S().names) {
            fs::create_hard_link(Under("template/" + name), day + "/" + name);
        }
        WriteBytes(folder + "/Corvane0.fmt", FormatBlock(kRate, kChannels, platform::wavetag::PCM));
        WriteBytes(folder + "/Corvane1.fmt", archive);
        std::ofstream event(folder + "/DATA/" + hour + ".INF");
        event << "[Actiondates]\r\nArchiveAudioAt=" << LogFileBaseName(kDay, kHour + 1, 1, false)
              << "\r\nDeleteAudioAt=9999923AA\r\nDeleteDataAt=9999923AA\r\n[Segments]\r\nnumSegs="
              << kSegments << "\r\n";
        settings << "[Log" << n << "]\r\nLogPath=" << folder << "\r\nEnabled=1\r\n";
    }
    return ini;
}

// Runs one pass with the handlers back to back; the archiving ticks it took.
int RunPass(const std::string& ini) {
    frmProcessLogs form;
    frmProcessLogs::StartOptions options;
    options.commandLine = ini;
    options.programFolder = Under("no-instances");
    form.Form_Load(options);
    int ticks = 0;
    while (!form.WaitTimer()->isActive() && !form.Unloaded()) {
        if (form.PrepareListsTimer()->isActive()) {
            form.tmrPrepareLists_Timer();
        } else if (form.ProcessTimer()->isActive()) {
            form.tmrProcess_Timer();
            ++ticks;
        }
    }
    form.Unload();
    return ticks;
}

// The share of the segment files in the archive format (the same work in both runs); `folderOf`
// gives the folder of log n's files.
template <typename FolderOf>
double ArchivedShare(int logs, const Target& target, FolderOf folderOf) {
    int archived = 0;
    for (int n = 1; n <= logs; ++n) {
        for (const std::string& name : S().names) {
            platform::WaveFormatEx format;
            int32_t size = 0;
            const std::string path = folderOf(n) + "/" + name;
            if (ReadWaveFileInfo(path, format, size) == 0 && format.wFormatTag == target.tag &&
                format.nSamplesPerSec == target.rate && format.nChannels == target.channels) {
                ++archived;
            }
        }
    }
    return static_cast<double>(archived) / (kSegments * logs);
}

// ffmpeg's arguments converting `in` to the archive format into `out`, block size and bit rate
// as the format block gives them.
std::vector<std::string> FfmpegConversion(const Bytes& archive, const std::string& in,
                                          const std::string& out) {
    const platform::WaveFormatEx f = platform::WaveFormatEx::Read(archive);
    std::vector<std::string> args = bench::FfmpegArgs();
    args.insert(args.end(), {"-i", in, "-ar", std::to_string(f.nSamplesPerSec), "-ac",
                             std::to_string(f.nChannels)});
    if (f.wFormatTag == platform::wavetag::ImaAdpcm) {
        args.insert(args.end(),
                    {"-c:a", "adpcm_ima_wav", "-block_size", std::to_string(f.nBlockAlign)});
    } else {
        args.insert(args.end(), {"-c:a", "libmp3lame", "-b:a",
                                 std::to_string(f.nAvgBytesPerSec * 8 / 1000) + "k"});
    }
    args.push_back(out);
    return args;
}

void BM_ArchivePass(benchmark::State& state) {
    const Target& target = kTargets[state.range(0)];
    const Bytes archive = TargetFormat(target);
    int ticks = 0;
    double cpu = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string ini = PrepareLogs(1, archive);
        state.ResumeTiming();
        const double before = bench::ProcessCpuSeconds();
        ticks = RunPass(ini);
        cpu = bench::ProcessCpuSeconds() - before;
    }
    bench::Comparison& row = S().perFile[static_cast<int>(state.range(0))];
    row.what = target.name;
    row.ours = cpu;
    state.counters["ticks"] = ticks;
    state.counters["archived"] = ArchivedShare(1, target, [](int n) {
        return Under("logs/Logger" + std::to_string(n) + "/AUDIO/" + std::to_string(kDay));
    });
}

void BM_FfmpegPerFile(benchmark::State& state) {
    const Target& target = kTargets[state.range(0)];
    const Bytes archive = TargetFormat(target);
    double cpu = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(Under("ffmpeg"));
        fs::create_directories(Under("ffmpeg/Logger1"));
        state.ResumeTiming();
        cpu = 0.0;
        for (const std::string& name : S().names) {
            const double used = bench::RunPeer(FfmpegConversion(archive, Under("template/" + name),
                                                                Under("ffmpeg/Logger1/" + name)));
            if (used < 0) {
                state.SkipWithError("ffmpeg failed");
                return;
            }
            cpu += used;
        }
    }
    S().perFile[static_cast<int>(state.range(0))].peer = cpu;
    state.counters["archived"] =
        ArchivedShare(1, target, [](int n) { return Under("ffmpeg/Logger" + std::to_string(n)); });
}

void BM_FfmpegOneFile(benchmark::State& state) {
    const Target& target = kTargets[state.range(0)];
    double cpu = 0.0;
    for (auto _ : state) {
        cpu = bench::RunPeer(
            FfmpegConversion(TargetFormat(target), S().wholeHour, Under("hour-archive.wav")));
    }
    if (cpu < 0) {
        state.SkipWithError("ffmpeg failed");
        return;
    }
    S().oneFile[static_cast<int>(state.range(0))] = cpu;
}

// Each archive format, one pass each.
void Targets(benchmark::internal::Benchmark* b) {
    b->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_ArchivePass)->Apply(Targets);
BENCHMARK(BM_FfmpegPerFile)->Apply(Targets);
BENCHMARK(BM_FfmpegOneFile)->Apply(Targets);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // Private settings, trace and runtime folders: the bench talks to no running server.
    const std::string base = S().root.path().toStdString();
    fs::create_directories(base + "/settings");
    fs::create_directories(base + "/run");
    fs::permissions(base + "/run", fs::perms::owner_all);
    fs::create_directories(base + "/no-instances");
    setenv("CORVANE_SETTINGS_DIR", (base + "/settings").c_str(), 1);
    setenv("CORVANE_TRACE_DIR", (base + "/trace").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (base + "/run").c_str(), 1);
    QApplication app(argc, argv);
    // The heap policy of the programs themselves.
    corvane::platform::ReturnLargeBuffersToSystem();
    ProcessorLogHost host;
    InstallLogHost(&host);
    benchmark::Initialize(&argc, argv);
    MakeTemplateHour();
    std::printf("%d s of %u Hz stereo PCM in %d segments\n", S().seconds, kRate, kSegments);
    benchmark::RunSpecifiedBenchmarks();
    std::vector<bench::Comparison> rows;
    for (const auto& [target, row] : S().perFile) {
        rows.push_back({row.what + ", ffmpeg once per file", row.ours, row.peer});
        if (S().oneFile.count(target) != 0) {
            rows.push_back({row.what + ", ffmpeg on one file", row.ours, S().oneFile[target]});
        }
    }
    bench::PrintComparisons("Archive pass against ffmpeg", rows, S().seconds);
    benchmark::Shutdown();
    InstallLogHost(nullptr);
    return 0;
}
