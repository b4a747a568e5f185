// Termination signals through a pipe to the main thread's event loop.
#include "platform/termsignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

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

}  // namespace

void QuitOnTerminationSignals() {
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    auto* notifier =
        new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char bytes[16];
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        requested = true;
        // Not quit(): windows that refuse to close (the error window only hides) would stop it.
        QCoreApplication::exit(0);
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

void ForgetTerminationRequest() {
    requested = false;
    signalled = 0;
}

}  // namespace corvane::platform
