// Small drawing routines on the current drawing surface.
#include "controls/grab/QuickGDI.h"

#include <QPainter>
#include <cstdlib>

#include "platform/cp1252.h"
#include "platform/syscolor.h"

namespace corvane {

namespace {
using platform::SysColorRef;
namespace syscolor = platform::syscolor;

// Draws lines, frames, text and check marks on a painter that it borrows and does not own.
// Draw3DFrame and DrawCheckMark choose system colours and pass lists of points to PenLine, which
// sets a one-pixel pen and lets LineTo fill each segment. Because LineTo leaves out its end point,
// joined segments paint their shared point once and the last point of a chain stays unpainted.
// PenLine and DrawTextAt save and restore the painter's state around their work.
void PenLine(QPainter& painter, uint32_t colour, std::initializer_list<QPoint> points) {
    painter.save();
    painter.setPen(QuickGDI::MakePen(1, colour));
    const QPoint* previous = nullptr;
    for (const QPoint& point : points) {
        if (previous != nullptr) {
            QuickGDI::LineTo(painter, *previous, point);
        }
        previous = &point;
    }
    painter.restore();
}
}  // namespace

QPen QuickGDI::MakePen(int width, uint32_t colour) {
    QPen pen(platform::ToQColor(colour));
    pen.setWidth(width);
    pen.setStyle(Qt::SolidLine);
    return pen;
}

void QuickGDI::LineTo(QPainter& painter, QPoint from, QPoint to) {
    const int dx = to.x() - from.x();
    const int dy = to.y() - from.y();
    // The longer axis gives the number of pixels. Equal points give 0 steps, so the loop and its
    // divisions by steps are not reached.
    const int steps = std::max(std::abs(dx), std::abs(dy));
    const QColor colour = painter.pen().color();
    for (int i = 0; i < steps; ++i) {
        // Rounded positions along the line, as a one-pixel pen walks it.
        const int x = from.x() + (dx * i + (dx >= 0 ? steps / 2 : -(steps / 2))) / steps;
        // The half step takes the sign of the distance because integer division cuts towards zero.
        // From (0, 0) to (3, 1) there are 3 steps and the pixels are (0, 0), (1, 0) and (2, 1).
        const int y = from.y() + (dy * i + (dy >= 0 ? steps / 2 : -(steps / 2))) / steps;
        painter.fillRect(x, y, 1, 1, colour);
    }
}

void QuickGDI::DrawRectangle(int left, int top, int right, int bottom) {
    if (dc_ == nullptr || right <= left || bottom <= top) {
        return;
    }
    // Qt's one-pixel outline reaches one pixel past the rectangle's size, hence the extra 1: left
    // 0 and right 10 give a width of 9, drawn on columns 0 to 9.
    dc_->drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
}

void QuickGDI::DrawTextAt(int x, int y, const std::string& text, uint32_t colour) {
    if (dc_ == nullptr) {
        return;
    }
    dc_->save();
    dc_->setBackgroundMode(Qt::TransparentMode);
    dc_->setPen(platform::ToQColor(colour));
    const QString shown = FromCp1252(text);
    const QRect box(x, y, dc_->fontMetrics().horizontalAdvance(shown) + 1,
                    dc_->fontMetrics().height());
    dc_->drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    dc_->restore();
}

void QuickGDI::Draw3DFrame(int x1, int y1, int x2, int y2, bool sunken) {
    if (dc_ == nullptr) {
        return;
    }
    const uint32_t highlight = SysColorRef(syscolor::BtnHighlight);
    const uint32_t shadow = SysColorRef(syscolor::BtnShadow);
    // This line starts on (x1, y2) and stops short of (x2, y1), where the next one starts, so each
    // corner is painted once. Here x2 and y2 are themselves painted, unlike right and bottom in
    // DrawRectangle.
    PenLine(*dc_, sunken ? shadow : highlight, {QPoint(x1, y2), QPoint(x1, y1), QPoint(x2, y1)});
    PenLine(*dc_, sunken ? highlight : shadow, {QPoint(x2, y1), QPoint(x2, y2), QPoint(x1, y2)});
}

void QuickGDI::DrawCheckMark(int x, int y, int /*x2*/, int /*y2*/, bool selected) {
    if (dc_ == nullptr) {
        return;
    }
    const uint32_t colour = SysColorRef(selected ? syscolor::HighlightText : syscolor::WindowText);
    const int cx = x + 7;
    const int cy = y + 6;
    // Three parallel strokes for each arm make the mark three pixels thick. With the end points
    // left out it covers columns cx to cx + 6 and rows cy to cy + 6.
    const QPoint lines[6][2] = {
        {{cx, cy + 4}, {cx + 3, cy + 7}},     {{cx, cy + 3}, {cx + 3, cy + 6}},
        {{cx, cy + 2}, {cx + 3, cy + 5}},     {{cx + 6, cy}, {cx + 2, cy + 4}},
        {{cx + 6, cy + 1}, {cx + 2, cy + 5}}, {{cx + 6, cy + 2}, {cx + 2, cy + 6}},
    };
    for (const auto& line : lines) {
        PenLine(*dc_, colour, {line[0], line[1]});
    }
}

}  // namespace corvane
