// Test doubles of the server (the support-file host) and of the shared progress window.
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/SharedProgressWindow.h"
#include "support/SupportHost.h"

namespace corvane::test {

// A server with the logs it is given; every call is recorded.
class FakeHost : public SupportHost {
  public:
    struct FilesCall {
        std::string folder;
        double start = 0;
        double end = 0;
        bool audio = false;
    };

    std::map<int32_t, SupportLogDetails> logs;
    int32_t logCount = -1;  // -1: the number of logs
    // The answer of GetLogFilesForTime for a folder; called with the sink before it answers.
    std::function<std::string(const std::string& folder, IProgress* progress)> files;
    std::vector<FilesCall> filesCalls;
    QWidget* mainWindow = nullptr;

    int32_t GetLogCount() const override {
        return logCount >= 0 ? logCount : static_cast<int32_t>(logs.size());
    }
    std::optional<SupportLogDetails> GetLog(int32_t logNumber) const override {
        const auto it = logs.find(logNumber);
        if (it == logs.end()) {
            return std::nullopt;
        }
        return it->second;
    }
    std::string GetLogFilesForTime(const std::string& folder, double start, double end,
                                   bool includeAudio, IProgress* progress) override {
        filesCalls.push_back({folder, start, end, includeAudio});
        return files ? files(folder, progress) : std::string();
    }
    QWidget* MainWindow() const override { return mainWindow; }
};

// Records every call as a line: "caption X", "colour 1 16711680", "range 0 4", "display 3",
// "show", "hide", "unload".
class RecordingProgressWindow : public SharedProgressWindow {
  public:
    std::vector<std::string> calls;

    void SetCaption(const std::string& caption) override { calls.push_back("caption " + caption); }
    void SetBarColour(bool fixed, uint32_t colour) override {
        calls.push_back("colour " + std::to_string(fixed) + " " + std::to_string(colour));
    }
    void SetRange(const std::string& min, const std::string& max) override {
        calls.push_back("range " + min + " " + max);
    }
    void SetDisplay(const std::string& value) override { calls.push_back("display " + value); }
    void Show(QWidget*) override { calls.push_back("show"); }
    void Hide() override { calls.push_back("hide"); }
    void Unload() override { calls.push_back("unload"); }
};

}  // namespace corvane::test
