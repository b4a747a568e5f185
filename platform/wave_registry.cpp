// The registry values that list extra PCM names for the wave device lists.
#include "platform/wave_registry.h"

namespace corvane::platform {

std::vector<std::string> RegisteredPcmNames(WaveDirection /*direction*/) {
    // Wired to the registry store once it exists.
    return {};
}

}  // namespace corvane::platform
