// One-line texts.
#include "platform/textline.h"

namespace corvane {

std::string ControlsToBlanks(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Where plain char is signed, byte 0xE9 would be -23, below 0x20, and wrongly become a
        // blank.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            c = ' ';
        }
    }
    return out;
}

}  // namespace corvane
