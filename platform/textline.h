// Texts that must stay on one line of a line-based file.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

// The text with CR, LF and every other control character (below 32, and 127) made a blank.
std::string ControlsToBlanks(std::string_view text);

}  // namespace corvane
