// Placement of a hover button's picture and caption, and the word wrap of its caption.
#pragma once

#include <QFontMetrics>
#include <QMargins>
#include <QPoint>
#include <QSize>
#include <string>
#include <string_view>

#include "controls/hover/HoverTypes.h"

class QPainter;

namespace corvane {

inline constexpr char kCaptionBreaks[] = " -";

// The smallest 1-based position at or after `start` that holds one of `breaks`; 0 when there is
// none, when the text is empty, or when that position is the text's last character.
int FindBreak(int start, std::string_view text, std::string_view breaks);

// The text with CR LF inserted after the last break character that still fits `width` pixels.
// Without metrics, or for a width of 0 or less, the text comes back unchanged; otherwise it is
// first cut at its first NUL.
std::string WrapCaption(std::string text, int width, const QFontMetrics* metrics,
                        std::string_view breaks = kCaptionBreaks);

// Width of the widest line and the sum of the lines' heights of a text split at CR LF;
// an empty text measures 0 by 0.
QSize MeasureCaption(const QFontMetrics& metrics, std::string_view text);

// Draws the lines of a text split at CR LF one under the other from (x, y), with "&" marking
// the underlined character ("&&" shows one ampersand), in the painter's pen and font.
void DrawCaptionLines(QPainter& painter, std::string_view text, int x, int y);

// What the placement of picture and caption depends on, all in pixels.
struct HoverLayoutInput {
    int width = 0;   // inner width W
    int height = 0;  // inner height H
    bool themed = false;
    QMargins themeMargins;  // content margins of the themed face
    bool dropMenu = false;
    int borderWidth = 1;
    int margin = 5;
    int textSpacing = 3;
    QSize picture;  // empty when there is no picture
    hcHAlign alignPictureH = hcaLeft;
    hcVAlign alignPictureV = hcaMiddle;
    hcHAlign alignTextH = hcaLeft;
    hcVAlign alignTextV = hcaMiddle;
    hcOrientation orientation = hcoHorizontal;
    bool pressOffset = false;  // picture and caption move one pixel right and down
};

struct HoverLayoutResult {
    QPoint picture;
    QPoint caption;
    std::string wrappedCaption;
    QSize captionSize;
};

HoverLayoutResult LayoutContents(const HoverLayoutInput& in, const std::string& caption,
                                 const QFontMetrics* metrics);

}  // namespace corvane
