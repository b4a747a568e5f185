// The section reader and value rules of a log's settings files.
#include "logengine/LogIniValues.h"

#include "platform/linetext.h"
#include "platform/numtext.h"
#include "platform/profile.h"
#include "platform/rounding.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"
#include "platform/vbval.h"

namespace corvane {

namespace {
// Turns settings text into numbers and flags by two routes: the Leading functions take the number
// Val finds at the start of the text, while StrictInt16 needs the whole trimmed text to convert.
constexpr size_t kSectionBuffer = 30000;
}  // namespace

std::vector<std::string> ReadLogSection(const std::string& file, std::string_view section) {
    return platform::GetPrivateProfileSection(section, file, kSectionBuffer);
}

std::optional<int16_t> LeadingInt16(std::string_view text) {
    return FittingInt16(Val(text));
}

std::optional<int32_t> LeadingInt32(std::string_view text) {
    return FittingInt32(Val(text));
}

bool LeadingFlag(std::string_view text) {
    return Val(text) == 1.0;
}

std::optional<int16_t> StrictInt16(std::string_view text) {
    try {
        // A single holds every 16-bit whole number exactly, so going through it loses nothing in
        // range; "2.5" then rounds to the even 2.
        return FittingInt16(platform::TextToSingle(Trim(text), "CInt"));
    } catch (const VBError&) {
        return std::nullopt;  // not a number, or beyond the float's range
    }
}

const char* IniFlag(bool value) {
    return value ? "1" : "0";
}

std::string IniText(std::string_view text) {
    return ReplaceControlChars(text);
}

}  // namespace corvane
