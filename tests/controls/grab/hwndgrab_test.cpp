// Tests of the window-message receiver: copy-data events, window events, settings, size limits.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <string>
#include <vector>

#include "common/CopyDataLink.h"
#include "controls/grab/HWndGrab.h"
#include "platform/copydata.h"
#include "platform/propbag.h"

namespace corvane {
namespace {

// The -1 starting values for button and shift differ from the 0 that a handler reports when
// nothing is held, so a handler that never ran can't pass for one that did. The handlers rebuild
// the whole struct on each call and carry the count over as count + 1, so the count tells how
// often the signal came.
struct MouseArgs {
    int16_t button = -1;
    int16_t shift = -1;
    int16_t x = 0;
    int16_t y = 0;
    int count = 0;
};

// Handling one event can post others, so several rounds are run. The number is fixed, which keeps
// the wait bounded even when events keep arriving.
void Settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

// Gives each test its own window and a receiver attached to it. Tests send events to the window,
// not to the receiver, and watch what the receiver signals, so both the interception and the
// translation of the event are exercised.
class Grab : public ::testing::Test {
  protected:
    void SetUp() override {
        window_.setWindowTitle("Grab Host");
        // The parent passed here also becomes the attached window, without a call to
        // AttachToWindow. As a child of window_ the receiver is deleted with it, so the fixture
        // needs no TearDown and must not delete it.
        grab_ = new HWndGrab(&window_);
        grab_->setObjectName("grbPurgelStatus");
    }

    // Delivery through sendEvent is synchronous: the connected handlers have run when this
    // returns, so callers can check results without Settle. The held buttons go in the buttons
    // argument, while the button that caused the event is NoButton, as Qt has it for moves.
    void SendMouse(QEvent::Type type, QPointF local, QPointF global, Qt::MouseButtons buttons,
                   Qt::KeyboardModifiers modifiers) {
        QMouseEvent e(type, local, global, Qt::NoButton, buttons, modifiers);
        QCoreApplication::sendEvent(&window_, &e);
    }

    QWidget window_;
    HWndGrab* grab_ = nullptr;  // owned by the window
};

TEST_F(Grab, FaceIsOneLabel) {
    EXPECT_EQ(grab_->text(), "QV HWnd Grabber");
    EXPECT_EQ(grab_->AttachedWindow(), &window_);
    EXPECT_EQ(window_.findChild<HWndGrab*>("grbPurgelStatus"), grab_);
    EXPECT_NE(grab_->hwnd(), 0);
}

// One copy-data record passes through up to three signals that share a single return code. The
// handlers compare the pointer with the address of the local record, so the receiver has to hand
// on the caller's own record and not a copy.
TEST_F(Grab, CopyDataAnswersTheSharedReturnCode) {
    platform::CopyDataRecord record{3, 1, reinterpret_cast<const uint8_t*>(""), 1};
    EXPECT_EQ(grab_->HandleCopyData(record), 0);  // no handler

    std::vector<std::string> order;
    // Needed for WindowProcMessage to be expected at all: it is the general signal, which comes
    // before the two copy-data signals in the order checked below.
    grab_->setReturnAllMessages(true);
    QObject::connect(grab_, &HWndGrab::WindowProcMessage,
                     [&](int32_t, int32_t uMsg, int32_t, intptr_t lParam) {
                         order.push_back("message " + std::to_string(uMsg));
                         EXPECT_EQ(lParam, reinterpret_cast<intptr_t>(&record));
                     });
    QObject::connect(grab_, &HWndGrab::CopyDataReceived,
                     [&](const platform::CopyDataRecord*& lParam, int32_t& retCode) {
                         order.push_back("received");
                         EXPECT_EQ(lParam, &record);
                         EXPECT_EQ(retCode, 0);
                         // retCode is a reference to the receiver's own variable. The 5 stored
                         // here is what the next signal's handler finds and, as that one leaves it
                         // alone, what HandleCopyData returns.
                         retCode = 5;
                     });
    int32_t seenByEx = -1;
    QObject::connect(
        grab_, &HWndGrab::CopyDataReceivedEx,
        [&](const platform::CopyDataRecord*& lParam, int32_t& retCode, int32_t& sender) {
            order.push_back("received ex");
            EXPECT_EQ(lParam, &record);
            EXPECT_EQ(sender, 0);
            seenByEx = retCode;
        });
    EXPECT_EQ(grab_->HandleCopyData(record), 5);
    EXPECT_EQ(seenByEx, 5);
    EXPECT_EQ(order, (std::vector<std::string>{"message 74", "received", "received ex"}));
}

// The receiver is found by its window's caption as it stands at the moment of sending, whatever
// the letter case. A send that finds no receiver answers 0, so the handler answers 3 to make the
// two outcomes distinct.
TEST_F(Grab, WindowReceivesTextsUnderItsCaption) {
    std::string text;
    QObject::connect(grab_, &HWndGrab::CopyDataReceived,
                     [&](const platform::CopyDataRecord*& lParam, int32_t& retCode) {
                         text = ReadCopyDataString(lParam);
                         retCode = 3;
                     });
    EXPECT_EQ(SendCopyDataString(0, "GRAB HOST", "SHUTDOWN", 0), 3);
    EXPECT_EQ(text, "SHUTDOWN");

    window_.setWindowTitle("Log Processor");
    // The window is still there but no longer bears this caption, so the handler does not run and
    // the answer is 0 instead of 3.
    EXPECT_EQ(SendCopyDataString(0, "Grab Host", "old name", 0), 0);
    EXPECT_EQ(SendCopyDataString(0, "log processor", "new name", 0), 3);
    EXPECT_EQ(text, "new name");

    // Detaching makes the window unreachable for texts although it keeps its caption. The signal
    // connection belongs to the receiver and outlasts this, so after attaching again the same
    // handler answers 3 without being connected anew.
    grab_->DetachFromWindow();
    EXPECT_EQ(grab_->AttachedWindow(), nullptr);
    EXPECT_EQ(SendCopyDataString(0, "Log Processor", "gone", 0), 0);
    grab_->AttachToWindow(&window_);
    EXPECT_EQ(SendCopyDataString(0, "Log Processor", "back", 0), 3);
}

// The first rows take the flags one at a time, the last two combine them. 0x0020 is the one flag
// that feeds both results, button 32 and shift 4. For 0x007F the button parts add up to 1 + 2 + 4
// + 32 + 64 = 103 and the shift parts to 1 + 2 + 4 = 7.
TEST_F(Grab, ButtonAndShiftOfEveryKeyStateFlag) {
    struct Case {
        uint32_t keys;
        int16_t button;
        int16_t shift;
    } cases[] = {{0x0000, 0, 0}, {0x0001, 1, 0},  {0x0002, 2, 0},  {0x0004, 0, 1},
                 {0x0008, 0, 2}, {0x0010, 4, 0},  {0x0020, 32, 4}, {0x0040, 64, 0},
                 {0x0009, 1, 2}, {0x007F, 103, 7}};
    for (const Case& c : cases) {
        // Starting from -1 shows that both outputs are written even when no flag is set and the
        // result is 0.
        int16_t button = -1;
        int16_t shift = -1;
        HWndGrab::MouseButtonsAndShift(c.keys, button, shift);
        EXPECT_EQ(button, c.button) << c.keys;
        EXPECT_EQ(shift, c.shift) << c.keys;
    }
}

// Buttons and modifiers combine as bits: right and middle together give 2 + 4 = 6. Alt has no bit
// in shift, so it reports 0. Coordinates keep only their low 16 bits, read as signed: 70000 -
// 65536 = 4464, while -5 comes through unchanged.
TEST_F(Grab, MouseMovesCarryButtonsShiftAndSigned16BitCoordinates) {
    struct Case {
        QEvent::Type type;
        QPointF local;
        QPointF global;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        // Tells which of the two signals must fire, and with it which position counts: client
        // moves report the local point, non-client moves the global one, here (300, -40) and not
        // (1, 1).
        bool client;
        int16_t button, shift, x, y;
    } cases[] = {
        {QEvent::MouseMove,
         {10, 20},
         {110, 120},
         Qt::LeftButton,
         Qt::ControlModifier,
         true,
         1,
         2,
         10,
         20},
        {QEvent::MouseMove,
         {-5, 70000},
         {0, 0},
         Qt::RightButton | Qt::MiddleButton,
         Qt::ShiftModifier,
         true,
         6,
         1,
         -5,
         4464},
        {QEvent::MouseMove, {1, 2}, {0, 0}, Qt::XButton1, Qt::NoModifier, true, 32, 4, 1, 2},
        {QEvent::MouseMove, {3, 4}, {0, 0}, Qt::XButton2, Qt::AltModifier, true, 64, 0, 3, 4},
        {QEvent::NonClientAreaMouseMove,
         {1, 1},
         {300, -40},
         Qt::NoButton,
         Qt::ShiftModifier | Qt::ControlModifier,
         false,
         0,
         3,
         300,
         -40},
    };
    MouseArgs client;
    MouseArgs nonClient;
    QObject::connect(grab_, &HWndGrab::WindowsClientMouseMove,
                     [&](int16_t& b, int16_t& s, int16_t& x, int16_t& y) {
                         // The right side is built in full before the assignment, so client.count
                         // is still the old count here.
                         client = {b, s, x, y, client.count + 1};
                         b = 99;  // changes nothing but the handler's own copy
                     });
    QObject::connect(grab_, &HWndGrab::WindowsNonClientMouseMove,
                     [&](int16_t& b, int16_t& s, int16_t& x, int16_t& y) {
                         nonClient = {b, s, x, y, nonClient.count + 1};
                     });
    for (const Case& c : cases) {
        // This has to be a copy, because the handler overwrites the original during SendMouse.
        // Comparing the counts then proves that this one event raised the expected signal exactly
        // once.
        const MouseArgs before = c.client ? client : nonClient;
        SendMouse(c.type, c.local, c.global, c.buttons, c.modifiers);
        const MouseArgs& got = c.client ? client : nonClient;
        EXPECT_EQ(got.count, before.count + 1);
        EXPECT_EQ(got.button, c.button);
        EXPECT_EQ(got.shift, c.shift);
        EXPECT_EQ(got.x, c.x);
        EXPECT_EQ(got.y, c.y);
    }
    EXPECT_TRUE(window_.hasMouseTracking());  // moves arrive with no button down too
}

TEST_F(Grab, WheelNotchTowardsTheUser) {
    MouseArgs got;
    int16_t distance = 0;
    QObject::connect(grab_, &HWndGrab::WindowsMouseWheel,
                     [&](int16_t& b, int16_t& s, int16_t& x, int16_t& y, int16_t& d) {
                         got = {b, s, x, y, got.count + 1};
                         distance = d;
                     });
    // The movement is in the angle delta, the fourth argument; the pixel delta before it stays
    // null. The sign is kept in the distance, so a turn towards the user is negative.
    QWheelEvent down(QPointF(5, 6), QPointF(205, 306), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&window_, &down);
    EXPECT_EQ(got.count, 1);
    EXPECT_EQ(distance, -120);
    EXPECT_EQ(got.button, 0);
    EXPECT_EQ(got.shift, 0);
    EXPECT_EQ(got.x, 205);  // screen coordinates
    EXPECT_EQ(got.y, 306);

    // A delta of 240 arrives as one call with the whole distance, not as two calls of 120: the
    // count is still 2 at the end of the test.
    QWheelEvent upWithCtrl(QPointF(0, 0), QPointF(1, 2), QPoint(), QPoint(0, 240), Qt::LeftButton,
                           Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&window_, &upWithCtrl);
    EXPECT_EQ(distance, 240);
    EXPECT_EQ(got.button, 1);
    EXPECT_EQ(got.shift, 2);

    // A horizontal turn has a vertical delta of 0 and raises no signal, so the count stays where
    // the second event left it.
    QWheelEvent sideways(QPointF(0, 0), QPointF(0, 0), QPoint(), QPoint(120, 0), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&window_, &sideways);
    EXPECT_EQ(got.count, 2);
}

// Tracking is requested by a move while none is active, and lasts until the pointer leaves. Within
// one such visit at most one hover is reported, and only if a hover time was set when the request
// was made.
TEST_F(Grab, HoverOnceAfterTheRequestAndLeaveEndsTracking) {
    MouseArgs hover;
    int leaves = 0;
    QObject::connect(grab_, &HWndGrab::WindowsClientMouseHover,
                     [&](int16_t& b, int16_t& s, int16_t& x, int16_t& y) {
                         hover = {b, s, x, y, hover.count + 1};
                     });
    QObject::connect(grab_, &HWndGrab::WindowsClientMouseLeave, [&] { ++leaves; });

    // Without a hover time the request asks for leave tracking only.
    SendMouse(QEvent::MouseMove, {1, 1}, {1, 1}, Qt::NoButton, Qt::NoModifier);
    EXPECT_TRUE(grab_->TrackingActive());
    // Called directly in place of waiting for a real timer, so the test does not depend on timing.
    grab_->HoverTimerElapsed();
    EXPECT_EQ(hover.count, 0);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&window_, &leave);
    EXPECT_EQ(leaves, 1);
    EXPECT_FALSE(grab_->TrackingActive());

    // This has to follow the leave above: tracking has ended, so the next move makes a new
    // request, and that request takes in the hover time.
    grab_->setMouseHoverTime(100);
    SendMouse(QEvent::MouseMove, {10, 20}, {0, 0}, Qt::LeftButton, Qt::NoModifier);
    // This move comes while tracking is active, so it makes no new request but updates what the
    // hover will report: position (12, 22) and shift 1, not the values of the first move.
    SendMouse(QEvent::MouseMove, {12, 22}, {0, 0}, Qt::LeftButton, Qt::ShiftModifier);
    grab_->HoverTimerElapsed();
    EXPECT_EQ(hover.count, 1);
    EXPECT_EQ(hover.button, 1);
    EXPECT_EQ(hover.shift, 1);
    EXPECT_EQ(hover.x, 12);
    EXPECT_EQ(hover.y, 22);
    grab_->HoverTimerElapsed();  // one hover per request
    // Moving on after the hover does not renew the request, so the elapsed timer reports nothing
    // and the count stays 1.
    SendMouse(QEvent::MouseMove, {13, 23}, {0, 0}, Qt::NoButton, Qt::NoModifier);
    grab_->HoverTimerElapsed();
    EXPECT_EQ(hover.count, 1);

    // sendEvent takes no ownership, so the same event object on the stack can be sent a second
    // time.
    QCoreApplication::sendEvent(&window_, &leave);  // a new visit asks again
    SendMouse(QEvent::MouseMove, {30, 40}, {0, 0}, Qt::NoButton, Qt::NoModifier);
    grab_->HoverTimerElapsed();
    EXPECT_EQ(hover.count, 2);
    EXPECT_EQ(hover.x, 30);
}

TEST_F(Grab, MoveGivesClientAndOuterPositions) {
    struct Got {
        int32_t cx = 0, cy = 0, sx = 0, sy = 0;
        int count = 0;
    } got;
    QObject::connect(grab_, &HWndGrab::Move,
                     [&](int32_t& cx, int32_t& cy, int32_t& sx, int32_t& sy) {
                         got = {cx, cy, sx, sy, got.count + 1};
                     });
    // The window has to be shown and its events handled first, because the frame, and so the
    // difference between outer and client position, is only known once the window system has
    // placed it.
    window_.setGeometry(100, 100, 300, 200);
    window_.show();
    Settle();
    window_.move(150, 160);  // the outer position
    Settle();
    // The number of moves depends on the window system, so only a lower bound is asked for. The
    // positions are compared with what the window itself reports and not with 150 and 160, which
    // the system may adjust.
    ASSERT_GE(got.count, 1);
    EXPECT_EQ(got.sx, window_.frameGeometry().x());
    EXPECT_EQ(got.sy, window_.frameGeometry().y());
    EXPECT_EQ(got.cx, window_.geometry().x());
    EXPECT_EQ(got.cy, window_.geometry().y());

    // move() places the frame, but the test needs the client area at x = 70000. The frame
    // therefore goes to 70000 less the left frame width: with a frame of 4 pixels that would be
    // 69996.
    window_.move(70000 - window_.geometry().x() + window_.frameGeometry().x(), -3);
    Settle();
    EXPECT_EQ(window_.geometry().x(), 70000);
    EXPECT_EQ(got.cx, 4464);  // the low word, signed
    // The outer position is not cut to 16 bits as the client position is, so it is compared with
    // the full frame value.
    EXPECT_EQ(got.sx, window_.frameGeometry().x());
}

// A setting goes into the bag only when it differs from its default, and on reading a missing key
// yields the default. Every default is therefore part of the saved format: changing one changes
// what existing bags load as.
TEST_F(Grab, SavedSettingsLeaveDefaultsOut) {
    platform::PropertyBag bag;
    grab_->WriteProperties(bag);
    EXPECT_TRUE(bag.Names().empty());

    std::vector<QString> keys;
    QObject::connect(grab_, &HWndGrab::PropertyChanged,
                     [&](const QString& key) { keys.push_back(key); });
    grab_->setLimitWindowSize(true);
    grab_->setLimitCodeSizing(false);
    grab_->setMinWidth(1000);  // set to its default: noticed, not written
    grab_->setMinHeight(2500);
    grab_->setMaxWidth(9825);
    grab_->setMaxHeight(20000);
    grab_->setReturnAllMessages(true);
    grab_->setMouseHoverTime(50);
    // All eight setters notify, in call order, including MinWidth, which was set to the value it
    // already had. MouseHoverTime notifies as well but does not appear among the saved names
    // below.
    EXPECT_EQ(keys, (std::vector<QString>{"LimitSize", "LimitCodeSizing", "MinWidth", "MinHeight",
                                          "MaxWidth", "MaxHeight", "ReturnAllMessages",
                                          "MouseHoverTime"}));
    grab_->WriteProperties(bag);
    EXPECT_EQ(bag.Names(),
              (std::vector<std::string>{"LimitSize", "LimitCodeSizing", "MinHeight", "MaxWidth",
                                        "MaxHeight", "ReturnAllMessages"}));
    // The fallbacks, true here and 0 below, differ from the stored values, so a missing key could
    // not pass these checks.
    EXPECT_FALSE(bag.ReadBool("LimitCodeSizing", true));
    EXPECT_EQ(bag.ReadInt32("MaxWidth", 0), 9825);

    // Starts without a parent and reads a bag with only two keys, so every other value checked
    // below has to come from the defaults.
    HWndGrab other;
    platform::PropertyBag saved;
    saved.WriteProperty("LimitSize", true);
    saved.WriteProperty("MaxWidth", int32_t{9825});
    other.ReadProperties(saved);
    EXPECT_TRUE(other.LimitWindowSize());
    EXPECT_TRUE(other.LimitCodeSizing());
    EXPECT_EQ(other.MaxWidth(), 9825);
    EXPECT_EQ(other.MaxHeight(), 6000);
    EXPECT_EQ(other.MinWidth(), 1000);
    EXPECT_EQ(other.MinHeight(), 1000);
    EXPECT_FALSE(other.ReturnAllMessages());
    EXPECT_EQ(other.AttachedWindow(), nullptr);  // not sited
}

// The limits are in twips, 15 to a pixel, and the result is in pixels: 3000 twips give 200. The
// maximum is compared with the current size, not with a size already raised to the minimum. With
// limits 7000 and 5000, a size of 400 is 6000 twips, over the maximum, and becomes 333; a size of
// 100 is 1500 twips, under it, and is raised to 467.
TEST(GrabLimits, AxisLimitsInTwips) {
    struct Case {
        int current;
        int32_t minTwips, maxTwips;
        int expected;
    } cases[] = {
        {100, 3000, 6000, 200},  // below the minimum
        {500, 3000, 6000, 400},  // above the maximum
        {300, 3000, 6000, 300},  // within
        {50, 1000, 6000, 67},    // 66.67 pixels round to 67
        {400, 7000, 5000, 333},  // between a maximum below the minimum: the maximum wins
        {100, 7000, 5000, 467},  // below both: the maximum does not apply
        {600, 7000, 5000, 333},  // above both
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HWndGrab::LimitAxis(c.current, c.minTwips, c.maxTwips), c.expected)
            << c.current << " " << c.minTwips << " " << c.maxTwips;
    }
}

// Adds a visible window that starts with a client area of 300 by 300, and limits of 200 and 400
// pixels on both axes. Limiting itself is not switched on here, so each test does that once the
// window has settled.
class GrabSizing : public Grab {
  protected:
    void SetUp() override {
        Grab::SetUp();
        window_.setGeometry(100, 100, 300, 300);
        window_.show();
        Settle();
        grab_->setMinWidth(3000);  // 200 pixels
        grab_->setMinHeight(3000);
        grab_->setMaxWidth(6000);  // 400 pixels
        grab_->setMaxHeight(6000);
    }
    // The limits apply to the window with its frame, so the tests compare this size and not that
    // of the client area.
    QSize Outer() const { return window_.frameGeometry().size(); }
    // A size change made by the window system, as when the user drags the frame.
    void Drag(const QRect& client) {
        // Going through the QWindow and not through QWidget::resize is what makes the change count
        // as a drag and not as sizing by code. windowHandle() is null until the native window
        // exists, so the window has to be shown first, as SetUp does.
        window_.windowHandle()->setGeometry(client);
        Settle();
    }
};

// Sizing by the program is limited only with both switches on. The two axes are treated
// separately: a request of 250 by 900 keeps its width and has only its height cut to 400.
TEST_F(GrabSizing, CodeSizingIsLimitedOnlyWhenAskedFor) {
    constexpr int kAsAsked = -1;  // the outer size of the client size asked for
    struct Case {
        bool limitSize, limitCode;
        QSize request;  // client size asked for by the program
        int outerWidth, outerHeight;
    } cases[] = {
        {true, true, {50, 60}, 200, 200},
        {true, true, {900, 900}, 400, 400},
        {true, true, {250, 900}, kAsAsked, 400},
        {true, true, {250, 250}, kAsAsked, kAsAsked},
        {true, false, {50, 60}, kAsAsked, kAsAsked},
        {false, true, {50, 60}, kAsAsked, kAsAsked},
    };
    for (const Case& c : cases) {
        // Limiting has to be off before the size is reset, or the switches left by the previous
        // case could act on the reset itself.
        grab_->setLimitWindowSize(false);
        window_.setGeometry(100, 100, 300, 300);
        grab_->setLimitWindowSize(c.limitSize);
        grab_->setLimitCodeSizing(c.limitCode);
        const QPoint place = window_.frameGeometry().topLeft();
        // Requests are client sizes but expectations are outer sizes, so the frame's share is
        // measured here and added to the request wherever no limit applies.
        const QSize margins = window_.frameGeometry().size() - window_.geometry().size();
        window_.resize(c.request);
        const QSize asAsked = c.request + margins;
        // No Settle comes between resize() and this check: the limited size is expected to be in
        // force as soon as the call returns.
        EXPECT_EQ(Outer(), QSize(c.outerWidth == kAsAsked ? asAsked.width() : c.outerWidth,
                                 c.outerHeight == kAsAsked ? asAsked.height() : c.outerHeight))
            << c.limitSize << c.limitCode << " " << c.request.width() << "x" << c.request.height();
        EXPECT_EQ(window_.frameGeometry().topLeft(), place);
    }
}

// The corner that the drag did not move has to stay put when the size is corrected; otherwise the
// window would creep across the screen while its frame is being dragged.
TEST_F(GrabSizing, DragIsLimitedKeepingTheFarCorner) {
    grab_->setLimitWindowSize(true);
    grab_->setLimitCodeSizing(false);  // drags are limited all the same
    const QRect before = window_.frameGeometry();

    // The top-left corner dragged in far enough to make the window too small.
    const QRect client = window_.geometry();
    // Left and top move in by 250 and 280 while width and height shrink by as much, so right and
    // bottom stay. This leaves 50 by 20 for the client area, and the correction to 200 by 200 has
    // to move left and top back out.
    Drag(QRect(client.left() + 250, client.top() + 280, client.width() - 250,
               client.height() - 280));
    QRect now = window_.frameGeometry();
    EXPECT_EQ(now.size(), QSize(200, 200));
    EXPECT_EQ(now.bottomRight(), before.bottomRight());

    // The bottom-right corner dragged out too far.
    const QRect start = window_.frameGeometry();
    // Here the top-left stays and the size grows, so the cut to 400 by 400 must come off the right
    // and bottom. The reference rectangle was read anew because the first drag moved the window.
    Drag(QRect(window_.geometry().topLeft(), QSize(800, 700)));
    now = window_.frameGeometry();
    EXPECT_EQ(now.size(), QSize(400, 400));
    EXPECT_EQ(now.topLeft(), start.topLeft());
}

TEST_F(GrabSizing, NoLimitsWhenOffOrMaximised) {
    grab_->setLimitWindowSize(false);
    const QRect client = window_.geometry();
    // SetUp has stored a minimum of 200 pixels, but with the switch off it has no effect and the
    // client area stays at 50 by 50.
    Drag(QRect(client.topLeft(), QSize(50, 50)));
    EXPECT_EQ(window_.geometry().size(), QSize(50, 50));

    grab_->setLimitWindowSize(true);
    window_.showMaximized();
    Settle();
    EXPECT_GT(window_.frameGeometry().width(), 400);  // the maximised size is not limited
}

}  // namespace
}  // namespace corvane
