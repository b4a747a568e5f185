// The picture box control: a surface measured in twips that keeps what is drawn on it (filled
// boxes and printed lines of text) until it is cleared, on its own back colour.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clicktracker.h"

namespace corvane::platform {

class PictureBox : public QWidget {
    Q_OBJECT

  public:
    // A filled box from (x1, y1) to (x2, y2) in twips, both corners inside.
    struct Box {
        float x1 = 0.0f;
        float y1 = 0.0f;
        float x2 = 0.0f;
        float y2 = 0.0f;
        uint32_t colour = 0;  // 0x00BBGGRR or a system colour reference
        bool operator==(const Box&) const = default;
    };

    // A new box on the button-face colour, with nothing drawn.
    explicit PictureBox(QWidget* parent = nullptr);

    // A colour value (0x00BBGGRR) or system colour reference.
    uint32_t BackColor() const { return backColor_; }
    void setBackColor(uint32_t colour);
    uint32_t ForeColor() const { return foreColor_; }
    void setForeColor(uint32_t colour);

    // The inner size in twips.
    float ScaleWidth() const;
    float ScaleHeight() const;

    // Clears everything drawn; the back colour shows again.
    void Cls();
    // Fills the box; equal x values give a line one pixel wide. A box that covers earlier boxes
    // completely replaces them, so that redrawing the same places keeps the list short; the same
    // pixels in the same colour as the box on top repaint nothing.
    void FillBox(float x1, float y1, float x2, float y2, uint32_t colour);
    // Cls followed by FillBox of each box, in one step that repaints only when the pixels drawn
    // differ from those shown now.
    void Redraw(const std::vector<Box>& boxes);
    // Prints a line of 8-bit system text below the lines printed since the last Cls.
    void Print(const std::string& text);

    // What is drawn now, in drawing order.
    const std::vector<Box>& Boxes() const { return boxes_; }
    const std::vector<std::string>& PrintedLines() const { return lines_; }

  signals:
    void Click();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    static void AddBox(std::vector<Box>& boxes, const Box& box);

    uint32_t backColor_;
    uint32_t foreColor_;
    std::vector<Box> boxes_;
    std::vector<std::string> lines_;
    ClickTracker clicks_;
};

}  // namespace corvane::platform
