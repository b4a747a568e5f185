// The settings dialogs as the main window reaches them: the program installs the real ones;
// until then the default has none.
#pragma once

#include "server/Installed.h"

class QWidget;

namespace corvane {

class SettingsDialogs {
  public:
    virtual ~SettingsDialogs() = default;

    // False while there is no auto-logon dialog to show.
    virtual bool HasAutoLogonDialog() const { return false; }
    // The dialog that offers the system's automatic logon, owned by `owner`; a modal one returns
    // when it closes.
    virtual void ShowAutoLogonDialog(QWidget* /*owner*/, bool /*modal*/) {}
};

// Installs the program's dialogs; nullptr restores the default. The caller keeps ownership.
inline void InstallSettingsDialogs(SettingsDialogs* dialogs) {
    Installed<SettingsDialogs>::Install(dialogs);
}
inline SettingsDialogs& CurrentSettingsDialogs() {
    return Installed<SettingsDialogs>::Current();
}

}  // namespace corvane
