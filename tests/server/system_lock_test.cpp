// The main window's system lock: the lock command and its menu entries, the unlock password, the
// automatic lock after idleness, the monitor's check box and the status-bar panels.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include "logengine/clsLog.h"
#include "platform/clock.h"
#include "settings/SystemPasswords.h"
#include "settings/frmPassword.h"
#include "tests/server/startuptest.h"

namespace corvane::test {
namespace {

// The entries that lock with the system, and those that stay available.
const char* const kLockingEntries[] = {"mnuFileAddLog", "mnuFileRemoveLogs", "mnuFileViewRemote",
                                       "mnuFileDABLog", "mnuFileDirectory",  "mnuExit"};
const char* const kFreeEntries[] = {"mnuFileViewErrorLog", "mnuFileSysLock", "mnuWindowCascade"};

class SystemLockTest : public StartupTest {
  protected:
    SystemLockTest() : main(LoadMain()) {}

    QAction* Entry(const char* name) { return main.findChild<QAction*>(QString::fromLatin1(name)); }
    QMenu* Menu(const char* name) { return main.findChild<QMenu*>(QString::fromLatin1(name)); }
    std::string LockCaption() { return Entry("mnuFileSysLock")->text().toStdString(); }
    std::string LockPanel() { return main.findChild<QLabel*>("stbPanel1")->text().toStdString(); }
    // Answers the password dialog, once it is shown inside the unlock's wait. An answer that
    // did not come by the end of the test is dropped with `pendingAnswers`.
    void AnswerPasswordWith(const std::string& typed, const char* button) {
        answered = false;
        QTimer::singleShot(0, &pendingAnswers, [this, typed, button] {
            answered = true;
            auto* dialog = main.findChild<frmPassword*>();
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(dialog->isVisible());
            dialog->findChild<QLineEdit*>("txtInput")->setText(QString::fromStdString(typed));
            dialog->findChild<QPushButton*>(button)->click();
        });
    }
    void ExpectLocked(bool locked) {
        EXPECT_EQ(main.SystemLocked, locked);
        EXPECT_EQ(LockCaption(), locked ? "Unlock &System" : "Lock &System");
        EXPECT_EQ(LockPanel(), locked ? "System Locked" : "System Unlocked");
        EXPECT_EQ(main.tmrAutolock.isActive(), !locked);
        for (const char* name : kLockingEntries) {
            // A hidden entry also reads as disabled.
            if (Entry(name)->isVisible()) {
                EXPECT_EQ(Entry(name)->isEnabled(), !locked) << name;
            }
        }
        EXPECT_EQ(Menu("mnuSettings")->menuAction()->isEnabled(), !locked);
        EXPECT_EQ(Menu("mnuHelp")->menuAction()->isEnabled(), !locked);
        for (const char* name : kFreeEntries) {
            EXPECT_TRUE(Entry(name)->isEnabled()) << name;
        }
        // The Window menu is not locked; simple mode hides it (a hidden menu reads as disabled).
        const QAction* window = Menu("mnuWindow")->menuAction();
        EXPECT_TRUE(window->isEnabled() || !window->isVisible());
        EXPECT_EQ(main.GetLog(1)->LogLocked(), locked);
    }

    platform::TestClock clock{40000, 3600.0};
    frmHalvard& main;
    bool answered = false;
    QObject pendingAnswers;
};

TEST_F(SystemLockTest, WithoutPasswordLocksAndUnlocksAtOnce) {
    main.setbAllowRemoteAccess(true);
    EXPECT_EQ(LockCaption(), "Lock &System");
    EXPECT_EQ(LockPanel(), "System Unlocked");
    Entry("mnuFileSysLock")->trigger();
    ExpectLocked(true);
    main.mnuFileSysLock_Click();
    ExpectLocked(false);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(main.findChild<frmPassword*>(), nullptr);
}

TEST_F(SystemLockTest, UnlockAsksForTheStoredPassword) {
    ASSERT_TRUE(StoreLockPassword("Secret"));
    struct Case {
        const char* typed;
        const char* button;
        bool unlocks;
        bool complains;
    };
    const Case cases[] = {
        {"secret", "cmdOK", true, false},      {"SeCrEt", "cmdOK", true, false},
        {"wrong", "cmdOK", false, true},       {"", "cmdOK", false, true},
        {"Secret", "cmdCancel", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + c.button);
        boxes.clear();
        if (!main.SystemLocked) {
            main.mnuFileSysLock_Click();
        }
        ASSERT_TRUE(main.SystemLocked);
        AnswerPasswordWith(c.typed, c.button);
        main.mnuFileSysLock_Click();
        ASSERT_TRUE(answered) << "the unlock did not wait for the password dialog";
        ExpectLocked(!c.unlocks);
        ASSERT_EQ(boxes.boxes().size(), c.complains ? 1u : 0u);
        if (c.complains) {
            EXPECT_EQ(boxes.boxes()[0].prompt, "Invalid password!");
            EXPECT_EQ(boxes.boxes()[0].style, mb::Exclamation);
            // Kept hidden for the next attempt, without the wrong text.
            auto* dialog = main.findChild<frmPassword*>();
            ASSERT_NE(dialog, nullptr);
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_TRUE(dialog->Input().empty());
        } else {
            EXPECT_EQ(main.findChild<frmPassword*>(), nullptr);
        }
    }
}

TEST_F(SystemLockTest, AutoLockAfterTheIdlePeriod) {
    main.setiLockOutPeriod(5);
    main.NoteOperatorActivity();
    clock.Advance(300);
    main.tmrAutolock_Timer();
    EXPECT_FALSE(main.SystemLocked) << "exactly the period is not yet idle enough";

    // Opening the File menu counts as activity and postpones the lock.
    clock.Advance(200);
    emit Menu("mnuFile")->aboutToShow();
    clock.Advance(200);
    main.tmrAutolock_Timer();
    EXPECT_FALSE(main.SystemLocked);

    clock.Advance(101);
    main.tmrAutolock_Timer();
    ExpectLocked(true);
}

TEST_F(SystemLockTest, AutoLockCountsAcrossMidnightAndIsOffForZero) {
    main.setiLockOutPeriod(1);
    clock.Set(40000, 86400 - 30);
    main.NoteOperatorActivity();
    clock.Set(40001, 31);
    main.tmrAutolock_Timer();
    EXPECT_TRUE(main.SystemLocked);
    main.mnuFileSysLock_Click();

    main.setiLockOutPeriod(0);
    clock.Advance(86400.0 * 3);
    main.tmrAutolock_Timer();
    EXPECT_FALSE(main.SystemLocked);
}

TEST_F(SystemLockTest, LockMonitorGreysAndRestoresTheMonitorBox) {
    QCheckBox* box = main.chkMonitoring();
    for (int device : {1, 0}) {
        SCOPED_TRACE(device);
        main.setbLockMonitor(true);
        main.gldMonitor().setWaveDeviceNumber(device);
        box->setEnabled(true);
        {
            // Checked as while a log recorded (none records here).
            const QSignalBlocker block(box);
            box->setChecked(true);
        }
        main.mnuFileSysLock_Click();
        EXPECT_FALSE(box->isEnabled());
        // The monitor panel's rebuild clears the box of a disabled monitor.
        box->setChecked(false);
        main.mnuFileSysLock_Click();
        EXPECT_EQ(box->isEnabled(), device >= 1);
        // The restored box is kept while the monitor is unusable; a usable monitor with no
        // recording log (none records here) is switched off again as the panel is rebuilt.
        EXPECT_EQ(box->isChecked(), device < 1);
        EXPECT_FALSE(main.Monitoring);
    }
    main.setbLockMonitor(false);
    box->setEnabled(true);
    main.mnuFileSysLock_Click();
    EXPECT_TRUE(box->isEnabled()) << "without LockMonitor the monitor stays usable";
}

TEST_F(SystemLockTest, OnlyTheFirstStatusPanelWorksTheLock) {
    auto click = [](QWidget* widget) {
        QMouseEvent press(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1),
                          widget->mapToGlobal(QPointF(1, 1)), Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
    };
    main.stbInfoBar_PanelClick(2);
    click(main.findChild<QLabel*>("stbPanel2"));
    EXPECT_FALSE(main.SystemLocked);
    click(main.findChild<QLabel*>("stbPanel1"));
    EXPECT_TRUE(main.SystemLocked);
    click(main.findChild<QLabel*>("stbLockPicture"));
    EXPECT_FALSE(main.SystemLocked);
}

}  // namespace
}  // namespace corvane::test
