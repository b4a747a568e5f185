// The log window's handlers of its log's events, through the real log on the fake wave back-end.
#include <gtest/gtest.h>

#include <QImage>
#include <QSlider>

#include <QTest>

#include "platform/panel3d.h"
#include "platform/waveformat.h"
#include "server/EventHistoryList.h"
#include "server/ServerAccessWindows.h"
#include "settings/frmLogSettings.h"
#include "tests/server/logwindowtest.h"

namespace corvane {
namespace {

using test::LogWindowTest;

// The handlers are reached through the events interface, as the log reaches them, so a test can
// raise an event with arguments that the log itself would not send.
clsLogEvents& Events(frmLogControl& window) {
    return window;
}

TEST_F(LogWindowTest, StartRegistersTheCaptureAndStopReleasesIt) {
    frmLogControl& window = LoadLogs();
    window.log().setName("Studio A");
    window.log().setDABEnabled(true);
    window.log().DABLogServicePassword = "secret";
    frmHalvard& main = MainWindow();
    // GwaveRecordOf takes the number of the device, not of the log. The reference stays in use
    // after the stop, to read the final status from the same control.
    const GwaveRecord& control = *main.GwaveRecordOf(1);

    window.cmdStart_Click();
    ASSERT_TRUE(window.log().Stream().Running);
    EXPECT_EQ(main.Capture().LogDevice(1), 1);
    EXPECT_EQ(control.Status(), statusRunning);
    // The monitor copy is one hand-over of the capture control.
    EXPECT_EQ(window.log().sLastBuffer(), control.WaveBufferLength() * control.NumberWaveBuffers());
    EXPECT_GT(window.log().sLastBuffer(), 0);
    // The record format is the server's input format.
    const clsAudioFormat& format = window.log().AudioSettings(0);
    (void)format;
    // 18 bytes is the size of a WAVEFORMATEX structure, extra size field included.
    ASSERT_EQ(main.InputFormat().size(), 18u);
    // The service is registered under the log's name, and the stop below leaves that name empty
    // again. That is why the name and the DAB switch are set before Start.
    EXPECT_EQ(main.dbsService().ServiceName(1), "Studio A");
    EXPECT_FALSE(Child<QPushButton>(window, "cmdStart")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(window, "cmdStop")->isEnabled());
    // History gives the texts without the time; the list shows the time of the clock in front of
    // them, as the next check reads it.
    EXPECT_EQ(History(window), (std::vector<std::string>{"Corvane Started"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(Child<QListWidget>(window, "lstLogData")->item(0)->text().toStdString(),
              "10:00:00 Corvane Started");

    clock.Advance(5.0);
    // A stop gives -1 as the log's device, whereas a change to a device that does not exist gives
    // 0, as the device test below shows.
    window.log().StopLogging();
    EXPECT_EQ(main.Capture().LogDevice(1), -1);
    EXPECT_EQ(control.Status(), statusTerminated);
    EXPECT_EQ(main.dbsService().ServiceName(1), "");
    EXPECT_TRUE(Child<QPushButton>(window, "cmdStart")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(window, "cmdStop")->isEnabled());
    EXPECT_EQ(History(window), (std::vector<std::string>{"Corvane Started", "Corvane Stopped"}));
    EXPECT_EQ(Child<QListWidget>(window, "lstLogData")->item(1)->text().toStdString(),
              "10:00:05 Corvane Stopped");
}

TEST_F(LogWindowTest, TwoLogsOfOneDeviceShareItsCaptureUntilBothStop) {
    frmLogControl& first = LoadLogs(2);
    frmLogControl& second = *MainWindow().GetLogControl(2);
    first.cmdStart_Click();
    second.cmdStart_Click();
    const GwaveRecord& control = *MainWindow().GwaveRecordOf(1);
    // The capture belongs to the device and is shared by its logs. Stopping it with the first log
    // would cut off the second one, so it ends when no log uses it any more.
    first.log().StopLogging();
    EXPECT_EQ(control.Status(), statusRunning);
    second.log().StopLogging();
    EXPECT_EQ(control.Status(), statusTerminated);
}

TEST_F(LogWindowTest, StopWithoutParentOnlyShowsTheStoppedLook) {
    frmLogControl& window = LoadLogs();
    window.log().setDABEnabled(true);
    window.log().setName("Studio A");
    window.cmdStart_Click();
    // Without a parent the window cannot pass the stop on, but its own buttons must still follow
    // the log. The checks below read the main window's state as it was left by the start.
    window.setParentForm(nullptr);
    window.log().StopLogging();
    // Nothing reached the main window: the capture and the service stay.
    EXPECT_EQ(MainWindow().Capture().LogDevice(1), 1);
    EXPECT_EQ(MainWindow().dbsService().ServiceName(1), "Studio A");
    EXPECT_TRUE(Child<QPushButton>(window, "cmdStart")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(window, "cmdStop")->isEnabled());
    // Put back so that the window is tied to its main window again when the test is torn down.
    window.setParentForm(&MainWindow());
}

TEST_F(LogWindowTest, BufferAnswersFromTheCaptureControl) {
    frmLogControl& window = LoadLogs();
    const GwaveRecord& control = *MainWindow().GwaveRecordOf(1);
    ASSERT_EQ(control.NumberWaveBuffers(), 8);
    ASSERT_EQ(control.WaveBufferLength(), 44100);  // a quarter second of 44.1 kHz stereo
    int32_t length = 0;
    Events(window).GetBufferLength(length);
    // Eight buffers of 44100 bytes are 352800 bytes. One second of 16-bit stereo at 44.1 kHz is
    // 44100 * 4 = 176400 bytes, which makes the 2.0 seconds checked below.
    EXPECT_EQ(length, 352800);
    double seconds = -1.0;
    Events(window).GetBufferLengthSecs(seconds);
    EXPECT_DOUBLE_EQ(seconds, 2.0);
    int16_t multiple = 0;
    Events(window).GetBufferReturnMultiple(multiple);
    EXPECT_EQ(multiple, 4);
    // Without a device the answer stays as the log passed it.
    window.log().Stream().setSoundCardDevNum(0);
    // Device 0 has no capture control to ask. The -1 is set beforehand because no real length can
    // equal it, so it shows whether the handler wrote to its argument.
    seconds = -1.0;
    Events(window).GetBufferLengthSecs(seconds);
    EXPECT_EQ(seconds, -1.0);
    clsAudioFormat format;
    // The device is still 0 here, and the format is answered all the same: it comes from the main
    // window's input format and not from a capture control.
    Events(window).GetRecordFormat(format);
    EXPECT_EQ(std::vector<uint8_t>(format.lpBuffer(), format.lpBuffer() + 18),
              MainWindow().InputFormat());
}

TEST_F(LogWindowTest, SettingEventsShowTheLog) {
    frmLogControl& window = LoadLogs();
    window.log().setlogNum(12);
    EXPECT_EQ(window.logNum(), 12);
    EXPECT_EQ(Child<platform::Panel3D>(window, "pnlLoggerNumber")->Caption().toStdString(), "12");
    // Back to the number under which the main window holds this log, before the other settings are
    // changed.
    window.log().setlogNum(1);

    window.setbUseSimpleDisplay(false);
    window.log().setName("Studio A");
    EXPECT_EQ(Text(window, "lblLoggerName"), "Studio A");
    EXPECT_EQ(window.windowTitle().toStdString(), "Studio A");

    window.log().setAutoStart(true);
    EXPECT_TRUE(Child<QPushButton>(window, "chkAutostart")->isChecked());
    window.log().setAutoStart(false);
    EXPECT_FALSE(Child<QPushButton>(window, "chkAutostart")->isChecked());

    // Set to the opposite of the log's state, so that the false below must have been written by
    // the handler.
    bool answer = true;
    Events(window).AutoStartEnabledGet(answer);
    EXPECT_FALSE(answer);

    // The warning goes to the handler directly, without a fault in the log. Of its three parts the
    // test looks for the text in the history.
    clsQVErr warning;
    warning.LoadInfo(5, "somewhere", "Disk is slow");
    Events(window).NonFatalError(warning);
    EXPECT_TRUE(Has(History(window), "Disk is slow"));
}

TEST_F(LogWindowTest, EnabledStateShowsTheUsableControlsAndTheNumberPanelLook) {
    frmLogControl& window = LoadLogs();
    auto* panel = Child<platform::Panel3D>(window, "pnlLoggerNumber");
    // The loop ends with the log enabled, which the first click below relies on. The checks use
    // isHidden because isVisible would be false for every control as long as the window itself is
    // not shown.
    for (bool enabled : {false, true}) {
        window.log().Stream().setEnabled(enabled);
        EXPECT_EQ(!Child(window, "cmdSettings")->isHidden(), enabled);
        EXPECT_EQ(!Child(window, "chkAutostart")->isHidden(), enabled);
        EXPECT_EQ(!Child(window, "sldInputVol")->isHidden(), enabled);
        EXPECT_EQ(!Child(window, "pnlLogDisabled")->isHidden(), !enabled);
        EXPECT_EQ(panel->BevelOuter(), enabled ? 1 : 2);
    }
    // A click on the number panel of an enabled log does nothing; of a disabled one it sets the
    // log up again through the main window, which clears the window's history.
    AppendEventHistory(Child<QListWidget>(window, "lstLogData"), "kept");
    QTest::mouseClick(panel, Qt::LeftButton);
    EXPECT_EQ(Child<QListWidget>(window, "lstLogData")->count(), 1);
    window.log().Stream().setEnabled(false);
    // The log settings window that it opens, modal, is left with Cancel.
    QTimer::singleShot(0, &window, [] {
        if (auto* settings = dynamic_cast<frmLogSettings*>(QApplication::activeModalWidget())) {
            settings->cmdCancel_Click();
        }
    });
    QTest::mouseClick(panel, Qt::LeftButton);
    // The emptied list is the sign that the set-up ran. The count of logs below shows that the
    // existing log was set up again and no second one added.
    EXPECT_EQ(Child<QListWidget>(window, "lstLogData")->count(), 0);
    EXPECT_EQ(MainWindow().GetLogCount(), 1);
}

TEST_F(LogWindowTest, TheDisabledPanelHidesWhatLiesBehindIt) {
    frmLogControl& window = LoadLogs();
    // Red and blue are both 255 here, so this colour and the 0x00FF00FF given to the picture boxes
    // agree whichever of the two stands in the low byte.
    const QColor behind(255, 0, 255);
    for (const char* name : {"picLevelHolder", "picLeftLevel", "picRightLevel"}) {
        Child<platform::PictureBox>(window, name)->setBackColor(0x00FF00FF);
    }
    window.log().Stream().setEnabled(false);
    auto* panel = Child<platform::Panel3D>(window, "pnlLogDisabled");
    // The whole window is drawn and cut to the panel's area, so the result holds whatever ends up
    // on top there. Drawing the panel alone would not show a level box painted over it.
    const QImage shown = window.grab(panel->geometry()).toImage();
    int seen = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            seen += shown.pixelColor(x, y) == behind ? 1 : 0;
        }
    }
    EXPECT_EQ(seen, 0);
    // No magenta pixel is not enough, since an area that nothing painted would pass as well. This
    // point must have the panel's own background colour.
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 4),
              panel->palette().color(QPalette::Window));
}

TEST_F(LogWindowTest, LockFollowsTheRecordingState) {
    frmLogControl& window = LoadLogs();
    auto* start = Child<QPushButton>(window, "cmdStart");
    auto* stop = Child<QPushButton>(window, "cmdStop");
    struct Case {
        bool running, locked, start, stop;
    };
    for (const Case c : {Case{true, true, false, false}, Case{true, false, false, true},
                         Case{false, true, false, false}, Case{false, false, true, false}}) {
        // The log keeps its state from case to case. The second case clicks Start on a log that is
        // already recording and still locked, and the fourth stops one that has already stopped;
        // both calls must leave the recording state as the case names it.
        if (c.running) {
            window.cmdStart_Click();
        } else {
            window.log().StopLogging();
        }
        // The lock is set after the start or stop, so the buttons checked next are the ones it
        // leaves. While locked neither can be used; once unlocked, the one that fits the recording
        // state comes back, Stop for a recording log and Start for a stopped one.
        window.log().setLogLocked(c.locked);
        EXPECT_EQ(window.LogLocked(), c.locked);
        EXPECT_EQ(start->isEnabled(), c.start) << c.running << c.locked;
        EXPECT_EQ(stop->isEnabled(), c.stop) << c.running << c.locked;
        for (const char* name :
             {"pnlLoggerNumber", "cmdSettings", "chkAutostart", "lblHardware", "lblDLS",
              "lblLoggerName", "lblLoggerNameDesc", "lbRecordingDevice", "lblRecordingDeviceDesc",
              "lblLogData", "pnlLogDisabled"}) {
            // These follow the lock alone, whether the log records or not.
            EXPECT_EQ(Child(window, name)->isEnabled(), !c.locked) << name;
        }
        // These keep their state.
        EXPECT_TRUE(Child(window, "lstLogData")->isEnabled());
        EXPECT_TRUE(Child(window, "sldInputVol")->isEnabled());
    }
}

TEST_F(LogWindowTest, DeviceChangeShowsTheNameAndMovesARecordingLog) {
    frmLogControl& window = LoadLogs();
    auto* start = Child<QPushButton>(window, "cmdStart");
    EXPECT_EQ(Text(window, "lbRecordingDevice"), Server().WaveInDeviceNames[1]);
    window.log().Stream().setSoundCardDevNum(2);
    EXPECT_EQ(Text(window, "lbRecordingDevice"), Server().WaveInDeviceNames[2]);
    EXPECT_TRUE(start->isEnabled());
    // Beyond the last device: nothing registered, Start disabled.
    Events(window).SoundCardChange(3);
    EXPECT_EQ(Text(window, "lbRecordingDevice"), "No Soundcard Assigned");
    EXPECT_FALSE(start->isEnabled());
    EXPECT_EQ(MainWindow().Capture().LogDevice(1), 0);

    window.log().Stream().setSoundCardDevNum(1);
    window.cmdStart_Click();
    ASSERT_TRUE(window.log().Stream().Running);
    // The change while recording has to release device 1 and take device 2 without a stop, so one
    // control ends and the other runs. Start stays disabled because the log is still recording.
    window.log().Stream().setSoundCardDevNum(2);
    EXPECT_EQ(MainWindow().Capture().LogDevice(1), 2);
    EXPECT_EQ(MainWindow().GwaveRecordOf(1)->Status(), statusTerminated);
    EXPECT_EQ(MainWindow().GwaveRecordOf(2)->Status(), statusRunning);
    EXPECT_FALSE(start->isEnabled());
}

TEST_F(LogWindowTest, FormatChangeRelaysTheMeters) {
    frmLogControl& window = LoadLogs();
    auto* right = Child(window, "picRightLevel");
    ASSERT_EQ(window.log().AudioSettings(0).Channels(), 2);
    // The resize handler lays the meters out by the log's current format, so two channels must
    // give both bars and the caption Stereo.
    window.picLevelHolder_Resize();
    EXPECT_EQ(Text(window, "lblChannelMode"), "Stereo");
    EXPECT_FALSE(right->isHidden());

    // A mono log of both channels mixed: the log reports its new record format.
    window.log().AudioSettings(0).SetFormat(platform::Pcm16Format(44100, 1).Bytes());
    EXPECT_EQ(Text(window, "lblChannelMode"), "Both");
    // Puts the meters into the wrong layout on purpose: the log is mono, so the caption tells
    // whether an event has laid them out again. Event 1 leaves Stereo standing and event 0 brings
    // back Both.
    window.SetStereoDisplay();
    // A change of the archive format leaves the meters alone.
    Events(window).AudioRateChanged(1);
    EXPECT_EQ(Text(window, "lblChannelMode"), "Stereo");
    Events(window).AudioRateChanged(0);
    EXPECT_EQ(Text(window, "lblChannelMode"), "Both");
    EXPECT_TRUE(right->isHidden());
    // Widget positions are in pixels, at 15 twips each: the bar's top of 15 twips is 1 pixel and
    // its height of 345 twips is 23.
    const QRect left = Child(window, "picLeftLevel")->geometry();
    EXPECT_EQ(left.top(), 1);
    EXPECT_EQ(left.height(), 23);  // (375 - 30) twips
    // A channel the meters do not know changes nothing; a resize lays them out again.
    window.SetMonoDisplay(3);
    EXPECT_EQ(Text(window, "lblChannelMode"), "Both");
    window.log().Stream().setChannelMode(1);
    // A hidden widget gets its resize event when it is next shown, so the window must be visible
    // for the resize below to reach the handler at once.
    MainWindow().show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window.isVisible());
    window.resize(window.width() + 10, window.height());
    QCoreApplication::processEvents();
    EXPECT_EQ(Text(window, "lblChannelMode"), "Right");
    // Channel 1 is the right one, so the bars change places: the right one is shown and the left
    // one hidden, the reverse of the mixed log above.
    EXPECT_FALSE(right->isHidden());
    EXPECT_TRUE(Child(window, "picLeftLevel")->isHidden());
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

using test::LogWindowTest;

TEST_F(LogWindowTest, ServiceTextIsShownAndFiledInTheHoursDlsFile) {
    frmLogControl& window = LoadLogs();
    MainWindow().DABLoggingOn = true;
    platform::PictureBox* dls = window.picDLS();
    DABServiceTarget& service = window;
    service.BounceSetDLS("Now playing");
    EXPECT_EQ(dls->PrintedLines(), (std::vector<std::string>{"Now playing"}));
    // 65 seconds after 10:00:00 is 10:01:05, which gives the second line its 100105. The file name
    // is made of the day 40000, the hour 10 and AA, so both texts go to the same file.
    clock.Advance(65.0);
    // The line break is shown as it came, but in the file its two characters become two spaces. A
    // line there is one text with its time, and a break inside it would look like a new entry.
    service.BounceClearDLS("Studio A\r\nline two");
    EXPECT_EQ(dls->PrintedLines(), (std::vector<std::string>{"Studio A\r\nline two"}));
    const std::string filed = "100000Now playing\r\n100105Studio A  line two\r\n";
    EXPECT_EQ(test::ReadFile(LogFolder(1) + "/DATA/DAB/4000010AA.DLS"), filed);
    // Without DLS logging nothing more is filed.
    MainWindow().DABLoggingOn = false;
    service.BounceSetDLS("Later");
    EXPECT_EQ(dls->PrintedLines(), (std::vector<std::string>{"Later"}));
    EXPECT_EQ(test::ReadFile(LogFolder(1) + "/DATA/DAB/4000010AA.DLS"), filed);
    EXPECT_FALSE(window.bPassThruLoggedOn());
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

using test::LogWindowTest;

TEST_F(LogWindowTest, TheMainWindowsDabServerReachesTheLogOfTheService) {
    frmLogControl& window = LoadLogs(2);
    window.log().setName("Studio A");
    MainWindow().GetLogControl(2)->log().setName("Studio B");
    MainWindow().DABLoggingOn = true;
    // The service name picks the log, so the names must be set first and must differ. The text
    // reaches the picture and the folder of log 2, and the picture of log 1 stays empty.
    MainWindow().AccessWindows().DABEvents().SetDLS("Studio B", "Now on B");
    EXPECT_TRUE(window.picDLS()->PrintedLines().empty());
    EXPECT_EQ(MainWindow().GetLogControl(2)->picDLS()->PrintedLines(),
              (std::vector<std::string>{"Now on B"}));
    EXPECT_EQ(test::ReadFile(LogFolder(2) + "/DATA/DAB/4000010AA.DLS"), "100000Now on B\r\n");
}

}  // namespace
}  // namespace corvane
