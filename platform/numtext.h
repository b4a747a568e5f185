// The runtime's conversions between 32-bit floats and their decimal text in the program's locale.
#pragma once

#include <string>
#include <string_view>

namespace corvane::platform {

// Up to 7 significant digits, no trailing zeros, no group separators, the locale's decimal sign:
// 3600 gives "3600", 0.5 "0.5", 1e8 "1E+08".
std::string SingleToText(float value);

// The number in the text (blanks around it, the locale's decimal sign and group separators
// allowed). Not a number raises Type mismatch (13); beyond the float's range Overflow (6).
float TextToSingle(std::string_view text, const std::string& source);

}  // namespace corvane::platform
