// Rich text for the rich-text box: RTF files converted to HTML by the unrtf program.
#pragma once

#include <string>
#include <string_view>

namespace corvane::platform {

// The converter, started by this path with an argument vector.
inline constexpr const char* kUnrtfProgram = "/usr/bin/unrtf";

// True when the bytes begin as a rich-text document does ("{\rtf").
bool LooksLikeRtf(std::string_view bytes);

// Converts the rich-text file to HTML (UTF-8) without its pictures. False when the converter is
// missing, fails, runs longer than 20 seconds or writes more than 64 MiB.
bool ConvertRtfToHtml(const std::string& path, std::string& html);

}  // namespace corvane::platform
