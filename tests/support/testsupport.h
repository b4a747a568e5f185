// Small fixtures shared by the test programs.
#pragma once

#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace corvane::test {

// A temporary folder removed with everything in it when the object dies.
class TempDir {
  public:
    TempDir();
    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const;

  private:
    QTemporaryDir dir_;
    std::string path_;
};

// Points the settings folder (CORVANE_SETTINGS_DIR) at a fresh temporary folder while it lives,
// so that a test starts with no settings files and no registry.
class ScopedSettingsFolder {
  public:
    ScopedSettingsFolder();
    ~ScopedSettingsFolder();
    ScopedSettingsFolder(const ScopedSettingsFolder&) = delete;
    ScopedSettingsFolder& operator=(const ScopedSettingsFolder&) = delete;
    const std::string& path() const { return dir_.path(); }
    std::string file(const std::string& name) const { return dir_.file(name); }

  private:
    TempDir dir_;
    std::string saved_;
};

// The file names of the shared libraries beside a program of this build.
std::vector<std::string> BuiltLibraries(const std::string& builtProgram);
// Copies a program of this build into `folder` with the shared libraries beside it, which the
// copy finds through its run path: it runs without the build folder, wherever that lies and
// whoever may read it. Gives the copy's path.
std::string InstallProgram(const std::string& builtProgram, const std::string& folder);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& contents);
bool FileExists(const std::string& path);
// Every file below `folder` (links not followed), by its path relative to it, with its contents.
std::map<std::string, std::string> TreeFiles(const std::string& folder);
// Every line, without its CR LF, of the server logs in <logFolder>/DATA, the files in name order.
std::vector<std::string> ServerLogLines(const std::string& logFolder);

// Handles events (unless `handleEvents` is false) until `done` holds; false when it still does
// not after `timeoutMs`.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 30000, bool handleEvents = true);

}  // namespace corvane::test
