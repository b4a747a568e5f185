// The wizard's frame: the page order as it grows and shrinks, the log number on every page, the
// finish, the cancel and the window's keys.
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include "common/ServerSettingsFile.h"
#include "platform/profile.h"
#include "tests/wizard/wizardtest.h"
#include "wizard/WizardService.h"

namespace corvane {
namespace {

using test::OneLogServer;
using test::WizardTest;
namespace fs = std::filesystem;

// The default "<missing>" keeps an absent key or section apart from one that is present but empty,
// so a comparison with a real value fails visibly either way.
std::string Ini(const std::string& section, const std::string& key, const std::string& file) {
    return platform::GetPrivateProfileString(section, key, "<missing>", file);
}

// Runs `drive` on the wizard once it is shown modally (looking again on every pass of the event
// loop, a bounded number of times).
void WhenWizardOpens(std::function<void(frmWizard&)> drive, int triesLeft = 10000) {
    // A zero timer fires on the next pass of the event loop, so a test can queue the driver first
    // and then make the call that blocks in the modal wizard. The lambda is mutable because a
    // failed try moves `drive` on into the next one.
    QTimer::singleShot(0, [drive = std::move(drive), triesLeft]() mutable {
        auto* wizard = qobject_cast<frmWizard*>(QApplication::activeModalWidget());
        if (wizard == nullptr || !wizard->isVisible()) {
            if (triesLeft > 0) {
                // Queues a new single shot instead of looping here, since the wizard can open only
                // after control goes back to the event loop. The counter falls by one per try,
                // from 10000 to 0.
                WhenWizardOpens(std::move(drive), triesLeft - 1);
            } else {
                ADD_FAILURE() << "the wizard did not open";
                // Rejecting the visible dialogs ends their modal loops, so the blocked call
                // returns and the test ends with the failure recorded above.
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    if (auto* dialog = qobject_cast<QDialog*>(window);
                        dialog && dialog->isVisible()) {
                        dialog->done(QDialog::Rejected);  // no test waits on it for ever
                    }
                }
            }
            return;
        }
        drive(*wizard);
    });
}

// Page ids of a log with automatic folders, in walking order from the page after 7 up to page 21,
// where another log is offered. 21 stands in the page list from the start; the others come in when
// page 7 is left.
const std::vector<int16_t> kFirstLogPages = {8, 9, 10, 11, 12, 13, 16, 17, 18, 20, 21};

class WizardFlow : public WizardTest {};

TEST_F(WizardFlow, ServerSetUpWithDefaultsAndTwoLogs) {
    frmWizard& wizard = Open();
    EXPECT_EQ(Page(), page::Welcome);
    EXPECT_FALSE(Button("cmdBack")->isEnabled());
    // No log's own pages are in the list yet. Page 23 is, but with automatic folders it is dropped
    // before the walk gets there, as the pages 22, 24, 99 at the end of this test show.
    EXPECT_EQ(wizard.PageIds(), (std::vector<int16_t>{0, 2, 7, 21, 23, 22, 24, 99}));

    // NextUntil returns the pages it reached, without the one it started on and with its target: 2
    // and 7, then the eleven pages of the first log.
    std::vector<int16_t> expected = {2, 7};
    expected.insert(expected.end(), kFirstLogPages.begin(), kFirstLogPages.end());
    EXPECT_EQ(NextUntil(page::LogFinished), expected);
    // Automatic folders on the drive with the most free space; page 23 is gone.
    EXPECT_EQ(ToCp1252(Label("lblBaseLogPath")->text()), dir_.file("d/corvane"));
    // Paths are worked out ahead for logs that are not set up: log 3 has one here, yet its folder
    // must not exist after the finish.
    EXPECT_EQ(wizard.Logs(3).logPath(), dir_.file("d/corvane/log3"));
    EXPECT_EQ(ToCp1252(Edit("txtDirPath")->text()), dir_.file("d/corvane/default.dir"));

    // "Setup another log" is checked: a second log's pages, with its number on them.
    EXPECT_TRUE(Check("chkAnotherLog")->isChecked());
    wizard.cmdNext_Click();
    EXPECT_EQ(Page(), page::LogInfo);
    EXPECT_EQ(wizard.CurrentLogNumber(), 2);
    EXPECT_EQ(Label("lblLogTag")->text(), QStringLiteral("Log Number 2"));
    NextUntil(page::LogFinished);
    Check("chkAnotherLog")->setChecked(false);
    // With the box cleared no third set of pages is added. Going on to 99 saves the settings and
    // hides the wizard, so the checks below can read the files.
    EXPECT_EQ(NextUntil(page::Finish), (std::vector<int16_t>{22, 24, 99}));

    EXPECT_FALSE(wizard.isVisible());
    EXPECT_TRUE(wizard.SettingsSaved());
    // An empty tag marks a finished run; a cancelled one leaves "CANCEL" here.
    EXPECT_EQ(wizard.Tag(), "");
    EXPECT_EQ(Ini("General", "LogCount", kServerSettingsFile), "2");
    EXPECT_TRUE(fs::exists(dir_.file("d/corvane/log1/Corvane.ini")));
    EXPECT_TRUE(fs::exists(dir_.file("d/corvane/log2/Corvane.ini")));
    EXPECT_FALSE(fs::exists(dir_.file("d/corvane/log3")));
    EXPECT_EQ(Ini("Log2", "LogPath", kServerSettingsFile), dir_.file("d/corvane/log2"));
    // One share for each of the two logs; neither has a comments folder of its own.
    EXPECT_EQ(shares_.size(), 2u);
}

TEST_F(WizardFlow, ALogWhoseSaveFailsIsReportedAndTheOthersAreSaved) {
    // A folder where log 2's settings file would go.
    fs::create_directories(dir_.file("d/corvane/log2/Corvane.ini"));
    answer_ = [](const MsgBoxRecord&) { return mb::Yes; };  // overwrite log 2's settings
    frmWizard& wizard = Open();
    // Logs 1 and 2 leave page 21 with the box checked, which adds the next log. Log 3 clears it
    // and stays on the page, so that its Next, and with it the saving, runs after the boxes are
    // emptied.
    for (int log = 1; log <= 3; ++log) {
        NextUntil(page::LogFinished);
        Check("chkAnotherLog")->setChecked(log < 3);
        if (log < 3) {
            wizard.cmdNext_Click();
        }
    }
    // The overwrite question for log 2 was recorded on the way; without this it would stand before
    // the save error in Prompts().
    boxes_.clear();
    NextUntil(page::Finish);
    EXPECT_EQ(Prompts(),
              std::vector<std::string>{"There was a problem saving the settings of log 2"});
    EXPECT_TRUE(fs::exists(dir_.file("d/corvane/log1/Corvane.ini")));
    EXPECT_TRUE(fs::exists(dir_.file("d/corvane/log3/Corvane.ini")));
    // The count is of the logs set up, not of those saved, so log 3 keeps its number although log
    // 2 failed.
    EXPECT_EQ(Ini("General", "LogCount", kServerSettingsFile), "3");
}

TEST_F(WizardFlow, GoingBackAndForthKeepsTheLogNumbers) {
    frmWizard& wizard = Open();
    NextUntil(page::LogInfo);
    EXPECT_EQ(wizard.CurrentLogNumber(), 1);
    // Back to page 7 and forwards again: no second copy of the log's pages.
    wizard.cmdBack_Click();
    EXPECT_EQ(Page(), page::LogLocations);
    // 0 stands for a page that belongs to no log.
    EXPECT_EQ(wizard.CurrentLogNumber(), 0);
    wizard.cmdNext_Click();
    EXPECT_EQ(wizard.CurrentLogNumber(), 1);
    const auto ids = wizard.PageIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), page::LogInfo), 1);

    // Page 21 left backwards with the box cleared, then back through the log's pages.
    NextUntil(page::LogFinished);
    // With the box cleared, leaving page 21 in either direction adds nothing, so Back goes one
    // page at a time: 21 to 20, then 18.
    Check("chkAnotherLog")->setChecked(false);
    wizard.cmdBack_Click();
    EXPECT_EQ(Page(), page::LogComments);
    EXPECT_EQ(wizard.CurrentLogNumber(), 1);
    wizard.cmdBack_Click();
    EXPECT_EQ(Page(), page::DLSLogging);
    EXPECT_EQ(wizard.CurrentLogNumber(), 1);
}

TEST_F(WizardFlow, LeavingPage21BackwardsWithTheBoxCheckedStillAddsALog) {
    frmWizard& wizard = Open();
    NextUntil(page::LogFinished);
    wizard.cmdBack_Click();
    EXPECT_EQ(wizard.NumLogs(), 2);
    // The new log's pages stand between the first log's last page and page 21; Back lands on
    // the page before the first log's last page.
    EXPECT_EQ(Page(), page::DLSLogging);
    EXPECT_EQ(wizard.CurrentLogNumber(), 1);
    const auto ids = wizard.PageIds();
    // Both logs' pages carry the same ids, so the list shows a second log as a repeated id;
    // CurrentLogNumber tells which copy is on show.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), page::LogInfo), 2);
    EXPECT_EQ(wizard.Logs(2).logNum(), 2);
}

TEST_F(WizardFlow, ManualPathsAddTheDirectoryPageAndAutomaticOnesRemoveIt) {
    frmWizard& wizard = Open();
    NextUntil(page::LogLocations);
    // click() emits the clicked signal as a user's press does; setChecked() would emit only
    // toggled.
    Option("optManualLogPath")->click();
    EXPECT_FALSE(Button("cmdBasePathBrowse")->isEnabled());
    wizard.cmdNext_Click();
    EXPECT_TRUE(Edit("txtLogPath")->isEnabled());
    auto ids = wizard.PageIds();
    EXPECT_NE(std::find(ids.begin(), ids.end(), page::DirectoryLocations), ids.end());
    wizard.cmdBack_Click();
    // The choice can be changed again after page 7 was left: the next step forward must take page
    // 23 out of the list and lock the log's path field.
    Option("optAutoLogPath")->click();
    wizard.cmdNext_Click();
    EXPECT_FALSE(Edit("txtLogPath")->isEnabled());
    ids = wizard.PageIds();
    EXPECT_EQ(std::find(ids.begin(), ids.end(), page::DirectoryLocations), ids.end());
}

TEST_F(WizardFlow, TheTwentySixthLogIsNeverOffered) {
    frmWizard& wizard = Open();
    NextUntil(page::LogFinished);
    // Log 1 is done already, so the 24 passes bring the count to 25. There the box is cleared and
    // greyed, and Next goes on to the disk space page.
    for (int log = 2; log <= 25; ++log) {
        wizard.cmdNext_Click();
        NextUntil(page::LogFinished);
    }
    EXPECT_EQ(wizard.NumLogs(), 25);
    EXPECT_FALSE(Check("chkAnotherLog")->isEnabled());
    EXPECT_FALSE(Check("chkAnotherLog")->isChecked());
    wizard.cmdNext_Click();
    EXPECT_EQ(Page(), page::DiskSpaceReview);
    EXPECT_EQ(wizard.NumLogs(), 25);
}

TEST_F(WizardFlow, OneLogModeStaysOnItsLog) {
    clsLog log;
    log.setlogNum(5);
    log.setName("Studio Five");
    log.Stream().setlogPath(dir_.file("c/log5"));
    log.SilenceDetect = false;
    frmWizard& wizard = Open(5, &log);
    // Against the first log's pages in a server set-up, 17 and 21 are missing: no further log is
    // offered, and page 20 is followed directly by the last page and the finish.
    EXPECT_EQ(wizard.PageIds(),
              (std::vector<int16_t>{0, 8, 9, 10, 11, 12, 13, 16, 18, 20, 24, 99}));
    NextUntil(page::WizardFinish);
    EXPECT_EQ(Button("cmdNext")->text(), QStringLiteral("Finish"));
    EXPECT_EQ(Label("Label19")->text(), QStringLiteral("You have finished configuring a new log."));
    wizard.cmdBack_Click();
    EXPECT_EQ(Page(), page::LogComments);
    EXPECT_EQ(Button("cmdNext")->text(), QStringLiteral("Next   >>"));
    // From page 20 the five steps follow the list back over 18, 16, 13, 12 and 11, and the log's
    // number must hold on all of them.
    for (int i = 0; i < 5; ++i) {
        wizard.cmdBack_Click();
        EXPECT_EQ(wizard.CurrentLogNumber(), 5);
    }
    // A log is addressed by its number and not by its position: the single log here is still
    // Logs(5).
    EXPECT_EQ(wizard.NumLogs(), 1);
    // The one-log mode starts without the day views; the archive box shows that the log's
    // default formats archive.
    EXPECT_FALSE(wizard.HighRateUseDays(5));
    EXPECT_TRUE(wizard.UseArchive(5));
}

TEST_F(WizardFlow, CancelAsksAndOneLogModeAnswersCancel) {
    clsLog log;
    log.setlogNum(3);
    log.Stream().setlogPath(dir_.file("c/log3"));
    frmWizard& wizard = Open(3, &log);
    // One page on from the start, so that a refused cancel can be seen to stay on its page and not
    // return to the welcome page.
    wizard.cmdNext_Click();
    answer_ = [](const MsgBoxRecord&) { return mb::No; };
    wizard.cmdCancel_Click();
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_EQ(Page(), page::LogInfo);
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_EQ(boxes_.boxes()[0].prompt, "Are you sure that you want to exit the setup wizard?");
    // DefaultButton2 puts the default on No, so a stray Enter does not end the wizard.
    EXPECT_EQ(boxes_.boxes()[0].style, mb::YesNo | mb::Question | mb::DefaultButton2);

    answer_ = [](const MsgBoxRecord&) { return mb::Yes; };
    // Closing the window takes the same question as the Cancel button; Yes hides the wizard, sets
    // the tag and writes no settings file.
    wizard.close();
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_EQ(wizard.Tag(), "CANCEL");
    EXPECT_FALSE(fs::exists(dir_.file("c/log3/Corvane.ini")));
}

TEST_F(WizardFlow, KeysOfTheWindow) {
    frmWizard& wizard = Open();
    // Enter is Next.
    QTest::keyClick(Button("cmdNext"), Qt::Key_Return);
    EXPECT_EQ(Page(), page::HardwareDevices);
    NextUntil(page::LogInfo);
    // Enter on a page whose Next is disabled does nothing.
    Edit("txtLogName")->clear();
    EXPECT_FALSE(Button("cmdNext")->isEnabled());
    QTest::keyClick(Edit("txtLogName"), Qt::Key_Return);
    EXPECT_EQ(Page(), page::LogInfo);
    // Enter in the description makes a new line; Escape there does not cancel.
    auto* description = Find<QPlainTextEdit>(QStringLiteral("txtDescription"));
    description->setFocus();
    // Lets the focus change arrive before the keys are sent.
    QApplication::processEvents();
    QTest::keyClick(description, Qt::Key_A);
    QTest::keyClick(description, Qt::Key_Return);
    QTest::keyClick(description, Qt::Key_Escape);
    EXPECT_TRUE(description->toPlainText().contains(QLatin1Char('\n')));
    EXPECT_TRUE(boxes_.boxes().empty());
    // Escape elsewhere asks the close question.
    answer_ = [](const MsgBoxRecord&) { return mb::No; };
    Edit("txtLogName")->setFocus();
    QApplication::processEvents();
    QTest::keyClick(Edit("txtLogName"), Qt::Key_Escape);
    // The list was empty after Escape in the description, so this one box comes from the Escape
    // just sent.
    EXPECT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_TRUE(wizard.isVisible());
}

TEST_F(WizardFlow, TextFieldsSelectTheirTextOnFocus) {
    Open();
    NextUntil(page::LogInfo);
    QLineEdit* name = Edit("txtLogName");
    name->setText(QStringLiteral("Studio"));
    // The focus has to leave the name field first: setFocus() on a widget that already has it
    // sends no focus event, and nothing would be selected.
    Edit("txtLogPath")->setFocus();
    QApplication::processEvents();
    name->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(name->selectedText(), QStringLiteral("Studio"));
}

TEST_F(WizardFlow, ClosingAfterTheFinishAsksNothing) {
    frmWizard& wizard = Open();
    NextUntil(page::LogFinished);
    Check("chkAnotherLog")->setChecked(false);
    NextUntil(page::Finish);
    boxes_.clear();
    wizard.close();
    // Other boxes are allowed here, only the exit question is not; the test for empty also guards
    // the index.
    EXPECT_TRUE(boxes_.boxes().empty() ||
                boxes_.boxes()[0].prompt != "Are you sure that you want to exit the setup wizard?");
}

// ---- Through the server's interface
// --------------------------------------------------------------

TEST_F(WizardFlow, EditLogFinishesIntoTheRunningLog) {
    clsLog running;
    running.setlogNum(2);
    running.setName("Old");
    running.Stream().setlogPath(dir_.file("c/log2"));
    WizardService service(Services());
    EXPECT_TRUE(service.Available());
    bool finished = false;
    // Must be queued before EditLog, which does not return until the wizard is closed.
    WhenWizardOpens([](frmWizard& wizard) {
        wizard.cmdNext_Click();
        wizard.findChild<QLineEdit*>(QStringLiteral("txtLogName"))->setText("New");
        // Clicks through with the values the pages already hold. The visibility test ends the loop
        // if the wizard closes without reaching the finish.
        while (wizard.CurrentPageId() != page::Finish && wizard.isVisible()) {
            wizard.cmdNext_Click();
        }
    });
    finished = service.EditLog(nullptr, 2, running);
    EXPECT_TRUE(finished);
    // The caller's object is changed in place, and the same name must be in the settings file.
    EXPECT_EQ(running.Name(), "New");
    EXPECT_EQ(
        platform::GetPrivateProfileString("General", "Name", "", dir_.file("c/log2/Corvane.ini")),
        "New");
}

TEST_F(WizardFlow, EditLogModelessWaitsForTheFinishWithoutBeingModal) {
    clsLog running;
    running.setlogNum(2);
    running.setName("Old");
    running.Stream().setlogPath(dir_.file("c/log2"));
    OneLogServer server(running);
    server_ = &server;
    WizardService service(Services());
    // Starts as true, so the test also fails if the look-out never finds a wizard.
    bool modal = true;
    QTimer lookOut;  // goes with the test
    lookOut.setInterval(0);
    // A repeating timer takes the place of WhenWizardOpens, which looks for an active modal widget
    // and would never find this wizard.
    QObject::connect(&lookOut, &QTimer::timeout, &lookOut, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* wizard = qobject_cast<frmWizard*>(window);
            if (wizard == nullptr || !wizard->isVisible()) {
                continue;
            }
            // Stopped before the wizard is driven, so that an event loop run by one of the pages
            // cannot enter this handler a second time.
            lookOut.stop();
            modal = wizard->isModal() || QApplication::activeModalWidget() != nullptr;
            wizard->cmdNext_Click();
            wizard->findChild<QLineEdit*>(QStringLiteral("txtLogName"))->setText("New");
            while (wizard->CurrentPageId() != page::Finish && wizard->isVisible()) {
                wizard->cmdNext_Click();
            }
            return;
        }
    });
    lookOut.start();
    // Returns after the finish although nothing is modal, so events, the timer's among them, are
    // handled inside the call.
    EXPECT_TRUE(service.EditLogModeless(nullptr, 2, running));
    EXPECT_FALSE(modal);
    EXPECT_EQ(running.Name(), "New");
    EXPECT_EQ(
        platform::GetPrivateProfileString("General", "Name", "", dir_.file("c/log2/Corvane.ini")),
        "New");
}

TEST_F(WizardFlow, EditLogCancelled) {
    clsLog running;
    running.setlogNum(2);
    running.setName("Old");
    WizardService service(Services());
    // Cancel asks first. With No the wizard would stay open and EditLog would not return.
    answer_ = [](const MsgBoxRecord&) { return mb::Yes; };
    WhenWizardOpens([](frmWizard& wizard) { wizard.cmdCancel_Click(); });
    EXPECT_FALSE(service.EditLog(nullptr, 2, running));
    EXPECT_EQ(running.Name(), "Old");
}

}  // namespace
}  // namespace corvane
