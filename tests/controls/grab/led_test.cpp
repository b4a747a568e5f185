// The LED display: digit and mask patterns, range errors in run and design mode, the layout of
// the segments and the point, saved settings, drawing and the property page.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include "controls/grab/LED.h"
#include "controls/grab/LEDProperties.h"
#include "platform/msgbox.h"
#include "platform/vberr.h"

using namespace corvane;
using platform::PropertyBag;

namespace {
// Which segments show the on colour.
std::vector<int> Lit(const LED& led) {
    // A segment counts as lit when its colour equals the on colour, so this works only while the
    // on and off colours differ. Indices are collected in ascending order, which lets the tests
    // compare whole vectors.
    std::vector<int> lit;
    for (int i = 0; i < 7; ++i) {
        if (led.SegmentColour(i) == led.LEDColorOn()) {
            lit.push_back(i);
        }
    }
    return lit;
}

// Returns 0 when the action raises nothing. Only VBError is caught; another exception passes
// through and fails the test.
int32_t RaisedNumber(const std::function<void()>& action) {
    try {
        action();
    } catch (const VBError& e) {
        return e.Number;
    }
    return 0;
}
}  // namespace

TEST(LED, DigitsLightTheirSegments) {
    LED led;
    struct Case {
        int16_t value;
        std::vector<int> lit;
    } cases[] = {
        {8, {0, 1, 2, 3, 4, 5, 6}}, {1, {4, 6}},          {0, {0, 2, 3, 4, 5, 6}}, {7, {0, 4, 6}},
        {4, {1, 3, 4, 6}},          {2, {0, 1, 2, 4, 5}},
    };
    // One display is used for all the digits, so each value must also put out what the previous
    // one lit: after the 8, the 1 leaves only segments 4 and 6.
    for (const Case& c : cases) {
        led.setValue(c.value);
        EXPECT_EQ(Lit(led), c.lit) << c.value;
    }
    // The pattern lookup itself raises nothing outside 0 to 9; it gives an empty pattern. The
    // range error comes from setValue.
    EXPECT_EQ(LED::DigitPattern(10), 0);
    EXPECT_EQ(LED::DigitPattern(-1), 0);
}

TEST(LED, MasksAndRangeErrorsInRunMode) {
    LED led;
    led.setValue(3);
    const int32_t digitError = RaisedNumber([&] { led.setValue(10); });
    // The number is negative as a signed value, hence the cast. Its low part is the display's own
    // error code: 0x64 is 100 for a digit and, below, 0xC8 is 200 for a mask, the code that
    // ErrorText takes.
    EXPECT_EQ(static_cast<uint32_t>(digitError), 0x80040064u);
    EXPECT_EQ(led.Value(), 3);  // the previous digit stays shown
    EXPECT_EQ(Lit(led), (std::vector<int>{0, 1, 2, 4, 6}));
    try {
        led.setValue(-1);
    } catch (const VBError& e) {
        EXPECT_EQ(e.Description, "Invalid Value:  Valid values are 0 to 9.");
    }

    led.setValueIsMask(true);  // the value is not checked again
    led.setValue(0);
    EXPECT_TRUE(Lit(led).empty());
    // One bit per segment: 127 has the seven low bits set and lights all seven. 128 would need an
    // eighth bit and is refused.
    led.setValue(127);
    EXPECT_EQ(Lit(led).size(), 7u);
    const int32_t maskError = RaisedNumber([&] { led.setValue(128); });
    EXPECT_EQ(static_cast<uint32_t>(maskError), 0x800400C8u);
    EXPECT_EQ(led.Value(), 127);
    EXPECT_EQ(LED::ErrorText(200), "Invalid Value (Mask):  Valid values are 0 to 127.");
    EXPECT_EQ(LED::ErrorText(300), "Unknown Error!");
}

TEST(LED, DesignModeShowsTheErrorAndTakesZero) {
    LED led;
    led.setAmbientUserMode(false);
    led.setValue(5);
    // Created before the bad value is set, so that it records the message box the setter shows.
    MsgBoxRecorder boxes;
    led.setValue(12);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].title, "LED Error");
    EXPECT_EQ(boxes.boxes()[0].prompt, "Invalid Value:  Valid values are 0 to 9.");
    EXPECT_EQ(boxes.boxes()[0].style, mb::Exclamation);
    // The display falls back to 0 and not to the earlier 5, unlike run mode, which raises the
    // error and keeps the old value.
    EXPECT_EQ(led.Value(), 0);
}

TEST(LED, LayoutFromTheSmallerSide) {
    LED led;
    led.show();
    // At 15 twips to a pixel this is 600 by 1005, and the smaller side, 600, sets the proportions:
    // a margin of 45 and a point of 90. The point thus starts at 600 - 45 - 90 = 465, and the
    // right-hand segments lie at 600 - 135 - 90 = 375.
    led.resize(40, 67);  // 600 by 1005 twips
    EXPECT_EQ(led.DecimalRect(), QRectF(465, 1005 - 45 - 90, 90, 90));
    EXPECT_EQ(led.SegmentWidth(), 4);  // 4.5, halves to even
    const double right = 600 - 3 * 45 - 90;
    const double mid = 1005 / 2.0;
    EXPECT_EQ(led.SegmentLine(0), QLineF(105, 45, right - 60, 45));
    EXPECT_EQ(led.SegmentLine(1), QLineF(105, mid, right - 60, mid));
    EXPECT_EQ(led.SegmentLine(2), QLineF(105, 1005 - 45, right - 60, 1005 - 45));
    EXPECT_EQ(led.SegmentLine(4), QLineF(right, 105, right, mid - 60));
    EXPECT_EQ(led.SegmentLine(5), QLineF(45, mid + 60, 45, 1005 - 45 - 60));

    // Too large for the 16-bit layout: Overflow, and the parts stay where they were.
    const QLineF before = led.SegmentLine(0);
    // A hidden widget gets its resize event only when it is next shown, so the layout runs in the
    // explicit Arrange() call, where the error can be caught. 16000 pixels are 240000 twips, far
    // over the 16-bit limit of 32767.
    led.hide();
    led.resize(16000, 16000);
    EXPECT_EQ(RaisedNumber([&] { led.Arrange(); }), vberr::Overflow);
    EXPECT_EQ(led.SegmentLine(0), before);
}

TEST(LED, ColoursFollowAtOnceAndShowInTheDrawing) {
    LED led;
    led.resize(100, 160);
    led.setValue(1);
    led.setShowDecimal(true);
    led.setLEDColorOn(0x0000FF00);
    EXPECT_EQ(led.SegmentColour(4), 0x0000FF00u);
    EXPECT_EQ(led.DecimalColour(), 0x0000FF00u);
    EXPECT_EQ(led.SegmentColour(0), 0u);
    const QImage image = led.grab().toImage();
    // The layout is in twips but the image is in pixels, hence the division by 15. Sampling the
    // centres of the parts keeps clear of their edges.
    auto at = [&](const QPointF& twips) { return image.pixelColor((twips / 15).toPoint()); };
    EXPECT_EQ(at(led.SegmentLine(4).center()), QColor(0, 255, 0));
    EXPECT_EQ(at(led.SegmentLine(0).center()), QColor(0, 0, 0));
    EXPECT_EQ(at(led.DecimalRect().center()), QColor(0, 255, 0));
    led.setShowDecimal(false);
    EXPECT_EQ(led.DecimalColour(), 0u);
}

TEST(LED, SavedMaskLoadsBackShowingTheSameSegments) {
    LED led;
    led.setValueIsMask(true);
    // 100 is valid as a mask but not as a digit, so loading it fails unless the mask switch is
    // already on. The bag lists Value before ValueIsMask, so the order of reading can't simply
    // follow the order of writing.
    led.setValue(100);
    led.setShowDecimal(true);
    led.setBackStyle(Opaque);
    PropertyBag bag;
    led.WriteProperties(bag);
    EXPECT_EQ(bag.Names(),
              (std::vector<std::string>{"Value", "ShowDecimal", "BackStyle", "ValueIsMask"}));
    LED copy;
    copy.ReadProperties(bag);  // the mask switch is read before the value
    EXPECT_TRUE(copy.ValueIsMask());
    EXPECT_EQ(copy.Value(), 100);
    EXPECT_EQ(Lit(copy), Lit(led));
    EXPECT_EQ(copy.BackStyle(), Opaque);

    LED plain;
    plain.ReadProperties(PropertyBag());
    EXPECT_EQ(plain.BackStyle(), TRANSPARENT);
    EXPECT_EQ(plain.LEDColorOn(), 255u);
}

TEST(LED, PropertyPageShowsAndAppliesTheFirstSelected) {
    LED first;
    LED second;
    first.setValue(4);
    first.setShowBorder(true);
    LEDProperties page;
    EXPECT_EQ(page.windowTitle(), "LEDProperties");
    // Filling the fields from the selection must not count as an edit, which is why Changed() is
    // still false afterwards.
    page.SelectionChanged({&first, &second});
    auto* text = page.findChild<QLineEdit*>("txtValue");
    auto* mask = page.findChild<QCheckBox*>("chkValueIsMask");
    auto* border = page.findChild<QCheckBox*>("chkShowBorder");
    ASSERT_TRUE(text && mask && border);
    EXPECT_EQ(text->text(), "4");
    EXPECT_TRUE(border->isChecked());
    EXPECT_FALSE(page.Changed());

    mask->click();
    text->setText("99");
    EXPECT_TRUE(page.Changed());
    page.ApplyChanges();  // the mask switch comes before the value, so 99 is taken
    EXPECT_TRUE(first.ValueIsMask());
    EXPECT_EQ(first.Value(), 99);
    // The second control of the selection is neither shown nor written to.
    EXPECT_EQ(second.Value(), 0);

    // Text that is no number raises an error on applying, and the control keeps the 99 from the
    // previous apply.
    text->setText("abc");
    EXPECT_EQ(RaisedNumber([&] { page.ApplyChanges(); }), vberr::TypeMismatch);
    EXPECT_EQ(first.Value(), 99);
}
