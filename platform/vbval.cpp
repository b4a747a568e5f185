// The runtime's Val.
#include "platform/vbval.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace corvane {

namespace {

// Reads the number at the start of a text and ignores what follows it. Skipped characters are
// removed first, so digits they separate join up. A radix prefix then takes a whole-number path,
// while anything else is copied piece by piece into a plain decimal text, which from_chars
// converts.
bool IsSkipped(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Returns -1 both for a character that is no digit and for a digit too large for the radix, such
// as '9' in octal.
int DigitValue(char c, int radix) {
    int v = -1;
    if (IsDigit(c)) {
        v = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        v = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        v = c - 'A' + 10;
    }
    return v < radix ? v : -1;
}

double RadixValue(const std::string& digits, size_t pos, int radix) {
    uint64_t value = 0;
    size_t count = 0;
    for (; pos < digits.size(); ++pos) {
        const int d = DigitValue(digits[pos], radix);
        if (d < 0) {
            break;
        }
        // The mask keeps the low 32 bits, so of a long hexadecimal text the last eight digits
        // count.
        value = (value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d)) & 0xFFFFFFFFu;
        ++count;
    }
    // The number of digits matters as well as the value: "&HFFFF" is taken as 16-bit and gives -1,
    // but "&H0FFFF" has five digits and gives 65535. Octal may use six digits here, since 177777
    // is the largest 16-bit value.
    if (value <= 0xFFFF && count <= 4 + (radix == 8 ? 2 : 0)) {
        return static_cast<int16_t>(value);
    }
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

}  // namespace

double Val(std::string_view text) {
    std::string s;
    for (char c : text) {
        if (!IsSkipped(c)) {
            s.push_back(c);
        }
    }
    if (s.size() >= 2 && s[0] == '&') {
        if (s[1] == 'H' || s[1] == 'h') {
            return RadixValue(s, 2, 16);
        }
        if (s[1] == 'O' || s[1] == 'o') {
            return RadixValue(s, 2, 8);
        }
    }
    // The longest prefix that has the form [sign] digits [. digits] [E|D [sign] digits].
    std::string number;
    size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        number.push_back(s[i++]);
    }
    bool anyDigit = false;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
        number.push_back(s[i]);
        anyDigit = true;
    }
    if (i < s.size() && s[i] == '.') {
        number.push_back(s[i++]);
        for (; i < s.size() && IsDigit(s[i]); ++i) {
            number.push_back(s[i]);
            anyDigit = true;
        }
    }
    // A lone sign or "." is no number, while "5." and ".5" both are.
    if (!anyDigit) {
        return 0.0;
    }
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < s.size() && (s[j] == '-' || s[j] == '+')) {
            exponent.push_back(s[j++]);
        }
        const size_t firstDigit = j;
        for (; j < s.size() && IsDigit(s[j]); ++j) {
            exponent.push_back(s[j]);
        }
        // The exponent counts only when a digit follows: "12E+" gives 12. A D is rewritten as "e",
        // so "1.5D3" gives 1500.
        if (j > firstDigit) {
            number += exponent;
        }
    }
    // from_chars reads the "." whatever the process's locale is; it takes no "+" sign.
    const char* first = number.data() + (number[0] == '+' ? 1 : 0);
    double value = 0.0;
    const auto result = std::from_chars(first, number.data() + number.size(), value);
    // Out of range, from_chars leaves the value unset, so the text decides: "1E-400" gives 0 and
    // "-1E400" gives negative infinity.
    if (result.ec == std::errc::result_out_of_range) {
        if (number.find("e-") != std::string::npos) {
            return 0.0;
        }
        return number[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    }
    return value;
}

}  // namespace corvane
