// The picture box: twips boxes painted on pixels corners included, kept until cleared, covered
// boxes replaced, printed lines, and its click.
#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "platform/picturebox.h"
#include "platform/syscolor.h"

namespace corvane::platform {
namespace {

QImage Grab(PictureBox& box) {
    return box.grab().toImage();
}

uint32_t At(const QImage& image, int x, int y) {
    return FromQColor(image.pixelColor(x, y));
}

TEST(PictureBoxTest, BoxesPaintInTwipsWithBothCornersInside) {
    PictureBox box;
    box.resize(40, 10);
    box.setBackColor(0);
    EXPECT_FLOAT_EQ(box.ScaleWidth(), 600.0f);
    EXPECT_FLOAT_EQ(box.ScaleHeight(), 150.0f);
    box.FillBox(15, 15, 150, 135, 0x0000FF);  // pixels 1..10 x 1..9
    box.FillBox(300, 0, 300, 150, 0x00FF00);  // a line one pixel wide at x 20
    const QImage image = Grab(box);
    EXPECT_EQ(At(image, 0, 5), 0u);
    EXPECT_EQ(At(image, 1, 1), 0x0000FFu);
    EXPECT_EQ(At(image, 10, 9), 0x0000FFu);
    EXPECT_EQ(At(image, 11, 5), 0u);
    EXPECT_EQ(At(image, 19, 5), 0u);
    EXPECT_EQ(At(image, 20, 5), 0x00FF00u);
    EXPECT_EQ(At(image, 21, 5), 0u);
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

TEST(PictureBoxTest, RepaintsOnlyWhenThePixelsShownChange) {
    PictureBox box;
    box.resize(40, 10);
    box.setBackColor(0);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    PaintCounter counter;
    box.installEventFilter(&counter);
    const auto paintsAfter = [&](auto&& draw) {
        counter.paints = 0;
        draw();
        QCoreApplication::processEvents();
        return counter.paints;
    };
    const std::vector<PictureBox::Box> bar{{15, 15, 150, 135, 0x0000FF}, {300, 0, 300, 150, 0xFF}};

    EXPECT_EQ(paintsAfter([&] { box.Redraw(bar); }), 1);
    EXPECT_EQ(paintsAfter([&] { box.Redraw(bar); }), 0) << "the same drawing again";
    // Within the same pixels: nothing new to show, but the boxes are the new ones.
    std::vector<PictureBox::Box> nudged = bar;
    nudged[0].x2 = 160;
    EXPECT_EQ(paintsAfter([&] { box.Redraw(nudged); }), 0);
    EXPECT_EQ(box.Boxes(), nudged);
    nudged[0].x2 = 165;  // one pixel longer
    EXPECT_EQ(paintsAfter([&] { box.Redraw(nudged); }), 1);
    nudged[1].colour = 0xFF00;
    EXPECT_EQ(paintsAfter([&] { box.Redraw(nudged); }), 1) << "a new colour";
    // Printed lines go as Cls clears them.
    box.Print("line");
    QCoreApplication::processEvents();
    EXPECT_EQ(paintsAfter([&] { box.Redraw(nudged); }), 1);
    EXPECT_TRUE(box.PrintedLines().empty());
    EXPECT_EQ(paintsAfter([&] { box.Redraw({}); }), 1);
    EXPECT_EQ(At(Grab(box), 5, 5), 0u);

    // A box filled again on top of its own pixels changes nothing; another colour does.
    EXPECT_EQ(paintsAfter([&] { box.FillBox(15, 15, 150, 135, 0xFF); }), 1);
    EXPECT_EQ(paintsAfter([&] { box.FillBox(15, 15, 150, 135, 0xFF); }), 0);
    EXPECT_EQ(paintsAfter([&] { box.FillBox(15, 15, 150, 135, 0xFF00); }), 1);
    EXPECT_EQ(box.Boxes().size(), 1u);
}

TEST(PictureBoxTest, RedrawingTheSamePlaceKeepsOneBoxUntilCls) {
    PictureBox box;
    box.resize(100, 20);
    for (int i = 0; i < 1000; ++i) {
        box.FillBox(0, 0, 250, 300, i % 2 == 0 ? 0x0000FFu : 0u);
        box.FillBox(250, 0, 500, 300, 0x00FF00u);
    }
    ASSERT_EQ(box.Boxes().size(), 2u);
    EXPECT_EQ(box.Boxes()[0].colour, 0u);
    // A smaller box inside an earlier one is kept on top of it.
    box.FillBox(10, 10, 20, 20, 0xFF0000u);
    EXPECT_EQ(box.Boxes().size(), 3u);
    box.Print("Now playing");
    box.Print("second");
    EXPECT_EQ(box.PrintedLines(), (std::vector<std::string>{"Now playing", "second"}));
    box.Cls();
    EXPECT_TRUE(box.Boxes().empty());
    EXPECT_TRUE(box.PrintedLines().empty());
    box.setBackColor(0x00FFFFu);
    EXPECT_EQ(At(Grab(box), 50, 10), 0x00FFFFu);
}

TEST(PictureBoxTest, ClickNeedsPressAndReleaseInside) {
    PictureBox box;
    box.resize(40, 20);
    box.show();
    QSignalSpy clicks(&box, &PictureBox::Click);
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);
    QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(100, 5));
    EXPECT_EQ(clicks.count(), 1);
}

}  // namespace
}  // namespace corvane::platform
