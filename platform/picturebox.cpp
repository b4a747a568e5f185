// The picture box painted with Qt: twips to pixels at the edge, corners inclusive.
#include "platform/picturebox.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/cp1252.h"
#include "platform/syscolor.h"

namespace corvane::platform {

namespace {

// Keeps filled boxes and text lines in two lists and repaints the whole surface from them.
// FillBox, Redraw, Print and Cls change the lists and request a repaint when the picture may
// differ, and paintEvent turns the stored twips into pixels. Coordinates stay in twips until then,
// at a fixed 15 to the pixel.
constexpr float kTwipsPerPixel = 15.0f;

// Rounds down, also below zero: 0 to 14 twips give pixel 0, 15 gives 1 and -1 gives -1. Plain
// truncation would pull -1 into pixel 0.
int ToPixel(float twips) {
    return static_cast<int>(std::floor(twips / kTwipsPerPixel));
}

// The pixels a box covers, both corners inside.
QRect PixelRect(const PictureBox::Box& box) {
    // The corners may come in any order. A QRect built from two points includes both, so x1 = x2 =
    // 30 gives left = right = 2, one pixel wide.
    const int left = ToPixel(std::min(box.x1, box.x2));
    const int right = ToPixel(std::max(box.x1, box.x2));
    const int top = ToPixel(std::min(box.y1, box.y2));
    const int bottom = ToPixel(std::max(box.y1, box.y2));
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Compared in twips with shared edges counting as covered, so a box also covers an exact copy of
// itself.
bool Covers(const PictureBox::Box& outer, const PictureBox::Box& inner) {
    return std::min(outer.x1, outer.x2) <= std::min(inner.x1, inner.x2) &&
           std::max(outer.x1, outer.x2) >= std::max(inner.x1, inner.x2) &&
           std::min(outer.y1, outer.y2) <= std::min(inner.y1, inner.y2) &&
           std::max(outer.y1, outer.y2) >= std::max(inner.y1, inner.y2);
}

// Colours are compared as raw numbers: a system colour reference and a plain value that look alike
// count as different.
bool SamePixels(const PictureBox::Box& a, const PictureBox::Box& b) {
    return a.colour == b.colour && PixelRect(a) == PixelRect(b);
}

}  // namespace

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent),
      backColor_(SysColorRef(syscolor::BtnFace)),
      foreColor_(SysColorRef(syscolor::BtnText)) {}

void PictureBox::setBackColor(uint32_t colour) {
    if (colour != backColor_) {
        backColor_ = colour;
        update();
    }
}

void PictureBox::setForeColor(uint32_t colour) {
    if (colour != foreColor_) {
        foreColor_ = colour;
        update();
    }
}

// A width of 100 pixels gives 1500 twips. A box drawn to x = 1500 ends at pixel 100, one past the
// last visible one, and is clipped there.
float PictureBox::ScaleWidth() const {
    return static_cast<float>(width()) * kTwipsPerPixel;
}

float PictureBox::ScaleHeight() const {
    return static_cast<float>(height()) * kTwipsPerPixel;
}

void PictureBox::Cls() {
    boxes_.clear();
    lines_.clear();
    update();
}

void PictureBox::AddBox(std::vector<Box>& boxes, const Box& box) {
    // The survivors keep their drawing order and the new box goes on top.
    std::erase_if(boxes, [&](const Box& earlier) { return Covers(box, earlier); });
    boxes.push_back(box);
}

void PictureBox::FillBox(float x1, float y1, float x2, float y2, uint32_t colour) {
    const Box box{x1, y1, x2, y2, colour};
    // The same pixels in the same colour on top again: nothing shown changes.
    const bool unchanged = !boxes_.empty() && SamePixels(boxes_.back(), box);
    // Stored even when nothing is repainted, since the twips can differ while the pixels agree.
    AddBox(boxes_, box);
    if (!unchanged) {
        update();
    }
}

void PictureBox::Redraw(const std::vector<Box>& boxes) {
    // Built aside with the same pruning as FillBox, so like is compared with like. The argument
    // may even be the list returned by Boxes(), as it is read before boxes_ is replaced.
    std::vector<Box> drawn;
    for (const Box& box : boxes) {
        AddBox(drawn, box);
    }
    // Printed lines count as a change because they are about to be cleared.
    const bool unchanged = lines_.empty() && std::equal(drawn.begin(), drawn.end(), boxes_.begin(),
                                                        boxes_.end(), SamePixels);
    boxes_ = std::move(drawn);
    lines_.clear();
    if (!unchanged) {
        update();
    }
}

void PictureBox::Print(const std::string& text) {
    lines_.push_back(text);
    update();
}

void PictureBox::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // Back colour, boxes, then text: printed lines lie over the boxes, even those filled later.
    painter.fillRect(rect(), ToQColor(backColor_));
    for (const Box& box : boxes_) {
        painter.fillRect(PixelRect(box), ToQColor(box.colour));
    }
    painter.setPen(ToQColor(foreColor_));
    const int lineHeight = fontMetrics().height();
    int y = 0;
    for (const std::string& line : lines_) {
        painter.drawText(QRect(0, y, width(), lineHeight), Qt::AlignLeft | Qt::AlignTop,
                         FromCp1252(line));
        y += lineHeight;
    }
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    clicks_.Pressed(*event);
    QWidget::mousePressEvent(event);
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = clicks_.Released(*this, *event);
    QWidget::mouseReleaseEvent(event);
    if (click) {
        emit Click();
    }
}

}  // namespace corvane::platform
