// An I/O unit's page of the options window.
#include "settings/UnitPage.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include "common/CommonDialog.h"
#include "common/WindowHelpers.h"
#include "hardware/HardwareAPI.h"
#include "platform/cp1252.h"
#include "platform/syscolor.h"
#include "settings/FieldColours.h"

namespace corvane {

namespace {

constexpr int32_t kNoType = -1;
constexpr int kActiveLowColumnTwips = 240;
constexpr int16_t kActiveLowOn = -1;  // a 16-bit Boolean

// One row of the table below drives everything that depends on a card type: the entry in the type
// list, the number of grid rows, the state of the address and port fields and the start value of
// column "L". A type without a row cannot be chosen, and a unit that holds one loads with no
// selection.
struct CardTypeRule {
    // Kept as the list entry's item data, so the choice is read back by code and not by list
    // position.
    int32_t code;
    const char* caption;
    int16_t rows;
    const char* addressCaption;  // nullptr: kept
    bool addressEnabled;
    bool portEnabled;
    // When true, applying the type puts "Y" in column "L" of each row; otherwise the column is
    // blanked.
    bool activeLow;
};

// The card types the page offers, in list order, and what choosing one does to the page.
const CardTypeRule kRules[] = {
    {cardtype::None, "Disabled", 0, nullptr, false, false, false},
    {cardtype::DriverCard, "PCI1750 Hardware Card", 16, "Device Number(Hex)", true, false, true},
    {cardtype::SerialBox, "RS232 based controller", 8, "Not Used", false, true, false},
    {cardtype::Joystick, "Joystick Port", 4, "Not Used", false, false, false},
};

// Returns nullptr for a code that the table does not hold.
const CardTypeRule* RuleOf(int32_t code) {
    for (const CardTypeRule& rule : kRules) {
        if (rule.code == code) {
            return &rule;
        }
    }
    return nullptr;
}

// Enabled but not selectable, so the line names stay out of a selection. The grid takes ownership
// of the item in setItem and deletes the one it replaces.
QTableWidgetItem* FixedCell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

// Selectable but not editable in place: changes come through grdLineProp_Click and
// grdLineProp_KeyDown.
QTableWidgetItem* Cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

// Builds the widgets and connections only. Both lists are empty and the grid has no cells until
// Load is called.
UnitPage::UnitPage(int16_t unit, QWidget* parent) : QFrame(parent), unit_(unit) {
    // The default chooser. window() is evaluated at each call, so the dialog gets the window the
    // page sits in by then, not the one it had during construction.
    colourChooser_ = [this] { return ShowColorDialog(window(), 0, nullptr, -1); };

    lblType_ = new QLabel(QStringLiteral("Type:"), this);
    lblType_->setObjectName(QStringLiteral("Label5"));
    cboCardType_ = new QComboBox(this);
    cboCardType_->setObjectName(QStringLiteral("cboCardType"));
    PortAddressL_ = new QLabel(QStringLiteral("Base Address (Hex):"), this);
    PortAddressL_->setObjectName(QStringLiteral("PortAddressL"));
    PortAddressT_ = new QLineEdit(this);
    PortAddressT_->setObjectName(QStringLiteral("PortAddressT"));
    ComportL_ = new QLabel(QStringLiteral("Attached to:"), this);
    ComportL_->setObjectName(QStringLiteral("ComportL"));
    ComPortlist_ = new QComboBox(this);
    ComPortlist_->setObjectName(QStringLiteral("ComPortlist"));
    sspGrdContainer_ = new QFrame(this);
    sspGrdContainer_->setObjectName(QStringLiteral("sspGrdContainer"));
    sspGrdContainer_->setFrameShape(QFrame::StyledPanel);
    grdLineProp_ = new QTableWidget(16, 4, sspGrdContainer_);
    grdLineProp_->setObjectName(QStringLiteral("grdLineProp"));
    grdLineProp_->verticalHeader()->hide();
    grdLineProp_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Keeps the selection to a single block, which lets SelectedRows describe it by two row
    // numbers.
    grdLineProp_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grdLineProp_->setHorizontalHeaderLabels({QStringLiteral("Line"), QStringLiteral("Description"),
                                             QStringLiteral("Colour"), QStringLiteral("L")});
    auto* gridLayout = new QVBoxLayout(sspGrdContainer_);
    gridLayout->setContentsMargins(2, 2, 2, 2);
    gridLayout->addWidget(grdLineProp_);

    auto* fields = new QGridLayout;
    fields->addWidget(lblType_, 0, 0);
    fields->addWidget(cboCardType_, 0, 1);
    fields->addWidget(PortAddressL_, 1, 0);
    fields->addWidget(PortAddressT_, 1, 1);
    fields->addWidget(ComportL_, 2, 0);
    fields->addWidget(ComPortlist_, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(sspGrdContainer_, 1);

    // The activated signal comes from the user's choice, even of the same entry again, and not
    // from setCurrentIndex. Load therefore calls cboCardType_Change itself, and loading does not
    // count as activity.
    connect(cboCardType_, &QComboBox::activated, this, [this] {
        cboCardType_Change();
        Noted();
    });
    cboCardType_->installEventFilter(this);
    grdLineProp_->installEventFilter(this);
    // The grid is sized by its layout only once it is shown; its columns follow each resize.
    grdLineProp_->viewport()->installEventFilter(this);
    connect(grdLineProp_, &QTableWidget::cellClicked, this, [this] {
        grdLineProp_Click();
        Noted();
    });
}

void UnitPage::Noted() {
    if (activity_) {
        activity_();
    }
}

// Three jobs share this filter: the grid's viewport refits the columns, a key press in the type
// list applies the type again, and Insert or Delete in the grid edits cells. Only the last is
// consumed; other events go on to their widget.
bool UnitPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grdLineProp_->viewport() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        LayoutGrid();
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == cboCardType_) {
            // Every key press in the box applies the type again, after the box has taken it.
            QTimer::singleShot(0, this, [this] {
                cboCardType_Change();
                Noted();
            });
        } else if (watched == grdLineProp_ && (key == Qt::Key_Insert || key == Qt::Key_Delete)) {
            grdLineProp_KeyDown(key);
            // Stops the table from handling the same key after the page has acted on it.
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// The order matters: fill the lists, select the type, let cboCardType_Change size the grid, and
// only then write the stored lines over what the type has put there.
void UnitPage::Load() {
    const HardwareUnit& unit = HardwareUnits(unit_);
    // Both lists are cleared first, so a repeated Load does not double their entries.
    cboCardType_->clear();
    for (const CardTypeRule& rule : kRules) {
        cboCardType_->addItem(QString::fromLatin1(rule.caption), rule.code);
    }
    ComPortlist_->clear();
    for (const char* port : {"1", "2", "3", "4"}) {
        ComPortlist_->addItem(QString::fromLatin1(port));
    }
    // findData gives -1 for a type the list lacks. cboCardType_Change then returns at once, and
    // the loop below fills the rows the grid already has.
    cboCardType_->setCurrentIndex(cboCardType_->findData(unit.CardType));
    cboCardType_Change();
    // Port numbers 1 to 4 become positions 0 to 3, so port 3 selects position 2. Anything else is
    // set to -1 explicitly, because adding the first entry to an empty list has already selected
    // it.
    ComPortlist_->setCurrentIndex(unit.ComPortNo >= 1 && unit.ComPortNo <= 4 ? unit.ComPortNo - 1
                                                                             : -1);
    char hex[8];
    // The cast to 16 bits keeps a negative number to four digits: -1 prints as "FFFF", not
    // "FFFFFFFF", and 768 prints as "300". The buffer is large enough for that.
    std::snprintf(hex, sizeof hex, "%X",
                  static_cast<unsigned>(static_cast<uint16_t>(unit.CardBaseAddress)));
    PortAddressT_->setText(QString::fromLatin1(hex));

    grdLineProp_->setUpdatesEnabled(false);
    LayoutGrid();
    // Replaces the "L" values that cboCardType_Change has just set for the type with the ones
    // stored for each line.
    for (int row = 1; row <= LineRows(); ++row) {
        const HardwareLine& line = unit.Lines(static_cast<int16_t>(row));
        grdLineProp_->setItem(row - 1, kColLine, FixedCell(QStringLiteral("Line %1").arg(row)));
        SetDescription(row, line.Description);
        SetColour(row, line.DefaultColour);
        grdLineProp_->setItem(row - 1, kColActiveLow,
                              Cell(line.PortActiveLow != 0 ? QStringLiteral("Y") : QString()));
    }
    grdLineProp_->setUpdatesEnabled(true);
}

// Three columns get widths of their own and the description takes what is left: a viewport of 400
// pixels with 180 taken leaves 220. Runs from Load and again at each show or resize of the
// viewport.
void UnitPage::LayoutGrid() {
    const QFontMetrics metrics(window()->font());
    // Two and a half times the caption's width; multiplying first keeps the half in integer
    // arithmetic, so 25 pixels give 62.
    const int line = metrics.horizontalAdvance(QStringLiteral("Line")) * 5 / 2;
    const int colour = metrics.horizontalAdvance(QStringLiteral("Colour")) * 2;
    const int activeLow = kActiveLowColumnTwips / kTwipsPerPixel;
    grdLineProp_->setColumnWidth(kColLine, line);
    grdLineProp_->setColumnWidth(kColColour, colour);
    grdLineProp_->setColumnWidth(kColActiveLow, activeLow);
    // The header may widen a column to its minimum section size: the widths it took count.
    const int others = grdLineProp_->columnWidth(kColLine) + grdLineProp_->columnWidth(kColColour) +
                       grdLineProp_->columnWidth(kColActiveLow);
    // The lower bound of 0 covers a viewport narrower than the other three columns, as it can be
    // before the layout has sized it.
    grdLineProp_->setColumnWidth(kColDescription,
                                 std::max(0, grdLineProp_->viewport()->width() - others));
}

// The type must have a row in kRules, as the pointer is used without a test; cboCardType_Change
// makes sure of that before calling.
void UnitPage::SetFieldStates(int32_t cardType) {
    const CardTypeRule* rule = RuleOf(cardType);
    // "Disabled" has no caption of its own, so the label keeps the text of the type before it.
    if (rule->addressCaption != nullptr) {
        PortAddressL_->setText(QString::fromLatin1(rule->addressCaption));
    }
    PortAddressL_->setEnabled(rule->addressEnabled);
    SetFieldState(PortAddressT_, rule->addressEnabled);
    SetFieldState(ComPortlist_, rule->portEnabled);
    ComportL_->setEnabled(rule->portEnabled);
}

void UnitPage::cboCardType_Change() {
    const int index = cboCardType_->currentIndex();
    if (index < 0) {
        return;
    }
    const int32_t code = cboCardType_->itemData(index).toInt();
    const CardTypeRule* rule = RuleOf(code);
    if (rule == nullptr) {
        return;
    }
    // Comes first because the loop at the end needs the new row count. Descriptions and colours
    // are read again from the unit table, so grid edits not yet applied are replaced, also when
    // the same type is applied again.
    FillLineGrid(rule->rows);
    SetFieldStates(code);
    HardwareUnit& unit = HardwareUnits(unit_);
    // Only these two types write port types; for the others the table keeps what it has. CardType
    // itself is not set here.
    if (code == cardtype::DriverCard) {
        for (int16_t line = 1; line <= 32; ++line) {
            unit.Lines(line).PortType = line <= 16 ? 0 : 1;
        }
    } else if (code == cardtype::Joystick) {
        for (int16_t line = 1; line <= 4; ++line) {
            unit.Lines(line).PortType = 0;
        }
    }
    // Sets every row anew, so "L" marks toggled by the user do not survive a type being applied.
    for (int row = 1; row <= LineRows(); ++row) {
        grdLineProp_->setItem(row - 1, kColActiveLow,
                              Cell(rule->activeLow ? QStringLiteral("Y") : QString()));
    }
}

// Only reads the unit table. Column "L" is left alone apart from cells that do not exist yet; its
// values are up to the caller.
void UnitPage::FillLineGrid(int16_t count) {
    grdLineProp_->setUpdatesEnabled(false);
    grdLineProp_->clearSelection();
    // Shrinking deletes the cells of the dropped rows; growing adds rows whose cells are still
    // null.
    grdLineProp_->setRowCount(count);
    const HardwareUnit& unit = HardwareUnits(unit_);
    for (int16_t row = 1; row <= count; ++row) {
        grdLineProp_->setItem(row - 1, kColLine, FixedCell(QStringLiteral("Line %1").arg(row)));
        SetDescription(row, unit.Lines(row).Description);
        SetColour(row, unit.Lines(row).DefaultColour);
        // Gives each row an "L" cell, which grdLineProp_Click and grdLineProp_KeyDown use without
        // a null test.
        if (grdLineProp_->item(row - 1, kColActiveLow) == nullptr) {
            grdLineProp_->setItem(row - 1, kColActiveLow, Cell(QString()));
        }
    }
    if (count > 0) {
        // NoUpdate moves the current cell without selecting it, so the keys have a cell to act on
        // while nothing is highlighted.
        grdLineProp_->setCurrentCell(0, kColDescription, QItemSelectionModel::NoUpdate);
    }
    grdLineProp_->setUpdatesEnabled(true);
}

int UnitPage::LineRows() const {
    return grdLineProp_->rowCount();
}

// A row without a cell gives "", just as an empty description does.
std::string UnitPage::Description(int row) const {
    const QTableWidgetItem* item = grdLineProp_->item(row - 1, kColDescription);
    return item != nullptr ? ToCp1252(item->text()) : std::string();
}

void UnitPage::SetDescription(int row, const std::string& text) {
    grdLineProp_->setItem(row - 1, kColDescription, Cell(FromCp1252(text)));
}

// The number comes from the item's data, not from its background, so it returns exactly as
// SetColour stored it.
int32_t UnitPage::Colour(int row) const {
    const QTableWidgetItem* item = grdLineProp_->item(row - 1, kColColour);
    return item != nullptr ? item->data(Qt::UserRole).toInt() : 0;
}

void UnitPage::SetColour(int row, int32_t colour) {
    QTableWidgetItem* item = Cell(QString());
    item->setData(Qt::UserRole, colour);
    // 0 stands for no colour: the cell keeps the default background, and Colour returns 0 for it
    // as for a missing cell.
    if (colour != 0) {
        item->setBackground(platform::ToQColor(static_cast<uint32_t>(colour)));
    }
    grdLineProp_->setItem(row - 1, kColColour, item);
}

std::string UnitPage::ActiveLow(int row) const {
    const QTableWidgetItem* item = grdLineProp_->item(row - 1, kColActiveLow);
    return item != nullptr ? ToCp1252(item->text()) : std::string();
}

// Pairs the current row with the far end of the selected block. With rows 3 to 6 selected, current
// row 3 gives 3 to 6, and so does current row 6. A current row inside the block reaches up to its
// top: row 4 gives 3 to 4. If no block holds the current row, it stands alone.
std::pair<int, int> UnitPage::SelectedRows() const {
    const int current = grdLineProp_->currentRow() + 1;
    int other = current;
    for (const QTableWidgetSelectionRange& range : grdLineProp_->selectedRanges()) {
        // The table counts rows from 0 and this page from 1, hence the added ones.
        if (current >= range.topRow() + 1 && current <= range.bottomRow() + 1) {
            other = current == range.topRow() + 1 ? range.bottomRow() + 1 : range.topRow() + 1;
        }
    }
    return {std::min(current, other), std::max(current, other)};
}

void UnitPage::grdLineProp_Click() {
    const int column = grdLineProp_->currentColumn();
    // Without a current cell there is no row to act on.
    if (grdLineProp_->currentRow() < 0) {
        return;
    }
    const auto [first, last] = SelectedRows();
    if (column == kColDescription) {
        if (descriptionEditor_) {
            descriptionEditor_(*this, first, last);
        }
    } else if (column == kColColour) {
        // Asked once for the whole span. A missing chooser counts as a cancel, and -1 leaves all
        // the colours as they are.
        const int32_t colour = colourChooser_ ? colourChooser_() : -1;
        if (colour != -1) {
            for (int row = first; row <= last; ++row) {
                SetColour(row, colour);
            }
        }
    } else if (column == kColActiveLow) {
        // Each row flips by itself, so a mixed span stays mixed: "Y" and blank become blank and
        // "Y".
        for (int row = first; row <= last; ++row) {
            grdLineProp_->item(row - 1, kColActiveLow)
                ->setText(ActiveLow(row) == "Y" ? QString() : QStringLiteral("Y"));
        }
    }
}

// Insert goes through grdLineProp_Click and so acts on all the selected rows, while Delete changes
// the current row alone.
void UnitPage::grdLineProp_KeyDown(int key) {
    if (key == Qt::Key_Insert) {
        grdLineProp_Click();
        return;
    }
    const int row = grdLineProp_->currentRow() + 1;
    // Row 0 here means that the grid has no current cell.
    if (key != Qt::Key_Delete || row < 1) {
        return;
    }
    switch (grdLineProp_->currentColumn()) {
        case kColDescription:
            SetDescription(row, "");
            break;
        case kColColour:
            SetColour(row, 0);
            break;
        case kColActiveLow: {
            // The type last applied, not the one now chosen in the list.
            const bool card = HardwareUnits(unit_).CardType == cardtype::DriverCard;
            // Delete returns the cell to the type's own start value, which is "Y" for the driver
            // card and blank for the others.
            grdLineProp_->item(row - 1, kColActiveLow)
                ->setText(card ? QStringLiteral("Y") : QString());
            break;
        }
        // The line names cannot be deleted.
        default:
            break;
    }
}

// Returns the code kept with the entry, not its position in the list.
int32_t UnitPage::SelectedCardType() const {
    const int index = cboCardType_->currentIndex();
    return index < 0 ? kNoType : cboCardType_->itemData(index).toInt();
}

std::string UnitPage::AddressText() const {
    return ToCp1252(PortAddressT_->text());
}

// Counts from 0: the entry "3" gives 2, so a port number is this plus one.
int UnitPage::ComPortIndex() const {
    return ComPortlist_->currentIndex();
}

void UnitPage::CopyGridTo(HardwareUnit& unit) const {
    for (int row = 1; row <= LineRows() && row <= kLinesPerUnit; ++row) {
        HardwareLine& line = unit.Lines(static_cast<int16_t>(row));
        line.Description = Description(row);
        line.DefaultColour = Colour(row);
        // Only an exact "Y" counts as on; a blank or missing cell gives 0.
        line.PortActiveLow = ActiveLow(row) == "Y" ? kActiveLowOn : 0;
    }
}

}  // namespace corvane
