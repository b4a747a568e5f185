// The installed host of the log classes.
#include "logengine/LogHost.h"

#include "platform/wave.h"

namespace corvane {

namespace {

// Hands out the installed host, or a shared processor host built on first use while the pointer is
// null, and gives default answers to two queries a host may override.
ProcessorLogHost& DefaultHost() {
    static ProcessorLogHost host;
    return host;
}

LogHost* installed = nullptr;

}  // namespace

int32_t LogHost::WaveInDevicesPresent() const {
    return platform::WaveDeviceCount(platform::WaveDirection::Input);
}

const clsLog* LogHost::RunningLogHoldingFolder(const clsLog& /*log*/) const {
    return nullptr;
}

void InstallLogHost(LogHost* host) {
    installed = host;
}

LogHost& CurrentLogHost() {
    return installed != nullptr ? *installed : DefaultHost();
}

}  // namespace corvane
