// Names, due dates and event files of an hour, and the duration of a WAV file.
#include <gtest/gtest.h>

#include "purgel/HourFiles.h"
#include "tests/purgel/logfixture.h"

namespace corvane {
namespace {

using test::LogFolder;

// Checks the rules that tie files to an hour and decide when its work is due, then the reading and
// marking of event files and the measuring of WAV files. A base name is five digits of day, two of
// hour and a two-letter suffix. The due dates in an event file use the same form, are turned into
// time records and are compared with the present by IsDue.
TEST(HourFiles, EventFileNamesGiveEntriesOnlyForSegmentBaseNames) {
    struct Case {
        const char* file;
        const char* entry;
    };
    // The extension matches in either case, but the base name must fit exactly: hours end at 23
    // and the suffix is two letters. Anything else gives an empty entry.
    const Case cases[] = {
        {"3712310AA.INF", "3712310AA"},
        {"3712310AA.inf", "3712310AA"},
        {"3712323EP.INF", "3712323EP"},
        {"WEEKLY.INF", ""},
        {"3712324AA.INF", ""},  // no hour 24
        {"3712310A1.INF", ""},
        {"371231AA.INF", ""},
        {"3712310AAA.INF", ""},
        {"3712310AA.old.INF", ""},
        {"3712310AA.INF.bak", ""},
        {"3712310AA", ""},
        {".INF", ""},
        {"*******AA.INF", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EventFileEntry(c.file), c.entry) << c.file;
    }
    // The suffix becomes two wildcards, so the pattern covers every segment of the hour.
    EXPECT_EQ(HourPattern("3712310AA"), "3712310??");
}

TEST(HourFiles, HourFileNamesAreTheSystemsOwnForms) {
    struct Case {
        const char* name;
        bool ours;
    };
    // The suffix may have two, one or no letters and the extension may be absent, but a dot needs
    // something after it. 3712310-x.WAV fits the wildcard pattern and is still refused, which is
    // why the pattern alone is not enough to pick files.
    const Case cases[] = {
        {"3712310AA.WAV", true},   {"3712310AB.arc", true},  {"3712310AA.smk", true},
        {"3712310A.WAV", true},    {"3712310.LOG", true},    {"3712310AA", true},
        {"3712311AA.WAV", false},  {"3712310-x.WAV", false}, {"3712310AA.", false},
        {"3712310AAA.WAV", false}, {"3712310AA.W?V", false}, {"3712310AA.W*", false},
        {"3712310AA WAV", false},  {"cor1A2B.WAV", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsHourFileName(c.name, "3712310"), c.ours) << c.name;
    }
    // Matching the given prefix is not enough: the hour itself must be digits.
    EXPECT_FALSE(IsHourFileName("abcdefgAA.WAV", "abcdefg"));
    EXPECT_TRUE(IsDayFolderName("37123"));
    EXPECT_FALSE(IsDayFolderName("3712"));
    EXPECT_FALSE(IsDayFolderName("3712a"));
}

TEST(HourFiles, DueRule) {
    // Day 37123 at 10:00:00.
    const TimeRecord now = MakeTimeRecord(37123, 36000.0f);
    struct Case {
        const char* text;
        bool due;
    };
    // Days of -1 or 0 are never due, although they lie before now. Without that rule, finished
    // hours and hours without a date would be processed again.
    const Case cases[] = {
        {"3712310AA", true},  // exactly now: at or after
        {"3712309AA", true},  {"3712210AA", true}, {"3712310", true},    {"3712311AA", false},
        {"3712410AA", false},  // tomorrow
        {"-1", false},        {"", false},         {"0000010AA", false}, {"garbage", false},
    };
    for (const Case& c : cases) {
        // Calling value() needs a result even for empty or garbage text, so unreadable dates must
        // give a record that is not due.
        EXPECT_EQ(IsDue(DueTextToTimeRecord(c.text).value(), now), c.due) << c.text;
    }
    // 35999 seconds is 09:59:59, one second too early.
    EXPECT_FALSE(IsDue(*DueTextToTimeRecord("3712310AA"), MakeTimeRecord(37123, 35999.0f)));
}

TEST(HourFiles, EventFileReading) {
    LogFolder log;
    // The stored count of 4 must win over the fallback of 12 passed to the reader.
    log.WriteEventFile("3712310AA", "-1", "3712410AA", "3712411AA", 4);
    EventFileDates d = ReadEventFile(log.eventFile("3712310AA"), 12);
    EXPECT_EQ(d.archiveAudioAt.Day, -1);
    EXPECT_EQ(d.deleteAudioAt, MakeTimeRecord(37124, 36000.0f));
    EXPECT_EQ(d.deleteDataAt, MakeTimeRecord(37124, 39600.0f));
    EXPECT_EQ(d.numSegs, 4);

    // Empty texts leave their keys out and no count is written, so the dates read as day 0 and the
    // count comes from the fallback.
    log.WriteEventFile("3712311AA", "3712312AA", "", "");
    d = ReadEventFile(log.eventFile("3712311AA"), 12);
    EXPECT_EQ(d.numSegs, 12);
    EXPECT_EQ(d.deleteAudioAt.Day, 0);

    // A missing file is read like one without keys, not as an error.
    d = ReadEventFile(log.eventFile("missing"), 6);
    EXPECT_EQ(d.archiveAudioAt.Day, 0);
    EXPECT_EQ(d.numSegs, 6);
}

TEST(HourFiles, MarkingNeverCreatesAnEventFile) {
    LogFolder log;
    log.WriteEventFile("3712310AA", "3712314AA", "3712410AA", "3712410AA");
    EXPECT_TRUE(MarkEventFileDone(log.eventFile("3712310AA"), {"ArchiveAudioAt"}));
    EXPECT_EQ(log.EventValue("3712310AA", "Actiondates", "ArchiveAudioAt"), "-1");
    EXPECT_EQ(log.EventValue("3712310AA", "Actiondates", "DeleteAudioAt"), "3712410AA");
    EXPECT_FALSE(MarkEventFileDone(log.eventFile("3712311AA"), {"ArchiveAudioAt"}));
    EXPECT_FALSE(test::Exists(log.eventFile("3712311AA")));
}

TEST(HourFiles, WaveInfoAndDuration) {
    LogFolder log;
    const std::string folder = log.day(37123);
    struct Case {
        const char* name;
        std::string bytes;
        int32_t rc;  // 0, -1 or "some descent code" (1)
        int32_t dataSize;
        bool durationRead;
        float seconds;
        float heldSeconds;  // of the data bytes the file holds
    };
    // Duration is data bytes divided by average bytes per second: 40000 / 16000 gives 2.5. The cut
    // file holds only 8000 of them, so its held duration is 0.5. A rate of zero still gives a
    // readable header but no duration. Cutting at 36 bytes keeps the RIFF header and the format
    // chunk and drops the data chunk.
    const Case cases[] = {
        {"pcm.WAV", test::PcmWavBytes(8000, 1, 2.5), 0, 40000, true, 2.5f, 2.5f},
        // cut short: the header still claims it all
        {"cut.WAV", test::PcmWavBytes(8000, 1, 2.5).substr(0, 44 + 8000), 0, 40000, true, 2.5f,
         0.5f},
        {"fmt18.WAV", test::WavBytes(1, 2, 1000, 4000, 4, 16, 8000, 18), 0, 8000, true, 2.0f, 2.0f},
        {"nodata.WAV", test::WavBytes(1, 1, 8000, 16000, 2, 16, 0).substr(0, 36), 0, 0, true, 0.0f,
         0.0f},
        {"zerorate.WAV", test::WavBytes(1, 1, 8000, 0, 2, 16, 100), 0, 100, false, 0.0f, 0.0f},
        {"empty.WAV", "", -1, 0, false, 0.0f, 0.0f},
        {"text.WAV", "this is not a wave file at all", 1, 0, false, 0.0f, 0.0f},
        {"shortfmt.WAV", std::string("RIFF\x10\0\0\0WAVEfmt \x04\0\0\0abcd", 24), -1, 0, false,
         0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const std::string path = log.Put(folder, c.name, c.bytes);
        platform::WaveFormatEx fmt;
        int32_t size = -7;
        const int32_t rc = ReadWaveFileInfo(path, fmt, size);
        if (c.rc == 1) {
            EXPECT_GT(rc, 0) << c.name;
        } else {
            EXPECT_EQ(rc, c.rc) << c.name;
        }
        if (rc == 0) {
            EXPECT_EQ(size, c.dataSize) << c.name;
        }
        float seconds = -1.0f;
        EXPECT_EQ(ReadWaveDuration(path, seconds), c.durationRead) << c.name;
        EXPECT_FLOAT_EQ(GetWaveDuration(path), c.seconds) << c.name;
        // This reuses the same variable, so the check below sees the held value: 0.5 for the cut
        // file, after the header's 2.5. Failed rows expect 0, not the preset -1.
        EXPECT_EQ(ReadHeldWaveDuration(path, seconds), c.durationRead) << c.name;
        EXPECT_FLOAT_EQ(seconds, c.heldSeconds) << c.name;
    }
    platform::WaveFormatEx fmt;
    int32_t size = 0;
    EXPECT_EQ(ReadWaveFileInfo(folder + "/missing.WAV", fmt, size), -1);
}

}  // namespace
}  // namespace corvane
