// The remote access page and its enabling rules.
#include "settings/RemoteAccessPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/cp1252.h"
#include "settings/FieldColours.h"
#include "settings/SystemPasswords.h"

namespace corvane {

namespace {

// Selects a placeholder when its box gets the focus, so that typing replaces it.
class SelectPlaceholderOnFocus : public QObject {
  public:
    using QObject::QObject;

  protected:
    // Only looks at the event and then hands it to the base class, so the box still does its own
    // focus handling.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            // The cast holds because the constructor installs this filter on the two password
            // boxes and on nothing else.
            auto* box = static_cast<QLineEdit*>(watched);
            if (box->text() == RemoteAccessPage::Placeholder()) {
                // The selection waits for the event loop: a mouse press that brings the focus goes
                // on to place the cursor, which would clear a selection made here. Passing the box
                // as context drops the call if the box is destroyed first.
                QTimer::singleShot(0, box, [box] { box->selectAll(); });
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

QLineEdit* PasswordBox(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEchoMode(QLineEdit::Password);
    return box;
}

}  // namespace

// Load writes this text, while NewPassword and the focus filter compare against it by value, so
// they must all take it from here.
QString RemoteAccessPage::Placeholder() {
    // Characters outside the system's code page: no stored password can hold them.
    return QString(8, QChar(0x25CF));
}

RemoteAccessPage::RemoteAccessPage(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("fraRemoteAccess"));
    chkAllowRemote_ = new QCheckBox(QStringLiteral("Allow Remote Access"), this);
    chkAllowRemote_->setObjectName(QStringLiteral("chkAllowRemote"));
    optUseLockPassword_ = new QRadioButton(QStringLiteral("Use Lock Password"), this);
    optUseLockPassword_->setObjectName(QStringLiteral("optUseLockPassword"));
    optUseRemotePassword_ = new QRadioButton(QStringLiteral("Use a different password"), this);
    optUseRemotePassword_->setObjectName(QStringLiteral("optUseRemotePassword"));
    // The group is exclusive: checking one button unchecks the other, so reading either one tells
    // the whole choice.
    auto* group = new QButtonGroup(this);
    group->addButton(optUseLockPassword_);
    group->addButton(optUseRemotePassword_);
    optUseLockPassword_->setChecked(true);
    lblRemotePass_ = new QLabel(QStringLiteral("Password:"), this);
    lblRemotePass_->setObjectName(QStringLiteral("lblRemotePass"));
    txtRemotePass_ = PasswordBox(this, "txtRemotePass");
    lblRemoteConfirm_ = new QLabel(QStringLiteral("Confirm Password:"), this);
    lblRemoteConfirm_->setObjectName(QStringLiteral("lblRemoteConfirm"));
    txtRemoteConfirm_ = PasswordBox(this, "txtRemoteConfirm");
    auto* focusFilter = new SelectPlaceholderOnFocus(this);
    txtRemotePass_->installEventFilter(focusFilter);
    txtRemoteConfirm_->installEventFilter(focusFilter);

    auto* grid = new QGridLayout;
    grid->addWidget(lblRemotePass_, 0, 0);
    grid->addWidget(txtRemotePass_, 0, 1);
    grid->addWidget(lblRemoteConfirm_, 1, 0);
    grid->addWidget(txtRemoteConfirm_, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chkAllowRemote_);
    layout->addWidget(optUseLockPassword_);
    layout->addWidget(optUseRemotePassword_);
    layout->addLayout(grid);
    layout->addStretch();

    // The clicked signal comes from the user and not from setChecked, which is why the constructor
    // and Load call the rule themselves after setting states in code.
    connect(chkAllowRemote_, &QCheckBox::clicked, this, &RemoteAccessPage::chkAllowRemote_Click);
    connect(optUseLockPassword_, &QRadioButton::clicked, this,
            &RemoteAccessPage::optUseLockPassword_Click);
    connect(optUseRemotePassword_, &QRadioButton::clicked, this,
            &RemoteAccessPage::optUseRemotePassword_Click);
    // The check box starts unticked, so this disables both option buttons and both password boxes
    // until Load or the user changes that.
    chkAllowRemote_Click();
}

void RemoteAccessPage::Load(bool allowRemote) {
    chkAllowRemote_->setChecked(allowRemote);
    (RemoteUseLock() ? optUseLockPassword_ : optUseRemotePassword_)->setChecked(true);
    // Only the presence of a stored hash is asked for. With none stored the boxes are empty, and
    // leaving them so makes NewPassword return an empty string, not nullopt.
    const QString shown = HasRemotePassword() ? Placeholder() : QString();
    txtRemotePass_->setText(shown);
    txtRemoteConfirm_->setText(shown);
    chkAllowRemote_Click();
}

// When ticked, the state of the password boxes is left to optUseRemotePassword_Click; when not,
// they are disabled whichever option is selected. Texts and the selected option are kept, so
// ticking the box again brings the same choice back.
void RemoteAccessPage::chkAllowRemote_Click() {
    const bool allowed = chkAllowRemote_->isChecked();
    optUseLockPassword_->setEnabled(allowed);
    optUseRemotePassword_->setEnabled(allowed);
    if (allowed) {
        optUseRemotePassword_Click();
        return;
    }
    for (QLineEdit* box : {txtRemotePass_, txtRemoteConfirm_}) {
        box->setEnabled(false);
        SetFieldBackground(box, false);
    }
    SetLabelState(lblRemotePass_, false);
    SetLabelState(lblRemoteConfirm_, false);
}

// Both option handlers run the same rule, since it reads the button's state and not which button
// was clicked.
void RemoteAccessPage::optUseLockPassword_Click() {
    optUseRemotePassword_Click();
}

// Looks only at the option button, not at the check box, so it must run only while remote access
// is ticked. That holds for clicks, because the option buttons are disabled otherwise, and for the
// call from chkAllowRemote_Click.
void RemoteAccessPage::optUseRemotePassword_Click() {
    const bool own = optUseRemotePassword_->isChecked();
    for (QLineEdit* box : {txtRemotePass_, txtRemoteConfirm_}) {
        box->setEnabled(own);
        SetFieldBackground(box, own);
    }
    SetLabelState(lblRemotePass_, own);
    SetLabelState(lblRemoteConfirm_, own);
}

// Untouched placeholders agree too. Typing "abc" in one box and leaving the placeholder in the
// other does not.
bool RemoteAccessPage::PasswordsAgree() const {
    return txtRemotePass_->text() == txtRemoteConfirm_->text();
}

bool RemoteAccessPage::AllowRemote() const {
    return chkAllowRemote_->isChecked();
}

// The choice is reported even while the check box is unticked and the buttons are disabled.
bool RemoteAccessPage::UseLockPassword() const {
    return optUseLockPassword_->isChecked();
}

// Keeping the stored password (nullopt) differs from clearing it: two emptied boxes give an empty
// string. The result is read from the first box alone, so it speaks for both only when
// PasswordsAgree is true.
std::optional<std::string> RemoteAccessPage::NewPassword() const {
    if (txtRemotePass_->text() == Placeholder() && txtRemoteConfirm_->text() == Placeholder()) {
        return std::nullopt;
    }
    return ToCp1252(txtRemotePass_->text());
}

}  // namespace corvane
