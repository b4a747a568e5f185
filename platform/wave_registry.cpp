// The registry values that list extra PCM names for the wave device lists.
#include "platform/wave_registry.h"

#include "common/RegistryHelpers.h"  // the product key (a constant only: no link to common)
#include "platform/registry.h"

namespace corvane::platform {

std::vector<std::string> RegisteredPcmNames(WaveDirection direction) {
    const char* name = direction == WaveDirection::Input ? "WaveInDevices" : "WaveOutDevices";
    RegKey key;
    RegValue value;
    if (RegOpenKey(HKEY_LOCAL_MACHINE, kProductRegKey, key) != ERROR_SUCCESS ||
        RegQueryValue(key, name, value) != ERROR_SUCCESS || value.type != REG_MULTI_SZ) {
        return {};
    }
    // NUL-separated names; empty ones (the closing NULs among them) name no device.
    std::vector<std::string> names;
    size_t from = 0;
    while (from < value.data.size()) {
        size_t end = value.data.find('\0', from);
        if (end == std::string::npos) {
            end = value.data.size();
        }
        if (end > from) {
            names.push_back(value.data.substr(from, end - from));
        }
        from = end + 1;
    }
    return names;
}

}  // namespace corvane::platform
