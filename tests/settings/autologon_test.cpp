// Tests of the automatic logon values, their panel and the start-up dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "common/RegistryHelpers.h"
#include "platform/registry.h"
#include "platform/syscolor.h"
#include "settings/AutoLogon.h"
#include "settings/FieldColours.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

using platform::HKEY_LOCAL_MACHINE;

// Stores one text value under the Winlogon key. Tests call it before they create a dialog, because
// the dialog reads the values as it is built.
void SetWinlogon(const char* name, const std::string& text) {
    SaveRegString(HKEY_LOCAL_MACHINE, kWinlogonKey, name, text, "");
}

std::string Winlogon(const char* name) {
    return GetRegString(HKEY_LOCAL_MACHINE, kWinlogonKey, name, "<none>");
}

// A dialog with the two widgets the tests work on. `dialog` has to stay the first member: members
// are initialised in order of declaration, and the two lookups search the finished dialog. Each
// new fixture loads the stored values afresh, so a test that wants to see what was written creates
// another one.
struct DialogFixture {
    frmAutoLogon dialog;
    QCheckBox* check = dialog.findChild<QCheckBox*>("chkAutomaticLogon");
    QLineEdit* user = dialog.findChild<QLineEdit*>("txtUsername");
};

TEST(AutoLogon, LoadShowsTheStoredStateAndEnablesTheUserName) {
    test::ScopedSettingsFolder settings;
    struct Case {
        const char* value;  // nullptr: no value
        Qt::CheckState state;
    };
    // The text counts by its leading number: "1 yes" and " 1" act as 1, "abc" as 0. Of the
    // numbers, 0 clears the box, 2 greys it, and 7 ticks it just as 1 does.
    const Case cases[] = {
        {nullptr, Qt::Unchecked}, {"0", Qt::Unchecked},        {"1", Qt::Checked},
        {"1 yes", Qt::Checked},   {"2", Qt::PartiallyChecked}, {"7", Qt::Checked},
        {"abc", Qt::Unchecked},   {" 1", Qt::Checked},
    };
    for (const Case& c : cases) {
        // Removed first, so that a row with nullptr finds no value whatever was stored before it.
        DeleteRegValue(HKEY_LOCAL_MACHINE, kWinlogonKey, kAutoAdminLogonValue);
        if (c.value != nullptr) {
            SetWinlogon(kAutoAdminLogonValue, c.value);
        }
        DialogFixture f;
        EXPECT_EQ(f.dialog.windowTitle(), "Windows Automatic Logon");
        EXPECT_EQ(f.check->checkState(), c.state) << (c.value ? c.value : "none");
        // Only a full tick opens the user name. The grey state of "2" leaves it disabled in the
        // button-face colour, like a cleared box.
        const bool usable = c.state == Qt::Checked;
        EXPECT_EQ(f.user->isEnabled(), usable);
        EXPECT_EQ(
            FieldBackground(f.user),
            platform::SysColor(usable ? platform::syscolor::Window : platform::syscolor::BtnFace));
    }
}

TEST(AutoLogon, OKStoresTheStateAndTheTrimmedUserNameAndNeverAPassword) {
    test::ScopedSettingsFolder settings;
    SetWinlogon(kDefaultPasswordValue, "left from before");
    {
        DialogFixture f;
        EXPECT_EQ(f.dialog.findChild<QLineEdit*>("txtPassword"), nullptr);
        f.dialog.show();
        f.check->click();
        EXPECT_TRUE(f.user->isEnabled());
        f.user->setText("  operator  ");
        f.dialog.findChild<QPushButton*>("cmdOK")->click();
        EXPECT_FALSE(f.dialog.isVisible());
    }
    EXPECT_EQ(Winlogon(kAutoAdminLogonValue), "1");
    EXPECT_EQ(Winlogon(kDefaultUserNameValue), "operator");
    EXPECT_EQ(Winlogon(kDefaultPasswordValue), "<none>");
    EXPECT_NE(AutoAdminLogonNumber(), 0);

    {
        DialogFixture f;  // a fresh load reads the name back
        EXPECT_EQ(f.user->text(), "operator");
        f.dialog.show();
        f.check->click();  // cleared: the box keeps its text
        EXPECT_FALSE(f.user->isEnabled());
        EXPECT_EQ(f.user->text(), "operator");
        f.dialog.findChild<QPushButton*>("cmdOK")->click();
    }
    EXPECT_EQ(Winlogon(kAutoAdminLogonValue), "0");  // stored, not removed
    EXPECT_EQ(Winlogon(kDefaultUserNameValue), "operator");
    EXPECT_EQ(AutoAdminLogonNumber(), 0);

    {
        DialogFixture f;
        // Blanks only: trimming leaves nothing, so the "operator" stored by the earlier blocks is
        // removed instead of being replaced by an empty text.
        f.user->setText("   ");
        f.dialog.findChild<QPushButton*>("cmdOK")->click();
    }
    EXPECT_EQ(Winlogon(kDefaultUserNameValue), "<none>");  // empty removes the value

    {
        DialogFixture f;  // closing without OK writes nothing
        f.dialog.show();
        f.check->click();
        f.user->setText("other");
        f.dialog.close();
    }
    // Both values are still those of the blocks before; the tick and "other" went with the closed
    // dialog.
    EXPECT_EQ(Winlogon(kAutoAdminLogonValue), "0");
    EXPECT_EQ(Winlogon(kDefaultUserNameValue), "<none>");
}

TEST(AutoLogon, AGreyStateIsKeptUntilClickedAndThenTicksOrClears) {
    test::ScopedSettingsFolder settings;
    SetWinlogon(kAutoAdminLogonValue, "2");
    DialogFixture f;
    f.dialog.show();
    EXPECT_EQ(f.check->checkState(), Qt::PartiallyChecked);
    // Storing without a click writes the 2 back, so a state the box can only show as grey is not
    // turned into 0 or 1.
    f.dialog.Panel()->Store();
    EXPECT_EQ(Winlogon(kAutoAdminLogonValue), "2");
    // The first click leaves grey for a tick; further clicks alternate between cleared and ticked
    // and do not come back to grey.
    f.check->click();
    EXPECT_EQ(f.check->checkState(), Qt::Checked);
    f.check->click();
    EXPECT_EQ(f.check->checkState(), Qt::Unchecked);
    f.check->click();
    EXPECT_EQ(f.check->checkState(), Qt::Checked);
}

}  // namespace
}  // namespace corvane
