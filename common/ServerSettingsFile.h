// The name of the server settings file; a bare name, so that it lies in the settings folder.
#pragma once

namespace corvane {

inline constexpr const char* kServerSettingsFile = "halvard.ini";

// The minute past the hour of the log processor's pass while [General] PurgelStart is missing.
inline constexpr int kDefaultPurgelStart = 0;

}  // namespace corvane
