// The log window: its members, display modes and life cycle, and the operator's commands.
#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTest>
#include <cmath>
#include <map>

#include "common/Corvane_API.h"
#include "common/frmErrMsg.h"
#include "platform/panel3d.h"
#include "platform/syscolor.h"
#include "settings/FieldColours.h"
#include "tests/server/logwindowtest.h"
#include "tests/support/raised.h"

namespace corvane {
namespace {

using test::LogWindowTest;

TEST_F(LogWindowTest, DABTimeOutAcceptsOnlyTheOpenRange) {
    frmLogControl& window = LoadLogs();
    EXPECT_EQ(window.DABTimeOut(), 10.0);
    // Both ends of the range are excluded, yet a value as small as 1e-9 passes and is kept
    // exactly, without rounding.
    for (double good : {0.5, 3599.0, 1e-9}) {
        window.setDABTimeOut(good);
        EXPECT_EQ(window.DABTimeOut(), good);
    }
    window.setDABTimeOut(20.0);
    // 0 and 3600 are the excluded ends themselves. NaN fails every ordered comparison, so the
    // setter has to test for being inside the range; a test for being outside, such as value <= 0
    // or value >= 3600, would let it through.
    for (double bad : {0.0, 3600.0, -1.0, 1e9, std::nan("")}) {
        try {
            window.setDABTimeOut(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const VBError& e) {
            // 0x80040001 does not fit a positive int32_t; the cast gives -2147221503, the form in
            // which Number holds it.
            EXPECT_EQ(e.Number, static_cast<int32_t>(0x80040001u)) << bad;
            EXPECT_EQ(e.Source, "frControl.DABTimeOut");
            EXPECT_EQ(e.Description, "DABTimeOut must be between 0 and 3600");
        }
        // The throw must come before the store, so the 20 set above is still there.
        EXPECT_EQ(window.DABTimeOut(), 20.0) << bad;
    }
}

TEST_F(LogWindowTest, SimpleDisplayHidesCaptionSystemMenuAndMinimiseBox) {
    frmLogControl& window = LoadLogs(1, "");
    window.log().setName("Studio A");
    auto* frame = qobject_cast<QMdiSubWindow*>(window.parentWidget());
    ASSERT_NE(frame, nullptr);
    const auto check = [&](bool simple) {
        EXPECT_EQ(window.windowTitle().isEmpty(), simple);
        EXPECT_EQ(frame->windowTitle().isEmpty(), simple);
        EXPECT_EQ(frame->windowFlags().testFlag(Qt::WindowSystemMenuHint), !simple);
        EXPECT_EQ(frame->windowFlags().testFlag(Qt::WindowMinimizeButtonHint), !simple);
        // Changing window flags in Qt hides the widget, so the frame has to be shown again after
        // each switch.
        EXPECT_FALSE(frame->isHidden());
    };
    window.setbUseSimpleDisplay(true);
    check(true);
    // The name label follows the log; the caption stays empty.
    window.log().setName("Studio B");
    EXPECT_EQ(Text(window, "lblLoggerName"), "Studio B");
    check(true);
    window.setbUseSimpleDisplay(false);
    check(false);
    // The caption is built from the current name: Studio B was set while the caption was empty,
    // and it appears now rather than the earlier Studio A.
    EXPECT_EQ(frame->windowTitle().toStdString(), "Studio B");
}

TEST_F(LogWindowTest, LoadTakesTheSystemLockAndTheDesignedLayout) {
    MainWindow().SystemLocked = true;
    frmLogControl window;
    EXPECT_TRUE(window.LogLocked());
    EXPECT_EQ(window.width(), 655);  // 9825 twips
    EXPECT_EQ(window.height(), 144);
    EXPECT_FALSE(Child<QPushButton>(window, "cmdStart")->icon().isNull());
    EXPECT_FALSE(Child<QPushButton>(window, "cmdStop")->icon().isNull());
    EXPECT_EQ(Child<QWidget>(window, "lstLogData")->geometry(), QRect(412, 60, 233, 69));
    EXPECT_EQ(Child<platform::Panel3D>(window, "pnlLogDisabled")->Caption().toStdString(),
              "This Logger has not been enabled.");
    EXPECT_EQ(Text(window, "Label1"), "<-----  Click Here to enable this log");
    MainWindow().SystemLocked = false;
    // The lock is taken when a window is built, so a second window is needed to see the cleared
    // flag.
    frmLogControl unlocked;
    EXPECT_FALSE(unlocked.LogLocked());
}

TEST_F(LogWindowTest, CaptionsShowWholeInAWiderFont) {
    const std::pair<const char*, const char*> pairs[] = {
        {"lblLoggerNameDesc", "lblLoggerName"}, {"lblRecordingDeviceDesc", "lbRecordingDevice"}};
    std::map<std::string, int> designedRight;
    {
        // Built in its own scope under the normal font, so the right edges are a baseline and the
        // window is gone before the font changes.
        frmLogControl window;
        for (const auto& [caption, value] : pairs) {
            designedRight[value] = Child<QLabel>(window, value)->geometry().right();
        }
    }
    const QFont design = QApplication::font();
    QFont wide = design;
    wide.setPointSizeF(design.pointSizeF() * 1.5);
    QApplication::setFont(wide);
    {
        frmLogControl window;
        for (const char* name : {"lblHardware", "lblDLS", "lblLoggerNameDesc",
                                 "lblRecordingDeviceDesc", "lblLogData", "Label1"}) {
            auto* caption = Child<QLabel>(window, name);
            const QFontMetrics metrics(caption->font());
            EXPECT_GE(caption->width(), metrics.horizontalAdvance(caption->text())) << name;
            EXPECT_GE(caption->height(), metrics.height()) << name;
        }
        // A value starts after its caption and ends where it was drawn to end.
        for (const auto& [caption, value] : pairs) {
            const QRect shown = Child<QLabel>(window, value)->geometry();
            // QRect::right() is left + width - 1, the last column inside the rectangle, so
            // strictly greater means that caption and value share no column.
            EXPECT_GT(shown.left(), Child<QLabel>(window, caption)->geometry().right()) << value;
            // A wider caption takes its room from the value: the left edge moves and the right
            // edge stays.
            EXPECT_EQ(shown.right(), designedRight[value]) << value;
        }
    }
    // The application font is shared by the whole process and would change the layout in later
    // tests.
    QApplication::setFont(design);
}

TEST_F(LogWindowTest, UnloadStopsARecordingLog) {
    frmLogControl& window = LoadLogs();
    window.cmdStart_Click();
    ASSERT_TRUE(window.log().Stream().Running);
    const std::string folder = LogFolder(1);
    // The window stops its log while it is destroyed. From here window is a dangling reference, so
    // the checks go through MainWindow() and the file.
    delete &window;
    EXPECT_EQ(MainWindow().GetLogCount(), 0);
    EXPECT_EQ(MainWindow().Capture().LogDevice(1), -1);
    EXPECT_EQ(MainWindow().GwaveRecordOf(1)->Status(), statusTerminated);
    // The stop reached the server log of the log folder.
    const std::string serverLog =
        test::ReadFile(folder + "/DATA/" + LogFileBaseName(40000, 10, 1, false) + ".LOG");
    EXPECT_NE(serverLog.find("Corvane Stopped"), std::string::npos) << serverLog;
}

TEST_F(LogWindowTest, StartFailureIsShownAndLeavesTheButtons) {
    // Device number 0 leaves the logger without a wavein device, so the start ends in an error and
    // the stream does not run.
    frmLogControl& window = LoadLogs(1, "SoundCardDevNum=0\r\n");
    window.cmdStart_Click();
    EXPECT_FALSE(window.log().Stream().Running);
    EXPECT_TRUE(ErrorShown("There is no wavein device set for this logger")) << ErrorText();
    EXPECT_FALSE(Child<QPushButton>(window, "cmdStop")->isEnabled());
}

TEST_F(LogWindowTest, StopAsksAndCountsAsActivityEitherWay) {
    frmLogControl& window = LoadLogs();
    window.log().setName("Studio A");
    window.cmdStart_Click();
    ASSERT_TRUE(window.log().Stream().Running);

    // No comes first, because the recording has to survive that pass for Yes to have something to
    // stop.
    for (int32_t answer : {mb::No, mb::Yes}) {
        MsgBoxRecorder asked([answer](const MsgBoxRecord&) { return answer; });
        MainWindow().LastActivityTime = {};
        clock.Advance(1.0);
        window.cmdStop_Click();
        ASSERT_EQ(asked.boxes().size(), 1u);
        EXPECT_EQ(asked.boxes()[0].prompt, "Are you sure you want to stop logging Studio A");
        // DefaultButton2 makes No the default, so a stray Enter does not stop the recording.
        EXPECT_EQ(asked.boxes()[0].style, mb::YesNo | mb::Exclamation | mb::DefaultButton2);
        EXPECT_EQ(window.log().Stream().Running, answer == mb::No);
        EXPECT_EQ(MainWindow().LastActivityTime.seconds, clock.Now().seconds);
    }
    EXPECT_TRUE(Child<QPushButton>(window, "cmdStart")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(window, "cmdStop")->isEnabled());
}

TEST_F(LogWindowTest, AutostartIsStoredOnlyForAMouseClickOnTheBox) {
    frmLogControl& window = LoadLogs();
    auto* box = Child<QPushButton>(window, "chkAutostart");
    const auto stored = [&] { return IniValue("Log1", "Autostart"); };
    ASSERT_EQ(stored(), "0");
    ASSERT_FALSE(box->isChecked());

    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(stored(), "1");
    EXPECT_TRUE(window.log().Stream().AutoStart());

    // The keyboard changes the box only.
    box->setFocus();
    // Space clears the box but not the setting, so from here the two differ: unchecked box, stored
    // "1".
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(stored(), "1");

    // A press elsewhere that ends on the box reaches the box as a release only.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // Without a press before it, the button does not count the release as a click, and the window
    // must not store the setting on a release alone.
    QCoreApplication::sendEvent(box, &release);
    EXPECT_EQ(stored(), "1");
    // The box is unchecked at this point, so this click checks it and the next one clears it,
    // which stores "0".
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(stored(), "0");
}

TEST_F(LogWindowTest, SettingsOpensOneWindowPerLogThenFocusesIt) {
    frmLogControl& window = LoadLogs(2);
    window.log().setName("Studio A");
    window.cmdSettings_Click();
    ASSERT_EQ(settingsWindows.Count(), 1u);
    EXPECT_EQ(settingsWindows.Form(0).logNum(), 1);
    EXPECT_EQ(settingsWindows.owners[0], &MainWindow());
    // The click finds the window already open for log 1 and focuses it; focused is 1 afterwards,
    // so opening did not count as a focus.
    window.cmdSettings_Click();
    EXPECT_EQ(settingsWindows.Count(), 1u);
    EXPECT_EQ(settingsWindows.Form(0).focused, 1);
    // Another log's window opens its own.
    MainWindow().GetLogControl(2)->cmdSettings_Click();
    ASSERT_EQ(settingsWindows.Count(), 2u);
    EXPECT_EQ(settingsWindows.Form(1).logNum(), 2);
    // With DAB off the service is removed (there was none); with DAB on it is added once.
    EXPECT_EQ(MainWindow().dbsService().ServiceCount(), 0);
    window.log().setDABEnabled(true);
    window.cmdSettings_Click();
    // The second click finds the service present, so the count stays at 1.
    window.cmdSettings_Click();
    ASSERT_EQ(MainWindow().dbsService().ServiceCount(), 1);
    EXPECT_EQ(MainWindow().dbsService().ServiceName(1), "Studio A");
    window.log().setDABEnabled(false);
    window.cmdSettings_Click();
    EXPECT_EQ(MainWindow().dbsService().ServiceName(1), "");
}

TEST_F(LogWindowTest, WizardSetsAutostartByTheDeviceUnlessCancelled) {
    frmLogControl& window = LoadLogs();
    test::FakeWizard wizard;
    InstallSetupWizard(&wizard);
    SetUseSetupWizard(true);
    struct Case {
        int16_t device;
        bool autostart;
    };
    // Of these devices only -1 counts as none: 0 ends with autostart on, just as 1 does.
    for (const Case c : {Case{-1, false}, Case{1, true}, Case{0, true}}) {
        // The function refers to c by reference, so it holds only for its own pass and is assigned
        // afresh in each.
        wizard.onFinish = [&](clsLog& log) {
            log.Stream().setSoundCardDevNum(c.device);
            // Sets the opposite of the expected value, so the result can only come from the
            // window's own rule, which runs after the wizard has finished.
            log.Stream().setAutoStart(!c.autostart);
        };
        window.cmdSettings_Click();
        EXPECT_EQ(window.log().Stream().AutoStart(), c.autostart) << c.device;
        EXPECT_EQ(IniValue("Log1", "Autostart"), c.autostart ? "1" : "0") << c.device;
    }
    EXPECT_EQ(wizard.edited, (std::vector<int16_t>{1, 1, 1}));
    EXPECT_EQ(wizard.owners[0], &MainWindow());
    EXPECT_EQ(settingsWindows.Count(), 0u);

    // Cancelled: nothing changes, not even the activity time.
    wizard.finish = false;
    // With DAB on, a settings click without the wizard adds a service, so a count of 0 below shows
    // that a cancelled wizard skips that step too.
    window.log().setDABEnabled(true);
    window.log().setName("Studio A");
    MainWindow().LastActivityTime = {};
    window.cmdSettings_Click();
    EXPECT_EQ(MainWindow().dbsService().ServiceCount(), 0);
    EXPECT_EQ(MainWindow().LastActivityTime.day, 0);
}

TEST_F(LogWindowTest, RecordingLocksTheOpenSettingsWindowsFolderFields) {
    frmLogControl& window = LoadLogs();
    window.cmdSettings_Click();
    test::FakeSettingsForm& form = settingsWindows.Form(0);
    const uint32_t shadow = platform::SysColor(platform::syscolor::BtnShadow);
    const uint32_t face = platform::SysColor(platform::syscolor::BtnFace);
    const uint32_t text = platform::SysColor(platform::syscolor::BtnText);
    const uint32_t background = platform::SysColor(platform::syscolor::Window);

    window.cmdStart_Click();
    for (const char* field : {"txtLogPath", "txtAltCommentLoc"}) {
        EXPECT_FALSE(form.Field(field)->isEnabled()) << field;
        EXPECT_EQ(FieldTextColour(form.Field(field)), shadow) << field;
        EXPECT_EQ(FieldBackground(form.Field(field)), face) << field;
    }
    for (const char* label : {"Label30", "lblAltCommentLoc"}) {
        EXPECT_EQ(FieldTextColour(form.Field(label)), shadow) << label;
    }
    // Locking leaves -1 and -2 in the list, unlocking adds 1 and 2. The list is not cleared in
    // between, so the check after the stop expects all four in order.
    EXPECT_EQ(form.tabCalls, (std::vector<int16_t>{-1, -2}));

    // Stopping unlocks the window even when it is hidden.
    form.visible = false;
    // Unlocking ignores visibility, while locking skips a hidden window. Otherwise a window hidden
    // during a recording would keep its fields disabled afterwards.
    window.log().StopLogging();
    for (const char* field : {"txtLogPath", "txtAltCommentLoc"}) {
        EXPECT_TRUE(form.Field(field)->isEnabled()) << field;
        EXPECT_EQ(FieldTextColour(form.Field(field)), text) << field;
        EXPECT_EQ(FieldBackground(form.Field(field)), background) << field;
    }
    EXPECT_EQ(FieldTextColour(form.Field("Label30")), text);
    EXPECT_EQ(form.tabCalls, (std::vector<int16_t>{-1, -2, 1, 2}));

    // A hidden window is not locked when recording starts.
    window.cmdStart_Click();
    EXPECT_TRUE(form.Field("txtLogPath")->isEnabled());
    // Still four entries, so the second start made no tab call.
    EXPECT_EQ(form.tabCalls.size(), 4u);
}

TEST_F(LogWindowTest, ColoursOfTheStream) {
    frmLogControl& window = LoadLogs();
    // Each colour byte differs, so a channel lost or swapped in one direction of the conversion
    // would fail the comparison.
    window.log().Stream().setBackColour(0x00112233);
    window.log().Stream().setButtonColour(0x00445566);
    window.UpdateColours();
    EXPECT_EQ(platform::FromQColor(window.palette().color(QPalette::Window)), 0x00112233u);
    for (const char* name : {"cmdSettings", "cmdStart", "cmdStop"}) {
        EXPECT_EQ(platform::FromQColor(Child(window, name)->palette().color(QPalette::Button)),
                  0x00445566u)
            << name;
    }
}

}  // namespace
}  // namespace corvane
