// The main window as the settings windows and the set-up wizard see it, the settings windows the
// main window owns, and what the program installs for its lifetime.
#pragma once

#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/LogSettingsWindows.h"
#include "settings/LogSettingsHost.h"
#include "settings/OptionsHost.h"
#include "wizard/WizardInterfaces.h"

class QWidget;

namespace corvane {

class WizardService;
class frmHalvard;
class frmLogSettings;
class frmOptions;

// The options window's view of the main window.
class ServerOptionsHost : public OptionsHost {
  public:
    explicit ServerOptionsHost(frmHalvard& main) : main_(main) {}

    bool bUseSimpleMDI() override;
    void setbUseSimpleMDI(bool value) override;
    bool bAllowRemoteAccess() override;
    void setbAllowRemoteAccess(bool value) override;
    void setbLockMonitor(bool value) override;
    void setiLockOutPeriod(int16_t minutes) override;
    void setsRemotePassword(const std::string& password) override;
    bool GetUseSetupWizard() override;
    void SetUseSetupWizard(bool value) override;
    void SetPurgelStart(int16_t minute) override;
    int32_t RunningSampleRate() override;
    int16_t RunningChannels() override;
    std::vector<std::string> WaveOutDeviceNames() override;
    bool Monitoring() override;
    void InitialiseMonitor() override;
    void EnableMonitor() override;
    void DisableMonitor() override;
    void CloseHardwareManager() override;
    void ShowHardwareManager() override;
    int32_t GetLogCount() override;
    clsLog* GetLog(int16_t logNum) override;
    void SetupSilenceAlarmLines(int16_t logNum) override;
    void NoteOperatorActivity() override;

  private:
    frmHalvard& main_;
};

// The log settings window's view of the main window.
class ServerLogSettingsHost : public LogSettingsHost {
  public:
    explicit ServerLogSettingsHost(frmHalvard& main) : main_(main) {}

    int32_t GetLogCount() override;
    clsLog* GetLog(int16_t logNum) override;
    int16_t ActiveLogNumber() override;
    std::vector<std::string> WaveInDeviceNames() override;
    void setbLogSettingsCancelled(bool cancelled) override;
    void NoteOperatorActivity() override;

  private:
    frmHalvard& main_;
};

// The settings windows of the main window: the one options window and the log settings windows
// in the order they were opened. The windows hold the hosts, so they go before the hosts do.
class ServerDialogHosts {
  public:
    explicit ServerDialogHosts(frmHalvard& main);
    ~ServerDialogHosts();
    ServerDialogHosts(const ServerDialogHosts&) = delete;
    ServerDialogHosts& operator=(const ServerDialogHosts&) = delete;

    OptionsHost& Options() { return options_; }
    LogSettingsHost& LogSettings() { return logSettings_; }

    // Shows the options window not modal, owned by the main window; one that is open already is
    // brought forward. It unloads itself when it closes.
    void ShowOptions();
    // The open options window; nullptr when none.
    frmOptions* OptionsWindow() const;

    // A new log settings window of log `logNum`, owned by `owner` and not yet shown; a number
    // that the window refuses raises its error and no window is left.
    frmLogSettings& NewLogSettingsWindow(QWidget* owner, int16_t logNum);
    // The same, shown not modal; it unloads itself when dismissed.
    void OpenLogSettingsWindow(QWidget* owner, int16_t logNum);
    // The loaded log settings windows, oldest first; valid until the next call.
    std::vector<LogSettingsForm*> LogSettingsForms();

    // Unloads every settings window.
    void UnloadWindows();

  private:
    class Form;
    void ForgetUnloaded();

    frmHalvard& main_;
    ServerOptionsHost options_;
    ServerLogSettingsHost logSettings_;
    QPointer<frmOptions> optionsWindow_;
    std::vector<std::unique_ptr<Form>> forms_;
};

// The log settings windows of the main window while it exists, as the log windows and the log
// processor's supervision reach them.
class ServerLogSettingsWindows : public LogSettingsWindows {
  public:
    std::vector<LogSettingsForm*> LoadedForms() override;
    void OpenForm(QWidget* owner, int16_t logNum) override;
};

// The logs of the main window while it exists, as the wizard and the calculator see them.
class ServerWizardLogs : public ServerLogs {
  public:
    int32_t GetLogCount() const override;
    clsLog* GetLog(int16_t logNum) const override;
};

// What the program installs while it runs: the log settings windows and the set-up wizard with
// the disk space calculator. Installed on creation, uninstalled when it goes; it refers to the
// main window only while one exists.
class ProgramDialogs {
  public:
    ProgramDialogs();
    ~ProgramDialogs();
    ProgramDialogs(const ProgramDialogs&) = delete;
    ProgramDialogs& operator=(const ProgramDialogs&) = delete;

    WizardService& Wizard() { return *wizard_; }

  private:
    ServerWizardLogs logs_;
    ServerLogSettingsWindows settingsWindows_;
    std::unique_ptr<WizardService> wizard_;
};

}  // namespace corvane
