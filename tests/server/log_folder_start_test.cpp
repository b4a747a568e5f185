// Two logs given one folder, or one folder inside or around another: the log that starts first
// records alone, the other is not started, and the error window and the recording log's server
// log say which log holds the folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "server/frmHalvard.h"
#include "tests/server/logwindowtest.h"

namespace corvane {
namespace {

using test::LogWindowTest;
using test::ServerLogLines;

// The segment files named by the "Started Audio" lines of a folder's server logs, in order.
std::vector<std::string> StartedSegments(const std::string& logFolder) {
    std::vector<std::string> started;
    for (const std::string& line : ServerLogLines(logFolder)) {
        const size_t at = line.find("Started Audio:  ");
        if (at != std::string::npos) {
            started.push_back(line.substr(at + 16));
        }
    }
    return started;
}

size_t LinesWith(const std::vector<std::string>& lines, const std::string& part) {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& line) {
        return line.find(part) != std::string::npos;
    }));
}

class LogFolderStart : public LogWindowTest {
  protected:
    // Two logs that start with the server: the first on device 1 in its own folder, the second
    // on `device` in `second`.
    void LoadTwoLogs(const std::string& second, int device = 1) {
        WriteIni("[General]\r\nLogCount=2\r\n" + LogSection(1, 1, true, true) +
                 "[Log2]\r\nLogPath=" + second + "\r\nSoundCardDevNum=" + std::to_string(device) +
                 "\r\nEnabled=1\r\nAutostart=1\r\n");
        LoadMain();
    }
};

TEST_F(LogFolderStart, ALogWhoseFolderOverlapsARecordingLogsIsNotStarted) {
    const struct {
        const char* what;
        std::string second;
        bool ownServerLog;
    } cases[] = {
        {"the same folder", LogFolder(1), false},
        {"spelled otherwise", LogFolder(1) + "/", false},
        {"inside it", LogFolder(1) + "/DATA/Inner", true},
        {"around it", logs.path(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(LogFolder(1));
        LoadTwoLogs(c.second);
        clsLog& first = *MainWindow().GetLog(1);
        clsLog& second = *MainWindow().GetLog(2);
        ASSERT_TRUE(first.Stream().Running);
        EXPECT_FALSE(second.Stream().Running);
        const std::string refusal = "The log folder " + second.logPath() + " of log 2 (" +
                                    second.Name() + ") is the folder of log 1 (" + first.Name() +
                                    ") (" + LogFolder(1) +
                                    "), or lies inside or around it: this log is not started";
        EXPECT_TRUE(ErrorShown(refusal)) << ErrorText();
        EXPECT_EQ(LinesWith(ServerLogLines(LogFolder(1)), refusal), 1u);

        // Refused again by the operator's start; the recording log goes on.
        MainWindow().GetLogControl(2)->cmdStart_Click();
        EXPECT_FALSE(second.Stream().Running);
        RunTo(10 * 3600.0 + 190, {MainWindow().GetLogControl(1), MainWindow().GetLogControl(2)});
        ASSERT_TRUE(first.Stream().Running);
        // One "Started Audio" line for each segment of the log that records, none of the other.
        const std::vector<std::string> started = StartedSegments(LogFolder(1));
        EXPECT_EQ(started.size(), 3u);
        for (const std::string& segment : started) {
            EXPECT_EQ(std::count(started.begin(), started.end(), segment), 1) << segment;
        }
        if (c.ownServerLog) {
            EXPECT_TRUE(StartedSegments(c.second).empty());
        }
        // Once the folder is free, the other log starts.
        first.StopLogging();
        MainWindow().GetLogControl(2)->cmdStart_Click();
        EXPECT_TRUE(second.Stream().Running);
        second.StopLogging();
        UnloadMainWindow();
        clock.Set(40000, 10 * 3600.0);
    }
}

TEST_F(LogFolderStart, TheRefusalComesBeforeAnyOtherFaultOfTheLog) {
    // A log without a device in the recording log's folder: its failed start would be told in
    // that folder's server log, as if the recording log had not started.
    LoadTwoLogs(LogFolder(1), 0);
    ASSERT_TRUE(MainWindow().GetLog(1)->Stream().Running);
    EXPECT_FALSE(MainWindow().GetLog(2)->Stream().Running);
    const std::vector<std::string> lines = ServerLogLines(LogFolder(1));
    EXPECT_EQ(LinesWith(lines, "could not start"), 0u);
    EXPECT_EQ(LinesWith(lines, "this log is not started"), 1u);
    EXPECT_TRUE(ErrorShown("this log is not started")) << ErrorText();
}

}  // namespace
}  // namespace corvane
