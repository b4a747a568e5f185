// The 3-D border: a rectangle with a one-pixel raised or lowered frame on a background colour,
// passing its clicks and mouse actions on as events.
#pragma once

#include <QLine>
#include <QWidget>
#include <cstdint>

#include "platform/propbag.h"

namespace corvane {

enum qvBorderStyle : int32_t { Lowered = 0, Raised = 1 };

class ax3DBorder : public QWidget {
    Q_OBJECT

  public:
    // A new border: raised, on the button-face colour.
    explicit ax3DBorder(QWidget* parent = nullptr);

    // Loads "BorderStyle" (default Raised) and "BackColor" (default button face); a value
    // that cannot be read is skipped and the other one is still loaded.
    void ReadProperties(const platform::PropertyBag& bag);
    void WriteProperties(platform::PropertyBag& bag) const;

    // Any value other than Raised is stored as it is and drawn as Lowered.
    int32_t BorderStyle() const { return borderStyle_; }
    void setBorderStyle(int32_t value);
    uint32_t BackColor() const { return backColor_; }
    void setBackColor(uint32_t value);

    // The four lines in twips, and their colours (0x00BBGGRR).
    QLine LineTop() const { return top_; }
    QLine LineLeft() const { return left_; }
    QLine LineBottom() const { return bottom_; }
    QLine LineRight() const { return right_; }
    uint32_t TopLeftColour() const;
    uint32_t BottomRightColour() const;

  signals:
    void Resize();
    void Click();
    void DblClick();
    void MouseDown(int16_t Button, int16_t Shift, float x, float y);
    void MouseUp(int16_t Button, int16_t Shift, float x, float y);
    void MouseMove(int16_t Button, int16_t Shift, float x, float y);
    void PropertyChanged(const QString& name);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    int32_t borderStyle_ = Raised;
    uint32_t backColor_ = 0x8000000F;
    bool pressedInside_ = false;
    QLine top_, left_, bottom_, right_;
};

}  // namespace corvane
