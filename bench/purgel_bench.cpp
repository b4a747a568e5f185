// Log processor benchmark: one pass archiving one hour of 44.1 kHz stereo PCM segments per log,
// for 1, 4 and 8 logs, to IMA ADPCM 11.025 kHz mono, beside the ffmpeg command line converting
// the same files one by one. The pass runs its timer handlers back to back (as fast mode does,
// without the timer's own pauses); the counters give the archiving ticks, the floor that the
// normal 500 ms pace would put on the pass, and the speed against real time. CORVANE_BENCH_SECONDS
// sets the audio per log (default 3600), cut into 60 segments.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/Corvane_API.h"
#include "logengine/LogHost.h"
#include "logengine/clsCvLogAudio.h"
#include "platform/lebytes.h"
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

struct Shared {
    QTemporaryDir root;
    std::vector<std::string> names;  // the segment files of the hour, in the template folder
    int seconds = 3600;
    std::map<int, double> ours;
    std::map<int, double> ffmpeg;
    std::map<int, int> ticks;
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
    if (const char* text = std::getenv("CORVANE_BENCH_SECONDS")) {
        S().seconds = std::max(kSegments, std::atoi(text));
    }
    fs::create_directories(Under("template"));
    uint64_t frame = 0;
    for (int seg = 1; seg <= kSegments; ++seg) {
        const std::string name =
            LogFileBaseName(kDay, kHour, static_cast<int16_t>(seg), false) + ".WAV";
        WriteSegment(Under("template/" + name), S().seconds / kSegments, frame);
        S().names.push_back(name);
    }
}

// `logs` log folders, each with the template hour (hard links: the pass renames its archive
// copies over its own names only) and an event file that makes the hour due for archiving.
std::string PrepareLogs(int logs) {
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
double ArchivedShare(int logs, FolderOf folderOf) {
    int archived = 0;
    for (int n = 1; n <= logs; ++n) {
        for (const std::string& name : S().names) {
            platform::WaveFormatEx format;
            int32_t size = 0;
            const std::string path = folderOf(n) + "/" + name;
            if (ReadWaveFileInfo(path, format, size) == 0 && format.wFormatTag == 17 &&
                format.nSamplesPerSec == 11025 && format.nChannels == 1) {
                ++archived;
            }
        }
    }
    return static_cast<double>(archived) / (kSegments * logs);
}

void BM_PurgelPass(benchmark::State& state) {
    const int logs = static_cast<int>(state.range(0));
    int ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string ini = PrepareLogs(logs);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        ticks = RunPass(ini);
        S().ours[logs] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    S().ticks[logs] = ticks;
    const double audio = static_cast<double>(logs) * S().seconds;
    state.counters["ticks"] = ticks;
    state.counters["pace_floor_s"] = ticks * 0.5;
    state.counters["x_realtime"] = audio / S().ours[logs];
    state.counters["archived"] = ArchivedShare(logs, [](int n) {
        return Under("logs/Logger" + std::to_string(n) + "/AUDIO/" + std::to_string(kDay));
    });
}

void BM_FfmpegSameFiles(benchmark::State& state) {
    const int logs = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(Under("ffmpeg"));
        for (int n = 1; n <= logs; ++n) {
            fs::create_directories(Under("ffmpeg/Logger" + std::to_string(n)));
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int n = 1; n <= logs; ++n) {
            for (const std::string& name : S().names) {
                QProcess p;
                p.start("/usr/bin/ffmpeg",
                        {"-hide_banner", "-loglevel", "error", "-y", "-i",
                         QString::fromStdString(Under("template/" + name)), "-ar", "11025", "-ac",
                         "1", "-c:a", "adpcm_ima_wav",
                         QString::fromStdString(
                             Under("ffmpeg/Logger" + std::to_string(n) + "/" + name))});
                p.waitForFinished(-1);
            }
        }
        S().ffmpeg[logs] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["x_realtime"] = static_cast<double>(logs) * S().seconds / S().ffmpeg[logs];
    state.counters["archived"] =
        ArchivedShare(logs, [](int n) { return Under("ffmpeg/Logger" + std::to_string(n)); });
}

// 1, 4 and 8 logs, one pass each.
void LogCounts(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_PurgelPass)->Apply(LogCounts);
BENCHMARK(BM_FfmpegSameFiles)->Apply(LogCounts);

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
    ProcessorLogHost host;
    InstallLogHost(&host);
    benchmark::Initialize(&argc, argv);
    MakeTemplateHour();
    std::printf("per log: %d s of %u Hz stereo PCM in %d segments\n", S().seconds, kRate,
                kSegments);
    benchmark::RunSpecifiedBenchmarks();
    std::printf(
        "\nlogs  purgel pass (s)  ffmpeg (s)  purgel/ffmpeg  ticks  500 ms pace floor (s)\n");
    for (const auto& [logs, ours] : S().ours) {
        const double theirs = S().ffmpeg.count(logs) ? S().ffmpeg[logs] : 0.0;
        std::printf("%4d  %15.2f  %10.2f  %13.2f  %5d  %22.1f\n", logs, ours, theirs,
                    theirs > 0 ? ours / theirs : 0.0, S().ticks[logs], S().ticks[logs] * 0.5);
    }
    benchmark::Shutdown();
    InstallLogHost(nullptr);
    return 0;
}
