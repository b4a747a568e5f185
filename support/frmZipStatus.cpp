// The zip status window.
#include "support/frmZipStatus.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

namespace corvane {

namespace {

// The range is fixed at 0 to 100, so callers set percentages directly. The number is hidden and
// the bar alone shows the progress.
QProgressBar* PercentBar(QWidget* parent, const char* name, int top) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setGeometry(8, top, 304, 16);
    return bar;
}

QLabel* StatusLabel(QWidget* parent, const char* name, const QString& text, int top) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(8, top, 304, 18);
    return label;
}

}  // namespace

frmZipStatus::frmZipStatus(QWidget* owner) : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName("frmZipStatus");
    setWindowTitle("Zipping - ");
    // Showing the window does not take the keyboard focus from the window the user is working in,
    // although it stays on top.
    setAttribute(Qt::WA_ShowWithoutActivating);
    lblMajor = StatusLabel(this, "lblMajor", "Overall Progress", 8);
    prgMajor = PercentBar(this, "prgMajor", 28);
    lblMinor = StatusLabel(this, "lblMinor", QString(), 52);
    prgMinor = PercentBar(this, "prgMinor", 72);
    cmdCancel = new QPushButton("Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    cmdCancel->setGeometry(120, 96, 80, 26);
    // The click just sets the flag; it neither stops the zip nor closes the window. The code
    // running the zip has to look at the flag during its status events.
    connect(cmdCancel, &QPushButton::clicked, this, [this] { Cancelled = true; });
    setFixedSize(320, 130);
}

void frmZipStatus::MinorProgress(int16_t& value) {
    // The parameter is a reference, so the caller's variable is corrected as well: 130 comes back
    // as 100 and -5 as 0.
    value = std::clamp<int16_t>(value, 0, 100);
    minor_ = value;
    prgMinor->setValue(value);
}

void frmZipStatus::MajorProgress(int16_t& value) {
    value = std::clamp<int16_t>(value, 0, 100);
    major_ = value;
    prgMajor->setValue(value);
}

// Clears the flag for the next use of the window, so whoever needs the answer must read Cancelled
// before closing it.
void frmZipStatus::closeEvent(QCloseEvent* event) {
    Cancelled = false;
    QWidget::closeEvent(event);
}

}  // namespace corvane
