// The main window's simple-mode arithmetic.
#include <gtest/gtest.h>

#include "server/MainLayout.h"

namespace corvane {
namespace {

TEST(SimpleLayoutTest, LogWindowsStackAndTheWindowFollowsTheirCount) {
    // Three logs on a tall screen; the inner area already holds them all.
    const SimpleLayout l = ArrangeSimpleLayout({3, 700 + 6480, 6480, 10000, 500, 15000});
    EXPECT_EQ(l.logTops, (std::vector<int32_t>{0, 2160, 4320}));
    EXPECT_EQ(l.height, 700 + 6480);
    EXPECT_EQ(l.minHeight, 700 + 2160);
    EXPECT_EQ(l.maxHeight, 700 + 6480);
    EXPECT_EQ(l.top, 500);
}

TEST(SimpleLayoutTest, WidthAndHeightCases) {
    struct Case {
        MainWindowGeometry g;
        int32_t width, height, top, minHeight;
    } cases[] = {
        // Inner area just fits: a narrow window is widened (a resize narrows it again).
        {{2, 5020, 4320, 10000, 0, 15000}, 10240, 5020, 0, 2860},
        // Inner area larger than needed: stays at 10000.
        {{1, 9000, 8300, 10000, 0, 15000}, 10000, 2860, 0, 2860},
        // Too many logs for the screen: 600 short of the screen, widened.
        {{10, 1000, 300, 10000, 100, 12000}, 10240, 11400, 100, 2860},
        // Already widened: stays; the height is the screen's less 600.
        {{10, 1000, 300, 10240, 100, 12000}, 10000, 11400, 100, 2860},
        // No log: the frame alone.
        {{0, 700, 0, 10000, 0, 15000}, 10240, 700, 0, 700},
        // A window low on the screen moves up so that it stays on it.
        {{3, 700, 0, 10000, 10000, 15000}, 10240, 7180, 15000 - 7180, 2860},
    };
    for (const Case& c : cases) {
        const SimpleLayout l = ArrangeSimpleLayout(c.g);
        EXPECT_EQ(l.width, c.width) << c.g.logCount << " " << c.g.width;
        EXPECT_EQ(l.minWidth, l.width);
        EXPECT_EQ(l.maxWidth, l.width);
        EXPECT_EQ(l.height, c.height) << c.g.logCount;
        EXPECT_EQ(l.top, c.top) << c.g.logCount;
        EXPECT_EQ(l.minHeight, c.minHeight) << c.g.logCount;
    }
}

TEST(SimpleLayoutTest, ResizeSwitchesBetweenTheTwoWidths) {
    EXPECT_TRUE(ResizeNeedsLayout(10000, 4000, 2));   // narrow, logs do not fit: widen
    EXPECT_FALSE(ResizeNeedsLayout(10000, 4320, 2));  // narrow, all fit
    EXPECT_TRUE(ResizeNeedsLayout(10240, 4320, 2));   // wide, all fit: narrow back
    EXPECT_FALSE(ResizeNeedsLayout(10240, 4000, 2));
}

}  // namespace
}  // namespace corvane
