// The installation's support settings, kept in "support.ini" in the settings folder (which
// should be readable by its owner only, since it holds the upload password):
//   [Upload] Server=http://host[:port]   the maker's support web server (none: no upload)
//            Account=, Password=         the file-transfer account (empty: anonymous logon)
//            FtpPort=21                  the file-transfer port
//   [Support] Email=                     the support desk's e-mail address, shown to the user
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

inline constexpr const char* kSupportSettingsFile = "support.ini";

// The file-transfer account and port.
struct UploadAccount {
    std::string name;
    std::string password;
    uint16_t port = 21;
};

// The address of the upload settings file on the support web server ("http://host[:port]" and
// "/support/supfloc.ini"); "" when no valid server is set.
std::string UploadSettingsAddress();

UploadAccount ReadUploadAccount();

// The support desk's e-mail address; "Vantrel Technical Support" when none is set.
std::string SupportDeskEmail();

}  // namespace corvane
