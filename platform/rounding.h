// The one halves-to-even rounding helper and the checked integer conversions built on it.
#pragma once

#include <cstdint>
#include <optional>

namespace corvane {

// Rounds to the nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double value);

// Rounds to `digits` decimals, halves to even, as the runtime's Round does.
double RoundHalfEven(double value, int digits);

// 16-bit and 32-bit conversions with halves to even; out of range raises Overflow (6).
int16_t CInt(double value);
int32_t CLng(double value);

// The same conversions for a value that may not fit: nothing when the rounded value is not finite
// or lies outside the type's range, so that a caller can treat it as absent.
std::optional<int16_t> FittingInt16(double value);
std::optional<int32_t> FittingInt32(double value);

}  // namespace corvane
