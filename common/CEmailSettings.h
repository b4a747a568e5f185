// The e-mail alert settings of the server, read from and written to the registry at each access.
#pragma once

#include <string>

#include "common/RegistryHelpers.h"

namespace corvane {

class CEmailSettings {
  public:
    // The key below HKEY_LOCAL_MACHINE that holds the settings. Writing it only stores the text.
    const std::string& RegKey() const { return regKey_; }
    void setRegKey(const std::string& key) { regKey_ = key; }

    // "EmailEnabled": true only when it holds exactly 1; true stores 1, false deletes the value.
    bool Enabled() const;
    void setEnabled(bool enabled);

    // Texts as typed; an empty text deletes its value.
    std::string ToAddress() const;  // "EmailAddress"
    void setToAddress(const std::string& address);
    std::string FromAddress() const;  // "FromAddress"
    void setFromAddress(const std::string& address);
    std::string Server() const;  // "EmailServer"
    void setServer(const std::string& server);
    std::string UserName() const;  // "EmailUsername"
    void setUserName(const std::string& name);

    // "EmailPassword" holds the password scrambled with its case kept; reading gives it as typed.
    std::string password() const;
    void setPassword(const std::string& password);

  private:
    std::string Text(const char* valueName) const;
    void setText(const char* valueName, const std::string& text);

    std::string regKey_ = std::string(kProductRegKey) + "\\EmailAlertSettings";
};

}  // namespace corvane
