// Transparent copying of pictures: a block is copied except where the source has the mask
// colour, and reaches the destination in one piece.
#pragma once

#include <QImage>
#include <cstdint>

#include "platform/picture.h"

class QPainter;

namespace corvane {

class PaintEffects {
  public:
    // Copies width by height pixels of `source` from (sx, sy) to (dx, dy) of the destination,
    // leaving the destination as it was wherever the source pixel has the mask colour (a
    // colour value or system colour reference). `palette` 0 is the object's own, never made.
    void PaintTransparentDC(QPainter& destination, int dx, int dy, int width, int height,
                            const QImage& source, int sx, int sy, uint32_t maskColour,
                            int32_t palette = 0) const;

    // The same for a picture: a bitmap is copied from (sx, sy); an icon is first drawn at
    // (0, 0) onto a block of the mask colour. An empty picture, or one of another type, draws
    // nothing.
    void PaintTransparentStdPic(QPainter& destination, int dx, int dy, int width, int height,
                                const platform::StdPicture& picture, int sx, int sy,
                                uint32_t maskColour, int32_t palette = 0) const;
};

}  // namespace corvane
