// The reversible scrambler for stored passwords that must be read back in clear.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Rearranges the bits of every 8-bit code by one fixed permutation that is its own inverse, so the
// same call scrambles and unscrambles. Without `keepCase` the text is upper-cased first. The
// permutation swaps bits 0 and 4 and bits 1 and 3 and keeps the top three bits, so each code stays
// in its block of 32: printable characters stay printable, control characters (NUL, CR, LF) come
// only from control characters, and a space only from a space. A scrambled password therefore
// survives ini and registry files. Stored values depend on it: it must never change.
std::string ScrambleText(std::string_view text, bool keepCase);

}  // namespace corvane
