// A recording log over hour files it did not write: override values that do not fit count as
// absent for their key alone, a marks file too long to count takes no further marks and is kept,
// and the log starts and records all the same, naming each value it passed over once.
#include <gtest/gtest.h>

#include <algorithm>

#include "enginefixture.h"
#include "logengine/ActionFile.h"
#include "logengine/PassedOverValues.h"
#include "logengine/clsCvEvent.h"
#include "platform/profile.h"

namespace corvane {
namespace {

using test::DayTime;
using test::kDay;

class DueValues : public test::EngineFixture {
  protected:
    // 30-second segments from 10:59:00 on, so that hour 10 is computed twice before 11:00.
    void StartAt1058() {
        log->setNumLogSegmentsPerHour(120);
        log->setDeleteHours(24);
        log->setArchiveHours(2);
        log->SilenceDetect = false;
        clock.Set(kDay, DayTime(10, 58, 30));
        ASSERT_TRUE(log->StartLogging());
    }
    void Run(double until) { RunTo(kDay, until, DayTime(10, 58, 30)); }

    std::string Hour10() const { return LogFileBaseName(kDay, 10, 1, false); }
    std::string Action(const std::string& key) const {
        return platform::GetPrivateProfileString("Actiondates", key, "<none>",
                                                 ActionFilePath(logPath, Hour10()));
    }
    // The server-log texts of hours 10 and 11.
    std::vector<std::string> ServerLog() const {
        std::vector<std::string> texts;
        for (int16_t hour : {10, 11}) {
            for (const std::string& text :
                 test::ServerLogTexts(DataFile(LogFileBaseName(kDay, hour, 1, false) + ".LOG"))) {
                texts.push_back(text);
            }
        }
        return texts;
    }
    long Count(const std::string& text) const {
        const std::vector<std::string> texts = ServerLog();
        return std::count(texts.begin(), texts.end(), text);
    }
};

TEST_F(DueValues, AnOverrideThatDoesNotFitCountsAsAbsentForItsKeyAlone) {
    const std::string key = WeeklyOverrideKey(test::At(kDay, 10, 1));
    // The log's own hours: delete 24 and archive 2 after the end of hour 10.
    const std::string ownDelete = LogFileBaseName(kDay + 1, 11, 1, false);
    const std::string ownArchive = LogFileBaseName(kDay, 13, 1, false);
    struct Case {
        std::string weekly;   // WEEKLY.INF
        std::string storage;  // the [StorageOverride] line of hour 10's file, or ""
        std::string deleteAt;
        std::string archiveAt;
        std::string passedOver;  // "[Section] Key" of WEEKLY.INF, or of hour 10's file
        bool inWeekly = true;
    };
    const std::string deleteSection = "[OverrideDeleteAudioHours]\r\n" + key + "=";
    const std::string archiveSection = "[OverrideArchiveAudioHours]\r\n" + key + "=";
    const std::string weeklyDelete = "[OverrideDeleteAudioHours] " + key;
    const std::string weeklyArchive = "[OverrideArchiveAudioHours] " + key;
    const std::string storage = "[StorageOverride] ";
    const Case cases[] = {
        {deleteSection + "1E10", "", ownDelete, ownArchive, weeklyDelete},
        {deleteSection + "99999999999", "", ownDelete, ownArchive, weeklyDelete},
        {deleteSection + "2000000", "", ownDelete, ownArchive, weeklyDelete},  // a day past 99999
        {archiveSection + "1E10", "", ownDelete, ownArchive, weeklyArchive},
        {archiveSection + "99999999999", "", ownDelete, ownArchive, weeklyArchive},
        {"", "DeleteAudioAt=1E308AA", ownDelete, ownArchive, storage + "DeleteAudioAt", false},
        {"", "ArchiveAudioAt=1E10", ownDelete, ownArchive, storage + "ArchiveAudioAt", false},
        // The weekly value of the same key still applies: 48 hours after the end of hour 10.
        {deleteSection + "48", "DeleteAudioAt=1E308AA", LogFileBaseName(kDay + 2, 11, 1, false),
         ownArchive, storage + "DeleteAudioAt", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        NewLog("Logger" + std::to_string(++n));
        test::WriteFile(WeeklyOverridePath(logPath), c.weekly + "\r\n");
        if (!c.storage.empty()) {
            test::WriteFile(ActionFilePath(logPath, Hour10()),
                            "[StorageOverride]\r\n" + c.storage + "\r\n");
        }
        StartAt1058();
        Run(DayTime(11, 0, 30));
        log->StopLogging();
        EXPECT_EQ(Action("DeleteAudioAt"), c.deleteAt) << c.weekly << c.storage;
        EXPECT_EQ(Action("DeleteDataAt"), c.deleteAt) << c.weekly << c.storage;
        EXPECT_EQ(Action("ArchiveAudioAt"), c.archiveAt) << c.weekly << c.storage;
        EXPECT_EQ(Count("Corvane Started"), 1) << c.weekly << c.storage;
        const std::string file =
            c.inWeekly ? WeeklyOverridePath(logPath) : ActionFilePath(logPath, Hour10());
        EXPECT_EQ(Count(PassedOverValueLine(file, c.passedOver)), 1) << c.weekly << c.storage;
        EXPECT_EQ(test::Entries(AudioFolder(kDay)).size(), 3u) << c.weekly << c.storage;
    }
}

TEST_F(DueValues, AMarksFileTooLongToCountIsKeptAndTheLogRecords) {
    const std::string marks = DataFile(Hour10() + ".smk");
    std::string bytes(2 << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7);
    }
    test::WriteFile(marks, bytes);
    StartAt1058();
    Run(DayTime(10, 59, 40));
    EXPECT_EQ(Count("Corvane Started"), 1);
    EXPECT_EQ(Count("Marks file full, no further marks this hour " + Hour10() + ".smk"), 1);
    EXPECT_EQ(log->CurrentRecordEvent().NoSystemMarks, 32767);
    EXPECT_FALSE(log->CurrentRecordEvent().AudioFile().AudioFileName().empty());
    log->StopLogging();
    EXPECT_TRUE(test::ReadFile(marks) == bytes);
}

TEST_F(DueValues, ANewMarkGoesAfterThePartialLastRecordOfADamagedMarksFile) {
    const std::string marks = DataFile(Hour10() + ".smk");
    const std::string bytes(90, 'm');  // one record and 26 bytes of a second
    test::WriteFile(marks, bytes);
    log->setHardwareLines(1, 3, true);
    StartAt1058();
    Run(DayTime(10, 59, 10));
    lines.at(1, 3).state = true;
    host.calls.clear();
    log->ProcessHardware(1, 3);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].substr(0, host.calls[0].find(' ', host.calls[0].find(' ') + 1)),
              "WriteHardwareMark " + marks);
    EXPECT_NE(host.calls[0].find(" 3 1/3 write"), std::string::npos) << host.calls[0];
    log->StopLogging();
}

}  // namespace
}  // namespace corvane
