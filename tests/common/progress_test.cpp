// Tests of the progress window: percentages and colours, the Cancel option, keys, dragging and
// floating.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "common/progress.h"
#include "platform/floodpanel.h"
#include "platform/syscolor.h"

namespace corvane {
namespace {

using platform::FloodPanel;
using platform::RGBColour;

// The lookup goes by type and object name and gives null when nothing matches, so renaming the
// child breaks each test that dereferences the result.
FloodPanel* Panel(const progress& p) {
    return p.findChild<FloodPanel*>("FloodPanel");
}

QPushButton* Cancel(const progress& p) {
    return p.findChild<QPushButton*>("cmdCancel");
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
  public:
    // The widget does not own the counter. Qt drops the filter when either object is destroyed.
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        count += e->type() == QEvent::Paint ? 1 : 0;
        // False passes the event on, so the widget still paints while it is being counted.
        return false;
    }
};

// Sends the event synchronously, so its effect is complete on return. The point is in widget
// coordinates; the global point is worked out from the widget's position at that moment, so after
// a move the same local point gives a different global one. The buttons are those still held after
// the event, which is why a release passes none.
void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST(ProgressWindow, LoadsFloatingWithoutCancelAndWithItsParts) {
    progress p;
    EXPECT_EQ(p.objectName(), "progress");
    for (const char* name : {"lblCaption", "Min", "Max", "Display"}) {
        EXPECT_NE(p.findChild<QLabel*>(name), nullptr) << name;
    }
    ASSERT_NE(Panel(p), nullptr);
    EXPECT_EQ(Cancel(p)->text(), "Cancel");
    // 795 / 15 is 53 pixels, the height without a Cancel row; with the option set, a later test
    // expects 1185 / 15, which is 79.
    EXPECT_EQ(p.height(), 795 / 15);
    EXPECT_FALSE(p.CancelOption());
    EXPECT_FALSE(Cancel(p)->isEnabled());
    EXPECT_TRUE(p.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(p.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(p.FixedColourBar());
    EXPECT_EQ(p.BarColour(), 0u);
    EXPECT_FALSE(p.Movable());
}

TEST(ProgressWindow, PercentageAndColourFollowTheDisplayText) {
    struct Case {
        const char *min, *max, *display;
        int16_t percent;
    };
    // Equal ends give 0 instead of a division by zero, and results are held within 0 to 100.
    // Halves go to the even number: 1 of 200 is 0.5 and gives 0, 3 is 1.5 and gives 2, 5 is 2.5
    // and gives 2. A reversed range works too: (25 - 100) / (0 - 100) is 75 percent. Text counts
    // by its leading number, so "25 files" is 25 and "x" is 0.
    const Case cases[] = {
        {"0", "100", "50", 50},       {"0", "100", "100", 100},  {"0", "100", "1", 1},
        {"10", "10", "5", 0},         {"0", "100", "-5", 0},     {"0", "100", "150", 100},
        {"0", "200", "1", 0},         {"0", "200", "3", 2},      {"0", "200", "5", 2},
        {"0", "400", "10", 2},        {"100", "0", "25", 75},    {"x", "100", "50", 50},
        {"0", "100", "25 files", 25}, {" 0", "1E2", "33.4", 33}, {"0", "100", "1E300", 100},
    };
    for (const Case& c : cases) {
        // A new window for each case, so that no percentage or colour carries over.
        progress p;
        p.setMin(c.min);
        p.setMax(c.max);
        p.setDisplay(c.display);
        EXPECT_EQ(Panel(p)->FloodPercent(), c.percent) << c.min << " " << c.max << " " << c.display;
        // Cases ending at 0 make no claim about the panel's colour; the value of ProgressColour(0)
        // is checked after the loop.
        if (c.percent != 0) {
            EXPECT_EQ(Panel(p)->FloodColor(), ProgressColour(c.percent)) << c.display;
        }
    }
    // Red at the start, blue at the end, halves to even on the way.
    EXPECT_EQ(ProgressColour(0), RGBColour(255, 0, 0));
    EXPECT_EQ(ProgressColour(50), RGBColour(128, 0, 128));  // 127.5 rounds to 128 both ways
    EXPECT_EQ(ProgressColour(1), RGBColour(252, 0, 3));     // 252.45 and 2.55
    EXPECT_EQ(ProgressColour(100), RGBColour(0, 0, 255));
}

TEST(ProgressWindow, SamePercentageChangesNothingButRepaints) {
    progress p;
    p.setMin("0");
    p.setMax("1000");
    p.show();
    // A window that is not exposed gets no paint events, so the count below would stay at 0.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
    p.setDisplay("500");
    ASSERT_EQ(Panel(p)->FloodPercent(), 50);
    Panel(p)->setFloodColor(0x123456);  // a colour of its own, to see whether it is set again
    PaintCounter paints(Panel(p));
    // 501 of 1000 is 50.1, which rounds to the 50 already shown. No events are processed before
    // the count is read, so the repaint has to happen inside setDisplay.
    p.setDisplay("501");  // still 50 percent
    EXPECT_EQ(Panel(p)->FloodPercent(), 50);
    EXPECT_EQ(Panel(p)->FloodColor(), 0x123456u);
    EXPECT_GE(paints.count, 1);
}

TEST(ProgressWindow, FixedColourBarKeepsItsColourAtEveryPercentage) {
    progress p;
    p.setFixedColourBar(true);
    p.setBarColour(0xFF0000);
    p.setMin("0");
    p.setMax("10");
    // These are 10, 50, 90 and 100 percent, for which ProgressColour gives four different colours.
    for (const char* v : {"1", "5", "9", "10"}) {
        p.setDisplay(v);
        EXPECT_EQ(Panel(p)->FloodColor(), 0xFF0000u) << v;
    }
}

TEST(ProgressWindow, CancelOptionSizesTheWindowAndCancelOnlyClearsIt) {
    progress p;
    p.setCancelOption(true);
    EXPECT_EQ(p.height(), 1185 / 15);
    EXPECT_TRUE(p.CancelOption());
    EXPECT_TRUE(Cancel(p)->isEnabled());
    EXPECT_FALSE(Cancel(p)->isHidden());

    // The click clears the option and disables the button but leaves the layout alone. Hiding the
    // button and shrinking the window takes the explicit setCancelOption(false) below.
    Cancel(p)->click();
    EXPECT_FALSE(p.CancelOption());
    EXPECT_FALSE(Cancel(p)->isEnabled());
    EXPECT_FALSE(Cancel(p)->isHidden());  // the disabled button stays
    EXPECT_EQ(p.height(), 1185 / 15);

    p.setCancelOption(false);
    EXPECT_EQ(p.height(), 795 / 15);
    EXPECT_TRUE(Cancel(p)->isHidden());
    EXPECT_FALSE(Cancel(p)->isEnabled());
}

TEST(ProgressWindow, AnyKeyCancelsOnlyWhileCancellingIsOffered) {
    progress p;
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&p, &a);
    EXPECT_FALSE(p.CancelOption());

    p.setCancelOption(true);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(Cancel(p), &space);  // keys on the button count too
    EXPECT_FALSE(p.CancelOption());
    EXPECT_TRUE(space.isAccepted());

    // The key before cleared the option, so it has to be offered again for Escape to have
    // something to cancel.
    p.setCancelOption(true);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&p, &esc);
    EXPECT_FALSE(p.CancelOption());
}

TEST(ProgressWindow, DragsOnlyWhenMovable) {
    for (bool movable : {false, true}) {
        progress p;
        p.setMovable(movable);
        p.move(100, 100);
        p.show();
        // Read after show, since showing a window may place it elsewhere than asked.
        const QPoint start = p.pos();
        SendMouse(&p, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
        // The pointer goes from (10, 10) to (40, 25), so a movable window shifts by (30, 15).
        SendMouse(&p, QEvent::MouseMove, {40, 25}, Qt::LeftButton);
        SendMouse(&p, QEvent::MouseButtonRelease, {40, 25}, Qt::NoButton);
        SendMouse(&p, QEvent::MouseMove, {70, 70}, Qt::NoButton);  // after release: no move
        EXPECT_EQ(p.pos(), movable ? start + QPoint(30, 15) : start) << movable;
    }
}

TEST(ProgressWindow, FloatingChangesOnlyTheWindowOrder) {
    progress p;
    p.move(50, 60);
    p.show();
    const QRect before = p.geometry();
    // Changing window flags in Qt hides a visible window and can move it, so visibility and
    // geometry are checked after each switch as well as the flag.
    p.SetNonFloater();
    EXPECT_FALSE(p.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(p.geometry(), before);
    p.SetFloater();
    EXPECT_TRUE(p.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(p.geometry(), before);
}

TEST(ProgressWindow, CaptionTextIsShown) {
    progress p;
    // The caption comes in as single-byte text, where E9 is é and E0 is à, and the label must hold
    // it as Unicode.
    p.setCaption("Finishing d\xE9j\xE0 file");
    EXPECT_EQ(p.findChild<QLabel*>("lblCaption")->text(), QString::fromUtf8("Finishing déjà file"));
}

}  // namespace
}  // namespace corvane
