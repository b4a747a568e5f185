// Tests of the text, number, byte, network-name and window helpers.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QWidget>
#include <array>

#include "common/TextHelpers.h"
#include "common/WindowHelpers.h"
#include "platform/vberr.h"

namespace corvane {
namespace {

// Checks small helpers by comparing results with literal values, first text, numbers, bytes and
// names, then helpers that act on Qt widgets. Character modes and base conversion run from tables
// of cases, so a new case is a new row. Conversion and byte-copy failures are expected as VBError.
// The tests share no state, but the widget ones need a QApplication before any widget is built.
TEST(TextHelpers, CharacterClasses) {
    struct Case {
        const char* text;
        int32_t mode;
        bool ok;
    } cases[] = {{"ab 1", 4, true}, {"ab-1", 4, false}, {"", 1, true},     {"", 3, true},
                 {"a-b!", 9, true}, {"123", 1, true},   {"12a", 1, false}, {"1 2", 5, true},
                 {"Ab", 3, true},   {"A1", 3, false},   {"A1b", 2, true},  {"A 1", 2, false}};
    // The rows tell the modes apart: 1 takes digits, 2 letters and digits, 3 letters, 4 adds the
    // blank to mode 2, and 5 takes digits with blanks. Empty text passes in modes 1 and 3.
    for (const auto& c : cases) {
        EXPECT_EQ(ValidateCharacters(c.text, c.mode), c.ok) << c.text << " mode " << c.mode;
    }
    EXPECT_EQ(FilterCharacters("a-1 b", 2), "a1b");
    EXPECT_EQ(FilterKeyPress('.', 1), '.');
    // Code 8 is backspace, which has to pass in digit mode or the user could not correct an entry.
    // A refused key comes back as 0.
    EXPECT_EQ(FilterKeyPress(8, 1), 8);
    EXPECT_EQ(FilterKeyPress('a', 1), 0);
    EXPECT_EQ(FilterKeyPress('7', 1), '7');
}

TEST(TextHelpers, PrefixAndNul) {
    EXPECT_EQ(StripPrefixText("ABCdef", "abc"), "def");
    EXPECT_EQ(StripPrefixText("ABCDEF", "abc"), "def");
    // Without a match the result is empty, not the unchanged text, and a text shorter than the
    // prefix counts as no match.
    EXPECT_EQ(StripPrefixText("xyz", "abc"), "");
    EXPECT_EQ(StripPrefixText("ab", "abc"), "");
    EXPECT_EQ(TrimAtNull(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(TrimAtNull("abc"), "abc");
}

TEST(TextHelpers, Numbers) {
    EXPECT_EQ(ClampLong(15, 0, 10), 10);
    EXPECT_EQ(ClampLong(-3, 0, 10), 0);
    EXPECT_EQ(MinLong(3, -2), -2);
    EXPECT_EQ(MaxLong(3, -2), 3);
    EXPECT_EQ(MinDouble(1.5, 0.5), 0.5);
}

TEST(TextHelpers, BaseConversion) {
    struct Case {
        int32_t number, base;
        const char* digits;
    } cases[] = {{-10, 2, "-1010"},
                 {0, 2, "0"},
                 {255, 16, "FF"},
                 {35, 36, "Z"},
                 {36, 36, "10"},
                 {INT32_MIN, 16, "-80000000"},
                 {INT32_MAX, 2, "1111111111111111111111111111111"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ConvertToBase(c.number, c.base), c.digits);
        // Negative rows are checked one way. INT32_MIN is there because its magnitude, 2147483648,
        // does not fit in an int32_t.
        if (c.number >= 0) {
            EXPECT_EQ(ConvertFromBase(c.digits, c.base), c.number);
        }
    }
    EXPECT_EQ(ConvertFromBase("ff", 16), 255);
    for (int32_t bad : {1, 37}) {
        try {
            ConvertToBase(5, bad);
            FAIL();
        } catch (const VBError& e) {
            EXPECT_EQ(e.Number, static_cast<int32_t>(0x80040400u));
            EXPECT_EQ(e.Source, "Number Base Conversion");
            EXPECT_EQ(e.Description, "Bases must be between 2 and 36");
        }
    }
    EXPECT_THROW(ConvertFromBase("19", 8), VBError);
    // Nine F digits are 36 bits, beyond the 32-bit result, so this must throw and not wrap. The
    // line before fails because 9 is no octal digit.
    EXPECT_THROW(ConvertFromBase("FFFFFFFFF", 16), VBError);
}

TEST(TextHelpers, Bytes) {
    const std::array<uint8_t, 2> bytes{10, 255};
    EXPECT_EQ(ByteArrayToHex(bytes, " "), "0A FF");
    EXPECT_EQ(ByteArrayToHex(bytes, ""), "0AFF");
    std::array<uint8_t, 4> out{9, 9, 9, 9};
    StringToByteArray(out, "ab");
    // Two characters and a closing zero are written, and the fourth byte keeps its 9. That zero is
    // why a two-byte array is too small for "ab" below.
    EXPECT_EQ(out, (std::array<uint8_t, 4>{'a', 'b', 0, 9}));
    std::array<uint8_t, 2> small{};
    EXPECT_THROW(StringToByteArray(small, "ab"), VBError);
}

TEST(TextHelpers, NetworkNames) {
    const std::string name = GetLocalComputerName();
    EXPECT_LE(name.size(), 15u);
    EXPECT_EQ(name.find('.'), std::string::npos);
    EXPECT_EQ(name, GetLocalComputerName());
    EXPECT_EQ(GetHostNameFromIP("not an address"), "");
    EXPECT_EQ(GetHostNameFromIP("999.1.1.1"), "");
    EXPECT_TRUE(SocketsInitialize());
    EXPECT_TRUE(CheckInternetExplorerVersion(true));
}

TEST(WindowHelpers, MoveGridRowShiftsTheRowsBetween) {
    QTableWidget grid(5, 2);
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 2; ++c) {
            grid.setItem(r, c, new QTableWidgetItem(QString("r%1c%2").arg(r).arg(c)));
        }
    }
    auto cell = [&](int r, int c) { return grid.item(r, c)->text(); };
    MoveGridRow(&grid, 1, 3);
    // Moving row 1 to index 3 turns the order 0 1 2 3 4 into 0 2 3 1 4. The target is a final
    // index, not an offset.
    EXPECT_EQ(cell(1, 0), "r2c0");
    EXPECT_EQ(cell(2, 1), "r3c1");
    EXPECT_EQ(cell(3, 0), "r1c0");
    MoveGridRow(&grid, 3, -5);  // to the top
    EXPECT_EQ(cell(0, 0), "r1c0");
    EXPECT_EQ(cell(1, 0), "r0c0");
    MoveGridRow(&grid, 7, 0);  // from outside: nothing
    EXPECT_EQ(cell(0, 0), "r1c0");
    QTableWidget empty;
    MoveGridRow(&empty, 0, 1);
}

TEST(WindowHelpers, TextListAndForms) {
    QLineEdit edit("hello");
    SelectAllText(&edit);
    EXPECT_EQ(edit.selectedText(), "hello");
    QListWidget list;
    list.addItem("a");
    // The height is in twips, so a whole number of pixels leaves no remainder.
    EXPECT_EQ(GetListItemHeight(&list) % kTwipsPerPixel, 0);
    EXPECT_GT(GetListItemHeight(&list), 0);
    EXPECT_FALSE(IsFormLoaded("frmTest"));
    {
        QWidget form;
        form.setObjectName("frmTest");
        // The form counts as loaded without being shown. Its name is matched with case, and the
        // end of the scope destroys it.
        EXPECT_TRUE(IsFormLoaded("frmTest"));
        EXPECT_FALSE(IsFormLoaded("frmtest"));
    }
    EXPECT_FALSE(IsFormLoaded("frmTest"));
}

}  // namespace
}  // namespace corvane
