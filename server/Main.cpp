// The server's entry procedure.
#include "server/Main.h"

#include <QCoreApplication>

#include "common/FileHelpers.h"
#include "common/ServerSettingsFile.h"
#include "common/TextHelpers.h"
#include "common/frmErrMsg.h"
#include "platform/folders.h"
#include "platform/msgbox.h"
#include "server/SetupWizard.h"
#include "server/StartupValues.h"
#include "server/frmHalvard.h"
#include "server/frmSplash.h"

namespace corvane {

namespace {

// Runs the start-up in a fixed order: browser check, settings file, splash window, main window.
// The settings file is dealt with before the main window loads, so a wizard can create it first. A
// missing wizard is only remembered at that point, because the message goes through the main
// window, which has to be loaded by then.
constexpr const char* kNoWizard =
    "The server settings file halvard.ini is missing or empty and there is no set-up wizard to "
    "create it: the server starts with the built-in settings and no log is recording.";

}  // namespace

platform::AppInfo HalvardAppInfo() {
    platform::AppInfo app;
    app.title = "Corvane Server";
    app.exeStem = kServerProgramName;
    app.major = 3;
    app.minor = 0;
    app.revision = 0;
    app.productName = "Corvane Server";
    app.companyName = "Vantrel Ltd.";
    app.legalCopyright = "Copyright Vantrel Ltd.";
    return app;
}

void Main() {
    if (!CheckInternetExplorerVersion(false)) {
        MsgBox("Corvane Server requires Internet Explorer 4 or Later to be installed!",
               mb::Critical);
        return;
    }
    bool noWizard = false;
    if (GetFileLength(platform::JoinPath(GetWindowsFolderPath(), kServerSettingsFile)) <= 0) {
        SetupWizard& wizard = CurrentSetupWizard();
        noWizard = !wizard.Available();
        if (!noWizard) {
            wizard.RunForNewInstallation(nullptr);
        }
    }
    frmSplash::Instance().show();
    // Gives the splash window a chance to paint before Load occupies this thread.
    QCoreApplication::processEvents();

    frmHalvard& main = MainWindow();
    main.Load();
    // A load that ends the program leaves the main window unshown. The flag is cleared last, so it
    // does not carry over into a later start.
    if (Startup().QuitFlag) {
        main.UnloadForm();
        UnloadMainWindow();
        Startup().QuitFlag = false;
        return;
    }
    if (noWizard) {
        main.ErrMsg().SetError(kNoWizard);
    }
    main.show();
}

}  // namespace corvane
