// The progress window: a caption, a flood bar that fills and changes colour from red to blue,
// and an optional Cancel button; it floats above other windows without taking the focus.
#pragma once

#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <string>

class QLabel;
class QPushButton;

namespace corvane {

namespace platform {
class FloodPanel;
}

class progress : public QWidget {
  public:
    // Loads the window (hidden), floating, 795 twips high, without the Cancel button.
    explicit progress(QWidget* owner = nullptr);

    // True: the bar always has BarColour (0x00BBGGRR).
    bool FixedColourBar() const { return fixedColourBar_; }
    void setFixedColourBar(bool fixed) { fixedColourBar_ = fixed; }
    uint32_t BarColour() const { return barColour_; }
    void setBarColour(uint32_t colour) { barColour_ = colour; }
    // True: the window can be dragged with the mouse.
    bool Movable() const { return movable_; }
    void setMovable(bool movable) { movable_ = movable; }

    // Writing true offers cancelling (1185 twips high, Cancel shown); false takes it away
    // (795 high). Cancel sets it to false: callers read it between steps and stop on false.
    bool CancelOption() const { return cancelOption_; }
    void setCancelOption(bool offer);

    // Keeps the window above all others, or ends that; neither moves, sizes nor activates it.
    void SetFloater();
    void SetNonFloater();

    // The texts of lblCaption, Min, Max and Display (8-bit system text); every change of
    // Display updates the bar from the numbers at the start of Min, Max and Display.
    void setCaption(const std::string& text);
    void setMin(const std::string& text);
    void setMax(const std::string& text);
    void setDisplay(const std::string& text);

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void UpdateBar();
    void cmdCancel_Click();
    bool HandleKey(QKeyEvent* event);

    QLabel* lblCaption_ = nullptr;
    QLabel* min_ = nullptr;
    QLabel* max_ = nullptr;
    QLabel* display_ = nullptr;
    platform::FloodPanel* floodPanel_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    bool fixedColourBar_ = false;
    uint32_t barColour_ = 0;
    bool movable_ = false;
    bool cancelOption_ = false;
    int16_t lastPercent_ = 0;
    bool dragging_ = false;
    QPoint dragStart_;
};

// The percentage a value shows between two bounds: (value - low) / (high - low) x 100, halves
// to even, limited to 0..100; 0 when the bounds are equal.
int16_t ProgressPercent(double low, double high, double value);

// The bar colour of a percentage: red 255 - p / 100 x 255, green 0, blue p / 100 x 255.
uint32_t ProgressColour(int16_t percent);

}  // namespace corvane
