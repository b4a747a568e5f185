// A recording log's silence detection and system events: marks by configuration, the period, the
// alarm lines and their use counts, marks across the end of an hour, at a stop and before the
// first segment, and the marks files those make, byte by byte.
#include <gtest/gtest.h>

#include <bit>

#include "enginefixture.h"
#include "logengine/MarkFiles.h"
#include "logengine/clsCvEvent.h"

namespace corvane {
namespace {

using test::DayTime;
using test::kDay;

constexpr const char* kNoCards = "Unable to raise silence alarm:  No Hardware cards are installed";

class Silence : public test::EngineFixture {
  protected:
    // Starts at 10:58:30 and runs past the first switch (10:59:00): the current segment is the
    // last of hour 10 and is recorded.
    void StartRecording() {
        clock.Set(kDay, DayTime(10, 58, 30));
        ASSERT_TRUE(log->StartLogging());
        Run(DayTime(10, 59, 1));
        ASSERT_TRUE(log->CurrentRecordEvent().Enabled);
        history0 = owner.history.size();
    }
    void Run(double until, const std::function<void(double)>& each = {}) {
        RunTo(kDay, until, DayTime(10, 58, 30), each);
    }
    void At(double t) { clock.Set(kDay, t); }
    void Levels(int16_t left, int16_t right) { log->AudioLevelUpdate(left, right); }
    // A silence of the levels given from `t`, reported at t, t + 2.5 (the mark opens), then
    // loud levels at t + 10.
    void SilenceAt(double t, int16_t left, int16_t right) {
        At(t);
        Levels(left, right);
        At(t + 2.5);
        Levels(left, right);
        At(t + 10);
        Levels(100, 100);
    }
    // The history lines since StartRecording.
    std::vector<std::string> NewHistory() const {
        return {owner.history.begin() + static_cast<std::ptrdiff_t>(history0), owner.history.end()};
    }
    std::string Marks(int hour) const {
        return logPath + "/DATA/" + std::to_string(kDay) + std::to_string(hour) + "AA.smk";
    }
    void FollowLine(int16_t unit, int16_t line, int16_t sequence) {
        log->setHardwareLines(unit, line, true);
        log->setHWLineSequence(unit, line, sequence);
    }
    void Line(int16_t unit, int16_t line, bool on) {
        lines.at(unit, line).state = on;
        log->ProcessHardware(unit, line);
    }
    void AlarmOnLines(int32_t cardType) {
        lines.cardTypes[0] = cardType;
        log->setSilenceAlarm(true);
        log->setSAHWLine(true);
    }

    size_t history0 = 0;
};

TEST_F(Silence, LevelsReachTheMetersOnlyWhileTheLogRuns) {
    Levels(100, 10);
    EXPECT_TRUE(owner.levels.empty());
    StartRecording();
    Levels(100, 10);
    Levels(1, 0);
    // The meters get both values, before the two channels are combined for the detection.
    Levels(100, 1);
    ASSERT_EQ(owner.levels.size(), 3u);
    EXPECT_EQ(owner.levels[0], (std::pair<double, double>{1.0, 0.5}));
    EXPECT_EQ(owner.levels[1], (std::pair<double, double>{0.0, 0.0}));
    EXPECT_EQ(owner.levels[2], (std::pair<double, double>{1.0, 0.0}));
    log->StopLogging();
    Levels(100, 10);
    EXPECT_EQ(owner.levels.size(), 3u);
}

TEST_F(Silence, MarksOfEachConfiguration) {
    struct Case {
        int channels;
        bool use2;
        int16_t mode;
        int16_t left, right;
        std::vector<std::string> history;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {2, false, 2, 0, 100, {"Start Silence : 1", "End Silence : 1"}, {1003}},
        {2, false, 0, 100, 1, {"Start Silence : 1", "End Silence : 1"}, {1003}},
        {2, true, 2, 0, 100, {"Start Left Silence : 1", "End Left Silence : 1"}, {1001}},
        {2, true, 2, 100, 0, {"Start Right Silence : 1", "End Right Silence : 1"}, {1002}},
        {2,
         true,
         2,
         0,
         0,
         {"Start Left Silence : 1", "Start Right Silence : 2", "End Left Silence : 1",
          "End Right Silence : 2"},
         {1001, 1002}},
        {1, false, 1, 100, 0, {"Start Right Silence : 1", "End Right Silence : 1"}, {1003}},
        {1, true, 1, 100, 0, {"Start Right Silence : 1", "End Right Silence : 1"}, {1002}},
        {1, false, 1, 0, 100, {}, {}},
        {1, false, 2, 0, 100, {"Start Silence : 1", "End Silence : 1"}, {1003}},
        {1, false, 0, 0, 100, {"Start Left Silence : 1", "End Left Silence : 1"}, {1003}},
        {1, true, 0, 0, 100, {"Start Left Silence : 1", "End Left Silence : 1"}, {1001}},
        {1, false, 0, 100, 0, {}, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "case " + std::to_string(n);
        SCOPED_TRACE(name);
        channels = c.channels;
        NewLog("Log" + std::to_string(n++));
        log->setSDUse2Channel(c.use2);
        log->Stream().setChannelMode(c.mode);
        host.calls.clear();
        StartRecording();
        SilenceAt(DayTime(10, 59, 10), c.left, c.right);
        EXPECT_EQ(NewHistory(), c.history);
        std::vector<std::string> calls;
        for (size_t i = 0; i < c.codes.size(); ++i) {
            calls.push_back("MarkSilenceStart " + Marks(10) + " 3550.000000 " +
                            std::to_string(i + 1) + " " + std::to_string(c.codes[i]));
        }
        for (size_t i = 0; i < c.codes.size(); ++i) {
            calls.push_back("MarkSilenceEnd " + Marks(10) + " 3560 " + std::to_string(i + 1));
        }
        EXPECT_EQ(host.calls, calls);
        log->StopLogging();
    }
}

TEST_F(Silence, AMarkOpensOnceTheSilenceHasLastedLongerThanThePeriod) {
    const struct {
        int16_t period;
        double after;
        bool opens;
    } cases[] = {
        {20, 1.9, false}, {20, 2.1, true}, {0, 0.1, true}, {600, 59.9, false}, {600, 60.1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.period) + " after " + std::to_string(c.after));
        NewLog("Period" + std::to_string(c.period) + std::to_string(c.opens));
        log->setSDPeriod(c.period);
        host.calls.clear();
        StartRecording();
        At(DayTime(10, 59, 2));
        Levels(0, 0);
        At(DayTime(10, 59, 2) + c.after);
        Levels(1, 1);
        EXPECT_EQ(!host.calls.empty(), c.opens);
        if (c.opens) {
            // The mark starts where the level first fell below the threshold.
            EXPECT_EQ(host.calls[0], "MarkSilenceStart " + Marks(10) + " 3542.000000 1 1003");
        }
        log->StopLogging();
    }
}

TEST_F(Silence, NoMarkOpensBeforeTheFirstSegmentOfARunIsRecorded) {
    StartRecording();
    At(DayTime(10, 59, 30));
    log->StopLogging();
    host.calls.clear();
    // A new run: until its first switch the current role still holds the last run's segment.
    At(DayTime(10, 59, 40));
    ASSERT_TRUE(log->StartLogging());
    const size_t before = owner.history.size();
    Run(DayTime(10, 59, 58), [&](double) { Levels(0, 0); });
    for (size_t i = before; i < owner.history.size(); ++i) {
        EXPECT_EQ(owner.history[i].find("Silence"), std::string::npos) << owner.history[i];
    }
    EXPECT_TRUE(host.calls.empty());
    // The first segment of the run is the first of hour 11: the mark opens there, from the
    // start of the hour.
    Run(DayTime(11, 0, 2), [&](double) { Levels(0, 0); });
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.back(), "MarkSilenceStart " + Marks(11) + " 0.000000 1 1003");
    EXPECT_EQ(owner.history.back(), "Start Silence : 1");
    log->StopLogging();
}

TEST_F(Silence, AnAlarmIsRaisedAfterItsPeriodAndReleasedWhenTheSilenceEnds) {
    const struct {
        int16_t markPeriod;
        std::vector<std::string> history;
    } cases[] = {
        {600, {}},  // no mark: the alarm still goes with its silence
        {20, {"Start Silence : 1", "End Silence : 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markPeriod);
        NewLog("Alarm" + std::to_string(c.markPeriod));
        AlarmOnLines(4);
        log->setlogNum(1);
        log->setSAHWLinePeriod(5);
        log->setSDPeriod(c.markPeriod);
        lines.switched.clear();
        StartRecording();
        for (int s = 0; s <= 20; ++s) {
            At(DayTime(10, 59, 10 + s));
            Levels(0, 0);
            // Raised at the first report more than 5 seconds into the silence.
            EXPECT_EQ(lines.switched.size(), s > 5 ? 1u : 0u) << s;
        }
        At(DayTime(10, 59, 31));
        Levels(50, 50);
        EXPECT_EQ(lines.switched, (std::vector<std::string>{"17:1", "17:0"}));
        EXPECT_EQ(NewHistory(), c.history);
        log->StopLogging();
        // Nothing was left raised, so the stop switches nothing.
        EXPECT_EQ(lines.switched.size(), 2u);
    }
}

TEST_F(Silence, AnAlarmLineStaysOnUntilEveryRaiseIsReleasedAndNeverCountsBelowNone) {
    AlarmOnLines(4);
    log->setlogNum(8);
    log->SetSilenceLine(1, 1);
    log->SetSilenceLine(1, 1);
    log->SetSilenceLine(1, 0);
    EXPECT_EQ(lines.switched, (std::vector<std::string>{"32:1", "32:1"}));
    log->SetSilenceLine(1, 0);
    log->SetSilenceLine(1, 0);
    log->SetSilenceLine(1, 7);
    EXPECT_EQ(lines.switched, (std::vector<std::string>{"32:1", "32:1", "32:0"}));
    // The surplus release counted nothing: one raise is again released by one release.
    log->SetSilenceLine(1, 1);
    log->SetSilenceLine(1, 0);
    EXPECT_EQ(lines.switched, (std::vector<std::string>{"32:1", "32:1", "32:0", "32:1", "32:0"}));
    // The units were asked afresh each time, with their base addresses.
    EXPECT_EQ(lines.opened.size(), 8u * 3u);
    EXPECT_EQ(lines.opened[0], "4/0");
}

TEST_F(Silence, WithoutOutputsTheAlarmSaysSoOnceAChannel) {
    log->setSilenceAlarm(true);
    StartRecording();
    log->StopLogging();
    const std::vector<std::string> history = NewHistory();
    EXPECT_EQ(std::count(history.begin(), history.end(), kNoCards), 2);
    EXPECT_EQ(history.back(), "Corvane Stopped");
    EXPECT_TRUE(lines.switched.empty());

    NewLog("AlarmOff");
    StartRecording();
    log->StopLogging();
    EXPECT_EQ(std::count(owner.history.begin(), owner.history.end(), kNoCards), 0);
}

TEST_F(Silence, ASilenceOverTheEndOfAnHourEndsItsMarkThereAndOpensNoOther) {
    AlarmOnLines(3);
    log->setlogNum(2);
    log->setSAHWLinePeriod(5);
    StartRecording();
    host.calls.clear();
    Run(DayTime(11, 0, 10), [&](double t) {
        if (t >= DayTime(10, 59, 50)) {
            Levels(0, 0);
        }
    });
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"MarkSilenceStart " + Marks(10) + " 3590.000000 1 1003",
                                        "MarkSilenceEnd " + Marks(10) + " 3600 1"}));
    EXPECT_EQ(lines.switched, std::vector<std::string>{"3:1"});
    host.calls.clear();
    At(DayTime(11, 0, 11));
    Levels(60, 60);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(owner.history.back(), "End Silence : 0");
    EXPECT_EQ(lines.switched, (std::vector<std::string>{"3:1", "3:0"}));
    log->StopLogging();
}

TEST_F(Silence, AFollowedLineOpensAndEndsASystemEventMark) {
    FollowLine(1, 3, 2);
    lines.at(1, 3).colour = 255;
    StartRecording();
    host.calls.clear();
    owner.seen.clear();
    At(DayTime(10, 59, 10.4));
    Line(1, 3, true);
    // Reported on again while its mark is open (another log's hour ended): the mark goes on.
    Line(1, 3, true);
    At(DayTime(10, 59, 20.5));
    Line(1, 3, false);
    Line(1, 3, false);
    // Lines the log does not follow change nothing.
    Line(1, 4, true);
    Line(2, 3, true);
    EXPECT_EQ(NewHistory(),
              (std::vector<std::string>{"Start System event : 1", "EndAt System event : 1 3",
                                        "EndAt System event : 0 3"}));
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"WriteHardwareMark " + Marks(10) + " 3550 1 1/3 write",
                                        "EndHardwareMark " + Marks(10) + " 3560 1 write"}));
    EXPECT_EQ(owner.seen,
              (std::vector<std::string>{"SetHardwareLine 2 255 1", "SetHardwareLine 2 255 1",
                                        "SetHardwareLine 2 255 0", "SetHardwareLine 2 255 0"}));
    log->StopLogging();
    host.calls.clear();
    Line(1, 3, true);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(Silence, ALineOnBeforeTheFirstSegmentIsMarkedInTheFirstSegmentsFile) {
    FollowLine(1, 3, 1);
    clock.Set(kDay, DayTime(10, 58, 30));
    ASSERT_TRUE(log->StartLogging());
    At(DayTime(10, 58, 40));
    lines.at(1, 3).lastState = true;
    Line(1, 3, true);
    // Numbered, but not written: no segment of the run is recorded yet.
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].rfind(" 1 1/3"), host.calls[0].size() - 6) << host.calls[0];
    Run(DayTime(10, 59, 1));
    // The first switch forgot the mark and has the poller report the line afresh.
    EXPECT_FALSE(lines.at(1, 3).lastState);
    Line(1, 3, true);
    EXPECT_EQ(host.calls.back(), "WriteHardwareMark " + Marks(10) + " 3541 1 1/3 write");
    log->StopLogging();
}

TEST_F(Silence, AStopEndsEveryOpenMarkAndTheNextRunStartsWithNone) {
    FollowLine(1, 3, 1);
    StartRecording();
    At(DayTime(10, 59, 5));
    Line(1, 3, true);
    At(DayTime(10, 59, 10));
    Levels(0, 0);
    At(DayTime(10, 59, 13));
    Levels(0, 0);
    host.calls.clear();
    At(DayTime(10, 59, 40.4));
    log->StopLogging();
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"EndHardwareMark " + Marks(10) + " 3580 1 write",
                                        "MarkSilenceEnd " + Marks(10) + " 3580 2"}));
    host.calls.clear();
    At(DayTime(10, 59, 45));
    ASSERT_TRUE(log->StartLogging());
    Line(1, 3, false);
    EXPECT_EQ(owner.history.back(), "EndAt System event : 0 3");
    EXPECT_TRUE(host.calls.empty());
    log->StopLogging();
    EXPECT_TRUE(host.calls.empty());
}

// Marks go into real marks files through the server's writers.
class MarksFiles : public Silence {
  protected:
    class FileHost : public MarkWritingLogHost {
      public:
        explicit FileHost(LogHost& after) : after_(after) { InstallLogHost(this); }
        ~FileHost() override { InstallLogHost(&after_); }
        void NotifyLogsOfHardware(int16_t&, int16_t&) override {}
        int32_t WaveInDeviceListCount() const override { return 2; }
        int32_t WaveInDevicesPresent() const override { return 2; }

      private:
        LogHost& after_;
    };
    FileHost files{host};
};

std::string Record(int32_t code, float start, float end, const std::string& text) {
    MarkRecord record;
    record.Code = code;
    record.StartTime = start;
    record.EndTime = end;
    record.Description = text;
    const auto bytes = EncodeMarkRecord(record);
    return {bytes.begin(), bytes.end()};
}

TEST_F(MarksFiles, ALineAndASilenceAcrossTheEndOfAnHour) {
    FollowLine(1, 3, 1);
    lines.at(1, 3).description = " Studio door ";
    StartRecording();
    At(DayTime(10, 59, 10));
    Line(1, 3, true);
    Run(DayTime(11, 0, 40), [&](double t) {
        if (t >= DayTime(10, 59, 20) && t < DayTime(11, 0, 35)) {
            Levels(0, 0);
        } else {
            Levels(80, 80);
        }
        // The poller reports the line again once the end of the hour has cleared its state.
        if (t == DayTime(11, 0, 1) && !lines.at(1, 3).lastState) {
            lines.at(1, 3).lastState = true;
            log->ProcessHardware(1, 3);
        }
        if (t == DayTime(11, 0, 30)) {
            Line(1, 3, false);
        }
    });
    log->StopLogging();
    EXPECT_EQ(test::ReadFile(Marks(10)),
              Record(3, 3550.0f, 3600.0f, "Studio door") +
                  Record(1003, 3560.0f, 3600.0f, "level <0, threshold=5"));
    EXPECT_EQ(test::ReadFile(Marks(11)), Record(3, 1.0f, 30.0f, "Studio door"));
    const std::vector<std::string> history = NewHistory();
    for (const char* line :
         {"Start System event : 1", "Start Silence : 2", "Start System event : 1",
          "EndAt System event : 1 3", "End Silence : 0"}) {
        EXPECT_NE(std::find(history.begin(), history.end(), line), history.end()) << line;
    }
}

}  // namespace
}  // namespace corvane
