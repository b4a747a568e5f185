// The hover button's states, mouse events, option groups, keys and focus.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "hover_fixture.h"

using namespace corvane;
using namespace corvane::test;
using Names = std::vector<std::string>;

// No press is sent here: the state follows from the buttons held during each move. A move with the
// left button down therefore gives hcdown at once.
TEST(HoverInput, MovesHoverAndPressStatesWithTheirArgumentsInTwips) {
    HoverForm f;
    EventLog log(f.button);
    Move(f.button, {10, 4});
    EXPECT_EQ(f.button->HoverState(), hcHover);
    SendMouse(f.button, QEvent::MouseMove, {20, 6}, Qt::NoButton, Qt::LeftButton,
              Qt::ControlModifier);
    EXPECT_EQ(f.button->HoverState(), hcdown);
    Leave(f.button);
    EXPECT_EQ(f.button->HoverState(), hcNormal);
    // Positions are pixels times 15, so (10, 4) becomes 150 and 60. In the second move 1 is the
    // held left button and 2 is Ctrl.
    EXPECT_EQ(log.entries, (Names{"MouseMove 0 0 150 60", "MouseMove 1 2 300 90", "MouseLeave"}));
}

TEST(HoverInput, PressMoveOffAndReleaseElsewhereGivesNoUpAndNoClick) {
    HoverForm f;
    // With the check box style a completed click would change the value, so the value still being
    // false at the end shows that the press was dropped.
    f.button->setStyle(hcCheckbox);
    EventLog log(f.button);
    Move(f.button, {50, 15});
    Press(f.button, {50, 15});
    EXPECT_EQ(f.button->HoverState(), hcdown);
    // The button is 100 pixels wide, so x = 150 lies outside. The move is reported as MouseLeave
    // instead of MouseMove, and neither the release nor the later leave may report anything more.
    Move(f.button, {150, 15}, Qt::LeftButton);  // outside, still held
    EXPECT_EQ(f.button->HoverState(), hcNormal);
    Release(f.button, {150, 15});
    Leave(f.button);  // Qt's own leave once the grab ends
    EXPECT_EQ(log.Names(), (Names{"MouseMove", "MouseDown", "MouseLeave"}));
    EXPECT_FALSE(f.button->Value());
    EXPECT_EQ(f.button->HoverState(), hcNormal);
}

TEST(HoverInput, ReleasesByPartButtonAndStyle) {
    // Each case is one press and release at the same spot. In the check box cases the value turns
    // true even for the right button and the drop part, so the change does not depend on a Click
    // event.
    struct Case {
        const char* name;
        hcStyle style;
        int dropWidth;  // 0: no drop menu
        int x;          // from the left of a 100-pixel button
        Qt::MouseButton button;
        // Expected names in order, without arguments or change notices, as EventLog::Names gives
        // them.
        Names events;
        bool value;
    } cases[] = {
        {"left on the main part",
         hcButton,
         0,
         50,
         Qt::LeftButton,
         {"MouseDown", "MouseUp", "Click"},
         false},
        {"left on the drop part",
         hcCheckbox,
         12,
         95,
         Qt::LeftButton,
         {"DropMenuMouseDown", "DropMenuMouseUp", "DropMenuClick"},
         true},
        {"right on a check box",
         hcCheckbox,
         0,
         50,
         Qt::RightButton,
         {"MouseDown", "MouseUp"},
         true},
        {"25 from the right with a 30-pixel drop part",
         hcButton,
         30,
         75,
         Qt::LeftButton,
         {"DropMenuMouseDown", "DropMenuMouseUp", "DropMenuClick"},
         false},
        {"31 from the right with a 30-pixel drop part",
         hcButton,
         30,
         69,
         Qt::LeftButton,
         {"MouseDown", "MouseUp", "Click"},
         false},
    };
    // A new form for each case starts the value at false and the log empty.
    for (const Case& c : cases) {
        HoverForm f;
        f.button->setStyle(c.style);
        if (c.dropWidth > 0) {
            auto menu = std::make_shared<cHovBtnDropMenu>();
            // The drop part is measured from the right edge. With a width of 30, x = 75 is 25 from
            // the right and belongs to it, while x = 69 is 31 from the right and belongs to the
            // main part.
            menu->DropArrowWidth = c.dropWidth;
            f.button->setDropMenu(menu);
        }
        EventLog log(f.button);
        Press(f.button, {c.x, 10}, c.button);
        Release(f.button, {c.x, 10}, c.button);
        EXPECT_EQ(log.Names(), c.events) << c.name;
        EXPECT_EQ(f.button->Value(), c.value) << c.name;
        // The pointer is still over the button after the release, so the state is hover even
        // though no move came first.
        EXPECT_EQ(f.button->HoverState(), hcHover) << c.name;
    }
}

TEST(HoverInput, MouseEventsCarryTheChangedButtonAndShiftMask) {
    HoverForm f;
    EventLog log(f.button);
    SendMouse(f.button, QEvent::MouseButtonPress, {4, 2}, Qt::MiddleButton, Qt::MiddleButton,
              Qt::ShiftModifier);
    // Nothing is held any more at the release, so the 4 in its entry must come from the changed
    // button and not from the held set.
    SendMouse(f.button, QEvent::MouseButtonRelease, {4, 2}, Qt::MiddleButton, Qt::NoButton,
              Qt::ShiftModifier);
    EXPECT_EQ(log.entries, (Names{"MouseDown 4 1 60 30", "MouseUp 4 1 60 30"}));
}

TEST(HoverInput, OptionButtonClearsEveryOtherOptionHoverButtonOfTheForm) {
    HoverForm f;
    auto* frame = new QWidget(f.form.get());
    // This one sits a level deeper, inside the frame, so clearing has to search beyond the direct
    // children of the form.
    auto* inFrame = new HoverCommand(frame);
    auto* sibling = new HoverCommand(f.form.get());
    auto* plain = new HoverCommand(f.form.get());  // button style keeps its value
    auto* command = new QPushButton(f.form.get());
    // A checked button of another class must come through the clearing untouched.
    command->setCheckable(true);
    command->setChecked(true);
    for (HoverCommand* b : {f.button, inFrame, sibling}) {
        b->setStyle(hcOption);
        b->setValue(true);
    }
    plain->setValue(true);
    EventLog log(f.button);
    // The group is cleared by a real press and release, which also sets the clicked button's own
    // value.
    Press(f.button, {5, 5});
    Release(f.button, {5, 5});
    EXPECT_TRUE(f.button->Value());
    EXPECT_FALSE(inFrame->Value());
    EXPECT_FALSE(sibling->Value());
    EXPECT_TRUE(plain->Value());
    EXPECT_TRUE(command->isChecked());
    EXPECT_EQ(log.Names(), (Names{"MouseDown", "MouseUp", "Click"}));
}

TEST(HoverInput, PointerLeavingDuringAnEventEndsNormalWithoutMouseLeave) {
    HoverForm f;
    // The log is connected before the handler below, and Qt calls handlers in the order of
    // connection, so MouseDown is recorded before the pointer leaves.
    EventLog log(f.button);
    // The host's handler runs a nested loop in which the pointer leaves.
    QObject::connect(f.button, &HoverCommand::MouseDown,
                     [&](int16_t, int16_t, float, float) { Leave(f.button); });
    Move(f.button, {5, 5});
    Press(f.button, {5, 5});
    // The rest of the press runs after the handler returns and must not put a pressed or hover
    // state back over the normal one.
    EXPECT_EQ(f.button->HoverState(), hcNormal);
    EXPECT_EQ(log.Names(), (Names{"MouseMove", "MouseDown"}));
}

TEST(HoverInput, ANewButtonNeverHearsThePointerLeave) {
    QWidget form;
    // Unlike the button of HoverForm, this one never goes through ReadProperties. The leave then
    // has no effect: the state stays at hover and no event is raised.
    HoverCommand button(&form);
    button.resize(100, 30);
    EventLog log(&button);
    Move(&button, {5, 5});
    Leave(&button);
    EXPECT_EQ(button.HoverState(), hcHover);
    EXPECT_EQ(log.Names(), (Names{"MouseMove"}));
}

namespace {
// Shows the form and makes it the active window, so that shortcuts and focus work.
void Activate(QWidget* form) {
    form->show();
    form->activateWindow();
    // activateWindow only asks the window system, so the active window is also set within Qt.
    QApplication::setActiveWindow(form);
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
}
}  // namespace

TEST(HoverInput, AccessKeyDefaultAndCancelKeysRaiseClickOnly) {
    HoverForm f;
    auto* edit = new QLineEdit(f.form.get());
    edit->move(10, 100);
    f.button->setStyle(hcCheckbox);
    f.button->setCaption("&Check");
    auto* cancel = new HoverCommand(f.form.get());
    // Reading an empty bag loads the button the way HoverForm loads its own.
    cancel->ReadProperties(platform::PropertyBag());
    // The caption has no ampersand, so Alt+C can reach only the "&Check" button.
    cancel->setCaption("Cancel");
    cancel->setCancel(true);
    f.button->setDefault(true);
    Activate(f.form.get());
    // The keys go to the text box, so any click must come from the form's key handling and not
    // from a focused button.
    edit->setFocus();
    EventLog log(f.button);
    EventLog cancelLog(cancel);
    QTest::keyClick(edit, Qt::Key_C, Qt::AltModifier);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Space);
    QTest::keyClick(edit, Qt::Key_Escape);
    // Alt+C and Return give one click each. Space is ordinary input for the text box and adds
    // none, and Escape goes to the cancel button.
    EXPECT_EQ(log.Names(), (Names{"Click", "Click"}));
    EXPECT_EQ(cancelLog.Names(), (Names{"Click"}));
    EXPECT_FALSE(f.button->Value());
    EXPECT_EQ(f.button->HoverState(), hcNormal);
}

TEST(HoverInput, FocusMarkFollowsFocusAndTheDefaultButton) {
    HoverForm f;
    auto* edit = new QLineEdit(f.form.get());
    edit->move(10, 100);
    auto* other = new HoverCommand(f.form.get());
    other->setGeometry(150, 10, 100, 30);
    other->ReadProperties(platform::PropertyBag());
    f.button->setDefault(true);
    Activate(f.form.get());

    edit->setFocus();
    // Lets pending focus events be handled before the state is read.
    QApplication::processEvents();
    EXPECT_FALSE(f.button->ButtonActive());
    EXPECT_TRUE(f.button->HasFocus() == false);
    // Read through the face: the focus dots invert the face colour two pixels in.
    f.button->setBackColour(0x00FF0000);
    // The low byte is red, so 0x00FF0000 is pure blue (0, 0, 255), and its inverse is (255, 255,
    // 0). The test works only for a button whose face has this colour.
    auto dotted = [](HoverCommand* b) { return b->RenderFace().pixel(2, 2) == qRgb(255, 255, 0); };
    EXPECT_TRUE(dotted(f.button));  // default button, focus on a text box
    other->setBackColour(0x00FF0000);
    EXPECT_FALSE(dotted(other));

    other->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(other->HasFocus());
    // The default button reports active while another hover button has the focus, though it did
    // not while the text box had it.
    EXPECT_TRUE(f.button->ButtonActive());
    EXPECT_TRUE(dotted(other));
    EXPECT_FALSE(dotted(f.button));  // handed over to the button holding the focus

    // With the mark switched off, no dots appear even when the button is both the default and the
    // focused one.
    f.button->setShowFocusRect(false);
    f.button->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(dotted(f.button));
}

TEST(HoverInput, DragAndDropInManualModeReportsTwipsAndTakesTheHostsEffect) {
    HoverForm f;
    EXPECT_FALSE(f.button->acceptDrops());
    f.button->setOLEDropMode(odmManual);
    std::vector<std::string> seen;
    QObject::connect(
        f.button, &HoverCommand::OLEDragOver,
        [&](const QMimeData*, int32_t& effect, int16_t, int16_t, float x, float y, int16_t state) {
            // The effect is noted before it is changed, so the entry shows what was offered: 3 is
            // copy (1) plus move (2).
            seen.push_back("over " + std::to_string(state) + " " + std::to_string(effect) + " " +
                           std::to_string(static_cast<int>(x)) + " " +
                           std::to_string(static_cast<int>(y)));
            effect = state == 2 ? 0 : effect;  // refuse while moving
        });
    QObject::connect(f.button, &HoverCommand::OLEDragDrop,
                     [&](const QMimeData* data, int32_t& effect, int16_t, int16_t, float x, float) {
                         seen.push_back("drop " + data->text().toStdString() + " " +
                                        std::to_string(static_cast<int>(x)));
                         // The host picks copy from the offered actions, and the drop event must
                         // hand that choice back as its action.
                         effect = 1;
                     });
    QMimeData data;
    data.setText("clip");
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    // The events are built and sent by hand, so the drop can follow even though the move before it
    // is refused.
    QDragEnterEvent enter(QPoint(2, 3), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.button, &enter);
    QDragMoveEvent move(QPoint(4, 5), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.button, &move);
    // The handler set the effect to 0 in state 2, and that must reach Qt as a refused move.
    EXPECT_FALSE(move.isAccepted());
    QDropEvent drop(QPointF(6, 7), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.button, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    // The enter arrives with state 0 and the move with state 2. Pixels become twips: (2, 3) gives
    // 30 and 45, (4, 5) gives 60 and 75, and the drop's x of 6 gives 90.
    EXPECT_EQ(seen, (Names{"over 0 3 30 45", "over 2 3 60 75", "drop clip 90"}));
}
