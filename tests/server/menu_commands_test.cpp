// The main window's menu commands: autostart, the directory file editor, the window arrangements,
// the support file, the update notice, the about box, and the heartbeat pulse without a line.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <functional>

#include "common/RegistryHelpers.h"
#include "common/frmPrintPreview.h"
#include "logengine/clsLog.h"
#include "server/frmLogControl.h"
#include "settings/DirectoryTables.h"
#include "settings/frmDirectoryManagement.h"
#include "support/frmSupportFile.h"
#include "tests/server/startuptest.h"

namespace corvane::test {
namespace {

// Runs `inside` once the command that follows waits in an event loop of its own (a dialog's or
// a wait for a window); when it never ran it goes with this object, so declare it after what it
// uses.
class WhenShown {
  public:
    // The timer fires on each pass of the event loop, but loopLevel() counts only loops entered
    // through exec(). A timeout served by processEvents() at level 0 is therefore passed over, and
    // the timer tries again until the command blocks in its own loop.
    explicit WhenShown(std::function<void()> inside) : inside_(std::move(inside)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // Events served while a window is being shown are not the wait yet.
            if (QThread::currentThread()->loopLevel() > 0) {
                // Stopped first, because `inside_` may serve events itself and would then be
                // entered a second time.
                timer_.stop();
                inside_();
            }
        });
        timer_.start();
    }

  private:
    std::function<void()> inside_;
    // The connection belongs to this timer and ends with it, so no timeout can reach `inside_`
    // after the object is gone.
    QTimer timer_;
};

class MenuCommandsTest : public StartupTest {
  protected:
    // `count` logs of the full window mode, each enabled as `enabled` says (log n at n - 1).
    frmHalvard& LoadLogs(int count, const std::function<bool(int)>& enabled = {},
                         const std::string& general = {}) {
        // `general` comes last before the log sections and may therefore open a section of its
        // own, as the [DirManage] cases do.
        std::string ini =
            "[General]\r\nSimpleMDI=0\r\nLogCount=" + std::to_string(count) + "\r\n" + general;
        for (int n = 1; n <= count; ++n) {
            // An empty `enabled` leaves the logs disabled. It is tested before the call because
            // calling an empty std::function throws.
            ini += LogSection(n, 0, enabled && enabled(n), false);
        }
        WriteIni(ini);
        return LoadMain();
    }
    void Trigger(frmHalvard& main, const char* entry) {
        // Going through the menu entry also tests that the entry is connected to its handler.
        QAction* action = main.findChild<QAction*>(QString::fromLatin1(entry));
        ASSERT_NE(action, nullptr) << entry;
        action->trigger();
    }
    static frmDirectoryManagement* OpenEditor() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* editor = dynamic_cast<frmDirectoryManagement*>(window);
                editor != nullptr && editor->isVisible()) {
                return editor;
            }
        }
        return nullptr;
    }
};

// Without a stored LastDir the command takes default.dir from the folder above the first enabled
// log's own folder. With no enabled log the key stays absent, and a stored value is left as it is.
TEST_F(MenuCommandsTest, DirectoryManagementSetsLastDirFromTheFirstEnabledLog) {
    struct Case {
        bool firstEnabled;
        bool secondEnabled;
        const char* stored;  // LastDir before, nullptr for none
        std::string expected;
    };
    const std::string beside = logs.file("default.dir");
    const Case cases[] = {
        {false, true, nullptr, beside},
        {true, true, nullptr, "/other/parent/default.dir"},
        {false, false, nullptr, "<none>"},
        {false, true, "/elsewhere/clients.dir", "/elsewhere/clients.dir"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::string general;
        if (c.stored != nullptr) {
            general = "[DirManage]\r\nLastDir=" + std::string(c.stored) + "\r\n";
        }
        frmHalvard& main = LoadLogs(
            2, [&](int n) { return n == 1 ? c.firstEnabled : c.secondEnabled; }, general);
        // Log 1 in another parent folder: only the first enabled log counts.
        if (c.firstEnabled) {
            // The last part of the path is dropped: /other/parent/Logger1 leads to
            // /other/parent/default.dir.
            main.GetLog(1)->Stream().setlogPath("/other/parent/Logger1");
        }
        std::string seenLastDir;
        bool editorOpen = false;
        WhenShown closer([&] {
            // Read while the editor is still open, so this is the value set before it was shown
            // and not one left by closing it.
            seenLastDir = IniValue("DirManage", "LastDir");
            frmDirectoryManagement* editor = OpenEditor();
            editorOpen = editor != nullptr && editor->isModal();
            if (editor != nullptr) {
                // Ends the editor's modal loop. Without it the Trigger call below would not
                // return.
                editor->reject();
            }
        });
        Trigger(main, "mnuFileDirectory");
        EXPECT_TRUE(editorOpen);
        EXPECT_EQ(seenLastDir, c.expected);
        EXPECT_EQ(OpenEditor(), nullptr);
        // The next case writes a new settings file, which is read only by a fresh load.
        UnloadMainWindow();
    }
}

TEST_F(MenuCommandsTest, DirectoryManagementOffersTheFirstThirtyLogs) {
    frmHalvard& main = LoadLogs(32);
    ASSERT_EQ(main.GetLogCount(), 32);
    for (int16_t n = 1; n <= 32; ++n) {
        main.GetLog(n)->setName("Log " + std::to_string(n));
        main.GetLog(n)->Stream().DirLogPath = "\\\\SERVER\\share\\Logger" + std::to_string(n);
    }
    // Old text in every entry, so that an entry the command fails to fill shows up.
    LocalLogs().LocalLogNames.fill("stale");
    WhenShown closer([] {
        if (frmDirectoryManagement* editor = OpenEditor()) {
            editor->reject();
        }
    });
    // Blocks until `closer` rejects the editor.
    main.mnuFileDirectory_Click();
    // A reference to the shared table, so the checks after the second command see its new
    // contents.
    const LocalLogTable& table = LocalLogs();
    for (int n = 1; n <= kLocalLogTableSize; ++n) {
        // Logs count from 1 and the table from 0. Logs beyond the table's size have no entry.
        EXPECT_EQ(table.LocalLogNames[n - 1], "Log " + std::to_string(n));
        EXPECT_EQ(table.LocalLogDirPaths[n - 1], "\\\\SERVER\\share\\Logger" + std::to_string(n));
    }

    // Fewer logs than entries: the rest are empty.
    UnloadMainWindow();
    frmHalvard& two = LoadLogs(2);
    // A WhenShown runs its function once, so the second command needs one of its own.
    WhenShown closeAgain([] {
        if (frmDirectoryManagement* editor = OpenEditor()) {
            editor->reject();
        }
    });
    two.mnuFileDirectory_Click();
    EXPECT_EQ(table.LocalLogNames[0], two.GetLog(1)->Name());
    // These entries still held the names and paths of the 32 logs from the first load, so the
    // command has to clear them.
    for (int n = 3; n <= kLocalLogTableSize; ++n) {
        EXPECT_EQ(table.LocalLogNames[n - 1], "");
        EXPECT_EQ(table.LocalLogDirPaths[n - 1], "");
    }
}

TEST_F(MenuCommandsTest, AutostartSetsEveryLogAndWritesNothing) {
    frmHalvard& main = LoadLogs(3);
    // Both files are read after the load, so anything the load itself wrote is already in the
    // comparison.
    const std::string before = Ini();
    const std::string logBefore = ReadFile(LogFolder(2) + "/Corvane.ini");
    Trigger(main, "mnuAutoStartAll");
    for (int16_t n = 1; n <= 3; ++n) {
        EXPECT_TRUE(main.GetLog(n)->AutoStart()) << n;
        // The log and the button in its window are checked separately, since the command has to
        // reach both.
        auto* box = main.GetLogControl(n)->findChild<QPushButton*>("chkAutostart");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isChecked()) << n;
    }
    Trigger(main, "mnuAutoStartNone");
    for (int16_t n = 1; n <= 3; ++n) {
        EXPECT_FALSE(main.GetLog(n)->AutoStart()) << n;
    }
    // Compared after both commands, so neither the switching on nor the switching off was written
    // to the file.
    EXPECT_EQ(Ini(), before);
    EXPECT_EQ(ReadFile(LogFolder(2) + "/Corvane.ini"), logBefore);
}

TEST_F(MenuCommandsTest, TilingHorizontallyStacksAndVerticallyPlacesSideBySide) {
    frmHalvard& main = LoadLogs(2);
    main.resize(900, 700);
    main.show();
    auto* area = main.findChild<QMdiArea*>("mdiArea");
    ASSERT_NE(area, nullptr);
    // The viewport is the part of the area that the subwindows can occupy, without the area's own
    // frame.
    const QRect space = area->viewport()->rect();
    // Creation order keeps windows[0] the first log's window, whichever window is active or was
    // raised last.
    const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(windows.size(), 2);

    Trigger(main, "mnuWindowTileHoriz");
    for (QMdiSubWindow* window : windows) {
        EXPECT_EQ(window->width(), space.width());
        EXPECT_EQ(window->x(), 0);
    }
    EXPECT_EQ(windows[0]->y(), 0);
    EXPECT_EQ(windows[1]->y(), windows[0]->height());
    // The heights add up exactly, so rounding leaves no strip uncovered at the bottom.
    EXPECT_EQ(windows[0]->height() + windows[1]->height(), space.height());

    Trigger(main, "mnuWindowTileVert");
    for (QMdiSubWindow* window : windows) {
        EXPECT_EQ(window->height(), space.height());
        EXPECT_EQ(window->y(), 0);
    }
    EXPECT_EQ(windows[0]->x(), 0);
    EXPECT_EQ(windows[1]->x(), windows[0]->width());
    EXPECT_EQ(windows[0]->width() + windows[1]->width(), space.width());

    Trigger(main, "mnuWindowCascade");
    EXPECT_LT(windows[0]->x(), windows[1]->x());
    EXPECT_LT(windows[0]->y(), windows[1]->y());
}

// Five windows do not divide evenly into a grid, so the test asks for no particular arrangement,
// only for one without gaps.
TEST_F(MenuCommandsTest, TilingFiveWindowsFillsTheAreaWithoutOverlap) {
    frmHalvard& main = LoadLogs(5);
    main.resize(900, 700);
    main.show();
    auto* area = main.findChild<QMdiArea*>("mdiArea");
    const QRect space = area->viewport()->rect();
    const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::CreationOrder);
    for (int16_t arrangement :
         {frmHalvard::kArrangeTileHorizontal, frmHalvard::kArrangeTileVertical}) {
        SCOPED_TRACE(arrangement);
        main.ArrangeLogWindows(arrangement);
        int64_t covered = 0;
        for (int i = 0; i < windows.size(); ++i) {
            const QRect r = windows[i]->geometry();
            EXPECT_TRUE(space.contains(r)) << i;
            covered += static_cast<int64_t>(r.width()) * r.height();
            // Starting at i + 1 compares each pair once, ten pairs for five windows.
            for (int j = i + 1; j < windows.size(); ++j) {
                EXPECT_FALSE(r.intersects(windows[j]->geometry())) << i << " " << j;
            }
        }
        // All windows lie inside the area and none overlap, so equal totals mean that no part is
        // left uncovered.
        EXPECT_EQ(covered, static_cast<int64_t>(space.width()) * space.height());
    }
}

TEST_F(MenuCommandsTest, SupportFileOffersEveryLog) {
    frmHalvard& main = LoadLogs(2);
    Trigger(main, "mnuHelpCreateSupportFile");
    auto* window = main.findChild<frmSupportFile*>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Product(), 0);
    // Two logs give three entries: log n stands at index n, and index 0 belongs to no log.
    ASSERT_EQ(window->LogTable().size(), 3u);
    for (int16_t n = 1; n <= 2; ++n) {
        EXPECT_EQ(window->LogTable()[n].sName, main.GetLog(n)->Name());
        EXPECT_EQ(window->LogTable()[n].sPath, LogFolder(n));
    }
    // The window may still be open when the main window goes.
}

TEST_F(MenuCommandsTest, UpdateInformationWaitsForTheViewerAndUnloadsIt) {
    frmHalvard& main = LoadLogs(1);
    // On a file system that tells upper from lower case, these are two different names, and the
    // command has to find either.
    for (const char* name : {"updates.rtf", "UPDATES.RTF"}) {
        SCOPED_TRACE(name);
        // A new folder for each spelling, so that the file of the first round cannot be found in
        // the second.
        TempDir folder;
        SetServerProgramFolder(folder.path());
        WriteFile(folder.file(name), "{\\rtf1 What is new}");
        frmPrintPreview* seen = nullptr;
        std::string file;
        QString caption;
        // Starts as true so that the check fails if the function in `closer` never ran.
        bool saveVisible = true;
        WhenShown closer([&] {
            seen = main.findChild<frmPrintPreview*>("frmPrintPreview");
            ASSERT_NE(seen, nullptr);
            ASSERT_TRUE(seen->isVisible());
            file = seen->FileName();
            caption = seen->windowTitle();
            saveVisible = seen->findChild<QPushButton*>("cmdSave")->isVisible();
            // The menu command waits for the viewer, and this click lets it go on.
            seen->findChild<QPushButton*>("cmdDone")->click();
        });
        Trigger(main, "mnuHelpUpdate");
        // Only compared with null: the viewer is already unloaded here and must not be used
        // through this pointer.
        EXPECT_NE(seen, nullptr);
        EXPECT_EQ(file, folder.file(name));
        EXPECT_EQ(caption, "Update Information");
        EXPECT_FALSE(saveVisible);
        EXPECT_EQ(main.findChild<frmPrintPreview*>("frmPrintPreview"), nullptr);
    }
}

TEST_F(MenuCommandsTest, AboutShowsTheSplashWithOKAndUnloadsIt) {
    frmHalvard& main = LoadLogs(1);
    frmSplash::Unload();
    // Carries out the pending deletion at once, so the splash found below is the one the About
    // command made and not the one from the start.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bool okVisible = false;
    WhenShown closer([&] {
        frmSplash* splash = frmSplash::Loaded();
        ASSERT_NE(splash, nullptr);
        ASSERT_TRUE(splash->isVisible());
        auto* ok = splash->findChild<QPushButton*>("cmdOK");
        okVisible = ok->isVisible();
        ok->click();
    });
    Trigger(main, "mnuHelpAbout");
    EXPECT_TRUE(okVisible);
    EXPECT_EQ(frmSplash::Loaded(), nullptr);
}

TEST_F(MenuCommandsTest, ErrorLogEntryShowsTheErrorWindow) {
    frmHalvard& main = LoadLogs(1);
    // Hidden first, so that its being visible afterwards is the menu entry's doing.
    main.ErrMsg().hide();
    Trigger(main, "mnuFileViewErrorLog");
    EXPECT_TRUE(main.ErrMsg().isVisible());
    EXPECT_EQ(main.ErrMsg().parentWidget(), &main);
}

TEST_F(MenuCommandsTest, PulseTimerTogglesTheLineEachTickAndStopsWithoutOne) {
    // Stored before the load, so that the main window finds the interval when it sets up its
    // timer.
    SaveRegDWord(platform::HKEY_LOCAL_MACHINE, kProductRegKey, "HWPulseInterval", 1000, 0);
    frmHalvard& main = LoadLogs(1);
    ASSERT_EQ(HeartbeatLine(), 0);
    // The timer runs although no line is set yet. That there is none is noticed only at a tick.
    EXPECT_TRUE(main.tmrSlowHWPulse.isActive());

    // A serial box's heartbeat line: on for one interval, off for the next.
    HardwareUnits(1).CardType = cardtype::SerialBox;
    SetHeartbeatLine(HeartbeatLineOfUnit(1, cardtype::SerialBox));
    const int16_t line = HeartbeatLine();
    for (bool on : {true, false, true, false}) {
        // The tick is called directly, so the test does not wait for the real interval.
        main.tmrSlowHWPulse_Timer();
        EXPECT_EQ(GetHardwareLine(line).State, on);
        EXPECT_TRUE(main.tmrSlowHWPulse.isActive());
    }

    // No I/O unit, so no heartbeat line: the first tick switches the timer off.
    ResetHardwareUnits();
    main.tmrSlowHWPulse_Timer();
    EXPECT_FALSE(main.tmrSlowHWPulse.isActive());
}

}  // namespace
}  // namespace corvane::test
