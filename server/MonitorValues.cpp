// The live monitor's volume curve and auto-scan interval.
#include "server/MonitorValues.h"

#include <algorithm>
#include <cmath>

#include "platform/vbval.h"

namespace corvane {

float MonitorVolumeOf(int32_t sliderValue) {
    if (sliderValue <= 0) {
        // The logarithm of 0 or less is of no use here, so such values take the loudest end.
        return 100.0f;
    }
    return static_cast<float>(100.0 - 100.0 * std::log(sliderValue) / std::log(100.0));
}

int32_t ListenIntervalMs(const std::string& text) {
    const double ms = std::nearbyint(Val(text) * 1000.0);
    if (!(ms > 0.0)) {
        return 0;
    }
    // Capped before the cast, as a double too large for int32_t must not be converted: "70" gives
    // 70000, kept to 65535.
    return static_cast<int32_t>(std::min(ms, 65535.0));
}

}  // namespace corvane
