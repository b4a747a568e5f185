// The hover button's painting: face fill, borders, focus mark, parent blending, picture,
// caption and drop part, composed off screen and copied in one piece.
#include <QPainter>

#include "controls/hover/HoverCommand.h"
#include "platform/droparrow.h"
#include "platform/rounding.h"
#include "platform/syscolor.h"

namespace corvane {

namespace {
using platform::SysColor;
using platform::ToQColor;
namespace syscolor = platform::syscolor;

// Paints a hover button into an image in layers: background, borders, parent blend, picture,
// caption, drop part. RenderFace runs the sequence and hands its painter to the drawing methods.
// VisualState and BorderMode turn the button's flags into border bits, and ThemeStateId turns
// those bits into a theme state when a theme is in effect. RenderFace stores the wrapped caption
// in wrappedCaption_, which DrawCaption reads, so the layout has to run first.
constexpr int32_t kRaised = 1;
constexpr int32_t kSunken = 2;
constexpr int32_t kFlat = 4;
// BorderMode sets at most one of the three bits above and adds this one for a disabled button; a
// disabled popup button at rest gives 4 | 8 = 12.
constexpr int32_t kDisabledBit = 8;

QColor Sys(int32_t index) {
    return ToQColor(SysColor(index));
}

// One-pixel edges of `r`: top and left in one colour, bottom and right in the other.
struct Sides {
    bool top = true, left = true, bottom = true, right = true;
};

// The bottom and right strips run the full length and are painted last, so the top-right and
// bottom-left corners take `bottomRight`. On a 10 by 10 rectangle the top covers x 0 to 8 and the
// right column y 0 to 9.
void Edge(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight,
          Sides sides = {}) {
    if (r.width() <= 0 || r.height() <= 0) {
        return;
    }
    if (sides.top) {
        p.fillRect(r.left(), r.top(), std::max(r.width() - 1, 1), 1, topLeft);
    }
    if (sides.left) {
        p.fillRect(r.left(), r.top(), 1, std::max(r.height() - 1, 1), topLeft);
    }
    if (sides.bottom) {
        p.fillRect(r.left(), r.top() + r.height() - 1, r.width(), 1, bottomRight);
    }
    if (sides.right) {
        p.fillRect(r.left() + r.width() - 1, r.top(), 1, r.height(), bottomRight);
    }
}

void RaisedInner(QPainter& p, const QRect& r, Sides sides = {}) {
    Edge(p, r, Sys(syscolor::BtnHighlight), Sys(syscolor::BtnShadow), sides);
}

void SunkenOuter(QPainter& p, const QRect& r) {
    Edge(p, r, Sys(syscolor::BtnShadow), Sys(syscolor::BtnHighlight));
}

// The dotted focus rectangle: every other pixel of the outline inverted.
void FocusRect(QPainter& p, const QRect& r) {
    if (r.width() <= 0 || r.height() <= 0) {
        return;
    }
    const int right = r.left() + r.width() - 1;
    const int bottom = r.top() + r.height() - 1;
    // The phase is the parity of the top-left corner, so the dots start there wherever the
    // rectangle lies: at (2, 2) the top edge inverts x = 2, 4, 6.
    const int phase = (r.left() + r.top()) % 2;
    p.save();
    // XOR with white inverts the pixel beneath, and a second XOR would undo it. That is why the
    // loops skip an edge that coincides with its opposite and why the side loop leaves out the
    // corner rows.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QColor(255, 255, 255));
    auto dot = [&p, phase](int x, int y) {
        if ((x + y) % 2 == phase) {
            p.drawPoint(x, y);
        }
    };
    for (int x = r.left(); x <= right; ++x) {
        dot(x, r.top());
        if (bottom != r.top()) {
            dot(x, bottom);
        }
    }
    for (int y = r.top() + 1; y < bottom; ++y) {
        dot(r.left(), y);
        if (right != r.left()) {
            dot(right, y);
        }
    }
    p.restore();
}

// The image with every pixel of `key` left out (made fully transparent).
QImage WithoutColour(const QImage& source, QRgb key) {
    QImage out = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // Both sides get full alpha before the comparison, so a half-transparent pixel of the
            // key colour is cleared too.
            if ((line[x] | 0xFF000000u) == (key | 0xFF000000u) && qAlpha(line[x]) != 0) {
                line[x] = 0;
            }
        }
    }
    return out;
}

// The system's disabled look: the picture's dark, opaque pixels embossed in the button
// highlight colour one pixel down and right, under the same pixels in the shadow colour.
void DrawEmbossed(QPainter& p, const QPoint& at, const QImage& source) {
    const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    QImage ink(argb.size(), QImage::Format_ARGB32);
    ink.fill(Qt::transparent);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(ink.scanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb px = line[x];
            // Ink is whatever is at least half opaque and not pure white: 0xFFFEFFFF counts,
            // 0xFFFFFFFF and 0x7F000000 do not.
            if (qAlpha(px) >= 128 && (px & 0x00FFFFFFu) != 0x00FFFFFFu) {
                out[x] = 0xFF000000u;
            }
        }
    }
    auto tinted = [&ink](const QColor& colour) {
        QImage image = ink;
        QPainter tint(&image);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(image.rect(), colour);
        return image;
    };
    p.drawImage(at + QPoint(1, 1), tinted(Sys(syscolor::BtnHighlight)));
    p.drawImage(at, tinted(Sys(syscolor::BtnShadow)));
}
}  // namespace

// ---- helpers shared by borders, layout and drop part ----------------------------------------

hcState HoverCommand::VisualState() const {
    return (style_ != hcButton && value_) ? hcdown : hoverState_;
}

// The popup test comes first, so with borderPopup_ a set leftDuringEvent_ yields the flat look
// even for a hovered or pressed state. Without borderPopup_, rest and hover both give kRaised and
// only the pressed state differs.
int32_t HoverCommand::BorderMode(hcState state) const {
    int32_t bits = 0;
    if (borderPopup_ && (state == hcNormal || leftDuringEvent_)) {
        bits = kFlat;
    } else if (state == hcHover || (state == hcNormal && !borderPopup_)) {
        bits = kRaised;
    } else if (state == hcdown) {
        bits = kSunken;
    }
    if (!isEnabled()) {
        bits |= kDisabledBit;
    }
    return bits;
}

// The order of the tests decides. A raised popup button is Hot because BorderMode gives a popup
// button kRaised only while it is hovered; a button without borderPopup_ stays Normal on hover, or
// Defaulted with the focus mark. `toolbar` matters in that focus case alone, where it gives Hot.
int32_t HoverCommand::ThemeStateId(int32_t bits, bool toolbar) const {
    if (bits & kDisabledBit) {
        return hcthemestate::Disabled;
    }
    if ((bits & kRaised) && borderPopup_) {
        return hcthemestate::Hot;
    }
    if (bits & (kRaised | kFlat)) {
        if (WearsFocusMark()) {
            return toolbar ? hcthemestate::Hot : hcthemestate::Defaulted;
        }
        return hcthemestate::Normal;
    }
    if (bits & kSunken) {
        return hcthemestate::Pressed;
    }
    return hcthemestate::Normal;
}

bool HoverCommand::ThemesInEffect() const {
    return theme_ != nullptr && xpThemed_;
}

bool HoverCommand::WearsFocusMark() const {
    return showFocusRect_ && (hasFocus_ || (default_ && !buttonActive_));
}

// A checkbox or option that is set counts as pressed here too, so its contents stay shifted after
// the mouse button is released.
bool HoverCommand::PressOffset() const {
    return moveContentsOnDown_ && borderStyle_ != hcsFlatBorder &&
           (hoverState_ == hcdown || (style_ != hcButton && value_));
}

// The down picture wins while pressed and as long as value_ is set, even under the pointer. A
// state without its own picture falls back to picture_, which may be empty, so callers test
// IsEmpty().
const platform::StdPicture& HoverCommand::CurrentPicture() const {
    if (!downPicture_.IsEmpty() && (hoverState_ == hcdown || value_)) {
        return downPicture_;
    }
    if (!hovPicture_.IsEmpty() && hoverState_ == hcHover) {
        return hovPicture_;
    }
    return picture_;
}

QFont HoverCommand::DrawingFont() const {
    return captionFont_.value_or(QFont());
}

HoverLayoutInput HoverCommand::LayoutInput(const QFontMetrics& /*metrics*/) const {
    HoverLayoutInput in;
    in.width = width();
    in.height = height();
    in.themed = ThemesInEffect();
    if (in.themed) {
        in.themeMargins =
            theme_->ButtonContentMargins(ThemeStateId(BorderMode(hoverState_), false));
    }
    in.dropMenu = dropMenu_ != nullptr;
    in.borderWidth = borderWidth_;
    in.margin = margin_;
    in.textSpacing = textSpacing_;
    const platform::StdPicture& picture = CurrentPicture();
    if (!picture.IsEmpty()) {
        in.picture = QSize(picture.Width(), picture.Height());
    }
    in.alignPictureH = alignPictureH_;
    in.alignPictureV = alignPictureV_;
    in.alignTextH = alignTextH_;
    in.alignTextV = alignTextV_;
    in.orientation = orientation_;
    in.pressOffset = PressOffset();
    return in;
}

// ---- the paint sequence --------------------------------------------------------------------

QImage HoverCommand::RenderFace() {
    if (loading_ || width() <= 0 || height() <= 0) {
        return {};
    }
    QImage face(width(), height(), QImage::Format_RGB32);
    QPainter painter(&face);
    const QRect all = face.rect();

    int32_t originX = 0;
    int32_t originY = 0;
    emit GetPictureOrg(originX, originY);
    // The shift is added after the signal, so it comes on top of the origin a handler sets. It
    // looks at hoverState_ alone: a set checkbox at rest keeps its tiles in place.
    if (hoverState_ == hcdown && borderStyle_ != hcsFlatBorder) {
        ++originX;
        ++originY;
    }
    if (bgPicture_.IsEmpty()) {
        painter.fillRect(all, ToQColor(backColour_));
    } else {
        painter.setBrushOrigin(originX, originY);
        painter.fillRect(all, QBrush(bgPicture_.Image()));
        painter.setBrushOrigin(0, 0);
    }

    if (showBorders_) {
        DrawBorders(painter, face);
    }
    // Blending comes after the borders and before the contents, so the background and borders fade
    // while picture, caption and drop part keep their full strength.
    if (alphaTransparency_ < 255) {
        // BlendParent opens its own painter on `face`, and an image takes only one active painter
        // at a time. begin() starts with fresh settings, so the font is set after this block.
        painter.end();
        BlendParent(face);
        painter.begin(&face);
    }

    const QFont font = DrawingFont();
    painter.setFont(font);
    const QFontMetrics metrics(font, &face);
    const HoverLayoutResult layout = LayoutContents(LayoutInput(metrics), caption_, &metrics);
    wrappedCaption_ = layout.wrappedCaption;
    DrawPicture(painter, layout.picture);
    DrawCaption(painter, layout.caption);
    DrawDropPart(painter);
    painter.end();
    return face;
}

// kFlat has no branch of its own, so an unthemed popup button at rest gets no edge, only the focus
// mark if it wears one.
void HoverCommand::DrawBorders(QPainter& painter, QImage& face) {
    const QRect all = face.rect();
    const int32_t bits = BorderMode(VisualState());
    if (ThemesInEffect()) {
        theme_->DrawButtonBackground(painter, all, ThemeStateId(bits, false));
        return;  // the themed face carries no focus rectangle
    }
    if (bits & kRaised) {
        switch (borderStyle_) {
            case hcsThinBorder:
                RaisedInner(painter, all);
                break;
            case hcsThickBorder:
                // The outer and inner raised edges on bottom and right, then the inner
                // highlight on top and left of the rectangle one pixel shorter.
                Edge(painter, all, Sys(syscolor::Light3D), Sys(syscolor::DkShadow3D),
                     {false, false, true, true});
                Edge(painter, all.adjusted(0, 0, -1, -1), Sys(syscolor::BtnHighlight),
                     Sys(syscolor::BtnShadow), {false, false, true, true});
                // On a 20 by 10 face this works on the inner 19 by 9 rectangle: the highlight
                // covers x 0 to 17 and y 0 to 7, leaving the shadow's corner pixels alone.
                RaisedInner(painter, all.adjusted(0, 0, -1, -1), {true, true, false, false});
                break;
            case hcsFlatBorder:
                DrawFlatBorder(painter, all, borderFillColour_);
                break;
        }
    } else if (bits & kSunken) {
        switch (borderStyle_) {
            case hcsThinBorder:
            case hcsThickBorder:
                SunkenOuter(painter, all);
                break;
            case hcsFlatBorder:
                DrawFlatBorder(painter, all, borderDownFillColour_);
                break;
        }
    }
    if (WearsFocusMark()) {
        FocusRect(painter, all.adjusted(2, 2, -2, -2));
    }
}

void HoverCommand::DrawFlatBorder(QPainter& painter, const QRect& rect, uint32_t fill) {
    if (borderFillTransparency_ == 255) {
        painter.fillRect(rect, ToQColor(fill));
    } else {
        // Every value other than 255 gives the same half-strength fill.
        painter.save();
        painter.setOpacity(128.0 / 255.0);
        painter.fillRect(rect, ToQColor(fill));
        painter.restore();
    }
    painter.save();
    painter.setPen(QPen(ToQColor(borderColour_), 1));
    painter.setBrush(Qt::NoBrush);
    // With a one-pixel pen drawRect covers one pixel more than the given size each way, hence the
    // minus 1: a face 20 wide passes 19 and paints columns 0 to 19.
    painter.drawRect(QRect(rect.left(), rect.top(), rect.width() - 1, rect.height() - 1));
    painter.restore();
}

void HoverCommand::BlendParent(QImage& face) const {
    QWidget* form = window();
    if (form == this) {
        return;
    }
    // The form's own pixels under the button, without the controls on it.
    const QRect inForm(mapTo(form, QPoint(0, 0)), size());
    QImage under(face.size(), QImage::Format_RGB32);
    under.fill(Qt::black);
    form->render(&under, QPoint(), QRegion(inForm), QWidget::DrawWindowBackground);
    QPainter painter(&face);
    // A lower alphaTransparency_ lets more of the form through: 64 gives 191 / 255, about 0.75,
    // and 0 replaces the face entirely.
    painter.setOpacity((255 - alphaTransparency_) / 255.0);
    painter.drawImage(0, 0, under);
}

void HoverCommand::DrawPicture(QPainter& painter, const QPoint& at) const {
    const platform::StdPicture& picture = CurrentPicture();
    if (picture.IsEmpty()) {
        return;
    }
    const QImage& image = picture.Image();
    if (!isEnabled()) {
        DrawEmbossed(painter, at, image);
        return;
    }
    if (picture.Type() == platform::PictureType::Icon) {
        painter.drawImage(at, image);
        return;
    }
    const int kx = transparentPixelX_;
    const int ky = transparentPixelY_;
    // valid() keeps pixel() below inside the image, so a key position beyond a small picture's
    // edge turns the key off.
    if (kx < 0 || ky < 0 || !image.valid(kx, ky)) {
        painter.drawImage(at, image);  // no key colour: opaque
        return;
    }
    painter.drawImage(at, WithoutColour(image, image.pixel(kx, ky)));
}

void HoverCommand::DrawCaption(QPainter& painter, const QPoint& at) const {
    // Disabled wins over highlighting, and highlighting over the pressed colour, so with
    // highlightText_ set downTextColour_ is not used.
    uint32_t colour = foreColour_;
    if (!isEnabled()) {
        colour = SysColor(syscolor::BtnShadow);
    } else if (highlightText_ && hoverState_ != hcNormal) {
        colour = highlightTextColour_;
    } else if (hoverState_ == hcdown) {
        colour = downTextColour_;
    }
    painter.save();
    painter.setFont(DrawingFont());
    painter.setPen(ToQColor(colour));
    DrawCaptionLines(painter, wrappedCaption_, at.x(), at.y());
    painter.restore();
}

void HoverCommand::DrawDropPart(QPainter& painter) const {
    if (dropMenu_ == nullptr) {
        return;
    }
    const int w = width();
    const int h = height();
    const int32_t bits = BorderMode(VisualState());
    if (ThemesInEffect()) {
        const QMargins margins = theme_->ButtonContentMargins(ThemeStateId(bits, false));
        const int32_t state = ThemeStateId(bits, true);
        const QSize separator = theme_->ToolbarSeparatorSize(state);
        // The themed place uses a fixed 20 pixels, not DropArrowWidth: at w = 100 with a right
        // margin of 2 and a 6 pixel separator the line starts at 72.
        const int left = w - 20 - margins.right() - separator.width();
        const int top = margins.top() + 5;
        const int bottom = h - margins.bottom() - 5;
        theme_->DrawToolbarSeparator(painter, QRect(left, top, separator.width(), bottom - top),
                                     state);
        return;  // no arrow with visual styles
    }
    const int arrowWidth = dropMenu_->DropArrowWidth;
    const int x = w - arrowWidth;
    const QPoint press = PressOffset() ? QPoint(1, 1) : QPoint(0, 0);
    const bool separator = (dropMenu_->DrawHoverSepLine && hoverState_ == hcHover) ||
                           (dropMenu_->DrawDownSepLine && hoverState_ == hcdown) ||
                           (dropMenu_->DrawSepLine && hoverState_ == hcNormal);
    if (separator) {
        if (borderStyle_ == hcsFlatBorder) {
            painter.fillRect(x, 0, 1, h, ToQColor(borderColour_));
        } else {
            // Two pixels wide, so the sunken edge becomes a shadow column beside a highlight
            // column. With h = 30 and borderWidth_ = 1 it runs from y 3 to 26.
            const QPoint topLeft = QPoint(x, borderWidth_ + 2) + press;
            const QPoint bottomRight = QPoint(x + 2, h - borderWidth_ - 2) + press;
            SunkenOuter(painter, QRect(topLeft, QSize(bottomRight.x() - topLeft.x(),
                                                      bottomRight.y() - topLeft.y())));
        }
    }
    if (arrowWidth - 2 <= 0) {
        return;
    }
    // Only the width is stretched: the default DropArrowWidth of 12 turns 8 by 8 into 10 by 8.
    // FastTransformation mixes no colours, so the background still matches the key taken from the
    // corner pixel below.
    const QImage arrow =
        platform::DropArrowImage(isEnabled())
            .copy(0, 0, 8, 8)
            .scaled(arrowWidth - 2, 8, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QPoint at = QPoint(x + 1, static_cast<int>(RoundHalfEven((h - 8) / 2.0))) + press;
    painter.drawImage(at, WithoutColour(arrow, arrow.pixel(0, 0)));
}

}  // namespace corvane
