// The arithmetic of the main window's simple mode: the log windows stacked one below the other,
// the window's width, height and size limits (all in twips).
#pragma once

#include <cstdint>
#include <vector>

namespace corvane {

inline constexpr int32_t kLogWindowPitch = 2160;
inline constexpr int32_t kSimpleWidth = 10000;
inline constexpr int32_t kSimpleWidthWithScrollBar = 10240;
// A window at most this wide counts as not yet widened for a scroll bar.
inline constexpr int32_t kWidenedThreshold = 10015;
inline constexpr int32_t kScreenMargin = 600;

struct MainWindowGeometry {
    int32_t logCount = 0;
    int32_t outerHeight = 0;  // the window with its frame
    int32_t innerHeight = 0;  // the area the log windows sit in
    int32_t width = 0;
    int32_t top = 0;
    int32_t screenHeight = 0;
};

struct SimpleLayout {
    std::vector<int32_t> logTops;  // the top of log window 1, 2, ...
    int32_t width = kSimpleWidth;
    int32_t height = 0;  // the window's outer height wanted
    int32_t top = 0;     // the window's top when it is moved
    int32_t minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
};

SimpleLayout ArrangeSimpleLayout(const MainWindowGeometry& g);

// Whether a resize re-runs the layout: with the window at its narrow width when some log window
// does not fit, or at any other width when all fit.
bool ResizeNeedsLayout(int32_t currentMinWidth, int32_t innerHeight, int32_t logCount);

}  // namespace corvane
