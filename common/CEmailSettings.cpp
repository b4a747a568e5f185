// The e-mail alert settings in the registry.
#include "common/CEmailSettings.h"

#include "common/PasswordScrambler.h"

namespace corvane {

namespace {
// Maps each alert setting to a named registry value under regKey_. The text properties go through
// Text and setText, the on/off flag uses the DWORD helpers, and the password adds a scrambling
// step to the text path. Nothing is cached, so changing regKey_ redirects later reads and writes
// without moving values already stored.
constexpr uint32_t kRoot = platform::HKEY_LOCAL_MACHINE;
}

std::string CEmailSettings::Text(const char* valueName) const {
    return GetRegString(kRoot, regKey_, valueName, "");
}

void CEmailSettings::setText(const char* valueName, const std::string& text) {
    SaveRegString(kRoot, regKey_, valueName, text, "");
}

bool CEmailSettings::Enabled() const {
    // The default 0 makes an absent value read as off, which is why setEnabled(false) can delete
    // it.
    return GetRegDWord(kRoot, regKey_, "EmailEnabled", 0) == 1;
}

void CEmailSettings::setEnabled(bool enabled) {
    SaveRegDWord(kRoot, regKey_, "EmailEnabled", enabled ? 1 : 0, 0);
}

std::string CEmailSettings::ToAddress() const {
    return Text("EmailAddress");
}
void CEmailSettings::setToAddress(const std::string& address) {
    setText("EmailAddress", address);
}
std::string CEmailSettings::FromAddress() const {
    return Text("FromAddress");
}
void CEmailSettings::setFromAddress(const std::string& address) {
    setText("FromAddress", address);
}
std::string CEmailSettings::Server() const {
    return Text("EmailServer");
}
void CEmailSettings::setServer(const std::string& server) {
    setText("EmailServer", server);
}
std::string CEmailSettings::UserName() const {
    return Text("EmailUsername");
}
void CEmailSettings::setUserName(const std::string& name) {
    setText("EmailUsername", name);
}

std::string CEmailSettings::password() const {
    // Scrambling is its own inverse: setPassword makes the same call, so the flag must stay the
    // same in both.
    return ScrambleText(Text("EmailPassword"), true);
}

void CEmailSettings::setPassword(const std::string& password) {
    setText("EmailPassword", ScrambleText(password, true));
}

}  // namespace corvane
