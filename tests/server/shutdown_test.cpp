// Tests of the server's close: the refusal while locked, the question before recording logs stop,
// and the unload with its saved values, the log processor's shutdown text and the stopped capture.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "common/CopyDataLink.h"
#include "logengine/clsLog.h"
#include "platform/copydata.h"
#include "platform/msgbox.h"
#include "tests/server/startuptest.h"

namespace corvane {
namespace {

using test::StartupTest;

// The tests compare prompts exactly, so the two spaces after "locked!" matter.
constexpr const char* kLockedText = "The system is locked!  You must unlock it before you can exit";
constexpr const char* kQuitText =
    "This action will stop all active loggers!\r\nAre you sure that you want to quit?";

class ShutdownTest : public StartupTest {
  protected:
    // One log on device 1, recording when `recording`.
    frmHalvard& LoadWithOneLog(bool recording, const std::string& extra = {}) {
        WriteIni("[General]\r\nLogCount=1\r\n" + LogSection(1, 1, true, recording) + extra);
        return LoadMain();
    }
    // A window captioned as the log processor that keeps every text it receives.
    void OpenLogProcessorWindow() {
        processor = std::make_unique<platform::CopyDataEndpoint>(
            "Log Processor", [this](const platform::CopyDataRecord& record) {
                received.push_back(ReadCopyDataString(&record));
                return 1;
            });
    }
    bool Recording(frmHalvard& main) { return main.GetLog(1)->Stream().Running; }

    std::unique_ptr<platform::CopyDataEndpoint> processor;
    std::vector<std::string> received;
};

// The log is not recording, so the quit question can't come up and the lock alone decides.
// QueryUnload unloads nothing, which lets one window serve all four modes.
TEST_F(ShutdownTest, TheLockRefusesOnlyTheOperatorsCloses) {
    struct Case {
        int16_t mode;
        bool refused;
    };
    const Case cases[] = {{frmHalvard::kUnloadCloseBox, true},
                          {frmHalvard::kUnloadByCode, true},
                          {frmHalvard::kUnloadSystemShutdown, false},
                          {frmHalvard::kUnloadTaskManager, false}};
    frmHalvard& main = LoadWithOneLog(false);
    main.SystemLocked = true;
    for (const Case& c : cases) {
        boxes.clear();
        EXPECT_EQ(main.QueryUnload(c.mode), !c.refused) << c.mode;
        if (c.refused) {
            ASSERT_EQ(boxes.boxes().size(), 1u) << c.mode;
            EXPECT_EQ(boxes.boxes()[0].prompt, kLockedText);
            EXPECT_EQ(boxes.boxes()[0].style, mb::Exclamation | mb::OKOnly);
        } else {
            EXPECT_TRUE(boxes.boxes().empty()) << c.mode;
        }
    }
}

// Two attempts give exactly two boxes, so the lock refuses before the quit question is reached,
// although the log is recording.
TEST_F(ShutdownTest, ExitAndTheCloseBoxWhileLockedCloseNothing) {
    frmHalvard& main = LoadWithOneLog(true);
    main.show();
    main.SystemLocked = true;
    main.mnuExit_Click();
    EXPECT_FALSE(main.close());
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[1].prompt, kLockedText);
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(main.GetLogCount(), 1);
    EXPECT_TRUE(Recording(main));
}

TEST_F(ShutdownTest, TheQuitQuestionComesOnlyWhileALogRecordsAndNoKeepsItRecording) {
    struct Case {
        bool recording;
        bool locked;
        int16_t mode;
        int32_t answer;
        bool closes;
    };
    // The first row answers No and still closes, because nothing records and no question is asked.
    // The last row shows that a system shutdown passes the lock but not the question.
    const Case cases[] = {
        {false, false, frmHalvard::kUnloadCloseBox, mb::No, true},
        {true, false, frmHalvard::kUnloadCloseBox, mb::No, false},
        {true, false, frmHalvard::kUnloadCloseBox, mb::Yes, true},
        {true, false, frmHalvard::kUnloadTaskManager, mb::No, false},
        {true, true, frmHalvard::kUnloadSystemShutdown, mb::Yes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.recording << c.locked << c.mode << c.answer);
        // Each round has its own recorder with that row's answer; it takes the boxes in place of
        // the fixture's `boxes` until the round ends.
        MsgBoxRecorder answers([&](const MsgBoxRecord&) { return c.answer; });
        frmHalvard& main = LoadWithOneLog(c.recording);
        main.SystemLocked = c.locked;
        EXPECT_EQ(main.QueryUnload(c.mode), c.closes);
        if (!c.recording) {
            EXPECT_TRUE(answers.boxes().empty());
        } else {
            ASSERT_EQ(answers.boxes().size(), 1u);
            EXPECT_EQ(answers.boxes()[0].prompt, kQuitText);
            EXPECT_EQ(answers.boxes()[0].title, "Quit?");
            // The second button, No, is the default, so pressing Enter by reflex keeps the logs
            // recording.
            EXPECT_EQ(answers.boxes()[0].style, mb::YesNo | mb::Question | mb::DefaultButton2);
            // This holds after a Yes too: QueryUnload only asks, and the logs are stopped later by
            // the unload.
            EXPECT_TRUE(Recording(main));
        }
        // The window has to go before the next round writes its ini and loads a new one.
        UnloadMainWindow();
    }
}

// Both logs use device 1 and so share one capture and its distribution buffer. One question covers
// them both.
TEST_F(ShutdownTest, YesStopsEveryLogAndTheCaptureBeforeItsBuffersGo) {
    WriteIni("[General]\r\nLogCount=2\r\n" + LogSection(1, 1, true, true) +
             LogSection(2, 1, true, true));
    frmHalvard& main = LoadMain();
    main.show();
    ASSERT_TRUE(main.GetLog(1)->Stream().Running);
    ASSERT_TRUE(main.GetLog(2)->Stream().Running);
    ASSERT_TRUE(main.Capture().HasDistributionBuffer(1));
    MsgBoxRecorder yes([](const MsgBoxRecord&) { return mb::Yes; });
    EXPECT_TRUE(main.close());
    EXPECT_EQ(yes.boxes().size(), 1u);
    EXPECT_EQ(main.GetLogCount(), 0);
    // The record of device 1 can still be read after its logs are gone, and its status shows that
    // the capture ended.
    EXPECT_EQ(main.GwaveRecordOf(1)->Status(), statusTerminated);
    EXPECT_FALSE(main.Capture().HasDistributionBuffer(1));
    EXPECT_EQ(wave.in(), nullptr);  // the capture device is closed: nothing more is handed over
    // A timer still running would fire into a window whose logs no longer exist.
    EXPECT_FALSE(main.tmrAutolock.isActive());
    EXPECT_FALSE(main.tmrPlayFlash.isActive());
    EXPECT_FALSE(main.tmrAutoScan.isActive());
    EXPECT_FALSE(ErrorShown("Error"));
    // With no event loop running, the close leaves no request to end behind: a later wait runs.
    QEventLoop wait;
    bool ran = false;
    QTimer::singleShot(0, &wait, [&] {
        ran = true;
        wait.quit();
    });
    // If a request to quit were still pending, this loop could end before the timer fires and
    // `ran` would stay false.
    wait.exec();
    EXPECT_TRUE(ran);
}

TEST_F(ShutdownTest, OnlyCalibrationValuesOffTheirDefaultsAreWrittenAndReadAgain) {
    struct Case {
        std::string stored;  // the [Calibration] section read at start-up
        std::string ratio, buffers, multiple;
    };
    const Case cases[] = {
        {"", "<none>", "<none>", "<none>"},
        {"GWNumBuffers=6\r\n", "<none>", "6", "<none>"},
        {"BufferRatio=0.5\r\nBufferReturnMultiple=3\r\n", "0.5", "<none>", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The stored values are in memory once this returns. The ini is then replaced by one
        // without [Calibration], so a key found there later was written by the unload.
        frmHalvard& main =
            LoadWithOneLog(false, c.stored.empty() ? "" : "[Calibration]\r\n" + c.stored);
        // The file gets only what the shutdown writes.
        WriteIni("[General]\r\nLogCount=1\r\n" + LogSection(1, 1, true, false));
        main.move(200, 100);
        main.UnloadForm();
        // Positions are stored in twips, at 15 to the pixel: 200 * 15 = 3000 and 100 * 15 = 1500.
        EXPECT_EQ(IniValue("Position", "Left"), "3000");
        EXPECT_EQ(IniValue("Position", "Top"), "1500");
        EXPECT_EQ(IniValue("Calibration", "BufferRatio"), c.ratio);
        EXPECT_EQ(IniValue("Calibration", "GWNumBuffers"), c.buffers);
        EXPECT_EQ(IniValue("Calibration", "BufferReturnMultiple"), c.multiple);
        UnloadMainWindow();
        // Without this reset the second load could pass on values left in memory instead of those
        // read from the file.
        ResetServerValues();

        frmHalvard& next = LoadMain();
        EXPECT_EQ(next.pos(), QPoint(200, 100));
        // A key that was not written must load as its default: 8 buffers, a ratio of 0.25 and a
        // multiple of 4. The ratios are exact in binary, so plain equality works.
        EXPECT_EQ(Server().GWNumBuffers, c.buffers == "6" ? 6 : 8);
        EXPECT_EQ(Server().BufferRatio, c.ratio == "0.5" ? 0.5f : 0.25f);
        EXPECT_EQ(Server().BufferReturnMultiple, c.multiple == "3" ? 3 : 4);
        UnloadMainWindow();
    }
}

// The first window unloads with no log processor to be found, which must not show an error. The
// second has one and is unloaded twice, yet just one text arrives.
TEST_F(ShutdownTest, TheLogProcessorIsToldToShutDownAndItsAbsenceIsNoError) {
    frmHalvard& first = LoadWithOneLog(false);
    first.UnloadForm();
    EXPECT_FALSE(ErrorShown("Error"));
    UnloadMainWindow();

    OpenLogProcessorWindow();
    frmHalvard& second = LoadMain();
    second.UnloadForm();
    second.UnloadForm();  // a second unload does it all again no more
    EXPECT_EQ(received, std::vector<std::string>{"SHUTDOWN"});
}

// EndServer bypasses QueryUnload, so even a recording log raises no question. The rest of the
// unload still happens: position saved, log processor told, capture closed.
TEST_F(ShutdownTest, AnEndWithoutTheWindowsCloseUnloadsWithoutQuestions) {
    OpenLogProcessorWindow();
    frmHalvard& main = LoadWithOneLog(true);
    main.move(200, 100);
    EndServer();
    EXPECT_EQ(LoadedMainWindow(), nullptr);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(received, std::vector<std::string>{"SHUTDOWN"});
    EXPECT_EQ(IniValue("Position", "Left"), "3000");
    EXPECT_EQ(wave.in(), nullptr);
}

TEST_F(ShutdownTest, TheQuitFlagSuppressesTheExitValuesButNotTheShutdownText) {
    OpenLogProcessorWindow();
    frmHalvard& main = LoadWithOneLog(false, "[Calibration]\r\nGWNumBuffers=6\r\n");
    // The value 6 is off its default and would normally be written back; taking it out of the file
    // first makes its absence afterwards meaningful.
    WriteIni("[General]\r\nLogCount=1\r\n");
    // Set only after loading, so the flag affects the unload and not the start.
    Startup().QuitFlag = true;
    main.UnloadForm();
    EXPECT_EQ(IniValue("Position", "Left"), "<none>");
    EXPECT_EQ(IniValue("Calibration", "GWNumBuffers"), "<none>");
    EXPECT_EQ(received, std::vector<std::string>{"SHUTDOWN"});
}

// The other instance must exist before Main() runs. A SHUTDOWN sent from here would reach the log
// processor that the first instance may still be using, and a saved position would overwrite the
// shared ini.
TEST_F(ShutdownTest, ARefusedSecondInstanceSavesNothingAndLeavesTheLogProcessorRunning) {
    OpenLogProcessorWindow();
    WriteIni("[General]\r\nLogCount=1\r\n" + LogSection(1, 1, true, true));
    StartOtherInstance();
    Main();
    EXPECT_EQ(LoadedMainWindow(), nullptr);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(IniValue("Position", "Left"), "<none>");
    EXPECT_EQ(IniValue("Position", "Top"), "<none>");
}

}  // namespace
}  // namespace corvane
