// The 3-D panel painted with Qt's frame styles.
#include "platform/panel3d.h"

#include <QMouseEvent>
#include <QPainter>

namespace corvane::platform {

// Draws a centred, word-wrapped caption inside a Qt panel frame and reports clicks. The setters
// store their value and request a repaint, and paintEvent later reads the stored caption. Presses
// and releases pass through clicks_, whose answer on release decides whether Click is emitted.
Panel3D::Panel3D(QWidget* parent) : QFrame(parent) {
    setLineWidth(2);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    // The panel covers what lies behind it, as a panel control does.
    setAutoFillBackground(true);
}

void Panel3D::setCaption(const QString& caption) {
    if (caption != caption_) {
        caption_ = caption;
        update();
    }
}

void Panel3D::setBevelOuter(int16_t look) {
    bevelOuter_ = look;
    setFrameShadow(look == kInset ? QFrame::Sunken : QFrame::Raised);
    update();
}

void Panel3D::paintEvent(QPaintEvent* event) {
    // The frame goes first so that the caption is drawn over it.
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextWordWrap, caption_);
}

void Panel3D::mousePressEvent(QMouseEvent* event) {
    clicks_.Pressed(*event);
    QFrame::mousePressEvent(event);
}

void Panel3D::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = clicks_.Released(*this, *event);
    QFrame::mouseReleaseEvent(event);
    if (click) {
        // Emitted last, after the base class has finished with the release.
        emit Click();
    }
}

}  // namespace corvane::platform
