// Tests of the main window's layout on the real window: simple mode's stacking, sizes and size
// limits, switching between the modes, and the resize handling.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>

#include "controls/grab/HWndGrab.h"
#include "platform/rounding.h"
#include "platform/syscolor.h"
#include "server/frmLogControl.h"
#include "tests/server/startuptest.h"

namespace corvane {
namespace {

// Shows the real main window with a given number of logs and compares its size, limits and log
// positions with values worked out in twips, 15 to the pixel. A log is 2160 twips or 144 pixels
// high, and the two window widths of 10000 and 10240 twips round to 667 and 683 pixels. The height
// of everything around the log area is measured on the running window, so the expectations hold
// for different title bars and menus. Changes are followed by Settle(), because the window answers
// a resize with a new layout of its own.
int Pixels(int32_t twips) {
    return static_cast<int>(RoundHalfEven(twips / 15.0));
}

class MainWindowLayoutTest : public test::StartupTest {
  protected:
    // The main window loaded with `count` logs and shown, as the program shows it.
    frmHalvard& ShowWithLogs(int count, const std::string& general = {}) {
        // `general` stands before the first log section, so plain keys in it belong to [General].
        std::string ini = "[General]\r\nLogCount=" + std::to_string(count) + "\r\n" + general;
        for (int n = 1; n <= count; ++n) {
            ini += LogSection(n, 1, false, false);
        }
        WriteIni(ini);
        frmHalvard& main = LoadMain();
        main.show();
        Settle();
        return main;
    }
    static void Settle() {
        // Several passes, because handling one resize can cause another that arrives only after
        // the current pass.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }
    static QMdiArea* Area(frmHalvard& main) { return main.findChild<QMdiArea*>("mdiArea"); }
    // What the window has besides its log area: title, menus, monitor panel, status bar (twips).
    static int32_t FrameTwips(frmHalvard& main) {
        // frameGeometry() includes the title bar and borders of the window manager, which size()
        // would leave out. The value is right only once the window has settled.
        return (main.frameGeometry().height() - Area(main)->height()) * 15;
    }
    static int32_t ScreenTwips(frmHalvard& main) { return main.screen()->geometry().height() * 15; }
    static QWidget* LogFrame(frmHalvard& main, int16_t n) {
        // The log window sits inside an MDI subwindow, and it is this parent that the layout
        // moves.
        return main.GetLogControl(n)->parentWidget();
    }
    static QMenu* WindowMenu(frmHalvard& main) { return main.findChild<QMenu*>("mnuWindow"); }
};

TEST_F(MainWindowLayoutTest, SimpleModeStacksTheLogsAndTheWindowHoldsThemAll) {
    frmHalvard& main = ShowWithLogs(3);
    const int32_t frame = FrameTwips(main);
    // Three logs need 6480 twips. On a screen without room for them plus the margin of 600, the
    // window would be cut short and the sizes below would not apply.
    ASSERT_LT(frame + 3 * 2160, ScreenTwips(main) - 600) << "the screen is too small for 3 logs";

    for (int16_t n = 1; n <= 3; ++n) {
        // Edge to edge at their designed size: the log windows have no title bar.
        EXPECT_EQ(LogFrame(main, n)->geometry(), QRect(0, (n - 1) * 144, Pixels(9825), 144)) << n;
        EXPECT_EQ(main.GetLogControl(n)->size(), QSize(Pixels(9825), 144)) << n;
    }
    EXPECT_EQ(main.frameGeometry().height(), Pixels(frame + 6480));
    EXPECT_EQ(Area(main)->height() * 15, 6480);
    // All logs fit: the window settles at the narrow width.
    EXPECT_EQ(main.frameGeometry().width(), Pixels(10000));
    HWndGrab& limits = main.grbPurgelStatus();
    EXPECT_TRUE(limits.LimitWindowSize());
    EXPECT_EQ(limits.MinWidth(), 10000);
    // Equal minimum and maximum fix the width. The height may still be dragged between one log and
    // all three.
    EXPECT_EQ(limits.MaxWidth(), 10000);
    EXPECT_EQ(limits.MinHeight(), frame + 2160);
    EXPECT_EQ(limits.MaxHeight(), frame + 6480);
}

TEST_F(MainWindowLayoutTest, TooManyLogsForTheScreenLeaveAMarginAndRoomForTheScrollBar) {
    frmHalvard& main = ShowWithLogs(6);
    const int32_t screen = ScreenTwips(main);
    // Makes sure that the case under test really occurs: six logs need 12960 twips besides the
    // frame.
    ASSERT_GT(FrameTwips(main) + 6 * 2160, screen - 600);

    // The window stops 600 twips, or 40 pixels, short of the screen height.
    EXPECT_EQ(main.frameGeometry().height(), Pixels(screen - 600));
    EXPECT_EQ(main.frameGeometry().width(), Pixels(10240));
    EXPECT_LE(main.frameGeometry().bottom(), main.screen()->geometry().bottom());
    // Subwindow positions are relative to the visible part of the area, so the scrolled distance
    // comes off the place in the stack, 5 * 144 = 720.
    EXPECT_EQ(LogFrame(main, 6)->pos().y(), 5 * 144 - Area(main)->verticalScrollBar()->value());
    // The limit still allows for all six logs, although the screen cannot show them.
    EXPECT_EQ(main.grbPurgelStatus().MaxHeight(), FrameTwips(main) + 6 * 2160);

    // A log added while the area is scrolled joins the stack, which keeps its places.
    QScrollBar* scroll = Area(main)->verticalScrollBar();
    scroll->setValue(scroll->maximum());
    Settle();
    ASSERT_GT(scroll->value(), 0);
    // The path is in the settings file before AddNewLog, so the new log finds it there.
    platform::WritePrivateProfileString("Log7", "LogPath", LogFolder(7), "halvard.ini");
    main.AddNewLog(7, true, false);
    Settle();
    for (int16_t n = 1; n <= 7; ++n) {
        // Adding the scrolled distance back gives the place in the stack, 864 for log 7. A layout
        // that ignored the scroll position would be off by that distance.
        EXPECT_EQ(LogFrame(main, n)->pos().y() + scroll->value(), (n - 1) * 144) << n;
    }
}

TEST_F(MainWindowLayoutTest, WithoutLogsTheWindowIsItsFrameAlone) {
    frmHalvard& main = MainWindow();
    // This test loads no settings file, so the mode is set by hand.
    main.setbUseSimpleMDI(true);
    main.show();
    Settle();
    const int32_t frame = FrameTwips(main);
    EXPECT_EQ(main.grbPurgelStatus().MinHeight(), frame);
    // Minimum and maximum are both the bare frame, as there is no log whose height could be added.
    EXPECT_EQ(main.grbPurgelStatus().MaxHeight(), frame);
}

TEST_F(MainWindowLayoutTest, SwitchingModesTogglesWindowMenuMaximisingAndLimits) {
    frmHalvard& main = ShowWithLogs(2);
    ASSERT_FALSE(WindowMenu(main)->menuAction()->isVisible());
    ASSERT_FALSE(main.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    const QColor buttonFace =
        platform::ToQColor(platform::SysColorRef(platform::syscolor::BtnFace));
    EXPECT_EQ(Area(main)->background().color(), buttonFace);

    main.setbUseSimpleMDI(false);
    Settle();
    EXPECT_EQ(IniValue("General", "SimpleMDI"), "0");
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(WindowMenu(main)->menuAction()->isVisible());
    EXPECT_TRUE(main.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(main.grbPurgelStatus().LimitWindowSize());
    EXPECT_FALSE(main.GetLogControl(1)->bUseSimpleDisplay());
    EXPECT_FALSE(main.GetLogControl(2)->bUseSimpleDisplay());
    // The title bar is back above the log, which keeps its height.
    EXPECT_GT(LogFrame(main, 2)->height(), 144);
    // Only the subwindow grows by the title bar. The log window inside keeps its 144 pixels.
    EXPECT_EQ(main.GetLogControl(2)->size(), QSize(Pixels(9825), 144));
    EXPECT_EQ(Area(main)->background().color(),
              platform::ToQColor(platform::SysColorRef(platform::syscolor::AppWorkspace)));
    // Free sizing: the window takes a size outside simple mode's limits.
    main.resize(900, 200);
    Settle();
    // 900 pixels are 13500 twips, well above the 10240 that simple mode allows at most.
    EXPECT_EQ(main.width(), 900);
    // Leaves the window maximised, so that the switch back to simple mode has to undo it.
    main.showMaximized();
    Settle();

    main.setbUseSimpleMDI(true);
    Settle();
    EXPECT_EQ(IniValue("General", "SimpleMDI"), "1");
    EXPECT_FALSE(main.isMaximized());
    EXPECT_FALSE(WindowMenu(main)->menuAction()->isVisible());
    EXPECT_FALSE(main.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(main.grbPurgelStatus().LimitWindowSize());
    EXPECT_TRUE(main.GetLogControl(2)->bUseSimpleDisplay());
    // The frame is measured again here, since the window's buttons and menus changed with the
    // mode.
    EXPECT_EQ(main.frameGeometry().height(), Pixels(FrameTwips(main) + 2 * 2160));
    EXPECT_EQ(main.frameGeometry().width(), Pixels(10000));
    EXPECT_EQ(LogFrame(main, 2)->pos(), QPoint(0, 144));
}

// Counts the times a window is hidden: a hidden window is placed afresh by the window manager.
class HideCounter : public QObject {
  public:
    int hides = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        hides += event->type() == QEvent::Hide ? 1 : 0;
        // The base class returns false, so the watched window still gets its events.
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(MainWindowLayoutTest, SwitchingModesKeepsTheWindowInItsPlace) {
    frmHalvard& main = ShowWithLogs(2);
    main.move(QPoint(230, 170));
    Settle();
    const QPoint place = main.frameGeometry().topLeft();
    // The comparison below means something only if the window manager really put the window where
    // it was asked to.
    ASSERT_EQ(place, QPoint(230, 170));
    HideCounter counter;
    main.installEventFilter(&counter);
    // Starts with false because the window is loaded in simple mode, which makes each of the four
    // calls a real change.
    for (bool simple : {false, true, false, true}) {
        main.setbUseSimpleMDI(simple);
        Settle();
        EXPECT_EQ(main.frameGeometry().topLeft(), place) << simple;
        EXPECT_TRUE(main.isVisible());
    }
    // In Qt a plain setWindowFlags() hides a visible window, so changing the maximise button that
    // way would be counted here.
    EXPECT_EQ(counter.hides, 0);
    main.removeEventFilter(&counter);
}

TEST_F(MainWindowLayoutTest, AShorterWindowWidensForTheScrollBarAndNarrowsWhenAllFitAgain) {
    frmHalvard& main = ShowWithLogs(3);
    const QSize full = main.size();

    // 100 pixels are 1500 twips, which leaves 4980 for three logs that need 6480. The area has to
    // scroll and the window widens.
    main.resize(full.width(), full.height() - 100);
    Settle();
    EXPECT_EQ(main.frameGeometry().width(), Pixels(10240));
    EXPECT_EQ(main.grbPurgelStatus().MinWidth(), 10240);
    EXPECT_EQ(main.height(), full.height() - 100);

    // Only the height is restored. The return to the narrow width has to come from the window
    // itself.
    main.resize(main.width(), full.height());
    Settle();
    EXPECT_EQ(main.frameGeometry().width(), Pixels(10000));
    EXPECT_EQ(main.grbPurgelStatus().MinWidth(), 10000);

    // The stretching status panel leaves the last panel on the bar.
    const auto* last = main.findChild<QLabel*>("stbPanel4");
    const auto* stretching = main.findChild<QLabel*>("stbPanel2");
    EXPECT_LE(last->geometry().right(), main.statusBar()->width());
    EXPECT_LE(stretching->maximumWidth(), main.frameGeometry().width());
    EXPECT_GT(stretching->width(), 0);
}

TEST_F(MainWindowLayoutTest, AnAddedLogGrowsTheWindow) {
    frmHalvard& main = ShowWithLogs(1);
    const int32_t frame = FrameTwips(main);
    platform::WritePrivateProfileString("General", "LogCount", "2", "halvard.ini");
    platform::WritePrivateProfileString("Log2", "LogPath", LogFolder(2), "halvard.ini");
    main.AddNewLog(2, true, false);
    Settle();
    // The frame was measured with one log, so the growth comes from the second log's 2160 twips
    // alone.
    EXPECT_EQ(main.frameGeometry().height(), Pixels(frame + 2 * 2160));
    EXPECT_EQ(LogFrame(main, 2)->pos(), QPoint(0, 144));
}

TEST_F(MainWindowLayoutTest, EveryMonitorControlShowsWithinTheNarrowWindow) {
    frmHalvard& main = ShowWithLogs(2);
    ASSERT_EQ(main.frameGeometry().width(), Pixels(10000));
    const QRect window = main.rect();
    for (const char* name : {"chkMonitoring", "optMonitorAutoScan", "txtTimeToListen",
                             "optMonitorSelectLog", "cboStream", "picCurrMonitor", "sldMonVol"}) {
        const auto* control = main.findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_TRUE(control->isVisible()) << name;
        // The controls lie in nested panels, so their corners are converted to the main window's
        // coordinates. isVisible() alone would also be true for a control cut off at the edge.
        const QRect at(control->mapTo(&main, QPoint(0, 0)), control->size());
        EXPECT_TRUE(window.contains(at)) << name;
    }
}

}  // namespace
}  // namespace corvane
