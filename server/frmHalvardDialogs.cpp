// The main window's Settings menu windows: the options window and the disk space calculator.
#include "server/ServerDialogHosts.h"
#include "server/SetupWizard.h"
#include "server/frmHalvard.h"

namespace corvane {

void frmHalvard::mnuSettingsGeneral_Click() {
    dialogHosts_->ShowOptions();
}

void frmHalvard::mnuSettingsDSC_Click() {
    CurrentSetupWizard().ShowDiskSpaceCalculator(this);
}

}  // namespace corvane
