// Termination signals through a pipe to the main thread's event loop.
#include "platform/termsignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QThread>

namespace corvane::platform {

namespace {

int signalPipe[2] = {-1, -1};
bool requested = false;
// Set by the handler itself: a start-up that runs no event loop still sees the signal at once.
volatile sig_atomic_t signalled = 0;

// Only what is safe in a signal handler: a flag and one write to the pipe.
void OnSignal(int) {
    signalled = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

void DrainSignalPipe() {
    char bytes[16];
    while (signalPipe[0] >= 0 && ::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
}

}  // namespace

void QuitOnTerminationSignals() {
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    auto* notifier =
        new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        DrainSignalPipe();
        requested = true;
        // Not quit(): windows that refuse to close (the error window only hides) would stop it.
        // Only loops that run are ended: an exit with none running would end every later loop
        // at once; a program that runs none yet asks for the request before it enters its loop.
        if (QThread::currentThread()->loopLevel() > 0) {
            QCoreApplication::exit(0);
        }
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(sig, &action, nullptr);
    }
}

bool TerminationRequested() {
    return requested || signalled != 0;
}

int ExecUnlessTerminated(QDialog& dialog) {
    if (TerminationRequested()) {
        return QDialog::Rejected;
    }
    // The dialog's own loop asks before each wait: a request taken up by an earlier
    // processEvents() sent no exit to it, and one taken up in it has ended it already.
    const int outerLevel = QThread::currentThread()->loopLevel();
    const QMetaObject::Connection check = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &dialog,
        [&dialog, outerLevel] {
            if (TerminationRequested() && QThread::currentThread()->loopLevel() > outerLevel) {
                dialog.reject();
            }
        });
    const int result = dialog.exec();
    QObject::disconnect(check);
    return result;
}

void ForgetTerminationRequest() {
    // A signal not yet seen by the event loop would otherwise end a later loop.
    DrainSignalPipe();
    requested = false;
    signalled = 0;
}

}  // namespace corvane::platform
