// Due dates of a recorded hour: the log's keep periods, the weekly override file and the hour
// file's storage override; and the action file's contents.
#include <gtest/gtest.h>

#include <QDir>

#include "common/Corvane_API.h"
#include "logengine/ActionFile.h"
#include "platform/appinfo.h"
#include "platform/clock.h"
#include "tests/logengine/segmentfixture.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

// 3 January 2024 is a Wednesday.
const int32_t kWednesday = platform::DaySerialFromCivil(2024, 1, 3);

using test::At;

// Turns a position into its file base name, which starts with the day number and the two-digit
// hour. It names the hour file and lets a position be compared as text.
std::string Base(const clsLogInfo& info) {
    return LogInfoToBaseName(info, false);
}

// The key is the weekday digit followed by the two-digit hour: Wednesday at 10 gives "310" and
// Sunday, six days after Monday, at 23 gives "723".
TEST(WeeklyKey, WeekdayDigitStartsOnMonday) {
    const int32_t monday = platform::DaySerialFromCivil(2024, 1, 1);
    EXPECT_EQ(WeeklyOverrideKey(At(monday, 0, 1)), "100");
    EXPECT_EQ(WeeklyOverrideKey(At(kWednesday, 10, 1)), "310");
    EXPECT_EQ(WeeklyOverrideKey(At(monday + 6, 23, 1)), "723");
}

// Each test asks for the due dates of the same recording, Wednesday's hour 10, in a log folder of
// its own. Weekly and Storage write the overrides that apply to it, and the callback given to the
// calculation supplies the log's own hours.
class DueDates : public testing::Test {
  protected:
    test::TempDir log;

    // Writes the file anew with a single entry, so a second call replaces the first override and
    // does not add to it.
    void Weekly(const std::string& section, const std::string& line) {
        test::WriteFile(WeeklyOverridePath(log.path()), "[" + section + "]\r\n" + line + "\r\n");
    }
    void Storage(const std::string& line) {
        // The file is named with 1 as the last value of At while Delete and Archive ask with 3, so
        // the override has to be found whatever that value is.
        test::WriteFile(log.file("DATA/") + Base(At(kWednesday, 10, 1)) + ".INF",
                        "[StorageOverride]\r\n" + line + "\r\n");
    }
    clsLogInfo Delete(int32_t logHours) {
        return DeletePosition(log.path(), At(kWednesday, 10, 3), [=] { return logHours; });
    }
    clsLogInfo Archive(int32_t logHours) {
        return ArchivePosition(log.path(), At(kWednesday, 10, 3), [=] { return logHours; });
    }
    // Storage writes straight into DATA, so the folder must exist before a test body runs.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(QString::fromStdString(log.file("DATA")))); }
};

TEST_F(DueDates, LogHoursCountFromTheEndOfTheRecordingHour) {
    // Hour 10 ends at 11:00, so 24 hours lead to Thursday 11:00, 0 hours to 11:00 the same day,
    // and 1008 hours are 42 days.
    EXPECT_EQ(Delete(24), At(kWednesday + 1, 11, 1));
    EXPECT_EQ(Archive(0), At(kWednesday, 11, 1));
    EXPECT_EQ(Delete(1008), At(kWednesday + 42, 11, 1));
}

TEST_F(DueDates, WeeklyDeleteValues) {
    struct Case {
        const char* value;
        clsLogInfo due;
    };
    // The value plus one hour is counted from the start of the recording hour. Halves round to the
    // even number, so 1.5 makes 2.5 and then 2, and 2.5 makes 3.5 and then 4. With -1 the sum is
    // 0, the hour itself; -5 gives -4, too early to be used.
    const Case cases[] = {
        {"48", At(kWednesday + 2, 11, 1)},  // two days after the hour's end
        {"05", At(kWednesday, 16, 1)},      // two characters: five hours after the end
        {"5", At(kWednesday + 1, 11, 1)},   // one character counts as absent: the log's 24
        {"12h", At(kWednesday, 23, 1)},     // the leading number
        {"1.5", At(kWednesday, 12, 1)},     // 2.5 hours round to 2
        {"2.5", At(kWednesday, 14, 1)},     // 3.5 hours round to 4
        {"-1", At(kWednesday, 10, 1)},      // the recording hour itself
        {"-5", At(kWednesday + 1, 11, 1)},  // before the recording: the log's own hours
    };
    for (const Case& c : cases) {
        Weekly("OverrideDeleteAudioHours", std::string("310=") + c.value);
        EXPECT_EQ(Delete(24), c.due) << c.value;
    }
}

TEST_F(DueDates, WeeklyKeyOfAnotherHourDoesNotApply) {
    // The key is for hour 11 of Wednesday, while the recording looks for "310".
    Weekly("OverrideDeleteAudioHours", "311=48");
    EXPECT_EQ(Delete(24), At(kWednesday + 1, 11, 1));
}

TEST_F(DueDates, WeeklyArchiveValues) {
    struct Case {
        const char* value;
        clsLogInfo due;
    };
    // The differences from the delete values are that "5" is accepted with one character and that
    // "0" is passed over: hour 10 ends at 11:00, and the log's 2 hours lead to 13:00.
    const Case cases[] = {
        {"0", At(kWednesday, 13, 1)},   // zero counts as absent: the log's 2 hours
        {"5", At(kWednesday, 16, 1)},   // one character is enough for an archive value
        {"-1", At(kWednesday, 10, 1)},  // recorded in the archive format
    };
    for (const Case& c : cases) {
        Weekly("OverrideArchiveAudioHours", std::string("310=") + c.value);
        EXPECT_EQ(Archive(2), c.due) << c.value;
    }
}

TEST_F(DueDates, StorageOverrideWinsOverWeeklyAndLogHours) {
    Weekly("OverrideDeleteAudioHours", "310=48");
    Storage("DeleteAudioAt=4500214AA");
    EXPECT_EQ(Delete(24), At(45002, 14, 1));
    Storage("DeleteAudioAt=4500214");
    EXPECT_EQ(Base(Delete(24)), "4500214??");
    Storage("DeleteAudioAt=7");  // shorter than two characters: not an override
    // The weekly 48 is still in its file, so it takes over again and the log's 24 is not used.
    EXPECT_EQ(Delete(24), At(kWednesday + 2, 11, 1));
    Storage("ArchiveAudioAt=4500309AA");
    EXPECT_EQ(Archive(2), At(45003, 9, 1));
}

TEST_F(DueDates, LogHoursAreAskedOnlyWhenNoOverrideApplies) {
    int asked = 0;
    Weekly("OverrideDeleteAudioHours", "310=48");
    // The callback counts its calls. The weekly entry settles the delete date, so the log is not
    // asked; no archive entry exists, so the archive date needs it exactly once.
    DeletePosition(log.path(), At(kWednesday, 10, 3), [&] { return ++asked; });
    EXPECT_EQ(asked, 0);
    ArchivePosition(log.path(), At(kWednesday, 10, 3), [&] { return ++asked; });
    EXPECT_EQ(asked, 1);
}

TEST(ActionFileWrite, KeysInOrderInANewFileAndMissingDataFolderCreated) {
    test::TempDir log;
    const std::string path = ActionFilePath(log.path(), "4500010AA");
    // The values are the archive date, the delete date and the number of segments. The delete date
    // is written twice, for audio and for data.
    ASSERT_TRUE(WriteActionFile(path, {"4500014AA", "4500111AA", 4}));
    const platform::AppInfo& app = platform::App();
    // Taken from the running program, so the expected text follows a change of version.
    const std::string version = std::to_string(app.major) + "." + std::to_string(app.minor);
    EXPECT_EQ(test::ReadFile(path), "[General]\r\nVersion=" + version +
                                        "\r\n\r\n[Actiondates]\r\nArchiveAudioAt=4500014AA\r\n"
                                        "DeleteAudioAt=4500111AA\r\nDeleteDataAt=4500111AA\r\n"
                                        "\r\n[Segments]\r\nnumSegs=4\r\n");
}

TEST(ActionFileWrite, ALaterCloseReplacesValuesAndKeepsOtherKeys) {
    test::TempDir log;
    const std::string path = ActionFilePath(log.path(), "4500010AA");
    ASSERT_TRUE(WriteActionFile(path, {"4500014AA", "4500111AA", 4}));
    // Adds a section that WriteActionFile does not write itself. The second write must leave it in
    // place.
    test::WriteFile(path,
                    test::ReadFile(path) + "[StorageOverride]\r\nDeleteAudioAt=4500214AA\r\n");
    ASSERT_TRUE(WriteActionFile(path, {"-1", "4500214AA", 60}));
    const std::string text = test::ReadFile(path);
    EXPECT_NE(text.find("ArchiveAudioAt=-1\r\n"), std::string::npos);
    EXPECT_NE(text.find("DeleteDataAt=4500214AA\r\n"), std::string::npos);
    EXPECT_NE(text.find("numSegs=60\r\n"), std::string::npos);
    EXPECT_NE(text.find("[StorageOverride]\r\nDeleteAudioAt=4500214AA\r\n"), std::string::npos);
    // The first archive date appears nowhere in the text, so the old entry was replaced and not
    // left beside the new one.
    EXPECT_EQ(text.find("4500014AA"), std::string::npos);
}

TEST(ActionFileWrite, AFolderThatCannotBeMadeIsAFailure) {
    test::TempDir log;
    // With a plain file called DATA in the way the folder cannot be created, and the write reports
    // this by returning false.
    test::WriteFile(log.file("DATA"), "a file where the folder should be");
    EXPECT_FALSE(WriteActionFile(ActionFilePath(log.path(), "4500010AA"), {"-1", "x", 1}));
}

}  // namespace
}  // namespace corvane
