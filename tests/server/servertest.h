// The fixture of the server tests: a fresh settings folder (server settings file and registry), a
// program folder of its own, and the server's process-wide values as at program start.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TraceLog.h"
#include "hardware/HardwareAPI.h"
#include "platform/profile.h"
#include "platform/wave_fake.h"
#include "server/ServerSettings.h"
#include "server/StartupValues.h"
#include "tests/support/testsupport.h"
#include "tests/support/wavetest.h"

namespace corvane::test {

// Captures one hand-over of `buffers` wave buffers of 441 stereo frames (0.01 s at 44.1 kHz)
// through the fake device opened last, plus the buffer whose arrival hands them over; gives the
// audio of the hand-over. Each buffer is handled, and queued again, before the next one comes.
inline std::vector<uint8_t> CaptureOneHandOver(platform::FakeWaveBackend& wave, size_t buffers) {
    std::vector<uint8_t> handedOver;
    for (size_t i = 0; i <= buffers; ++i) {
        const std::vector<uint8_t> buffer = SequenceAudio(441u * i, 441, 2);
        if (i < buffers) {
            handedOver.insert(handedOver.end(), buffer.begin(), buffer.end());
        }
        EXPECT_TRUE(wave.in()->Fill(buffer));
        EXPECT_TRUE(WaitFor([&] { return wave.in()->Queued() == buffers; }, 5000));
    }
    return handedOver;
}

class ServerTest : public ::testing::Test {
  protected:
    ServerTest() {
        ResetStartupValues();
        ResetServerValues();
        ResetHardwareUnits();
        SetTraceLevel(0);
        SetCommandLine("");
        SetServerProgramFolder(program.path());
    }
    ~ServerTest() override {
        SetServerProgramFolder("");
        SetTraceLevel(0);
        ResetHardwareUnits();
    }

    std::string Ini() const { return ReadFile(settings.file("halvard.ini")); }
    void WriteIni(const std::string& text) const { WriteFile(settings.file("halvard.ini"), text); }
    std::string IniValue(const std::string& section, const std::string& key) const {
        return platform::GetPrivateProfileString(section, key, "<none>", "halvard.ini");
    }
    // A sink that keeps every reported line.
    ProblemSink Keep() {
        return [this](const std::string& line) { problems.push_back(line); };
    }

    ScopedSettingsFolder settings;
    TempDir program;
    std::vector<std::string> problems;
};

}  // namespace corvane::test
