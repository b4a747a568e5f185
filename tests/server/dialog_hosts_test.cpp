// The settings windows, the set-up wizard and the disk space calculator as the running server
// opens them: the options window, the configuration step of adding a log, the log settings
// window that the log processor's reports lock, and the wizard on a missing settings file.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "logengine/clsLog.h"
#include "server/ServerDialogHosts.h"
#include "server/ServerSettings.h"
#include "server/frmLogControl.h"
#include "settings/frmLogSettings.h"
#include "settings/frmOptions.h"
#include "tests/server/startuptest.h"
#include "wizard/WizardService.h"
#include "wizard/frmDiskSpaceCalc.h"
#include "wizard/frmWizard.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

// Compared with the whole prompt. If the wizard's wording changes, this has to change with it, or
// the box gets its default answer.
constexpr const char* kWizardExitQuestion = "Are you sure that you want to exit the setup wizard?";

// A default log folder that a test makes for a new log goes again at its end.
class NewLogFolderGuard {
  public:
    // Must be made before the log is added, because it notes whether the folder is there already.
    // folder_ has to stay declared ahead of existed_, which is worked out from it.
    explicit NewLogFolderGuard(int n)
        : folder_(DefaultLogFolder(n)), existed_(fs::exists(folder_)) {}
    ~NewLogFolderGuard() {
        // A folder that was there before the test is not the test's to remove.
        if (!existed_) {
            std::error_code ignored;
            // The forms with an error code do not throw, which matters in a destructor.
            fs::remove_all(folder_, ignored);
            fs::remove(fs::path(folder_).parent_path(), ignored);  // only when empty
        }
    }
    // A copy would remove the folder when it goes, while the first guard's test may still need it.
    NewLogFolderGuard(const NewLogFolderGuard&) = delete;
    NewLogFolderGuard& operator=(const NewLogFolderGuard&) = delete;
    const std::string& folder() const { return folder_; }

  private:
    std::string folder_;
    bool existed_;
};

class DialogHostsTest : public StartupTest {
  protected:
    // Logs 1 to `count` in folders of their own, enabled, not started.
    frmHalvard& LoadLogs(int count) {
        std::string ini = "[General]\r\nLogCount=" + std::to_string(count) + "\r\n";
        for (int n = 1; n <= count; ++n) {
            ini += LogSection(n, 1, true, false);
        }
        WriteIni(ini);
        return LoadMain();
    }

    // Runs `act` on the first shown window of type `Window`, looking on every pass of the event
    // loop a bounded number of times; a window that never shows fails the test and every open
    // dialog is closed, so that no wait goes on for ever. The polling goes with the test.
    template <typename Window>
    void WhenShown(std::function<void(Window&)> act) {
        // Returns at once; `act` runs later, inside the event loop of the call that opens the
        // window. WhenShown must therefore come before that call, which may block until the window
        // closes.
        auto* poll = new QTimer(&polls_);
        // Shared, because the lambda is not mutable and could not change a plain counter captured
        // by value.
        auto triesLeft = std::make_shared<int>(100000);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act), triesLeft] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* window = dynamic_cast<Window*>(widget);
                if (window != nullptr && window->isVisible()) {
                    // Stopped before `act` runs, since `act` may enter an event loop and a further
                    // timeout would then run it twice. The timer owns the running lambda, so it is
                    // deleted later and not here.
                    poll->stop();
                    poll->deleteLater();
                    // `act` can close or destroy windows that the widget list still names, so the
                    // loop must end right after it.
                    act(*window);
                    return;
                }
            }
            if (--*triesLeft == 0) {
                poll->stop();
                ADD_FAILURE() << "the window did not open";
                // Rejecting the open dialogs ends their waits, so the blocked call returns and the
                // test fails instead of hanging.
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    if (auto* dialog = qobject_cast<QDialog*>(widget);
                        dialog && dialog->isVisible()) {
                        dialog->done(QDialog::Rejected);
                    }
                }
            }
        });
        // With interval 0 the timer fires on each pass of the event loop, so the limit counts
        // passes and not time.
        poll->start(0);
    }

    // Windows that unload with deleteLater live on until an event loop handles the deletion. The
    // test body runs none, so it sends those events itself before it checks that a window is gone.
    static void UnloadDeferred() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QAction* Entry(frmHalvard& main, const char* name) {
        auto* entry = main.findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(entry, nullptr) << name;
        return entry;
    }

    // Parent of the polling timers; a timer still running at the end of a test is deleted with it.
    QObject polls_;
};

// Answers Yes to the wizard's exit question and the default to every other box.
int32_t YesToLeavingTheWizard(const MsgBoxRecord& box) {
    // The default for the other boxes keeps an unexpected question from being agreed to by
    // accident.
    return box.prompt == kWizardExitQuestion ? mb::Yes : DefaultMsgBoxResult(box.style);
}

TEST_F(DialogHostsTest, GeneralOpensOneOptionsWindowOwnedByTheMainWindowThatAppliesToIt) {
    frmHalvard& main = LoadLogs(1);
    Entry(main, "mnuSettingsGeneral")->trigger();
    frmOptions* options = main.DialogHosts().OptionsWindow();
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->isVisible());
    EXPECT_FALSE(options->isModal());
    EXPECT_EQ(options->parentWidget(), &main);
    // Showing it again brings the same window forward.
    Entry(main, "mnuSettingsGeneral")->trigger();
    EXPECT_EQ(main.DialogHosts().OptionsWindow(), options);
    EXPECT_EQ(main.findChildren<frmOptions*>().size(), 1u);

    // OK writes through the main window's services and the window unloads.
    auto* wizard = options->findChild<QCheckBox*>(QStringLiteral("chkSetupWizard"));
    ASSERT_NE(wizard, nullptr);
    // LoadLogs writes no UseSetupWizard entry, and without one the box starts unchecked.
    EXPECT_FALSE(wizard->isChecked());
    wizard->setChecked(true);
    options->cmdOK_Click();
    EXPECT_TRUE(GetUseSetupWizard());
    EXPECT_EQ(IniValue("General", "UseSetupWizard"), "1");
    UnloadDeferred();
    // Once the window is destroyed the host must report null and not the old pointer, or the next
    // click on the menu entry would use a dead window.
    EXPECT_EQ(main.DialogHosts().OptionsWindow(), nullptr);
    EXPECT_TRUE(main.findChildren<frmOptions*>().empty());
}

TEST_F(DialogHostsTest, AnAppliedNewLogIsEnabledWithItsFoldersAndItsWholeStreamEntry) {
    NewLogFolderGuard folder(2);
    frmHalvard& main = LoadLogs(1);
    bool modalOwned = false;
    int16_t shownLog = 0;
    // Runs while trigger() below waits in the modal window. cmdOK_Click ends that wait, so the
    // captured locals are filled when trigger() returns.
    WhenShown<frmLogSettings>([&](frmLogSettings& window) {
        modalOwned = window.isModal() && window.parentWidget() == &main;
        shownLog = window.logNum();
        window.cmdOK_Click();
    });
    Entry(main, "mnuFileAddLog")->trigger();

    EXPECT_TRUE(modalOwned);
    EXPECT_EQ(shownLog, 2);
    ASSERT_EQ(main.GetLogCount(), 2);
    clsStream& stream = main.GetLog(2)->Stream();
    EXPECT_TRUE(stream.Enabled());
    // The default folder of log 2 is taken over, as the window was confirmed without a change.
    EXPECT_EQ(stream.logPath(), folder.folder());
    EXPECT_TRUE(fs::is_directory(folder.folder() + "/AUDIO"));
    EXPECT_TRUE(fs::is_directory(folder.folder() + "/DATA"));
    for (const char* key : {"LogPath", "DirLogPath", "AltCommentPath", "ChannelMode", "inputlevel",
                            "SoundCardDevNum", "Enabled", "Autostart"}) {
        EXPECT_NE(IniValue("Log2", key), "<none>") << key;
    }
    EXPECT_EQ(IniValue("Log2", "Enabled"), "1");
    EXPECT_EQ(IniValue("General", "LogCount"), "2");
    // Left false, so the next log added does not start out as cancelled.
    EXPECT_FALSE(main.bLogSettingsCancelled);
    UnloadDeferred();
    EXPECT_TRUE(main.DialogHosts().LogSettingsForms().empty());
}

TEST_F(DialogHostsTest, ACancelledNewLogLosesItsWindowAndLogCountGoesBack) {
    NewLogFolderGuard folder(2);
    frmHalvard& main = LoadLogs(1);
    WhenShown<frmLogSettings>([](frmLogSettings& window) { window.cmdCancel_Click(); });
    Entry(main, "mnuFileAddLog")->trigger();

    EXPECT_EQ(main.GetLogCount(), 1);
    // The window made for log 2 before the settings were asked for is unloaded again.
    EXPECT_EQ(main.GetLogControl(2), nullptr);
    EXPECT_EQ(IniValue("General", "LogCount"), "1");
    // The flag is read once and reset; nothing of the stream's state was written.
    EXPECT_FALSE(main.bLogSettingsCancelled);
    EXPECT_EQ(IniValue("Log2", "Enabled"), "<none>");
    EXPECT_TRUE(main.DialogHosts().LogSettingsForms().empty());
    // The log was never confirmed: no folder of it was made.
    EXPECT_FALSE(fs::exists(folder.folder()));
}

TEST_F(DialogHostsTest, TheCloseBoxAddsTheLogWhateverAnEarlierCancelLeftInTheFlag) {
    NewLogFolderGuard folder(2);
    frmHalvard& main = LoadLogs(1);
    main.bLogSettingsCancelled = true;  // as a log window's settings window leaves it on Cancel
    // reject() stands for the close box, which is not the same as Cancel: it does not set the
    // flag. Were the old true still read, the new log would be dropped, so adding a log has to
    // clear the flag before the window opens.
    WhenShown<frmLogSettings>([](frmLogSettings& window) { window.reject(); });
    Entry(main, "mnuFileAddLog")->trigger();
    ASSERT_EQ(main.GetLogCount(), 2);
    EXPECT_TRUE(main.GetLog(2)->Stream().Enabled());
    EXPECT_EQ(IniValue("Log2", "Enabled"), "1");
}

TEST_F(DialogHostsTest, AWizardCancelRemovesTheLogWindowOnlyFromTheTop) {
    struct Case {
        int16_t log;
        int32_t windowsAfter;
        const char* logCountAfter;
    };
    ProgramDialogs program;
    MsgBoxRecorder answers(YesToLeavingTheWizard);
    // Log 3 is the highest, so its window goes and LogCount drops to 2. Logs 2 and 1 have windows
    // above them that keep their numbers; theirs stay, the count stays 3 and the log is merely
    // disabled.
    for (const Case& c : {Case{3, 2, "2"}, Case{2, 3, "3"}, Case{1, 3, "3"}}) {
        SCOPED_TRACE("log " + std::to_string(c.log));
        frmHalvard& main = LoadLogs(3);
        // Makes AddNewLog open the wizard instead of the log settings window. It follows LoadLogs,
        // which writes the ini file anew in each pass.
        SetUseSetupWizard(true);
        bool modelessOwned = false;
        // No log has this number, so the check below fails if the wizard never shows. 0 would not
        // do, as the wizard reports it when the program starts without settings.
        int16_t setUpLog = -1;
        WhenShown<frmWizard>([&](frmWizard& wizard) {
            modelessOwned = !wizard.isModal() && wizard.parentWidget() == &main;
            setUpLog = wizard.SetupLogNumber();
            wizard.cmdCancel_Click();
        });
        // Though the wizard is not modal, the call returns after it has closed, so the results can
        // be checked at once.
        main.AddNewLog(c.log, true, true);

        EXPECT_TRUE(modelessOwned);
        EXPECT_EQ(setUpLog, c.log);
        EXPECT_EQ(main.GetLogCount(), c.windowsAfter);
        EXPECT_EQ(IniValue("General", "LogCount"), c.logCountAfter);
        // Null for log 3, whose window has gone; the other two must be left disabled.
        if (clsLog* kept = main.GetLog(c.log)) {
            EXPECT_FALSE(kept->Stream().Enabled());
        }
        EXPECT_TRUE(main.findChildren<frmWizard*>().empty());
        UnloadMainWindow();
    }
}

TEST_F(DialogHostsTest, AServerUnloadedWhileTheWizardIsOpenKeepsLogCount) {
    ProgramDialogs program;
    MsgBoxRecorder answers(YesToLeavingTheWizard);
    frmHalvard& main = LoadLogs(3);
    SetUseSetupWizard(true);
    WhenShown<frmWizard>([&](frmWizard& wizard) {
        // The wizard is used on the next line, so it has to outlive the unloading of its parent's
        // form.
        main.UnloadForm();  // as the main window's close inside the wait does
        wizard.cmdCancel_Click();
    });
    main.AddNewLog(3, true, true);
    EXPECT_EQ(main.GetLogCount(), 0);
    // The same cancel on log 3 with the server still loaded writes 2. Here no log windows are left
    // when AddNewLog goes on, and counting them would lose the logs in the settings, so it must
    // write nothing.
    EXPECT_EQ(IniValue("General", "LogCount"), "3");
}

TEST_F(DialogHostsTest, TheLogWindowOpensOneSettingsWindowThatTheLogProcessorLocks) {
    ProgramDialogs program;
    frmHalvard& main = LoadLogs(2);
    frmLogControl& window = *main.GetLogControl(2);
    window.cmdSettings_Click();
    std::vector<LogSettingsForm*> forms = CurrentLogSettingsWindows().LoadedForms();
    ASSERT_EQ(forms.size(), 1u);
    auto* settings = dynamic_cast<frmLogSettings*>(forms[0]->Window());
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_FALSE(settings->isModal());
    EXPECT_EQ(settings->parentWidget(), &main);
    EXPECT_EQ(forms[0]->logNum(), 2);
    // The second click finds the window already open for this log and adds no other.
    window.cmdSettings_Click();
    EXPECT_EQ(CurrentLogSettingsWindows().LoadedForms().size(), 1u);

    auto* txtLogPath = settings->findChild<QLineEdit*>(QStringLiteral("txtLogPath"));
    ASSERT_NE(txtLogPath, nullptr);
    EXPECT_TRUE(txtLogPath->isEnabled());
    // The report names log 2, the log of the open window, so its path can no longer be edited. The
    // text stays in the box, and IDLE gives the field back.
    main.HandleLogProcessorStatus("ACTIVE 2");
    EXPECT_FALSE(txtLogPath->isEnabled());
    EXPECT_EQ(txtLogPath->text().toStdString(), LogFolder(2));
    main.HandleLogProcessorStatus("IDLE");
    EXPECT_TRUE(txtLogPath->isEnabled());

    // Dismissed, it unloads itself.
    settings->cmdCancel_Click();
    // Cancel alone does not destroy the window; the list and the main window's children are empty
    // after the deferred deletion has run.
    UnloadDeferred();
    EXPECT_TRUE(CurrentLogSettingsWindows().LoadedForms().empty());
    EXPECT_TRUE(main.findChildren<frmLogSettings*>().empty());
}

TEST_F(DialogHostsTest, TheDiskSpaceCalculatorOpensModallyOverTheServersLogs) {
    ProgramDialogs program;
    frmHalvard& main = LoadLogs(2);
    bool modal = false;
    // Both start with the opposite of what is expected, so the test cannot pass without the
    // calculator having been looked at.
    bool fromWizard = true;
    WhenShown<frmDiskSpaceCalc>([&](frmDiskSpaceCalc& calculator) {
        modal = calculator.isModal() || calculator.windowModality() != Qt::NonModal;
        fromWizard = calculator.Model().RunFromWizard();
        // Ends the modal wait inside trigger() below.
        calculator.done(QDialog::Rejected);
    });
    Entry(main, "mnuSettingsDSC")->trigger();
    EXPECT_TRUE(modal);
    EXPECT_FALSE(fromWizard);
    // Closing hides the calculator but keeps it loaded, unlike the settings windows, which unload.
    ASSERT_NE(program.Wizard().Calculator(), nullptr);
    EXPECT_FALSE(program.Wizard().Calculator()->isVisible());
}

TEST_F(DialogHostsTest, TheProgramRunsItsWizardModallyBeforeTheSplashWhenTheSettingsFileIsMissing) {
    ProgramDialogs program;
    MsgBoxRecorder answers(YesToLeavingTheWizard);
    bool modal = false;
    int16_t setUpLog = -1;
    bool splashUp = true;
    // Set up before Main(), which does not return while the modal wizard is open. No ini file is
    // written in this test, and that is what brings the wizard up.
    WhenShown<frmWizard>([&](frmWizard& wizard) {
        modal = wizard.isModal();
        setUpLog = wizard.SetupLogNumber();
        // Asked while the wizard is open, because the order of the two windows can be seen at no
        // later moment.
        splashUp = frmSplash::Loaded() != nullptr;
        wizard.cmdCancel_Click();
    });
    Main();
    EXPECT_TRUE(modal);
    // 0 stands for the set-up of the whole program and not of one log.
    EXPECT_EQ(setUpLog, 0);
    EXPECT_FALSE(splashUp);
    // Leaving the wizard does not end the start: the main window still loads and shows.
    ASSERT_NE(LoadedMainWindow(), nullptr);
    EXPECT_TRUE(LoadedMainWindow()->isVisible());
    EXPECT_FALSE(ErrorShown("there is no set-up wizard"));
}

}  // namespace
}  // namespace corvane::test
