// Ignoring the file-size-limit signal.
#include "platform/filesizesignal.h"

#include <signal.h>

namespace corvane::platform {

void IgnoreFileSizeSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace corvane::platform
