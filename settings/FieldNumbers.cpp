// Whole numbers of text fields.
#include "settings/FieldNumbers.h"

#include <cmath>

#include "platform/rounding.h"
#include "platform/vbval.h"

namespace corvane {

bool WholeNumber16(double number, int16_t& value) {
    const double rounded = RoundHalfEven(number);
    // The range applies after rounding: 32767.4 becomes 32767 and fits, 32767.5 becomes 32768 and
    // is refused. Casting an out-of-range double would be undefined.
    if (!std::isfinite(rounded) || rounded < INT16_MIN || rounded > INT16_MAX) {
        return false;
    }
    value = static_cast<int16_t>(rounded);
    return true;
}

bool WholeNumber16(const std::string& text, int16_t& value) {
    return WholeNumber16(Val(text), value);
}

}  // namespace corvane
