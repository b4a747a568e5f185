// The live monitor's small rules: the volume curve of its slider and the auto-scan interval.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// The playback volume for a slider value of 0 to 100: 100 at 0 and 1, 50 at 10, 0 at 100.
float MonitorVolumeOf(int32_t sliderValue);

// The auto-scan interval in milliseconds of a listen time in seconds (not a number: 0), kept to
// the timer's range of 0 to 65535.
int32_t ListenIntervalMs(const std::string& text);

}  // namespace corvane
