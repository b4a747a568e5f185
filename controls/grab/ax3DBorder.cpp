// The 3-D border's frame lines, colours, saved settings and mouse events.
#include "controls/grab/ax3DBorder.h"

#include <QMouseEvent>
#include <QPainter>

#include "common/MouseArgs.h"
#include "common/WindowHelpers.h"
#include "platform/syscolor.h"
#include "platform/vberr.h"

namespace corvane {

namespace {
// Draws a one-pixel raised or lowered frame whose lines are kept in twips and turned into pixels
// only when painted. resizeEvent places the four lines and paintEvent draws them in the two
// colours that follow from the border style. The setters store a value, announce it and have the
// widget repainted. Mouse events go out as signals, with pressedInside_ carried from press to
// release to decide whether a Click follows.
constexpr uint32_t kLight = 0x00E0E0E0;
constexpr uint32_t kDark = 0x00808080;

// A line in twips drawn as pixels, its end point left out as the platform's lines do.
void DrawTwipsLine(QPainter& painter, const QLine& twips, const QColor& colour) {
    const QPoint from = twips.p1() / kTwipsPerPixel;
    const QPoint to = twips.p2() / kTwipsPerPixel;
    if (from == to) {
        return;
    }
    // One pixel towards the end on each axis. Qt paints both ends of a line, so (0, 0) to (10, 0)
    // is drawn as far as (9, 0).
    const QPoint step((to.x() > from.x()) - (to.x() < from.x()),
                      (to.y() > from.y()) - (to.y() < from.y()));
    painter.setPen(colour);
    painter.drawLine(from, to - step);
}
}  // namespace

ax3DBorder::ax3DBorder(QWidget* parent) : QWidget(parent) {
    // Qt fills the background from the palette's Window colour, which is why setBackColor works
    // through the palette.
    setAutoFillBackground(true);
    // Going through the setter puts the starting colour into the palette; nothing can be connected
    // to its signal yet.
    setBackColor(backColor_);
    setBorderStyle(Raised);
}

void ax3DBorder::ReadProperties(const platform::PropertyBag& bag) {
    try {
        setBorderStyle(bag.ReadInt32("BorderStyle", Raised));
    } catch (const VBError&) {
        // a value that cannot be read leaves the style as it was
    }
    try {
        // The bag holds signed numbers, so a system colour with its top bit set is read as a
        // negative value and cast back with the same bits.
        setBackColor(static_cast<uint32_t>(bag.ReadInt32("BackColor", int32_t(0x8000000F))));
    } catch (const VBError&) {
    }
}

void ax3DBorder::WriteProperties(platform::PropertyBag& bag) const {
    bag.WriteProperty("BorderStyle", borderStyle_, int32_t{Raised});
    bag.WriteProperty("BackColor", static_cast<int32_t>(backColor_), int32_t(0x8000000F));
}

// There is no comparison with the old value, so setting the same style again still raises
// PropertyChanged.
void ax3DBorder::setBorderStyle(int32_t value) {
    borderStyle_ = value;
    emit PropertyChanged(QStringLiteral("BorderStyle"));
    update();
}

void ax3DBorder::setBackColor(uint32_t value) {
    backColor_ = value;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, platform::ToQColor(value));
    setPalette(palette);
    emit PropertyChanged(QStringLiteral("BackColor"));
}

uint32_t ax3DBorder::TopLeftColour() const {
    return borderStyle_ == Raised ? kLight : kDark;
}

uint32_t ax3DBorder::BottomRightColour() const {
    return borderStyle_ == Raised ? kDark : kLight;
}

void ax3DBorder::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width() * kTwipsPerPixel;
    const int h = height() * kTwipsPerPixel;
    const int pixel = kTwipsPerPixel;  // the right and bottom lines lie one pixel in
    top_ = QLine(0, 0, w, 0);
    left_ = QLine(0, 0, 0, h);
    // A widget 100 pixels wide gets its right line on pixel 99, the last visible column. The top
    // line may run to the full width because its end point is not painted.
    right_ = QLine(w - pixel, 0, w - pixel, h);
    bottom_ = QLine(0, h - pixel, w, h - pixel);
    update();
    emit Resize();
}

void ax3DBorder::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QColor light = platform::ToQColor(TopLeftColour());
    const QColor dark = platform::ToQColor(BottomRightColour());
    DrawTwipsLine(painter, top_, light);
    DrawTwipsLine(painter, left_, light);
    // The bottom and right lines come last and so take the corners they share with the left and
    // top lines.
    DrawTwipsLine(painter, bottom_, dark);
    DrawTwipsLine(painter, right_, dark);
}

void ax3DBorder::mousePressEvent(QMouseEvent* event) {
    pressedInside_ = true;
    const MouseArgs a = MouseArgsOf(*event);
    emit MouseDown(a.Button, a.Shift, a.X, a.Y);
}

void ax3DBorder::mouseReleaseEvent(QMouseEvent* event) {
    const MouseArgs a = MouseArgsOf(*event);
    emit MouseUp(a.Button, a.Shift, a.X, a.Y);
    // A Click needs a press not cleared by a double click, the left button and a release inside
    // the border; it follows MouseUp.
    if (pressedInside_ && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint())) {
        emit Click();
    }
    pressedInside_ = false;
}

void ax3DBorder::mouseMoveEvent(QMouseEvent* event) {
    const MouseArgs a = MouseArgsOf(*event);
    emit MouseMove(a.Button, a.Shift, a.X, a.Y);
}

void ax3DBorder::mouseDoubleClickEvent(QMouseEvent* /*event*/) {
    // The second press of a double click raises DblClick in place of MouseDown and Click.
    pressedInside_ = false;
    emit DblClick();
}

}  // namespace corvane
