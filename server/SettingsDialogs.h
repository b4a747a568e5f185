// The settings dialogs as the main window opens them; tests install their own.
#pragma once

#include "server/Installed.h"

class QWidget;

namespace corvane {

class SettingsDialogs {
  public:
    virtual ~SettingsDialogs() = default;

    // The dialog that offers the system's automatic logon, owned by `owner`; a modal one returns
    // when it closes.
    virtual void ShowAutoLogonDialog(QWidget* owner, bool modal);
};

// Installs the program's dialogs; nullptr restores the real ones. The caller keeps ownership.
inline void InstallSettingsDialogs(SettingsDialogs* dialogs) {
    Installed<SettingsDialogs>::Install(dialogs);
}
inline SettingsDialogs& CurrentSettingsDialogs() {
    return Installed<SettingsDialogs>::Current();
}

}  // namespace corvane
