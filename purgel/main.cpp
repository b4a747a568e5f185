// The log processor program: archives and deletes the expired audio and data of every log.
#include <QApplication>
#include <QStringList>
#include <string>

#include "common/TraceLog.h"
#include "common/WindowHelpers.h"
#include "logengine/LogHost.h"
#include "platform/appinfo.h"
#include "platform/cp1252.h"
#include "platform/filesizesignal.h"
#include "platform/memorypolicy.h"
#include "platform/msgbox.h"
#include "platform/termsignals.h"
#include "platform/vberr.h"
#include "purgel/frmProcessLogs.h"

int main(int argc, char** argv) {
    corvane::platform::IgnoreFileSizeSignal();
    QApplication app(argc, argv);
    corvane::platform::AppInfo info;
    info.title = "Purgel";
    info.exeStem = "purgel";
    corvane::platform::SetApp(info);
    corvane::UseDesignFont();
    corvane::platform::ReturnLargeBuffersToSystem();
    // The log classes call their host's mark procedures; this program records nothing.
    corvane::ProcessorLogHost host;
    corvane::InstallLogHost(&host);

    // The command line is one text, the arguments joined by blanks as the server passes them.
    std::string commandLine;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        commandLine += (i > 1 ? " " : "") + corvane::ToCp1252(arguments[i]);
    }
    // Asked by the system (or by a server whose start-up ended) to end, it closes its files first.
    corvane::platform::QuitOnTerminationSignals();
    int rc = 0;
    try {
        corvane::frmProcessLogs window;
        corvane::frmProcessLogs::StartOptions options;
        options.commandLine = commandLine;
        if (window.Form_Load(options) && !corvane::platform::TerminationRequested()) {
            rc = app.exec();
        }
    } catch (const corvane::VBError& e) {
        // Nothing of the pass can run (the message link could not be set up, say).
        corvane::MsgBox(e.Description, corvane::mb::Critical);
        rc = 1;
    }
    corvane::InstallLogHost(nullptr);
    return rc;
}
