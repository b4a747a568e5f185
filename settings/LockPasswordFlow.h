// The "Set Lock Password" flow of the options window: the change-password dialog, checked
// against the stored lock password, and the new password stored at once as its hash.
#pragma once

#include <QPointer>
#include <memory>

#include "settings/frmChangePassword.h"

class QWidget;

namespace corvane {

class LockPasswordFlow {
  public:
    explicit LockPasswordFlow(QWidget* optionsWindow) : owner_(optionsWindow) {}
    ~LockPasswordFlow() { *alive_ = false; }
    LockPasswordFlow(const LockPasswordFlow&) = delete;
    LockPasswordFlow& operator=(const LockPasswordFlow&) = delete;

    // Shows the dialog, not modal, over the options window and waits, yielding, until it is
    // hidden; an answer other than "*" becomes the lock password (empty: none). Only the answer
    // of the dialog this run showed is stored. False, doing nothing, while a run is open.
    bool Run();

    // True while the dialog of a run is open; the options window stays open meanwhile.
    bool IsRunning() const { return running_; }

    // The dialog of the open run (tests answer it); null when none.
    frmChangePassword* Dialog() const { return dialog_; }

  private:
    QPointer<QWidget> owner_;
    QPointer<frmChangePassword> dialog_;
    bool running_ = false;
    // Cleared when the flow is destroyed inside its own wait (its window went away).
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace corvane
