// The wizard's I/O unit pages: device types on page 2, the line grids of pages 3 to 5 and the
// editing of their cells.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/CommonDialog.h"
#include "common/WindowHelpers.h"
#include "platform/cp1252.h"
#include "platform/rounding.h"
#include "platform/syscolor.h"
#include "platform/vbstr.h"
#include "settings/FieldColours.h"
#include "wizard/frmWizard.h"

namespace corvane {

namespace {

// Lets the user describe up to three I/O units and the lines on each. Choosing a device type shows
// the fitting address list and unlocks the next device; on leaving, the choices go into hwUnits_
// and the pages of disabled units are dropped from pageOrder_. A unit's page shows its lines in
// two grids, filled by FillHWLineGrids and written back by LeaveUnitPage. One floating text box,
// txtInput_, edits the descriptions of all the grids, and editLine_ holds the line being edited,
// or -1 once the edit has ended.
constexpr int kColLine = 0;
constexpr int kColDescription = 1;
constexpr int kColColour = 2;
constexpr int kRowsPerGrid = 8;

// One entry of the device type lists: the text shown and the card type stored with it as item
// data.
struct DeviceType {
    const char* text;
    int32_t cardType;
};
// The order matters. cboHWDevType_Click switches on the position in the list, not on the card
// type, and position 0 has to stay "Disabled" because LeaveHardwareDevices drops the pages of
// units at that position.
constexpr DeviceType kDeviceTypes[] = {
    {"Disabled", cardtype::None},
    {"PCI1750 Hardware Card", cardtype::DriverCard},
    {"RS232 based controller", cardtype::SerialBox},
    {"Joystick Port", cardtype::Joystick},
};

// Line colours 1 to 16; -1 is a random colour.
constexpr int32_t kRandomColour = -1;
constexpr int32_t kDefaultLineColours[16] = {
    static_cast<int32_t>(platform::RGBColour(255, 0, 0)),
    static_cast<int32_t>(platform::RGBColour(0, 0, 255)),
    kRandomColour,
    static_cast<int32_t>(platform::RGBColour(255, 255, 0)),
    static_cast<int32_t>(platform::RGBColour(255, 0, 255)),
    static_cast<int32_t>(platform::RGBColour(0, 255, 255)),
    static_cast<int32_t>(platform::RGBColour(0, 255, 0)),
    static_cast<int32_t>(platform::RGBColour(128, 128, 128)),
    static_cast<int32_t>(platform::RGBColour(192, 192, 192)),
    static_cast<int32_t>(platform::RGBColour(128, 128, 0)),
    static_cast<int32_t>(platform::RGBColour(128, 0, 128)),
    static_cast<int32_t>(platform::RGBColour(128, 0, 0)),
    static_cast<int32_t>(platform::RGBColour(0, 128, 128)),
    static_cast<int32_t>(platform::RGBColour(0, 128, 0)),
    static_cast<int32_t>(platform::RGBColour(0, 0, 128)),
    kRandomColour,
};

// Each component is a random number from 0 up to but not including 1, times 255 and rounded to a
// whole number from 0 to 255. A draw of 0.5 gives 127.5, which rounds to the even 128.
int32_t RandomColour() {
    auto component = [] {
        return static_cast<int>(RoundHalfEven(QRandomGenerator::global()->generateDouble() * 255));
    };
    const int red = component();
    const int green = component();
    const int blue = component();
    return static_cast<int32_t>(platform::RGBColour(red, green, blue));
}

// Rows are counted from 1 here and in SetCellColour, while Qt counts from 0. The cell's background
// is the only place where the grid holds the colour. A cell without an item gives 0.
int32_t CellColour(const QTableWidget* grid, int row) {
    const QTableWidgetItem* item = grid->item(row - 1, kColColour);
    return item == nullptr ? 0
                           : static_cast<int32_t>(platform::FromQColor(item->background().color()));
}

// A cell without an item is left alone, so the items have to be in the grid before they are
// coloured.
void SetCellColour(QTableWidget* grid, int row, int32_t colour) {
    QTableWidgetItem* item = grid->item(row - 1, kColColour);
    if (item != nullptr) {
        item->setBackground(platform::ToQColor(static_cast<uint32_t>(colour)));
    }
}

// The item is made without the editable flag, so its text changes only through code such as
// txtInput_LostFocus. The caller has to hand it to a table with setItem, which takes ownership.
QTableWidgetItem* NewCell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return item;
}

}  // namespace

// Creates the device page, the three unit pages and the shared text box. The device type lists
// stay empty until FillHWDeviceTypes runs.
void frmWizard::BuildUnitPages() {
    QGroupBox* devices = AddPage(page::HardwareDevices, "Hardware Devices", false);
    auto* intro = new QLabel(
        QStringLiteral("In this section you will configure any data capture devices that you have "
                       "installed."),
        devices);
    intro->setWordWrap(true);
    devices->layout()->addWidget(intro);
    auto* grid = new QGridLayout;
    const char* deviceNames[] = {"Device One", "Device Two", "Device Three"};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(deviceNames[i]), devices), i, 0);
        cboHWDevType_[i] = new QComboBox(devices);
        cboHWDevType_[i]->setObjectName(QStringLiteral("cboHWDevType(%1)").arg(i));
        lblHWSettings_[i] = new QLabel(devices);
        lblHWSettings_[i]->setObjectName(QStringLiteral("lblHWSettings(%1)").arg(i));
        cboAddress_[i] = new QComboBox(devices);
        cboAddress_[i]->setObjectName(QStringLiteral("cboAddress(%1)").arg(i));
        chkActiveLow_[i] = new QCheckBox(QStringLiteral("Active Low"), devices);
        chkActiveLow_[i]->setObjectName(QStringLiteral("chkActiveLow(%1)").arg(i));
        grid->addWidget(cboHWDevType_[i], i, 1);
        grid->addWidget(lblHWSettings_[i], i, 2);
        grid->addWidget(cboAddress_[i], i, 3);
        grid->addWidget(chkActiveLow_[i], i, 4);
        // The address controls and the check box appear only once a device type is chosen. Their
        // handler is connected by index, and the signal also comes when code changes the list,
        // which cboHWDevType_Click relies on.
        lblHWSettings_[i]->hide();
        cboAddress_[i]->hide();
        chkActiveLow_[i]->hide();
        connect(cboHWDevType_[i], qOverload<int>(&QComboBox::currentIndexChanged), this,
                [this, i] { cboHWDevType_Click(i); });
    }
    static_cast<QVBoxLayout*>(devices->layout())->addLayout(grid);
    static_cast<QVBoxLayout*>(devices->layout())->addStretch(1);
    // Devices are chosen in order: the second and third lists stay locked until the one before has
    // a type.
    SetDeviceListEnabled(1, false);
    SetDeviceListEnabled(2, false);

    const char* captions[] = {"Hardware Config 1", "Hardware Config 2", "Hardware Config 3"};
    const char* labels[] = {"Hardware Device 1:", "Hardware Device 2:", "Hardware Device 3:"};
    for (int k = 0; k < 3; ++k) {
        QGroupBox* frame =
            AddPage(static_cast<int16_t>(page::HardwareConfig1 + k), captions[k], false);
        frame->layout()->addWidget(new QLabel(QString::fromLatin1(labels[k]), frame));
        auto* text = new QLabel(
            QStringLiteral("Enter the descriptions for your logic signals, and choose a colour to "
                           "use when representing them on the Corvane Client."),
            frame);
        text->setWordWrap(true);
        frame->layout()->addWidget(text);
        // Page k owns grids 2k and 2k+1, so the second page (k = 1) has grids 2 and 3. The other
        // methods use the same sum to find a unit's grids.
        for (int g = 2 * k; g <= 2 * k + 1; ++g) {
            auto* table = new QTableWidget(0, 3, frame);
            table->setObjectName(QStringLiteral("grdHWLines(%1)").arg(g));
            table->setHorizontalHeaderLabels(
                {QStringLiteral("Line"), QStringLiteral("Description"), QStringLiteral("Colour")});
            table->verticalHeader()->hide();
            table->setEditTriggers(QAbstractItemView::NoEditTriggers);
            table->setSelectionMode(QAbstractItemView::SingleSelection);
            table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            frame->layout()->addWidget(table);
            grdHWLines_[g] = table;
            connect(table, &QTableWidget::cellClicked, this, [this, g] { grdHWLines_Click(g); });
        }
    }
    // The text box is a child of the wizard and not of a page, so that one box can be laid over
    // any of the grids. PlaceEditor converts the cell's position to match.
    txtInput_ = new QLineEdit(this);
    txtInput_->setObjectName(QStringLiteral("txtInput"));
    txtInput_->hide();
}

void frmWizard::SetDeviceListEnabled(int index, bool enabled) {
    SetFieldState(cboHWDevType_[index], enabled);
}

// Fills the three lists with the same types and selects "Disabled" in each.
void frmWizard::FillHWDeviceTypes() {
    for (QComboBox* list : cboHWDevType_) {
        // Without the blocker, clearing the list and adding its first entry would run
        // cboHWDevType_Click on a half-filled list. The final selection of entry 0 is silent too.
        const QSignalBlocker block(list);
        list->clear();
        for (const DeviceType& type : kDeviceTypes) {
            list->addItem(QString::fromLatin1(type.text), type.cardType);
        }
        list->setCurrentIndex(0);
    }
}

// Fits one device's controls to its type and then passes the effect on to the next device. It runs
// from the list's signal and is also called directly for the next list.
void frmWizard::cboHWDevType_Click(int index) {
    QComboBox* list = cboHWDevType_[index];
    const int position = list->currentIndex();
    // An unchanged position ends the call, so the address list is not refilled and the user's
    // address and Active Low choices are kept. It also stops the chain of calls at a device that
    // is already up to date.
    if (position == lastHWDevType_[index]) {
        return;
    }
    lastHWDevType_[index] = static_cast<int16_t>(position);
    switch (position) {
        case 1:
            lblHWSettings_[index]->setText(QStringLiteral("Device Number"));
            lblHWSettings_[index]->show();
            FillHWAddressList(index, false);
            cboAddress_[index]->show();
            // Each change of type resets the box: checked for the PCI1750 card, unchecked for the
            // serial controller and the joystick.
            chkActiveLow_[index]->setChecked(true);
            break;
        case 2:
            lblHWSettings_[index]->setText(QStringLiteral("COM Port"));
            lblHWSettings_[index]->show();
            FillHWAddressList(index, true);
            cboAddress_[index]->show();
            chkActiveLow_[index]->setChecked(false);
            break;
        // A joystick has no address to choose, so the label and the address list are hidden, but
        // the Active Low box is still shown below.
        case 3:
            lblHWSettings_[index]->clear();
            lblHWSettings_[index]->hide();
            cboAddress_[index]->hide();
            chkActiveLow_[index]->setChecked(false);
            break;
        // This covers "Disabled" and also -1, the position of an empty list.
        default:
            lblHWSettings_[index]->hide();
            cboAddress_[index]->hide();
            chkActiveLow_[index]->hide();
            break;
    }
    if (position >= 1) {
        chkActiveLow_[index]->show();
    }
    if (index < 2) {
        const int next = index + 1;
        if (position >= 1) {
            SetDeviceListEnabled(next, true);
            // Enabling a list does not change its selection and so sends no signal. The direct
            // call brings the next device's controls into line with its current position.
            cboHWDevType_Click(next);
        } else {
            // Disabling device one also resets device two, whose own handler then resets device
            // three. A list already at entry 0 sends no signal, and the chain ends there.
            SetDeviceListEnabled(next, false);
            if (cboHWDevType_[next]->count() > 0) {
                // Selecting the first entry runs this procedure for the next device.
                cboHWDevType_[next]->setCurrentIndex(0);
            }
        }
    }
}

// LeaveHardwareDevices reads the position and not the text, so the order of the entries counts.
// Ports start at "1" and need one added: port 3 is at position 2. Card numbers start at "0" and
// equal their position.
void frmWizard::FillHWAddressList(int index, bool comPorts) {
    QComboBox* list = cboAddress_[index];
    list->clear();
    const char* const ports[] = {"1", "2", "3", "4"};
    const char* const devices[] = {"0", "1", "2", "3", "4"};
    if (comPorts) {
        for (const char* text : ports) {
            list->addItem(QString::fromLatin1(text));
        }
    } else {
        for (const char* text : devices) {
            list->addItem(QString::fromLatin1(text));
        }
    }
    list->setCurrentIndex(0);
}

void frmWizard::FillHWLineColours() {
    for (HardwareUnit& unit : hwUnits_) {
        for (int16_t line = 1; line <= 16; ++line) {
            const int32_t colour = kDefaultLineColours[line - 1];
            unit.Lines(line).DefaultColour = colour == kRandomColour ? RandomColour() : colour;
        }
    }
}

// Copies the choices for the three devices into hwUnits_, rebuilds the card list, and brings the
// page order into line with the units in use.
void frmWizard::LeaveHardwareDevices() {
    cboCardNo_->clear();
    for (int n = 1; n <= 3; ++n) {
        QComboBox* list = cboHWDevType_[n - 1];
        // A list with no selection leaves its unit exactly as it was.
        if (list->currentIndex() < 0) {
            continue;
        }
        HardwareUnit& unit = hwUnits_[n - 1];
        unit.CardType = list->currentData().toInt();
        if (unit.CardType != cardtype::None) {
            AddUnitListEntry(n, unit.CardType);
        }
        int16_t lines = 0;
        int16_t inputs = 0;
        int16_t outputs = 0;
        OpenHardwareCard(unit.CardType, unit.CardBaseAddress, lines, inputs, outputs);
        const int16_t inputsBefore = inputs;
        if (unit.CardType == cardtype::SerialBox) {
            unit.ComPortNo = static_cast<int16_t>(cboAddress_[n - 1]->currentIndex() + 1);
        } else if (unit.CardType == cardtype::DriverCard) {
            unit.CardBaseAddress = static_cast<int16_t>(cboAddress_[n - 1]->currentIndex());
        }
        // The address has just been taken from the list, so the unit is opened again. The counts
        // stored below come from this call.
        OpenHardwareCard(unit.CardType, unit.CardBaseAddress, lines, inputs, outputs);
        unit.NumLines = lines;
        unit.NumInputs = inputs;
        unit.NumOutputs = outputs;
        // The cap at kLinesPerUnit keeps the index inside the unit's lines. Lines past the limit
        // keep their earlier setting.
        for (int16_t line = 1; line <= std::min<int16_t>(inputsBefore, kLinesPerUnit); ++line) {
            unit.Lines(line).PortActiveLow = chkActiveLow_[n - 1]->isChecked() ? 1 : 0;
        }
        // The check boxes lie in blocks of 16 per unit. For the second unit with 8 lines, boxes 16
        // to 23 are shown and 24 to 31 hidden.
        for (int j = 0; j < 16; ++j) {
            chkLine_[16 * (n - 1) + j]->setVisible(j + 1 <= unit.NumLines);
        }
    }
    pageOrder_.Walk(
        0, [this](PageOrder::Node& node, int16_t selector) { pageOrder_ListWalk(node, selector); });
    // The walk removes a unit's page only from behind the page before it; when that page went
    // in the same walk, the unit's page would stay for a unit set back to "Disabled".
    for (PageOrder::Node node = pageOrder_.First(); !pageOrder_.IsNone(node);) {
        // The next node is fetched first, because the current one may be removed before the loop
        // moves on.
        const PageOrder::Node next = pageOrder_.Next(node);
        const int16_t id = PageOrder::Value(node);
        if (id >= page::HardwareConfig1 && id <= page::HardwareConfig3 &&
            cboHWDevType_[id - page::HardwareConfig1]->currentIndex() <= 0) {
            pageOrder_.Remove(node);
        }
        node = next;
    }
}

// Shows a unit's lines in its two grids, with sizes set by the card type. Each call puts new items
// in the cells, so unsaved text in them is replaced by what the unit holds.
void frmWizard::FillHWLineGrids(int k) {
    const HardwareUnit& unit = hwUnits_[k];
    // A value of -1 means that the grid's row count is left alone, which is the case for a unit
    // without a card.
    int rows0 = -1;
    int rows1 = -1;
    switch (unit.CardType) {
        case cardtype::SerialBox:
            rows0 = 8;
            rows1 = 0;
            break;
        case cardtype::DriverCard:
            rows0 = 8;
            rows1 = 8;
            break;
        case cardtype::Joystick:
            rows0 = 4;
            rows1 = 0;
            break;
        default:
            break;
    }
    for (int half = 0; half < 2; ++half) {
        QTableWidget* grid = grdHWLines_[2 * k + half];
        const int rows = half == 0 ? rows0 : rows1;
        if (rows >= 0) {
            grid->setRowCount(rows);
        }
        grid->setColumnWidth(kColLine, 450 / kTwipsPerPixel);
        grid->setColumnWidth(kColColour, 900 / kTwipsPerPixel);
        // The description column gets what the other two leave over, so their widths have to be
        // set first. The minimum of 1 guards against a grid too narrow to leave any room.
        grid->setColumnWidth(kColDescription,
                             std::max(1, grid->viewport()->width() - grid->columnWidth(kColLine) -
                                             grid->columnWidth(kColColour)));
        for (int r = 1; r <= grid->rowCount(); ++r) {
            const int16_t line = static_cast<int16_t>(r + half * kRowsPerGrid);
            grid->setItem(r - 1, kColLine, NewCell(QString::number(line)));
            grid->setItem(r - 1, kColDescription,
                          NewCell(FromCp1252(unit.Lines(line).Description)));
            grid->setItem(r - 1, kColColour, NewCell(QString()));
            SetCellColour(grid, r, unit.Lines(line).DefaultColour);
        }
        if (half == 1) {
            grid->setVisible(unit.CardType == cardtype::DriverCard);
        }
    }
}

void frmWizard::LeaveUnitPage(int k) {
    HardwareUnit& unit = hwUnits_[k];
    for (int half = 0; half < 2; ++half) {
        const QTableWidget* grid = grdHWLines_[2 * k + half];
        for (int r = 1; r <= grid->rowCount(); ++r) {
            const int16_t line = static_cast<int16_t>(r + half * kRowsPerGrid);
            const QTableWidgetItem* description = grid->item(r - 1, kColDescription);
            unit.Lines(line).Description =
                Trim(description == nullptr ? std::string() : ToCp1252(description->text()));
            unit.Lines(line).DefaultColour = CellColour(grid, r);
        }
    }
}

// ---- Cell editing
// --------------------------------------------------------------------------------

void frmWizard::grdHWLines_Click(int index) {
    EditHWLineCell(index);
}

// Key code 45 edits the current cell just as a click does. Key code 46 empties the row's
// description and paints its colour cell white, whichever column is current. The unit itself
// changes only in LeaveUnitPage.
void frmWizard::grdHWLines_KeyDown(int index, int keyCode) {
    QTableWidget* grid = grdHWLines_[index];
    if (keyCode == 45) {
        EditHWLineCell(index);
    } else if (keyCode == 46 && grid->currentRow() >= 0) {
        const int row = grid->currentRow() + 1;
        if (QTableWidgetItem* item = grid->item(row - 1, kColDescription)) {
            item->setText(QString());
        }
        // Moving the current cell by code does not count as a click, so the colour dialog does not
        // open.
        grid->setCurrentCell(row - 1, kColColour);
        SetCellColour(grid, row, static_cast<int32_t>(platform::RGBColour(255, 255, 255)));
    }
}

// The cell's rectangle is relative to the grid's viewport, while the text box is placed relative
// to the wizard, hence the mapping. The grid must have a current item, which EditHWLineCell checks
// before it calls this.
void frmWizard::PlaceEditor(QTableWidget* grid) {
    const QRect cell = grid->visualItemRect(grid->currentItem());
    const QPoint topLeft = grid->viewport()->mapTo(this, cell.topLeft());
    txtInput_->setGeometry(topLeft.x(), topLeft.y(), grid->columnWidth(kColDescription) - 1,
                           grid->rowHeight(grid->currentRow()) - 1);
}

// Opens the editor that fits the current column: the text box for the description, the colour
// dialog for the colour. The line number column cannot be edited.
void frmWizard::EditHWLineCell(int index) {
    QTableWidget* grid = grdHWLines_[index];
    const int row = grid->currentRow();
    if (row < 0 || grid->currentItem() == nullptr) {
        return;
    }
    switch (grid->currentColumn()) {
        case kColDescription: {
            if (txtInput_->isVisible()) {
                txtInput_LostFocus();  // the open edit is stored first
            }
            const QString text = FromCp1252(Trim(ToCp1252(grid->currentItem()->text())));
            txtInput_->setText(text);
            txtInput_->setSelection(0, static_cast<int>(text.size()));
            PlaceEditor(grid);
            editLine_ = static_cast<int16_t>(index % 2 == 0 ? row + 1 : row + 1 + kRowsPerGrid);
            // This stays false while the text box is open, and each way of ending the edit sets it
            // to true again.
            keyPreview_ = false;
            txtInput_->show();
            txtInput_->raise();
            txtInput_->setFocus();
            break;
        }
        case kColColour: {
            const int32_t chosen = ShowColorDialog(this, 0, nullptr, CellColour(grid, row + 1));
            // A result of -1 means no colour was chosen, and the cell keeps its colour.
            if (chosen != -1) {
                SetCellColour(grid, row + 1, chosen);
            }
            break;
        }
        default:
            break;
    }
}

// Returns true when the key has been dealt with. ASCII 13, Enter, stores the text through
// txtInput_LostFocus; 27, Escape, drops it.
bool frmWizard::txtInput_KeyPress(int keyAscii) {
    if (keyAscii == 13) {
        txtInput_LostFocus();
        return true;
    }
    if (keyAscii == 27) {
        // The edit ends without storing: the description keeps its old text.
        const int k = CurrentPageId() - page::HardwareConfig1;
        const int16_t line = editLine_;
        // Hiding a box that has the focus takes the focus from it. With editLine_ already at -1,
        // txtInput_LostFocus would return at once and store nothing. The line is saved first, to
        // find the grid that gets the focus back.
        editLine_ = -1;
        txtInput_->hide();
        keyPreview_ = true;
        if (k >= 0 && k <= 2) {
            grdHWLines_[line > kRowsPerGrid ? 2 * k + 1 : 2 * k]->setFocus();
        }
        return true;
    }
    return false;
}

// Ends an open edit and stores its text in the grid cell. It may be called more than once for the
// same edit: after the first call editLine_ is -1 and later ones do nothing.
void frmWizard::txtInput_LostFocus() {
    if (editLine_ == -1) {
        return;
    }
    const int k = CurrentPageId() - page::HardwareConfig1;
    // Away from the three unit pages there is no grid to store to, so the edit is closed and its
    // text dropped.
    if (k < 0 || k > 2) {
        editLine_ = -1;
        txtInput_->hide();
        keyPreview_ = true;
        return;
    }
    QTableWidget* grid = editLine_ <= kRowsPerGrid ? grdHWLines_[2 * k] : grdHWLines_[2 * k + 1];
    const int row = editLine_ <= kRowsPerGrid ? editLine_ : editLine_ - kRowsPerGrid;
    // This is reset before the box is hidden, so that the loss of focus which hiding brings cannot
    // store the text a second time.
    editLine_ = -1;
    if (QTableWidgetItem* item = grid->item(row - 1, kColDescription)) {
        item->setText(txtInput_->text());
    }
    txtInput_->hide();
    txtInput_->lower();
    keyPreview_ = true;
    grid->setFocus();
}

}  // namespace corvane
