// The name of the server settings file; a bare name, so that it lies in the settings folder.
#pragma once

namespace corvane {

inline constexpr const char* kServerSettingsFile = "halvard.ini";

}  // namespace corvane
