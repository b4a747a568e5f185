// The runtime's date-and-time pattern formatting (the letters of its Format function) on day
// serials.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::platform {

// Formats day `day` at `seconds` (whole seconds of that day, 0..86399) by `pattern`. The letters,
// case-insensitive: d dd (day), ddd dddd (weekday name), ddddd (short date), dddddd (long date),
// w (weekday, 1 = Sunday), ww (week of the year, week 1 holds 1 January, weeks begin on Sunday),
// m mm (month, or minute right after an hour or before a second), mmm mmmm (month name),
// q (quarter), y (day of the year), yy yyyy (year), h hh (hour), n nn (minute), s ss (second),
// ttttt (long time), c (short date, then long time; only the date at midnight, only the time on
// day 0), AM/PM am/pm A/P a/p AMPM (12-hour clock with that marker). "\" takes the next character
// literally and "..." a quoted text; every other character passes through unchanged. Names, the
// short and long date and the long time follow the program's locale. Result in Windows-1252.
std::string FormatDateTime(int32_t day, int32_t seconds, std::string_view pattern);

}  // namespace corvane::platform
