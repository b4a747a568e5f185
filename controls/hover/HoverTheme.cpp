// Themed hover-button faces and separators drawn by the widget's Qt style.
#include "controls/hover/HoverTheme.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

namespace corvane {

namespace {
// Draws the themed face and drop separator by filling Qt style options and passing them to the
// widget's own style. StateFlags turns the state id into QStyle flags for both drawing methods:
// any id but Disabled adds State_Enabled, and Normal, Disabled and Defaulted all count as raised.
// The two size queries ignore the state id.
QStyle::State StateFlags(int32_t stateId) {
    QStyle::State flags = QStyle::State_None;
    if (stateId != hcthemestate::Disabled) {
        flags |= QStyle::State_Enabled;
    }
    switch (stateId) {
        case hcthemestate::Hot:
            flags |= QStyle::State_MouseOver | QStyle::State_Raised;
            break;
        case hcthemestate::Pressed:
            flags |= QStyle::State_Sunken;
            break;
        default:
            flags |= QStyle::State_Raised;
            break;
    }
    return flags;
}
}  // namespace

QMargins StyleHoverTheme::ButtonContentMargins(int32_t /*stateId*/) const {
    const int frame = widget_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget_);
    return {frame, frame, frame, frame};
}

void StyleHoverTheme::DrawButtonBackground(QPainter& painter, const QRect& rect,
                                           int32_t stateId) const {
    QStyleOptionButton option;
    option.initFrom(widget_);
    option.rect = rect;
    // Replaces the flags initFrom took from the widget, so the face shows the requested state and
    // not the widget's live one.
    option.state = StateFlags(stateId);
    if (stateId == hcthemestate::Defaulted) {
        // StateFlags gives Defaulted the same flags as Normal; this feature is what sets the two
        // apart.
        option.features |= QStyleOptionButton::DefaultButton;
    }
    painter.save();
    painter.setClipRect(rect);
    widget_->style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, widget_);
    painter.restore();
}

QSize StyleHoverTheme::ToolbarSeparatorSize(int32_t /*stateId*/) const {
    const int extent =
        widget_->style()->pixelMetric(QStyle::PM_ToolBarSeparatorExtent, nullptr, widget_);
    return {extent, extent};
}

void StyleHoverTheme::DrawToolbarSeparator(QPainter& painter, const QRect& rect,
                                           int32_t stateId) const {
    QStyleOption option;
    option.initFrom(widget_);
    option.rect = rect;
    // State_Horizontal describes the toolbar's direction, so the separator line itself stands
    // upright.
    option.state = StateFlags(stateId) | QStyle::State_Horizontal;
    widget_->style()->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &option, &painter,
                                    widget_);
}

}  // namespace corvane
