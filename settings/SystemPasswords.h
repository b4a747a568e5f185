// The lock password and the remote-access password of the server: kept in the registry only as
// salted one-way hashes, so that they can be checked but never read back; and the choice of the
// password that remote access uses.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Registry values under the product key (HKEY_LOCAL_MACHINE).
inline constexpr const char* kLockPassValue = "LockPass";
inline constexpr const char* kRemoteUseLockValue = "RemoteUseLock";
inline constexpr const char* kRemotePasswordValue = "RemotePassword";

// The choice that a missing RemoteUseLock stands for, on reading and on writing alike:
// remote access uses the lock password.
inline constexpr bool kRemoteUseLockDefault = true;

// The lock password does not depend on letter case: it is upper-cased before it is hashed and
// before it is checked. An empty password removes the value: the lock then needs no password.
// Returns false, with the stored value unchanged, when the hash could not be made.
bool StoreLockPassword(std::string_view password);
// True while a lock password is stored.
bool HasLockPassword();
// True when the text is the lock password (in any letter case); with no lock password stored,
// only the empty text is. A stored value that is not a hash of this system never matches.
bool CheckLockPassword(std::string_view text);

// The remote-access password keeps its letter case; otherwise as the lock password.
bool StoreRemotePassword(std::string_view password);
bool HasRemotePassword();
bool CheckRemotePassword(std::string_view text);

// Whether remote access uses the lock password (true) or its own password (false).
bool RemoteUseLock();
void SetRemoteUseLock(bool useLock);

}  // namespace corvane
