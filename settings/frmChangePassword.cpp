// The change-password dialog with its key filter and checks.
#include "settings/frmChangePassword.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

#include "platform/cp1252.h"
#include "platform/msgbox.h"
#include "platform/vbstr.h"

namespace corvane {

namespace {

// Asks for the old password once and the new one twice, and hands back the new one through Answer.
// Each box carries a PasswordKeyValidator, which runs edits through FilterPasswordKey. The caller
// picks how the old password is tested with one of two setters, and the later call replaces the
// earlier. OKB_Click tests the old password first and compares the two new ones second. Cancelling
// answers "*", which the filter drops, so it cannot be typed as a password.
constexpr int kMaxPasswordLength = 12;

// Runs the key filter over every edit of a box, typed or pasted: an edit that brings in a
// character the filter drops is refused as a whole; letters are upper-cased unless case is kept.
class PasswordKeyValidator : public QValidator {
  public:
    // Held by reference: the dialog passes its public bKeepCase, which a caller may set after the
    // constructor has run, and the next edit then follows the new value. A copy would freeze it at
    // false.
    PasswordKeyValidator(const bool& keepCase, QObject* parent)
        : QValidator(parent), keepCase_(keepCase) {}

    // A backspace code is refused here although the filter passes it, because inside text it would
    // be a stored character and not a key press. Rewriting input keeps its length, so the cursor
    // position still fits: "ab1" becomes "AB1", while a paste of "a-1" changes nothing.
    State validate(QString& input, int& /*pos*/) const override {
        QString filtered;
        filtered.reserve(input.size());
        for (const QChar c : input) {
            const char32_t out = FilterPasswordKey(c.unicode(), keepCase_);
            if (out == 0 || out == 8) {
                return Invalid;
            }
            filtered += QChar(static_cast<char16_t>(out));
        }
        input = filtered;
        return Acceptable;
    }

  private:
    const bool& keepCase_;
};

QLineEdit* PasswordBox(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEchoMode(QLineEdit::Password);
    box->setMaxLength(kMaxPasswordLength);
    return box;
}

}  // namespace

// Upper-casing comes before the range tests: 'c' gives 99 - 97 + 65 = 67, which is 'C' and then
// passes as a letter. Only ASCII ranges are tested, so accented letters give 0.
char32_t FilterPasswordKey(char32_t key, bool keepCase) {
    if (!keepCase && key >= U'a' && key <= U'z') {
        key = key - U'a' + U'A';
    }
    const bool digit = key >= U'0' && key <= U'9';
    const bool letter = (key >= U'A' && key <= U'Z') || (key >= U'a' && key <= U'z');
    return (key == 8 || digit || letter) ? key : 0;
}

frmChangePassword::frmChangePassword(QWidget* owner) : AnswerDialog(owner, "*") {
    setObjectName(QStringLiteral("frmChangePassword"));
    setWindowTitle(QStringLiteral("Change Password"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);

    txtOldPassword_ = PasswordBox(this, "txtOldPassword");
    txtNewPassword_ = PasswordBox(this, "txtNewPassword");
    txtReNewPassword_ = PasswordBox(this, "txtReNewPassword");
    for (QLineEdit* box : {txtOldPassword_, txtNewPassword_, txtReNewPassword_}) {
        box->setValidator(new PasswordKeyValidator(bKeepCase, box));
    }
    OKB_ = new QPushButton(QStringLiteral("OK"), this);
    OKB_->setObjectName(QStringLiteral("OKB"));
    OKB_->setDefault(true);
    Cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    Cancel_->setObjectName(QStringLiteral("Cancel"));
    txtOriginalPassword_ = new QLabel(this);
    txtOriginalPassword_->setObjectName(QStringLiteral("txtOriginalPassword"));
    txtOriginalPassword_->hide();

    auto* form = new QFormLayout;
    auto addRow = [&](const char* caption, QLineEdit* box) {
        auto* label = new QLabel(QString::fromLatin1(caption), this);
        label->setBuddy(box);
        form->addRow(label, box);
    };
    addRow("&Old password:", txtOldPassword_);
    addRow("&New password:", txtNewPassword_);
    addRow("Con&firm new password:", txtReNewPassword_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKB_);
    buttons->addWidget(Cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(txtOldPassword_, txtNewPassword_);
    setTabOrder(txtNewPassword_, txtReNewPassword_);
    setTabOrder(txtReNewPassword_, OKB_);
    setTabOrder(OKB_, Cancel_);

    connect(OKB_, &QPushButton::clicked, this, &frmChangePassword::OKB_Click);
    connect(Cancel_, &QPushButton::clicked, this, [this] { Answer("*"); });
}

void frmChangePassword::setOriginalPassword(const std::string& password) {
    // Emptying check_ matters, since OKB_Click prefers a set check over the label.
    check_ = {};
    txtOriginalPassword_->setText(FromCp1252(password));
}

void frmChangePassword::setOldPasswordCheck(OldPasswordCheck check) {
    check_ = std::move(check);
    txtOriginalPassword_->clear();
}

// Show events also come from the window system, for example when a minimised window is restored,
// and the boxes are emptied then too.
void frmChangePassword::showEvent(QShowEvent* event) {
    // Nothing typed in an earlier use can be submitted later.
    for (QLineEdit* box : {txtOldPassword_, txtNewPassword_, txtReNewPassword_}) {
        box->clear();
    }
    setCursor(Qt::ArrowCursor);
    txtOldPassword_->setFocus();
    AnswerDialog::showEvent(event);
}

std::string frmChangePassword::Text(const QLineEdit* box) const {
    return Trim(ToCp1252(box->text()));
}

void frmChangePassword::OKB_Click() {
    const std::string old = Text(txtOldPassword_);
    const bool oldMatches =
        check_ ? check_(old) : old == Trim(ToCp1252(txtOriginalPassword_->text()));
    if (!oldMatches) {
        MsgBox("Old Password entered incorrectly", mb::Exclamation | mb::OKOnly);
        for (QLineEdit* box : {txtOldPassword_, txtNewPassword_, txtReNewPassword_}) {
            box->clear();
        }
        txtOldPassword_->setFocus();
        return;
    }
    // The old password stays in its box here, because it has already passed; only the two new ones
    // have to be typed again. Two empty boxes count as a match and answer with an empty password.
    if (Text(txtNewPassword_) != Text(txtReNewPassword_)) {
        MsgBox("The new and confirmed passwords do not match. Please type them again",
               mb::Exclamation);
        txtNewPassword_->clear();
        txtReNewPassword_->clear();
        txtNewPassword_->setFocus();
        return;
    }
    Answer(Text(txtNewPassword_));
}

}  // namespace corvane
