// The main window's system lock: the lock command, the lock panel of the status bar, the
// automatic lock after a time without operator activity, and the unlock password.
#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <cmath>

#include "logengine/clsLog.h"
#include "platform/msgbox.h"
#include "platform/waitshown.h"
#include "server/frmHalvard.h"
#include "settings/SystemPasswords.h"
#include "settings/frmPassword.h"

namespace corvane {

namespace {

// Whole seconds from `from` to `to`, counted as clock-second boundaries crossed.
int64_t SecondsBetween(const platform::ClockReading& from, const platform::ClockReading& to) {
    const int64_t days = static_cast<int64_t>(to.day) - from.day;
    return days * 86400 + static_cast<int64_t>(std::floor(to.seconds)) -
           static_cast<int64_t>(std::floor(from.seconds));
}

}  // namespace

void frmHalvard::NoteOperatorActivity() {
    LastActivityTime = platform::Now();
}

void frmHalvard::EnableUnlockedEntries(bool enable) {
    for (QAction* entry :
         {mnuFileAddLog_, mnuFileRemoveLogs_, mnuFileViewRemote_, mnuFileDABLog_, mnuFileDirectory_,
          mnuExit_, mnuSettings_->menuAction(), mnuHelp_->menuAction()}) {
        entry->setEnabled(enable);
    }
}

void frmHalvard::ShowLockState(bool locked) {
    stbPanels_[0]->setText(locked ? QStringLiteral("System Locked")
                                  : QStringLiteral("System Unlocked"));
    const QStyle::StandardPixmap image =
        locked ? QStyle::SP_MessageBoxWarning : QStyle::SP_DialogApplyButton;
    stbLockPicture_->setPixmap(style()->standardIcon(image).pixmap(16, 16));
    stbLockPicture_->setToolTip(stbPanels_[0]->text());
}

bool frmHalvard::PasswordAllowsUnlock() {
    if (!HasLockPassword()) {
        return true;
    }
    // The dialog stays loaded (hidden) after a wrong password for the next attempt.
    if (password_.isNull()) {
        password_ = new frmPassword(this, this);
    }
    QPointer<frmPassword> dialog = password_;
    dialog->setTag({});
    dialog->show();
    platform::WaitWhileShown(dialog);
    if (dialog.isNull()) {
        return false;
    }
    if (dialog->Tag() != "OK") {
        delete dialog.data();
        return false;
    }
    const bool matches = CheckLockPassword(dialog->Input());
    if (!matches) {
        // The wrong text is not kept for the next attempt.
        if (auto* input = dialog->findChild<QLineEdit*>(QStringLiteral("txtInput"))) {
            input->clear();
        }
        MsgBox("Invalid password!", mb::Exclamation);
        return false;
    }
    delete dialog.data();
    return true;
}

void frmHalvard::mnuFileSysLock_Click() {
    if (SystemLocked) {
        if (!PasswordAllowsUnlock()) {
            return;
        }
        // The lock command may have run again inside the wait and unlocked already.
        if (!SystemLocked) {
            return;
        }
        EnableUnlockedEntries(true);
        ShowLockState(false);
        tmrAutolock.start();
        if (lockMonitor_) {
            chkMonitoring_->setCheckState(static_cast<Qt::CheckState>(savedMonitorCheck_));
            chkMonitoring_->setEnabled(gldMonitor_.WaveDeviceNumber() >= 1);
            RebuildMonitorPanel();
        }
    } else {
        EnableUnlockedEntries(false);
        ShowLockState(true);
        tmrAutolock.stop();
        if (lockMonitor_) {
            savedMonitorCheck_ = static_cast<int16_t>(chkMonitoring_->checkState());
            chkMonitoring_->setEnabled(false);
            RebuildMonitorPanel();
        }
    }
    for (int16_t n = 1; n <= GetLogCount(); ++n) {
        if (clsLog* log = GetLog(n)) {
            log->setLogLocked(!log->LogLocked());
        }
    }
    SystemLocked = !SystemLocked;
    mnuFileSysLock_->setText(SystemLocked ? QStringLiteral("Unlock &System")
                                          : QStringLiteral("Lock &System"));
}

void frmHalvard::stbInfoBar_PanelClick(int index) {
    if (index == 1) {
        mnuFileSysLock_Click();
    }
}

bool frmHalvard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == stbLockPicture_) {
            stbInfoBar_PanelClick(1);
            return true;
        }
        for (int i = 0; i < 4; ++i) {
            if (watched == stbPanels_[i]) {
                stbInfoBar_PanelClick(i + 1);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmHalvard::tmrAutolock_Timer() {
    // Computed wide, so that any period the setting can hold works.
    const int64_t idle = SecondsBetween(LastActivityTime, platform::Now());
    if (lockOutPeriod_ > 0 && idle > static_cast<int64_t>(lockOutPeriod_) * 60) {
        mnuFileSysLock_Click();
    }
}

}  // namespace corvane
