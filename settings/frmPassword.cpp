// The unlock password dialog.
#include "settings/frmPassword.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/cp1252.h"
#include "settings/OperatorActivity.h"

namespace corvane {

// Builds a masked text field with two buttons and turns a click on either into an answer handed to
// the base dialog. Clicks and changes of the text are also reported to the activity object. Escape
// takes the same path as a click on Cancel. The text is neither checked nor cleared here, so Input
// returns it whatever the answer was.
frmPassword::frmPassword(QWidget* owner, OperatorActivity* activity)
    : AnswerDialog(owner, "Cancel"), activity_(activity) {
    setObjectName(QStringLiteral("frmPassword"));
    setWindowTitle(QStringLiteral("Enter Password"));

    Label1_ = new QLabel(QStringLiteral("Enter the system unlock password"), this);
    Label1_->setObjectName(QStringLiteral("Label1"));
    txtInput_ = new QLineEdit(this);
    txtInput_->setObjectName(QStringLiteral("txtInput"));
    txtInput_->setEchoMode(QLineEdit::Password);
    txtInput_->setMaxLength(32767);
    cmdOK_ = new QPushButton(QStringLiteral("OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    // As the default button, OK is also pressed by Enter in the text field.
    cmdOK_->setDefault(true);
    cmdCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1_);
    layout->addWidget(txtInput_);
    layout->addLayout(buttons);
    setTabOrder(txtInput_, cmdOK_);
    setTabOrder(cmdOK_, cmdCancel_);
    txtInput_->setFocus();

    connect(cmdOK_, &QPushButton::clicked, this, [this] {
        NoteActivity(activity_);
        Answer("OK");
    });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] {
        NoteActivity(activity_);
        Answer("Cancel");
    });
    connect(txtInput_, &QLineEdit::textChanged, this, [this] { NoteActivity(activity_); });
}

void frmPassword::keyPressEvent(QKeyEvent* event) {
    // Clicking the button instead of answering directly keeps the activity report; Escape with a
    // modifier goes to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdCancel_->click();
        return;
    }
    AnswerDialog::keyPressEvent(event);
}

// Returns code page 1252 bytes, not UTF-8, so a comparison needs the same encoding.
std::string frmPassword::Input() const {
    return ToCp1252(txtInput_->text());
}

}  // namespace corvane
