// The visual-style provider a hover button draws its themed face and drop separator with.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>
#include <cstdint>

class QPainter;
class QWidget;

namespace corvane {

// Visual-style state ids of the "Button" and "Toolbar" classes.
namespace hcthemestate {
inline constexpr int32_t Normal = 1;
inline constexpr int32_t Hot = 2;
inline constexpr int32_t Pressed = 3;
inline constexpr int32_t Disabled = 4;
inline constexpr int32_t Defaulted = 5;
}  // namespace hcthemestate

class HoverTheme {
  public:
    virtual ~HoverTheme() = default;
    // Content margins of the push-button face in a state.
    virtual QMargins ButtonContentMargins(int32_t stateId) const = 0;
    // Draws the push-button face in a state over `rect`.
    virtual void DrawButtonBackground(QPainter& painter, const QRect& rect,
                                      int32_t stateId) const = 0;
    // The smallest size of a toolbar separator in a state.
    virtual QSize ToolbarSeparatorSize(int32_t stateId) const = 0;
    virtual void DrawToolbarSeparator(QPainter& painter, const QRect& rect,
                                      int32_t stateId) const = 0;
};

// The theme that the widget's own Qt style draws.
class StyleHoverTheme : public HoverTheme {
  public:
    explicit StyleHoverTheme(const QWidget* widget) : widget_(widget) {}
    QMargins ButtonContentMargins(int32_t stateId) const override;
    void DrawButtonBackground(QPainter& painter, const QRect& rect, int32_t stateId) const override;
    QSize ToolbarSeparatorSize(int32_t stateId) const override;
    void DrawToolbarSeparator(QPainter& painter, const QRect& rect, int32_t stateId) const override;

  private:
    const QWidget* widget_;
};

}  // namespace corvane
