// The installation's support settings.
#include "support/SupportSettings.h"

#include "platform/profile.h"
#include "support/UploadSettings.h"

namespace corvane {

namespace {

// A setting that is absent comes back as "", so callers have just the empty case to test.
std::string Setting(const char* section, const char* key) {
    return platform::GetPrivateProfileString(section, key, "", kSupportSettingsFile);
}

}  // namespace

std::string UploadSettingsAddress() {
    const std::string server = Setting("Upload", "Server");
    if (!IsValidServerAddress(server)) {
        return {};
    }
    return server + "/support/supfloc.ini";
}

UploadAccount ReadUploadAccount() {
    UploadAccount account;
    account.name = Setting("Upload", "Account");
    account.password = Setting("Upload", "Password");
    const int32_t port =
        platform::GetPrivateProfileInt("Upload", "FtpPort", 21, kSupportSettingsFile);
    // The range is tested before the narrowing, which would otherwise wrap 65537 to port 1.
    account.port = port >= 1 && port <= 65535 ? static_cast<uint16_t>(port) : 21;
    return account;
}

std::string SupportDeskEmail() {
    const std::string email = Setting("Support", "Email");
    return email.empty() ? std::string("Vantrel Technical Support") : email;
}

}  // namespace corvane
