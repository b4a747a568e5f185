// Tests of the stored lock and remote-access passwords, the two password dialogs, the lock
// password flow and the remote access page's rules.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "common/RegistryHelpers.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "platform/syscolor.h"
#include "settings/FieldColours.h"
#include "settings/LockPasswordFlow.h"
#include "settings/OperatorActivity.h"
#include "settings/RemoteAccessPage.h"
#include "settings/SystemPasswords.h"
#include "settings/frmChangePassword.h"
#include "settings/frmPassword.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

using platform::HKEY_LOCAL_MACHINE;

// The fallback text marks a value that is missing, so a test can tell a removed password from one
// stored as empty text.
std::string Stored(const char* value) {
    return GetRegString(HKEY_LOCAL_MACHINE, kProductRegKey, value, "<none>");
}

// The object name goes into the failure message, so a renamed widget can be found from the log.
// EXPECT_NE does not stop the test, and the pointer is returned either way.
template <typename T>
T* Child(QWidget& parent, const char* name) {
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Counts the notifications, so a test can check how many a known number of keys and clicks causes.
class CountingActivity : public OperatorActivity {
  public:
    void NoteOperatorActivity() override { ++count; }
    int count = 0;
};

TEST(SystemPasswords, LockPasswordIsAHashCheckedInAnyCase) {
    test::ScopedSettingsFolder settings;
    EXPECT_FALSE(HasLockPassword());
    EXPECT_TRUE(CheckLockPassword(""));  // no password: only the empty text
    EXPECT_FALSE(CheckLockPassword("x"));

    ASSERT_TRUE(StoreLockPassword("secret7"));
    const std::string stored = Stored(kLockPassValue);
    // Searching backwards from position 0 can only match at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(stored.rfind("$y$", 0), 0u);
    // Both spellings are searched for, because a password that matches in any case could also have
    // been stored in folded form.
    EXPECT_EQ(stored.find("SECRET"), std::string::npos);
    EXPECT_EQ(stored.find("secret"), std::string::npos);
    // Only the letter case may differ. "secret" lacks the last character and "secret7 " has a
    // blank too many, so neither a shortened nor a padded text may pass.
    const std::pair<const char*, bool> attempts[] = {{"secret7", true}, {"SECRET7", true},
                                                     {"SeCrEt7", true}, {"secret", false},
                                                     {"", false},       {"secret7 ", false}};
    for (const auto& [text, ok] : attempts) {
        EXPECT_EQ(CheckLockPassword(text), ok) << text;
    }

    ASSERT_TRUE(StoreLockPassword(""));
    EXPECT_EQ(Stored(kLockPassValue), "<none>");  // removed, not stored empty
    EXPECT_TRUE(CheckLockPassword(""));
}

TEST(SystemPasswords, RemotePasswordKeepsCaseAndAValueOfAnotherFormNeverMatches) {
    test::ScopedSettingsFolder settings;
    ASSERT_TRUE(StoreRemotePassword("Remote Pw"));
    EXPECT_TRUE(HasRemotePassword());
    // The blank inside belongs to the password, and unlike the lock password the letter case
    // counts.
    EXPECT_TRUE(CheckRemotePassword("Remote Pw"));
    EXPECT_FALSE(CheckRemotePassword("REMOTE PW"));
    EXPECT_EQ(Stored(kRemotePasswordValue).find("Remote"), std::string::npos);

    // A reversible value left by an older installation is not accepted as a password.
    SaveRegString(HKEY_LOCAL_MACHINE, kProductRegKey, kLockPassValue, "ABC", "");
    // A value that is present counts as a password even when nothing can match it. The empty text,
    // which passes when no value is stored, is therefore refused here, and an unreadable value
    // does not open the lock.
    EXPECT_TRUE(HasLockPassword());
    EXPECT_FALSE(CheckLockPassword("ABC"));
    EXPECT_FALSE(CheckLockPassword(""));
}

TEST(SystemPasswords, RemoteUseLockHasOneDefaultForReadingAndWriting) {
    test::ScopedSettingsFolder settings;
    EXPECT_TRUE(RemoteUseLock());
    SetRemoteUseLock(false);
    EXPECT_FALSE(RemoteUseLock());
    // 99 is neither of the two states, so it shows whether a value is really stored: 0 means that
    // "false" was written.
    EXPECT_EQ(GetRegDWord(HKEY_LOCAL_MACHINE, kProductRegKey, kRemoteUseLockValue, 99), 0);
    SetRemoteUseLock(true);
    EXPECT_TRUE(RemoteUseLock());
    // Getting the fallback back means that "true" leaves no value behind. It is the default, and a
    // missing value already reads as true.
    EXPECT_EQ(GetRegDWord(HKEY_LOCAL_MACHINE, kProductRegKey, kRemoteUseLockValue, 99), 99);
}

// An answer of 0 means that the key is dropped. The keep-case switch changes only the case of
// letters that pass: 'a' becomes 'A' without it and stays 'a' with it, while a full stop or an
// accented capital is dropped even with it.
TEST(ChangePassword, KeyFilterPassesLettersDigitsAndBackspaceOnly) {
    struct Case {
        char32_t key;
        bool keepCase;
        char32_t out;
    };
    const Case cases[] = {
        {U'a', false, U'A'}, {U'a', true, U'a'}, {U'Z', false, U'Z'}, {U'7', false, U'7'},
        {8, false, 8},       {U' ', false, 0},   {U'.', true, 0},     {U'-', false, 0},
        {0xE9, false, 0},    {0xC9, true, 0},    {U'*', false, 0},    {13, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilterPasswordKey(c.key, c.keepCase), c.out) << static_cast<uint32_t>(c.key);
    }
}

TEST(ChangePassword, TypedTextIsFilteredUpperCasedAndLimited) {
    frmChangePassword dialog;
    dialog.show();
    auto* box = Child<QLineEdit>(dialog, "txtNewPassword");
    // The blank, the full stop and the hyphen are dropped one by one while the keys around them
    // still arrive, which leaves ABCD1.
    QTest::keyClicks(box, "ab c.d-1");
    EXPECT_EQ(box->text(), "ABCD1");
    box->clear();
    // Fifteen letters are typed and the first twelve stay, so the limit drops the end of the text
    // and not its beginning.
    QTest::keyClicks(box, "abcdefghijklmno");
    EXPECT_EQ(box->text(), "ABCDEFGHIJKL");  // a thirteenth character is refused
    box->clear();
    // An insert is judged as a whole. The one accented letter refuses all of it, so the box stays
    // empty and does not keep CAF.
    box->insert(QString::fromUtf8("caf\xC3\xA9"));  // a paste with a character that is dropped
    EXPECT_EQ(box->text(), "");
    box->insert(QStringLiteral("pasted1"));
    EXPECT_EQ(box->text(), "PASTED1");

    // The switch is set while the dialog is already open, so it has to be read at each key and not
    // just once when the dialog is built.
    dialog.bKeepCase = true;
    box->clear();
    QTest::keyClicks(box, "aB c");
    EXPECT_EQ(box->text(), "aBc");
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), "aB");
}

// The dialog must stay the first member: members are initialised in the order of declaration, and
// the pointers after it are looked up in it. They point to widgets the dialog owns and are valid
// only as long as it lives.
struct ChangeFixture {
    frmChangePassword dialog;
    QLineEdit* oldBox = dialog.findChild<QLineEdit*>("txtOldPassword");
    QLineEdit* newBox = dialog.findChild<QLineEdit*>("txtNewPassword");
    QLineEdit* confirmBox = dialog.findChild<QLineEdit*>("txtReNewPassword");
    QPushButton* ok = dialog.findChild<QPushButton*>("OKB");

    // Replaces the text of all three boxes, so nothing from an earlier attempt is left in a later
    // one.
    void Type(const char* old, const char* now, const char* confirm) {
        oldBox->setText(QString::fromLatin1(old));
        newBox->setText(QString::fromLatin1(now));
        confirmBox->setText(QString::fromLatin1(confirm));
    }
};

TEST(ChangePassword, ChecksOldThenConfirmationAndAnswersTheTrimmedNewPassword) {
    ChangeFixture f;
    f.dialog.setOriginalPassword("OLD1");
    f.dialog.show();
    EXPECT_TRUE(f.dialog.findChild<QLabel*>("txtOriginalPassword")->isHidden());

    MsgBoxRecorder boxes;
    // The new password and its confirmation agree, so only the check of the old password can
    // refuse this attempt.
    f.Type("OLD2", "NEW1", "NEW1");
    f.ok->click();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].prompt, "Old Password entered incorrectly");
    EXPECT_EQ(boxes.boxes()[0].style, mb::Exclamation | mb::OKOnly);
    EXPECT_TRUE(f.dialog.isVisible());
    // The joined text is empty only if each of the three boxes is, so one comparison covers them
    // all.
    EXPECT_EQ(f.oldBox->text() + f.newBox->text() + f.confirmBox->text(), "");

    // Forgets the first message, so that the count of one below belongs to the next click alone.
    boxes.clear();
    f.Type("OLD1", "NEW1", "NEW2");
    f.ok->click();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].prompt,
              "The new and confirmed passwords do not match. Please type them again");
    EXPECT_EQ(f.oldBox->text(), "OLD1");  // only the new and confirmation boxes are emptied
    EXPECT_EQ(f.newBox->text() + f.confirmBox->text(), "");
    EXPECT_TRUE(f.dialog.isVisible());

    f.Type("OLD1", "NEW1", "NEW1");
    f.ok->click();
    EXPECT_FALSE(f.dialog.isVisible());
    // The dialog hands its result back through Tag: the new password after OK, and a star when it
    // was cancelled.
    EXPECT_EQ(f.dialog.Tag(), "NEW1");

    // Shown again: empty boxes, so nothing typed before can be submitted.
    f.dialog.show();
    EXPECT_EQ(f.oldBox->text() + f.newBox->text() + f.confirmBox->text(), "");
}

TEST(ChangePassword, EmptyPasswordsAndCancelAnswers) {
    ChangeFixture f;
    // An empty original stands for having no password yet, so an empty old box is the right answer
    // to it.
    f.dialog.setOriginalPassword("");
    f.dialog.show();
    f.ok->click();  // all empty: accepted, an empty new password
    EXPECT_FALSE(f.dialog.isVisible());
    EXPECT_EQ(f.dialog.Tag(), "");

    f.dialog.show();
    f.dialog.findChild<QPushButton*>("Cancel")->click();
    // A star cannot be confused with a typed password, because the key filter drops that
    // character.
    EXPECT_EQ(f.dialog.Tag(), "*");

    // Overwrites the star left by Cancel, so the star found after closing must have been set by
    // the close itself.
    f.dialog.setTag("KEEP");
    f.dialog.show();
    f.dialog.close();  // the close box
    EXPECT_FALSE(f.dialog.isVisible());
    EXPECT_EQ(f.dialog.Tag(), "*");

    // Without keep-case a stored password with small letters can never be matched.
    MsgBoxRecorder boxes;
    // The typed keys arrive as ABC, and the comparison with the original is exact, so abc is
    // refused with one message and the dialog stays open.
    f.dialog.setOriginalPassword("abc");
    f.dialog.show();
    QTest::keyClicks(f.oldBox, "abc");
    f.ok->click();
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(f.dialog.isVisible());
}

TEST(PasswordDialog, AnswersWithTheTextAsTypedAndNotesActivity) {
    CountingActivity activity;
    frmPassword dialog(nullptr, &activity);
    EXPECT_EQ(dialog.windowTitle(), "Enter Password");
    dialog.show();
    auto* input = Child<QLineEdit>(dialog, "txtInput");
    EXPECT_EQ(input->echoMode(), QLineEdit::Password);
    QTest::keyClicks(input, "MiXed 1");
    // One notification for each of the seven characters, the blank included. The click on OK below
    // adds the eighth.
    EXPECT_EQ(activity.count, 7);
    Child<QPushButton>(dialog, "cmdOK")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.Tag(), "OK");
    // This dialog filters nothing: small letters, capitals and the blank come back as typed, and
    // it is left to the caller to compare them.
    EXPECT_EQ(dialog.Input(), "MiXed 1");
    EXPECT_EQ(activity.count, 8);

    // Tag still says OK from the first round, so closing has to replace it, or a caller would take
    // the cancelled dialog for an accepted one.
    dialog.show();
    dialog.close();
    EXPECT_EQ(dialog.Tag(), "Cancel");
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.Tag(), "Cancel");
    EXPECT_FALSE(dialog.isVisible());
}

// Answers the flow's dialog from inside its wait.
void AnswerLater(LockPasswordFlow& flow, const char* old, const char* now, const char* confirm,
                 bool cancel = false) {
    // A timer of zero fires as soon as events are processed, which happens while Run waits for its
    // dialog. The answer must therefore be queued before Run is called, and the flow, captured by
    // reference, must still exist when it fires.
    QTimer::singleShot(0, [&flow, old, now, confirm, cancel] {
        frmChangePassword* dialog = flow.Dialog();
        ASSERT_NE(dialog, nullptr);
        // Closing comes before any box is filled, so the texts passed along with a cancel have no
        // effect.
        if (cancel) {
            dialog->close();
            return;
        }
        dialog->findChild<QLineEdit*>("txtOldPassword")->setText(QString::fromLatin1(old));
        dialog->findChild<QLineEdit*>("txtNewPassword")->setText(QString::fromLatin1(now));
        dialog->findChild<QLineEdit*>("txtReNewPassword")->setText(QString::fromLatin1(confirm));
        dialog->findChild<QPushButton*>("OKB")->click();
    });
}

TEST(LockPasswordFlow, SetsChangesAndRemovesTheLockPassword) {
    test::ScopedSettingsFolder settings;
    QWidget options;
    LockPasswordFlow flow(&options);

    AnswerLater(flow, "", "first1", "first1");  // no password yet: the old one is empty
    ASSERT_TRUE(flow.Run());
    // The dialog exists only during a run. Afterwards the flow gives null and not a pointer to a
    // finished dialog.
    EXPECT_EQ(flow.Dialog(), nullptr);
    EXPECT_TRUE(CheckLockPassword("FIRST1"));
    EXPECT_TRUE(CheckLockPassword("first1"));

    // The raw stored text is kept for comparison, so the runs below must leave the value itself
    // untouched and not just a password that still matches.
    const std::string before = Stored(kLockPassValue);
    AnswerLater(flow, "", "x", "x", /*cancel=*/true);
    flow.Run();
    EXPECT_EQ(Stored(kLockPassValue), before);

    {
        MsgBoxRecorder boxes;  // the wrong old password keeps the dialog open
        // AnswerLater does not fit here: after the refused OK the dialog is still open, and it has
        // to be closed explicitly for Run to return.
        QTimer::singleShot(0, [&] {
            frmChangePassword* dialog = flow.Dialog();
            dialog->findChild<QLineEdit*>("txtOldPassword")->setText("WRONG");
            dialog->findChild<QPushButton*>("OKB")->click();
            EXPECT_TRUE(dialog->isVisible());
            dialog->close();
        });
        flow.Run();
        EXPECT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(Stored(kLockPassValue), before);
    }

    AnswerLater(flow, "first1", "", "");  // a blank new password removes it
    flow.Run();
    EXPECT_EQ(Stored(kLockPassValue), "<none>");
}

TEST(LockPasswordFlow, ASecondRunWhileOpenIsRefusedAndALostWindowStoresNothing) {
    test::ScopedSettingsFolder settings;
    // Both objects are on the heap because the timer function deletes them in the middle of the
    // run.
    auto* options = new QWidget;
    auto* flow = new LockPasswordFlow(options);
    // Starts as true, so the false checked at the end can only come from the inner call to Run.
    bool second = true;
    QTimer::singleShot(0, [&] {
        // This runs inside the wait of the outer Run, so the flow already has a dialog open. The
        // inner call must return at once and not open or wait for another one.
        second = flow->Run();
        // The options window goes away while its dialog is still open.
        frmChangePassword* dialog = flow->Dialog();
        dialog->findChild<QLineEdit*>("txtNewPassword")->setText("ZZZ");
        dialog->findChild<QLineEdit*>("txtReNewPassword")->setText("ZZZ");
        // The outer Run is still on the call stack here. When its wait ends the object is gone, so
        // from then on it may not touch a member or store the ZZZ typed above.
        delete flow;
        delete options;
    });
    flow->Run();
    EXPECT_FALSE(second);
    EXPECT_FALSE(HasLockPassword());
}

// As in ChangeFixture, the page comes first because the pointers are looked up in it and belong to
// it.
struct RemoteFixture {
    RemoteAccessPage page;
    QCheckBox* allow = page.findChild<QCheckBox*>("chkAllowRemote");
    QRadioButton* useLock = page.findChild<QRadioButton*>("optUseLockPassword");
    QRadioButton* useOwn = page.findChild<QRadioButton*>("optUseRemotePassword");
    QLineEdit* pass = page.findChild<QLineEdit*>("txtRemotePass");
    QLineEdit* confirm = page.findChild<QLineEdit*>("txtRemoteConfirm");
    QLabel* passLabel = page.findChild<QLabel*>("lblRemotePass");
    QLabel* confirmLabel = page.findChild<QLabel*>("lblRemoteConfirm");
};

TEST(RemoteAccessPage, EnablingFollowsTheCheckBoxAndTheSelectedOption) {
    test::ScopedSettingsFolder settings;
    RemoteFixture f;
    f.page.show();
    const uint32_t face = platform::SysColor(platform::syscolor::BtnFace);
    const uint32_t window = platform::SysColor(platform::syscolor::Window);
    const uint32_t shadow = platform::SysColor(platform::syscolor::BtnShadow);
    const uint32_t text = platform::SysColor(platform::syscolor::BtnText);
    struct Case {
        bool allow;
        bool own;
        bool optionsEnabled;
        bool boxesEnabled;
    };
    // The two options follow the check box alone, while the boxes need both the check box and the
    // remote password option. In the second row that option is selected but remote access is off,
    // so everything stays disabled.
    const Case cases[] = {
        {false, false, false, false},
        {false, true, false, false},
        {true, false, true, false},
        {true, true, true, true},
    };
    for (const Case& c : cases) {
        (c.own ? f.useOwn : f.useLock)->setChecked(true);
        f.allow->setChecked(c.allow);
        // Setting a button's state from code does not emit clicked, so the handler is called
        // directly.
        f.page.chkAllowRemote_Click();
        EXPECT_EQ(f.useLock->isEnabled(), c.optionsEnabled);
        EXPECT_EQ(f.useOwn->isEnabled(), c.optionsEnabled);
        for (QLineEdit* box : {f.pass, f.confirm}) {
            EXPECT_EQ(box->isEnabled(), c.boxesEnabled) << c.allow << c.own;
            EXPECT_EQ(FieldBackground(box), c.boxesEnabled ? window : face);
        }
        for (QLabel* label : {f.passLabel, f.confirmLabel}) {
            EXPECT_EQ(FieldTextColour(label), c.boxesEnabled ? text : shadow);
        }
    }
    // Clicking the options while allowed switches the boxes.
    f.allow->setChecked(true);
    f.page.chkAllowRemote_Click();
    // click() does emit clicked, so from here on the page's own connections do the work and no
    // handler is called by hand.
    f.useOwn->click();
    EXPECT_TRUE(f.pass->isEnabled());
    f.useLock->click();
    EXPECT_FALSE(f.pass->isEnabled());
}

TEST(RemoteAccessPage, AStoredPasswordShowsAPlaceholderAndStaysUnlessRetyped) {
    test::ScopedSettingsFolder settings;
    {
        RemoteFixture f;
        f.page.Load(true);
        EXPECT_TRUE(f.useLock->isChecked());  // a missing RemoteUseLock: the lock password
        EXPECT_EQ(f.pass->text(), "");
        // With nothing stored the answer is an empty password and not "no value", which is kept
        // for leaving a stored password alone.
        EXPECT_EQ(f.page.NewPassword(), std::optional<std::string>(""));
    }
    StoreRemotePassword("Secret");
    SetRemoteUseLock(false);
    RemoteFixture f;
    f.page.Load(false);
    EXPECT_FALSE(f.allow->isChecked());
    EXPECT_TRUE(f.useOwn->isChecked());
    // The boxes show that a password exists without containing it. The same placeholder in both
    // also makes them agree as long as nobody types.
    EXPECT_EQ(f.pass->text(), RemoteAccessPage::Placeholder());
    EXPECT_EQ(f.confirm->text(), RemoteAccessPage::Placeholder());
    EXPECT_EQ(f.pass->text().indexOf("Secret"), -1);
    EXPECT_TRUE(f.page.PasswordsAgree());
    // Untouched placeholders mean no new password, so the caller can keep the stored one and never
    // saves the placeholder text as a password.
    EXPECT_EQ(f.page.NewPassword(), std::nullopt);

    // The confirmation still holds the placeholder, so retyping just one box counts as a mismatch.
    f.pass->setText("new");
    EXPECT_FALSE(f.page.PasswordsAgree());
    f.confirm->setText("NEW");  // differing only in letter case
    EXPECT_FALSE(f.page.PasswordsAgree());
    f.confirm->setText("new");
    EXPECT_TRUE(f.page.PasswordsAgree());
    EXPECT_EQ(f.page.NewPassword(), std::optional<std::string>("new"));
}

}  // namespace
}  // namespace corvane
