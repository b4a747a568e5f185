// The support contact details in the registry.
#include "support/SupportContactDetails.h"

#include "common/RegistryHelpers.h"
#include "support/UploadSettings.h"

namespace corvane {

// Reads the support contact values from the registry afresh on each call, with the marker as
// default, and judges whether enough of them are set and whether an e-mail address has the usual
// form.
bool ContactValueNotSet(const char* valueName) {
    return GetRegString(platform::HKEY_LOCAL_MACHINE, kSupportRegKey, valueName, kNotSetMarker) ==
           kNotSetMarker;
}

bool ContactInfoIncomplete() {
    return (ContactValueNotSet("Fullname") && ContactValueNotSet("Company")) ||
           (ContactValueNotSet("Email") && ContactValueNotSet("Address"));
}

bool IsValidEmailAddress(const std::string& address) {
    const size_t at = address.find('@');
    if (at == 0 || at == std::string::npos || address.find('@', at + 1) != std::string::npos) {
        return false;
    }
    for (char c : address.substr(0, at)) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) {
            return false;
        }
    }
    const std::string host = address.substr(at + 1);
    // The dot is tested apart from the host name, so "user@localhost" is refused.
    return host.find('.') != std::string::npos && IsValidHostName(host);
}

}  // namespace corvane
