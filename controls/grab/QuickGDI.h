// Small drawing routines on one current drawing surface, with the platform's line rules:
// a line leaves out its end point, a rectangle's outline lies inside its right and bottom.
#pragma once

#include <QColor>
#include <QPen>
#include <cstdint>
#include <string>

class QPainter;

namespace corvane {

class QuickGDI {
  public:
    // The surface the routines draw on; each routine does nothing while there is none.
    void SetDrawingDC(QPainter* painter) { dc_ = painter; }
    QPainter* DrawingDC() const { return dc_; }

    // A solid pen of `width` pixels in a colour value (or system colour reference).
    static QPen MakePen(int width, uint32_t colour);
    // Outline in the painter's pen and fill in its brush, covering left..right-1, top..bottom-1.
    void DrawRectangle(int left, int top, int right, int bottom);
    // 8-bit system text at (x, y) (its top-left), on a transparent background.
    void DrawTextAt(int x, int y, const std::string& text, uint32_t colour);
    // Highlight on the left and top, shadow on the right and bottom; the other way when sunken.
    void Draw3DFrame(int x1, int y1, int x2, int y2, bool sunken);
    // The check mark from (x + 7, y + 6); x2 and y2 are not used.
    void DrawCheckMark(int x, int y, int x2, int y2, bool selected);

    // A one-pixel line from `from` towards `to` in the painter's pen colour, `to` left out.
    static void LineTo(QPainter& painter, QPoint from, QPoint to);

  private:
    QPainter* dc_ = nullptr;
};

}  // namespace corvane
