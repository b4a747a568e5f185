// The drop-down arrow picture.
#include "platform/droparrow.h"

#include "platform/syscolor.h"

namespace corvane::platform {

// Fills the background first, since a new QImage starts uninitialised, then draws the triangle row
// by row: row 0 has half 3 and covers columns 1 to 7.
QImage DropArrowImage(bool enabled) {
    QImage image(9, 10, QImage::Format_RGB32);
    image.fill(ToQColor(kDropArrowBackground));
    const QRgb arrow = enabled ? qRgb(0, 0, 0) : qRgb(128, 128, 128);
    for (int row = 0; row < 4; ++row) {
        const int half = 3 - row;
        for (int x = 4 - half; x <= 4 + half; ++x) {
            image.setPixel(x, 3 + row, arrow);
        }
    }
    return image;
}

}  // namespace corvane::platform
