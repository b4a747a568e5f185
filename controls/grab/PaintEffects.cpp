// Transparent copying of pictures.
#include "controls/grab/PaintEffects.h"

#include <QPainter>

#include "platform/syscolor.h"

namespace corvane {

// Copies picture blocks while treating one colour as see-through. PaintTransparentStdPic chooses
// the way by picture type: a bitmap goes straight to PaintTransparentDC, while an icon is first
// flattened onto a block of the mask colour, so that the places it leaves uncovered are masked out
// later. PaintTransparentDC builds the whole block off screen and draws it once. Neither method
// keeps state between calls.
void PaintEffects::PaintTransparentDC(QPainter& destination, int dx, int dy, int width, int height,
                                      const QImage& source, int sx, int sy, uint32_t maskColour,
                                      int32_t /*palette*/) const {
    if (width <= 0 || height <= 0) {
        return;
    }
    // The alpha byte is dropped here and in the comparison below, so a pixel matches the mask by
    // red, green and blue alone.
    const QRgb mask = platform::ToQColor(maskColour).rgb() & 0x00FFFFFFu;
    // The colour copy of the source block, its mask-coloured pixels made see-through; pixels
    // outside the source stay black, as a copy from outside a surface gives.
    QImage block(width, height, QImage::Format_ARGB32);
    block.fill(Qt::black);
    const QImage rgb = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!rgb.valid(sx + x, sy + y)) {
                continue;
            }
            const QRgb pixel = rgb.pixel(sx + x, sy + y);
            if ((pixel & 0x00FFFFFFu) == mask) {
                block.setPixel(x, y, 0);
            } else {
                // Alpha is forced to full, so a half-transparent source pixel is copied at full
                // strength instead of being blended.
                block.setPixel(x, y, pixel | 0xFF000000u);
            }
        }
    }
    destination.drawImage(dx, dy, block);
}

void PaintEffects::PaintTransparentStdPic(QPainter& destination, int dx, int dy, int width,
                                          int height, const platform::StdPicture& picture, int sx,
                                          int sy, uint32_t maskColour, int32_t palette) const {
    switch (picture.Type()) {
        case platform::PictureType::Bitmap:
            PaintTransparentDC(destination, dx, dy, width, height, picture.Image(), sx, sy,
                               maskColour, palette);
            break;
        case platform::PictureType::Icon: {
            // The block is at least 1 by 1 because a painter cannot open on an empty image;
            // PaintTransparentDC still refuses the real size if it is zero or less.
            QImage block(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
            block.fill(platform::ToQColor(maskColour));
            {
                // The inner scope ends this painter before the block is read as a source.
                QPainter onBlock(&block);
                onBlock.drawImage(0, 0, picture.Image());
            }
            PaintTransparentDC(destination, dx, dy, width, height, block, 0, 0, maskColour,
                               palette);
            break;
        }
        case platform::PictureType::None:
            break;
    }
}

}  // namespace corvane
