// The PCM names that the registry adds to the wave device lists ("WaveInDevices",
// "WaveOutDevices").
#pragma once

#include <string>
#include <vector>

#include "platform/wave.h"

namespace corvane::platform {

// The names in the multi-string value of the product key for this direction, in their order.
std::vector<std::string> RegisteredPcmNames(WaveDirection direction);

}  // namespace corvane::platform
