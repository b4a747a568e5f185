// Faults of one log on the recording path, through the main window's capture distribution: the
// log goes on switching, the other logs of its device lose nothing, and what went wrong is shown
// in the error window, never in a box.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QCheckBox>
#include <filesystem>

#include "common/clsLogInfo.h"
#include "hardware/HardwareAPI.h"
#include "logengine/clsCvEvent.h"
#include "platform/diosim.h"
#include "platform/mmresult.h"
#include "platform/msgbox.h"
#include "server/frmHalvard.h"
#include "tests/server/logwindowtest.h"
#include "tests/support/audiosignals.h"
#include "tests/support/fulldisk.h"

namespace corvane {
namespace {

using test::LogWindowTest;

// The 16-bit samples of a WAV file as libsndfile reads them; empty when it cannot be read.
std::vector<int16_t> SamplesOf(const std::string& path) {
    SF_INFO info{};
    SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
    if (sf == nullptr) {
        return {};
    }
    std::vector<int16_t> samples(static_cast<size_t>(info.frames * info.channels));
    sf_read_short(sf, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(sf);
    return samples;
}

class RecordingFaults : public LogWindowTest {
  protected:
    std::string Segment(int n, const std::string& hourAndLetters) const {
        return LogFolder(n) + "/AUDIO/40000/40000" + hourAndLetters + ".WAV";
    }
};

TEST_F(RecordingFaults, ALogWhoseServerLogFailsGoesOnAndCostsTheOtherLogNothing) {
    frmLogControl& first = LoadLogs(2);
    frmLogControl& second = *MainWindow().GetLogControl(2);
    MsgBoxRecorder boxes;
    for (frmLogControl* window : {&first, &second}) {
        window->log().AudioSettings(0).BuildFormat(44100, 2, 1);
        window->cmdStart_Click();
        ASSERT_TRUE(window->log().Stream().Running);
    }
    // The first log's server log name for the hour is taken by a folder.
    const std::string hourLog = LogFolder(1) + "/DATA/4000010AA.LOG";
    std::filesystem::remove(hourLog);
    std::filesystem::create_directory(hourLog);

    RunTo(10 * 3600.0 + 190, {&first, &second});
    for (frmLogControl* window : {&first, &second}) {
        EXPECT_EQ(window->log().CurrentRecordEvent().LogInf(), (clsLogInfo{40000, 10, 4}));
    }
    // Both logs hold every hand-over from the first switch (at 10:01:00) on, in order.
    for (int n : {1, 2}) {
        std::vector<int16_t> recorded;
        for (const char* segment : {"10AB", "10AC"}) {
            const std::vector<int16_t> samples = SamplesOf(Segment(n, segment));
            recorded.insert(recorded.end(), samples.begin(), samples.end());
        }
        // Hand-over k came at 10:00:02 + 2k; the first one written followed the switch (k = 30).
        const std::vector<int16_t> input = test::Samples16(
            test::SequenceAudio(30 * kFramesPerHandOver, 60 * kFramesPerHandOver, 2));
        ASSERT_EQ(recorded.size(), input.size()) << "log " << n;
        EXPECT_TRUE(recorded == input) << "log " << n;
    }
    // The failures are in the error window, once for the switches and once for the ticks.
    const std::string errors = ErrorText();
    size_t switches = 0;
    for (size_t at = errors.find("The segment switch went on"); at != std::string::npos;
         at = errors.find("The segment switch went on", at + 1)) {
        ++switches;
    }
    EXPECT_EQ(switches, 1u) << errors;
    EXPECT_TRUE(boxes.boxes().empty());
    std::filesystem::remove(hourLog);
    for (frmLogControl* window : {&first, &second}) {
        window->log().StopLogging();
    }
}

TEST_F(RecordingFaults, AFullDiskIsShownOnceThroughItsSwitchesAndItsAudioIsKept) {
    frmLogControl& window = LoadLogs(1);
    clsLog& log = window.log();
    log.AudioSettings(0).BuildFormat(44100, 2, 1);
    log.setNumLogSegmentsPerHour(120);
    window.cmdStart_Click();
    ASSERT_TRUE(log.Stream().Running);
    RunTo(10 * 3600.0 + 50, {&window});
    const std::string before = ErrorText();
    {
        // From 10:00:50 to 10:01:36 files take a header and little else: the disk is full
        // through the switches at 10:01:00 and 10:01:30.
        test::FullDisk full(4096);
        ASSERT_TRUE(full.ok());
        RunTo(10 * 3600.0 + 96, {&window});
    }
    RunTo(10 * 3600.0 + 130, {&window});
    log.StopLogging();
    const std::string during = ErrorText().substr(before.size());
    EXPECT_EQ(std::count_if(during.begin(), during.end(), [](char ch) { return ch == '\n'; }), 1)
        << during;
    EXPECT_NE(during.find("Failed to write data"), std::string::npos) << during;
    EXPECT_TRUE(boxes.boxes().empty());
    // Every hand-over from the first file on is in the files, in order.
    std::vector<int16_t> recorded;
    for (const char* segment : {"10AB", "10AC", "10AD", "10AE"}) {
        const std::vector<int16_t> samples = SamplesOf(Segment(1, segment));
        recorded.insert(recorded.end(), samples.begin(), samples.end());
    }
    const uint64_t first = static_cast<uint64_t>(static_cast<uint16_t>(recorded.at(0)));
    EXPECT_TRUE(recorded == test::Samples16(test::SequenceAudio(first, recorded.size() / 2, 2)))
        << recorded.size();
}

TEST_F(RecordingFaults, AFailingMonitorIsShownOnceInTheErrorWindowAndNeverInABox) {
    WriteIni("[General]\r\nLogCount=1\r\nMonitorDevNum=1\r\n" + LogSection(1, 1, true, true));
    frmHalvard& main = LoadMain();
    frmLogControl& window = *main.GetLogControl(1);
    ASSERT_TRUE(window.log().Stream().Running);
    main.UpdateMonitorList();
    main.chkMonitoring()->setChecked(true);
    ASSERT_TRUE(main.Monitoring);
    boxes.clear();
    // The playback device stops working: every hand-over for the monitor fails to restart it.
    wave.failures["Restart"] = platform::mmr::Error;
    RunTo(10 * 3600.0 + 6, {&window});
    EXPECT_TRUE(boxes.boxes().empty());
    const std::string errors = ErrorText();
    const size_t first = errors.find("GlidePlay Start");
    ASSERT_NE(first, std::string::npos) << errors;
    EXPECT_EQ(errors.find("GlidePlay Start", first + 1), std::string::npos) << errors;
    const std::vector<std::string> history = History(window);
    EXPECT_EQ(std::count_if(history.begin(), history.end(),
                            [](const std::string& line) {
                                return line.find("GlidePlay Start") != std::string::npos;
                            }),
              1);
    window.log().StopLogging();
}

TEST_F(RecordingFaults, AServerLogThatCannotBeFoundIsOneWarningUntilItIsWrittenAgain) {
    frmLogControl& window = LoadLogs(1);
    // A link that leads nowhere in place of the hour's server log: path not found. The warning's
    // own history line fails in turn, and is not reported again.
    const std::string hourLog = LogFolder(1) + "/DATA/4000010AA.LOG";
    std::filesystem::remove(hourLog);
    std::filesystem::create_symlink(LogFolder(1) + "/nowhere/x", hourLog);
    window.log().AddToEventHistory("first");
    window.log().AddToEventHistory("second");
    const std::vector<std::string> history = History(window);
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0], "first");
    EXPECT_EQ(history[2], "second");
    EXPECT_TRUE(ErrorShown(": " + history[1])) << ErrorText();
    // Written again, a later failure is a warning again.
    std::filesystem::remove(hourLog);
    window.log().AddToEventHistory("third");
    std::filesystem::remove(hourLog);
    std::filesystem::create_symlink(LogFolder(1) + "/nowhere/x", hourLog);
    window.log().AddToEventHistory("fourth");
    EXPECT_EQ(History(window).size(), 6u);
}

TEST_F(RecordingFaults, AnIoCardThatFailsWhenASilenceAlarmIsRaisedIsNoBox) {
    platform::SimulatedDioCard card;
    card.AddBoard(0);
    frmLogControl& window = LoadLogs(1);
    HardwareUnits(1).CardType = cardtype::DriverCard;
    HardwareUnits(1).CardBaseAddress = 0;
    clsLog& log = window.log();
    log.SilenceDetect = true;
    log.setSilenceAlarm(true);
    log.setSAHWLine(true);
    log.setSAHWLinePeriod(1);
    window.cmdStart_Click();
    ASSERT_TRUE(log.Stream().Running);
    // Silence is looked for once the first segment records.
    RunTo(10 * 3600.0 + 62, {&window});
    ASSERT_FALSE(log.CurrentRecordEvent().HourBaseFileName.empty());
    boxes.clear();
    // The card's driver fails when the silence alarm looks for its output line: the box that the
    // driver's failure shows would hold the level reports.
    card.FailNext("DeviceOpen", 7);
    for (int i = 0; i < 4; ++i) {
        clock.Advance(1.0);
        int16_t left = 0;
        int16_t right = 0;
        MainWindow().Capture().AudioLevelUpdate(1, left, right);
    }
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_TRUE(ErrorShown("Simulated error 7")) << ErrorText();
    log.StopLogging();
}

}  // namespace
}  // namespace corvane
