// Fixtures of the log settings window's tests: a fake main window holding real logs in
// temporary folders, and a window opened for one of them.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hardware/HardwareAPI.h"
#include "logengine/clsLog.h"
#include "settings/LogSettingsHost.h"
#include "settings/frmLogSettings.h"
#include "tests/support/testsupport.h"

namespace corvane::test {

class PasswordListener : public clsLogEvents {
  public:
    void ChangeDABPassword(const std::string& name, const std::string& password) override {
        changes.push_back(name + "=" + password);
    }
    std::vector<std::string> changes;
};

class FakeLogHost : public LogSettingsHost {
  public:
    // Held by pointer, so a log keeps its address when AddLog makes the vector grow. GetLog and
    // AddLog hand out addresses and references that tests go on using.
    std::vector<std::unique_ptr<clsLog>> logs;
    std::vector<std::unique_ptr<PasswordListener>> listeners;
    // 0 matches no log, since log numbers start at 1.
    int16_t active = 0;
    std::vector<std::string> devices{"Line In", "USB Audio"};
    // Empty until the window reports, which tells "never called" apart from false.
    std::optional<bool> cancelled;
    int activity = 0;

    int32_t GetLogCount() override { return static_cast<int32_t>(logs.size()); }
    // Takes numbers from 1 and answers null for 0, negative numbers and numbers past the last log.
    clsLog* GetLog(int16_t n) override {
        return n >= 1 && n <= GetLogCount() ? logs[n - 1].get() : nullptr;
    }
    int16_t ActiveLogNumber() override { return active; }
    std::vector<std::string> WaveInDeviceNames() override { return devices; }
    void setbLogSettingsCancelled(bool value) override { cancelled = value; }
    void NoteOperatorActivity() override { ++activity; }

    // A log numbered after the others, whose folder is `folder`.
    clsLog& AddLog(const std::string& folder) {
        logs.push_back(std::make_unique<clsLog>());
        listeners.push_back(std::make_unique<PasswordListener>());
        clsLog& log = *logs.back();
        log.SetEvents(listeners.back().get());
        // The size after the push is the new log's number, so the first log is 1 and GetLog finds
        // it under that number.
        log.setlogNum(static_cast<int16_t>(logs.size()));
        log.LoadDefaults();
        // Set after LoadDefaults, so that the folder given by the test stands whatever the
        // defaults contain.
        log.Stream().setlogPath(folder);
        log.Stream().setEnabled(true);
        return log;
    }
};

struct LogSettingsFixture {
    ScopedSettingsFolder settings;
    TempDir dir;
    FakeLogHost host;
    std::unique_ptr<frmLogSettings> window;

    LogSettingsFixture() {
        // The hardware units are shared by the whole process. They are reset before and after each
        // test, so units set up in one test do not show in the next.
        ResetHardwareUnits();
        std::filesystem::create_directories(dir.file("logs/Log1"));
        host.AddLog(dir.file("logs/Log1"));
    }
    ~LogSettingsFixture() {
        // The window goes first, while the logs and the unit settings it was filled from are still
        // there.
        window.reset();
        ResetHardwareUnits();
    }
    clsLog& Log(int n = 1) { return *host.logs[n - 1]; }

    // The window is filled from the log here, so changes to the log that the fields should show
    // must be made before this call. A second call replaces the earlier window.
    frmLogSettings& Open(int16_t logNum = 1) {
        window = std::make_unique<frmLogSettings>(host);
        window->setlogNum(logNum);
        window->show();
        return *window;
    }
    // Searches all descendants of the window by type and object name, so Open must come first. A
    // wrong name is recorded as a failure that gives the name; the call still returns null.
    template <typename T>
    T* Find(const QString& name) const {
        T* found = window->findChild<T*>(name);
        if (found == nullptr) {
            ADD_FAILURE() << name.toStdString();
        }
        return found;
    }
    QLineEdit* Box(const char* name) const { return Find<QLineEdit>(QString::fromLatin1(name)); }
    QCheckBox* Check(const char* name) const { return Find<QCheckBox>(QString::fromLatin1(name)); }
    QComboBox* Combo(const char* name) const { return Find<QComboBox>(QString::fromLatin1(name)); }
    QLabel* Label(const char* name) const { return Find<QLabel>(QString::fromLatin1(name)); }
    // The index counts from 0 across all units, 16 to a unit. Line(18) is the third line of unit
    // 2.
    QCheckBox* Line(int index) const {
        return Find<QCheckBox>(QStringLiteral("chkLine(%1)").arg(index));
    }
};

}  // namespace corvane::test
