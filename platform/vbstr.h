// Text primitives of the runtime on 8-bit system text: trimming, case, comparison, numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// Trim removes spaces only (not tabs), as the runtime's Trim does.
std::string Trim(std::string_view text);
std::string LTrim(std::string_view text);
std::string RTrim(std::string_view text);

// Case mapping of Windows-1252 letters (ASCII and the accented letters of the code page).
std::string UCase(std::string_view text);
std::string LCase(std::string_view text);

// Case-insensitive equality under the same mapping.
bool EqualsNoCase(std::string_view a, std::string_view b);

// Decimal text of a whole number.
std::string Str(int64_t value);

// The number padded with leading zeros to `width` digits (the "00000" pattern).
std::string ZeroPad(int64_t value, int width);

}  // namespace corvane
