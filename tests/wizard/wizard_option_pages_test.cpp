// The wizard's silence detection and alarm pages with the alarm test, the DAB text pages and the
// comments page.
#include <QApplication>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>

#include "common/PasswordScrambler.h"
#include "controls/hover/HoverCommand.h"
#include "dablink/DABServer.h"
#include "hardware/HardwareAPI.h"
#include "logengine/HardwareLineTable.h"
#include "platform/clock.h"
#include "platform/profile.h"
#include "settings/frmChangePassword.h"
#include "tests/common/modal_driver.h"
#include "tests/support/tcppeer.h"
#include "tests/wizard/wizardtest.h"
#include "wizard/frmViewer.h"

namespace corvane {
namespace {

using test::WizardTest;

// Fixture for the option pages, built on WizardTest's Open and NextUntil. The password helpers
// queue an answer for a dialog that is not open yet, so a test calls them before the command that
// shows it.
class WizardOptionPages : public WizardTest {
  protected:
    // Opens a wizard and steps forward until the page with this id shows. No box is changed on the
    // way, so a page that depends on one is reached through the defaults: the alarm page comes up
    // because a new log starts with silence detection ticked.
    frmWizard& OnFirstLogPage(int16_t id) {
        frmWizard& wizard = Open();
        NextUntil(id);
        return wizard;
    }
    // Answers the change-password dialog with the old and new password (twice).
    static void AnswerPassword(const QString& oldPassword, const QString& newPassword) {
        // The strings are captured by value because the handler runs after this function has
        // returned, from inside the dialog's own event loop.
        test::WhenModalOpens([=](QDialog* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("txtOldPassword"))->setText(oldPassword);
            dialog->findChild<QLineEdit*>(QStringLiteral("txtNewPassword"))->setText(newPassword);
            dialog->findChild<QLineEdit*>(QStringLiteral("txtReNewPassword"))->setText(newPassword);
            // The OK button is clicked rather than accept() called, so the dialog's own check of
            // the old password runs and can refuse the entry.
            dialog->findChild<QPushButton*>(QStringLiteral("OKB"))->click();
        });
    }
    // Like AnswerPassword, this must be called before the command. Nothing is typed, so the stored
    // password has to survive.
    static void CancelPassword() {
        test::WhenModalOpens([](QDialog* dialog) {
            dialog->findChild<QPushButton*>(QStringLiteral("Cancel"))->click();
        });
    }
};

// ---- Silence detection -----------------------------------------------------------------------

TEST_F(WizardOptionPages, SilenceDetectionOfANewLog) {
    frmWizard& wizard = OnFirstLogPage(page::SilenceDetection);
    EXPECT_TRUE(Check("chkSilenceDetect")->isChecked());
    EXPECT_EQ(Find<QSlider>(QStringLiteral("sldSilenceThreshold"))->value(), 5);
    EXPECT_EQ(Label("lblSDThresMeter")->text(), QStringLiteral("5"));
    EXPECT_EQ(Edit("txtSilencePeriod")->text(), QStringLiteral("2"));
    // Four characters are just enough for "60.1". QLineEdit cuts longer text set from code, so
    // with a shorter limit the over-range case below would never reach the check.
    EXPECT_EQ(Edit("txtSilencePeriod")->maxLength(), 4);
    // Ticking and clearing before Next inserts page 17 once.
    Check("chkSilenceDetect")->setChecked(false);
    // The box starts ticked, so these two calls make two real changes and end where they began. A
    // handler that inserted the page at each change would show up in the count below.
    Check("chkSilenceDetect")->setChecked(true);
    wizard.cmdNext_Click();
    EXPECT_EQ(Page(), page::SilenceAlarm);
    // Going back and forward leaves the detection page a second time with the box still ticked,
    // which must not add a second alarm page.
    wizard.cmdBack_Click();
    wizard.cmdNext_Click();
    const auto ids = wizard.PageIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), page::SilenceAlarm), 1);
    EXPECT_EQ(wizard.Logs(1).SDThreshold(), 5);
    // The period is stored in tenths of what the box shows: the default "2" becomes 20.
    EXPECT_EQ(wizard.Logs(1).SDPeriod(), 20);
    EXPECT_FALSE(wizard.Logs(1).SDUse2Channel());
}

// Runs all the periods through one wizard. An accepted text leaves the page and comes back, a
// refused one stays put, so every case starts on the detection page.
TEST_F(WizardOptionPages, SilencePeriods) {
    frmWizard& wizard = OnFirstLogPage(page::SilenceDetection);
    struct Case {
        const char* text;
        bool accepted;
        // Compared for accepted rows alone; the zero in a refused row is a filler.
        int16_t stored;
    } cases[] = {
        {"60", true, 600}, {"0.5", true, 5},  {"2.5", true, 25}, {"60.1", false, 0},
        {"0", false, 0},   {"abc", false, 0}, {"", false, 0},    {"-1", false, 0},
    };
    for (const Case& c : cases) {
        // Prompts from an earlier case would otherwise be counted with this one's, and the
        // comparison below expects exactly one.
        boxes_.clear();
        Edit("txtSilencePeriod")->setText(QString::fromLatin1(c.text));
        wizard.cmdNext_Click();
        // Whether the page was left is the measure of acceptance. "0.5" passes and is stored as 5,
        // while "60.1" is just above the upper limit and is refused.
        EXPECT_EQ(Page() != page::SilenceDetection, c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ(wizard.Logs(1).SDPeriod(), c.stored) << c.text;
            // Back checks the period too, but the text was accepted a moment ago, so this returns
            // to the detection page for the next case.
            wizard.cmdBack_Click();
        } else {
            EXPECT_EQ(Prompts(),
                      std::vector<std::string>{"The  must enter a number between 1 and 60"})
                << c.text;
        }
    }
    // Back is refused as well while the period is invalid, also with detection cleared.
    Check("chkSilenceDetect")->setChecked(false);
    // Disabling the box blocks the keyboard, not code, so the clear below still empties it and
    // leaves an invalid period behind a disabled box.
    EXPECT_FALSE(Edit("txtSilencePeriod")->isEnabled());
    Edit("txtSilencePeriod")->clear();
    wizard.cmdBack_Click();
    EXPECT_EQ(Page(), page::SilenceDetection);
    // Detection off: page 17 goes and the other settings stay as they were.
    Edit("txtSilencePeriod")->setText(QStringLiteral("9"));
    // The 9 and the 50 are valid but differ from the stored values, so the checks below can tell
    // whether they were written.
    Find<QSlider>(QStringLiteral("sldSilenceThreshold"))->setValue(50);
    wizard.cmdNext_Click();
    EXPECT_EQ(Page(), page::DLSLogging);
    EXPECT_FALSE(wizard.Logs(1).SilenceDetect);
    EXPECT_EQ(wizard.Logs(1).SDThreshold(), 5);
    // 25 comes from "2.5", the last accepted row of the table. The refused rows after it stored
    // nothing, and neither did the 9.
    EXPECT_EQ(wizard.Logs(1).SDPeriod(), 25);
}

// One box drives two flags of the log, and both Next and Back have to store it.
TEST_F(WizardOptionPages, SilenceAlarmSetsBothFlags) {
    frmWizard& wizard = OnFirstLogPage(page::SilenceAlarm);
    EXPECT_FALSE(Check("chkSilenceAlarm")->isChecked());
    Check("chkSilenceAlarm")->setChecked(true);
    wizard.cmdNext_Click();
    EXPECT_TRUE(wizard.Logs(1).SilenceAlarm());
    EXPECT_TRUE(wizard.Logs(1).SAHWLine());
    wizard.cmdBack_Click();
    Check("chkSilenceAlarm")->setChecked(false);
    // Leaving backwards this time: the cleared box must reach the log without Next being pressed.
    wizard.cmdBack_Click();
    EXPECT_FALSE(wizard.Logs(1).SilenceAlarm());
    EXPECT_FALSE(wizard.Logs(1).SAHWLine());
}

// A serial box as unit 1 of the server; every switched line is recorded with the clock's time.
class AlarmLines : public NoHardwareLines {
  public:
    // Unit 1 is the one unit with a card; the others report 0, so the alarm test finds its lines
    // on the serial box.
    int32_t CardType(int16_t unit) const override { return unit == 1 ? cardtype::SerialBox : 0; }
    bool SetHardwareLine(int16_t& lineId, int32_t action) override {
        // The time comes from the platform clock, which the test replaces, so the gaps between
        // entries are simulated seconds. Entries stay in switching order, and the test reads them
        // by position.
        switched.push_back({lineId, action, platform::Now().seconds});
        return true;
    }
    bool OpenHardwareCard(int32_t cardType, int32_t, int16_t& lines, int16_t& inputs,
                          int16_t& outputs) override {
        // All three counts are set for every card type, 8 for the serial box and 0 for another, so
        // the caller never reads an unset output.
        lines = inputs = outputs = cardType == cardtype::SerialBox ? 8 : 0;
        return true;
    }
    struct Switch {
        int16_t line;
        int32_t action;
        double at;
    };
    std::vector<Switch> switched;
};

// The ten seconds of the alarm test pass in simulated time. The command keeps handling events
// while it waits, and a timer fired from there moves the clock on.
TEST_F(WizardOptionPages, AlarmTestSwitchesEachChannelForFiveSeconds) {
    frmWizard& wizard = OnFirstLogPage(page::SilenceAlarm);
    AlarmLines lines;
    // The table is installed as a plain pointer to a local object, so it has to be taken out again
    // before this test returns.
    InstallHardwareLineTable(&lines);
    platform::TestClock clock(36526, 3600.0);
    QPushButton* button = Button("cmdTestSilenceAlarm");
    auto* bar = Find<QProgressBar>(QStringLiteral("prgSilenceAlarmTest"));
    std::vector<std::pair<QString, int>> seen;
    QTimer tick;
    // Caption and bar are sampled before the clock moves, so each pair shows the state the command
    // left for the time reached so far.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        seen.emplace_back(button->text(), bar->value());
        clock.Advance(0.5);
    });
    // An interval of zero fires whenever the event loop is otherwise idle, so the wait takes as
    // long as the ticks need and not ten real seconds.
    tick.start(0);
    wizard.cmdTestSilenceAlarm_Click();
    tick.stop();
    // Done before the first assertion that can return early; otherwise a failure would leave the
    // table pointing at a destroyed object.
    InstallHardwareLineTable(nullptr);

    EXPECT_EQ(button->text(), QStringLiteral("Test Silence Alarm"));
    EXPECT_FALSE(bar->isVisible());
    // Left channel on, off after more than five seconds, then the right channel likewise.
    ASSERT_EQ(lines.switched.size(), 4u);
    EXPECT_EQ(lines.switched[0].action, 1);
    EXPECT_EQ(lines.switched[1].action, 0);
    EXPECT_EQ(lines.switched[1].line, lines.switched[0].line);
    // The clock moves in steps of 0.5, so a gap above 5.0 means at least 5.5. Switching off at
    // exactly five seconds would fail here.
    EXPECT_GT(lines.switched[1].at - lines.switched[0].at, 5.0);
    EXPECT_EQ(lines.switched[2].action, 1);
    EXPECT_NE(lines.switched[2].line, lines.switched[0].line);
    EXPECT_EQ(lines.switched[3].action, 0);
    // These flags show that both captions were really sampled. With no samples at all, the range
    // checks in the loop would pass without testing anything.
    bool leftPhase = false;
    bool rightPhase = false;
    for (const auto& [caption, value] : seen) {
        if (caption == QStringLiteral("Testing Left Channel...")) {
            leftPhase = true;
            // The left channel fills the first half of the bar and the right channel the second.
            // Both ranges include 50, since a sample at the change-over can carry either caption.
            EXPECT_LE(value, 50);
        } else if (caption == QStringLiteral("Testing Right Channel...")) {
            rightPhase = true;
            EXPECT_GE(value, 50);
            EXPECT_LE(value, 100);
        }
    }
    EXPECT_TRUE(leftPhase);
    EXPECT_TRUE(rightPhase);
}

TEST_F(WizardOptionPages, ViewerOfTheAlarmLines) {
    frmWizard& wizard = OnFirstLogPage(page::SilenceAlarm);
    auto* rules = Find<HoverCommand>(QStringLiteral("cmdViewRules"));
    EXPECT_EQ(rules->Caption(), "View the Silence Line Assignments");
    test::WhenModalOpens([](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Silence Alarm Hardware Assignments"));
        auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("rtbDisplay"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(
            text->toPlainText(),
            QStringLiteral("1st Hardware Device:\tLogs 01 - 10\n2nd Hardware Device:\tLogs 11 "
                           "- 20\n3rd Hardware Device:\tLogs 21 - 30\n"));
        dialog->resize(500, 200);
        // The resize reaches the layout through events, so they are handled before the text box is
        // measured.
        QApplication::processEvents();
        // The text box leaves a margin of one pixel on every side: 500 - 2 = 498 wide and 200 - 2
        // = 198 high.
        EXPECT_EQ(text->geometry(), QRect(1, 1, 498, 198));
    });
    // Emitting the control's signal, rather than calling a handler, also tests that the wizard is
    // connected to it.
    emit rules->Click();
    (void)wizard;
}

// ---- DAB text --------------------------------------------------------------------------------

TEST_F(WizardOptionPages, DLSLoggingInsertsAndRemovesThePassThroughPage) {
    frmWizard& wizard = OnFirstLogPage(page::DLSLogging);
    EXPECT_FALSE(Check("chkUseDAB")->isChecked());
    EXPECT_FALSE(Button("cmdChangeDABPass")->isEnabled());
    // With the box clear, Next goes straight to the comments page, which gives the page order
    // before the insertion.
    wizard.cmdNext_Click();
    EXPECT_EQ(Page(), page::LogComments);
    wizard.cmdBack_Click();
    Check("chkUseDAB")->setChecked(true);
    EXPECT_TRUE(Button("cmdChangeDABPass")->isEnabled());
    wizard.cmdNext_Click();
    EXPECT_EQ(Page(), page::DLSPassThrough);
    EXPECT_TRUE(wizard.Logs(1).DABEnabled());

    // The pass-through fields follow their box; the texts are stored whatever it shows.
    EXPECT_FALSE(Edit("txtIPAddr")->isEnabled());
    EXPECT_EQ(Edit("txtServicePass")->echoMode(), QLineEdit::Password);
    Check("chkPassThru")->setChecked(true);
    EXPECT_TRUE(Edit("txtServiceName")->isEnabled());
    Edit("txtIPAddr")->setText(QStringLiteral("10.1.2.3"));
    Edit("txtServiceName")->setText(QStringLiteral("Far"));
    Edit("txtServicePass")->setText(QStringLiteral("pw"));
    // Clearing the box disables the fields without emptying them, and Next still stores the three
    // texts along with the cleared flag.
    Check("chkPassThru")->setChecked(false);
    wizard.cmdNext_Click();
    clsLog& log = wizard.Logs(1);
    EXPECT_FALSE(log.DABPassThru);
    EXPECT_EQ(log.DABPassIPAddr(), "10.1.2.3");
    EXPECT_EQ(log.DABPassServiceName, "Far");
    EXPECT_EQ(log.DABPassServicePassword, "pw");

    // The first Back reaches the pass-through page and the second the DAB page, where the choice
    // can be taken back.
    wizard.cmdBack_Click();
    wizard.cmdBack_Click();
    EXPECT_EQ(Page(), page::DLSLogging);
    Check("chkUseDAB")->setChecked(false);
    wizard.cmdNext_Click();
    EXPECT_EQ(Page(), page::LogComments);
    const auto ids = wizard.PageIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), page::DLSPassThrough), 0);
}

TEST_F(WizardOptionPages, DABServicePassword) {
    frmWizard& wizard = OnFirstLogPage(page::DLSLogging);
    Check("chkUseDAB")->setChecked(true);
    // A new log has no password yet, so the old one is given as empty.
    AnswerPassword(QString(), QStringLiteral("MixedCase1"));
    wizard.cmdChangeDABPass_Click();
    // The reference stays in use through all the changes below: the command writes the password
    // into this log at once, without Next.
    clsLog& log = wizard.Logs(1);
    EXPECT_EQ(log.DABLogServicePassword, "MixedCase1");  // as entered, case kept
    // The next change expects it as the old password.
    boxes_.clear();
    AnswerPassword(QStringLiteral("wrong"), QStringLiteral("Other2"));  // refused, then closed
    wizard.cmdChangeDABPass_Click();
    EXPECT_EQ(Prompts(), std::vector<std::string>{"Old Password entered incorrectly"});
    EXPECT_EQ(log.DABLogServicePassword, "MixedCase1");
    AnswerPassword(QStringLiteral("MixedCase1"), QStringLiteral("Other2"));
    wizard.cmdChangeDABPass_Click();
    EXPECT_EQ(log.DABLogServicePassword, "Other2");
    CancelPassword();
    wizard.cmdChangeDABPass_Click();
    EXPECT_EQ(log.DABLogServicePassword, "Other2");
}

// Follows one password from the dialog through the saved file to a network login, so a change of
// case or scrambling along the way would break the last step.
TEST_F(WizardOptionPages, TheWizardsDABPasswordLogsATextSourceOn) {
    frmWizard& wizard = OnFirstLogPage(page::DLSLogging);
    Check("chkUseDAB")->setChecked(true);
    AnswerPassword(QString(), QStringLiteral("Studio7"));
    wizard.cmdChangeDABPass_Click();
    NextUntil(page::LogFinished);
    Check("chkAnotherLog")->setChecked(false);
    NextUntil(page::Finish);
    // Saving happens on the way to the last page. Without it there is no file to read, so the test
    // stops here.
    ASSERT_TRUE(wizard.SettingsSaved());
    // The log's settings file holds it scrambled; the log read back holds it as entered.
    const std::string file = wizard.Logs(1).logPath() + "/Corvane.ini";
    EXPECT_EQ(platform::GetPrivateProfileString("DAB", "LogServicePassword", "", file),
              ScrambleText("Studio7", true));
    clsLog loaded;
    loaded.LoadFromFile(wizard.Logs(1).logPath());
    ASSERT_EQ(loaded.DABLogServicePassword, "Studio7");

    // A text source that gives it is logged on to the log's service.
    DABServer server;
    // Port 0 lets the system pick a free port, so parallel runs do not collide. The number is
    // known once Listen has run, which is why BoundPort is read after it.
    server.setListenPort(0);
    server.Listen();
    ASSERT_TRUE(server.AddService(loaded.Name(), loaded.DABLogServicePassword, loaded.Name()));
    test::ScriptedPeer source(server.BoundPort());
    // Each command ends with a carriage return. The password is spelled out here, so the server's
    // copy, which came from the file, is compared with what was first typed.
    source.Send("SERVICE " + loaded.Name() + "\rPASSWORD Studio7\r");
    // The answer arrives later; front() on an empty list would be undefined.
    ASSERT_TRUE(source.WaitLines(1));
    EXPECT_EQ(source.lines().front(), "OK");
}

// ---- Comments --------------------------------------------------------------------------------

TEST_F(WizardOptionPages, CommentSections) {
    frmWizard& wizard = OnFirstLogPage(page::LogComments);
    EXPECT_EQ(Edit("txtUserComName(0)")->text(), QString());
    EXPECT_EQ(Edit("txtUserComName(0)")->maxLength(), 50);
    // The trailing blanks are deliberate: the log keeps them, while the page later shows the name
    // without them.
    Edit("txtUserComName(1)")->setText(QStringLiteral("Producer  "));
    AnswerPassword(QString(), QStringLiteral("view2"));
    wizard.cmdChangeViewPass_Click(1);
    wizard.cmdNext_Click();
    clsLog& first = wizard.Logs(1);
    // Just the start is compared, because the stored value can be padded with blanks. "view2" was
    // typed and "VIEW2" is kept.
    EXPECT_EQ(first.Comments(1).ViewPassword().substr(0, 5), "VIEW2");  // upper-cased
    EXPECT_EQ(first.Comments(1).description().substr(0, 10), "Producer  ");

    // The second log's page shows the second log's sections.
    wizard.cmdNext_Click();
    NextUntil(page::LogComments);
    EXPECT_EQ(wizard.CurrentLogNumber(), 2);
    EXPECT_EQ(Edit("txtUserComName(1)")->text(), QString());
    // Back on the first log: its names shown trimmed; only its own password is the old one.
    while (!(Page() == page::LogComments && wizard.CurrentLogNumber() == 1)) {
        wizard.cmdBack_Click();
    }
    EXPECT_EQ(wizard.CurrentLogNumber(), 1);
    EXPECT_EQ(Edit("txtUserComName(1)")->text(), QStringLiteral("Producer"));
    // The old password is given in upper case, as it is stored. If the dialog still held the
    // second log's empty password, this would be refused.
    AnswerPassword(QStringLiteral("VIEW2"), QStringLiteral("NEXT3"));
    wizard.cmdChangeViewPass_Click(1);
    // A cancelled dialog stays loaded and keeps the password.
    CancelPassword();
    wizard.cmdChangeEditPass_Click(1);
    wizard.cmdNext_Click();
    EXPECT_EQ(first.Comments(1).ViewPassword().substr(0, 5), "NEXT3");
    // True for an empty string and for one made of blanks, the two forms an unset password can
    // take. The view password of the same section has changed, so the two are kept apart.
    EXPECT_EQ(first.Comments(1).EditPassword().find_first_not_of(' '), std::string::npos);
}

}  // namespace
}  // namespace corvane
