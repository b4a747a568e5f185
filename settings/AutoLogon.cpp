// Automatic logon values, their panel and the start-up dialog.
#include "settings/AutoLogon.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/RegistryHelpers.h"
#include "platform/cp1252.h"
#include "platform/registry.h"
#include "platform/vbstr.h"
#include "platform/vbval.h"
#include "settings/FieldColours.h"

namespace corvane {

namespace {

// Moves the automatic logon settings between the Winlogon registry key and a small panel, which
// the start-up dialog wraps. Load fills the check box and the user name field, and Store writes
// both back and deletes the stored default password. Clicks and loads alike end in
// chkAutomaticLogon_Click, which keeps the field in step with the box. The dialog loads its panel
// while being built and stores it only on OK.
constexpr uint32_t kRoot = platform::HKEY_LOCAL_MACHINE;

std::string Winlogon(const char* valueName) {
    return GetRegString(kRoot, kWinlogonKey, valueName, "");
}

}  // namespace

int32_t AutoAdminLogonNumber() {
    const double n = Val(Winlogon(kAutoAdminLogonValue));
    // Clamped first, because casting a double outside the int32 range is undefined in C++. A
    // stored 3000000000 gives 2147483647; within the range the cast cuts toward zero, so 0.5
    // counts as 0.
    if (n >= 2147483647.0) {
        return 2147483647;
    }
    if (n <= -2147483648.0) {
        // Written as a difference because 2147483648 does not fit an int, even with a minus sign
        // before it.
        return -2147483647 - 1;
    }
    return static_cast<int32_t>(n);
}

AutoLogonPanel::AutoLogonPanel(QWidget* parent) : QFrame(parent) {
    chkAutomaticLogon_ = new QCheckBox(QStringLiteral("Automatically Logon"), this);
    chkAutomaticLogon_->setObjectName(QStringLiteral("chkAutomaticLogon"));
    lblUsername_ = new QLabel(QStringLiteral("Username:"), this);
    lblUsername_->setObjectName(QStringLiteral("lblUsername"));
    txtUsername_ = new QLineEdit(this);
    txtUsername_->setObjectName(QStringLiteral("txtUsername"));
    lblUsername_->setBuddy(txtUsername_);

    auto* fields = new QFormLayout;
    fields->addRow(lblUsername_, txtUsername_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chkAutomaticLogon_);
    layout->addLayout(fields);

    connect(chkAutomaticLogon_, &QCheckBox::clicked, this, [this] {
        // A grey state only shows a stored 2; the user's clicks tick or clear.
        chkAutomaticLogon_->setTristate(false);
        chkAutomaticLogon_Click();
    });
    // The box starts clear, so this disables the user name field until a load or a click ticks the
    // box.
    chkAutomaticLogon_Click();
}

void AutoLogonPanel::Load() {
    const int32_t number = AutoAdminLogonNumber();
    if (number == 2) {
        chkAutomaticLogon_->setTristate(true);
        chkAutomaticLogon_->setCheckState(Qt::PartiallyChecked);
    } else {
        chkAutomaticLogon_->setTristate(false);
        // Numbers other than 0 and 2 show as ticked, so a stored 5 is written back as 1 by Store.
        chkAutomaticLogon_->setCheckState(number == 0 ? Qt::Unchecked : Qt::Checked);
    }
    // setCheckState emits no clicked signal, so the field has to be brought in line here.
    chkAutomaticLogon_Click();
    txtUsername_->setText(FromCp1252(Winlogon(kDefaultUserNameValue)));
}

void AutoLogonPanel::Store() const {
    // Grey is written as 2, so confirming without a click on the box keeps a stored 2.
    const int state = chkAutomaticLogon_->checkState() == Qt::Checked            ? 1
                      : chkAutomaticLogon_->checkState() == Qt::PartiallyChecked ? 2
                                                                                 : 0;
    SaveRegString(kRoot, kWinlogonKey, kAutoAdminLogonValue, std::to_string(state), "");
    SaveRegString(kRoot, kWinlogonKey, kDefaultUsernameValue, Trim(ToCp1252(txtUsername_->text())),
                  "");
    DeleteRegValue(kRoot, kWinlogonKey, kDefaultPasswordValue);
}

void AutoLogonPanel::chkAutomaticLogon_Click() {
    // Grey counts as not ticked, so a stored 2 leaves the field disabled; Store still writes the
    // name it shows.
    const bool ticked = chkAutomaticLogon_->checkState() == Qt::Checked;
    txtUsername_->setEnabled(ticked);
    SetFieldBackground(txtUsername_, ticked);
}

frmAutoLogon::frmAutoLogon(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmAutoLogon"));
    setWindowTitle(QStringLiteral("Windows Automatic Logon"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    lblInfo_ = new QLabel(
        QStringLiteral("Corvane Server has detected that this PC is not setup to automatically "
                       "logon on to Windows(TM) when it starts. If this is because you are using "
                       "a Novell logon client then you can ignore this message. Otherwise please "
                       "enter the details below."),
        this);
    lblInfo_->setObjectName(QStringLiteral("lblInfo"));
    lblInfo_->setWordWrap(true);
    panel_ = new AutoLogonPanel(this);
    panel_->setObjectName(QStringLiteral("fraAutoLogon"));
    cmdOK_ = new QPushButton(QStringLiteral("OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblInfo_);
    layout->addWidget(panel_);
    layout->addLayout(buttons);

    panel_->Load();
    connect(cmdOK_, &QPushButton::clicked, this, &frmAutoLogon::cmdOK_Click);
}

void frmAutoLogon::cmdOK_Click() {
    // Stored before accept, so whoever acts on the Accepted result finds the values already
    // written.
    panel_->Store();
    accept();
}

}  // namespace corvane
