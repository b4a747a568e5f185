// The settings dialogs that the main window opens.
#include "server/SettingsDialogs.h"

#include "settings/AutoLogon.h"

namespace corvane {

void SettingsDialogs::ShowAutoLogonDialog(QWidget* owner, bool modal) {
    if (modal) {
        frmAutoLogon dialog(owner);
        dialog.exec();
        return;
    }
    auto* dialog = new frmAutoLogon(owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

}  // namespace corvane
