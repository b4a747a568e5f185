// The slider combo: a numeric text box with a drop-down button that shows a slider below it;
// typing moves the slider, moving the slider rewrites the number, Escape gives back the value
// from before the drop.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

#include "platform/picture.h"
#include "platform/propbag.h"

class QLineEdit;
class QSlider;
class QToolButton;

namespace corvane {

enum enBorderStyle : int32_t { bsNone = 0, bsFixedSingle = 1 };

class Quellar : public QWidget {
    Q_OBJECT

  public:
    // A new instance: the constituents' design-time settings and an empty text box.
    explicit Quellar(QWidget* parent = nullptr);
    ~Quellar() override;

    // Loads the persisted properties (missing ones read as their defaults) and shows the
    // slider's value in the text box.
    void ReadProperties(const platform::PropertyBag& bag);
    void WriteProperties(platform::PropertyBag& bag) const;

    // Properties; every write tells the container that the property changed.
    uint32_t BackColor() const { return backColor_; }
    void setBackColor(uint32_t value);
    uint32_t ForeColor() const { return foreColor_; }
    void setForeColor(uint32_t value);
    bool Enabled() const;  // the text box's; button and slider stay enabled
    void setEnabled(bool value);
    QFont Font() const;
    void setFont(const QFont& value);
    int16_t BackStyle() const { return backStyle_; }  // stored only
    void setBackStyle(int16_t value);
    enBorderStyle BorderStyle() const;  // raises Invalid property value (380) for others
    void setBorderStyle(enBorderStyle value);
    int32_t hWnd() const;
    int32_t LargeChange() const;
    void setLargeChange(int32_t value);
    int32_t Max() const;
    void setMax(int32_t value);
    int32_t Min() const;
    void setMin(int32_t value);
    const platform::StdPicture& MouseIcon() const { return mouseIcon_; }
    void setMouseIcon(const platform::StdPicture& value);
    // 0 default ... 15 size-all, 99 the MouseIcon; other values raise 380.
    int16_t MousePointer() const { return mousePointer_; }
    void setMousePointer(int16_t value);
    int32_t SmallChange() const;
    void setSmallChange(int32_t value);
    int32_t TickFrequency() const;
    void setTickFrequency(int32_t value);
    std::string ToolTipText() const;
    void setToolTipText(const std::string& value);
    // A value outside Min to Max raises Invalid property value (380).
    int32_t Value() const;
    void setValue(int32_t value);

    // State, read for tests.
    bool Dropped() const { return dropped_; }
    int CollapsedHeight() const { return collapsedHeight_; }  // pixels

  signals:
    void Click();
    void DblClick();
    // Raised for every key anywhere in the control before its constituents see it; a handler
    // that sets KeyCode (or KeyAscii) to 0 swallows the key.
    void KeyDown(int16_t& KeyCode, int16_t& Shift);
    void KeyPress(int16_t& KeyAscii);
    void KeyUp(int16_t& KeyCode, int16_t& Shift);
    // The control's own surface; positions in twips.
    void MouseDown(int16_t Button, int16_t Shift, float X, float Y);
    void MouseMove(int16_t Button, int16_t Shift, float X, float Y);
    void MouseUp(int16_t Button, int16_t Shift, float X, float Y);
    // After every change of the text box's text.
    void Change();
    void PropertyChanged(const QString& name);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void Notify(const char* name) { emit PropertyChanged(QString::fromLatin1(name)); }
    void Arrange();
    // Drops or closes; closing with `cancel` gives back the value saved at the last drop.
    void Toggle(bool cancel);
    void ForceClose(bool cancel);
    void TextChanged();
    void SliderChanged(int value);
    void EditingFinished();
    bool KeyPressed(QObject* receiver, QKeyEvent* event);
    bool KeyReleased(QKeyEvent* event);
    void ApplyTickStyle(int32_t style);
    void ApplyMousePointer();

    QLineEdit* txtInput_;
    QToolButton* cmdDropDown_;
    QSlider* sldAdjust_;
    bool dropped_ = false;
    int collapsedHeight_ = 0;
    int16_t savedValue_ = 0;
    int16_t backStyle_ = 0;
    uint32_t backColor_ = 0x80000005;
    uint32_t foreColor_ = 0x80000008;
    int32_t tickStyle_ = 0;
    platform::StdPicture mouseIcon_;
    int16_t mousePointer_ = 0;
    bool resending_ = false;  // a key whose KeyAscii the container changed is being sent on
};

}  // namespace corvane
