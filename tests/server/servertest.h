// The fixture of the server tests: a fresh settings folder (server settings file and registry), a
// program folder of its own, and the server's process-wide values as at program start.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TraceLog.h"
#include "hardware/HardwareAPI.h"
#include "platform/profile.h"
#include "server/ServerSettings.h"
#include "server/StartupValues.h"
#include "tests/support/testsupport.h"

namespace corvane::test {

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
