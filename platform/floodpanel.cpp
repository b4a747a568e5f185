// The flood panel painted with Qt.
#include "platform/floodpanel.h"

#include <QPainter>
#include <algorithm>

#include "platform/syscolor.h"

namespace corvane::platform {

// Paints a percentage as a coloured bar with the number centred over it. The setters store a value
// and ask for a later repaint only when it has changed, while Refresh asks for one at once.
// paintEvent works out the bar from the stored values each time.
FloodPanel::FloodPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
}

void FloodPanel::setFloodPercent(int16_t percent) {
    percent = std::clamp<int16_t>(percent, 0, 100);
    if (percent != floodPercent_) {
        floodPercent_ = percent;
        update();
    }
}

void FloodPanel::setFloodColor(uint32_t colour) {
    if (colour != floodColor_) {
        floodColor_ = colour;
        update();
    }
}

void FloodPanel::Refresh() {
    repaint();
}

void FloodPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect inside = contentsRect();
    QRect filled = inside;
    // Whole-number division rounds down: 33 percent of a width of 50 fills 16 pixels.
    filled.setWidth(inside.width() * floodPercent_ / 100);
    painter.fillRect(inside, palette().color(QPalette::Window));
    painter.fillRect(filled, ToQColor(floodColor_));
    const QString text = QString::number(floodPercent_) + QLatin1Char('%');
    // The part of the text over the flood is drawn in the background colour, as the panel does.
    painter.setPen(palette().color(QPalette::WindowText));
    // The text is drawn twice in the same place, each time clipped to one side of the bar's edge,
    // so a digit lying across the edge changes colour there.
    painter.setClipRect(inside.adjusted(filled.width(), 0, 0, 0));
    painter.drawText(inside, Qt::AlignCenter, text);
    painter.setPen(palette().color(QPalette::Window));
    painter.setClipRect(filled);
    painter.drawText(inside, Qt::AlignCenter, text);
}

}  // namespace corvane::platform
