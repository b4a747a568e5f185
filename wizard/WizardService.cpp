// The server's ways into the wizard and the calculator.
#include "wizard/WizardService.h"

#include <QPointer>
#include <optional>

#include "platform/waitshown.h"
#include "wizard/frmDiskSpaceCalc.h"

namespace corvane {

namespace {

// The running server's logs, with the edited log standing for its number.
class EditedLogServer : public ServerLogs {
  public:
    EditedLogServer(const ServerLogs* server, int16_t logNum, clsLog& log)
        : server_(server), logNum_(logNum), log_(log) {}
    int32_t GetLogCount() const override { return server_ != nullptr ? server_->GetLogCount() : 0; }
    // The edited log wins for its own number, even when the server also holds a log there. With
    // logNum 2, GetLog(2) gives the caller's log while 1 and 3 come from the server. Without a
    // server, other numbers give nullptr and the count is 0.
    clsLog* GetLog(int16_t n) const override {
        if (n == logNum_) {
            return &log_;
        }
        return server_ != nullptr ? server_->GetLog(n) : nullptr;
    }

  private:
    const ServerLogs* server_;
    int16_t logNum_;
    clsLog& log_;
};

}  // namespace

WizardService::WizardService(WizardServices services) : services_(std::move(services)) {}

WizardService::~WizardService() = default;

void WizardService::RunForNewInstallation(QWidget* owner) {
    frmWizard wizard(owner, services_);
    wizard.setSetupLogNumber(0);
    wizard.Load();
    wizard.exec();
}

bool WizardService::EditLog(QWidget* owner, int16_t logNum, clsLog& log) {
    // Declared before the wizard so that it is destroyed after it: the wizard's services hold a
    // plain pointer to this object.
    EditedLogServer server(services_.server, logNum, log);
    WizardServices services = services_;
    services.server = &server;
    frmWizard wizard(owner, services);
    wizard.setSetupLogNumber(logNum);
    wizard.LoadDetails(logNum, log);
    wizard.Load();
    wizard.exec();
    return wizard.Tag() != "CANCEL";
}

bool WizardService::EditLogModeless(QWidget* owner, int16_t logNum, clsLog& log) {
    std::optional<EditedLogServer> edited;
    WizardServices services = services_;
    if (services.server == nullptr) {
        // Without a server the finish would find no log to take the settings over, so `log` itself
        // stands in. The object lives in this function's frame, and the wizard is deleted before
        // it goes.
        edited.emplace(nullptr, logNum, log);
        services.server = &*edited;
    }
    // Owned by `owner`, which may take it along while the wait runs.
    QPointer<frmWizard> wizard = new frmWizard(owner, services);
    try {
        wizard->setSetupLogNumber(logNum);
        wizard->LoadDetails(logNum, log);
        wizard->Load();
    } catch (...) {
        delete wizard.data();
        throw;
    }
    wizard->setWindowModality(Qt::NonModal);
    wizard->show();
    platform::WaitWhileShown(wizard);
    // The pointer is null once the owner has destroyed the wizard, which gives false. The result
    // is tested as well as the tag, because a wait that merely ends leaves the tag without
    // "CANCEL".
    const bool finished =
        wizard && wizard->result() == QDialog::Accepted && wizard->Tag() != "CANCEL";
    delete wizard.data();
    return finished;
}

void WizardService::ShowDiskSpaceCalculator(QWidget* owner) {
    // Server and capacity query are handed over once, at the first showing; later showings reuse
    // the same window and model.
    if (!calculator_) {
        calculator_ = std::make_unique<frmDiskSpaceCalc>();
        calculator_->Model().setServer(services_.server);
        if (services_.capacity) {
            calculator_->Model().setCapacityQuery(services_.capacity);
        }
    }
    calculator_->Model().setRunFromWizard(false);
    calculator_->setWindowModality(Qt::ApplicationModal);
    if (owner != nullptr) {
        calculator_->move(owner->geometry().center() - calculator_->rect().center());
    }
    calculator_->exec();
}

}  // namespace corvane
