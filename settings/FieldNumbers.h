// The numbers the settings windows read from their text fields: the number at the start of the
// text, rounded halves to even into a 16-bit whole number where a setting holds one.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// False, leaving `value`, when the number does not fit 16 bits.
bool WholeNumber16(double number, int16_t& value);
bool WholeNumber16(const std::string& text, int16_t& value);

}  // namespace corvane
