// One-way password hashes (salted yescrypt) for the passwords that are only ever compared.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

// A new salted yescrypt hash of the password ("$y$…"), safe to store. A password holding a NUL
// raises Invalid procedure call (5); a failure of the system's hashing raises the runtime error
// of its cause. The password never appears in an error.
std::string HashPassword(std::string_view password);

// True when the password matches the stored hash. The hashes are compared in constant time; an
// empty or malformed hash, or a password holding a NUL, never matches.
bool VerifyPassword(std::string_view password, std::string_view storedHash);

}  // namespace corvane
