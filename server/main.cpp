// The halvard program: the logging server.
#include <QApplication>

#include "platform/appinfo.h"
#include "server/Main.h"
#include "server/frmHalvard.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    corvane::platform::SetApp(corvane::HalvardAppInfo());
    // Every log stops and closes its files before the program ends.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { corvane::UnloadMainWindow(); });
    corvane::Main();
    if (corvane::LoadedMainWindow() == nullptr) {
        return 0;
    }
    return app.exec();
}
