// The installed set-up wizard.
#include "server/SetupWizard.h"

namespace corvane {

namespace {

// Keeps one process-wide wizard pointer and falls back to a do-nothing SetupWizard while it is
// null, sparing callers a null test.
SetupWizard*& Installed() {
    static SetupWizard* wizard = nullptr;
    return wizard;
}

}  // namespace

void InstallSetupWizard(SetupWizard* wizard) {
    Installed() = wizard;
}

SetupWizard& CurrentSetupWizard() {
    static SetupWizard none;
    return Installed() != nullptr ? *Installed() : none;
}

}  // namespace corvane
