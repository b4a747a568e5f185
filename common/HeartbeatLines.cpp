// The process's installed heartbeat lines.
#include "common/HeartbeatLines.h"

namespace corvane {

namespace {
// Holds the process's single HeartbeatLines pointer, which SetHeartbeatLines replaces; while it is
// null, InstalledHeartbeatLines hands out one shared no-op object.
HeartbeatLines*& Installed() {
    static HeartbeatLines* lines = nullptr;
    return lines;
}
}  // namespace

void SetHeartbeatLines(HeartbeatLines* lines) {
    Installed() = lines;
}

HeartbeatLines& InstalledHeartbeatLines() {
    static HeartbeatLines none;
    HeartbeatLines* lines = Installed();
    return lines != nullptr ? *lines : none;
}

}  // namespace corvane
