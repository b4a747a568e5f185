// The recording range scan: the earliest and the latest segment file of a log's day folders into
// [AvailableLogs], never during the first segment of a day, and after every prepared segment.
#include <gtest/gtest.h>

#include <filesystem>

#include "enginefixture.h"
#include "logengine/RecordingRange.h"
#include "logfilesfixture.h"
#include "platform/clock.h"

namespace corvane {
namespace {

using Strings = std::vector<std::string>;

// Runs against a fresh set of log files with made-up audio trees; nothing is recorded here, so the
// scan has only folder and file names to go by.
class Range : public test::LogFilesFixture {
  protected:
    // Makes <log>/AUDIO/<entry> for every entry: a name ending in "/" is a folder.
    void Tree(const Strings& entries) {
        for (const std::string& e : entries) {
            const std::string path = folder + "/AUDIO/" + e;
            if (e.back() == '/') {
                std::filesystem::create_directories(path);
            } else {
                // The files are empty, so what the scan finds rests on names alone, not on any
                // audio or header.
                test::Put(path, "");
            }
        }
    }
    std::string Key(const char* key) const {
        return platform::GetPrivateProfileString("AvailableLogs", key, "<none>", Ini());
    }
};

TEST_F(Range, EarliestAndLatestSegmentFiles) {
    struct Case {
        const char* name;
        Strings tree;
        // Base names without extension; an empty string means the scan found none.
        std::string first, last;
    };
    // Every case is scanned as of day 46001, so a file in 46002 must not become the last. Trees
    // list names out of order on purpose: the letter pairs count like base 26, AZ being 25 and BA
    // 26, so 4600001AZ is the first and 4600001BA the last.
    const Case cases[] = {
        {"tomorrow's folder counts as today",
         {"46000/4600023AB.WAV", "46000/4600023AA.WAV", "46001/4600100AB.WAV",
          "46001/4600100AA.WAV", "46002/4600200AA.WAV"},
         "4600023AA",
         "4600100AB"},
        {"an empty audio folder", {"x/"}, "", ""},
        {"no audio folder", {}, "", ""},
        {"the older flat layout", {"4600012AA.WAV", "4600012AB.WAV"}, "", ""},
        {"an archive copy counts like its WAV",
         {"46001/4600105AC.arc", "46001/4600105AD.WAV"},
         "4600105AC",
         "4600105AD"},
        {"a temporary file does not move the last",
         {"46001/4600100AA.WAV", "46001/C6A3F.WAV", "46001/zz.tmp"},
         "4600100AA",
         "4600100AA"},
        {"only the earliest folder is searched for the first",
         {"46000/notes.txt", "46001/4600101AA.WAV"},
         "",
         "4600101AA"},
        {"stray entries of other names hide nothing",
         {"Thumbs.db", "lost/", ".hidden/", "46000/4600001BA.WAV", "46000/4600001AZ.WAV"},
         "4600001AZ",
         "4600001BA"},
        {"names of the wrong length are no first",
         {"46000/4600001AA.WAV.part", "46000/4600002AA.WAV"},
         "4600002AA",
         "4600002AA"},
    };
    for (const Case& c : cases) {
        // Without this, files of the case before would still be found by the next scan.
        std::filesystem::remove_all(folder + "/AUDIO");
        // An empty list leaves AUDIO itself missing, which the scan must survive with two empty
        // names.
        if (!c.tree.empty()) {
            std::filesystem::create_directories(folder + "/AUDIO");
        }
        Tree(c.tree);
        const RecordingRange range = ScanRecordingRange(folder, 46001);
        EXPECT_EQ(range.firstLog, c.first) << c.name;
        EXPECT_EQ(range.lastLog, c.last) << c.name;
    }
}

TEST_F(Range, NothingIsWrittenDuringTheFirstSegmentOfTheDay) {
    Tree({"46001/4600100AA.WAV", "46001/4600100AB.WAV"});
    // The boundary second still belongs to the first segment: at 60.0 nothing is written, at 61.0
    // both keys are.
    platform::TestClock clock(46001, 60.0);  // 60 segments an hour: 60 seconds each
    log.UpdateFirstAndLastLogs();
    EXPECT_EQ(Key("FirstLog"), "<none>");

    clock.Set(46001, 61.0);
    log.UpdateFirstAndLastLogs();
    EXPECT_EQ(Key("FirstLog"), "4600100AA");
    EXPECT_EQ(Key("LastLog"), "4600100AB");

    // The next day's first segment keeps the old keys; later ones write them again.
    Tree({"46002/4600200AA.WAV"});
    clock.Set(46002, 30.0);
    log.UpdateFirstAndLastLogs();
    EXPECT_EQ(Key("LastLog"), "4600100AB");
    clock.Set(46002, 3000.0);
    log.UpdateFirstAndLastLogs();
    EXPECT_EQ(Key("LastLog"), "4600200AA");

    // The clock stays at 3000 s, past the first segment, so the update goes ahead and overwrites
    // the old names with empty values instead of leaving them stale.
    std::filesystem::remove_all(folder + "/AUDIO");
    log.UpdateFirstAndLastLogs();
    EXPECT_EQ(Section(Ini(), "AvailableLogs"), (Strings{"FirstLog=", "LastLog="}));
}

class RangeWhileRecording : public test::EngineFixture {};

TEST_F(RangeWhileRecording, EveryPreparedSegmentUpdatesTheKeys) {
    // Yesterday's folder is the earliest, so this one empty file must supply FirstLog while
    // today's recordings move only LastLog.
    test::Put(AudioFolder(test::kDay - 1) + "/" + std::to_string(test::kDay - 1) + "05AA.WAV", "");
    clock.Set(test::kDay, test::DayTime(10, 58, 30));
    ASSERT_TRUE(log->StartLogging());
    RunTo(test::kDay, test::DayTime(11, 0, 50), test::DayTime(10, 58, 30));
    const std::string ini = logPath + "/Corvane.ini";
    EXPECT_EQ(platform::GetPrivateProfileString("AvailableLogs", "FirstLog", "", ini),
              std::to_string(test::kDay - 1) + "05AA");
    // At 11:00:45, when the 11:01 segment was prepared, the 10:59 segment had been closed.
    EXPECT_EQ(platform::GetPrivateProfileString("AvailableLogs", "LastLog", "", ini),
              LogFileBaseName(test::kDay, 10, 60, false));
    // Stopped only after the keys are read, since a stop closes the 11:00 segment too.
    log->StopLogging();
}

}  // namespace
}  // namespace corvane
