// The lock password flow.
#include "settings/LockPasswordFlow.h"

#include <QWidget>

#include "platform/waitshown.h"
#include "settings/SystemPasswords.h"
#include "settings/frmChangePassword.h"

namespace corvane {

bool LockPasswordFlow::Run() {
    if (running_) {
        return false;
    }
    running_ = true;
    auto* dialog = new frmChangePassword(owner_);
    dialog_ = dialog;
    dialog->setOldPasswordCheck([](const std::string& old) { return CheckLockPassword(old); });
    // A dialog hidden without an answer of its own counts as cancelled.
    dialog->setTag("*");
    dialog->show();
    const std::shared_ptr<bool> alive = alive_;
    QPointer<frmChangePassword> shown(dialog);
    platform::WaitWhileShown(dialog);
    if (!*alive) {
        // The options window went away with its dialog: nothing was answered here.
        delete shown.data();
        return true;
    }
    if (!dialog_.isNull()) {
        if (dialog_->Tag() != "*") {
            StoreLockPassword(dialog_->Tag());
        }
        delete dialog_.data();
    }
    running_ = false;
    if (!owner_.isNull()) {
        owner_->activateWindow();
    }
    return true;
}

}  // namespace corvane
