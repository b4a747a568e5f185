// The system's 8-bit code page (Windows-1252) and its conversion to Qt strings at the window edge.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace corvane {

// The Unicode code point of one Windows-1252 byte (undefined bytes map to themselves).
char32_t Cp1252ToUnicode(unsigned char byte);

// Converts 8-bit system text to a Qt string for display.
QString FromCp1252(std::string_view text);

// Converts a Qt string to 8-bit system text; characters the code page lacks become '?'.
std::string ToCp1252(const QString& text);

}  // namespace corvane
