// Tests of the log settings window: loading and filling, the locks, the field rules and the
// storage figures, the switches, the line boxes, the tab keys, the format and password buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "platform/diosim.h"
#include "platform/msgbox.h"
#include "platform/syscolor.h"
#include "platform/vberr.h"
#include "platform/waveformat.h"
#include "settings/FieldColours.h"
#include "settings/StorageFigures.h"
#include "settings/frmChangePassword.h"
#include "tests/settings/logsettings_fixture.h"

namespace corvane {
namespace {

using test::LogSettingsFixture;

// Read once the application (and its palette) exists.
uint32_t Face() {
    return platform::SysColor(platform::syscolor::BtnFace);
}
uint32_t WindowColour() {
    return platform::SysColor(platform::syscolor::Window);
}
uint32_t Shadow() {
    return platform::SysColor(platform::syscolor::BtnShadow);
}

// 16-bit samples take two bytes, so a second of sound needs rate * channels * 2 bytes. The storage
// figures build on that number.
platform::WaveFormatEx Pcm(uint32_t rate, uint16_t channels) {
    return platform::Pcm16Format(rate, channels);
}

// Recording uses the stereo format at 176400 bytes per second, the archive the mono format at
// 22050. The results are compared as text, so the rounding to two decimals is tested as well.
TEST(StorageFigures, TheEstimatesOfTheStorageTab) {
    const auto stereo = Pcm(44100, 2);
    const auto mono = Pcm(11025, 1);
    struct Case {
        int segments;
        double archive, remove;
        const char *record, *normal, *archived, *mb, *gb;
    };
    // First row: an hour of stereo is 605.62 MB, and a sixtieth of it is 10.09. The normal period
    // takes 96 hours, 58139.65 MB. The archive holds the 1008 - 96 = 912 hours that remain, at
    // 75.70 MB each, 69040.83 MB. The total is the sum of the three, and dividing it by 1024 gives
    // 124.21 GB. In the fourth row deletion comes before archiving, so the archive counts -24
    // hours. Zero segments leave the record figure empty, as there is nothing to divide by.
    const Case cases[] = {
        {60, 96, 1008, "10.09", "58139.65", "69040.83", "127190.57", "124.21"},
        {120, 96, 1008, "5.05", "58139.65", "69040.83", "127185.53", "124.20"},
        {1, 96, 1008, "605.62", "58139.65", "69040.83", "127786.10", "124.79"},
        {60, 48, 24, "10.09", "29069.82", "-1816.86", "27263.05", "26.62"},
        {0, 0, 0, "", "0.00", "0.00", "0.00", "0.00"},
    };
    for (const Case& c : cases) {
        const StorageFigures f =
            ComputeStorageFigures(stereo, mono, c.segments, c.archive, c.remove);
        EXPECT_EQ(f.record, c.record) << c.segments;
        EXPECT_EQ(f.normal, c.normal);
        EXPECT_EQ(f.archive, c.archived);
        EXPECT_EQ(f.totalMB, c.mb);
        EXPECT_EQ(f.totalGB, c.gb);
    }
    EXPECT_EQ(FormatBytesPerSecond(stereo), 176400.0);
}

TEST(LogSettings, ALogNumberOutsideTheLogsIsRefused) {
    LogSettingsFixture f;
    // The window is built directly instead of through Open, which would already have set a valid
    // log number.
    frmLogSettings window(f.host);
    // The host has one log, so 0 and -1 lie below the range and 2 is the first number above it.
    for (const int16_t bad : {0, 2, -1}) {
        try {
            window.setlogNum(bad);
            ADD_FAILURE() << bad;
        } catch (const VBError& e) {
            EXPECT_EQ(e.Number, vbObjectError);
            EXPECT_EQ(e.Source, "frmLogSettings.LogIndex(Let)");
            EXPECT_EQ(e.Description,
                      "The specified log index is out of range (" + std::to_string(bad) + ")");
        }
        // A refused number leaves the earlier one in place, here the 0 of a window without a log.
        EXPECT_EQ(window.logNum(), 0);
    }
    window.setlogNum(1);
    EXPECT_EQ(window.logNum(), 1);
}

// The log is prepared first and the window opened afterwards, because the fields are filled while
// it opens. Filling changes the same widgets a user edits, so the change flags must end up false,
// or the first Apply would act on changes nobody made.
TEST(LogSettings, FillShowsTheLogAndLeavesNoChangeFlagSet) {
    LogSettingsFixture f;
    clsLog& log = f.Log();
    log.description = "Main studio";
    log.Stream().DirLogPath = "\\\\SRV\\Corvane\\Log1";
    log.Comments(1).setdescription("Producer");
    log.Comments(1).setViewPassword("VIEW");
    log.DABPassServicePassword = "pass";
    frmLogSettings& w = f.Open();
    EXPECT_EQ(w.windowTitle(), "Options");
    EXPECT_EQ(f.Find<QTabWidget>("tbsOptions")->currentIndex(), 0);
    EXPECT_EQ(f.Box("txtLogName")->text(), "Logger Number 1");
    EXPECT_EQ(f.Find<QPlainTextEdit>("txtLogDescription")->toPlainText(), "Main studio");
    EXPECT_EQ(f.Box("txtLogPath")->text().toStdString(), f.dir.file("logs/Log1"));
    EXPECT_EQ(f.Box("txtNetworkPath")->text(), "\\\\SRV\\Corvane\\Log1");
    EXPECT_EQ(f.Combo("cboSoundCard")->currentText(), "No card assigned");
    // Entry 0 is "No card assigned", so the second device stands at position 2 and the position
    // equals the device number.
    EXPECT_EQ(f.Combo("cboSoundCard")->itemText(2), "2 (USB Audio)");
    // 60 segments per hour are shown as the length of one segment, a minute.
    EXPECT_EQ(f.Combo("cboSegmentCount")->currentText(), "01:00");
    EXPECT_EQ(f.Box("txtNormalHoursCount")->text(), "96");
    EXPECT_EQ(f.Box("txtArchiveHoursCount")->text(), "1008");
    // The log holds 20 tenths; the field shows the period without a decimal part when there is
    // none.
    EXPECT_EQ(f.Box("txtPeriod")->text(), "2");
    EXPECT_EQ(f.Box("txtHWLinePeriod")->text(), "120");
    EXPECT_EQ(f.Find<QSlider>("sldVolThreshold")->value(), 5);
    EXPECT_EQ(f.Box("txtUserComName(1)")->text(), "Producer");
    // The first argument selects the view password when true and the edit password when false; the
    // second is the comment's number. The window keeps its own copy until Apply.
    EXPECT_EQ(w.PasswordTag(true, 1), "VIEW");
    EXPECT_EQ(f.Box("txtServicePass")->text(), "pass");
    EXPECT_EQ(f.Box("txtServicePass")->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(f.Label("lblExampleLogFileName")->text().isEmpty());
    EXPECT_FALSE(f.Label("lblRecordSpace")->text().isEmpty());
    EXPECT_FALSE(w.bNameChanged || w.bFolderChanged || w.bDirPathChanged || w.bCommentLocChanged ||
                 w.bPeriodsChanged);
    // The recording format of a new log is stereo: no mono source.
    EXPECT_FALSE(f.Combo("cboSource")->isEnabled());
    EXPECT_EQ(FieldBackground(f.Combo("cboSource")), Face());
    // Edits set their flags.
    f.Box("txtLogName")->setText("Renamed");
    f.Box("txtArchiveHoursCount")->setText("24");
    EXPECT_TRUE(w.bNameChanged);
    EXPECT_TRUE(w.bPeriodsChanged);
    // Taken after the edits above, so that the comparison below sees only the effect of the
    // comment location field.
    const int activity = f.host.activity;
    f.Box("txtAltCommentLoc")->setText("/c");
    EXPECT_TRUE(w.bCommentLocChanged);
    EXPECT_EQ(f.host.activity, activity);  // this field restarts no idle period
}

// The list shows segment lengths: 120 per hour are 30 seconds each, 1 is the full hour. 3 per hour
// would be 20 minutes, which the list does not offer, so nothing is selected and the record figure
// stays empty.
TEST(LogSettings, SegmentListAndTheMonoSource) {
    const std::pair<int16_t, const char*> cases[] = {{120, "00:30"}, {1, "60:00"}, {3, ""}};
    for (const auto& [segments, text] : cases) {
        LogSettingsFixture f;
        f.Log().setNumLogSegmentsPerHour(segments);
        // The second argument is the channel count. With a mono recording the source box is
        // usable, and channel mode 1 shows there as "Right".
        f.Log().AudioSettings(0).BuildFormat(22050, 1, 17);
        f.Log().Stream().setChannelMode(1);
        f.Open();
        EXPECT_EQ(f.Combo("cboSegmentCount")->currentText().toStdString(), text);
        EXPECT_EQ(f.Label("lblRecordSpace")->text().isEmpty(), segments == 3);
        EXPECT_TRUE(f.Combo("cboSource")->isEnabled());
        EXPECT_EQ(f.Combo("cboSource")->currentText(), "Right");
    }
}

// A running log locks its folders, periods, segment length and format. A log that is only the
// active one locks just the folders. The two blocks show the difference.
TEST(LogSettings, RecordingAndProcessedLogsOpenLocked) {
    {
        LogSettingsFixture f;
        f.Log().Stream().Running = true;
        frmLogSettings& w = f.Open();
        for (const char* name :
             {"txtLogPath", "txtAltCommentLoc", "txtNormalHoursCount", "txtArchiveHoursCount"}) {
            EXPECT_FALSE(f.Box(name)->isEnabled()) << name;
            EXPECT_EQ(FieldBackground(f.Box(name)), Face()) << name;
        }
        EXPECT_EQ(FieldTextColour(f.Label("Label30")), Shadow());
        EXPECT_FALSE(f.Combo("cboSegmentCount")->isEnabled());
        EXPECT_FALSE(f.Find<QPushButton>("cmdChoose(0)")->isEnabled());
        // The name and the sound card stay open while the log runs. Choosing no card is how a
        // running log is stopped from this window.
        EXPECT_TRUE(f.Box("txtLogName")->isEnabled());
        EXPECT_TRUE(f.Combo("cboSoundCard")->isEnabled());
        // The log stops while the window is open.
        w.SetFolderLock(false);
        w.EnableTab(1);
        w.EnableTab(2);
        EXPECT_TRUE(f.Box("txtLogPath")->isEnabled());
        EXPECT_EQ(FieldBackground(f.Box("txtLogPath")), WindowColour());
        EXPECT_TRUE(f.Combo("cboSegmentCount")->isEnabled());
        EXPECT_TRUE(f.Box("txtArchiveHoursCount")->isEnabled());
        EXPECT_FALSE(f.Combo("cboSource")->isEnabled());  // still a stereo recording
    }
    {
        LogSettingsFixture f;
        f.host.active = 1;
        f.Open();
        EXPECT_FALSE(f.Box("txtLogPath")->isEnabled());
        EXPECT_FALSE(f.Box("txtAltCommentLoc")->isEnabled());
        EXPECT_TRUE(f.Combo("cboSegmentCount")->isEnabled());
        EXPECT_TRUE(f.Box("txtNormalHoursCount")->isEnabled());
    }
}

// The list leaves out units without a card type, so positions in the list and unit numbers differ:
// position 0 is unit 2 and position 1 is unit 3. The line boxes keep their fixed index of 16 per
// unit.
TEST(LogSettings, UnitListOffersTheConfiguredUnitsAndTheirInputLines) {
    LogSettingsFixture f;
    platform::SimulatedDioCard card;
    // The simulated board stands in for the driver card's hardware, so it is added before the
    // window asks for the card's name and lines.
    card.AddBoard(0);
    HardwareUnits(2).CardType = cardtype::SerialBox;
    HardwareUnits(2).Lines(3).Description = "Studio door";
    HardwareUnits(3).CardType = cardtype::DriverCard;
    f.Log().setHardwareLines(2, 3, true);
    frmLogSettings& w = f.Open();
    auto* units = f.Combo("cboCardNo");
    ASSERT_EQ(units->count(), 2);
    EXPECT_EQ(units->itemText(0), "2 (Serial Port)");
    EXPECT_EQ(units->itemText(1), "3 (PCI 1750)");
    // ShownUnit counts from 0, so 1 is unit 2, the first one in the list.
    EXPECT_EQ(w.ShownUnit(), 1);
    int serialShown = 0;
    int cardShown = 0;
    // Adds up the enabled boxes of both units over all 16 positions. The serial box offers 8 input
    // lines and the card 16.
    for (int position = 0; position < 16; ++position) {
        serialShown += f.Line(16 + position)->isEnabled();
        cardShown += f.Line(32 + position)->isEnabled();
    }
    EXPECT_EQ(serialShown, 8);
    EXPECT_EQ(cardShown, 16);
    EXPECT_TRUE(f.Line(18)->isChecked());
    EXPECT_EQ(f.Line(18)->text(), "Studio door");
    // Index 24 is the ninth line of unit 2, the first one past the eight the serial box has.
    EXPECT_FALSE(f.Line(24)->isEnabled());
    units->setCurrentIndex(1);
    // The handler is called directly after the selection is changed, as in the other tests here,
    // so the result does not hang on which signal is connected to it.
    w.cboCardNo_Click();
    EXPECT_EQ(w.ShownUnit(), 2);
    // isHidden looks at the frame's own state, so the answer does not depend on which tab is in
    // front.
    EXPECT_TRUE(f.Find<QFrame>("fraChkLines(1)")->isHidden());
    EXPECT_FALSE(f.Find<QFrame>("fraChkLines(2)")->isHidden());

    // Set All on the second frame checks its 16 boxes, the disabled ones included.
    w.cmdSetAllLines_Click(1, true);
    for (int index = 0; index < frmLogSettings::kLineBoxes; ++index) {
        EXPECT_EQ(f.Line(index)->isChecked(), index >= 16 && index < 32) << index;
    }
    w.cmdSetAllLines_Click(1, false);
    EXPECT_FALSE(f.Line(18)->isChecked());
}

// The fixture has reset the units, so none is configured, and the device list is emptied before
// the window reads it. What remains in the sound card list is the entry for no card, and with no
// choice to make the box is disabled.
TEST(LogSettings, NoUnitsLeaveTheListDisabled) {
    LogSettingsFixture f;
    f.host.devices.clear();
    f.Open();
    EXPECT_FALSE(f.Combo("cboCardNo")->isEnabled());
    EXPECT_FALSE(f.Label("lblTitle")->isEnabled());
    EXPECT_EQ(f.Combo("cboSoundCard")->count(), 1);
    EXPECT_FALSE(f.Combo("cboSoundCard")->isEnabled());
}

// Calls the field checks directly and compares their result with the message. An accepted value
// shows no box; a refused one shows exactly one. The recorder is created anew in each round, so
// its count starts at zero.
TEST(LogSettings, PeriodChecksAndTheirMessages) {
    LogSettingsFixture f;
    frmLogSettings& w = f.Open();
    // 60 and 61 stand on either side of the upper limit. A text that is no number is refused with
    // the same message as a number out of range.
    const std::pair<const char*, bool> periods[] = {{"0", false}, {"61", false},  {"abc", false},
                                                    {"60", true}, {"0.05", true}, {"2.5", true}};
    for (const auto& [text, ok] : periods) {
        MsgBoxRecorder boxes;
        f.Box("txtPeriod")->setText(text);
        EXPECT_EQ(w.txtPeriod_Validate(), ok) << text;
        if (!ok) {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].prompt, "You must enter a number between 0.1 and 60");
            EXPECT_EQ(boxes.boxes()[0].style, mb::Information);
        }
    }
    // 3600 is the last value accepted and 3601 the first one refused; 0 is refused as well.
    const std::pair<const char*, bool> pulses[] = {{"3600", true}, {"3601", false}, {"0", false}};
    for (const auto& [text, ok] : pulses) {
        MsgBoxRecorder boxes;
        f.Box("txtHWLinePeriod")->setText(text);
        EXPECT_EQ(w.txtHWLinePeriod_Validate(), ok) << text;
        EXPECT_EQ(boxes.boxes().size(), ok ? 0u : 1u);
    }
    // OK with a refused period: the message, no Apply, the window stays.
    f.Box("txtHWLinePeriod")->setText("120");
    f.Box("txtPeriod")->setText("0");
    f.Box("txtLogName")->setText("Not applied");
    MsgBoxRecorder boxes;
    f.Find<QPushButton>("cmdOK")->click();
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(f.Log().Name(), "Logger Number 1");
}

TEST(LogSettings, KeyFiltersSelectionsAndTheExampleName) {
    LogSettingsFixture f;
    f.Open();
    // The limits are disabled until remote access is switched on, and typed keys take effect only
    // in an enabled field.
    f.Check("chkAllowRemote")->click();
    auto* minimum = f.Box("txtLegalMin");
    minimum->clear();
    // Typed key by key, because the filter works on key presses. The minus sign, the point and the
    // letter are dropped, which leaves 123.
    QTest::keyClicks(minimum, "1-2.a3");
    EXPECT_EQ(minimum->text(), "123");
    // Backspace is not a digit but has to pass the filter, or a wrong entry could not be
    // corrected.
    QTest::keyClick(minimum, Qt::Key_Backspace);
    EXPECT_EQ(minimum->text(), "12");
    f.Box("txtSchedulerFName")->setText("   ");
    EXPECT_EQ(f.Label("lblExampleLogFileName")->text(), "");
    f.Box("txtSchedulerFName")->setText("YYMMDD.LOG");
    const QString example = f.Label("lblExampleLogFileName")->text();
    // The date letters are replaced one for one, so the ten characters of the pattern give a name
    // of ten. Length and ending are checked instead of the full text, which changes with the day.
    EXPECT_EQ(example.size(), 10);
    EXPECT_TRUE(example.endsWith(".LOG"));
}

// Works through the switches that depend on each other. The state is set first and the handler
// called after it, because the handlers read the box. A dependent field is usable only when the
// switches above it are on too.
TEST(LogSettings, SwitchesEnableTheirGroups) {
    LogSettingsFixture f;
    frmLogSettings& w = f.Open();
    auto* useSD = f.Check("chkUseSD");
    auto* alarm = f.Check("chkSilenceAlarm");
    auto* alarmHW = f.Check("chkSilAlarmHW");
    auto* pulse = f.Box("txtHWLinePeriod");
    useSD->setChecked(true);
    w.chkUseSD_Click();
    EXPECT_TRUE(f.Box("txtPeriod")->isEnabled());
    EXPECT_FALSE(alarmHW->isEnabled());  // the alarm is off
    alarm->setChecked(true);
    w.chkSilenceAlarm_Click();
    EXPECT_TRUE(alarmHW->isEnabled());
    EXPECT_FALSE(pulse->isEnabled());  // keeps its state while the line switch is off
    alarmHW->setChecked(true);
    // Third switch of the chain: silence detection, the alarm and the alarm line are now all on,
    // and only here does the pulse period become usable.
    w.chkSilAlarmHW_Click();
    EXPECT_TRUE(pulse->isEnabled());
    EXPECT_EQ(FieldBackground(pulse), WindowColour());

    useSD->setCheckState(Qt::PartiallyChecked);  // the grey state changes nothing
    w.chkUseSD_Click();
    EXPECT_TRUE(f.Find<QGroupBox>("fraSilenceDetection")->isEnabled());
    // Unlike the grey state, a clear box does switch the group off, and the captions take the
    // shadow colour along with the fields.
    useSD->setChecked(false);
    w.chkUseSD_Click();
    EXPECT_FALSE(f.Box("txtPeriod")->isEnabled());
    EXPECT_EQ(FieldTextColour(f.Label("Label28")), Shadow());

    auto* dab = f.Check("chkDABEnable");
    auto* passThru = f.Check("chkPassThru");
    dab->setChecked(true);
    w.chkDABEnable_Click();
    passThru->setChecked(true);
    w.chkPassThru_Click();
    EXPECT_TRUE(f.Box("txtIPAddr")->isEnabled());
    // Switching the outer box off disables the pass-through box but does not clear its check mark.
    // That is why switching it on again below brings back the earlier choice.
    dab->setChecked(false);
    w.chkDABEnable_Click();
    EXPECT_FALSE(passThru->isEnabled());
    EXPECT_FALSE(f.Find<QPushButton>("cmdChangeDABPass")->isEnabled());
    dab->setChecked(true);
    w.chkDABEnable_Click();
    EXPECT_TRUE(passThru->isEnabled());
    EXPECT_TRUE(f.Box("txtIPAddr")->isEnabled());  // as the pass-through switch left it

    auto* remote = f.Check("chkAllowRemote");
    EXPECT_FALSE(f.Box("txtLegalMin")->isEnabled());
    remote->click();
    EXPECT_TRUE(f.Box("txtLegalMin")->isEnabled());
    EXPECT_TRUE(f.Box("txtMaxAllowed")->isEnabled());
}

// The window has seven tabs, 0 to 6. Going back from 0 wraps to 6 and going on from 6 wraps to 0.
// The first key is sent to a text field, so the shortcut has to work from inside a tab as well as
// on the tab widget.
TEST(LogSettings, CtrlTabMovesBetweenTheTabs) {
    LogSettingsFixture f;
    f.Open();
    auto* tabs = f.Find<QTabWidget>("tbsOptions");
    auto* name = f.Box("txtLogName");
    QTest::keyClick(name, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(tabs->currentIndex(), 6);
    QTest::keyClick(tabs, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 0);
    QTest::keyClick(tabs, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 1);
    // Tab without Ctrl only moves the focus, so the current tab has to stay the same.
    QTest::keyClick(tabs, Qt::Key_Tab);
    EXPECT_EQ(tabs->currentIndex(), 1);
}

// Measures the real layout at the normal font size and at one and a half times that size, since a
// larger font is what cuts off tabs and captions.
TEST(LogSettings, EveryTabAndStorageRowShowsWholeInTheWindowsFont) {
    const QFont design = QApplication::font();
    for (double scale : {1.0, 1.5}) {
        QFont font = design;
        font.setPointSizeF(design.pointSizeF() * scale);
        // The font belongs to the whole application and is set before the window is built, so the
        // layout is made with it. The starting font is put back after the loop for the tests that
        // follow.
        QApplication::setFont(font);
        LogSettingsFixture f;
        f.Open();
        QCoreApplication::processEvents();
        auto* tabs = f.Find<QTabWidget>("tbsOptions");
        tabs->setCurrentIndex(2);  // Storage
        // The page has just come to the front. Handling the pending events lets its layout settle
        // before positions are read.
        QCoreApplication::processEvents();
        QTabBar* bar = tabs->tabBar();
        ASSERT_EQ(bar->count(), 7);
        for (int tab = 0; tab < bar->count(); ++tab) {
            // A tab that reaches outside the bar would be cut off or need scrolling. The test
            // demands that all seven fit completely.
            EXPECT_TRUE(bar->rect().contains(bar->tabRect(tab))) << scale << " " << tab;
        }
        // Each hours caption stands on the row of its field, whole.
        const std::pair<const char*, const char*> rows[] = {{"txtNormalHoursCount", "Label1"},
                                                            {"txtArchiveHoursCount", "Label4"}};
        for (const auto& [field, caption] : rows) {
            const QRect box = f.Box(field)->geometry();
            QLabel* label = f.Label(caption);
            // The middle of the caption has to lie between the top and bottom of its field, which
            // allows for different heights of the two.
            EXPECT_TRUE(box.top() <= label->geometry().center().y() &&
                        label->geometry().center().y() <= box.bottom())
                << scale << " " << caption;
            EXPECT_GT(label->x(), box.right()) << scale << " " << caption;
            // Compares the width given to the label with the width its text needs in the current
            // font. A narrower label would show only part of the text.
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                << scale << " " << caption;
        }
    }
    QApplication::setFont(design);
}

// Index 0 is the recording format and index 1 the archive format. The window passes a channel
// count to the chooser: 0 offers every format, 1 only mono. Once the recording is mono, the
// archive must be mono too.
TEST(LogSettings, ChoosingFormatsRestrictsAMonoArchiveAndFollowsTheSource) {
    LogSettingsFixture f;
    frmLogSettings& w = f.Open();
    std::vector<uint16_t> asked;
    std::vector<uint8_t> answer;
    int32_t result = 0;
    // Replaces the system's format dialog. It notes the channel count it was given, writes the
    // prepared format into the block and returns the prepared result, where 0 stands for a choice
    // made.
    w.setFormatChooser([&](QWidget*, std::span<uint8_t> block, uint16_t channels) {
        asked.push_back(channels);
        std::copy(answer.begin(), answer.end(), block.begin());
        return result;
    });
    answer = Pcm(22050, 1).Bytes();
    w.cmdChoose_Click(1);  // stereo recording: every format offered
    w.cmdChoose_Click(0);  // a mono recording now
    EXPECT_TRUE(f.Combo("cboSource")->isEnabled());
    w.cmdChoose_Click(1);
    // The archive was asked for before and after the recording became mono, which is why the same
    // button gives 0 the first time and 1 the third.
    EXPECT_EQ(asked, (std::vector<uint16_t>{0, 0, 1}));
    EXPECT_EQ(platform::WaveFormatEx::Read(w.FormatBuffer(0)), Pcm(22050, 1));
    EXPECT_FALSE(f.Label("lblHumanFormat(0)")->text().isEmpty());
    const std::string before = f.Label("lblRecordSpace")->text().toStdString();
    // The chooser writes this stereo format into the block even when it reports a cancel. If the
    // window took the block without looking at the result, the comparison below would show it.
    answer = Pcm(44100, 2).Bytes();
    result = 515;  // cancelled: nothing changes
    w.cmdChoose_Click(0);
    EXPECT_EQ(platform::WaveFormatEx::Read(w.FormatBuffer(0)), Pcm(22050, 1));
    EXPECT_EQ(f.Label("lblRecordSpace")->text().toStdString(), before);
    EXPECT_EQ(f.Log().AudioSettings(0).SampleRate(), 44100);  // the log waits for Apply
}

TEST(LogSettings, PasswordButtonsUseTheChangePasswordDialog) {
    LogSettingsFixture f;
    f.Log().Comments(0).setEditPassword("OLD");
    f.Log().DABLogServicePassword = "MiXed";
    frmLogSettings& w = f.Open();
    // Prepares the user's side of the dialog and must be called before the button's handler. The
    // handler does not return until the dialog closes, so the timer fires inside it, when the
    // dialog exists and can be found as a child of the window.
    auto answer = [&](const char* old, const char* now, bool cancel) {
        QTimer::singleShot(0, [&w, old, now, cancel] {
            auto* dialog = w.findChild<frmChangePassword*>();
            ASSERT_NE(dialog, nullptr);
            if (cancel) {
                dialog->close();
                return;
            }
            // The old password is set as text, the new one typed key by key, so that the
            // conversion to capitals, which happens on typing, takes part in the test.
            dialog->findChild<QLineEdit*>("txtOldPassword")->setText(old);
            QTest::keyClicks(dialog->findChild<QLineEdit*>("txtNewPassword"), now);
            QTest::keyClicks(dialog->findChild<QLineEdit*>("txtReNewPassword"), now);
            dialog->findChild<QPushButton*>("OKB")->click();
        });
    };
    answer("OLD", "new1", false);
    w.cmdChangePass_Click(false, 0);
    EXPECT_EQ(w.PasswordTag(false, 0), "NEW1");  // typed letters become capitals
    // Cancelling closes the dialog without OK. The password from the first round has to survive,
    // and the empty texts are not used.
    answer("", "", true);
    w.cmdChangePass_Click(false, 0);
    EXPECT_EQ(w.PasswordTag(false, 0), "NEW1");
    EXPECT_EQ(f.Log().Comments(0).EditPassword().substr(0, 3), "OLD");  // until Apply

    answer("MiXed", "NewDab", false);  // case kept; the old one as it was set
    w.cmdChangeDABPass_Click();
    // This password goes straight into the log, without waiting for Apply as the comment passwords
    // do. The log's listener is told the log's name and the new password exactly once.
    EXPECT_EQ(f.Log().DABLogServicePassword, "NewDab");
    EXPECT_EQ(f.host.listeners[0]->changes, std::vector<std::string>{"Logger Number 1=NewDab"});
    answer("", "", true);
    w.cmdChangeDABPass_Click();
    EXPECT_EQ(f.Log().DABLogServicePassword, "NewDab");
    EXPECT_EQ(w.findChild<frmChangePassword*>(), nullptr);  // unloaded after each use
}

}  // namespace
}  // namespace corvane
