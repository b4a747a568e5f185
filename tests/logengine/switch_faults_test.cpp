// Faults on the recording path that must not stop it: a segment switch or a tick whose history
// line, close, marks file or action file fails still switches and prepares, and a failure that a
// box would have shown is a warning that never holds the one-second timer.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <filesystem>

#include "enginefixture.h"
#include "logengine/MarkFiles.h"
#include "logengine/clsCvEvent.h"
#include "platform/vberr.h"

namespace corvane {
namespace {

using test::DayTime;
using test::kDay;

class SwitchFaults : public test::EngineFixture {
  protected:
    std::string SegmentFile(const std::string& hourAndLetters) const {
        return AudioFolder(kDay) + "/" + std::to_string(kDay) + hourAndLetters + ".WAV";
    }
    int WarningsFrom(const std::string& source) const {
        return static_cast<int>(
            std::count_if(owner.warnings.begin(), owner.warnings.end(),
                          [&](const clsQVErr& w) { return w.Source == source; }));
    }
    // Runs the event loop until `done` or about three seconds have passed.
    static void WaitFor(const std::function<bool()>& done) {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done() && elapsed.elapsed() < 3000) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
};

// A host that writes the marks into the marks files, as the server's does, while it lives.
class MarksFileHost : public MarkWritingLogHost {
  public:
    explicit MarksFileHost(LogHost& previous) : previous_(previous) { InstallLogHost(this); }
    ~MarksFileHost() override { InstallLogHost(&previous_); }
    MarksFileHost(const MarksFileHost&) = delete;
    MarksFileHost& operator=(const MarksFileHost&) = delete;
    void NotifyLogsOfHardware(int16_t&, int16_t&) override {}
    int32_t WaveInDeviceListCount() const override { return 2; }
    int32_t WaveInDevicesPresent() const override { return 2; }

  private:
    LogHost& previous_;
};

TEST_F(SwitchFaults, AFailingServerLogMarksOrActionFileNeverStopsTheSwitching) {
    struct Case {
        const char* fault;
        // Run at every second of the recording, from 10:56:31 on.
        std::function<void(double)> each;
        size_t warnings;  // the switches' one, and the preparations' one where they fail too
        int switchWarnings = 1;
    };
    const auto replaceByFolder = [](const std::string& path) {
        std::filesystem::remove(path);
        std::filesystem::create_directory(path);
    };
    const std::vector<Case> cases = {
        // Every history line of hour 10 fails: each switch and preparation of the hour.
        {"the hour's server log name is taken by a folder",
         [&](double now) {
             if (now == DayTime(10, 56, 31)) {
                 replaceByFolder(DataFile(std::to_string(kDay) + "10AA.LOG"));
             }
         },
         2},
        // A line's mark is open when hour 10 ends, and its marks file cannot be written.
        {"the ending hour's marks file is taken by a folder",
         [&](double now) {
             if (now == DayTime(10, 57, 10)) {
                 log->setHardwareLines(1, 3, true);
                 lines.at(1, 3).state = true;
                 log->ProcessHardware(1, 3);
             } else if (now == DayTime(10, 57, 20)) {
                 replaceByFolder(DataFile(std::to_string(kDay) + "10AA.smk"));
             }
         },
         1},
        // Each close of an hour-10 segment fails to write the hour's action file.
        {"the hour's action file name is taken by a folder",
         [&](double now) {
             if (now == DayTime(10, 56, 31)) {
                 replaceByFolder(DataFile(std::to_string(kDay) + "10AA.INF"));
             }
         },
         1, 0},
    };
    const MarksFileHost marks(host);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        NewLog(std::string("Log") + std::to_string(&c - cases.data()));
        const double phase = DayTime(10, 56, 30);
        clock.Set(kDay, phase);
        ASSERT_TRUE(log->StartLogging());
        RunTo(kDay, DayTime(11, 1, 10), phase, c.each);
        EXPECT_EQ(log->CurrentRecordEvent().LogInf(), (clsLogInfo{kDay, 11, 2}));
        EXPECT_TRUE(log->NextRecordEvent().Enabled);
        EXPECT_EQ(log->NextRecordEvent().LogInf(), (clsLogInfo{kDay, 11, 3}));
        // Each kind of failure is reported once, not at every switch or tick.
        EXPECT_EQ(owner.warnings.size(), c.warnings);
        EXPECT_EQ(std::count_if(owner.warnings.begin(), owner.warnings.end(),
                                [](const clsQVErr& w) {
                                    return w.Description.rfind(
                                               "The segment switch went on after an error: ", 0) ==
                                           0;
                                }),
                  c.switchWarnings);
        EXPECT_TRUE(boxes.boxes().empty());
        log->StopLogging();

        // Every hand-over from the first switch on is in the files, in order: hand-over k came
        // at 10:56:32 + 2k, and the first one written followed the switch at 10:57:00 (k = 15).
        std::vector<int16_t> recorded;
        for (const char* segment : {"10CF", "10CG", "10CH", "11AA", "11AB"}) {
            const test::SndView wav = test::ReadWithSndfile(SegmentFile(segment));
            ASSERT_TRUE(wav.opened) << segment;
            recorded.insert(recorded.end(), wav.samples.begin(), wav.samples.end());
        }
        const std::vector<int16_t> input =
            test::Samples16(test::Frames(15 * HandOverFrames(), 125 * HandOverFrames(), 2));
        ASSERT_EQ(recorded.size(), input.size());
        EXPECT_TRUE(recorded == input) << "the recorded audio differs from the input";
    }
}

TEST_F(SwitchFaults, ATomorrowFolderThatCannotBeMadeHoldsNoTick) {
    const std::string tomorrow = AudioFolder(kDay + 1);
    test::WriteFile(tomorrow, "in the way");
    clock.Set(kDay, DayTime(23, 57, 0));
    ASSERT_TRUE(log->StartLogging());
    // A box would be answered only after a second and a half.
    bool boxShown = false;
    SetMsgBoxResponder([&](const MsgBoxRecord& box) {
        boxShown = true;
        QEventLoop wait;
        QTimer::singleShot(1500, &wait, &QEventLoop::quit);
        wait.exec();
        return DefaultMsgBoxResult(box.style);
    });
    // The real one-second timer: its first tick at 23:57 finds the folder cannot be made ...
    WaitFor([&] { return boxShown || !owner.warnings.empty(); });
    ASSERT_FALSE(owner.warnings.empty());
    // ... and the next ticks prepare the 23:58 segment 15 seconds ahead of its start.
    clock.Set(kDay, DayTime(23, 57, 50));
    WaitFor([&] { return log->NextRecordEvent().Prepared; });
    EXPECT_FALSE(boxShown);
    EXPECT_TRUE(log->NextRecordEvent().Prepared);
    // One warning for the folder over all the ticks, with the folder and the reason.
    ASSERT_EQ(WarningsFrom("clsLog.tmrServerActive_Timer"), 1);
    EXPECT_NE(owner.warnings.front().Description.find(tomorrow), std::string::npos);
    EXPECT_EQ(std::count(owner.history.begin(), owner.history.end(),
                         "Prepared Audio: " + SegmentFile("23CG")),
              1);

    // Once the folder can be made it is, and a later failure is reported afresh.
    std::filesystem::remove(tomorrow);
    clock.Set(kDay, DayTime(23, 57, 55));
    log->tmrServerActive_Timer();
    EXPECT_TRUE(std::filesystem::is_directory(tomorrow));
    std::filesystem::remove(tomorrow);
    test::WriteFile(tomorrow, "in the way");
    log->tmrServerActive_Timer();
    EXPECT_EQ(WarningsFrom("clsLog.tmrServerActive_Timer"), 2);
    SetMsgBoxResponder([](const MsgBoxRecord& box) { return DefaultMsgBoxResult(box.style); });
    log->StopLogging();
}

}  // namespace
}  // namespace corvane
