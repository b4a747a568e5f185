// The support contact details in the registry: where they are kept and whether enough are set.
#pragma once

#include <array>
#include <string>

namespace corvane {

// HKEY_LOCAL_MACHINE key of the contact details.
inline constexpr const char* kSupportRegKey = "SOFTWARE\\Vantrel\\Support";

// The values, in the order name, company, address, e-mail, telephone.
inline constexpr std::array<const char*, 5> kContactValueNames = {"Fullname", "Company", "Address",
                                                                  "Email", "Telephone"};

// The default that tells a value that is not set from one that is empty; a value equal to it
// counts as not set.
inline constexpr const char* kNotSetMarker = "ZZFlibble";

// True when the contact value is not set.
bool ContactValueNotSet(const char* valueName);

// True when neither name nor company is set, or neither e-mail nor address (the telephone never
// counts); read from the registry.
bool ContactInfoIncomplete();

// True for an e-mail address of the usual form: one "@" with text before it and a host name of
// two or more labels after it, no blanks or control characters.
bool IsValidEmailAddress(const std::string& address);

}  // namespace corvane
