// A fake main window for the options window's tests: it records what the window sets and
// holds real logs whose event histories the tests read.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logengine/clsLog.h"
#include "settings/OptionsHost.h"

namespace corvane::test {

// Keeps the history texts in the order they arrive.
class HistoryListener : public clsLogEvents {
  public:
    void AddToEventHistory(const std::string& text) override { notes.push_back(text); }
    std::vector<std::string> notes;
};

// The getters answer from plain fields that a test presets, while the setters only record. Setting
// a value therefore does not change what the matching getter returns afterwards.
class FakeHost : public OptionsHost {
  public:
    bool simpleMDI = true;
    bool allowRemote = false;
    bool setupWizard = false;
    bool monitoring = false;
    int32_t rate = 44100;
    int16_t channels = 2;
    std::vector<std::string> outputs{"Speakers", "Headphones"};
    // One list for different kinds of call, so a test can also check their order, such as a
    // monitor being disabled before it is started again.
    std::vector<std::string> calls;
    // The optionals stay empty until the window sets them, which tells "never set" from a value of
    // false, 0 or an empty text.
    std::optional<std::string> remotePassword;
    std::optional<bool> lockMonitor;
    std::optional<int16_t> lockOut;
    std::optional<int16_t> purgelStart;
    int activity = 0;
    std::vector<std::unique_ptr<clsLog>> logs;
    std::vector<std::unique_ptr<HistoryListener>> listeners;

    bool bUseSimpleMDI() override { return simpleMDI; }
    // A bool turns into 1 or 0 here, so true is recorded as "SimpleMDI=1".
    void setbUseSimpleMDI(bool v) override { calls.push_back("SimpleMDI=" + std::to_string(v)); }
    bool bAllowRemoteAccess() override { return allowRemote; }
    void setbAllowRemoteAccess(bool v) override {
        calls.push_back("AllowRemote=" + std::to_string(v));
    }
    void setbLockMonitor(bool v) override { lockMonitor = v; }
    void setiLockOutPeriod(int16_t v) override { lockOut = v; }
    void setsRemotePassword(const std::string& p) override { remotePassword = p; }
    bool GetUseSetupWizard() override { return setupWizard; }
    void SetUseSetupWizard(bool v) override { calls.push_back("Wizard=" + std::to_string(v)); }
    void SetPurgelStart(int16_t m) override { purgelStart = m; }
    int32_t RunningSampleRate() override { return rate; }
    int16_t RunningChannels() override { return channels; }
    std::vector<std::string> WaveOutDeviceNames() override { return outputs; }
    bool Monitoring() override { return monitoring; }
    void InitialiseMonitor() override { calls.push_back("InitialiseMonitor"); }
    void EnableMonitor() override { calls.push_back("EnableMonitor"); }
    void DisableMonitor() override { calls.push_back("DisableMonitor"); }
    void CloseHardwareManager() override { calls.push_back("CloseHardwareManager"); }
    void ShowHardwareManager() override { calls.push_back("ShowHardwareManager"); }
    int32_t GetLogCount() override { return static_cast<int32_t>(logs.size()); }
    // Log numbers start at 1: with two logs, 1 and 2 give the first and second, while 0 and 3 give
    // null. The fake keeps ownership of the log.
    clsLog* GetLog(int16_t n) override {
        return n >= 1 && n <= GetLogCount() ? logs[n - 1].get() : nullptr;
    }
    void SetupSilenceAlarmLines(int16_t n) override {
        // The number follows without an equals sign, as in "SetupSilenceAlarmLines2".
        calls.push_back("SetupSilenceAlarmLines" + std::to_string(n));
    }
    void NoteOperatorActivity() override { ++activity; }

    // Adds a log and its listener at the same index, so log n has its notes in listeners[n - 1].
    // The log is handed a plain pointer; it stays valid when the vectors grow, because the
    // listener itself is on the heap.
    void AddLog(bool enabled) {
        logs.push_back(std::make_unique<clsLog>());
        listeners.push_back(std::make_unique<HistoryListener>());
        logs.back()->SetEvents(listeners.back().get());
        logs.back()->Stream().setEnabled(enabled);
    }
    // Compares the whole text, value included, and tells neither how often nor when the call came.
    bool Called(const std::string& call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
};

}  // namespace corvane::test
