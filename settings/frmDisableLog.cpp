// The delete-log dialog.
#include "settings/frmDisableLog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/cp1252.h"

namespace corvane {

// Offers the enabled logs in a list and passes the chosen one to the host for deletion. The
// constructor fills the list once, storing each log's number as item data, because skipped
// disabled logs make list positions differ from log numbers. A successful deletion ends the dialog
// as accepted, while Close, Escape and the close box all end in reject().
frmDisableLog::frmDisableLog(DeleteLogHost& host, QWidget* owner) : QDialog(owner), host_(host) {
    setObjectName(QStringLiteral("frmDisableLog"));
    setWindowTitle(QStringLiteral("Delete Log"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Label1_ = new QLabel(QStringLiteral("Name of Log to Delete:"), this);
    Label1_->setObjectName(QStringLiteral("Label1"));
    cboStreams_ = new QComboBox(this);
    cboStreams_->setObjectName(QStringLiteral("cboStreams"));
    cboStreams_->setEditable(false);
    cmdDisable_ = new QPushButton(QStringLiteral("Delete"), this);
    cmdDisable_->setObjectName(QStringLiteral("cmdDisable"));
    cmdClose_ = new QPushButton(QStringLiteral("Close"), this);
    cmdClose_->setObjectName(QStringLiteral("cmdClose"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdDisable_);
    buttons->addWidget(cmdClose_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1_);
    layout->addWidget(cboStreams_);
    layout->addLayout(buttons);

    connect(cmdDisable_, &QPushButton::clicked, this, &frmDisableLog::cmdDisable_Click);
    connect(cmdClose_, &QPushButton::clicked, this, &frmDisableLog::cmdClose_Click);
    LoadList();
}

void frmDisableLog::LoadList() {
    const int32_t count = host_.GetLogCount();
    // The counter is wider than the 16-bit log number, so it can pass INT16_MAX and end the loop
    // instead of wrapping.
    for (int32_t n = 1; n <= count && n <= INT16_MAX; ++n) {
        const auto log = host_.DescribeLog(static_cast<int16_t>(n));
        if (log && log->enabled) {
            cboStreams_->addItem(FromCp1252(log->name + " (" + log->logPath + ")"), n);
        }
    }
    if (cboStreams_->count() > 0) {
        cboStreams_->setCurrentIndex(0);
    }
}

void frmDisableLog::cmdDisable_Click() {
    NoteActivity(&host_);
    const int index = cboStreams_->currentIndex();
    // An empty list has index -1, so Delete then does nothing.
    if (index < 0) {
        return;
    }
    // DeleteLog() takes the number by non-const reference, so it needs a variable here.
    int16_t logNum = static_cast<int16_t>(cboStreams_->itemData(index).toInt());
    // When the host reports no deletion, the dialog stays open with its list unchanged.
    if (!host_.DeleteLog(logNum)) {
        return;
    }
    cboStreams_->removeItem(index);
    if (cboStreams_->count() > 0) {
        cboStreams_->setCurrentIndex(0);
    } else {
        cmdDisable_->setEnabled(false);
    }
    done(QDialog::Accepted);
}

void frmDisableLog::cmdClose_Click() {
    reject();
}

void frmDisableLog::reject() {
    NoteActivity(&host_);
    QDialog::reject();
}

}  // namespace corvane
