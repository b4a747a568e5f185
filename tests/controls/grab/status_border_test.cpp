// The status label's stepping bar and layout, and the 3-D border's frame, colours and events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>

#include "controls/grab/ax3DBorder.h"
#include "controls/grab/qvStatus.h"

using namespace corvane;

// The test calls the tick handler itself, so the steps can be checked without waiting for real
// time. One cycle has six values, because 100 is shown for a whole tick and is followed by 0, not
// by 20.
TEST(qvStatus, BarStepsRoundWhileShownAndRestartsOnEachShow) {
    QWidget form;
    auto* status = new qvStatus(&form);
    auto* bar = status->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value(), 20);
    EXPECT_EQ(status->Caption(), "Title");
    // The label is a child of the form and becomes visible with it, and that is what starts the
    // timer.
    form.show();
    EXPECT_TRUE(status->TimerRunning());
    std::vector<int> seen;
    for (int i = 0; i < 7; ++i) {
        status->Timer1_Timer();
        seen.push_back(bar->value());
    }
    EXPECT_EQ(seen, (std::vector<int>{40, 60, 80, 100, 0, 20, 40}));
    // The bar stands at 40 here, so the 20 read after the next show proves a restart and not a
    // resume.
    status->hide();
    EXPECT_FALSE(status->TimerRunning());
    status->show();
    EXPECT_TRUE(status->TimerRunning());
    EXPECT_EQ(bar->value(), 20);  // minimum plus 20
}

TEST(qvStatus, LayoutInTwipsAndCaption) {
    QWidget form;
    // Declared after the form so that it is destroyed first and detaches itself. In the other
    // order the form would delete a child that lives on the stack.
    qvStatus status(&form);
    form.show();
    // The integer division gives 133 pixels, and one more makes 134, or 2010 twips at 15 twips to
    // the pixel.
    status.resize(2000 / 15 + 1, 900 / 15);  // 2010 by 900 twips
    // The width leaves 100 twips on both sides: 2010 - 200 = 1810.
    EXPECT_EQ(status.BarTwips(), QRectF(100, 500, 1810, 300));
    EXPECT_EQ(status.TitleTwips(), QRectF(100, 50, 1810, 400));
    auto* title = status.findChild<QLabel*>("lblTitle");
    // Position and size are each rounded to the nearest pixel on their own: 100 / 15 = 6.67 gives
    // 7, 50 / 15 = 3.33 gives 3, 1810 / 15 = 120.67 gives 121 and 400 / 15 = 26.67 gives 27.
    EXPECT_EQ(title->geometry(), QRect(7, 3, 121, 27));
    EXPECT_EQ(status.findChild<QProgressBar*>()->geometry(), QRect(7, 33, 121, 20));
    std::vector<QString> changed;
    // Connected after the resize, so the single notice expected below comes from the caption
    // change.
    QObject::connect(&status, &qvStatus::PropertyChanged,
                     [&](const QString& name) { changed.push_back(name); });
    status.setCaption("Archiving");
    EXPECT_EQ(title->text(), "Archiving");
    EXPECT_EQ(changed, std::vector<QString>{"Caption"});
}

TEST(ax3DBorder, FrameLinesColoursAndStyles) {
    QWidget form;
    ax3DBorder border(&form);
    form.show();
    border.resize(100, 40);  // 1500 by 600 twips
    // The right and bottom lines lie one pixel, 15 twips, inside the edge (1500 - 15 and 600 -
    // 15). At the full size they would fall outside the widget and not be seen.
    EXPECT_EQ(border.LineRight(), QLine(1485, 0, 1485, 600));
    EXPECT_EQ(border.LineBottom(), QLine(0, 585, 1500, 585));
    EXPECT_EQ(border.LineTop(), QLine(0, 0, 1500, 0));
    const QColor light(0xE0, 0xE0, 0xE0), dark(0x80, 0x80, 0x80);
    QImage image = border.grab().toImage();
    // The samples are taken along the edges and away from the corners, where two lines of
    // different colours meet.
    EXPECT_EQ(image.pixelColor(50, 0), light);
    EXPECT_EQ(image.pixelColor(0, 20), light);
    EXPECT_EQ(image.pixelColor(99, 20), dark);
    EXPECT_EQ(image.pixelColor(50, 39), dark);

    const QLine before = border.LineRight();
    border.setBorderStyle(Lowered);
    EXPECT_EQ(border.LineRight(), before);  // recoloured, not moved
    image = border.grab().toImage();
    EXPECT_EQ(image.pixelColor(50, 0), dark);
    EXPECT_EQ(image.pixelColor(99, 20), light);
    border.setBorderStyle(7);  // stored as it is, drawn lowered
    EXPECT_EQ(border.BorderStyle(), 7);
    EXPECT_EQ(border.TopLeftColour(), 0x00808080u);
}

TEST(ax3DBorder, SavedSettingsSkipAnUnreadableValue) {
    QWidget form;
    ax3DBorder border(&form);
    platform::PropertyBag bag;
    // Text stands where a number is expected. Reading must keep the default style and still go on
    // to the back colour.
    bag.WriteProperty("BorderStyle", std::string("not a number"));
    bag.WriteProperty("BackColor", int32_t{0x00123456});
    border.ReadProperties(bag);
    EXPECT_EQ(border.BorderStyle(), Raised);
    EXPECT_EQ(border.BackColor(), 0x00123456u);
    // The low byte of the stored colour is red, so 0x00123456 becomes red 0x56, green 0x34 and
    // blue 0x12.
    EXPECT_EQ(border.palette().color(QPalette::Window), QColor(0x56, 0x34, 0x12));
    platform::PropertyBag saved;
    border.WriteProperties(saved);
    // The style is still at its default and is left out; the changed colour is written.
    EXPECT_EQ(saved.Names(), std::vector<std::string>{"BackColor"});
}

TEST(ax3DBorder, PassesItsMouseActionsOn) {
    QWidget form;
    ax3DBorder border(&form);
    form.show();
    border.resize(100, 40);
    // One list takes the entries of all the handlers, so the order between different events is
    // checked too. It is connected after the first resize, which therefore leaves no entry.
    std::vector<std::string> seen;
    QObject::connect(&border, &ax3DBorder::Resize, [&] { seen.push_back("Resize"); });
    QObject::connect(&border, &ax3DBorder::Click, [&] { seen.push_back("Click"); });
    QObject::connect(&border, &ax3DBorder::DblClick, [&] { seen.push_back("DblClick"); });
    QObject::connect(&border, &ax3DBorder::MouseDown, [&](int16_t b, int16_t s, float x, float y) {
        seen.push_back("Down " + std::to_string(b) + " " + std::to_string(s) + " " +
                       std::to_string(int(x)) + " " + std::to_string(int(y)));
    });
    QObject::connect(&border, &ax3DBorder::MouseUp,
                     [&](int16_t, int16_t, float, float) { seen.push_back("Up"); });
    border.resize(120, 40);
    // `buttons` is the set still held after the event, so a release passes none while the changed
    // button stays the left one.
    auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(2, 3), border.mapToGlobal(QPointF(2, 3)), Qt::LeftButton,
                      buttons, Qt::ShiftModifier);
        QApplication::sendEvent(&border, &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    // The point (2, 3) arrives as 30 and 45 twips, with 1 for the left button and 1 for Shift.
    // Click comes after Up, and the release that ends a double click gives Up without a second
    // Click.
    EXPECT_EQ(seen, (std::vector<std::string>{"Resize", "Down 1 1 30 45", "Up", "Click", "DblClick",
                                              "Up"}));
}
