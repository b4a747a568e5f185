// The section reader and the value rules shared by the readers and writers of a log's settings
// files (Corvane.ini, Hardware.ini).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The entries "KEY=value" of one section, read at once as a 30000-character section buffer
// holds them; empty when the file or section is missing or the section is empty.
std::vector<std::string> ReadLogSection(const std::string& file, std::string_view section);

// The leading number of a text (0 when there is none), rounded halves to even into 16 or 32 bits;
// nothing when the result does not fit.
std::optional<int16_t> LeadingInt16(std::string_view text);
std::optional<int32_t> LeadingInt32(std::string_view text);
// True exactly when the leading number is 1 ("1", "1.0", "1abc").
bool LeadingFlag(std::string_view text);
// The whole text, blanks around it ignored, as a 16-bit number; nothing when it is not a number
// or does not fit.
std::optional<int16_t> StrictInt16(std::string_view text);

// "1" or "0".
const char* IniFlag(bool value);
// A value as one ini line holds it: control characters (CR and LF among them) become blanks.
std::string IniText(std::string_view text);

}  // namespace corvane
