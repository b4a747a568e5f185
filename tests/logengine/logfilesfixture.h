// A log with its folder in a temporary folder, an owner that notes its events, a line table with
// named lines, and helpers that write and read the folder's ini files by hand.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "logengine/clsLog.h"
#include "logevents.h"
#include "logtest.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "tests/support/testsupport.h"

namespace corvane::test {

// Writes a file, making its folders first.
inline void Put(const std::string& path, const std::string& contents) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFile(path, contents);
}

class LogFilesFixture : public ::testing::Test {
  protected:
    ScopedSettingsFolder settings;
    RecordingLogHost host;
    FakeHardwareLines lines;
    MsgBoxRecorder boxes;
    TempDir root;
    RecordingLogOwner owner;
    std::string folder;
    clsLog log;

    void SetUp() override {
        folder = root.file("Logger1");
        std::filesystem::create_directories(folder);
        log.SetEvents(&owner);
        log.setlogPath(folder);
        for (int16_t unit = 1; unit <= 3; ++unit) {
            for (int16_t line = 1; line <= 16; ++line) {
                lines.at(unit, line).description =
                    "U" + std::to_string(unit) + "L" + std::to_string(line);
                lines.at(unit, line).colour = unit * 1000 + line;
            }
        }
    }

    std::string Ini() const { return folder + "/Corvane.ini"; }
    std::string HardwareIni() const { return folder + "/Hardware.ini"; }
    std::string Fmt(int i) const { return folder + "/Corvane" + std::to_string(i) + ".fmt"; }

    // Writes a file of "[section]" and "key=value" lines, CR LF ended.
    static void WriteIni(const std::string& path, const std::vector<std::string>& fileLines) {
        std::string text;
        for (const std::string& line : fileLines) {
            text += line + "\r\n";
        }
        Put(path, text);
    }
    static std::vector<std::string> Section(const std::string& path, const std::string& name) {
        return platform::GetPrivateProfileSection(name, path);
    }
    // The section headers of a file in file order.
    static std::vector<std::string> Headers(const std::string& path) {
        std::vector<std::string> headers;
        const std::string text = ReadFile(path);
        for (size_t pos = text.find('['); pos != std::string::npos; pos = text.find('[', pos + 1)) {
            if (pos == 0 || text[pos - 1] == '\n') {
                headers.push_back(text.substr(pos + 1, text.find(']', pos) - pos - 1));
            }
        }
        return headers;
    }
};

}  // namespace corvane::test
