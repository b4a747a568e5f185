// Tests of the main window's settings properties on a loaded main window: their stored keys,
// menu entries and windows, and the remote-access password kept as a hash.
#include <gtest/gtest.h>

#include <QAction>

#include "common/RegistryHelpers.h"
#include "logengine/clsLog.h"
#include "platform/registry.h"
#include "server/ServerAccessWindows.h"
#include "settings/SystemPasswords.h"
#include "tests/server/startuptest.h"

namespace corvane {
namespace {

class MainSettingsTest : public test::StartupTest {
  protected:
    frmHalvard& LoadTwoLogs() {
        WriteIni("[General]\r\nLogCount=2\r\n" + LogSection(1, 1, false, false) +
                 LogSection(2, 1, false, false));
        return LoadMain();
    }
    std::string StoredRemotePassword() const {
        return GetRegString(platform::HKEY_LOCAL_MACHINE, kProductRegKey, "RemotePassword",
                            "<none>");
    }
};

TEST_F(MainSettingsTest, DabMenuEntryFollowsTheLogsAndALogGainingDabSwitchesDlsLoggingOn) {
    frmHalvard& main = LoadTwoLogs();
    ASSERT_FALSE(main.DABLoggingOn);
    ASSERT_FALSE(main.mnuFileDABLog()->isVisible());

    // The log's own setter raises the change that reaches the main window through its window.
    main.GetLog(2)->setDABEnabled(true);
    EXPECT_TRUE(main.mnuFileDABLog()->isVisible());
    EXPECT_TRUE(main.DABLoggingOn);

    main.GetLog(2)->setDABEnabled(false);
    EXPECT_FALSE(main.mnuFileDABLog()->isVisible());
    // Texts that are still passed on keep being filed.
    EXPECT_TRUE(main.DABLoggingOn);
}

TEST_F(MainSettingsTest, RemoteAccessLoadsItsWindowOnceAndKeepsTheSeparatorForDab) {
    frmHalvard& main = LoadTwoLogs();
    ASSERT_EQ(main.AccessWindows().RemoteAccess(), nullptr);

    main.setbAllowRemoteAccess(true);
    frmRemoteAccess* window = main.AccessWindows().RemoteAccess();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(main.mnuFileViewRemote()->isVisible());
    EXPECT_TRUE(main.mnuDirectorySep()->isVisible());
    EXPECT_EQ(IniValue("General", "AllowRemoteAccess"), "1");

    // An equal value loads nothing and writes nothing.
    platform::DeletePrivateProfileKey("General", "AllowRemoteAccess", "halvard.ini");
    main.setbAllowRemoteAccess(true);
    EXPECT_EQ(main.AccessWindows().RemoteAccess(), window);
    EXPECT_EQ(IniValue("General", "AllowRemoteAccess"), "<none>");

    struct Case {
        bool dabLoggingOn;
        bool separatorShown;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        main.setbAllowRemoteAccess(true);
        main.DABLoggingOn = c.dabLoggingOn;
        main.setbAllowRemoteAccess(false);
        EXPECT_EQ(main.AccessWindows().RemoteAccess(), nullptr);
        EXPECT_FALSE(main.mnuFileViewRemote()->isVisible());
        EXPECT_EQ(main.mnuDirectorySep()->isVisible(), c.separatorShown) << c.dabLoggingOn;
        EXPECT_EQ(IniValue("General", "AllowRemoteAccess"), "0");
    }
}

TEST_F(MainSettingsTest, RemotePasswordIsStoredAsAHashThatTheRemoteLogInChecks) {
    frmHalvard& main = MainWindow();
    EXPECT_FALSE(main.sRemotePasswordStored());

    main.setsRemotePassword("Remote Pw");
    const std::string stored = StoredRemotePassword();
    EXPECT_EQ(stored.find("Remote"), std::string::npos);
    EXPECT_NE(stored, "<none>");
    EXPECT_TRUE(main.sRemotePasswordStored());
    EXPECT_TRUE(CheckRemotePassword("Remote Pw"));
    EXPECT_FALSE(CheckRemotePassword("remote pw"));

    // Every write stores, even of the same password (a fresh salt).
    main.setsRemotePassword("Remote Pw");
    EXPECT_NE(StoredRemotePassword(), stored);
    EXPECT_TRUE(CheckRemotePassword("Remote Pw"));

    main.setsRemotePassword("");
    EXPECT_EQ(StoredRemotePassword(), "<none>");
    EXPECT_FALSE(main.sRemotePasswordStored());
}

TEST_F(MainSettingsTest, StartValuesWriteNothingAndChangesWriteTheirKeys) {
    // A new window holds false and 0: the start-up's writes of such file values store nothing.
    frmHalvard& main = MainWindow();
    main.setiLockOutPeriod(0);
    main.setbLockMonitor(false);
    main.setbAllowRemoteAccess(false);
    for (const char* key : {"LockOutPeriod", "LockMonitor", "AllowRemoteAccess"}) {
        EXPECT_EQ(IniValue("General", key), "<none>") << key;
    }
    main.setiLockOutPeriod(12);
    main.setbLockMonitor(true);
    EXPECT_EQ(main.iLockOutPeriod(), 12);
    EXPECT_TRUE(main.bLockMonitor());
    EXPECT_EQ(IniValue("General", "LockOutPeriod"), "12");
    EXPECT_EQ(IniValue("General", "LockMonitor"), "1");
}

}  // namespace
}  // namespace corvane
