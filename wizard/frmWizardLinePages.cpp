// The wizard's log hardware-line pages: the unit list, the line boxes of page 15 and the default
// line choice of a new log; and the opening of the line assignment viewer.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "controls/hover/HoverCommand.h"
#include "hardware/HardwareAPI.h"
#include "logengine/clsLog.h"
#include "platform/cp1252.h"
#include "wizard/frmViewer.h"
#include "wizard/frmWizard.h"

namespace corvane {

// Shows which lines of the recording hardware a log records and stores the choice. BuildLinePages
// creates the unit list and 48 check boxes, so it has to run before the methods that use them.
// FillUnitList lists the fitted units, and the unit chosen there decides which frame of 16 boxes
// is visible. ShowHardwareAssign loads the boxes of all three units from the current log, and
// LeaveHardwareAssign writes them all back, hidden frames included. AssignDefaultHWLines bypasses
// the boxes and sets the lines of a given log directly.
void frmWizard::BuildLinePages() {
    QGroupBox* description =
        AddPage(page::HardwareAssignDescription, "Hardware Assign Description", true);
    for (const char* text :
         {"The next page allows you to specify which hardware lines should be recorded by this "
          "log.",
          "Choose the hardware device from the drop-down list on the next page, then select the "
          "lines that this log should record.  You can select lines from any mixture of the "
          "available devices.",
          "Click Next to Continue"}) {
        auto* label = new QLabel(QString::fromLatin1(text), description);
        label->setWordWrap(true);
        description->layout()->addWidget(label);
    }
    static_cast<QVBoxLayout*>(description->layout())->addStretch(1);

    QGroupBox* assign = AddPage(page::HardwareAssign, "Hardware Assign", true);
    cboCardNo_ = new QComboBox(assign);
    cboCardNo_->setObjectName(QStringLiteral("cboCardNo"));
    assign->layout()->addWidget(cboCardNo_);
    assign->layout()->addWidget(new QLabel(
        QStringLiteral("Select the lines that you want to log from this card:"), assign));
    for (int k = 0; k < 3; ++k) {
        fraChkLines_[k] = new QGroupBox(assign);
        fraChkLines_[k]->setObjectName(QStringLiteral("fraChkLines(%1)").arg(k));
        auto* frameLayout = new QVBoxLayout(fraChkLines_[k]);
        pnlLineCont_[k] = new QFrame(fraChkLines_[k]);
        pnlLineCont_[k]->setObjectName(QStringLiteral("pnlLineCont(%1)").arg(k));
        pnlLineCont_[k]->setFrameShape(QFrame::Panel);
        pnlLineCont_[k]->setFrameShadow(QFrame::Sunken);
        frameLayout->addWidget(pnlLineCont_[k]);
        auto* boxes = new QGridLayout(pnlLineCont_[k]);
        for (int j = 0; j < 16; ++j) {
            auto* box = new QCheckBox(pnlLineCont_[k]);
            box->setObjectName(QStringLiteral("chkLine(%1)").arg(16 * k + j));
            // Fills two columns of eight from top to bottom: j = 9 goes to row 1, column 1.
            boxes->addWidget(box, j % 8, j / 8);
            chkLine_[16 * k + j] = box;
        }
        assign->layout()->addWidget(fraChkLines_[k]);
        fraChkLines_[k]->hide();
    }
    connect(cboCardNo_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { cboCardNo_Change(); });
}

// The entry shows the unit number counted from 1 but carries the frame index counted from 0, so
// unit 2 carries 1.
void frmWizard::AddUnitListEntry(int unitNumber, int32_t cardType) {
    cboCardNo_->addItem(QStringLiteral("%1 (%2)")
                            .arg(unitNumber)
                            .arg(QString::fromLatin1(CardTypeListName(cardType))),
                        unitNumber - 1);
}

void frmWizard::FillUnitList() {
    cboCardNo_->clear();
    for (int n = 1; n <= kHardwareUnitCount; ++n) {
        // Units without a card are left out, so list positions and unit numbers can differ. With
        // only unit 3 fitted, its entry is at position 0 and carries 2.
        if (hwUnits_[n - 1].CardType != cardtype::None) {
            AddUnitListEntry(n, hwUnits_[n - 1].CardType);
        }
    }
}

// Uses the entry's data, not its position, to find the frame. With nothing selected, -1 matches no
// frame and all three are hidden.
void frmWizard::cboCardNo_Change() {
    const int chosen = cboCardNo_->currentIndex() >= 0 ? cboCardNo_->currentData().toInt() : -1;
    for (int k = 0; k < 3; ++k) {
        fraChkLines_[k]->setVisible(k == chosen);
    }
}

void frmWizard::ShowHardwareAssign() {
    if (cboCardNo_->count() > 0) {
        cboCardNo_->setCurrentIndex(0);
    }
    // Called directly because setCurrentIndex sends no signal when entry 0 is already selected.
    cboCardNo_Change();
    clsLog& log = CurrentLog();
    for (int16_t u = 1; u <= 3; ++u) {
        for (int16_t l = 1; l <= 16; ++l) {
            QCheckBox* box = chkLine_[16 * (u - 1) + (l - 1)];
            box->setText(FromCp1252(hwUnits_[u - 1].Lines(l).Description));
            box->setChecked(log.HardwareLines(u, l));
        }
    }
    cboCardNo_->setFocus();
}

void frmWizard::LeaveHardwareAssign() {
    // With no unit listed there was nothing to choose, so the log keeps its lines.
    if (cboCardNo_->count() == 0) {
        return;
    }
    clsLog& log = CurrentLog();
    for (int16_t u = 1; u <= 3; ++u) {
        for (int16_t l = 1; l <= 16; ++l) {
            log.setHardwareLines(u, l, chkLine_[16 * (u - 1) + (l - 1)]->isChecked());
        }
    }
}

// Selects the lines that have a description and clears the others. A unit whose type box stands at
// its first entry is skipped, and its lines in the log stay as they were.
void frmWizard::AssignDefaultHWLines(int16_t n) {
    clsLog& log = Logs(n);
    for (int16_t u = 1; u <= 3; ++u) {
        if (cboHWDevType_[u - 1]->currentIndex() == 0) {
            continue;
        }
        for (int16_t l = 1; l <= 16; ++l) {
            log.setHardwareLines(u, l, !hwUnits_[u - 1].Lines(l).Description.empty());
        }
    }
}

void frmWizard::cmdViewRules_Click() {
    frmViewer viewer(this);
    // exec() blocks until the dialog closes, so the viewer can live on the stack.
    viewer.exec();
}

}  // namespace corvane
