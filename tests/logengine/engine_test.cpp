// The recording runtime: start and stop with their failures, the hand-over path (monitor copy,
// channel selection, write, then the switch), the segment switch with the end-of-hour marks, the
// silence offset, the one-second timer and the event history with its server log.
#include <gtest/gtest.h>

#include <filesystem>

#include "enginefixture.h"
#include "logengine/clsCvEvent.h"
#include "platform/vberr.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/raised.h"

namespace corvane {

// The tests' view of a log's private state.
class clsLogTestAccess {
  public:
    // Unit and line count from 1 here, as in the public hardware line calls, while the array
    // counts from 0. The accessors return references, so a test can plant an open mark as well as
    // read one.
    static int32_t& SystemMark(clsLog& log, int unit, int line) {
        return log.systemMarks_[unit - 1][line - 1];
    }
    static int32_t& LeftSilenceMark(clsLog& log) { return log.lLeftSilenceMark; }
    static int32_t& RightSilenceMark(clsLog& log) { return log.lRightSilenceMark; }
    static platform::ccrpTimer& Timer(clsLog& log) { return *log.tmrServerActive; }
};

namespace {

using test::DayTime;
using test::kDay;

class Engine : public test::EngineFixture {
  protected:
    // The two letters number the segment within its hour from AA for segment 1. Segment 60, the
    // minute from 10:59, is 59 counted from zero, or 2 * 26 + 7, hence "10CH"; 11:00 gives "11AA"
    // and 11:01 gives "11AB".
    std::string SegmentFile(int32_t day, const std::string& hourAndLetters) const {
        return AudioFolder(day) + "/" + std::to_string(day) + hourAndLetters + ".WAV";
    }
    // Starts at 10:58:30 with hand-overs from 10:58:32 on; the first switch is at 10:59:00.
    void StartAt1058() {
        clock.Set(kDay, DayTime(10, 58, 30));
        // A fatal assertion in a helper returns from the helper only, so a test goes on after a
        // failed start. An exception from StartLogging does pass through to the caller, which the
        // buffer allocation test relies on.
        ASSERT_TRUE(log->StartLogging());
    }
    // The phase stays at 10:58:30 even when a test calls this several times, so hand-overs keep
    // falling on even seconds. Within such a second RunTo ticks the timer first and delivers the
    // hand-over after it.
    void Run(double until) { RunTo(kDay, until, DayTime(10, 58, 30)); }
    // Hand-over 0 comes at 10:58:32 and carries frames 0 to 15999. The one at 10:59:02 is number
    // 30 / 2 = 15 and so begins at frame 240000. This holds only if no hand-over since the start
    // was skipped and nextFrame was 0 at the start.
    int FirstFrameOfHandOverAt(double t) const {
        return static_cast<int>((t - DayTime(10, 58, 32)) / handOverSecs) *
               static_cast<int>(HandOverFrames());
    }
};

TEST_F(Engine, AHandOverWhileStoppedIsIgnored) {
    HandOver();
    log->tmrServerActive_Timer();
    EXPECT_EQ(owner.monitorCalls, 0);
    EXPECT_TRUE(test::Entries(AudioFolder(kDay)).empty());
    EXPECT_TRUE(owner.history.empty());
}

TEST_F(Engine, StartNeedsADeviceOfTheServersList) {
    // The list is kept shorter than the number of devices present, so that refusing device 3 shows
    // the list to be the limit. Devices 0 and -1 lie below the first valid number, 1.
    host.deviceList = 2;
    host.devicesPresent = 5;
    for (int16_t device : {0, 3, -1}) {
        log->Stream().setSoundCardDevNum(device);
        owner.seen.clear();
        try {
            log->StartLogging();
            FAIL() << "started with device " << device;
        } catch (const VBError& e) {
            // The number has its top bit set, so as an int32_t it is negative; the cast makes both
            // sides of the comparison the same type.
            EXPECT_EQ(e.Number, static_cast<int32_t>(0x80040001u));
            EXPECT_EQ(e.Source, "clsLog.StartLogging");
            EXPECT_EQ(e.Description, "There is no wavein device set for this logger");
        }
        EXPECT_FALSE(log->Stream().Running);
        // The device is checked before the owner is asked for anything, so a refused start has no
        // engine to release. The owner's history stays empty too, although the server log gets a
        // line.
        EXPECT_TRUE(owner.seen.empty());
        EXPECT_TRUE(owner.history.empty());
    }
    // Each start that failed is told in the server log.
    EXPECT_EQ(test::ServerLogTexts(DataFile(std::to_string(kDay) + "10AA.LOG")),
              std::vector<std::string>(
                  3, "Corvane could not start: There is no wavein device set for this logger"));
}

TEST_F(Engine, StartRaisesItsEventsInOrderAndShowsTheFollowedLines) {
    // Colour, state and sequence number are chosen to differ, so each shows in its own place in
    // the event: sequence 7, colour 255, state 1 for the first line, and 8, 65280 (0xFF00), 0 for
    // the second.
    lines.at(1, 3).colour = 255;
    lines.at(1, 3).state = true;
    lines.at(2, 16).colour = 0xFF00;
    log->setHardwareLines(1, 3, true);
    log->setHWLineSequence(1, 3, 7);
    log->setHardwareLines(2, 16, true);
    log->setHWLineSequence(2, 16, 8);
    owner.seen.clear();
    StartAt1058();
    EXPECT_EQ(owner.seen,
              (std::vector<std::string>{"GetRecordFormat", "StartRecordEngine", "GetBufferLength",
                                        "StartLogging", "SetHardwareLine 7 255 1",
                                        "SetHardwareLine 8 65280 0"}));
    EXPECT_EQ(owner.history, (std::vector<std::string>{"Corvane Started"}));
    EXPECT_TRUE(log->Stream().Running);
    EXPECT_TRUE(std::filesystem::is_directory(AudioFolder(kDay)));
    // One hand-over is 2 seconds * 8000 frames * 2 channels * 2 bytes = 64000 bytes, the length
    // the owner gave in answer to GetBufferLength.
    EXPECT_EQ(log->sLastBuffer(), HandOverBytes());
    EXPECT_NE(log->pLastBuffer(), nullptr);
    EXPECT_TRUE(clsLogTestAccess::Timer(*log).Enabled());
    EXPECT_EQ(log->HaveRunLog(), 1);
    EXPECT_TRUE(log->NextRecordEvent().Enabled);
    // The next segment is already chosen but its file is not open yet: that is left to the timer,
    // from 15 seconds before the segment begins.
    EXPECT_FALSE(log->NextRecordEvent().Prepared);
    // Segments are numbered minute + 1, so 10:58:30 lies in segment 59 and the next one is 60,
    // beginning at 10:59:00.
    EXPECT_EQ(log->NextRecordEvent().LogInf(), (clsLogInfo{kDay, 10, 60}));
}

TEST_F(Engine, StartingARunningLogOrStoppingAStoppedOneChangesNothing) {
    owner.seen.clear();
    // This stop meets a log that was never started; the last one in the test meets a log that has
    // run and been stopped. Both must be silent.
    log->StopLogging();
    EXPECT_TRUE(owner.seen.empty());
    EXPECT_TRUE(owner.history.empty());
    StartAt1058();
    owner.seen.clear();
    owner.history.clear();
    const clsLogInfo next = log->NextRecordEvent().LogInf();
    clock.Set(kDay, DayTime(10, 58, 50));
    // Starting a running log still returns true: the caller learns that the log runs, not that
    // this call started it.
    EXPECT_TRUE(log->StartLogging());
    EXPECT_TRUE(owner.seen.empty());
    EXPECT_TRUE(owner.history.empty());
    EXPECT_EQ(log->NextRecordEvent().LogInf(), next);
    log->StopLogging();
    owner.seen.clear();
    owner.history.clear();
    log->StopLogging();
    EXPECT_TRUE(owner.seen.empty());
    EXPECT_TRUE(owner.history.empty());
}

TEST_F(Engine, AFailedBufferAllocationLeavesNoHalfStartedLog) {
    // The length is asked for only after the record engine has started, so this failure comes
    // midway through the start and has something to undo.
    owner.bufferLength = -1;
    owner.seen.clear();
    try {
        StartAt1058();
        FAIL() << "started without a monitor buffer";
    } catch (const VBError& e) {
        EXPECT_EQ(e.Number, static_cast<int32_t>(0x80040004u));
        EXPECT_EQ(e.Source, "clsLog.AllocBuffers");
        EXPECT_EQ(e.Description, "Couldn't allocate last buffer");
    }
    EXPECT_FALSE(log->Stream().Running);
    EXPECT_FALSE(clsLogTestAccess::Timer(*log).Enabled());
    EXPECT_EQ(log->pLastBuffer(), nullptr);
    EXPECT_FALSE(log->NextRecordEvent().Enabled);
    // The closing StopRecordEngine is the undo of the engine start. Neither StartLogging nor
    // StopLogging is raised, since for the owner the log did not get as far as running.
    EXPECT_EQ(owner.seen, (std::vector<std::string>{"GetRecordFormat", "StartRecordEngine",
                                                    "GetBufferLength", "StopRecordEngine"}));
    EXPECT_TRUE(owner.history.empty());
    // Later hand-overs and ticks find a stopped log.
    HandOver();
    // 10:58:50 is past 10:58:45, when a running log would open its next file. An earlier time
    // would leave Prepared false in any case and prove nothing.
    clock.Set(kDay, DayTime(10, 58, 50));
    log->tmrServerActive_Timer();
    EXPECT_EQ(owner.monitorCalls, 0);
    EXPECT_FALSE(log->NextRecordEvent().Prepared);
    // And it starts once the owner answers.
    owner.bufferLength = HandOverBytes();
    EXPECT_TRUE(log->StartLogging());
    EXPECT_TRUE(log->Stream().Running);
}

TEST_F(Engine, TheFirstFileBeginsOneHandOverAfterTheSegmentStart) {
    StartAt1058();
    Run(DayTime(10, 58, 58));
    // Copied for the monitor, never written: the segment that runs now has no file.
    EXPECT_EQ(owner.monitorCalls, 14);
    EXPECT_TRUE(log->NextRecordEvent().Prepared);  // opened at 10:58:45
    Run(DayTime(10, 59, 0));                       // due: still goes into the old segment
    EXPECT_EQ(log->CurrentRecordEvent().LogInf(), (clsLogInfo{kDay, 10, 60}));
    EXPECT_EQ(log->HaveRunLog(), 2);
    Run(DayTime(10, 59, 10));
    log->StopLogging();
    const test::SndView wav = test::ReadWithSndfile(SegmentFile(kDay, "10CH"));
    // The file holds the five hand-overs from 10:59:02 to 10:59:10, which is 80000 frames from
    // frame 240000 on. The one at 10:59:00 triggers the switch and is absent.
    EXPECT_EQ(wav.samples, test::Samples16(test::Frames(FirstFrameOfHandOverAt(DayTime(10, 59, 2)),
                                                        5 * HandOverFrames(), 2)));
    // The stop at 10:59:10 comes before 10:59:45, so no file for 11:00 has been opened either.
    EXPECT_EQ(test::Entries(AudioFolder(kDay)),
              (std::vector<std::string>{std::to_string(kDay) + "10CH.WAV"}));
}

TEST_F(Engine, TheMonitorCopyStaysInsideItsBuffer) {
    // The buffer gets 32000 bytes and the hand-over has 64000, so copying all of it would write
    // past the end.
    owner.bufferLength = HandOverBytes() / 2;  // less than a hand-over
    StartAt1058();
    const uint8_t* seenAddress = nullptr;
    int32_t seenSize = 0;
    std::vector<uint8_t> seenBytes;
    owner.onMonitor = [&](const uint8_t* p, int32_t n) {
        seenAddress = p;
        seenSize = n;
        // The bytes are copied inside the callback because HandOver passes a local vector that is
        // gone once it returns. The address kept beside them is only compared, not read through.
        seenBytes.assign(p, p + n);
    };
    clock.Set(kDay, DayTime(10, 58, 32));
    HandOver();
    EXPECT_EQ(seenSize, HandOverBytes());
    // A hand-over that does not fit reaches the monitor whole, from memory other than the log's
    // buffer; the buffer itself gets just the first half.
    EXPECT_NE(seenAddress, log->pLastBuffer());
    EXPECT_EQ(seenBytes, lastHandOver);
    EXPECT_TRUE(std::equal(log->pLastBuffer(), log->pLastBuffer() + HandOverBytes() / 2,
                           lastHandOver.begin()));
}

TEST_F(Engine, AMonoLogRecordsTheChosenChannel) {
    struct Case {
        int16_t recordChannels;
        int16_t mode;
        const char* expect;  // "left", "right", "mix", "stereo"
    };
    for (const Case& c : {Case{1, 0, "left"}, Case{1, 1, "right"}, Case{1, 2, "mix"},
                          Case{2, 0, "stereo"}, Case{2, 1, "stereo"}}) {
        SCOPED_TRACE(std::string(c.expect) + " mode " + std::to_string(c.mode));
        // Each case gets its own log and folder. NewLog also puts nextFrame back to 0, which
        // FirstFrameOfHandOverAt needs, and replaces the owner and the audio settings, so the
        // format, the mode and onMonitor have to be set after it.
        NewLog(std::string("Logger-") + c.expect + std::to_string(c.mode));
        log->AudioSettings(0).BuildFormat(rate, c.recordChannels, 1);
        log->Stream().setChannelMode(c.mode);
        std::vector<uint8_t> monitored;
        owner.onMonitor = [&](const uint8_t* p, int32_t n) { monitored.assign(p, p + n); };
        StartAt1058();
        Run(DayTime(10, 59, 4));
        // The monitor hears the hand-over as it came, before any channel selection.
        EXPECT_EQ(monitored, lastHandOver);
        log->StopLogging();
        const test::SndView wav = test::ReadWithSndfile(SegmentFile(kDay, "10CH"));
        const std::vector<int16_t> input = test::Samples16(
            test::Frames(FirstFrameOfHandOverAt(DayTime(10, 59, 2)), 2 * HandOverFrames(), 2));
        ASSERT_EQ(wav.channels, c.recordChannels);
        // With two record channels the mode has no effect: modes 0 and 1 must both give the input
        // unchanged.
        if (std::string(c.expect) == "stereo") {
            EXPECT_EQ(wav.samples, input);
            continue;
        }
        ASSERT_EQ(wav.samples.size(), input.size() / 2);
        for (size_t i = 0; i < wav.samples.size(); ++i) {
            const int left = input[2 * i];
            const int right = input[2 * i + 1];
            const int want = std::string(c.expect) == "left"    ? left
                             : std::string(c.expect) == "right" ? right
                                                                : (left + right) / 2;
            // The right sample is ~f, which is -f - 1, so left + right is -1 in every frame and
            // the integer division gives 0. The tolerance of 1 also admits a mix that rounds down
            // to -1.
            ASSERT_NEAR(wav.samples[i], want, std::string(c.expect) == "mix" ? 1 : 0)
                << "frame " << i;
        }
    }
}

TEST_F(Engine, TomorrowsFolderIsMadeFrom2356) {
    clock.Set(kDay, DayTime(23, 55, 50));
    ASSERT_TRUE(log->StartLogging());
    const std::string tomorrow = AudioFolder(kDay + 1);
    clock.Set(kDay, DayTime(23, 55, 59));
    log->tmrServerActive_Timer();
    EXPECT_FALSE(std::filesystem::exists(tomorrow));
    clock.Set(kDay, DayTime(23, 56, 0));
    log->tmrServerActive_Timer();
    EXPECT_TRUE(std::filesystem::is_directory(tomorrow));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(Engine, AFailedPreparationIsRetriedOnEveryTick) {
    const std::string tomorrow = AudioFolder(kDay + 1);
    // A plain file with the folder's name keeps the folder from being made, so every attempt to
    // open the segment of 00:00 fails until the file is removed.
    test::WriteFile(tomorrow, "in the way");
    clock.Set(kDay, DayTime(23, 59, 40));
    ASSERT_TRUE(log->StartLogging());
    owner.seen.clear();
    // Only ticks are sent and no hand-overs, so no switch takes place and the same next segment
    // stays waiting. The ticks run from 23:59:44 to 23:59:59: 16 in all, the first one too early
    // to prepare.
    for (double t = DayTime(23, 59, 44); t < 86400.0; t += 1.0) {
        clock.Set(kDay, t);
        log->tmrServerActive_Timer();
    }
    // From 23:59:45 on each tick asks the hand-over length again and tries again.
    EXPECT_EQ(std::count(owner.seen.begin(), owner.seen.end(), "GetBufferLengthSecs 0.000000"), 15);
    EXPECT_FALSE(log->NextRecordEvent().Prepared);
    std::filesystem::remove(tomorrow);
    owner.seen.clear();
    // Preparation still works after the segment should have begun. The second tick finds it done
    // and does not ask for the length again, which is why just one question is expected.
    clock.Set(kDay + 1, DayTime(0, 0, 3));
    log->tmrServerActive_Timer();
    clock.Set(kDay + 1, DayTime(0, 0, 4));
    log->tmrServerActive_Timer();
    EXPECT_TRUE(log->NextRecordEvent().Prepared);
    EXPECT_EQ(owner.seen, (std::vector<std::string>{"GetBufferLengthSecs 0.000000"}));
    EXPECT_DOUBLE_EQ(log->NextRecordEvent().AudioFile().dBufLenSecs(), handOverSecs);
    EXPECT_EQ(owner.history.back(), "Prepared Audio: " + SegmentFile(kDay + 1, "00AA"));
}

TEST_F(Engine, TheFirstSegmentOfAnHourEndsTheMarksOfTheHourBefore) {
    StartAt1058();
    clsLogTestAccess::SystemMark(*log, 1, 3) = 4;
    clsLogTestAccess::LeftSilenceMark(*log) = 6;
    lines.at(1, 3).lastState = true;
    Run(DayTime(10, 59, 0));
    // The first switch runs the step with a disabled previous event: the marks taken before it
    // were never written, so nothing is ended; they are dropped and their lines reported afresh.
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(clsLogTestAccess::SystemMark(*log, 1, 3), 0);
    EXPECT_EQ(clsLogTestAccess::LeftSilenceMark(*log), 0);
    EXPECT_FALSE(lines.at(1, 3).lastState);

    clsLogTestAccess::SystemMark(*log, 1, 3) = 4;
    clsLogTestAccess::LeftSilenceMark(*log) = 6;
    clsLogTestAccess::SystemMark(*log, 3, 16) = 9;
    // Zero stands for no open mark, so the right channel must cause no MarkSilenceEnd.
    clsLogTestAccess::RightSilenceMark(*log) = 0;
    lines.at(1, 3).lastState = true;
    lines.at(3, 16).lastState = true;
    lines.at(2, 2).lastState = true;
    Run(DayTime(11, 0, 0));
    const std::string marks = logPath + "/DATA/" + std::to_string(kDay) + "10AA.smk";
    // The marks end at second 3600, the end of the hour, in the mark file of hour 10, which
    // carries the letters AA although the segment just closed is 10CH. Hardware lines come in
    // order of unit and line, the silence mark last.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"EndHardwareMark " + marks + " 3600 4 write",
                                                    "EndHardwareMark " + marks + " 3600 9 write",
                                                    "MarkSilenceEnd " + marks + " 3600 6"}));
    EXPECT_EQ(clsLogTestAccess::SystemMark(*log, 1, 3), 0);
    EXPECT_EQ(clsLogTestAccess::SystemMark(*log, 3, 16), 0);
    EXPECT_EQ(clsLogTestAccess::LeftSilenceMark(*log), 0);
    EXPECT_FALSE(lines.at(1, 3).lastState);
    EXPECT_FALSE(lines.at(3, 16).lastState);
    EXPECT_TRUE(lines.at(2, 2).lastState);  // no open mark: left alone

    // A later segment of the hour counts its marks on from the one before.
    log->CurrentRecordEvent().NoSystemMarks = 5;
    host.calls.clear();
    Run(DayTime(11, 1, 0));
    EXPECT_EQ(log->CurrentRecordEvent().LogInf(), (clsLogInfo{kDay, 11, 2}));
    EXPECT_EQ(log->CurrentRecordEvent().NoSystemMarks, 5);
    EXPECT_TRUE(host.calls.empty());
    log->StopLogging();
}

TEST_F(Engine, AnOpenSilenceMarkEndsWithItsHourAlsoWithoutSilenceDetection) {
    // Detection turned off while a mark is open: the mark still belongs to its own hour's file.
    log->SilenceDetect = false;
    StartAt1058();
    // The mark can be planted only after the first switch, because that switch drops the marks it
    // finds.
    Run(DayTime(10, 59, 0));
    clsLogTestAccess::LeftSilenceMark(*log) = 3;
    Run(DayTime(11, 0, 0));
    const std::string marks = logPath + "/DATA/" + std::to_string(kDay) + "10AA.smk";
    EXPECT_EQ(host.calls, std::vector<std::string>{"MarkSilenceEnd " + marks + " 3600 3"});
    EXPECT_EQ(clsLogTestAccess::LeftSilenceMark(*log), 0);
    log->StopLogging();
}

TEST_F(Engine, TheSilenceOffsetIsTheSwitchDelayHalvesToEven) {
    // The halves tell the rounding apart: 2.5 becomes 2 while 1.5 and 3.5 become 2 and 4.
    // StartAt1058 puts the clock back, so one log serves all the passes.
    for (auto [delay, offset] : std::vector<std::pair<double, int32_t>>{
             {0.0, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {0.4, 0}}) {
        SCOPED_TRACE(delay);
        StartAt1058();
        clock.Set(kDay, DayTime(10, 58, 45));
        log->tmrServerActive_Timer();
        ASSERT_TRUE(log->NextRecordEvent().Prepared);
        // The hand-over carries out the switch, not the timer. One that arrives 2.5 seconds after
        // 10:59:00 therefore switches that much late, and this delay becomes the offset.
        clock.Set(kDay, DayTime(10, 59, 0) + delay);
        HandOver();
        EXPECT_EQ(log->CurrentRecordEvent().LogInf(), (clsLogInfo{kDay, 10, 60}));
        EXPECT_EQ(log->lSilenceOffSet(), offset);
        log->StopLogging();
    }
}

TEST_F(Engine, StopClosesWhatIsPreparedAndReleasesTheEngine) {
    StartAt1058();
    Run(DayTime(11, 0, 10));
    owner.seen.clear();
    owner.history.clear();
    log->StopLogging();
    const std::string current = SegmentFile(kDay, "11AA");
    EXPECT_EQ(owner.seen, (std::vector<std::string>{"StopRecordEngine", "StopLogging"}));
    // The history names the file the stop closed, the one recording; the previous segment,
    // closed at the switch, is not named again.
    EXPECT_EQ(owner.history,
              (std::vector<std::string>{"Closed Audio:  " + current, "Corvane Stopped"}));
    EXPECT_FALSE(log->Stream().Running);
    EXPECT_FALSE(clsLogTestAccess::Timer(*log).Enabled());
    EXPECT_EQ(log->pLastBuffer(), nullptr);
    // The length outlives the buffer, so a non-zero sLastBuffer does not mean that pLastBuffer can
    // be read.
    EXPECT_EQ(log->sLastBuffer(), HandOverBytes());
    EXPECT_FALSE(log->PreviousRecordEvent().Enabled);
    EXPECT_FALSE(log->CurrentRecordEvent().Enabled);
    EXPECT_FALSE(log->NextRecordEvent().Enabled);
    EXPECT_TRUE(test::FileExists(SegmentFile(kDay, "11AA")));

    // A new start records again from its first switch on; the stale roles are not closed again.
    owner.history.clear();
    clock.Set(kDay, DayTime(11, 0, 20));
    ASSERT_TRUE(log->StartLogging());
    // Starting at 11:00:20 makes 11:01:00 the first switch. Only the hand-overs at 11:01:02 and
    // 11:01:04 go into 11AB: 2 * 16000 frames of 2 channels, or 64000 samples.
    RunTo(kDay, DayTime(11, 1, 4), DayTime(11, 0, 20));
    log->StopLogging();
    EXPECT_EQ(test::ReadWithSndfile(SegmentFile(kDay, "11AB")).samples.size(),
              2 * HandOverFrames() * 2);
    EXPECT_EQ(std::count(owner.history.begin(), owner.history.end(),
                         "Closed Audio:  " + SegmentFile(kDay, "11AA")),
              0);
    EXPECT_EQ(std::count(owner.history.begin(), owner.history.end(),
                         "Closed Audio:  " + SegmentFile(kDay, "11AB")),
              1);
}

TEST_F(Engine, AStopWhoseServerLogFailsClosesEveryFileAndReportsTheFailure) {
    StartAt1058();
    Run(DayTime(11, 0, 10));
    // The hour's server log name is taken by a folder: the stop's lines cannot be written.
    const std::string hourLog = DataFile(std::to_string(kDay) + "11AA.LOG");
    std::filesystem::remove(hourLog);
    std::filesystem::create_directory(hourLog);
    owner.warnings.clear();
    // AddToEventHistory throws on this kind of failure when called directly, but a stop must carry
    // on past it, or the files and the engine would be left open.
    EXPECT_NO_THROW(log->StopLogging());
    EXPECT_FALSE(log->Stream().Running);
    EXPECT_FALSE(clsLogTestAccess::Timer(*log).Enabled());
    EXPECT_EQ(test::ReadWithSndfile(SegmentFile(kDay, "11AA")).samples,
              test::Samples16(test::Frames(FirstFrameOfHandOverAt(DayTime(11, 0, 2)),
                                           5 * HandOverFrames(), 2)));
    for (const std::string& name : test::Entries(AudioFolder(kDay))) {
        EXPECT_EQ(name.rfind("COR", 0), std::string::npos) << "left under its temporary name";
    }
    // The stop has two lines for the history, the closed file and "Corvane Stopped", yet the owner
    // gets a single warning.
    ASSERT_EQ(owner.warnings.size(), 1u);
    EXPECT_EQ(owner.warnings[0].Number, vberr::PathFileAccessError);
}

TEST_F(Engine, AStopBeforeTheNewSegmentHoldsAudioNamesNoClosedFile) {
    StartAt1058();
    // The hand-over at 11:00:00 still goes into 10CH; the switch after it leaves 11AA empty.
    Run(DayTime(11, 0, 0));
    // Makes sure the switch has happened; otherwise the missing 11AA below would only show that
    // the stop came too early.
    ASSERT_EQ(log->CurrentRecordEvent().LogInf(), (clsLogInfo{kDay, 11, 1}));
    owner.history.clear();
    log->StopLogging();
    EXPECT_EQ(owner.history, std::vector<std::string>{"Corvane Stopped"});
    EXPECT_FALSE(test::FileExists(SegmentFile(kDay, "11AA")));
    EXPECT_TRUE(test::FileExists(SegmentFile(kDay, "10CH")));
}

TEST_F(Engine, EachSegmentIsWrittenInItsOwnWriteFormat) {
    // Recordings of Wednesday 11:00-12:00 are kept in the archive format from the start.
    ASSERT_EQ(platform::WeekdayOfDaySerial(kDay), 4);
    // In the key 311 the 3 is the day, one less than the weekday number 4 checked above, and 11 is
    // the hour.
    test::WriteFile(logPath + "/WEEKLY.INF", "[OverrideArchiveAudioHours]\r\n311=-1\r\n");
    // The archive format is mono and the normal one stereo, so the channel count of a finished
    // file tells which format it was written in.
    log->AudioSettings(1).BuildFormat(rate, 1, 1);
    StartAt1058();
    Run(DayTime(11, 2, 4));
    log->StopLogging();
    EXPECT_EQ(test::ReadWithSndfile(SegmentFile(kDay, "10CH")).channels, 2);
    EXPECT_EQ(test::ReadWithSndfile(SegmentFile(kDay, "11AA")).channels, 1);
    EXPECT_EQ(test::ReadWithSndfile(SegmentFile(kDay, "11AB")).channels, 1);
    EXPECT_NE(
        test::ReadFile(DataFile(std::to_string(kDay) + "11AA.INF")).find("ArchiveAudioAt=-1\r\n"),
        std::string::npos);
}

TEST_F(Engine, AFailingCurrentFileDoesNotHoldBackTheSwitch) {
    StartAt1058();
    Run(DayTime(10, 59, 10));
    {
        // Files may grow to 300000 bytes: the 10:59 segment fails on its second disk write.
        test::FileSizeLimit limit(300000);
        ASSERT_TRUE(limit.ok());
        Run(DayTime(11, 0, 0));
    }
    EXPECT_EQ(log->CurrentRecordEvent().LogInf(), (clsLogInfo{kDay, 11, 1}));
    ASSERT_FALSE(owner.warnings.empty());
    // rfind with start position 0 matches only at the beginning, so this tests that the text
    // begins with the name of the failing role.
    EXPECT_EQ(owner.warnings.front().Description.rfind("CurrentRecordEvent: ", 0), 0u)
        << owner.warnings.front().Description;
    Run(DayTime(11, 0, 10));
    log->StopLogging();
    EXPECT_EQ(test::ReadWithSndfile(SegmentFile(kDay, "11AA")).samples,
              test::Samples16(test::Frames(FirstFrameOfHandOverAt(DayTime(11, 0, 2)),
                                           5 * HandOverFrames(), 2)));
}

TEST_F(Engine, TheServerLogsFailuresAreWarningsOrErrorsByKind) {
    clock.Set(kDay, DayTime(10, 58, 30));
    const std::string file = DataFile(std::to_string(kDay) + "10AA.LOG");
    // A link in place of the log file cannot be followed: path not found, shown as a warning.
    std::filesystem::create_symlink(root.file("elsewhere"), file);
    log->AddToEventHistory("first line");
    // The owner receives the line even though writing it to the file failed; the same holds below
    // for the failure that is thrown.
    EXPECT_EQ(owner.history, (std::vector<std::string>{"first line"}));
    ASSERT_EQ(owner.warnings.size(), 1u);
    EXPECT_EQ(owner.warnings[0].Number, vberr::PathNotFound);
    EXPECT_EQ(owner.warnings[0].Source, "clsLog.AddToEventHistory");
    // Any other failure reaches the caller.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    EXPECT_EQ(test::ErrorNumberOf([&] { log->AddToEventHistory("second line"); }),
              vberr::PathFileAccessError);
    EXPECT_EQ(owner.history.back(), "second line");
    // A failure that is thrown is not also raised as a warning, so the caller is the only one to
    // hear of it.
    EXPECT_EQ(owner.warnings.size(), 1u);
}

TEST_F(Engine, CaptureErrorsGoToTheHistory) {
    clock.Set(kDay, DayTime(10, 58, 30));
    log->PlayerError(11);
    EXPECT_EQ(owner.history, (std::vector<std::string>{"Glide Record Error : 11"}));
    EXPECT_EQ(test::ServerLogTexts(DataFile(std::to_string(kDay) + "10AA.LOG")),
              (std::vector<std::string>{"Glide Record Error : 11"}));
}

// Fails in the question that a tick asks when it prepares the next file, and so puts an error in
// the middle of the timer's work.
class ThrowingOwner : public test::RecordingLogOwner {
  public:
    void GetBufferLengthSecs(double&) override {
        RaiseError(vberr::InvalidProcedureCall, "owner", "no answer");
    }
};

TEST_F(Engine, AnErrorOfATickReachesTheOwnerAsAWarning) {
    ThrowingOwner throwing;
    // NewLog filled in only the fixture's own owner. This one needs a buffer length of its own, or
    // the start could fail before any tick.
    throwing.bufferLength = HandOverBytes();
    log->SetEvents(&throwing);
    StartAt1058();
    clock.Set(kDay, DayTime(10, 58, 45));
    // Goes through the timer rather than calling tmrServerActive_Timer, so that the whole way from
    // the timer's event to the owner's warning is covered.
    clsLogTestAccess::Timer(*log).Fire();
    ASSERT_EQ(throwing.warnings.size(), 1u);
    EXPECT_EQ(throwing.warnings[0].Number, vberr::InvalidProcedureCall);
    EXPECT_EQ(throwing.warnings[0].Description, "no answer");
    // The timer must stay on after an error, since the retry of a failed preparation depends on
    // the next tick.
    EXPECT_TRUE(clsLogTestAccess::Timer(*log).Enabled());
    // The throwing owner is a local that ends before the fixture's log does, so the log has to be
    // given back its lasting owner; the stop then raises its events there.
    log->SetEvents(&owner);
    log->StopLogging();
}

}  // namespace
}  // namespace corvane
