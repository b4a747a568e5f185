// Lock and remote-access passwords stored as one-way hashes.
#include "settings/SystemPasswords.h"

#include "common/PasswordHash.h"
#include "common/RegistryHelpers.h"
#include "common/TraceLog.h"
#include "platform/registry.h"
#include "platform/vbstr.h"

namespace corvane {

namespace {

constexpr uint32_t kRoot = platform::HKEY_LOCAL_MACHINE;

// A missing value reads as "", the same as an empty one; the callers take both to mean that no
// password is set.
std::string StoredHash(const char* valueName) {
    return GetRegString(kRoot, kProductRegKey, valueName, "");
}

// The hash is made before the registry is touched, so a failure returns while the old value still
// stands.
bool StoreHash(const char* valueName, std::string_view password) {
    std::string stored;
    // An empty password is not hashed: its stored form must stay "", which HasLockPassword,
    // HasRemotePassword and CheckHash read as no password.
    if (!password.empty()) {
        try {
            stored = HashPassword(password);
        } catch (const std::exception&) {
            // The error never carries the password; only the value's name is traced.
            TraceLog(std::string("Could not hash the password for ") + valueName, 5);
            return false;
        }
    }
    SaveRegString(kRoot, kProductRegKey, valueName, stored, "");
    return true;
}

bool CheckHash(const char* valueName, std::string_view text) {
    const std::string stored = StoredHash(valueName);
    // With nothing stored there is no hash to verify against, so the answer is settled here.
    if (stored.empty()) {
        return text.empty();
    }
    return VerifyPassword(text, stored);
}

}  // namespace

bool StoreLockPassword(std::string_view password) {
    // Must fold case exactly as CheckLockPassword does: "Ab1" is hashed as "AB1", and a check that
    // folded differently would no longer match the passwords already stored.
    return StoreHash(kLockPassValue, UCase(password));
}

bool HasLockPassword() {
    return !StoredHash(kLockPassValue).empty();
}

bool CheckLockPassword(std::string_view text) {
    return CheckHash(kLockPassValue, UCase(text));
}

// Passed on as typed, so "Ab1" and "ab1" are different passwords here.
bool StoreRemotePassword(std::string_view password) {
    return StoreHash(kRemotePasswordValue, password);
}

bool HasRemotePassword() {
    return !StoredHash(kRemotePasswordValue).empty();
}

bool CheckRemotePassword(std::string_view text) {
    return CheckHash(kRemotePasswordValue, text);
}

// Any non-zero number counts as true, not just the 1 that SetRemoteUseLock writes.
bool RemoteUseLock() {
    return GetRegDWord(kRoot, kProductRegKey, kRemoteUseLockValue, kRemoteUseLockDefault ? 1 : 0) !=
           0;
}

void SetRemoteUseLock(bool useLock) {
    SaveRegDWord(kRoot, kProductRegKey, kRemoteUseLockValue, useLock ? 1 : 0,
                 kRemoteUseLockDefault ? 1 : 0);
}

}  // namespace corvane
