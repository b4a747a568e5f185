// The set-up wizard and the disk space calculator as the server program reaches them.
#pragma once

#include <cstdint>
#include <memory>

#include "server/SetupWizard.h"
#include "wizard/frmWizard.h"

class QWidget;

namespace corvane {

class frmDiskSpaceCalc;

class WizardService : public SetupWizard {
  public:
    // `services.server` gives the running server's logs (none at start-up); the caller keeps it.
    explicit WizardService(WizardServices services = {});
    ~WizardService() override;

    bool Available() const override { return true; }
    // The server set-up, modally; what was finished is saved, a cancel saves nothing.
    void RunForNewInstallation(QWidget* owner) override;
    // The one-log set-up of log `logNum` from a full copy of `log`, modally over `owner`; at the
    // finish the log's folder holds the new settings and `log` has taken them over.
    bool EditLog(QWidget* owner, int16_t logNum, clsLog& log) override;
    // The same set-up shown not modal, owned by `owner`, waited for until it is hidden. Other
    // commands run meanwhile and may remove the log: the finish takes over into the server's
    // log of that number as it then is (into `log` only when there is no server). A wait that
    // ends without the finish (the program ending, the owner gone) counts as a cancel.
    bool EditLogModeless(QWidget* owner, int16_t logNum, clsLog& log) override;

    // The main window's "&Disk Space Calculator": the running server's logs, modally. The one
    // calculator window keeps its view between showings.
    void ShowDiskSpaceCalculator(QWidget* owner) override;
    frmDiskSpaceCalc* Calculator() const { return calculator_.get(); }

  private:
    WizardServices services_;
    std::unique_ptr<frmDiskSpaceCalc> calculator_;
};

}  // namespace corvane
