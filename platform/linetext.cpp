// Control characters to spaces.
#include "platform/linetext.h"

namespace corvane {

// Works on a copy of equal length; the unsigned cast keeps bytes above 127 from testing as below
// 32.
std::string ReplaceControlChars(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) {
            c = ' ';
        }
    }
    return out;
}

}  // namespace corvane
