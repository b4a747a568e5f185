// Saved control settings, system colours, picture objects and the runtime's input values.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

#include "platform/picture.h"
#include "platform/propbag.h"
#include "platform/syscolor.h"
#include "platform/vberr.h"
#include "platform/vbinput.h"

using namespace corvane;
using namespace corvane::platform;

TEST(PropertyBag, ValueEqualToItsDefaultIsNotWrittenAndReadsAsTheDefault) {
    PropertyBag bag;
    // The value equals its default of 5, so nothing is stored, and the later read gets 5 from the
    // default passed to it. A reader must therefore pass the same default as the writer.
    bag.WriteProperty("Margin", int32_t{5}, int32_t{5});
    bag.WriteProperty("Caption", std::string("Go"), std::string("HoverCommand"));
    bag.WriteProperty("Font", QFont("Sans", 11));
    EXPECT_FALSE(bag.Contains("Margin"));
    EXPECT_EQ(bag.ReadInt32("Margin", 5), 5);
    EXPECT_EQ(bag.ReadString("caption", "HoverCommand"), "Go");  // names ignore case
    EXPECT_EQ(bag.ReadFont("Font", QFont()).pointSize(), 11);
    EXPECT_EQ(bag.Names(), (std::vector<std::string>{"Caption", "Font"}));

    // Writing the default later removes the stored value again.
    bag.WriteProperty("Caption", std::string("HoverCommand"), std::string("HoverCommand"));
    EXPECT_FALSE(bag.Contains("Caption"));
}

TEST(PropertyBag, WholeNumbersAndBooleansConvertAndMismatchesRaise) {
    PropertyBag bag;
    bag.WriteProperty("Flag", true);
    bag.WriteProperty("Big", int32_t{300});
    bag.WriteProperty("Text", std::string("x"));
    // True converts to -1, the Basic convention of all bits set, not to 1 as in C++.
    EXPECT_EQ(bag.ReadInt32("Flag", 0), -1);
    EXPECT_TRUE(bag.ReadBool("Big", false));
    // 300 fits a 16-bit integer but exceeds the byte maximum of 255, so the same stored value
    // reads here and overflows below.
    EXPECT_EQ(bag.ReadInt16("Big", 0), 300);
    try {
        bag.ReadByte("Big", 0);
        // FAIL is reached only when the read did not throw, and it returns from the test at once.
        FAIL() << "no overflow";
    } catch (const VBError& e) {
        EXPECT_EQ(e.Number, vberr::Overflow);
    }
    try {
        bag.ReadInt32("Text", 0);
        FAIL() << "no type mismatch";
    } catch (const VBError& e) {
        EXPECT_EQ(e.Number, vberr::TypeMismatch);
    }
}

TEST(PropertyBag, PicturesCompareByTypeAndPixels) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    PropertyBag bag;
    bag.WriteProperty("Picture", StdPicture(), StdPicture());
    bag.WriteProperty("HovPicture", StdPicture::Bitmap(image), StdPicture());
    EXPECT_FALSE(bag.Contains("Picture"));
    EXPECT_EQ(bag.ReadPicture("HovPicture").Type(), PictureType::Bitmap);
    // Both pictures hold the same pixels, so the differing type alone must make them unequal.
    EXPECT_FALSE(StdPicture::Bitmap(image) == StdPicture::Icon(image));
    EXPECT_TRUE(StdPicture::Bitmap(QImage()).IsEmpty());
}

TEST(SysColor, ReferencesResolveThroughThePaletteAndPlainValuesStay) {
    // The expected colour comes from the running palette, so the check does not depend on the
    // desktop theme.
    const QColor face = QGuiApplication::palette().color(QPalette::Active, QPalette::Button);
    // The high bit marks a system colour reference and the low byte is its index: 0x0F is 15, the
    // button face.
    EXPECT_EQ(ResolveColour(0x8000000F), RGBColour(face.red(), face.green(), face.blue()));
    EXPECT_EQ(ResolveColour(0x000586FF), 0x000586FFu);
    // Red sits in the lowest byte: 255 is 0xFF, 134 is 0x86 and 5 is 0x05, giving 0x000586FF.
    EXPECT_EQ(RGBColour(255, 134, 5), 0x000586FFu);
    EXPECT_EQ(ToQColor(255), QColor(255, 0, 0));
    EXPECT_EQ(FromQColor(QColor(1, 2, 3)), 0x00030201u);
    // An index outside the known system colours yields 0, which is black.
    EXPECT_EQ(SysColor(99), 0u);
}

TEST(VbInput, MasksAndVirtualKeys) {
    // Left counts 1 and middle 4, which add up to 5.
    EXPECT_EQ(MouseButtonMask(Qt::LeftButton | Qt::MiddleButton), 5);
    // Shift counts 1 and Alt 4, so this sum is 5 as well.
    EXPECT_EQ(ShiftMask(Qt::ShiftModifier | Qt::AltModifier), 5);
    // The keypad modifier separates the two 7 keys, 0x37 on the main row and 0x67 on the keypad,
    // while Return and Enter share 13. A key with no mapping gives 0.
    struct Case {
        int qt;
        Qt::KeyboardModifiers mods;
        int16_t vk;
    } cases[] = {
        {Qt::Key_F4, Qt::NoModifier, 115},       {Qt::Key_Return, Qt::NoModifier, 13},
        {Qt::Key_Enter, Qt::KeypadModifier, 13}, {Qt::Key_Escape, Qt::NoModifier, 27},
        {Qt::Key_7, Qt::NoModifier, 0x37},       {Qt::Key_7, Qt::KeypadModifier, 0x67},
        {Qt::Key_C, Qt::NoModifier, 'C'},        {Qt::Key_unknown, Qt::NoModifier, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VirtualKeyOf(c.qt, c.mods), c.vk) << c.qt;
    }
}
