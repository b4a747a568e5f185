// The record event: computing a segment, opening its file ahead of time, closing it with the
// hour's action file, and the questions it asks its owner.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "common/Corvane_API.h"
#include "common/FileHelpers.h"
#include "common/clsAudioFormat.h"
#include "logengine/ActionFile.h"
#include "logengine/clsCvEvent.h"
#include "platform/appinfo.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/vberr.h"
#include "tests/logengine/segmentfixture.h"
#include "tests/support/audiosignals.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/raised.h"

namespace corvane {
namespace {

using test::Bytes;

// 3 January 2024, a Wednesday.
const int32_t kDay = platform::DaySerialFromCivil(2024, 1, 3);

using test::At;

// A log as the owner of its record events.
struct LogOwner : clsCvEventEvents {
    std::string path;
    int16_t segments = 4;
    // Zero stands for a log that has just started: the next segment computed then counts the
    // hour's marks whatever its position in the hour, and the event sets this to 1.
    int16_t haveRun = 0;
    int32_t archiveHours = 96;
    int32_t deleteHours = 1008;
    Bytes recordHeader = test::Pcm16(8000, 1);
    clsAudioFormat recordFormat;
    clsAudioFormat archiveFormat;
    int16_t multiple = 4;

    // Every value the event hands back is kept in order, so a test can tell one call from none or
    // several, which haveRun alone would not show.
    std::vector<int16_t> setHaveRun;
    std::vector<int16_t> formatsAsked;
    int prepared = 0;
    int closed = 0;
    int multipleAsked = 0;
    std::vector<clsQVErr*> warningObjects;
    // Copies taken during the callback, so the texts and numbers can be compared after the event's
    // call has returned.
    std::vector<clsQVErr> warnings;

    LogOwner() {
        recordFormat.BuildFormat(8000, 1, 1);
        // The tag differs from the record format's 1, so a segment that took the wrong one of the
        // two formats would show in the block comparison.
        archiveFormat.BuildFormat(8000, 1, 17);
    }
    void GetLogPath(std::string& p) override { p = path; }
    void EventPrepared() override { ++prepared; }
    void GetNumSegsPerHour(int16_t& n) override { n = segments; }
    void GetHaveRunLog(int16_t& h) override { h = haveRun; }
    // The value is stored as well as logged, so the owner answers 1 from then on and later
    // segments computed against it no longer count as the first after a start.
    void SetHaveRunLog(int16_t h) override {
        setHaveRun.push_back(h);
        haveRun = h;
    }
    // Type 1 selects the archive format and any other type the record format. The pointer leads to
    // the owner's own member, so an event that needs the format beyond the call has to copy it.
    void GetAudioFormat(const clsAudioFormat*& format, int16_t type) override {
        formatsAsked.push_back(type);
        format = type == 1 ? &archiveFormat : &recordFormat;
    }
    void EventClosed() override { ++closed; }
    void GetArchiveHours(int32_t& h) override { h = archiveHours; }
    void GetDeleteHours(int32_t& h) override { h = deleteHours; }
    // Both spans are views into members of this owner, not copies, so the owner must outlive their
    // use and the vector must not be resized meanwhile.
    void GetFormats(std::span<const uint8_t>& record, std::span<const uint8_t>& write) override {
        record = recordHeader;
        write = recordFormat.Block();
    }
    void GetBufferReturnMultiple(int16_t& m) override {
        ++multipleAsked;
        m = multiple;
    }
    void NonFatalError(clsQVErr& w) override {
        warningObjects.push_back(&w);
        warnings.push_back(w);
    }
    void ValuePassedOver(const std::string& line) override { passedOver.push_back(line); }
    std::vector<std::string> passedOver;
};

// Each test gets a fresh temporary log folder, owner and message box recorder. The event is built
// on the owner's address and reaches the log only through its callbacks.
class RecordEvent : public testing::Test {
  protected:
    test::TempDir log;
    LogOwner owner;
    MsgBoxRecorder boxes;

    void SetUp() override { owner.path = log.path(); }
    // No case here may raise a message box, not even the failing ones: problems have to arrive
    // through the owner's NonFatalError or ValuePassedOver.
    void TearDown() override { EXPECT_TRUE(boxes.boxes().empty()); }

    // As the log's timer prepares the next segment: the hand-over length first.
    static void Prepare(clsCvEvent& event) {
        event.AudioFile().setdBufLenSecs(2.0);
        event.PrepareEvent();
    }
    std::string DayFolder(int32_t day) { return log.file("AUDIO/" + std::to_string(day)); }
    // PrepareEvent does not make the day folder itself and fails without it, so tests that expect
    // an open segment file call this first.
    void MakeDayFolder(int32_t day) {
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(DayFolder(day))));
    }
    std::string Action(const std::string& section, const std::string& key,
                       const std::string& hourBase) {
        return platform::GetPrivateProfileString(section, key, "<none>",
                                                 ActionFilePath(log.path(), hourBase));
    }
};

TEST_F(RecordEvent, GetNextEventComputesTheSegmentAndItsDueDates) {
    clsCvEvent event(&owner);
    // Set beforehand so that the false expected below proves that computing a segment resets it,
    // rather than showing a default.
    event.Prepared = true;
    event.GetNextEvent(clsDate(kDay, 3700));  // 01:01:40
    // Four segments make 900 seconds each. 3700 lies between 3600 and 4500, so the next start is
    // 4500 (01:15), segment 2 of hour 1, and preparing is due 15 seconds earlier, at 4485.
    EXPECT_EQ(event.sdStart().lDate, kDay);
    EXPECT_FLOAT_EQ(event.sdStart().fTime, 4500);
    EXPECT_FLOAT_EQ(event.sdPrepare().fTime, 4485);
    EXPECT_EQ(event.LogInf(), At(kDay, 1, 2));
    // The base name is that of segment 1 although segment 2 was computed: all segments of an hour
    // share it, and the action and marks files are named from it.
    EXPECT_EQ(event.HourBaseFileName, LogFileBaseName(kDay, 1, 1, false));
    // 96 and 1008 hours after the end of the recording hour.
    EXPECT_EQ(event.ArchiveLI(), AddHoursToLogInfo(At(kDay, 1, 1), 97));
    // 1008 hours are exactly 42 days, so only the one hour up to the end of the recording hour
    // moves the clock time, from 01 to 02.
    EXPECT_EQ(event.DeleteLI(), At(kDay + 42, 2, 1));
    EXPECT_FALSE(event.IsRecordInArchive());
    EXPECT_EQ(event.AudioFormat, nullptr);
    EXPECT_TRUE(event.Enabled);
    EXPECT_FALSE(event.Prepared);
    EXPECT_EQ(owner.setHaveRun, std::vector<int16_t>{1});
}

TEST_F(RecordEvent, NoSegmentsPerHourIsADivisionByZero) {
    // The segment length comes from dividing by this count, so zero must surface as the raised
    // error and not as a segment with a senseless start.
    owner.segments = 0;
    clsCvEvent event(&owner);
    EXPECT_EQ(test::ErrorNumberOf([&] { event.GetNextEvent(clsDate(kDay, 100)); }),
              vberr::DivisionByZero);
}

TEST_F(RecordEvent, MarksOfTheHourAreCountedForItsFirstSegmentOrAfterAStart) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(log.file("DATA"))));
    const std::string marks = HourMarksFilePath(log.path(), LogFileBaseName(kDay, 1, 1, false));
    struct Case {
        int64_t bytes;  // -1: no marks file
        int16_t haveRun;
        float moment;
        int16_t expected;
    };
    // A record takes 64 bytes and the count is an int16_t, so 32767 records is the largest file
    // whose marks can still be numbered.
    const int64_t full = 32767 * 64;
    // Bytes are divided by 64 and rounded up: 160 / 64 = 2.5 gives 3, and 200 / 64 = 3.125 gives
    // 4. With four segments an hour, moment 3700 leads to segment 2 of hour 1, while 3599 leads to
    // 3600, its segment 1, which counts the marks even when haveRun is already 1.
    const Case cases[] = {
        {-1, 0, 3700, 0},
        {192, 0, 3700, 3},  // three records, counted after a start
        {160, 0, 3700, 3},
        {200, 0, 3700, 4},  // a partial last record counts: nothing written over
        {192, 1, 3700, 0},  // a later segment of the hour counts none
        {192, 1, 3599, 3},  // segment 1 of hour 1 counts them
        {full, 0, 3700, 32767},
        {full + 1, 0, 3700, 32767},  // full: no number is left
        {2 << 20, 0, 3700, 32767},   // 2 MiB: too many to count
    };
    for (const Case& c : cases) {
        QFile::remove(QString::fromStdString(marks));
        if (c.bytes >= 0) {
            test::WriteFile(marks, std::string(static_cast<size_t>(c.bytes), 'm'));
        }
        owner.haveRun = c.haveRun;
        owner.setHaveRun.clear();
        clsCvEvent event(&owner);
        event.GetNextEvent(clsDate(kDay, c.moment));
        EXPECT_EQ(event.NoSystemMarks, c.expected) << c.bytes << " " << c.haveRun;
        // The flag is set only when it was still 0; an owner that already has 1 is not called
        // again.
        EXPECT_EQ(owner.setHaveRun.size(), c.haveRun == 0 ? 1u : 0u);
        EXPECT_EQ(GetFileLength(marks), static_cast<double>(c.bytes)) << "the file is kept";
    }
    // The list grows over all cases, and only the last two add to it: full + 1 rounds up to 32768
    // records and 2 MiB is exactly 32768, one more than fits. Exactly 32767 records give the same
    // count without a message.
    EXPECT_EQ(owner.passedOver,
              std::vector<std::string>(2, "Marks file full, no further marks this hour " +
                                              LogFileBaseName(kDay, 1, 1, false) + ".smk"));
}

TEST_F(RecordEvent, ASegmentRecordedInTheArchiveFormatKeepsACopyOfIt) {
    // The override is keyed by the hour, so segment 1 is used in the key although segment 2 gets
    // recorded. The value -1 asks for recording in the archive format at once.
    test::WriteFile(
        WeeklyOverridePath(log.path()),
        "[OverrideArchiveAudioHours]\r\n" + WeeklyOverrideKey(At(kDay, 1, 1)) + "=-1\r\n");
    clsCvEvent event(&owner);
    event.GetNextEvent(clsDate(kDay, 3700));
    EXPECT_TRUE(event.IsRecordInArchive());
    // With nothing left to convert later, the archive date is the recording hour itself instead of
    // 97 hours after it.
    EXPECT_EQ(event.ArchiveLI(), At(kDay, 1, 1));
    EXPECT_EQ(owner.formatsAsked, std::vector<int16_t>{1});
    ASSERT_NE(event.AudioFormat, nullptr);
    // A different address with an equal block shows a copy, so later changes to the owner's format
    // cannot alter a segment that is already computed.
    EXPECT_NE(event.AudioFormat.get(), &owner.archiveFormat);
    EXPECT_TRUE(std::equal(event.AudioFormat->Block().begin(), event.AudioFormat->Block().end(),
                           owner.archiveFormat.Block().begin()));

    MakeDayFolder(kDay);
    Prepare(event);
    event.CloseEvent();
    // The -1 goes into the action file in place of a date.
    EXPECT_EQ(Action("Actiondates", "ArchiveAudioAt", event.HourBaseFileName), "-1");
}

TEST_F(RecordEvent, PrepareOpensTheSegmentFileAndCloseWritesItAndTheActionFile) {
    MakeDayFolder(kDay);
    clsCvEvent event(&owner);
    event.GetNextEvent(clsDate(kDay, 36000 + 10));  // 10:00:10, segment 2 of hour 10
    Prepare(event);
    ASSERT_TRUE(event.Prepared);
    EXPECT_EQ(owner.prepared, 1);
    EXPECT_EQ(owner.multipleAsked, 1);
    const std::string wav = DayFolder(kDay) + "/" + LogFileBaseName(kDay, 10, 2, false) + ".WAV";
    EXPECT_EQ(event.AudioFile().AudioFileName(), wav);
    EXPECT_NE(event.AudioFile().hAudioFile(), 0);
    event.AudioFile().WriteAudioData(test::TonePcm16(8000, 1, 4000));

    event.CloseEvent();  // the DATA folder is missing: it is made
    EXPECT_EQ(owner.closed, 1);
    EXPECT_EQ(event.AudioFile().hAudioFile(), 0);
    // Reading the frame count back through libsndfile shows that closing left a header that
    // matches the 4000 samples written, not just the raw data.
    EXPECT_EQ(test::ReadWithSndfile(wav).frames, 4000);
    const std::string hour = LogFileBaseName(kDay, 10, 1, false);
    // The hours count from the end of hour 10: 96 hours after 11:00 is 11:00 four days later, and
    // 1008 hours after it is 11:00 on day 42.
    EXPECT_EQ(Action("Actiondates", "ArchiveAudioAt", hour),
              LogFileBaseName(kDay + 4, 11, 1, false));
    EXPECT_EQ(Action("Actiondates", "DeleteAudioAt", hour),
              LogFileBaseName(kDay + 42, 11, 1, false));
    EXPECT_EQ(Action("Actiondates", "DeleteDataAt", hour),
              LogFileBaseName(kDay + 42, 11, 1, false));
    EXPECT_EQ(Action("Segments", "numSegs", hour), "4");
    const platform::AppInfo& app = platform::App();
    EXPECT_EQ(Action("General", "Version", hour),
              std::to_string(app.major) + "." + std::to_string(app.minor));
    // Closing resets neither flag, which is why the event can be closed a second time below.
    EXPECT_TRUE(event.Prepared);
    EXPECT_TRUE(event.Enabled);
    EXPECT_TRUE(owner.warnings.empty());

    // Closed again (the owner stops recording): no file, the same values, the event again.
    event.CloseEvent();
    EXPECT_EQ(owner.closed, 2);
    EXPECT_EQ(Action("Actiondates", "DeleteAudioAt", hour),
              LogFileBaseName(kDay + 42, 11, 1, false));
    EXPECT_EQ(test::ReadWithSndfile(wav).frames, 4000);
}

TEST_F(RecordEvent, AFailedPrepareStaysUnpreparedAndIsReportedOnceWhileRetried) {
    clsCvEvent event(&owner);
    // The day folder is left out on purpose, so both calls of Prepare fail in the same way and the
    // second must add no warning.
    event.GetNextEvent(clsDate(kDay, 36000));
    Prepare(event);
    Prepare(event);
    EXPECT_FALSE(event.Prepared);
    EXPECT_EQ(owner.prepared, 0);
    ASSERT_EQ(owner.warnings.size(), 1u);
    EXPECT_EQ(owner.warnings[0].Source, "clsCvLogAudio.OpenWriteFile");
    EXPECT_EQ(owner.warnings[0].Number, 2);

    MakeDayFolder(kDay);
    // The same event succeeds once the folder exists; a retry needs no new GetNextEvent.
    Prepare(event);
    EXPECT_TRUE(event.Prepared);
    EXPECT_EQ(owner.prepared, 1);
    EXPECT_EQ(owner.warnings.size(), 1u);
}

TEST_F(RecordEvent, APrepareRetriedOnADiskThatTakesNothingSaysEachFailureOnce) {
    MakeDayFolder(kDay);
    clsCvEvent event(&owner);
    event.GetNextEvent(clsDate(kDay, 36000));
    {
        // Neither the segment note nor the file's header can be written, tick after tick.
        test::FileSizeLimit full(8);
        ASSERT_TRUE(full.ok());
        for (int tick = 0; tick < 5; ++tick) {
            Prepare(event);
        }
    }
    EXPECT_FALSE(event.Prepared);
    std::vector<std::string> said;
    for (const clsQVErr& w : owner.warnings) {
        // Only the first line of each text is compared. A text without a line break is kept whole,
        // because find then returns npos and substr takes everything.
        said.push_back(w.Description.substr(0, w.Description.find("\r\n")));
    }
    EXPECT_EQ(said, (std::vector<std::string>{"Cannot write the segment notes in:",
                                              "Unable to Create the RIFF Chunk!"}));
    Prepare(event);
    EXPECT_TRUE(event.Prepared);
    EXPECT_EQ(owner.warnings.size(), 2u);
}

TEST_F(RecordEvent, TheSegmentsOfAnHourShareOneActionFileWithTheLastCloseValues) {
    MakeDayFolder(kDay);
    std::vector<std::unique_ptr<clsCvEvent>> events;
    // From 35999 the next start is 36000, segment 1. Each start is then fed back in, and a moment
    // exactly on a boundary gives the following segment, so the loop covers 36000, 36900, 37800
    // and 38700.
    clsDate at(kDay, 36000 - 1);  // just before 10:00
    for (int i = 0; i < 4; ++i) {
        if (i == 3) {
            owner.deleteHours = 24;  // the last segment was computed after a change
        }
        auto event = std::make_unique<clsCvEvent>(&owner);
        event->GetNextEvent(at);
        at = event->sdStart();
        Prepare(*event);
        event->AudioFile().WriteAudioData(test::TonePcm16(8000, 1, 800));
        events.push_back(std::move(event));
    }
    // Changed after all four were computed, yet the file ends up with 60: the segment count is
    // asked for on closing, whereas the delete date was fixed by GetNextEvent.
    owner.segments = 60;
    for (auto& event : events) {
        event->CloseEvent();
    }
    const std::string hour = LogFileBaseName(kDay, 10, 1, false);
    EXPECT_EQ(test::Names(log.file("DATA")), std::vector<std::string>{hour + ".INF"});
    // The first three events carry 1008 hours and only the fourth 24, so this date, 24 hours after
    // 11:00, shows that the last close overwrites the earlier ones.
    EXPECT_EQ(Action("Actiondates", "DeleteAudioAt", hour),
              LogFileBaseName(kDay + 1, 11, 1, false));
    EXPECT_EQ(Action("Segments", "numSegs", hour), "60");
    EXPECT_EQ(test::Names(DayFolder(kDay)).size(), 4u);
}

TEST_F(RecordEvent, AStorageOverrideIsWrittenBackAsTheDeleteDate) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(log.file("DATA"))));
    const std::string hour = LogFileBaseName(kDay, 10, 1, false);
    // The override sits in the very file that CloseEvent writes, so closing must update single
    // keys and leave the other sections alone.
    test::WriteFile(ActionFilePath(log.path(), hour),
                    "[StorageOverride]\r\nDeleteAudioAt=4500214\r\n");
    MakeDayFolder(kDay);
    clsCvEvent event(&owner);
    event.GetNextEvent(clsDate(kDay, 36000 + 5));
    Prepare(event);
    event.CloseEvent();
    // The override replaces the computed date and is written with two question marks added. It
    // names only the audio, but the data date follows it too.
    EXPECT_EQ(Action("Actiondates", "DeleteAudioAt", hour), "4500214??");
    EXPECT_EQ(Action("Actiondates", "DeleteDataAt", hour), "4500214??");
    EXPECT_EQ(Action("StorageOverride", "DeleteAudioAt", hour), "4500214");
}

TEST_F(RecordEvent, AnActionFileThatCannotBeWrittenIsReported) {
    // A plain file of that name keeps the folder from being made, so the action file has nowhere
    // to go while the audio folder still works.
    test::WriteFile(log.file("DATA"), "a file where the folder should be");
    MakeDayFolder(kDay);
    clsCvEvent event(&owner);
    event.GetNextEvent(clsDate(kDay, 36000 + 5));
    Prepare(event);
    event.CloseEvent();
    ASSERT_EQ(owner.warnings.size(), 1u);
    EXPECT_EQ(owner.warnings[0].Source, "clsCvEvent.CloseEvent");
    EXPECT_EQ(owner.warnings[0].Description,
              "Cannot write the action file:\r\n" +
                  ActionFilePath(log.path(), LogFileBaseName(kDay, 10, 1, false)));
    // The owner is still told of the close; a failed action file does not hold that back.
    EXPECT_EQ(owner.closed, 1);
}

TEST_F(RecordEvent, CopyCarriesTheValuesButNotTheArchiveFormat) {
    // The -1 override makes the event hold an archive format; without it the null check on the
    // copy would prove nothing.
    test::WriteFile(
        WeeklyOverridePath(log.path()),
        "[OverrideArchiveAudioHours]\r\n" + WeeklyOverrideKey(At(kDay, 10, 1)) + "=-1\r\n");
    MakeDayFolder(kDay);
    clsCvEvent event(&owner);
    event.GetNextEvent(clsDate(kDay, 36000 + 5));
    Prepare(event);
    event.NoSilences = 3;
    event.NoSystemMarks = 7;
    std::unique_ptr<clsCvEvent> copy = event.Copy();
    EXPECT_EQ(copy->sdStart().fTime, event.sdStart().fTime);
    EXPECT_EQ(copy->sdPrepare().fTime, event.sdPrepare().fTime);
    EXPECT_EQ(copy->LogInf(), event.LogInf());
    EXPECT_EQ(copy->ArchiveLI(), event.ArchiveLI());
    EXPECT_EQ(copy->DeleteLI(), event.DeleteLI());
    EXPECT_EQ(copy->HourBaseFileName, event.HourBaseFileName);
    EXPECT_EQ(copy->NoSilences, 3);
    EXPECT_EQ(copy->NoSystemMarks, 7);
    EXPECT_TRUE(copy->Enabled);
    EXPECT_TRUE(copy->Prepared);
    // The copy knows the name of the segment file, but the open file stays with the original.
    EXPECT_EQ(copy->AudioFile().AudioFileName(), event.AudioFile().AudioFileName());
    EXPECT_NE(event.AudioFormat, nullptr);
    EXPECT_EQ(copy->AudioFormat, nullptr);
    copy.reset();  // the copy's file object owns nothing: the event still writes and closes
    event.AudioFile().WriteAudioData(test::TonePcm16(8000, 1, 800));
    event.CloseEvent();
    EXPECT_EQ(test::ReadWithSndfile(event.AudioFile().AudioFileName()).frames, 800);
}

}  // namespace
}  // namespace corvane
