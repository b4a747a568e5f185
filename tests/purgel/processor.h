// The log processor's window under test: a settings folder with the server settings file, a test
// clock, a stand-in server window that records what it is sent, and drivers for the timers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/copydata.h"
#include "purgel/frmProcessLogs.h"
#include "tests/purgel/logfixture.h"
#include "tests/support/testsupport.h"

namespace corvane::test {

// Day 37123 at hh:mm:ss.
inline double At(int hour, int minute, int second = 0) {
    return hour * 3600.0 + minute * 60.0 + second;
}
inline constexpr int32_t kToday = 37123;

class Processor : public ::testing::Test {
  protected:
    Processor();
    ~Processor() override;

    // halvard.ini in the settings folder: LogCount and [Log<n>] of each folder ("" = disabled).
    void WriteServerIni(const std::vector<std::string>& logFolders);
    std::string ServerIni() const { return settings.file("halvard.ini"); }
    void SetStartMinute(const std::string& minute);

    // A window loaded with this command line (the server settings file by default).
    std::unique_ptr<frmProcessLogs> Start(const std::string& commandLine);
    std::unique_ptr<frmProcessLogs> Start() { return Start(ServerIni()); }

    // Runs the current log's lists, deletions and archive run, tick by tick.
    void RunLog(frmProcessLogs& form);
    // Runs every log until the pass is over (the wait timer runs).
    void RunPass(frmProcessLogs& form);

    // The texts of the server-log lines written in the current hour, without date and time.
    std::vector<std::string> ServerLogLines(const LogFolder& log) const;

    ScopedSettingsFolder settings;
    platform::TestClock clock{kToday, At(10, 50)};
    std::vector<std::string> sent;  // what reached the server window
    TempDir programFolder;          // where no other instance runs
    std::unique_ptr<platform::CopyDataEndpoint> server;
};

// The entries of the window's list box `name`.
std::vector<std::string> ListEntries(const frmProcessLogs& form, const char* name);
double BarValue(const frmProcessLogs& form, const char* name);
std::string LabelText(const frmProcessLogs& form, const char* name);

}  // namespace corvane::test
