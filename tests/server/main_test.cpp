// Tests of the entry procedure (the set-up wizard for a missing settings file, showing or
// unloading the main window), the update notice and the auto-logon prompt.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <QApplication>
#include <QDialog>
#include <QWindow>

#include "common/RegistryHelpers.h"
#include "common/frmPrintPreview.h"
#include "logengine/clsLog.h"
#include "server/SettingsDialogs.h"
#include "server/SetupWizard.h"
#include "server/UpdateNotice.h"
#include "tests/server/startuptest.h"

namespace corvane {
namespace {

using test::StartupTest;

// Starts the server through Main() or LoadMain() with a prepared settings file, then checks which
// windows exist, which messages came up and what was stored. Fakes for the wizard and the dialogs
// note their calls instead of opening windows. The fixtures install them in their constructors and
// take them out again in their destructors. A test that starts the server again first calls
// UnloadMainWindow(), so that the next load reads the settings anew.
struct FakeWizard : SetupWizard {
    bool Available() const override { return true; }
    void RunForNewInstallation(QWidget*) override {
        ++runs;
        splashWasUp = frmSplash::Loaded() != nullptr;
    }
    int runs = 0;
    bool splashWasUp = false;
};

class MainTest : public StartupTest {
  protected:
    MainTest() { InstallSetupWizard(&wizard); }
    // Runs before the member `wizard` is destroyed, so the installed pointer never outlives the
    // object it points to.
    ~MainTest() override { InstallSetupWizard(nullptr); }
    FakeWizard wizard;
};

// The run count goes 1, 2, 2: a missing file and an empty one each bring up the wizard, a file
// with content does not.
TEST_F(MainTest, AMissingOrEmptySettingsFileRunsTheWizardFirst) {
    Main();
    EXPECT_EQ(wizard.runs, 1);
    EXPECT_FALSE(wizard.splashWasUp);
    UnloadMainWindow();

    WriteIni("");
    Main();
    EXPECT_EQ(wizard.runs, 2);
    UnloadMainWindow();

    // One byte is enough to count as a settings file, although it holds no section and no key.
    WriteIni("x");
    Main();
    EXPECT_EQ(wizard.runs, 2);
    ASSERT_NE(LoadedMainWindow(), nullptr);
    EXPECT_TRUE(LoadedMainWindow()->isVisible());
}

TEST_F(MainTest, WithoutAWizardTheServerSaysSoAndStarts) {
    InstallSetupWizard(nullptr);
    Main();
    ASSERT_NE(LoadedMainWindow(), nullptr);
    EXPECT_TRUE(ErrorShown("halvard.ini is missing or empty"));
    // No log count was ever stored here, and the window still comes up with one log.
    EXPECT_EQ(MainWindow().GetLogCount(), 1);
    EXPECT_TRUE(MainWindow().isVisible());
}

TEST_F(MainTest, ARefusedSecondInstanceUnloadsTheWindowAndClearsTheQuitFlag) {
    WriteIni("[General]\r\nLogCount=1\r\n" + LogSection(1, 1, true, true));
    // Has to come before Main(), which looks for another instance while it starts.
    StartOtherInstance();
    Main();
    EXPECT_EQ(LoadedMainWindow(), nullptr);
    EXPECT_FALSE(Startup().QuitFlag);
    // An ASSERT, because the next line indexes the first box.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].prompt, "Corvane Server is already running");
}

class UpdateNoticeTest : public StartupTest {
  protected:
    void WriteNotice(time_t modified) {
        test::WriteFile(program.file("Updates.rtf"), "{\\rtf1 New in this version}");
        // The time is set after the write, which would otherwise leave the current time on the
        // file. With fixed times the tests decide which notice is the newer one.
        const struct utimbuf times { modified, modified };
        ASSERT_EQ(::utime(program.file("Updates.rtf").c_str(), &times), 0);
    }
    frmPrintPreview* Notice() {
        return MainWindow().findChild<frmPrintPreview*>("frmPrintPreview");
    }
};

TEST_F(UpdateNoticeTest, StoredTimesReadPartByPart) {
    EXPECT_EQ(ParseUpdateNoticeTime(""), 0);
    // Text without a date reads as 0, whereas a letter inside a date part, as in the year 20x4
    // below, raises an error.
    EXPECT_EQ(ParseUpdateNoticeTime("no date at all"), 0);
    const double at = ParseUpdateNoticeTime("2024-03-05 14:07:09");
    EXPECT_EQ(FormatUpdateNoticeTime(at), "2024-03-05 14:07:09");
    EXPECT_DOUBLE_EQ(ParseUpdateNoticeTime("2024-03-05T14:07:09"), at);
    EXPECT_THROW(ParseUpdateNoticeTime("20x4-03-05 14:07:09"), VBError);
}

TEST_F(UpdateNoticeTest, ANewerNoticeIsShownOnceAndItsTimeStored) {
    WriteNotice(1700000000);
    WriteIni("[General]\r\nLogCount=1\r\n" + LogSection(1, 1, false, false));
    LoadMain();
    ASSERT_NE(Notice(), nullptr);
    EXPECT_TRUE(Notice()->isVisible());
    EXPECT_EQ(Notice()->FileName(), program.file("Updates.rtf"));
    const std::string stored = IniValue("UpdateNotice", "LastOneWas");
    // Both sides go through the same conversion of the file's own time, so the check holds in
    // whatever time zone the test runs.
    EXPECT_EQ(stored, FormatUpdateNoticeTime(FileModifiedSerial(program.file("Updates.rtf"))));

    UnloadMainWindow();
    // The file is unchanged and its time equals the stored one, so it is not newer and no viewer
    // opens.
    LoadMain();
    EXPECT_EQ(Notice(), nullptr);

    // A later notice file is shown again.
    UnloadMainWindow();
    WriteNotice(1700000100);
    LoadMain();
    EXPECT_NE(Notice(), nullptr);
}

TEST_F(UpdateNoticeTest, AnUnreadableStoredTimeIsShownAndTheLoadGoesOn) {
    WriteNotice(1700000000);
    WriteIni("[UpdateNotice]\r\nLastOneWas=2023-1x-14 22:13:20\r\n[General]\r\nLogCount=1\r\n" +
             LogSection(1, 1, true, true));
    frmHalvard& main = LoadMain();
    EXPECT_TRUE(ErrorShown("Type mismatch"));
    // Log 1 is set to start by itself, so its running stream shows that the error did not end the
    // load.
    EXPECT_TRUE(main.GetLog(1)->Stream().Running);
}

struct FakeDialogs : SettingsDialogs {
    void ShowAutoLogonDialog(QWidget* owner, bool modal) override {
        // One entry per call: the size is the number of prompts and each value tells whether that
        // prompt was modal.
        shown.push_back(modal);
        ownerWasMain = owner == LoadedMainWindow();
    }
    std::vector<bool> shown;
    bool ownerWasMain = false;
};

class AutoLogonTest : public StartupTest {
  protected:
    AutoLogonTest() {
        InstallSettingsDialogs(&dialogs);
        SetCommandLine("");
    }
    ~AutoLogonTest() override { InstallSettingsDialogs(nullptr); }
    // The settings file stays between the two steps, so what the first load stored decides how the
    // second one behaves.
    void Reload() {
        UnloadMainWindow();
        LoadMain();
    }
    FakeDialogs dialogs;
};

TEST_F(AutoLogonTest, TheFirstPromptIsModalAndLaterOnesAreNot) {
    WriteIni("[General]\r\nLogCount=1\r\n" + LogSection(1, 1, false, false));
    LoadMain();
    EXPECT_EQ(dialogs.shown, std::vector<bool>{true});
    EXPECT_TRUE(dialogs.ownerWasMain);
    EXPECT_EQ(IniValue("General", "AutoLogonPrompt"), "1");
    Reload();
    // The AutoLogonPrompt=1 stored by the first load makes the second prompt non-modal.
    EXPECT_EQ(dialogs.shown, (std::vector<bool>{true, false}));
}

TEST_F(AutoLogonTest, NoPromptWhenTheSystemLogsOnOrTheSwitchSaysNot) {
    WriteIni("[General]\r\nLogCount=1\r\n" + LogSection(1, 1, false, false));
    SaveRegString(platform::HKEY_LOCAL_MACHINE,
                  "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", "AutoAdminLogon",
                  "1", "");
    LoadMain();
    EXPECT_TRUE(dialogs.shown.empty());
    // Set back to 0 so that in the second half the command line switch alone accounts for the
    // missing prompt.
    SaveRegString(platform::HKEY_LOCAL_MACHINE,
                  "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", "AutoAdminLogon",
                  "0", "");
    SetCommandLine("/IGNOREAUTOLOGON");
    Reload();
    EXPECT_TRUE(dialogs.shown.empty());
    // A prompt that was held back is not counted as given, so the key stays absent.
    EXPECT_EQ(IniValue("General", "AutoLogonPrompt"), "<none>");
}

// The real prompt at a later start, which is not modal: it is shown during the main window's
// load, and the main window shown after the load must not cover it or take its focus.
TEST_F(StartupTest, ALaterAutoLogonPromptStaysInFrontOfTheMainWindowWithTheFocus) {
    SetCommandLine("");
    WriteIni("[General]\r\nAutoLogonPrompt=1\r\nLogCount=1\r\n" + LogSection(1, 1, false, false));
    // Main() and not LoadMain(), because showing the main window after its load is the step that
    // could cover the prompt.
    Main();
    frmHalvard* main = LoadedMainWindow();
    ASSERT_NE(main, nullptr);
    auto* prompt = main->findChild<QDialog*>("frmAutoLogon");
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_FALSE(prompt->isModal());
    // Activation is reported by the window system some time after the request, hence the wait of
    // up to 5 seconds.
    EXPECT_TRUE(test::WaitFor([&] { return QApplication::activeWindow() == prompt; }, 5000))
        << "active: "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName()
                                         : QString("none"))
               .toStdString();
    ASSERT_NE(prompt->windowHandle(), nullptr);
    // The transient parent is what tells the window manager to keep the prompt above the main
    // window.
    EXPECT_EQ(prompt->windowHandle()->transientParent(), main->windowHandle());
    // A window the operator activates afterwards keeps the focus: the prompt took it once.
    main->activateWindow();
    EXPECT_TRUE(test::WaitFor([&] { return QApplication::activeWindow() == main; }, 5000));
}

}  // namespace
}  // namespace corvane
