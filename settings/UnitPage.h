// One I/O unit's page of the options window: its card type, the card's device number or the
// serial port it is attached to, and the grid of its lines (description, display colour and
// whether the line is active low). The grid is a working copy: only the port types of a chosen
// card type reach the unit table at once; the rest waits for Apply.
#pragma once

#include <QFrame>
#include <cstdint>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace corvane {

struct HardwareUnit;

class UnitPage : public QFrame {
  public:
    // The grid's columns.
    static constexpr int kColLine = 0;
    static constexpr int kColDescription = 1;
    static constexpr int kColColour = 2;
    static constexpr int kColActiveLow = 3;

    // Chooses a colour (0x00BBGGRR), or -1 when cancelled.
    using ColourChooser = std::function<int32_t()>;
    // Asked when a description cell is to be edited, with the page and the edit's rows.
    using DescriptionEditor = std::function<void(UnitPage& page, int firstRow, int lastRow)>;

    UnitPage(int16_t unit, QWidget* parent = nullptr);

    int16_t Unit() const { return unit_; }
    QTableWidget* Grid() const { return grdLineProp_; }
    void setColourChooser(ColourChooser chooser) { colourChooser_ = std::move(chooser); }
    void setDescriptionEditor(DescriptionEditor editor) { descriptionEditor_ = std::move(editor); }
    // Called after each operator action of the page (the system lock's activity time).
    void setActivity(std::function<void()> activity) { activity_ = std::move(activity); }

    // Fills the lists and selects the unit table's card type, port and address, and the grid
    // from the unit table.
    void Load();

    // Applies the selected card type: the grid rebuilt with the type's rows, the fields'
    // captions and states, the port types of the card written into the unit table at once, and
    // column "L" set for the type. No selection, or an unknown type, changes nothing.
    void cboCardType_Change();
    // Rebuilds the grid with `count` line rows from the unit table.
    void FillLineGrid(int16_t count);
    // Acts on the current cell's column for the selected rows: a description edit, a colour
    // or the active-low toggle.
    void grdLineProp_Click();
    // Insert works as a click; Delete clears the current row's cell of the current column.
    void grdLineProp_KeyDown(int key);

    // Grid rows count from 1 (line 1).
    int LineRows() const;
    std::string Description(int row) const;
    void SetDescription(int row, const std::string& text);
    int32_t Colour(int row) const;
    void SetColour(int row, int32_t colour);
    std::string ActiveLow(int row) const;
    // The rows an edit acts on: from the current row to where the selection ends, in order.
    std::pair<int, int> SelectedRows() const;

    // What Apply reads: the selected type (-1 when none), the address text and the selected
    // port's position (-1 when none); and the grid's lines copied into a unit.
    int32_t SelectedCardType() const;
    std::string AddressText() const;
    int ComPortIndex() const;
    void CopyGridTo(HardwareUnit& unit) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void LayoutGrid();
    void SetFieldStates(int32_t cardType);
    void Noted();

    int16_t unit_;
    QLabel* lblType_ = nullptr;
    QComboBox* cboCardType_ = nullptr;
    QLabel* PortAddressL_ = nullptr;
    QLineEdit* PortAddressT_ = nullptr;
    QLabel* ComportL_ = nullptr;
    QComboBox* ComPortlist_ = nullptr;
    QFrame* sspGrdContainer_ = nullptr;
    QTableWidget* grdLineProp_ = nullptr;
    ColourChooser colourChooser_;
    DescriptionEditor descriptionEditor_;
    std::function<void()> activity_;
};

}  // namespace corvane
