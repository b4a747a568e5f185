// The silence line assignment viewer.
#include "wizard/frmViewer.h"

#include <QPlainTextEdit>

#include "common/WindowHelpers.h"
#include "platform/cp1252.h"

namespace corvane {

// Shows a fixed text in a read-only editor and keeps that editor filling the window; no layout
// manages it, so each resize event sets its geometry again.
frmViewer::frmViewer(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmViewer"));
    setWindowTitle(QString::fromLatin1(kViewerCaption));
    rtbDisplay_ = new QPlainTextEdit(this);
    rtbDisplay_->setObjectName(QStringLiteral("rtbDisplay"));
    rtbDisplay_->setReadOnly(true);
    rtbDisplay_->setPlainText(FromCp1252(kViewerText));
    resize(360, 120);
}

void frmViewer::resizeEvent(QResizeEvent* event) {
    // A margin of 15 twips on every side.
    const int margin = 15 / kTwipsPerPixel;
    // With a margin of 1, a 360 by 120 window leaves 358 by 118.
    rtbDisplay_->setGeometry(margin, margin, width() - 2 * margin, height() - 2 * margin);
    QDialog::resizeEvent(event);
}

}  // namespace corvane
