// The runtime's Val: the number at the start of a text.
#pragma once

#include <string_view>

namespace corvane {

// Blanks, tabs and line feeds are skipped anywhere; then an optional sign, digits, a "." and
// digits, and an exponent (E or D) are read as far as they go; "&H" and "&O" read hexadecimal and
// octal whole numbers (up to four digits as 16-bit, more as 32-bit values). No number gives 0.
double Val(std::string_view text);

}  // namespace corvane
