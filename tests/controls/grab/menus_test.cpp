// Owner-drawn icon menus: the entry table, greyed icons, measuring and drawing of items, and
// the receiver's methods on a real menu bar.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>

#include "controls/grab/HWndGrab.h"
#include "controls/grab/MenuItems.h"
#include "controls/grab/PaintEffects.h"
#include "controls/grab/QuickGDI.h"
#include "platform/syscolor.h"

using namespace corvane;
using platform::StdPicture;
using platform::SysColor;
namespace syscolor = platform::syscolor;

namespace {
QColor Sys(int32_t index) {
    return platform::ToQColor(SysColor(index));
}

// A 16 by 16 icon bitmap on the transparent silver with a black square from (2, 2) to (5, 5).
StdPicture SquareIcon() {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(qRgb(0xC0, 0xC0, 0xC0));
    for (int y = 2; y <= 5; ++y) {
        for (int x = 2; x <= 5; ++x) {
            image.setPixel(x, y, qRgb(0, 0, 0));
        }
    }
    return StdPicture::Bitmap(image);
}

// A face of 120 by 20 filled with a colour no item draws, to see what an item leaves alone.
QImage Canvas(int height = 20) {
    QImage image(120, height, QImage::Format_RGB32);
    image.fill(qRgb(1, 2, 3));
    return image;
}

// itemData carries the index of the table entry, which is how DrawItem finds the caption and icon.
// The canvas colour stays visible wherever the item paints nothing.
QImage Draw(const MenuTable& table, int32_t index, uint32_t state, int height = 20) {
    QImage image = Canvas(height);
    QPainter painter(&image);
    DrawItemRequest item;
    item.itemState = state;
    item.right = 120;
    item.bottom = height;
    item.itemData = index;
    table.DrawItem(painter, item, PaintEffects());
    return image;
}

// Where the glyphs fall depends on the font, so the tests search an area for one pixel of the
// exact text colour. The loops include right() and bottom(): QRect(24, 2, 80, 16) covers x from 24
// to 103 and y from 2 to 17.
bool AnyIn(const QImage& image, const QRect& area, const QColor& colour) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) == colour) {
                return true;
            }
        }
    }
    return false;
}
}  // namespace

// An entry's index is its handle, so clearing must not shift the others. It empties the entry in
// place, and the next add takes the lowest free index: "Three" gets 0, while "Four" gets 2 because
// 1 is still in use.
TEST(MenuTable, HandlesAreReusedAfterClearing) {
    MenuTable table;
    EXPECT_FALSE(table.Exists());
    EXPECT_FALSE(table.FinaliseEntries(nullptr));  // nothing to do before the first entry
    EXPECT_EQ(table.AddPopup(nullptr, nullptr, nullptr, "One", SquareIcon()), 0);
    EXPECT_EQ(table.AddPopup(nullptr, nullptr, nullptr, "Two", SquareIcon()), 1);
    int32_t handle = 0;
    table.ClearMenuItem(handle);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(table.Entry(0).Caption, "");
    EXPECT_FALSE(table.Entry(0).Icon.has_value());
    EXPECT_EQ(table.AddPopup(nullptr, nullptr, nullptr, "Three", SquareIcon()), 0);
    EXPECT_EQ(table.AddPopup(nullptr, nullptr, nullptr, "Four", SquareIcon()), 2);

    // An entry added without a picture object stays free: the next add takes its place.
    EXPECT_EQ(table.AddPopup(nullptr, nullptr, nullptr, "Free", std::nullopt), 3);
    EXPECT_EQ(table.AddPopup(nullptr, nullptr, nullptr, "Five", SquareIcon()), 3);
    EXPECT_EQ(table.Entry(3).Caption, "Five");

    // An index past the end is ignored, and the caller's variable keeps its value.
    int32_t beyond = 9;
    table.ClearMenuItem(beyond);
    EXPECT_EQ(beyond, 9);
    EXPECT_TRUE(table.FinaliseEntries(nullptr));
    EXPECT_TRUE(table.Entry(2).Finalised);
}

// The colour is judged as one whole number and not by channel. White and silver become silver;
// other values up to 0x808080 become 0x808080, up to 0xFF0000 they become 0xC0C0C1, and above that
// 0xE0E0E0. 0xC0C0C1 is one step away from the transparent silver, so it does not equal it.
TEST(MenuTable, GreyingByColourValueAndTheHighlightBelowRight) {
    struct Case {
        uint32_t source;
        uint32_t written;
    } cases[] = {
        {0xFFFFFF, 0xC0C0C0}, {0xC0C0C0, 0xC0C0C0}, {0x000000, 0x808080}, {0x808080, 0x808080},
        {0x808081, 0xC0C0C1}, {0xFF0000, 0xC0C0C1}, {0xFF0001, 0xE0E0E0}, {0xFFFFFE, 0xE0E0E0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MenuTable::GreyedColour(c.source), c.written) << std::hex << c.source;
    }
    const QImage grey = MenuTable::BuildDisabledImage(SquareIcon());
    ASSERT_EQ(grey.size(), QSize(16, 16));
    EXPECT_EQ(grey.pixelColor(3, 3), QColor(0x80, 0x80, 0x80));
    // The highlight is the dark shape moved by one pixel right and down: (6, 6) comes from (5, 5)
    // and (6, 3) from (5, 2). (7, 7) would come from (6, 6), which is outside the square, and so
    // stays silver.
    EXPECT_EQ(grey.pixelColor(6, 6), QColor(255, 255, 255));  // below right of the square
    EXPECT_EQ(grey.pixelColor(6, 3), QColor(255, 255, 255));
    EXPECT_EQ(grey.pixelColor(7, 7), QColor(0xC0, 0xC0, 0xC0));  // fed by no drawn pixel
    EXPECT_EQ(grey.pixelColor(1, 1), QColor(0xC0, 0xC0, 0xC0));
    // Without a picture the result is still an image, filled with the transparent silver.
    const QImage none = MenuTable::BuildDisabledImage(std::nullopt);
    EXPECT_EQ(none.pixelColor(8, 8), QColor(0xC0, 0xC0, 0xC0));
}

TEST(MenuTable, MeasuresCaptionWidthPlus23AndSeparatorsFive) {
    MenuTable table;
    QMenu menu;
    QAction* separator = menu.addSeparator();
    table.AddPopup(nullptr, &menu, nullptr, "Save As", SquareIcon());
    // The separator action passed here makes the entry a separator. Its empty caption has no
    // width, so only the fixed 23 pixels remain.
    table.AddPopup(nullptr, &menu, separator, "", SquareIcon());
    const QFontMetrics metrics(QFont("Sans", 10));
    EXPECT_EQ(table.MeasureItem(0, metrics), QSize(metrics.horizontalAdvance("Save As") + 23, 20));
    EXPECT_EQ(table.MeasureItem(1, metrics), QSize(23, 5));
    // The table has two entries, so index 5 yields an invalid size and not one of zero, which
    // would be valid.
    EXPECT_FALSE(table.MeasureItem(5, metrics).isValid());
}

TEST(MenuItemDrawing, DisabledItemShowsTheGreyedIconAndGreyText) {
    MenuTable table;
    table.AddPopup(nullptr, nullptr, nullptr, "Delete", SquareIcon());
    const QImage image = Draw(table, 0, ods::Grayed | ods::Disabled);
    // Icon pixels are found by adding the icon's offset: (7, 5) on the face is (3, 3) in the icon,
    // inside the square, and (10, 8) is (6, 6), on the highlight.
    EXPECT_EQ(image.pixelColor(4 + 3, 2 + 3), QColor(0x80, 0x80, 0x80));  // icon at (4, top + 2)
    EXPECT_EQ(image.pixelColor(4 + 6, 2 + 6), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(4 + 10, 2 + 10), Sys(syscolor::Menu));  // transparent silver
    EXPECT_TRUE(AnyIn(image, QRect(24, 2, 80, 16), Sys(syscolor::GrayText)));
    EXPECT_FALSE(AnyIn(image, QRect(24, 2, 80, 16), Sys(syscolor::MenuText)));
    EXPECT_EQ(image.pixelColor(22, 10), QColor(1, 2, 3));  // the gap before the text area
}

TEST(MenuItemDrawing, CheckedItemWithAnEmptyPictureShowsACheckMark) {
    MenuTable table;
    // A picture object without an image, unlike std::nullopt, still fills the entry. With nothing
    // to draw in the icon column, the checked state shows as a mark there.
    table.AddPopup(nullptr, nullptr, nullptr, "Wrap", StdPicture());
    const QImage image = Draw(table, 0, ods::Checked);
    const QColor ink = Sys(syscolor::WindowText);
    // Starts as a null rectangle; each inked pixel is united with it, so it grows into the
    // bounding box of the mark.
    QRect mark;
    for (int y = 0; y < 20; ++y) {
        // The scan stops before the text area at x = 22, as caption pixels may have the same
        // colour as the mark and would widen the box.
        for (int x = 0; x < 22; ++x) {
            if (image.pixelColor(x, y) == ink) {
                mark |= QRect(x, y, 1, 1);
            }
        }
    }
    EXPECT_EQ(mark.left(), 8);
    EXPECT_EQ(mark.right(), 14);
    EXPECT_EQ(mark.top(), 6);
    EXPECT_EQ(mark.bottom(), 12);
    EXPECT_EQ(image.pixelColor(22, 10), Sys(syscolor::Menu));  // the text area starts at left
    EXPECT_TRUE(AnyIn(image, QRect(24, 2, 80, 16), Sys(syscolor::MenuText)));
}

TEST(MenuItemDrawing, SeparatorIsAShadowLineOverAHighlightLine) {
    MenuTable table;
    QMenu menu;
    QAction* separator = menu.addSeparator();
    table.AddPopup(nullptr, &menu, separator, "", StdPicture());
    // The checks below rely on the separator layout, so the test ends here if the entry is not
    // recognised as one.
    ASSERT_TRUE(table.IsSeparatorItem(0));
    // The height of 5 is what MeasureItem gives a separator; the two lines then fall on rows 2 and
    // 3.
    const QImage image = Draw(table, 0, 0, 5);
    EXPECT_EQ(image.pixelColor(60, 2), Sys(syscolor::BtnShadow));
    EXPECT_EQ(image.pixelColor(60, 3), Sys(syscolor::BtnHighlight));
    EXPECT_EQ(image.pixelColor(60, 0), QColor(1, 2, 3));  // no text area on a separator
}

TEST(MenuItemDrawing, SelectedItemWithAnIconIsHighlightedAndFramed) {
    MenuTable table;
    table.AddPopup(nullptr, nullptr, nullptr, "Open", SquareIcon());
    const QImage image = Draw(table, 0, ods::Selected);
    EXPECT_EQ(image.pixelColor(60, 1), Sys(syscolor::Highlight));
    EXPECT_EQ(image.pixelColor(1, 10), Sys(syscolor::BtnHighlight));  // raised frame, left
    EXPECT_EQ(image.pixelColor(21, 10), Sys(syscolor::BtnShadow));    // and right
    EXPECT_EQ(image.pixelColor(4 + 3, 2 + 3), QColor(0, 0, 0));       // the icon itself
    EXPECT_TRUE(AnyIn(image, QRect(24, 2, 80, 16), Sys(syscolor::HighlightText)));
}

TEST(MenuItemDrawing, ClearedEntryStopsAfterTheIconColumn) {
    MenuTable table;
    table.AddPopup(nullptr, nullptr, nullptr, "Gone", SquareIcon());
    int32_t handle = 0;
    table.ClearMenuItem(handle);
    QImage image = Canvas();
    QPainter painter(&image);
    DrawItemRequest item;
    item.right = 120;
    item.bottom = 20;
    // The return value tells that the item was not drawn in full, although the icon column has
    // already been painted with the menu colour. The text area from x = 22 on is left untouched.
    EXPECT_FALSE(table.DrawItem(painter, item, PaintEffects()));
    // Ends the painting before the pixels are read, as the painter would otherwise stay active on
    // the image until the end of the test.
    painter.end();
    EXPECT_EQ(image.pixelColor(10, 10), Sys(syscolor::Menu));
    EXPECT_EQ(image.pixelColor(60, 10), QColor(1, 2, 3));
}

TEST(PaintEffects, MaskColourLeavesTheDestinationAndIconsComeThroughTheirMask) {
    QImage destination(8, 8, QImage::Format_RGB32);
    destination.fill(qRgb(0, 0, 255));
    QImage source(8, 8, QImage::Format_RGB32);
    source.fill(qRgb(0xC0, 0xC0, 0xC0));
    source.setPixel(1, 1, qRgb(255, 0, 0));
    {
        // The inner block ends the painter's life before the image is read and later filled again.
        QPainter painter(&destination);
        // Source pixel (1, 1) lands on (2 + 1, 2 + 1) = (3, 3) in red. Source pixel (0, 0) has the
        // mask colour, so the blue at (2, 2) shows through.
        PaintEffects().PaintTransparentDC(painter, 2, 2, 4, 4, source, 0, 0, kMenuIconMask);
    }
    EXPECT_EQ(destination.pixelColor(3, 3), QColor(255, 0, 0));
    EXPECT_EQ(destination.pixelColor(2, 2), QColor(0, 0, 255));

    // An icon brings its own transparency in the alpha channel, so its clear pixels need not have
    // the mask colour.
    QImage icon(4, 4, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    icon.setPixel(0, 0, qRgba(0, 255, 0, 255));
    destination.fill(qRgb(0, 0, 255));
    {
        QPainter painter(&destination);
        PaintEffects().PaintTransparentStdPic(painter, 0, 0, 4, 4, StdPicture::Icon(icon), 0, 0,
                                              kMenuIconMask);
        // An empty picture draws nothing: the green pixel from the call before is still there
        // afterwards.
        PaintEffects().PaintTransparentStdPic(painter, 0, 0, 4, 4, StdPicture(), 0, 0,
                                              kMenuIconMask);
    }
    EXPECT_EQ(destination.pixelColor(0, 0), QColor(0, 255, 0));
    EXPECT_EQ(destination.pixelColor(1, 1), QColor(0, 0, 255));
}

TEST(IconMenus, ReceiverMakesItemsOfItsMenuBarOwnerDrawn) {
    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu("File");
    QAction* open = file->addAction("Open");
    file->addSeparator();
    QAction* quit = file->addAction("Quit");
    auto* grab = new HWndGrab(&window);
    // The two numbers are positions: the menu within the bar and the item within that menu. Menu 0
    // is "File", item 0 is "Open" and item 1 the separator. "Quit" gets no entry and so keeps its
    // ordinary look.
    grab->AddMenuItem(0, 0, "Open", SquareIcon());
    grab->AddMenuItem(0, 1, "", StdPicture());
    // Links the entries to the real menu, so it has to come after both the menu and the entries
    // exist. From here on each linked action carries its table index in its data.
    grab->FinaliseMenus();
    EXPECT_EQ(grab->AttachedWindow(), &window);

    // The table is shared by the whole process, so other menus may already hold entries. The index
    // is therefore read from the action and not assumed to be 0.
    const int32_t handle = open->data().toInt();
    const MenuEntry& entry = MenuTable::Process().Entry(handle);
    EXPECT_TRUE(entry.Finalised);
    EXPECT_EQ(entry.CommandId, open);
    EXPECT_EQ(entry.SubMenuHandle, file);
    EXPECT_EQ(entry.MenuHandle, window.menuBar());

    window.show();
    // Item geometry is only laid out for a menu that is on screen, so it is opened and its events
    // are handled before any height is read.
    file->popup(QPoint(0, 0));
    QApplication::processEvents();
    EXPECT_EQ(file->actionGeometry(open).height(), 20);
    EXPECT_EQ(file->actionGeometry(file->actions()[1]).height(), 5);
    EXPECT_NE(file->actionGeometry(quit).height(), 20);  // not owner-drawn: the style's own
    const QImage face = file->grab().toImage();
    const QRect item = file->actionGeometry(open);
    EXPECT_EQ(face.pixelColor(4 + 3, item.top() + 2 + 3), QColor(0, 0, 0));
    EXPECT_EQ(face.pixelColor(4 + 10, item.top() + 2 + 10), Sys(syscolor::Menu));

    // Each item becomes owner-drawn once; clearing leaves the item with its data.
    int32_t cleared = handle;
    grab->ClearMenuItem(cleared);
    EXPECT_EQ(cleared, 0);
    EXPECT_EQ(open->data().toInt(), handle);
    file->close();
}
