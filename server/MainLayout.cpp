// The arithmetic of the main window's simple mode.
#include "server/MainLayout.h"

namespace corvane {

// Stacks the log windows and fits the main window around them, keeping kScreenMargin of the screen
// free. With 3 logs, a frame of 400 and a screen of 7200, the 6880 needed is cut to 6600. A window
// that would then pass the screen's bottom is moved up.
SimpleLayout ArrangeSimpleLayout(const MainWindowGeometry& g) {
    SimpleLayout layout;
    for (int32_t i = 0; i < g.logCount; ++i) {
        layout.logTops.push_back(i * kLogWindowPitch);
    }
    const int32_t frame = g.outerHeight - g.innerHeight;
    const int32_t logsHeight = g.logCount * kLogWindowPitch;
    int32_t needed = frame + logsHeight;
    const bool narrow = g.width <= kWidenedThreshold;
    if (g.screenHeight - kScreenMargin < needed) {
        if (narrow) {
            layout.width = kSimpleWidthWithScrollBar;
        }
        needed = g.screenHeight - kScreenMargin;
    } else if (g.innerHeight <= needed && narrow) {
        layout.width = kSimpleWidthWithScrollBar;
    }
    layout.height = needed;
    layout.minWidth = layout.maxWidth = layout.width;
    layout.minHeight = frame + (g.logCount > 0 ? kLogWindowPitch : 0);
    layout.maxHeight = frame + logsHeight;
    layout.top = g.top + needed > g.screenHeight ? g.screenHeight - needed : g.top;
    return layout;
}

// Each width asks only for the change that leaves it, so a layout is not repeated on every resize.
// With 3 logs the limit is 6480, which still counts as fitting.
bool ResizeNeedsLayout(int32_t currentMinWidth, int32_t innerHeight, int32_t logCount) {
    const int32_t logsHeight = logCount * kLogWindowPitch;
    if (currentMinWidth == kSimpleWidth) {
        return innerHeight < logsHeight;
    }
    return innerHeight >= logsHeight;
}

}  // namespace corvane
