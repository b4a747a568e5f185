// The set-up wizard as the server reaches it: the program installs the real wizard; until then
// the default wizard does nothing.
#pragma once

#include <cstdint>

#include "server/Installed.h"

class QWidget;

namespace corvane {

class clsLog;

class SetupWizard {
  public:
    virtual ~SetupWizard() = default;

    // False for the default, which has no pages to show.
    virtual bool Available() const { return false; }
    // Runs the wizard modally for a new installation; when it finishes it has written the server
    // settings file. The caller goes on whatever the outcome.
    virtual void RunForNewInstallation(QWidget* /*owner*/) {}
    // Edits log `logNum` from a working copy of `log`, modally over `owner`: true when the
    // operator finished (the log's settings are then in its folder), false when cancelled.
    virtual bool EditLog(QWidget* /*owner*/, int16_t /*logNum*/, clsLog& /*log*/) { return false; }
    // The same set-up shown not modal, owned by `owner`; returns once the wizard is hidden, the
    // event loop served meanwhile. True only when the operator finished it.
    virtual bool EditLogModeless(QWidget* /*owner*/, int16_t /*logNum*/, clsLog& /*log*/) {
        return false;
    }
    // The disk space calculator over the running server's logs, modally over `owner`.
    virtual void ShowDiskSpaceCalculator(QWidget* /*owner*/) {}
};

// Installs the program's wizard; nullptr restores the default. The caller keeps ownership.
inline void InstallSetupWizard(SetupWizard* wizard) {
    Installed<SetupWizard>::Install(wizard);
}
inline SetupWizard& CurrentSetupWizard() {
    return Installed<SetupWizard>::Current();
}

}  // namespace corvane
