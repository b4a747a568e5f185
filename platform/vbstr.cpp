// Text primitives on 8-bit system text.
#include "platform/vbstr.h"

namespace corvane {

namespace {
// Trims, case-maps, compares and formats text held as single bytes. Case conversion goes byte by
// byte through two mirrored mappings, so it keeps the length of a text and does not consult the
// process locale. Comparison folds both sides to upper case with the same mapping, and the
// two-sided trim is the one-sided trims in sequence.
unsigned char Upper(unsigned char c) {
    if (c >= 'a' && c <= 'z') {
        return static_cast<unsigned char>(c - 32);
    }
    // Accented letters lie 32 above their capitals. 0xF7 is the division sign, not a letter, and
    // 0xFF is left to the switch because its capital lies elsewhere.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
        return static_cast<unsigned char>(c - 32);
    }
    switch (c) {
        case 0x9A:
            return 0x8A;  // š
        case 0x9C:
            return 0x8C;  // œ
        case 0x9E:
            return 0x8E;  // ž
        case 0xFF:
            return 0x9F;  // ÿ
        default:
            return c;
    }
}

unsigned char Lower(unsigned char c) {
    if (c >= 'A' && c <= 'Z') {
        return static_cast<unsigned char>(c + 32);
    }
    // 0xD7 is the multiplication sign. 0xDF (ß) is outside the range, as it has no capital in this
    // code page.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return static_cast<unsigned char>(c + 32);
    }
    switch (c) {
        case 0x8A:
            return 0x9A;
        case 0x8C:
            return 0x9C;
        case 0x8E:
            return 0x9E;
        case 0x9F:
            return 0xFF;
        default:
            return c;
    }
}
}  // namespace

std::string LTrim(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string RTrim(std::string_view text) {
    const size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string Trim(std::string_view text) {
    return LTrim(RTrim(text));
}

std::string UCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(Upper(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string LCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(Lower(static_cast<unsigned char>(c)));
    }
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (Upper(static_cast<unsigned char>(a[i])) != Upper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::string Str(int64_t value) {
    return std::to_string(value);
}

std::string ZeroPad(int64_t value, int width) {
    // The sign is set aside so that the zeros go between it and the digits and do not count it:
    // -42 at width 5 gives "-00042". Longer numbers are not cut.
    const bool negative = value < 0;
    std::string digits = std::to_string(negative ? -value : value);
    if (static_cast<int>(digits.size()) < width) {
        digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    }
    return negative ? "-" + digits : digits;
}

}  // namespace corvane
