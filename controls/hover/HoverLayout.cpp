// Placement of picture and caption, caption wrapping, measuring and drawing of caption lines.
#include "controls/hover/HoverLayout.h"

#include <QPainter>
#include <algorithm>
#include <vector>

#include "platform/cp1252.h"
#include "platform/rounding.h"

namespace corvane {

namespace {
constexpr std::string_view kCrLf = "\r\n";

// Only the CR LF pair ends a line. The result holds at least one entry, even for empty text, and
// text ending in CR LF yields an empty last line. The views point into the text passed in, so that
// must outlive them.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(kCrLf, start);
        if (at == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, at - start));
        start = at + kCrLf.size();
    }
}

int TextWidth(const QFontMetrics& metrics, std::string_view text) {
    return metrics.horizontalAdvance(FromCp1252(text));
}

int HalfRounded(int value) {
    return static_cast<int>(RoundHalfEven(value / 2.0));
}
}  // namespace

// Positions are 1-based. A break on the last character counts as none, so a trailing break never
// starts an empty line: with a space as break, "ab cd" gives 3 and "ab " gives 0.
int FindBreak(int start, std::string_view text, std::string_view breaks) {
    const int length = static_cast<int>(text.size());
    for (int pos = std::max(start, 1); pos <= length; ++pos) {
        if (breaks.find(text[static_cast<size_t>(pos - 1)]) != std::string_view::npos) {
            return pos == length ? 0 : pos;
        }
    }
    return 0;
}

// Greedy wrap that measures from the line start to each break in turn and inserts CR LF after the
// last break that fitted. With room for five equal-width characters and spaces as breaks, "aa bb
// cc" passes at 3 and 6, fails as a whole, and becomes "aa bb \r\ncc". A word wider than the line
// is not split.
std::string WrapCaption(std::string text, int width, const QFontMetrics* metrics,
                        std::string_view breaks) {
    if (metrics == nullptr || width <= 0) {
        return text;
    }
    if (const size_t nul = text.find('\0'); nul != std::string::npos) {
        text.resize(nul);
    }
    // Positions are 1-based: L starts the current line, P is the last break that fitted.
    int line = 1;
    int fitted = 1;
    int next = FindBreak(1, text, breaks);
    while (next != -1) {
        const size_t from = static_cast<size_t>(line - 1);
        // Taken afresh on each pass, because the insert below can move the string's storage.
        const std::string_view all(text);
        const std::string_view segment =
            next > 0 ? all.substr(from, static_cast<size_t>(std::max(next - line, 0)))
                     : all.substr(std::min(from, all.size()));
        if (TextWidth(*metrics, segment) > width) {
            // No break has fitted on this line yet, so the line must end at the break just tried,
            // beyond the width. If that is 0, no break is left and nothing is inserted.
            if (fitted == 1 || FindBreak(fitted, text, breaks) == next) {
                fitted = next;
            }
            if (fitted > 0) {
                text.insert(static_cast<size_t>(fitted), kCrLf);
                if (next != 0) {
                    // Resume at the inserted LF, with the new line starting just after it, so that
                    // words carried down are measured again from there.
                    next = fitted + 2;
                    line = next + 1;
                }
            }
        }
        if (next > 0) {
            fitted = next;
            next = FindBreak(next + 1, text, breaks);
        } else {
            next = -1;
        }
    }
    return text;
}

QSize MeasureCaption(const QFontMetrics& metrics, std::string_view text) {
    // Splitting empty text gives one empty line, which would otherwise count as a full line
    // height.
    if (text.empty()) {
        return {0, 0};
    }
    int width = 0;
    int height = 0;
    for (std::string_view line : SplitLines(text)) {
        width = std::max(width, TextWidth(metrics, line));
        height += metrics.height();
    }
    return {width, height};
}

void DrawCaptionLines(QPainter& painter, std::string_view text, int x, int y) {
    const QFontMetrics metrics = painter.fontMetrics();
    for (std::string_view line : SplitLines(text)) {
        const QString shown = FromCp1252(line);
        // The extra maximum character width keeps overhanging glyphs from being clipped; with left
        // alignment it does not move the text.
        const QRect box(x, y, std::max(TextWidth(metrics, line), 1) + metrics.maxWidth(),
                        metrics.height());
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, shown);
        y += metrics.height();
    }
}

namespace {
// One axis of an alignment: 1 (left or top) near the start, 2 (right or bottom) near the end,
// 3 (centre or middle) halfway; the picture's middle is truncated, the caption's rounded.
int Place(int32_t align, int space, int size, int border, bool rounded) {
    switch (align) {
        case 1:
            return border;
        case 2:
            return space - size - border;
        case 3:
            // The border is ignored here. For space 100 and size 25 the caption lands at 38 and
            // the picture at 37.
            return rounded ? HalfRounded(space - size) : (space - size) / 2;
        default:
            return 0;
    }
}

// Picture and caption that share an alignment along the orientation are set side by side.
void SideBySide(int32_t align, int space, int pictureSize, int spacing, int captionSize,
                int& picture, int& caption) {
    switch (align) {
        case 1:
            caption += pictureSize + spacing;
            break;
        case 2:
            picture -= captionSize + spacing;
            break;
        case 3:
            // Both are centred as one block: space 100, picture 16, spacing 3 and caption 41 put
            // the picture at 20 and the caption at 39.
            picture = HalfRounded(space - (pictureSize + spacing + captionSize));
            caption = picture + pictureSize + spacing;
            break;
        default:
            break;
    }
}
}  // namespace

// Works in content coordinates first and adds the theme and press offsets last. The caption must
// be wrapped before it is measured, and measured before it is placed.
HoverLayoutResult LayoutContents(const HoverLayoutInput& in, const std::string& caption,
                                 const QFontMetrics* metrics) {
    HoverLayoutResult out;
    int w = in.width;
    int h = in.height;
    if (in.themed) {
        w -= in.themeMargins.left() + in.themeMargins.right();
        h -= in.themeMargins.top() + in.themeMargins.bottom();
    }
    if (in.dropMenu) {
        w -= 20;  // fixed, whatever the drop part's own width
    }
    const int b = in.borderWidth + in.margin;
    int textWidth = w - 2 * b;

    const bool hasPicture = !in.picture.isEmpty();
    const int pw = in.picture.width();
    const int ph = in.picture.height();
    if (hasPicture) {
        if (in.orientation == hcoHorizontal) {
            // The picture's room is taken off even when the two alignments differ: width 120,
            // border 1, margin 5, picture 16 and spacing 3 leave 89 for text.
            textWidth -= pw + in.textSpacing;
        }
        out.picture = QPoint(Place(in.alignPictureH, w, pw, b, false),
                             Place(in.alignPictureV, h, ph, b, false));
    }

    out.wrappedCaption = WrapCaption(caption, textWidth, metrics);
    // Without metrics the size is Qt's invalid -1 by -1, not zero.
    out.captionSize = metrics != nullptr ? MeasureCaption(*metrics, out.wrappedCaption) : QSize();
    const int tw = out.captionSize.width();
    const int th = out.captionSize.height();
    out.caption =
        QPoint(Place(in.alignTextH, w, tw, b, true), Place(in.alignTextV, h, th, b, true));

    if (hasPicture) {
        if (in.orientation == hcoHorizontal && in.alignTextH == in.alignPictureH) {
            SideBySide(in.alignTextH, w, pw, in.textSpacing, tw, out.picture.rx(),
                       out.caption.rx());
        } else if (in.orientation == hcoVertical && in.alignTextV == in.alignPictureV) {
            SideBySide(in.alignTextV, h, ph, in.textSpacing, th, out.picture.ry(),
                       out.caption.ry());
        }
    }

    if (in.themed) {
        const QPoint shift(in.themeMargins.left(), in.themeMargins.top());
        out.picture += shift;
        out.caption += shift;
    }
    if (in.pressOffset) {
        out.picture += QPoint(1, 1);
        out.caption += QPoint(1, 1);
    }
    return out;
}

}  // namespace corvane
