// The LED display: segment patterns, range checks, layout of the parts and their drawing.
#include "controls/grab/LED.h"

#include <QCoreApplication>
#include <QPainter>

#include "common/WindowHelpers.h"
#include "platform/msgbox.h"
#include "platform/rounding.h"
#include "platform/syscolor.h"
#include "platform/vberr.h"

namespace corvane {

namespace {
// Turns a digit or a bit mask into seven segment colours plus a decimal point, and draws them
// scaled to the widget. Colours and geometry are kept apart. The property setters store a value,
// announce it through PropertyChanged and recompute the colours, while Arrange works out lines and
// widths from the widget's size and border. paintEvent reads both results and computes neither, so
// a change must refresh the matching part before the repaint. Arrange can raise Overflow, which
// the border setter and the resize handler catch.
constexpr const char* kSource = "LED";

// A 16-bit product as the runtime computes it: Overflow (6) when it does not fit.
int16_t Times(int16_t factor, int16_t value) {
    // The product is formed in 32 bits, where two 16-bit factors cannot overflow, and only then
    // checked. 3 * 10922 = 32766 passes; 3 * 10923 = 32769 raises.
    const int32_t product = static_cast<int32_t>(factor) * value;
    if (product < INT16_MIN || product > INT16_MAX) {
        RaiseError(vberr::Overflow, kSource);
    }
    return static_cast<int16_t>(product);
}
}  // namespace

// Only colours are set here. The lines and the point have no extent until the first Arrange,
// normally from the first resize event.
LED::LED(QWidget* parent) : QWidget(parent) {
    UpdateSegments();
    UpdateDecimalPoint();
}

int32_t LED::DigitPattern(int32_t digit) {
    static constexpr int32_t kPatterns[] = {125, 80, 55, 87, 90, 79, 111, 81, 127, 95};
    return digit >= 0 && digit <= 9 ? kPatterns[digit] : 0;
}

std::string LED::ErrorText(int32_t code) {
    switch (code) {
        case LEDOverFlow:
            return "Invalid Value:  Valid values are 0 to 9.";
        case LEDInvalidMask:
            return "Invalid Value (Mask):  Valid values are 0 to 127.";
        default:
            return "Unknown Error!";
    }
}

// ---- saved settings ----------------------------------------------------------------------

void LED::ReadProperties(const platform::PropertyBag& bag) {
    // ValueIsMask must come before Value, because setValue picks its range by it: a saved mask of
    // 100 would be refused as a digit.
    setValueIsMask(bag.ReadBool("ValueIsMask", false));
    setValue(bag.ReadInt16("Value", 0));
    setShowDecimal(bag.ReadBool("ShowDecimal", false));
    setLEDColorOn(static_cast<uint32_t>(bag.ReadInt32("LEDColorOn", 255)));
    setLEDColorOff(static_cast<uint32_t>(bag.ReadInt32("LEDColorOff", 0)));
    setShowBorder(bag.ReadBool("ShowBorder", false));
    setBackStyle(static_cast<BackStyleType>(bag.ReadInt32("BackStyle", TRANSPARENT)));
}

void LED::WriteProperties(platform::PropertyBag& bag) const {
    bag.WriteProperty("Value", value_, int16_t{0});
    bag.WriteProperty("ShowDecimal", showDecimal_, false);
    // Colours are stored as signed 32-bit numbers and cast back on loading. The defaults given
    // here must match those in ReadProperties.
    bag.WriteProperty("LEDColorOn", static_cast<int32_t>(colorOn_), int32_t{255});
    bag.WriteProperty("LEDColorOff", static_cast<int32_t>(colorOff_), int32_t{0});
    bag.WriteProperty("ShowBorder", showBorder_, false);
    bag.WriteProperty("BackStyle", int32_t{backStyle_}, int32_t{TRANSPARENT});
    bag.WriteProperty("ValueIsMask", valueIsMask_, false);
}

// ---- properties ----------------------------------------------------------------------------

void LED::setValue(int16_t value) {
    const bool bad = valueIsMask_ ? (value < 0 || value > 127) : (value < 0 || value > 9);
    if (bad) {
        ReportLEDError(valueIsMask_ ? LEDInvalidMask : LEDOverFlow);  // raises in run mode
        // Reached only in design mode; in run mode the raise has already left value_ untouched.
        value = 0;
    }
    value_ = value;
    Notify("Value");
    UpdateSegments();
}

void LED::setValueIsMask(bool value) {
    if (value == valueIsMask_) {
        return;
    }
    valueIsMask_ = value;  // Value is not checked again
    Notify("ValueIsMask");
    // The same value_ is now read the other way: a mask of 100 becomes a digit without a pattern,
    // so the segments all take the off colour.
    UpdateSegments();
}

void LED::setShowDecimal(bool value) {
    showDecimal_ = value;
    Notify("ShowDecimal");
    UpdateDecimalPoint();
}

void LED::setShowBorder(bool value) {
    showBorder_ = value;
    Notify("ShowBorder");
    try {
        // BorderPixels reads showBorder_, so the flag must be set before this call.
        Arrange();  // the border takes the outer pixel row and column
    } catch (const VBError&) {
        // the parts stay where they were
    }
}

void LED::setLEDColorOn(uint32_t value) {
    colorOn_ = value;
    Notify("LEDColorOn");
    UpdateSegments();
    UpdateDecimalPoint();
}

void LED::setLEDColorOff(uint32_t value) {
    colorOff_ = value;
    Notify("LEDColorOff");
    UpdateSegments();
    UpdateDecimalPoint();
}

void LED::setBackStyle(BackStyleType value) {
    if (value != TRANSPARENT && value != Opaque) {
        RaiseError(vberr::InvalidPropertyValue, std::string(kSource) + ".BackStyle");
    }
    backStyle_ = value;
    Notify("BackStyle");
    update();
}

void LED::ReportLEDError(int32_t code) {
    const std::string text = ErrorText(code);
    if (userMode_) {
        RaiseError(vbObjectError + code, kSource, text);
    }
    MsgBox(text, mb::Exclamation, "LED Error");
}

// ---- parts ---------------------------------------------------------------------------------

void LED::UpdateSegments() {
    const int32_t pattern = valueIsMask_ ? value_ : DigitPattern(value_);
    // Bit i belongs to segments_[i], in the order Arrange lists the lines. Pattern 80 is 64 + 16,
    // bits 4 and 6, which lights the two right-hand segments: the digit 1.
    for (int i = 0; i < 7; ++i) {
        segmentColours_[static_cast<size_t>(i)] = (pattern & (1 << i)) != 0 ? colorOn_ : colorOff_;
    }
    update();
}

void LED::UpdateDecimalPoint() {
    decimalColour_ = showDecimal_ ? colorOn_ : colorOff_;
    update();
}

void LED::Arrange() {
    const double w = std::max(width() - 2 * BorderPixels(), 0) * double(kTwipsPerPixel);
    const double h = std::max(height() - 2 * BorderPixels(), 0) * double(kTwipsPerPixel);
    // Gaps and thickness follow the shorter side, while segment lengths follow both. For w = 800
    // and h = 1200 twips: a = 60, b = 80, c = 120, lineWidth = 6 and right = 800 - 180 - 120 =
    // 500, so the top segment runs from x 140 to 420 and the point's box starts at x 620, y 1020.
    const double size = std::min(w, h);
    const int16_t a = CInt(0.075 * size);
    const int16_t b = CInt(0.1 * size);
    const int16_t c = CInt(0.15 * size);
    const int lineWidth = CInt(c * 0.05);
    const double right = w - Times(3, a) - c;  // the x of the right-hand segments
    const double mid = h / 2;
    std::array<QLineF, 7> lines = {QLineF(a + b, a, right - b, a),             // top
                                   QLineF(a + b, mid, right - b, mid),         // middle
                                   QLineF(a + b, h - a, right - b, h - a),     // bottom
                                   QLineF(a, a + b, a, mid - b),               // upper left
                                   QLineF(right, a + b, right, mid - b),       // upper right
                                   QLineF(a, mid + b, a, h - a - b),           // lower left
                                   QLineF(right, mid + b, right, h - a - b)};  // lower right
    // Members are assigned only after the conversions that can raise, so a failed call leaves the
    // old layout whole.
    segments_ = lines;
    segmentWidth_ = lineWidth;
    decimal_ = QRectF(w - a - c, h - a - c, c, c);
    update();
}

void LED::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    try {
        Arrange();
    } catch (const VBError&) {
        return;  // too large for the 16-bit layout: the parts stay where they were
    }
    // Other handlers, even another resize, can run inside this call, so it comes after the new
    // layout is in place.
    QCoreApplication::processEvents();  // pending messages run once, as after a resize
}

void LED::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (backStyle_ == Opaque) {
        painter.fillRect(rect(),
                         platform::ToQColor(platform::SysColorRef(platform::syscolor::BtnFace)));
    }
    if (showBorder_) {
        painter.setPen(platform::ToQColor(platform::SysColorRef(platform::syscolor::WindowFrame)));
        // Drawn before the painter is scaled, so it is in pixels. The outline falls one pixel
        // beyond the rectangle's size, hence the -1.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    const double scale = 1.0 / kTwipsPerPixel;
    painter.translate(BorderPixels(), BorderPixels());
    painter.scale(scale, scale);
    for (size_t i = 0; i < segments_.size(); ++i) {
        QPen pen(platform::ToQColor(segmentColours_[i]));
        // The width is held in pixels but the painter now works in twips, so it is multiplied up
        // and the scale brings it back; 0 is raised to 1 pixel.
        pen.setWidthF(std::max(segmentWidth_, 1) * double(kTwipsPerPixel));
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(segments_[i]);
    }
    const QColor point = platform::ToQColor(decimalColour_);
    painter.setPen(QPen(point, kTwipsPerPixel));
    painter.setBrush(point);
    painter.drawEllipse(decimal_);
}

}  // namespace corvane
