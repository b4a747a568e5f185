// Small fixtures shared by the test programs.
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace corvane::test {

// Folder, file, environment and waiting helpers that the test programs share. TempDir takes its
// path text from dir_, which must therefore stay declared before path_, and ScopedSettingsFolder
// builds on it to redirect an environment variable. InstallProgram copies what BuiltLibraries
// finds, and TreeFiles and ServerLogLines read their files through ReadFile. WaitFor polls a
// condition and can run the Qt event loop meanwhile, which socket fixtures depend on.
TempDir::TempDir() : path_(dir_.path().toStdString()) {}

std::string TempDir::file(const std::string& name) const {
    return path_ + "/" + name;
}

ScopedSettingsFolder::ScopedSettingsFolder() {
    const char* current = std::getenv("CORVANE_SETTINGS_DIR");
    // Copied before setenv, which may overwrite or free the text that getenv points at.
    saved_ = current ? current : "";
    setenv("CORVANE_SETTINGS_DIR", dir_.path().c_str(), 1);
}

ScopedSettingsFolder::~ScopedSettingsFolder() {
    setenv("CORVANE_SETTINGS_DIR", saved_.c_str(), 1);
}

std::vector<std::string> BuiltLibraries(const std::string& builtProgram) {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(builtProgram).parent_path())) {
        const std::string name = entry.path().filename().string();
        // The prefix must stand at position 0, but ".so" may stand anywhere, so "libx.so.2" counts
        // and "mylib.so" does not.
        if (name.rfind("lib", 0) == 0 && name.find(".so") != std::string::npos) {
            names.push_back(name);
        }
    }
    return names;
}

std::string InstallProgram(const std::string& builtProgram, const std::string& folder) {
    namespace fs = std::filesystem;
    const fs::path built(builtProgram);
    // Readable and runnable by every user, whatever the mask of the build was.
    const auto install = [](const fs::path& from, const fs::path& to) {
        fs::copy(from, to, fs::copy_options::copy_symlinks);
        // Setting permissions follows a link to its target, which may not have been copied yet.
        // The target gets its own permissions when its own entry is installed.
        if (!fs::is_symlink(to)) {
            fs::permissions(to, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
        }
    };
    for (const std::string& name : BuiltLibraries(builtProgram)) {
        // Programs installed into one folder share their libraries; copying over an existing file
        // would throw.
        if (!fs::exists(fs::path(folder) / name)) {
            install(built.parent_path() / name, fs::path(folder) / name);
        }
    }
    const fs::path copy = fs::path(folder) / built.filename();
    // This copy has no such check, so installing the same program twice into one folder throws.
    install(built, copy);
    return copy.string();
}

// A file that cannot be opened reads as an empty string; FileExists tells a missing file from an
// empty one.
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

std::map<std::string, std::string> TreeFiles(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    // With the error code nothing is thrown by the walk itself: a folder that cannot be opened
    // gives an empty map, and a later error ends the walk with the files found so far.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // is_regular_file follows links, so links to files need the second test to be left out.
        if (it->is_regular_file() && !it->is_symlink()) {
            files[std::filesystem::relative(it->path(), folder).string()] =
                ReadFile(it->path().string());
        }
    }
    return files;
}

std::vector<std::string> ServerLogLines(const std::string& logFolder) {
    std::vector<std::string> lines;
    const QDir data(QString::fromStdString(logFolder + "/DATA"));
    for (const QString& name : data.entryList({"*.LOG"}, QDir::Files, QDir::Name)) {
        const std::string text = ReadFile(logFolder + "/DATA/" + name.toStdString());
        size_t start = 0;
        // Only text ended by CR LF counts: "A\r\n\r\nB" gives "A" and an empty line, and "B" is
        // left out.
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
            lines.push_back(text.substr(start, end - start));
        }
    }
    return lines;
}

// The condition is tested before the time, so one that already holds succeeds even with a timeout
// of 0. It is called about once a millisecond and must bear being repeated.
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
