// The section reader and value rules of a log's settings files.
#include "logengine/LogIniValues.h"

#include "platform/linetext.h"
#include "platform/numtext.h"
#include "platform/profile.h"
#include "platform/rounding.h"
#include "platform/vbstr.h"
#include "platform/vbval.h"

namespace corvane {

namespace {
constexpr size_t kSectionBuffer = 30000;
}  // namespace

std::vector<std::string> ReadLogSection(const std::string& file, std::string_view section) {
    return platform::GetPrivateProfileSection(section, file, kSectionBuffer);
}

int16_t LeadingInt16(std::string_view text) {
    return CInt(Val(text));
}

int32_t LeadingInt32(std::string_view text) {
    return CLng(Val(text));
}

bool LeadingFlag(std::string_view text) {
    return Val(text) == 1.0;
}

int16_t StrictInt16(std::string_view text) {
    return CInt(platform::TextToSingle(Trim(text), "CInt"));
}

const char* IniFlag(bool value) {
    return value ? "1" : "0";
}

std::string IniText(std::string_view text) {
    return ReplaceControlChars(text);
}

}  // namespace corvane
