// The settings dialogs that the main window opens.
#include "server/SettingsDialogs.h"

#include "platform/ownedwindow.h"
#include "platform/termsignals.h"
#include "settings/AutoLogon.h"

namespace corvane {

void SettingsDialogs::ShowAutoLogonDialog(QWidget* owner, bool modal) {
    if (modal) {
        frmAutoLogon dialog(owner);
        platform::ExecUnlessTerminated(dialog);
        return;
    }
    auto* dialog = new frmAutoLogon(owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Shown during the main window's load: it comes in front again when the main window shows.
    platform::ShowInFront(*dialog);
}

}  // namespace corvane
