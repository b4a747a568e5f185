// The password scrambler.
#include "common/PasswordScrambler.h"

#include "platform/vbstr.h"

namespace corvane {

namespace {

// 'A' (0x41) keeps bit 6 and moves bit 0 to bit 4, which gives 'P' (0x50); 'P' put through the
// same steps gives 'A' again.
unsigned char ScrambleCode(unsigned char c) {
    constexpr unsigned char kKept = 0xE4;  // bits 7, 6, 5 and 2
    return static_cast<unsigned char>((c & kKept) | ((c & 0x01) << 4) | ((c & 0x10) >> 4) |
                                      ((c & 0x02) << 2) | ((c & 0x08) >> 2));
}

}  // namespace

std::string ScrambleText(std::string_view text, bool keepCase) {
    // The case is folded before the bits move, so unscrambling cannot bring it back.
    std::string out = keepCase ? std::string(text) : UCase(text);
    for (char& c : out) {
        c = static_cast<char>(ScrambleCode(static_cast<unsigned char>(c)));
    }
    return out;
}

}  // namespace corvane
