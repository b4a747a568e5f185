// A recording log on a test clock: a log folder in a temporary folder, synthetic hand-overs of
// 16-bit PCM whose every sample can be told apart, and a driver that runs the one-second timer
// and the hand-overs second by second as the server would.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/Corvane_API.h"
#include "logengine/clsLog.h"
#include "logevents.h"
#include "logtest.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/waveformat.h"
#include "segmentfixture.h"
#include "tests/support/audiosignals.h"
#include "tests/support/testsupport.h"

namespace corvane::test {

inline constexpr int32_t kDay = 45000;

inline double DayTime(int hour, int minute, double second) {
    return hour * 3600.0 + minute * 60.0 + second;
}

// Interleaved 16-bit samples: frame f holds f on the left and ~f on the right (both wrapping),
// so that a lost, doubled or shifted frame, or a swapped channel, shows.
inline std::vector<uint8_t> Frames(uint64_t first, size_t frames, int channels) {
    std::vector<uint8_t> out(frames * static_cast<size_t>(channels) * 2);
    for (size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const auto v = static_cast<uint16_t>(c == 0 ? first + i : ~(first + i));
            const size_t at = (i * static_cast<size_t>(channels) + static_cast<size_t>(c)) * 2;
            out[at] = static_cast<uint8_t>(v & 0xFF);
            out[at + 1] = static_cast<uint8_t>(v >> 8);
        }
    }
    return out;
}

// Names of the entries of a folder, sorted; empty when it does not exist.
inline std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// The texts of a server log file, without their date and time.
inline std::vector<std::string> ServerLogTexts(const std::string& path) {
    std::vector<std::string> texts;
    for (const std::string& line : Lines(ReadFile(path))) {
        // "<date> hh:mm:ss <text>": the text follows the blank after the time.
        const size_t colon = line.find(':');
        texts.push_back(colon == std::string::npos ? line : line.substr(colon + 7));
    }
    return texts;
}

class EngineFixture : public ::testing::Test {
  protected:
    ScopedSettingsFolder settings;
    RecordingLogHost host;
    FakeHardwareLines lines;
    platform::TestClock clock{kDay, DayTime(10, 58, 30)};
    MsgBoxRecorder boxes;
    TempDir root;
    RecordingLogOwner owner;
    std::string logPath;
    std::unique_ptr<clsLog> log;

    int rate = 8000;
    int channels = 2;
    double handOverSecs = 2.0;
    uint64_t nextFrame = 0;  // the first frame of the next hand-over
    std::vector<uint8_t> lastHandOver;
    int handOvers = 0;

    void SetUp() override { NewLog("Logger1"); }

    // A new log, stopped, in a new folder of that name under the temporary folder.
    void NewLog(const std::string& folder) {
        if (log) {
            log->StopLogging();
        }
        logPath = root.file(folder);
        ASSERT_TRUE(sysSetupDirectories(logPath, ""));
        owner = RecordingLogOwner{};
        nextFrame = 0;
        log = std::make_unique<clsLog>();
        log->SetEvents(&owner);
        log->setlogPath(logPath);
        log->Stream().setSoundCardDevNum(1);
        log->AudioSettings(0).BuildFormat(rate, static_cast<int16_t>(channels), 1);
        UseCapture(rate, channels);
    }

    void UseCapture(int captureRate, int captureChannels) {
        rate = captureRate;
        channels = captureChannels;
        owner.recordFormat =
            platform::Pcm16Format(static_cast<uint32_t>(rate), static_cast<uint16_t>(channels))
                .Bytes();
        owner.bufferLength = HandOverBytes();
        owner.bufferSecs = handOverSecs;
    }

    int32_t HandOverBytes() const {
        return static_cast<int32_t>(handOverSecs * rate) * channels * 2;
    }
    size_t HandOverFrames() const { return static_cast<size_t>(handOverSecs * rate); }

    // One hand-over of the next frames of the input, at the clock's present time.
    void HandOver() {
        lastHandOver = Frames(nextFrame, HandOverFrames(), channels);
        nextFrame += HandOverFrames();
        ++handOvers;
        std::vector<uint8_t> copy = lastHandOver;  // the server's distribution buffer
        log->BufferReceived(copy.data(), static_cast<int32_t>(copy.size()));
    }

    // From the clock's time to `until` (seconds of the day on `day`), second by second: the timer
    // ticks every second, a hand-over arrives every handOverSecs seconds counted from `phase`.
    // `each` runs at every second before the timer.
    void RunTo(int32_t day, double until, double phase,
               const std::function<void(double)>& each = {}) {
        for (;;) {
            const platform::ClockReading now = platform::Now();
            if (now.day > day || (now.day == day && now.seconds >= until)) {
                return;
            }
            clock.Advance(1.0);
            const platform::ClockReading t = platform::Now();
            if (each) {
                each(t.seconds);
            }
            log->tmrServerActive_Timer();
            const double sincePhase = (t.day - kDay) * 86400.0 + t.seconds - phase;
            if (static_cast<int64_t>(sincePhase) % static_cast<int64_t>(handOverSecs) == 0) {
                HandOver();
            }
        }
    }

    std::string AudioFolder(int32_t day) const { return logPath + "/AUDIO/" + std::to_string(day); }
    std::string DataFile(const std::string& name) const { return logPath + "/DATA/" + name; }
};

}  // namespace corvane::test
