// Small fixtures shared by the test programs.
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace corvane::test {

TempDir::TempDir() : path_(dir_.path().toStdString()) {}

std::string TempDir::file(const std::string& name) const {
    return path_ + "/" + name;
}

ScopedSettingsFolder::ScopedSettingsFolder() {
    const char* current = std::getenv("CORVANE_SETTINGS_DIR");
    saved_ = current ? current : "";
    setenv("CORVANE_SETTINGS_DIR", dir_.path().c_str(), 1);
}

ScopedSettingsFolder::~ScopedSettingsFolder() {
    setenv("CORVANE_SETTINGS_DIR", saved_.c_str(), 1);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

bool FileExists(const std::string& path) {
    return std::filesystem::exists(path);
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs, bool handleEvents) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        if (handleEvents) {
            QCoreApplication::processEvents();
        }
        QThread::msleep(1);
    }
    return true;
}

}  // namespace corvane::test
