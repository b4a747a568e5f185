// The halvard program: the logging server.
#include <QApplication>

#include "common/WindowHelpers.h"
#include "platform/appinfo.h"
#include "platform/filesizesignal.h"
#include "platform/memorypolicy.h"
#include "platform/termsignals.h"
#include "server/Main.h"
#include "server/ServerDialogHosts.h"
#include "server/StartupValues.h"
#include "server/frmHalvard.h"

int main(int argc, char** argv) {
    corvane::platform::IgnoreFileSizeSignal();
    QApplication app(argc, argv);
    corvane::platform::SetApp(corvane::HalvardAppInfo());
    corvane::UseDesignFont();
    corvane::platform::ReturnLargeBuffersToSystem();
    // The set-up wizard, the disk space calculator and the log settings windows, for as long as
    // the program runs.
    corvane::ProgramDialogs dialogs;
    // Every log stops and closes its files before the program ends, also when the system asks
    // the program to end.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { corvane::EndServer(); });
    corvane::platform::QuitOnTerminationSignals();
    corvane::Main();
    if (corvane::LoadedMainWindow() == nullptr) {
        return corvane::Startup().ExitStatus;
    }
    if (corvane::platform::TerminationRequested()) {
        corvane::LoadedMainWindow()->EndStartUpOnSignal();
        corvane::EndServer();
        return 0;
    }
    return app.exec();
}
