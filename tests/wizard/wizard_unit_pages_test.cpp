// The wizard's I/O unit pages, the line grids and their cell editing, and the log's line pages.
#include <QApplication>
#include <QColorDialog>
#include <QGroupBox>
#include <QTableWidget>
#include <QTest>

#include "hardware/HardwareAPI.h"
#include "platform/diosim.h"
#include "platform/syscolor.h"
#include "tests/common/modal_driver.h"
#include "tests/wizard/wizardtest.h"

namespace corvane {
namespace {

using test::WizardTest;

class WizardUnitPages : public WizardTest {
  protected:
    WizardUnitPages() { card_.AddBoard(0); }
    QComboBox* Type(int i) { return Find<QComboBox>(QStringLiteral("cboHWDevType(%1)").arg(i)); }
    QComboBox* Address(int i) { return Find<QComboBox>(QStringLiteral("cboAddress(%1)").arg(i)); }
    QTableWidget* Grid(int i) {
        return Find<QTableWidget>(QStringLiteral("grdHWLines(%1)").arg(i));
    }
    QCheckBox* LineBox(int i) { return Find<QCheckBox>(QStringLiteral("chkLine(%1)").arg(i)); }
    // Clicks cell (row from 1, column) of a grid as the operator does.
    void ClickCell(frmWizard& wizard, int grid, int row, int column) {
        Grid(grid)->setCurrentCell(row - 1, column);
        wizard.grdHWLines_Click(grid);
    }

    platform::SimulatedDioCard card_;
};

TEST_F(WizardUnitPages, DeviceTypesEnableTheNextDevice) {
    frmWizard& wizard = Open();
    wizard.cmdNext_Click();
    EXPECT_EQ(Type(0)->count(), 4);
    EXPECT_EQ(Type(0)->currentText(), QStringLiteral("Disabled"));
    EXPECT_FALSE(Type(1)->isEnabled());
    EXPECT_FALSE(Type(2)->isEnabled());

    Type(0)->setCurrentIndex(1);  // "PCI1750 Hardware Card"
    EXPECT_EQ(Label("lblHWSettings(0)")->text(), QStringLiteral("Device Number"));
    EXPECT_EQ(Address(0)->count(), 5);
    EXPECT_EQ(Address(0)->currentText(), QStringLiteral("0"));
    EXPECT_TRUE(Check("chkActiveLow(0)")->isChecked());
    EXPECT_TRUE(Type(1)->isEnabled());
    Address(0)->setCurrentIndex(2);
    // The type already applied changes nothing; another type starts at its first entry.
    Type(0)->setCurrentIndex(1);
    EXPECT_EQ(Address(0)->currentIndex(), 2);
    Type(0)->setCurrentIndex(2);  // "RS232 based controller"
    EXPECT_EQ(Label("lblHWSettings(0)")->text(), QStringLiteral("COM Port"));
    EXPECT_EQ(Address(0)->currentText(), QStringLiteral("1"));
    EXPECT_FALSE(Check("chkActiveLow(0)")->isChecked());

    Type(1)->setCurrentIndex(3);  // "Joystick Port"
    EXPECT_TRUE(Address(1)->isHidden());
    EXPECT_TRUE(Type(2)->isEnabled());
    // Device One back to "Disabled" resets and disables every device after it.
    Type(0)->setCurrentIndex(0);
    EXPECT_TRUE(Address(0)->isHidden());
    EXPECT_TRUE(Check("chkActiveLow(0)")->isHidden());
    EXPECT_FALSE(Type(1)->isEnabled());
    EXPECT_EQ(Type(1)->currentIndex(), 0);
    EXPECT_TRUE(Check("chkActiveLow(1)")->isHidden());
    EXPECT_FALSE(Type(2)->isEnabled());
}

TEST_F(WizardUnitPages, LeavingTheDevicesPageStoresTheUnits) {
    frmWizard& wizard = Open();
    wizard.cmdNext_Click();
    Type(0)->setCurrentIndex(2);
    Address(0)->setCurrentIndex(2);  // COM 3
    wizard.cmdBack_Click();          // backwards stores the same
    const HardwareUnit& unit = wizard.HWUnits()[0];
    EXPECT_EQ(unit.CardType, cardtype::SerialBox);
    EXPECT_EQ(unit.ComPortNo, 3);
    EXPECT_EQ(unit.NumLines, 8);
    EXPECT_EQ(unit.NumInputs, 8);
    EXPECT_EQ(unit.NumOutputs, 8);
    EXPECT_EQ(unit.Lines(1).PortActiveLow, 0);
    EXPECT_EQ(List("cboCardNo")->count(), 1);
    EXPECT_EQ(List("cboCardNo")->itemText(0), QStringLiteral("1 (Serial Port)"));
    EXPECT_TRUE(
        LineBox(7)->isVisibleTo(wizard.findChild<QWidget*>(QStringLiteral("pnlLineCont(0)"))));
    EXPECT_FALSE(
        LineBox(8)->isVisibleTo(wizard.findChild<QWidget*>(QStringLiteral("pnlLineCont(0)"))));
    // Default line colours: 1 light red, 2 light blue, 4 light yellow.
    EXPECT_EQ(unit.Lines(1).DefaultColour, static_cast<int32_t>(platform::RGBColour(255, 0, 0)));
    EXPECT_EQ(unit.Lines(2).DefaultColour, static_cast<int32_t>(platform::RGBColour(0, 0, 255)));
    EXPECT_EQ(unit.Lines(4).DefaultColour, static_cast<int32_t>(platform::RGBColour(255, 255, 0)));
}

TEST_F(WizardUnitPages, UnitPagesFollowTheConfiguredUnits) {
    frmWizard& wizard = Open();
    wizard.cmdNext_Click();
    Type(0)->setCurrentIndex(1);
    Type(2)->setCurrentIndex(3);  // unit 3 set while unit 2 stays "Disabled"
    wizard.cmdNext_Click();
    EXPECT_EQ(Page(), page::HardwareConfig1);
    auto ids = wizard.PageIds();
    EXPECT_EQ(std::vector<int16_t>(ids.begin(), ids.begin() + 4),
              (std::vector<int16_t>{0, 2, 3, 7}));
    // A PCI card: lines 9 to 16 in the second grid.
    EXPECT_EQ(Grid(0)->rowCount(), 8);
    EXPECT_FALSE(Grid(1)->isHidden());
    EXPECT_EQ(Grid(1)->item(0, 0)->text(), QStringLiteral("9"));
    EXPECT_EQ(Grid(1)->item(7, 0)->text(), QStringLiteral("16"));
    EXPECT_EQ(Grid(0)->horizontalHeaderItem(1)->text(), QStringLiteral("Description"));

    // Back and configured as a joystick: four rows, no second grid; with unit 2 given a type,
    // unit 3's page is reached through unit 2's.
    wizard.cmdBack_Click();
    Type(0)->setCurrentIndex(3);
    Type(1)->setCurrentIndex(2);
    wizard.cmdNext_Click();
    EXPECT_EQ(Grid(0)->rowCount(), 4);
    EXPECT_TRUE(Grid(1)->isHidden());
    ids = wizard.PageIds();
    EXPECT_EQ(std::vector<int16_t>(ids.begin(), ids.begin() + 6),
              (std::vector<int16_t>{0, 2, 3, 4, 5, 7}));
    // Device One set back to "Disabled" takes every unit page away, also those behind the
    // first one.
    wizard.cmdBack_Click();
    Type(0)->setCurrentIndex(0);
    wizard.cmdNext_Click();
    EXPECT_EQ(Page(), page::LogLocations);
    ids = wizard.PageIds();
    EXPECT_EQ(std::vector<int16_t>(ids.begin(), ids.begin() + 3), (std::vector<int16_t>{0, 2, 7}));
}

TEST_F(WizardUnitPages, EditingTheLineGrids) {
    frmWizard& wizard = Open();
    wizard.cmdNext_Click();
    Type(0)->setCurrentIndex(1);
    wizard.cmdNext_Click();
    QLineEdit* editor = Edit("txtInput");

    ClickCell(wizard, 0, 1, 0);  // the line number opens nothing
    EXPECT_FALSE(editor->isVisible());
    // Line 10 is row 2 of the second grid.
    ClickCell(wizard, 1, 2, 1);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(wizard.KeyPreview());
    QTest::keyClicks(editor, "Studio door");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(wizard.KeyPreview());
    EXPECT_EQ(Grid(1)->item(1, 1)->text(), QStringLiteral("Studio door"));

    // Escape keeps the old text and gives Enter back to Next.
    ClickCell(wizard, 1, 2, 1);
    QTest::keyClicks(editor, "Lost");
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(Grid(1)->item(1, 1)->text(), QStringLiteral("Studio door"));
    EXPECT_TRUE(wizard.KeyPreview());

    // Another cell clicked while editing stores the edit first.
    ClickCell(wizard, 0, 3, 1);
    editor->setText(QStringLiteral("  Mic live  "));
    ClickCell(wizard, 0, 4, 1);
    EXPECT_EQ(Grid(0)->item(2, 1)->text(), QStringLiteral("  Mic live  "));
    // Typing on a description cell starts a new description with that character.
    editor->setText(QString());
    QTest::keyClick(editor, Qt::Key_Return);
    Grid(0)->setCurrentCell(5, 1);
    Grid(0)->setFocus();
    QTest::keyClick(Grid(0), 'M');
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->text(), QStringLiteral("M"));
    // Next while editing stores the edit, and the page stores it trimmed into the unit.
    wizard.cmdNext_Click();
    const HardwareUnit& unit = wizard.HWUnits()[0];
    EXPECT_EQ(unit.Lines(6).Description, "M");
    EXPECT_EQ(unit.Lines(3).Description, "Mic live");
    EXPECT_EQ(unit.Lines(10).Description, "Studio door");

    // Delete empties the description and makes the colour white.
    wizard.cmdBack_Click();
    Grid(1)->setCurrentCell(2, 1);
    wizard.grdHWLines_KeyDown(1, 46);
    wizard.cmdNext_Click();
    EXPECT_EQ(unit.Lines(11).Description, "");
    EXPECT_EQ(unit.Lines(11).DefaultColour, 0xFFFFFF);
}

TEST_F(WizardUnitPages, ColourCells) {
    frmWizard& wizard = Open();
    wizard.cmdNext_Click();
    Type(0)->setCurrentIndex(2);
    wizard.cmdNext_Click();
    test::WhenModalOpens([](QDialog* dialog) {
        auto* colours = qobject_cast<QColorDialog*>(dialog);
        ASSERT_NE(colours, nullptr);
        EXPECT_EQ(colours->currentColor(), QColor(0, 0, 255));  // line 2's colour to start with
        colours->setCurrentColor(QColor(1, 2, 3));
        colours->accept();
    });
    ClickCell(wizard, 0, 2, 2);
    test::WhenModalOpens([](QDialog* dialog) { dialog->reject(); });
    ClickCell(wizard, 0, 1, 2);
    wizard.cmdNext_Click();
    EXPECT_EQ(wizard.HWUnits()[0].Lines(2).DefaultColour,
              static_cast<int32_t>(platform::RGBColour(1, 2, 3)));
    EXPECT_EQ(wizard.HWUnits()[0].Lines(1).DefaultColour,
              static_cast<int32_t>(platform::RGBColour(255, 0, 0)));
}

TEST_F(WizardUnitPages, TheLogsLineChoice) {
    frmWizard& wizard = Open();
    wizard.cmdNext_Click();
    Type(0)->setCurrentIndex(1);
    Type(1)->setCurrentIndex(2);
    wizard.cmdNext_Click();
    ClickCell(wizard, 0, 1, 1);
    Edit("txtInput")->setText(QStringLiteral("Mic"));
    ClickCell(wizard, 0, 2, 1);
    Edit("txtInput")->setText(QStringLiteral("Door"));
    ClickCell(wizard, 0, 3, 1);  // stores "Door", opens line 3
    QTest::keyClick(Edit("txtInput"), Qt::Key_Escape);
    wizard.cmdNext_Click();
    ClickCell(wizard, 2, 4, 1);
    Edit("txtInput")->setText(QStringLiteral("Phone"));
    wizard.cmdNext_Click();
    EXPECT_EQ(Page(), page::LogLocations);

    // A new log follows every named line of the configured units.
    NextUntil(page::HardwareAssign);
    EXPECT_EQ(List("cboCardNo")->count(), 2);
    EXPECT_EQ(List("cboCardNo")->itemText(0), QStringLiteral("1 (PCI 1750)"));
    EXPECT_EQ(List("cboCardNo")->itemText(1), QStringLiteral("2 (Serial Port)"));
    EXPECT_FALSE(Find<QGroupBox>(QStringLiteral("fraChkLines(0)"))->isHidden());
    EXPECT_TRUE(Find<QGroupBox>(QStringLiteral("fraChkLines(1)"))->isHidden());
    EXPECT_EQ(LineBox(0)->text(), QStringLiteral("Mic"));
    EXPECT_TRUE(LineBox(0)->isChecked());
    EXPECT_TRUE(LineBox(1)->isChecked());
    EXPECT_FALSE(LineBox(2)->isChecked());
    EXPECT_TRUE(LineBox(16 + 3)->isChecked());
    clsLog& first = wizard.Logs(1);
    EXPECT_EQ(first.HWLinesChecked(), 3);

    // Unticking a line of unit 2, choosing unit 1 and going back stores it as well.
    List("cboCardNo")->setCurrentIndex(1);
    EXPECT_FALSE(Find<QGroupBox>(QStringLiteral("fraChkLines(1)"))->isHidden());
    LineBox(16 + 3)->setChecked(false);
    List("cboCardNo")->setCurrentIndex(0);
    wizard.cmdBack_Click();
    EXPECT_FALSE(first.HardwareLines(2, 4));
    EXPECT_TRUE(first.HardwareLines(1, 1));

    // The second log has its own ticks.
    NextUntil(page::LogFinished);
    wizard.cmdNext_Click();
    NextUntil(page::HardwareAssign);
    EXPECT_EQ(wizard.CurrentLogNumber(), 2);
    EXPECT_TRUE(LineBox(16 + 3)->isChecked());
    LineBox(0)->setChecked(false);
    wizard.cmdNext_Click();
    EXPECT_FALSE(wizard.Logs(2).HardwareLines(1, 1));
    EXPECT_TRUE(first.HardwareLines(1, 1));
}

}  // namespace
}  // namespace corvane
