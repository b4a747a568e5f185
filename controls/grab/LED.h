// The LED display: one seven-segment digit with a decimal point, showing a digit 0 to 9 or
// any pattern of the seven segments given as a bit mask.
#pragma once

#include <QLineF>
#include <QRectF>
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>

#include "platform/propbag.h"

namespace corvane {

enum BackStyleType : int32_t { TRANSPARENT = 0, Opaque = 1 };
enum LEDErrorType : int32_t { LEDOverFlow = 100, LEDInvalidMask = 200 };

class LED : public QWidget {
    Q_OBJECT

  public:
    // A new control: digit 0, no mask, no point, no border, red on black.
    explicit LED(QWidget* parent = nullptr);

    // Loads ValueIsMask, Value, ShowDecimal, LEDColorOn, LEDColorOff, ShowBorder and BackStyle
    // through their setters; missing ones read as their defaults.
    void ReadProperties(const platform::PropertyBag& bag);
    void WriteProperties(platform::PropertyBag& bag) const;

    // A digit 0 to 9, or a mask 0 to 127 while ValueIsMask is set. Out of range: in run mode
    // raises 0x80040064 (digit) or 0x800400C8 (mask) and keeps the value; in design mode shows
    // the text in a box titled "LED Error" and takes 0 instead.
    int16_t Value() const { return value_; }
    void setValue(int16_t value);
    bool ValueIsMask() const { return valueIsMask_; }
    void setValueIsMask(bool value);
    bool ShowDecimal() const { return showDecimal_; }
    void setShowDecimal(bool value);
    bool ShowBorder() const { return showBorder_; }
    void setShowBorder(bool value);
    uint32_t LEDColorOn() const { return colorOn_; }
    void setLEDColorOn(uint32_t value);
    uint32_t LEDColorOff() const { return colorOff_; }
    void setLEDColorOff(uint32_t value);
    BackStyleType BackStyle() const { return backStyle_; }
    void setBackStyle(BackStyleType value);

    // The container's ambient user mode: true at run time, false while being designed.
    bool AmbientUserMode() const { return userMode_; }
    void setAmbientUserMode(bool value) { userMode_ = value; }

    // The seven-bit pattern of a digit; 0 for any other value.
    static int32_t DigitPattern(int32_t digit);
    // The message of an error code.
    static std::string ErrorText(int32_t code);

    // The drawing parts, in the control's scale units (twips) from its inner top-left.
    QLineF SegmentLine(int index) const { return segments_.at(static_cast<size_t>(index)); }
    uint32_t SegmentColour(int index) const {
        return segmentColours_.at(static_cast<size_t>(index));
    }
    int SegmentWidth() const { return segmentWidth_; }  // pixels
    QRectF DecimalRect() const { return decimal_; }
    uint32_t DecimalColour() const { return decimalColour_; }

    // Places the parts for the control's current size; sizes whose products do not fit 16
    // bits raise Overflow (6) and leave the parts where they were.
    void Arrange();

  signals:
    void PropertyChanged(const QString& name);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Notify(const char* name) { emit PropertyChanged(QString::fromLatin1(name)); }
    void UpdateSegments();
    void UpdateDecimalPoint();
    void ReportLEDError(int32_t code);
    int BorderPixels() const { return showBorder_ ? 1 : 0; }

    int16_t value_ = 0;
    bool valueIsMask_ = false;
    bool showDecimal_ = false;
    bool showBorder_ = false;
    uint32_t colorOn_ = 255;
    uint32_t colorOff_ = 0;
    BackStyleType backStyle_ = TRANSPARENT;
    bool userMode_ = true;

    std::array<QLineF, 7> segments_{};
    std::array<uint32_t, 7> segmentColours_{};
    int segmentWidth_ = 1;
    QRectF decimal_;
    uint32_t decimalColour_ = 0;
};

}  // namespace corvane
