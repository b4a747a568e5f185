// Drives the next modal dialog a test opens, so that no test waits on an unanswered dialog.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

namespace corvane::test {

// Runs `drive` on the next modal dialog once it is open (looking again on every pass of the
// event loop, a bounded number of times), then rejects the dialog if the driver left it open.
inline void WhenModalOpens(std::function<void(QDialog*)> drive, int triesLeft = 10000) {
    QTimer::singleShot(0, [drive = std::move(drive), triesLeft]() mutable {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) {
            if (triesLeft > 0) {
                WhenModalOpens(std::move(drive), triesLeft - 1);
            } else {
                ADD_FAILURE() << "no modal dialog opened";
            }
            return;
        }
        drive(dialog);
        if (dialog->isVisible()) {
            dialog->reject();
        }
    });
}

}  // namespace corvane::test
