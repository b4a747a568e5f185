// Halves-to-even rounding.
#include "platform/rounding.h"

#include <cmath>
#include <limits>

#include "platform/vberr.h"

namespace corvane {

// Works from the floor, so that one tie test serves both signs. The integer conversions and the
// decimal overload all end in this function. FittingRound adds the range check and reports a
// misfit as an empty optional, which CheckedRound turns into an Overflow error under the caller's
// name.
double RoundHalfEven(double value) {
    if (!std::isfinite(value)) {
        return value;
    }
    const double floorValue = std::floor(value);
    const double diff = value - floorValue;
    if (diff > 0.5) {
        return floorValue + 1.0;
    }
    if (diff < 0.5) {
        return floorValue;
    }
    // Exactly halfway: 2.5 has the even floor 2 and stays there, while -2.5 has the odd floor -3
    // and goes up to -2.
    return std::fmod(floorValue, 2.0) == 0.0 ? floorValue : floorValue + 1.0;
}

double RoundHalfEven(double value, int digits) {
    if (digits <= 0) {
        return RoundHalfEven(value);
    }
    const double scale = std::pow(10.0, digits);
    return RoundHalfEven(value * scale) / scale;
}

namespace {
template <typename T>
std::optional<T> FittingRound(double value) {
    const double rounded = RoundHalfEven(value);
    // Tested after rounding: as int16_t, 32767.4 becomes 32767 and fits, 32767.5 becomes 32768 and
    // does not.
    if (!std::isfinite(rounded) || rounded < std::numeric_limits<T>::min() ||
        rounded > std::numeric_limits<T>::max()) {
        return std::nullopt;
    }
    return static_cast<T>(rounded);
}

template <typename T>
T CheckedRound(double value, const char* source) {
    const std::optional<T> fitting = FittingRound<T>(value);
    if (!fitting) {
        RaiseError(vberr::Overflow, source);
    }
    return *fitting;
}
}  // namespace

int16_t CInt(double value) {
    return CheckedRound<int16_t>(value, "CInt");
}
int32_t CLng(double value) {
    return CheckedRound<int32_t>(value, "CLng");
}

std::optional<int16_t> FittingInt16(double value) {
    return FittingRound<int16_t>(value);
}
std::optional<int32_t> FittingInt32(double value) {
    return FittingRound<int32_t>(value);
}

}  // namespace corvane
