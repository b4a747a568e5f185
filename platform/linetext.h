// Texts from peers or files made safe for line-based files and windows.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

// The text with CR, LF and every other control character (bytes 0-31 and 127) replaced by a space.
std::string ReplaceControlChars(std::string_view text);

}  // namespace corvane
