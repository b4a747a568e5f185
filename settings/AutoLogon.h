// The automatic logon values of the system (registry key "...\Winlogon"), the controls that edit
// them (the same on the options window's page and in the start-up dialog) and that dialog.
// The account password is never kept: a Linux display manager needs none, so no password box
// is offered and storing removes any DefaultPassword value an older installation left behind.
#pragma once

#include <QFrame>
#include <string>

#include "settings/AnswerDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

inline constexpr const char* kWinlogonKey =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
inline constexpr const char* kAutoAdminLogonValue = "AutoAdminLogon";
inline constexpr const char* kDefaultUserNameValue = "DefaultUserName";  // read under this name
inline constexpr const char* kDefaultUsernameValue = "DefaultUsername";  // written under this one
inline constexpr const char* kDefaultPasswordValue = "DefaultPassword";

// The number at the start of AutoAdminLogon (missing or none: 0); non-zero means on.
int32_t AutoAdminLogonNumber();

// chkAutomaticLogon, txtUsername and their label.
class AutoLogonPanel : public QFrame {
  public:
    explicit AutoLogonPanel(QWidget* parent = nullptr);

    // Sets the check box from AutoAdminLogon (0 cleared, 2 grey, any other number ticked), runs
    // the enabling rule and fills the user name.
    void Load();
    // Writes AutoAdminLogon as the box's state in decimal (always stored), the user name trimmed
    // (removed when empty) and removes DefaultPassword. Failures are left unreported.
    void Store() const;

    // The enabling rule: the user name box is usable (window colour) only while the box is
    // ticked, else disabled on the button face; its text stays.
    void chkAutomaticLogon_Click();

  private:
    QCheckBox* chkAutomaticLogon_ = nullptr;
    QLabel* lblUsername_ = nullptr;
    QLineEdit* txtUsername_ = nullptr;
};

// The start-up prompt "Windows Automatic Logon" with a single OK button, which stores the panel
// and closes the dialog; closing it any other way stores nothing.
class frmAutoLogon : public QDialog {
  public:
    explicit frmAutoLogon(QWidget* owner = nullptr);

    AutoLogonPanel* Panel() const { return panel_; }

  private:
    void cmdOK_Click();

    QLabel* lblInfo_ = nullptr;
    AutoLogonPanel* panel_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
};

}  // namespace corvane
