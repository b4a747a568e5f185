// Test main: headless Qt application, private settings, trace, data and runtime folders per
// process, and message boxes answered with their default button unless a test records them itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "platform/msgbox.h"

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QTemporaryDir root;
    const std::string base = root.path().toStdString();
    setenv("CORVANE_SETTINGS_DIR", (base + "/settings").c_str(), 1);
    setenv("CORVANE_TRACE_DIR", (base + "/trace").c_str(), 1);
    setenv("CORVANE_DATA_DIR", (base + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (base + "/run").c_str(), 1);
    std::string run = base + "/run";
    QDir().mkpath(QString::fromStdString(run));
    QFile::setPermissions(QString::fromStdString(run),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QApplication app(argc, argv);
    corvane::SetMsgBoxResponder([](const corvane::MsgBoxRecord& rec) {
        std::fprintf(stderr, "[message box] %s: %s\n", rec.title.c_str(), rec.prompt.c_str());
        return corvane::DefaultMsgBoxResult(rec.style);
    });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
