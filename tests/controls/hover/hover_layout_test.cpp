// Caption wrapping and the placement of picture and caption.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>

#include "hover_fixture.h"

using namespace corvane;
using namespace corvane::test;

namespace {
// The expected widths are measured with the same font that is handed to the code under test, so
// the checks hold whichever face the platform supplies for "Sans".
QFont TestFont() {
    return QFont("Sans", 10);
}

int Width(const QFontMetrics& m, const char* text) {
    return m.horizontalAdvance(text);
}
}  // namespace

// Positions are 1-based and zero means no break. From 1, "one two" gives 4, the space itself; from
// 5 the search covers just "two" and gives 0. A start past the end, such as 9 in "a b", also gives
// 0.
TEST(HoverWrap, FindBreakPositions) {
    struct Case {
        int start;
        const char* text;
        int expected;
    } cases[] = {
        {1, "one two", 4}, {5, "one two", 0}, {1, "a-b", 2}, {1, "ab ", 0},  // last: no break
        {1, "", 0},        {3, "a b c", 4},   {9, "a b", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindBreak(c.start, c.text, kCaptionBreaks), c.expected)
            << c.start << " '" << c.text << "'";
    }
}

TEST(HoverWrap, BreaksAfterTheLastBreakThatFits) {
    const QFontMetrics m(TestFont());
    const int twoWords = Width(m, "one two") + 1;  // holds "one two" but not the third word
    struct Case {
        const char* name;
        // Held as std::string because the NUL row has to keep its length of 13; a plain char
        // pointer would already end at "one" before WrapCaption saw the rest.
        std::string text;
        int width;
        std::string expected;
    } cases[] = {
        {"three words", "one two three", twoWords, "one two \r\nthree"},
        {"no break character", "Unbreakable", 3, "Unbreakable"},
        {"hyphen stays on the first line", "left-right", Width(m, "left-") + 1, "left-\r\nright"},
        {"trailing break character", "word ", 3, "word "},
        {"width zero", "one two three", 0, "one two three"},
        {"negative width", "one two three", -5, "one two three"},
        {"too wide first word on its own line", "extraordinarily a", Width(m, "a") + 1,
         "extraordinarily \r\na"},
        {"fits", "one two", 1000, "one two"},
        {"NUL cuts the text", std::string("one\0two three", 13), 1000, "one"},
    };
    for (const Case& c : cases) {
        // Wrapping inserts CR LF after the space or hyphen and keeps that character, hence the
        // trailing space of "one two " in the expected text.
        EXPECT_EQ(WrapCaption(c.text, c.width, &m), c.expected) << c.name;
    }
    // This width splits the text when metrics are given, so the unchanged result comes from the
    // null pointer alone.
    EXPECT_EQ(WrapCaption("one two three", twoWords, nullptr), "one two three");
}

TEST(HoverWrap, ExistingLineBreaksStayAndEveryLineIsMeasured) {
    const QFontMetrics m(TestFont());
    const std::string text = "ab\r\ncd ef";
    // Segments are measured across the existing break, so the test sees "ab\r\ncd".
    EXPECT_EQ(WrapCaption(text, 100000, &m), text);
    // "b c" fits, but the first segment measured is "aaaaaaaa" CR LF "b", which does not.
    EXPECT_EQ(WrapCaption("aaaaaaaa\r\nb c", Width(m, "b c") + 1, &m), "aaaaaaaa\r\nb \r\nc");
    // The widest line sits in the middle, so measuring just the first or last line, or the text as
    // one run, would give another width.
    const QSize size = MeasureCaption(m, "a\r\nwide line\r\nb");
    EXPECT_EQ(size.width(), Width(m, "wide line"));
    EXPECT_EQ(size.height(), 3 * m.height());
    // Empty text has no lines at all: its height is zero, not one font height.
    EXPECT_EQ(MeasureCaption(m, ""), QSize(0, 0));
}

TEST(HoverLayout, PictureBesideCaptionOnTheLeft) {
    const QFontMetrics m(TestFont());
    HoverLayoutInput in;
    in.width = 200;
    in.height = 40;
    in.picture = QSize(32, 32);
    const std::string caption = "a caption long enough to need wrapping at this width";
    const HoverLayoutResult r = LayoutContents(in, caption, &m);
    EXPECT_EQ(r.picture.x(), 6);
    EXPECT_EQ(r.caption.x(), 6 + 32 + 3);
    // The caption may use 200 less 6 on either side, less the picture's 32 and the spacing of 3,
    // which is 153 pixels.
    EXPECT_EQ(r.wrappedCaption, WrapCaption(caption, 200 - 12 - 35, &m));
    // Guards the check above: if the caption fitted unwrapped, a layout that never wrapped would
    // pass too.
    EXPECT_NE(r.wrappedCaption, caption);
}

TEST(HoverLayout, CentredPairIsOneBlockWhileMixedAlignmentsAreIndependent) {
    const QFontMetrics m(TestFont());
    HoverLayoutInput in;
    in.width = 201;
    in.height = 40;
    in.picture = QSize(20, 20);
    in.alignPictureH = hcaCentre;
    in.alignTextH = hcaCentre;
    const int tw = Width(m, "Centre");
    HoverLayoutResult r = LayoutContents(in, "Centre", &m);
    // Picture, spacing and caption are centred as one unit. A caption 41 wide makes a block of 64
    // and a left edge of 68.5, so the tolerance of 0.5 accepts rounding either way.
    const double blockLeft = (201 - (20 + 3 + tw)) / 2.0;
    EXPECT_NEAR(r.picture.x(), blockLeft, 0.5);
    EXPECT_EQ(r.caption.x(), r.picture.x() + 23);

    in.alignTextH = hcaLeft;
    r = LayoutContents(in, "Centre", &m);
    // With different alignments the picture is centred as if alone, (201 - 20) / 2 = 90 in integer
    // division, and the caption starts at the left inset without making room for it.
    EXPECT_EQ(r.picture.x(), (201 - 20) / 2);
    EXPECT_EQ(r.caption.x(), 6);

    // Vertical orientation stacks a shared vertical alignment instead.
    in.orientation = hcoVertical;
    in.alignPictureV = hcaTop;
    in.alignTextV = hcaTop;
    r = LayoutContents(in, "Centre", &m);
    EXPECT_EQ(r.picture.y(), 6);
    EXPECT_EQ(r.caption.y(), 6 + 20 + 3);
    EXPECT_EQ(r.wrappedCaption, "Centre");  // no width taken by the picture
}

TEST(HoverLayout, MiddleOfAnOddRemainderTruncatesThePictureAndRoundsTheCaption) {
    const QFontMetrics m(TestFont());
    const int th = m.height();
    // Half of 5 is 2.5, which truncates to 2 and rounds to the even 2. Half of 7 is 3.5, giving 3
    // and 4, so this row tells the two rules apart.
    struct Case {
        int remainder;
        int pictureY;
        int captionY;
    } cases[] = {{5, 2, 2}, {7, 3, 4}, {4, 2, 2}};
    for (const Case& c : cases) {
        HoverLayoutInput in;
        in.width = 200;
        in.height = th + c.remainder;
        // The picture is as tall as the one-line caption, which leaves both the same remainder to
        // halve.
        in.picture = QSize(10, th);
        in.alignPictureH = hcaRight;  // apart from the caption
        const HoverLayoutResult r = LayoutContents(in, "x", &m);
        EXPECT_EQ(r.picture.y(), c.pictureY) << c.remainder;
        EXPECT_EQ(r.caption.y(), c.captionY) << c.remainder;
    }
}

TEST(HoverLayout, DropMenuThemeMarginsAndPressOffset) {
    const QFontMetrics m(TestFont());
    HoverLayoutInput in;
    in.width = 100;
    in.height = 40;
    in.alignTextH = hcaRight;
    const int tw = Width(m, "R");
    EXPECT_EQ(LayoutContents(in, "R", &m).caption.x(), 100 - tw - 6);
    in.dropMenu = true;  // a fixed 20 pixels, whatever the drop part's width
    EXPECT_EQ(LayoutContents(in, "R", &m).caption.x(), 80 - tw - 6);
    in.themed = true;
    in.themeMargins = QMargins(3, 2, 4, 1);
    HoverLayoutResult r = LayoutContents(in, "R", &m);
    // The side margins 3 and 4 shrink the width from 80 to 73; the left one then shifts the result
    // back by 3.
    EXPECT_EQ(r.caption.x(), (80 - 7) - tw - 6 + 3);
    in.alignTextV = hcaTop;
    in.pressOffset = true;
    r = LayoutContents(in, "R", &m);
    EXPECT_EQ(r.caption, QPoint((80 - 7) - tw - 6 + 3 + 1, 6 + 2 + 1));
}

TEST(HoverLayout, TheButtonWrapsItsCaptionToItsWidth) {
    HoverForm f;
    QFont font = TestFont();
    f.button->setFont(font);
    const QFontMetrics m(font);
    f.button->setCaption("first second");
    // The 12 is the inset of 6 on both sides, and the 2 leaves slack so that the text fits without
    // touching the limit.
    f.button->resize(12 + Width(m, "first second") + 2, 60);
    f.button->RenderFace();
    EXPECT_EQ(f.button->WrappedCaption(), "first second");
    f.button->resize(12 + Width(m, "first ") + 2, 60);
    f.button->RenderFace();
    EXPECT_EQ(f.button->WrappedCaption(), "first \r\nsecond");
    // With a drop menu the free width is 20 pixels smaller, whatever its arrow width.
    for (int arrow : {12, 40}) {
        auto menu = std::make_shared<cHovBtnDropMenu>();
        menu->DropArrowWidth = arrow;
        f.button->setDropMenu(menu);
        // This width held the caption on one line before the menu was set.
        f.button->resize(12 + Width(m, "first second") + 2, 60);
        f.button->RenderFace();
        EXPECT_EQ(f.button->WrappedCaption(), "first \r\nsecond") << arrow;
        f.button->resize(12 + 20 + Width(m, "first second") + 2, 60);
        f.button->RenderFace();
        EXPECT_EQ(f.button->WrappedCaption(), "first second") << arrow;
    }
}
