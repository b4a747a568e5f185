// Dates as text in the user's locale.
#pragma once

#include <cstdint>
#include <string>

namespace corvane::platform {

// The day serial's date in the locale's short-date format (QLocale's default locale), as 8-bit
// system text.
std::string ShortDateText(int32_t daySerial);

}  // namespace corvane::platform
