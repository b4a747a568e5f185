// The main window's hosts of the settings windows and the wizard, and the program's installation
// of them.
#include "server/ServerDialogHosts.h"

#include "hardware/frmHardwareManager.h"
#include "server/ServerSettings.h"
#include "server/frmHalvard.h"
#include "server/frmLogControl.h"
#include "settings/frmLogSettings.h"
#include "settings/frmOptions.h"
#include "wizard/WizardService.h"

namespace corvane {

namespace {

// Device names of a list numbered from 1; none when the list has only its empty entry 0.
std::vector<std::string> NamesFromOne(const DeviceNameList& list) {
    // Counting starts at 1 to skip the empty entry, so device n lands at index n - 1 of the
    // result: an upper bound of 2 gives two names, at 0 and 1. With an upper bound of 0 the loop
    // does not run.
    std::vector<std::string> names;
    for (int32_t n = 1; n <= list.UBound(); ++n) {
        names.push_back(list[n]);
    }
    return names;
}

}  // namespace

// ---- The options window's host ----

bool ServerOptionsHost::bUseSimpleMDI() {
    return main_.bUseSimpleMDI();
}
void ServerOptionsHost::setbUseSimpleMDI(bool value) {
    main_.setbUseSimpleMDI(value);
}
bool ServerOptionsHost::bAllowRemoteAccess() {
    return main_.bAllowRemoteAccess();
}
void ServerOptionsHost::setbAllowRemoteAccess(bool value) {
    main_.setbAllowRemoteAccess(value);
}
void ServerOptionsHost::setbLockMonitor(bool value) {
    main_.setbLockMonitor(value);
}
void ServerOptionsHost::setiLockOutPeriod(int16_t minutes) {
    main_.setiLockOutPeriod(minutes);
}
void ServerOptionsHost::setsRemotePassword(const std::string& password) {
    main_.setsRemotePassword(password);
}
bool ServerOptionsHost::GetUseSetupWizard() {
    // Qualified, as the plain name would find this method again and recurse without end.
    // SetUseSetupWizard and SetPurgelStart below need it for the same reason.
    return corvane::GetUseSetupWizard();
}
void ServerOptionsHost::SetUseSetupWizard(bool value) {
    corvane::SetUseSetupWizard(value);
}
void ServerOptionsHost::SetPurgelStart(int16_t minute) {
    corvane::SetPurgelStart(minute);
}
int32_t ServerOptionsHost::RunningSampleRate() {
    // This is the value held in memory since the settings were loaded, not a fresh read of the
    // settings file.
    return Server().InputSampleRate;
}
int16_t ServerOptionsHost::RunningChannels() {
    return Server().InputChannels;
}
std::vector<std::string> ServerOptionsHost::WaveOutDeviceNames() {
    return NamesFromOne(Server().WaveOutDeviceNames);
}
bool ServerOptionsHost::Monitoring() {
    return main_.Monitoring;
}
void ServerOptionsHost::InitialiseMonitor() {
    main_.InitialiseMonitor();
}
void ServerOptionsHost::EnableMonitor() {
    main_.EnableMonitor();
}
void ServerOptionsHost::DisableMonitor() {
    main_.DisableMonitor();
}
void ServerOptionsHost::CloseHardwareManager() {
    HardwareManager().Unload();
}
void ServerOptionsHost::ShowHardwareManager() {
    HardwareManager().Load();
}
int32_t ServerOptionsHost::GetLogCount() {
    return main_.GetLogCount();
}
clsLog* ServerOptionsHost::GetLog(int16_t logNum) {
    return main_.GetLog(logNum);
}
void ServerOptionsHost::SetupSilenceAlarmLines(int16_t logNum) {
    // A log without a control window has no alarm lines to set up, so the call then does nothing.
    if (frmLogControl* window = main_.GetLogControl(logNum)) {
        window->SetupSilenceAlarmLines();
    }
}
void ServerOptionsHost::NoteOperatorActivity() {
    main_.NoteOperatorActivity();
}

// ---- The log settings window's host ----

int32_t ServerLogSettingsHost::GetLogCount() {
    return main_.GetLogCount();
}
clsLog* ServerLogSettingsHost::GetLog(int16_t logNum) {
    return main_.GetLog(logNum);
}
int16_t ServerLogSettingsHost::ActiveLogNumber() {
    return main_.ActiveLogNumber;
}
std::vector<std::string> ServerLogSettingsHost::WaveInDeviceNames() {
    return NamesFromOne(Server().WaveInDeviceNames);
}
void ServerLogSettingsHost::setbLogSettingsCancelled(bool cancelled) {
    main_.bLogSettingsCancelled = cancelled;
}
void ServerLogSettingsHost::NoteOperatorActivity() {
    main_.NoteOperatorActivity();
}

// ---- The main window's settings windows ----

// One log settings window as the log windows see it; it outlives its window harmlessly.
class ServerDialogHosts::Form : public LogSettingsForm {
  public:
    // The QPointer becomes null by itself when the window is deleted, which may happen through
    // deleteLater without a word to this object. The methods therefore test it first and answer 0,
    // false or null once the window is gone.
    explicit Form(frmLogSettings& window) : window_(&window) {}
    int16_t logNum() const override { return window_ ? window_->logNum() : 0; }
    bool Visible() const override { return window_ && window_->isVisible(); }
    void SetFocus() override {
        if (window_) {
            // Raising only changes the stacking order; activating is what asks for the keyboard
            // focus.
            window_->raise();
            window_->activateWindow();
        }
    }
    void DisableTab(int16_t& index) override {
        if (window_) {
            window_->DisableTab(index);
        }
    }
    void EnableTab(int16_t& index) override {
        if (window_) {
            window_->EnableTab(index);
        }
    }
    QWidget* Window() override { return window_.data(); }
    bool Unloaded() const { return window_.isNull(); }
    // Deleting null does nothing, so a window that has gone already is no problem. After the
    // deletion the QPointer is null and Unloaded() is true.
    void Unload() { delete window_.data(); }

  private:
    QPointer<frmLogSettings> window_;
};

// The two hosts only store the reference to the main window; none of its methods is called during
// construction.
ServerDialogHosts::ServerDialogHosts(frmHalvard& main)
    : main_(main), options_(main), logSettings_(main) {}

ServerDialogHosts::~ServerDialogHosts() {
    // Done in the body, while the hosts that the windows refer to still exist. The members' own
    // destruction would not delete the windows, because a QPointer does not own what it points to.
    UnloadWindows();
}

void ServerDialogHosts::ShowOptions() {
    // Null on the first call and again once a closed window has been deleted, so a new one is
    // built then.
    if (optionsWindow_.isNull()) {
        optionsWindow_ = new frmOptions(options_, &main_);
        // deleteLater leaves the deletion to the event loop, so the window is not destroyed in the
        // middle of its own finished signal.
        QObject::connect(optionsWindow_, &QDialog::finished, optionsWindow_, &QObject::deleteLater);
    }
    // Set before show(), since a change of modality has no effect on a window that is already
    // visible.
    optionsWindow_->setWindowModality(Qt::NonModal);
    optionsWindow_->show();
    optionsWindow_->raise();
    optionsWindow_->activateWindow();
}

frmOptions* ServerDialogHosts::OptionsWindow() const {
    return optionsWindow_.data();
}

frmLogSettings& ServerDialogHosts::NewLogSettingsWindow(QWidget* owner, int16_t logNum) {
    // Each new window is a chance to drop the entries of closed ones, so the list does not grow
    // with every window ever opened.
    ForgetUnloaded();
    auto* window = new frmLogSettings(logSettings_, owner);
    try {
        // The window is not in the list yet. If it refuses the number, it is deleted here and the
        // error passed on, so neither a stray window nor an entry is left behind.
        window->setlogNum(logNum);
    } catch (...) {
        delete window;
        throw;
    }
    // Appended at the end, which keeps the list in opening order for LogSettingsForms.
    forms_.push_back(std::make_unique<Form>(*window));
    return *window;
}

void ServerDialogHosts::OpenLogSettingsWindow(QWidget* owner, int16_t logNum) {
    frmLogSettings& window = NewLogSettingsWindow(owner, logNum);
    // Only windows opened this way delete themselves on dismissal. One taken from
    // NewLogSettingsWindow alone stays until its caller, its owner or UnloadWindows deletes it.
    QObject::connect(&window, &QDialog::finished, &window, &QObject::deleteLater);
    window.setWindowModality(Qt::NonModal);
    window.show();
}

std::vector<LogSettingsForm*> ServerDialogHosts::LogSettingsForms() {
    ForgetUnloaded();
    std::vector<LogSettingsForm*> forms;
    for (const auto& form : forms_) {
        // The pointers lead to the list's entries, not to the windows. If a window closes while
        // the caller holds them, its entry still answers, until a later sweep of the list removes
        // it.
        forms.push_back(form.get());
    }
    return forms;
}

void ServerDialogHosts::ForgetUnloaded() {
    std::erase_if(forms_, [](const std::unique_ptr<Form>& form) { return form->Unloaded(); });
}

void ServerDialogHosts::UnloadWindows() {
    // Deleted at once instead of by deleteLater, so the windows are gone when this returns and the
    // destructor can let the hosts go.
    delete optionsWindow_.data();
    for (const auto& form : forms_) {
        // An entry does not delete its window when it is destroyed, so each window is unloaded
        // before the list is cleared.
        form->Unload();
    }
    forms_.clear();
}

// ---- What the program installs ----

std::vector<LogSettingsForm*> ServerLogSettingsWindows::LoadedForms() {
    // The main window is looked up on each call and not kept, so this object may exist before it
    // and after it. Without one there are no forms.
    frmHalvard* main = LoadedMainWindow();
    return main != nullptr ? main->DialogHosts().LogSettingsForms()
                           : std::vector<LogSettingsForm*>{};
}

void ServerLogSettingsWindows::OpenForm(QWidget* owner, int16_t logNum) {
    if (frmHalvard* main = LoadedMainWindow()) {
        main->DialogHosts().OpenLogSettingsWindow(owner, logNum);
    }
}

int32_t ServerWizardLogs::GetLogCount() const {
    // Without a main window the count is 0 and GetLog gives null, so callers see a server with no
    // logs.
    const frmHalvard* main = LoadedMainWindow();
    return main != nullptr ? main->GetLogCount() : 0;
}

clsLog* ServerWizardLogs::GetLog(int16_t logNum) const {
    const frmHalvard* main = LoadedMainWindow();
    return main != nullptr ? main->GetLog(logNum) : nullptr;
}

ProgramDialogs::ProgramDialogs() {
    WizardServices services;
    // The wizard keeps a pointer to logs_. As wizard_ is declared after logs_, it is destroyed
    // first and the pointer stays valid for its whole life.
    services.server = &logs_;
    wizard_ = std::make_unique<WizardService>(std::move(services));
    InstallLogSettingsWindows(&settingsWindows_);
    InstallSetupWizard(wizard_.get());
}

// The body runs while the members still exist, so an installed pointer to one of them is withdrawn
// before its target is destroyed.
ProgramDialogs::~ProgramDialogs() {
    // Only what is still this object's: a later installation stays.
    if (&CurrentSetupWizard() == wizard_.get()) {
        InstallSetupWizard(nullptr);
    }
    if (&CurrentLogSettingsWindows() == &settingsWindows_) {
        InstallLogSettingsWindows(nullptr);
    }
}

}  // namespace corvane
