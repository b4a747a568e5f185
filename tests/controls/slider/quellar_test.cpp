// The slider combo: text and slider in step, dropping and closing, keys, properties and the
// persisted settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

#include "controls/slider/Quellar.h"
#include "platform/vberr.h"

using namespace corvane;
using platform::PropertyBag;
using platform::PropertyValue;

namespace {
// A shown, active form holding one slider combo and a second control to move the focus to.
struct ComboForm {
    ComboForm() : form(std::make_unique<QWidget>()) {
        form->resize(400, 300);
        // The form owns the combo and the line edit as child widgets, so the plain pointers below
        // stay valid for as long as the form lives.
        combo = new Quellar(form.get());
        combo->setObjectName("qlrLevel");
        combo->move(10, 10);
        other = new QLineEdit(form.get());
        other->move(10, 200);
        // The constituent controls are found by object name. Renaming one in Quellar would leave a
        // null pointer here, and the tests would crash instead of failing.
        text = combo->findChild<QLineEdit*>("txtInput");
        button = combo->findChild<QToolButton*>("cmdDropDown");
        slider = combo->findChild<QSlider*>("sldAdjust");
        // The lambda keeps this pointer, so a ComboForm has to stay where it was constructed.
        QObject::connect(combo, &Quellar::Change, [this] { ++changes; });
        form->show();
        form->activateWindow();
        QApplication::setActiveWindow(form.get());
        // Key and focus tests need an active window. The result is kept so that they can stop at
        // once where the platform doesn't grant it.
        active = QTest::qWaitForWindowActive(form.get());
        // Focus starts in the text box, and the pending events are handled before a test begins to
        // count.
        text->setFocus();
        QApplication::processEvents();
    }
    std::unique_ptr<QWidget> form;
    Quellar* combo = nullptr;
    QLineEdit* other = nullptr;
    QLineEdit* text = nullptr;
    QToolButton* button = nullptr;
    QSlider* slider = nullptr;
    int changes = 0;
    bool active = false;
};
}  // namespace

TEST(Quellar, TypingMovesTheSliderAndClearingSetsZero) {
    ComboForm f;
    ASSERT_TRUE(f.active);
    QTest::keyClicks(f.text, "7");
    EXPECT_EQ(f.slider->value(), 7);
    EXPECT_EQ(f.combo->Value(), 7);
    EXPECT_EQ(f.changes, 1);
    // Counts two changes on top of the typed one: the text becoming empty, then the "0" written
    // back by the slider.
    f.text->clear();
    EXPECT_EQ(f.slider->value(), 0);
    // The slider's move to 0 writes its value back into the text, a second change.
    EXPECT_EQ(f.text->text(), "0");
    EXPECT_EQ(f.changes, 3);
    // Only digits can be typed.
    f.text->clear();
    QTest::keyClicks(f.text, "a-4x");
    EXPECT_EQ(f.text->text(), "4");
}

TEST(Quellar, SliderRewritesTheTextAndEveryChangeRaisesChangeOnce) {
    ComboForm f;
    f.slider->setValue(9);
    EXPECT_EQ(f.text->text(), "9");
    // The rewritten text asks the slider for the value it already has. That is no move, so the
    // exchange ends after one Change.
    EXPECT_EQ(f.changes, 1);
    f.combo->setValue(4);
    EXPECT_EQ(f.text->text(), "4");
    EXPECT_EQ(f.changes, 2);
}

TEST(Quellar, TypedNumbersOutsideTheRangeAreHeldAtItsEnds) {
    ComboForm f;
    // The "2" moves the slider to 2; the "5" makes 25, which is held at the maximum of 10, and
    // that move replaces the text.
    QTest::keyClicks(f.text, "25");
    EXPECT_EQ(f.slider->value(), 10);
    EXPECT_EQ(f.text->text(), "10");  // the slider's move rewrites the text
    // Appended to "10", this makes 100, which is again held at 10, where the slider already
    // stands.
    QTest::keyClicks(f.text, "0");
    EXPECT_EQ(f.text->text(), "100");  // the slider did not move: left alone while typing
    f.other->setFocus();               // leaving the text box shows what the slider holds
    QApplication::processEvents();
    EXPECT_EQ(f.text->text(), "10");
    f.combo->setMax(100000);
    // The number doesn't fit an int, so it has to be held at the maximum rather than wrap round or
    // be read as zero.
    f.text->setText("99999999999999");  // beyond 32 bits
    EXPECT_EQ(f.slider->value(), 100000);
}

TEST(Quellar, EscapeAfterDroppingGivesBackTheValueFromBeforeTheDrop) {
    ComboForm f;
    ASSERT_TRUE(f.active);
    f.combo->setValue(3);
    // Taken before the drop, to show that the combo grows by exactly the slider's height and
    // shrinks back afterwards.
    const int collapsed = f.combo->height();
    QTest::mouseClick(f.button, Qt::LeftButton);
    EXPECT_TRUE(f.combo->Dropped());
    EXPECT_EQ(f.combo->height(), collapsed + f.slider->height());
    // Dropping hands the focus to the slider, which is why the Escape below is sent there and not
    // to the text box.
    EXPECT_TRUE(f.slider->hasFocus());
    f.slider->setValue(8);
    // The text follows the slider while it is dropped, so Escape has to undo a change that is
    // already visible in both controls.
    EXPECT_EQ(f.text->text(), "8");
    QTest::keyClick(f.slider, Qt::Key_Escape);
    EXPECT_FALSE(f.combo->Dropped());
    EXPECT_EQ(f.text->text(), "3");
    EXPECT_EQ(f.slider->value(), 3);
    EXPECT_EQ(f.combo->height(), collapsed);
    EXPECT_TRUE(f.text->hasFocus());
}

TEST(Quellar, ClosingKeepsTheValueByEnterF4ButtonOrFocusLoss) {
    struct Case {
        const char* name;
        // The action that closes the dropped combo. In contrast to Escape, each of these must keep
        // the 8 and not return to the 3 from before the drop.
        std::function<void(ComboForm&)> close;
    } cases[] = {
        {"Enter", [](ComboForm& f) { QTest::keyClick(f.slider, Qt::Key_Return); }},
        {"F4", [](ComboForm& f) { QTest::keyClick(f.slider, Qt::Key_F4); }},
        {"button", [](ComboForm& f) { QTest::mouseClick(f.button, Qt::LeftButton); }},
        {"focus elsewhere",
         [](ComboForm& f) {
             f.other->setFocus();
             // Lets the pending events run before the result is checked, in case the closing
             // follows from one of them.
             QApplication::processEvents();
         }},
    };
    for (const Case& c : cases) {
        ComboForm f;
        ASSERT_TRUE(f.active);
        f.combo->setValue(3);
        // F4 in the text box is the keyboard's way to drop the slider; pressed again in the
        // slider, it closes it.
        QTest::keyClick(f.text, Qt::Key_F4);
        ASSERT_TRUE(f.combo->Dropped()) << c.name;
        f.slider->setValue(8);
        c.close(f);
        EXPECT_FALSE(f.combo->Dropped()) << c.name;
        EXPECT_EQ(f.text->text(), "8") << c.name;
        EXPECT_EQ(f.slider->value(), 8) << c.name;
        EXPECT_EQ(f.combo->height(), f.combo->CollapsedHeight()) << c.name;
    }
}

TEST(Quellar, EscapeBeforeTheFirstDropSetsZero) {
    ComboForm f;
    f.combo->setValue(6);
    // Escape goes back to the value noted at the last drop. With no drop so far that value is
    // still zero, so the 6 is lost.
    QTest::keyClick(f.text, Qt::Key_Escape);
    EXPECT_EQ(f.text->text(), "0");
    EXPECT_EQ(f.slider->value(), 0);
    EXPECT_FALSE(f.combo->Dropped());
}

TEST(Quellar, ResizingWhileDroppedKeepsTheCollapsedHeight) {
    ComboForm f;
    // While collapsed, a new height becomes the collapsed height.
    f.combo->resize(200, 30);
    EXPECT_EQ(f.combo->CollapsedHeight(), 30);
    QTest::keyClick(f.text, Qt::Key_F4);
    // While dropped, the width is taken over but the height of 90 is not: the text box keeps its
    // 30 and the slider lies directly below it.
    f.combo->resize(250, 90);
    EXPECT_EQ(f.combo->CollapsedHeight(), 30);
    EXPECT_EQ(f.text->geometry(), QRect(0, 0, 250, 30));
    EXPECT_EQ(f.slider->geometry(), QRect(0, 30, 250, f.slider->height()));
    // The button sits 30 twips (2 pixels) in from the right, top and bottom edges.
    EXPECT_EQ(f.button->geometry(), QRect(250 - 17 - 2, 2, 17, 30 - 4));
    QTest::keyClick(f.slider, Qt::Key_Return);
    // Closing returns to the collapsed height of 30 and forgets the 90 set while dropped.
    EXPECT_EQ(f.combo->height(), 30);
}

TEST(Quellar, KeyDownSeesKeysFirstAndAZeroKeyCodeSwallowsThem) {
    ComboForm f;
    // The default maximum of 10 would turn the typed "55" into "10".
    f.combo->setMax(1000);
    std::vector<int> downs;
    std::vector<int> presses;
    bool swallow = false;
    QObject::connect(f.combo, &Quellar::KeyDown, [&](int16_t& code, int16_t& shift) {
        // Packs key code and shift state into one number: 0x35 with Shift gives 53 * 10 + 1 = 531.
        // The shift state stays below 10, so the two can't run together.
        downs.push_back(code * 10 + shift);
        if (swallow) {
            // The arguments are references, so writing zero here reaches the combo and cancels the
            // key.
            code = 0;
        }
    });
    QObject::connect(f.combo, &Quellar::KeyPress,
                     [&](int16_t& ascii) { presses.push_back(ascii); });
    QTest::keyClick(f.text, Qt::Key_5, Qt::ShiftModifier);  // the Shift key itself comes first
    EXPECT_EQ(downs, (std::vector<int>{16 * 10 + 1, 0x35 * 10 + 1}));
    EXPECT_EQ(f.text->text(), "5");
    // Forgets the first key pair; the next 5 is typed normally and makes "55".
    downs.clear();
    QTest::keyClick(f.text, Qt::Key_5);
    swallow = true;
    QTest::keyClick(f.text, Qt::Key_F4);
    QTest::keyClick(f.text, Qt::Key_Escape);
    QTest::keyClick(f.text, Qt::Key_6);
    EXPECT_FALSE(f.combo->Dropped());
    // KeyDown is raised for swallowed keys as well, and before the combo acts on F4 or Escape
    // itself.
    EXPECT_EQ(downs, (std::vector<int>{0x35 * 10, 115 * 10, 27 * 10, 0x36 * 10}));
    EXPECT_EQ(f.text->text(), "55");  // neither Escape's reset nor the 6 happened
    // KeyPress came just for the two digits that were typed: not for Shift, nor for any swallowed
    // key.
    EXPECT_EQ(presses, (std::vector<int>{'5', '5'}));
}

TEST(Quellar, KeyAsciiChangedByTheContainerIsTypedInstead) {
    ComboForm f;
    // Leaves room for two digits; with the default maximum of 10, the 93 would be replaced by
    // "10".
    f.combo->setMax(1000);
    QObject::connect(f.combo, &Quellar::KeyPress, [](int16_t& ascii) {
        if (ascii == '1') {
            ascii = '9';
        } else if (ascii == '2') {
            // Zero drops the character, while any other value takes its place. Typing "123"
            // therefore gives 9 for the 1, nothing for the 2 and the 3 unchanged.
            ascii = 0;
        }
    });
    QTest::keyClicks(f.text, "123");
    EXPECT_EQ(f.text->text(), "93");
}

TEST(Quellar, ClicksOfTheTextBoxArePassedOn) {
    ComboForm f;
    std::vector<std::string> seen;
    QObject::connect(f.combo, &Quellar::Click, [&] { seen.push_back("Click"); });
    QObject::connect(f.combo, &Quellar::DblClick, [&] { seen.push_back("DblClick"); });
    QTest::mouseClick(f.text, Qt::LeftButton);
    QTest::mouseDClick(f.text, Qt::LeftButton);
    ASSERT_FALSE(seen.empty());
    // Only the first event and the presence of a DblClick are checked, so the test doesn't fix how
    // many Clicks accompany a double click.
    EXPECT_EQ(seen.front(), "Click");
    EXPECT_NE(std::find(seen.begin(), seen.end(), "DblClick"), seen.end());
}

TEST(Quellar, PropertiesReachTheirConstituentsNotifyAndRefuseBadValues) {
    QWidget form;
    Quellar combo(&form);
    std::vector<std::string> changed;
    QObject::connect(&combo, &Quellar::PropertyChanged,
                     [&](const QString& name) { changed.push_back(name.toStdString()); });
    auto* text = combo.findChild<QLineEdit*>("txtInput");
    auto* slider = combo.findChild<QSlider*>("sldAdjust");
    combo.setMax(50);
    // The range has to be set before the value: -3 lies below the initial minimum of 0 and would
    // be refused.
    combo.setMin(-5);
    combo.setLargeChange(10);
    combo.setSmallChange(2);
    combo.setTickFrequency(5);
    combo.setValue(-3);
    combo.setEnabled(false);
    combo.setBorderStyle(bsNone);
    combo.setToolTipText("Level");
    combo.setBackColor(0x000000FF);
    EXPECT_EQ(slider->maximum(), 50);
    EXPECT_EQ(slider->minimum(), -5);
    EXPECT_EQ(slider->pageStep(), 10);
    EXPECT_EQ(slider->singleStep(), 2);
    EXPECT_EQ(slider->tickInterval(), 5);
    EXPECT_EQ(text->text(), "-3");
    EXPECT_FALSE(text->isEnabled());
    // Enabled reaches the text box but not the slider, which keeps its own state.
    EXPECT_TRUE(slider->isEnabled());
    EXPECT_FALSE(text->hasFrame());
    EXPECT_EQ(text->toolTip(), "Level");
    // Red is in the low byte of the colour value, so 0x000000FF has to arrive as QColor(255, 0,
    // 0).
    EXPECT_EQ(text->palette().color(QPalette::Base), QColor(255, 0, 0));
    // One notice for each setter, in the order of the calls above.
    EXPECT_EQ(changed, (std::vector<std::string>{"Max", "Min", "LargeChange", "SmallChange",
                                                 "TickFrequency", "Value", "Enabled", "BorderStyle",
                                                 "ToolTipText", "BackColor"}));

    // True just for a VBError with the invalid-value number. An accepted value or another error
    // number gives false and fails the check.
    auto refused = [](const std::function<void()>& set) {
        try {
            set();
        } catch (const VBError& e) {
            return e.Number == vberr::InvalidPropertyValue;
        }
        return false;
    };
    // One above the maximum of 50. Code that sets a value out of range gets an error, while a
    // typed number is held at the end of the range.
    EXPECT_TRUE(refused([&] { combo.setValue(51); }));
    EXPECT_TRUE(refused([&] { combo.setBorderStyle(enBorderStyle(2)); }));
    EXPECT_TRUE(refused([&] { combo.setLargeChange(-1); }));
    EXPECT_TRUE(refused([&] { combo.setMousePointer(16); }));
    // The refused 51 must not have been applied, not even as the nearest allowed value.
    EXPECT_EQ(combo.Value(), -3);
}

TEST(Quellar, LoadingFromAnEmptyBagGivesTheDefaultsAndTheTextZero) {
    QWidget form;
    Quellar combo(&form);
    auto* text = combo.findChild<QLineEdit*>("txtInput");
    EXPECT_EQ(text->text(), "");  // a new instance shows nothing
    // Loading also writes the value into the text box, so the empty box of a new instance then
    // shows "0".
    combo.ReadProperties(PropertyBag());
    EXPECT_EQ(combo.Max(), 10);
    EXPECT_EQ(combo.Min(), 0);
    EXPECT_EQ(combo.LargeChange(), 5);
    EXPECT_EQ(combo.SmallChange(), 1);
    EXPECT_EQ(combo.TickFrequency(), 1);
    EXPECT_EQ(combo.Value(), 0);
    EXPECT_EQ(combo.BorderStyle(), bsFixedSingle);
    EXPECT_EQ(combo.BackColor(), 0x80000005u);
    EXPECT_EQ(combo.ForeColor(), 0x80000008u);
    EXPECT_EQ(text->text(), "0");
    PropertyBag saved;
    combo.WriteProperties(saved);
    // Each property now equals its saved default, so saving has nothing to write.
    EXPECT_TRUE(saved.Names().empty());
}

TEST(Quellar, PersistedPropertiesRoundTripInTheirOrder) {
    QWidget form;
    Quellar combo(&form);
    combo.setMax(200);
    // Set before the value, since -7 would be refused with the initial minimum of 0.
    combo.setMin(-20);
    combo.setValue(-7);
    combo.setBackStyle(1);
    combo.setSmallChange(3);
    combo.setMousePointer(11);
    combo.setToolTipText("Gain");
    PropertyBag bag;
    combo.WriteProperties(bag);
    // The saved order is fixed and differs from the order of the calls above, where Max came first
    // and BackStyle fourth.
    EXPECT_EQ(bag.Names(), (std::vector<std::string>{"BackStyle", "Max", "Min", "MousePointer",
                                                     "SmallChange", "ToolTipText", "Value"}));
    // These two are stored as 16-bit integers, in contrast to TickStyle below, which takes 32
    // bits.
    EXPECT_EQ(bag.Find("BackStyle"), PropertyValue(int16_t{1}));
    EXPECT_EQ(bag.Find("MousePointer"), PropertyValue(int16_t{11}));
    // Put into the bag by hand, as it was left at its default above and therefore not written.
    bag.WriteProperty("TickStyle", int32_t{3});

    Quellar copy(&form);
    copy.ReadProperties(bag);
    EXPECT_EQ(copy.Max(), 200);
    EXPECT_EQ(copy.Min(), -20);
    // Survives just if the loaded range is in place before the value; against the default minimum
    // of 0, -7 wouldn't fit.
    EXPECT_EQ(copy.Value(), -7);
    EXPECT_EQ(copy.BackStyle(), 1);
    EXPECT_EQ(copy.SmallChange(), 3);
    EXPECT_EQ(copy.MousePointer(), 11);
    EXPECT_EQ(copy.ToolTipText(), "Gain");
    EXPECT_EQ(copy.findChild<QLineEdit*>("txtInput")->text(), "-7");
    EXPECT_EQ(copy.findChild<QSlider*>("sldAdjust")->tickPosition(), QSlider::NoTicks);
    PropertyBag again;
    copy.WriteProperties(again);
    // The style must also be kept for saving and not merely applied to the slider, or it would be
    // lost the next time the form is stored.
    EXPECT_EQ(again.Find("TickStyle"), PropertyValue(int32_t{3}));
}
