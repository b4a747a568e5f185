// One-way password hashes through the system's crypt library.
#include "common/PasswordHash.h"

#include <crypt.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/vberr.h"

namespace corvane {

namespace {

constexpr const char* kSource = "PasswordHash";
constexpr const char* kYescrypt = "$y$";

bool HoldsNul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

// The hash of `password` under `setting` (a salt, or a stored hash to check against); "" when
// the library refuses. Copies of the password are wiped before returning.
std::string Crypt(std::string_view password, const std::string& setting) {
    std::string phrase(password);
    auto data = std::make_unique<crypt_data>();  // zeroed, as a first call requires
    const char* out = crypt_r(phrase.c_str(), setting.c_str(), data.get());
    std::string hash = (out != nullptr && out[0] != '*') ? std::string(out) : std::string();
    explicit_bzero(phrase.data(), phrase.size());
    explicit_bzero(data.get(), sizeof(crypt_data));
    return hash;
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return diff == 0;
}

}  // namespace

std::string HashPassword(std::string_view password) {
    if (HoldsNul(password)) {
        RaiseError(vberr::InvalidProcedureCall, kSource, "A password may not hold a NUL character");
    }
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    errno = 0;
    if (crypt_gensalt_rn(kYescrypt, 0, nullptr, 0, setting, sizeof setting) == nullptr) {
        RaiseErrno(errno != 0 ? errno : EINVAL, kSource);
    }
    errno = 0;
    std::string hash = Crypt(password, setting);
    if (hash.empty()) {
        RaiseErrno(errno != 0 ? errno : EINVAL, kSource);
    }
    return hash;
}

bool VerifyPassword(std::string_view password, std::string_view storedHash) {
    if (storedHash.empty() || storedHash.front() != '$' || HoldsNul(storedHash) ||
        HoldsNul(password)) {
        return false;
    }
    const std::string stored(storedHash);
    const std::string computed = Crypt(password, stored);
    return !computed.empty() && ConstantTimeEquals(computed, stored);
}

}  // namespace corvane
