// The move-or-copy question.
#include "settings/frmMoveCopy.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Asks one question and turns the button pressed into a word. The constructor connects each button
// to Answer with its own word, Ask runs the dialog and hands back the tag, and the two event
// overrides settle what Escape does and where the focus starts.
QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

}  // namespace

frmMoveCopy::frmMoveCopy(QWidget* owner) : AnswerDialog(owner, "Cancel") {
    setObjectName(QStringLiteral("frmMoveCopy"));
    setWindowTitle(QStringLiteral("Move or Copy?"));
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("imgIcon"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    Label1_ = new QLabel(QStringLiteral("Do you want to move or copy the data?"), this);
    Label1_->setObjectName(QStringLiteral("Label1"));
    cmdMove_ = Button(this, "cmdMove", "Move");
    cmdCopy_ = Button(this, "cmdCopy", "Copy");
    cmdCancel_ = Button(this, "cmdCancel", "Cancel");

    auto* question = new QHBoxLayout;
    question->addWidget(icon);
    question->addWidget(Label1_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdMove_);
    buttons->addWidget(cmdCopy_);
    buttons->addWidget(cmdCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(question);
    layout->addLayout(buttons);
    setTabOrder(cmdMove_, cmdCopy_);
    setTabOrder(cmdCopy_, cmdCancel_);

    connect(cmdMove_, &QPushButton::clicked, this, [this] { Answer("Move"); });
    connect(cmdCopy_, &QPushButton::clicked, this, [this] { Answer("Copy"); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { Answer("Cancel"); });
}

std::string frmMoveCopy::Ask() {
    // A dialog hidden without a button counts as cancelled, never as an earlier answer.
    setTag("Cancel");
    // exec returns once the dialog is hidden. Its result code is ignored, because the outcome
    // travels in the tag alone.
    exec();
    return Tag();
}

void frmMoveCopy::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Accepting the event without passing it on keeps QDialog from closing the dialog on
        // Escape.
        event->accept();
        return;
    }
    AnswerDialog::keyPressEvent(event);
}

void frmMoveCopy::showEvent(QShowEvent* event) {
    AnswerDialog::showEvent(event);
    // Done on each show, since a dialog used again could otherwise keep the focus on the button
    // pressed last time.
    cmdMove_->setFocus();
}

}  // namespace corvane
