// The "Change Password" dialog: checks the old password, takes the new one twice and answers
// with the new password (trimmed) or "*" when cancelled. It reads and stores nothing itself.
#pragma once

#include <functional>
#include <string>

#include "settings/AnswerDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

// The character a typed key becomes in the password boxes, or 0 when it is dropped: backspace
// and ASCII letters and digits pass, letters upper-cased unless `keepCase`.
char32_t FilterPasswordKey(char32_t key, bool keepCase);

class frmChangePassword : public AnswerDialog {
  public:
    // Decides whether the typed old password (trimmed) is the current one.
    using OldPasswordCheck = std::function<bool(const std::string& oldPassword)>;

    explicit frmChangePassword(QWidget* owner = nullptr);

    // false: every letter typed into the three boxes becomes upper case.
    bool bKeepCase = false;

    // The current password, which the old password must match (trimmed, case counts); "" when
    // there is none. It sits in the hidden label txtOriginalPassword.
    void setOriginalPassword(const std::string& password);
    // For a password that is kept only as a hash: the old password is checked by `check`
    // instead, and the hidden label stays empty.
    void setOldPasswordCheck(OldPasswordCheck check);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void OKB_Click();
    std::string Text(const QLineEdit* box) const;

    QLineEdit* txtOldPassword_ = nullptr;
    QLineEdit* txtNewPassword_ = nullptr;
    QLineEdit* txtReNewPassword_ = nullptr;
    QPushButton* OKB_ = nullptr;
    QPushButton* Cancel_ = nullptr;
    QLabel* txtOriginalPassword_ = nullptr;
    OldPasswordCheck check_;
};

}  // namespace corvane
