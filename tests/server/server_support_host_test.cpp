// Tests of the support-file builders' view of the server's logs.
#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "logengine/clsLog.h"
#include "platform/clock.h"
#include "server/ServerSupportHost.h"
#include "tests/support/raised.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

// The segment length is not set here: it follows from the segments per hour as 3600 / perHour, so
// 12 gives 300 seconds and 4 gives 900.
std::unique_ptr<clsLog> MakeLog(int16_t number, const std::string& name, const std::string& path,
                                int16_t perHour) {
    auto log = std::make_unique<clsLog>();
    log->setlogNum(number);
    log->setName(name);
    log->setlogPath(path);
    log->setNumLogSegmentsPerHour(perHour);
    return log;
}

// The host under test takes up to three functions: one listing the open logs, one giving the main
// window and one loading a folder's log settings. The tests swap these to show when each is called
// and what happens when it is null. The fixture owns the logs, and the host sees them only through
// borrowed pointers.
class ServerSupportHostTest : public ::testing::Test {
  protected:
    // Log 3 comes before log 1 and there is no log 2, so a lookup by position instead of by number
    // gives a wrong result.
    ServerSupportHostTest() {
        logs.push_back(MakeLog(3, "Studio B", "/srv/logs/B", 12));
        logs.push_back(MakeLog(1, "Studio A", "/srv/logs/A", 4));
    }
    // The returned function captures the fixture and builds a new vector at each call. Its
    // pointers are valid only while `logs` keeps its entries.
    ServerSupportHost::OpenLogs Open() {
        return [this] {
            std::vector<const clsLog*> out;
            for (const auto& log : logs) {
                out.push_back(log.get());
            }
            return out;
        };
    }
    std::vector<std::unique_ptr<clsLog>> logs;
};

TEST_F(ServerSupportHostTest, LogsAreFoundByTheirNumbers) {
    ServerSupportHost host(Open(), nullptr, nullptr);
    EXPECT_EQ(host.GetLogCount(), 2);
    const std::optional<SupportLogDetails> a = host.GetLog(1);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->Name, "Studio A");
    EXPECT_EQ(a->logPath, "/srv/logs/A");
    EXPECT_EQ(a->NumLogSegmentsPerHour, 4);
    EXPECT_EQ(a->LogSegmentLength, 900);
    const std::optional<SupportLogDetails> b = host.GetLog(3);
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->Name, "Studio B");
    EXPECT_EQ(b->LogSegmentLength, 300);
    // 2 is within the log count but no log has that number. 65539 is 65536 + 3: cut down to 16
    // bits it would become 3 and wrongly find Studio B.
    for (const int32_t missing : {0, 2, 4, -1, 65539}) {
        EXPECT_FALSE(host.GetLog(missing).has_value()) << missing;
    }
}

TEST_F(ServerSupportHostTest, TheListIsAskedAfreshAndGapsAreSkipped) {
    std::vector<const clsLog*> open = {logs[0].get(), nullptr};
    // `open` is captured by reference, so each change to it below shows at the host's next call.
    // The null entry is neither counted nor searched.
    ServerSupportHost host([&] { return open; }, nullptr, nullptr);
    EXPECT_EQ(host.GetLogCount(), 1);
    EXPECT_FALSE(host.GetLog(1).has_value());
    open.push_back(logs[1].get());
    EXPECT_EQ(host.GetLogCount(), 2);
    EXPECT_EQ(host.GetLog(1)->Name, "Studio A");
    open.clear();
    EXPECT_EQ(host.GetLogCount(), 0);

    // Without its functions the host answers with zero, no log and no window instead of raising an
    // error.
    ServerSupportHost none(nullptr, nullptr, nullptr);
    EXPECT_EQ(none.GetLogCount(), 0);
    EXPECT_FALSE(none.GetLog(1).has_value());
    EXPECT_EQ(none.MainWindow(), nullptr);
}

TEST_F(ServerSupportHostTest, TheMainWindowComesFromItsFunction) {
    QWidget window;
    QWidget* current = &window;
    ServerSupportHost host(
        Open(), [&] { return current; }, nullptr);
    EXPECT_EQ(host.MainWindow(), &window);
    current = nullptr;
    EXPECT_EQ(host.MainWindow(), nullptr);
}

// The open log of this folder has 4 segments an hour, but the loader sets 2. From 10:00 to 11:00
// that gives segments AA and AB; with 4 an hour AC, starting at 10:30, would be in the list as
// well.
TEST_F(ServerSupportHostTest, FileListsUseTheGeometryLoadedFromTheFolder) {
    std::vector<std::string> loadedFolders;
    ServerSupportHost host(Open(), nullptr, [&](clsLog& log, const std::string& folder) {
        loadedFolders.push_back(folder);
        log.setNumLogSegmentsPerHour(2);  // what the folder's settings say, not the open log
    });
    // Times are day serials with the hour as a fraction, so 10.0 / 24 is 10:00. The day's serial,
    // 45487, is also the folder name and the start of the file name.
    const double day = platform::DaySerialFromCivil(2024, 7, 14);
    const std::string list =
        host.GetLogFilesForTime("/srv/logs/A", day + 10.0 / 24, day + 11.0 / 24, true, nullptr);
    EXPECT_EQ(loadedFolders, std::vector<std::string>{"/srv/logs/A"});
    EXPECT_NE(list.find("/srv/logs/A/AUDIO/45487/4548710AB.WAV"), std::string::npos);
    EXPECT_EQ(list.find("4548710AC"), std::string::npos);
    // The list has NUL characters inside it, so it must be handled by its length and not as a C
    // string.
    EXPECT_EQ(std::count(list.begin(), list.end(), '\0'), 1 + 5 + 4);
}

TEST_F(ServerSupportHostTest, ErrorsOfLoadingReachTheCaller) {
    ServerSupportHost failing(Open(), nullptr, [](clsLog&, const std::string&) {
        RaiseError(vberr::PathNotFound, "clsLog.LoadFromFile");
    });
    EXPECT_EQ(test::ErrorNumberOf([&] { failing.GetLogFilesForTime("/x", 0, 0, true, nullptr); }),
              vberr::PathNotFound);
    // A null loader is accepted by the constructor and fails only when a file list is asked for.
    ServerSupportHost unwired(Open(), nullptr, nullptr);
    EXPECT_EQ(test::ErrorNumberOf([&] { unwired.GetLogFilesForTime("/x", 0, 0, true, nullptr); }),
              vberr::ObjectNotSet);
}

TEST_F(ServerSupportHostTest, ByDefaultTheLogsOwnSettingsFilesAreRead) {
    test::TempDir folder;
    test::WriteFile(folder.file("Corvane.ini"), "[LogSettings]\r\nSegmentsPerHour=4\r\n");
    // Leaving out the third argument selects the built-in loader, which reads Corvane.ini in the
    // folder; passing nullptr, as above, means no loader.
    ServerSupportHost host(Open(), nullptr);
    const double day = platform::DaySerialFromCivil(2024, 7, 14);
    const auto list = [&] {
        return host.GetLogFilesForTime(folder.path(), day + 10.0 / 24, day + 10.5 / 24, true,
                                       nullptr);
    };
    // Which branch runs depends on whether log settings can be read here, so both outcomes are
    // pinned.
    if (!LogSettingsCanBeRead()) {
        // No list from settings that are not the log's own.
        EXPECT_EQ(test::ErrorNumberOf([&] { list(); }), 438);
        return;
    }
    const std::string files = list();
    // With 15-minute segments AB starts at 10:15, inside the half hour. AC starts at 10:30, where
    // the range ends, and is left out.
    EXPECT_NE(files.find("/AUDIO/45487/4548710AB.WAV"), std::string::npos);
    EXPECT_EQ(files.find("4548710AC"), std::string::npos);
}

}  // namespace
}  // namespace corvane
