// The "Remote Access" page of the options window: whether remote access is allowed, whether it
// uses the lock password or a password of its own, and that password typed twice. A stored
// password is never shown: both boxes then hold a placeholder that no typed password can equal,
// and leaving both untouched keeps the stored password.
#pragma once

#include <QFrame>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace corvane {

class RemoteAccessPage : public QFrame {
  public:
    explicit RemoteAccessPage(QWidget* parent = nullptr);

    // The placeholder both boxes show while a remote password is stored.
    static QString Placeholder();

    // Shows the allow flag (the main window's), the password choice (RemoteUseLock) and, when a
    // remote password is stored, the placeholder in both boxes; then applies the enabling rules.
    void Load(bool allowRemote);

    // The enabling rules: the check box decides whether the option buttons are usable; the
    // password boxes and their labels only while it is ticked and "Use a different password"
    // is selected.
    void chkAllowRemote_Click();
    void optUseLockPassword_Click();
    void optUseRemotePassword_Click();

    // True when both boxes hold exactly the same text (case counts, nothing trimmed).
    bool PasswordsAgree() const;

    bool AllowRemote() const;
    bool UseLockPassword() const;
    // The new remote password as typed; nullopt while both boxes still hold the placeholder.
    std::optional<std::string> NewPassword() const;

  private:
    QCheckBox* chkAllowRemote_ = nullptr;
    QRadioButton* optUseLockPassword_ = nullptr;
    QRadioButton* optUseRemotePassword_ = nullptr;
    QLabel* lblRemotePass_ = nullptr;
    QLineEdit* txtRemotePass_ = nullptr;
    QLabel* lblRemoteConfirm_ = nullptr;
    QLineEdit* txtRemoteConfirm_ = nullptr;
};

}  // namespace corvane
