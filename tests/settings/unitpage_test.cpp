// Tests of an I/O unit's page: card types, the line grid and its description editor.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include "hardware/HardwareAPI.h"
#include "platform/syscolor.h"
#include "settings/FieldColours.h"
#include "settings/OptionsHost.h"
#include "settings/UnitPage.h"
#include "settings/frmOptions.h"
#include "tests/settings/fake_options_host.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

struct PageFixture {
    PageFixture() {
        // The table of units is shared by the whole process, so it is reset before the page loads
        // from it and again at the end. Otherwise card types and lines set by one test would show
        // up in the next.
        ResetHardwareUnits();
        page.Load();
    }
    ~PageFixture() { ResetHardwareUnits(); }

    // Finds the entry by the type stored as its data, not by its position. The handler is called
    // directly, so it also runs when the same type is chosen again and the index does not change.
    void Choose(int32_t type) {
        auto* box = page.findChild<QComboBox*>("cboCardType");
        box->setCurrentIndex(box->findData(type));
        page.cboCardType_Change();
    }
    // Makes `current` the current row and selects through `end` (rows from 1) in `column`.
    void Select(int current, int end, int column) {
        QTableWidget* grid = page.Grid();
        // Callers count rows from 1 and the grid from 0. The current cell is set first, because
        // setting it can replace the selection, and the range is added afterwards. Select(5, 3,
        // column) makes index 4 current and selects indexes 2 to 4.
        grid->setCurrentCell(current - 1, column);
        grid->setRangeSelected(QTableWidgetSelectionRange(std::min(current, end) - 1, column,
                                                          std::max(current, end) - 1, column),
                               true);
    }
    std::vector<std::string> ActiveLows() const {
        std::vector<std::string> flags;
        for (int row = 1; row <= page.LineRows(); ++row) {
            flags.push_back(page.ActiveLow(row));
        }
        return flags;
    }

    UnitPage page{2};
};

TEST(UnitPage, EachCardTypeSetsRowsFieldsAndPortTypes) {
    const uint32_t face = platform::SysColor(platform::syscolor::BtnFace);
    const uint32_t window = platform::SysColor(platform::syscolor::Window);
    struct Case {
        int32_t type;
        int rows;
        const char* addressCaption;
        bool addressEnabled;
        bool portEnabled;
        const char* activeLow;
    };
    // All cases run on one page in this order, so each also shows that the settings of the card
    // before it are undone. The last one relies on the caption left by the joystick.
    const Case cases[] = {
        {cardtype::DriverCard, 16, "Device Number(Hex)", true, false, "Y"},
        {cardtype::SerialBox, 8, "Not Used", false, true, ""},
        {cardtype::Joystick, 4, "Not Used", false, false, ""},
        {cardtype::None, 0, "Not Used", false, false, ""},  // the caption is kept
    };
    PageFixture f;
    EXPECT_EQ(f.page.findChild<QLabel*>("PortAddressL")->text(), "Base Address (Hex):");
    // Set to 1 beforehand, so the 0 expected after choosing the driver card proves that the line
    // was written.
    HardwareUnits(2).Lines(3).PortType = 1;
    for (const Case& c : cases) {
        f.Choose(c.type);
        EXPECT_EQ(f.page.LineRows(), c.rows) << c.type;
        EXPECT_EQ(f.page.findChild<QLabel*>("PortAddressL")->text(), c.addressCaption);
        auto* address = f.page.findChild<QLineEdit*>("PortAddressT");
        auto* port = f.page.findChild<QComboBox*>("ComPortlist");
        EXPECT_EQ(address->isEnabled(), c.addressEnabled);
        EXPECT_EQ(FieldBackground(address), c.addressEnabled ? window : face);
        EXPECT_EQ(port->isEnabled(), c.portEnabled);
        EXPECT_EQ(FieldBackground(port), c.portEnabled ? window : face);
        EXPECT_EQ(f.page.findChild<QLabel*>("ComportL")->isEnabled(), c.portEnabled);
        // Builds the expected column as one flag repeated for each row: sixteen times "Y" for the
        // driver card, eight blanks for the serial box and an empty list for no card.
        EXPECT_EQ(f.ActiveLows(), std::vector<std::string>(c.rows, c.activeLow));
        // Without rows there is no last item to look at.
        if (c.rows > 0) {
            EXPECT_EQ(f.page.Grid()->item(c.rows - 1, UnitPage::kColLine)->text().toStdString(),
                      "Line " + std::to_string(c.rows));
        }
        if (c.type == cardtype::DriverCard) {
            // Written into the table at once, before any Apply.
            EXPECT_EQ(HardwareUnits(2).Lines(16).PortType, 0);
            EXPECT_EQ(HardwareUnits(2).Lines(17).PortType, 1);
            EXPECT_EQ(HardwareUnits(2).Lines(32).PortType, 1);
            EXPECT_EQ(HardwareUnits(2).Lines(3).PortType, 0);
        }
    }
    HardwareUnits(2).Lines(2).PortType = 1;
    f.Choose(cardtype::Joystick);
    EXPECT_EQ(HardwareUnits(2).Lines(2).PortType, 0);
}

TEST(UnitPage, ChoosingATypeAgainDiscardsGridEdits) {
    PageFixture f;
    // Written after the page was loaded, so it reaches the grid only because choosing a type reads
    // the table again.
    HardwareUnits(2).Lines(1).Description = "Stored";
    f.Choose(cardtype::SerialBox);
    f.page.SetDescription(1, "Edited");
    f.page.SetColour(1, 0x123456);
    f.Choose(cardtype::SerialBox);
    EXPECT_EQ(f.page.Description(1), "Stored");
    EXPECT_EQ(f.page.Colour(1), 0);
}

TEST(UnitPage, ActiveLowTogglesEachSelectedRowAndColoursFollowTheDialog) {
    PageFixture f;
    f.Choose(cardtype::SerialBox);
    // Item indexes count from 0, so rows 3 and 5 start with the flag and row 4 between them
    // without it.
    f.page.Grid()->item(2, UnitPage::kColActiveLow)->setText("Y");
    f.page.Grid()->item(4, UnitPage::kColActiveLow)->setText("Y");
    f.Select(5, 3, UnitPage::kColActiveLow);
    // The selection was made upwards from row 5, yet the lower row comes first, so callers can
    // loop from first to second.
    EXPECT_EQ(f.page.SelectedRows(), std::make_pair(3, 5));
    f.page.grdLineProp_Click();
    // Each row is toggled on its own and does not copy the current one: rows 3 and 5 lose the flag
    // while row 4 gains it.
    EXPECT_EQ(f.ActiveLows(), (std::vector<std::string>{"", "", "", "Y", "", "", "", ""}));

    // -1 is the chooser's answer for a cancelled dialog. The function captures the variable by
    // reference, so changing it later changes the next answer.
    int32_t answer = -1;
    f.page.setColourChooser([&] { return answer; });
    f.page.SetColour(2, 0x0000FF);
    f.Select(2, 3, UnitPage::kColColour);
    f.page.grdLineProp_Click();  // cancelled: the colours stay
    EXPECT_EQ(f.page.Colour(2), 0x0000FF);
    EXPECT_EQ(f.page.Colour(3), 0);
    answer = 0x00FF00;
    f.page.grdLineProp_KeyDown(Qt::Key_Insert);  // Insert works as a click
    EXPECT_EQ(f.page.Colour(2), 0x00FF00);
    EXPECT_EQ(f.page.Colour(3), 0x00FF00);
    EXPECT_EQ(f.page.Colour(4), 0);
}

TEST(UnitPage, DeleteClearsTheCurrentCellByTheAppliedType) {
    PageFixture f;
    f.Choose(cardtype::DriverCard);  // chosen, not applied: the table's type stays Disabled
    f.page.SetDescription(1, "Text");
    f.page.SetColour(1, 0x00FF00);
    // Delete acts on the column of the current cell, so each pass clears just one of the three
    // properties.
    for (int column : {UnitPage::kColDescription, UnitPage::kColColour, UnitPage::kColActiveLow}) {
        f.Select(1, 1, column);
        f.page.grdLineProp_KeyDown(Qt::Key_Delete);
    }
    EXPECT_EQ(f.page.Description(1), "");
    EXPECT_EQ(f.page.Colour(1), 0);
    EXPECT_EQ(f.page.ActiveLow(1), "");
    EXPECT_EQ(f.page.ActiveLow(2), "Y");  // only the current row
    // The last pass of the loop left the current cell on the active-low flag of row 1. The same
    // key now gives "Y" and not a blank, because Delete goes back to the default of the type in
    // the table and not of the one chosen in the box.
    HardwareUnits(2).CardType = cardtype::DriverCard;
    f.page.grdLineProp_KeyDown(Qt::Key_Delete);
    EXPECT_EQ(f.page.ActiveLow(1), "Y");
}

struct EditFixture {
    test::ScopedSettingsFolder settings;
    test::FakeHost host;
    // The window keeps using the host it is given, so the host is declared before it and destroyed
    // after it.
    frmOptions window{host};
    UnitPage* page = nullptr;
    QLineEdit* editor = nullptr;

    EditFixture() {
        ResetHardwareUnits();
        // The table is filled before the window opens, so the page finds the card type and the
        // padded description when it loads.
        HardwareUnits(1).CardType = cardtype::SerialBox;
        HardwareUnits(1).Lines(3).Description = "  padded  ";
        window.show();
        window.tvwCats_NodeClick(window.Node("HARDWARE"));
        window.lvwChildNodes_DblClick("HARDWARE1");
        page = window.Unit(1);
        // The editor belongs to the window and not to the page, which is why the tests send its
        // key and focus events to the window.
        editor = window.findChild<QLineEdit*>("txtInput");
    }
    ~EditFixture() { ResetHardwareUnits(); }
    void Edit(int current, int end) {
        QTableWidget* grid = page->Grid();
        grid->setCurrentCell(current - 1, UnitPage::kColDescription);
        grid->setRangeSelected(QTableWidgetSelectionRange(std::min(current, end) - 1, 1,
                                                          std::max(current, end) - 1, 1),
                               true);
        page->grdLineProp_Click();
    }
};

TEST(UnitPageEditor, ADescriptionGoesIntoEveryRowOfTheSelection) {
    // Selects the same rows downwards and upwards, because the current row is the first of them in
    // one case and the last in the other.
    for (const auto& [current, end] : {std::pair{3, 5}, std::pair{5, 3}}) {
        EditFixture f;
        f.Edit(current, end);
        ASSERT_TRUE(f.editor->isVisible());
        // The editor opens with the text of the current row, and only row 3 has one.
        if (current == 3) {
            EXPECT_EQ(f.editor->text(), "padded");  // opened without the blanks
            EXPECT_EQ(f.editor->selectedText(), "padded");
        }
        // Blanks are stripped only when the editor opens. What is typed is stored with its blanks,
        // in each of the rows 3 to 5.
        f.editor->setText(" Mic live ");
        const int before = f.host.activity;
        f.window.txtInput_KeyPress(Qt::Key_Return);
        EXPECT_FALSE(f.editor->isVisible());
        EXPECT_GT(f.host.activity, before);
        for (int row = 1; row <= 8; ++row) {
            EXPECT_EQ(f.page->Description(row),
                      row >= 3 && row <= 5 ? " Mic live " : (row == 3 ? "  padded  " : ""))
                << row;
        }
    }
}

TEST(UnitPageEditor, EscapeKeepsTheCellAndLosingTheFocusCommits) {
    EditFixture f;
    f.Edit(1, 1);
    f.editor->setText("dropped");
    // Escape hides the editor without writing, so row 1 keeps its empty description.
    f.window.txtInput_KeyPress(Qt::Key_Escape);
    EXPECT_FALSE(f.editor->isVisible());
    EXPECT_EQ(f.page->Description(1), "");

    f.Edit(2, 2);
    f.editor->setText("kept");
    f.window.txtInput_LostFocus();  // clicking elsewhere
    EXPECT_EQ(f.page->Description(2), "kept");
    EXPECT_FALSE(f.editor->isVisible());

    // The next edit commits normally: the cancel flag did not linger.
    f.Edit(4, 4);
    // If the cancel from the Escape above were still in force, losing the focus would throw this
    // text away.
    f.editor->setText("four");
    f.window.txtInput_LostFocus();
    EXPECT_EQ(f.page->Description(4), "four");
}

}  // namespace
}  // namespace corvane
