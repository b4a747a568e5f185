// The installed host of the log classes.
#include "logengine/LogHost.h"

namespace corvane {

namespace {

ProcessorLogHost& DefaultHost() {
    static ProcessorLogHost host;
    return host;
}

LogHost* installed = nullptr;

}  // namespace

int32_t LogHost::WaveInDevicesPresent() const {
    return 0;
}

void InstallLogHost(LogHost* host) {
    installed = host;
}

LogHost& CurrentLogHost() {
    return installed != nullptr ? *installed : DefaultHost();
}

}  // namespace corvane
