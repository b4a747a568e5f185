// Text, number and network-name helpers.
#include "common/TextHelpers.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "common/TraceLog.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"

namespace corvane {

// Checks and converts short texts, limits numbers and asks the system for host names. InClass
// alone defines the character classes, and ValidateCharacters, AllDigits, FilterCharacters and
// FilterKeyPress decide through it, so a change there reaches them together. The base conversions
// and StringToByteArray raise an error on input they can't take, while the host name functions
// answer a failure with an empty text. No function keeps state between calls, but the reverse
// look-up starts a thread that can outlive its call.
bool CheckInternetExplorerVersion(bool /*showMessage*/) {
    return true;
}

namespace {
// The classes are plain ASCII ranges, so bytes of 128 and above, such as accented letters, fail
// modes 1 to 5. Modes 4 and 5 take the space character only, not tabs or line breaks.
bool InClass(unsigned char c, int32_t mode) {
    const bool digit = c >= '0' && c <= '9';
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool space = c == ' ';
    switch (mode) {
        case 1:
            return digit;
        case 2:
            return digit || letter;
        case 3:
            return letter;
        case 4:
            return digit || letter || space;
        case 5:
            return digit || space;
        default:
            return true;
    }
}
}  // namespace

// An empty text passes in every mode, because there is no character to fail; AllDigits adds its
// own test for that.
bool ValidateCharacters(std::string_view text, int32_t mode) {
    return std::all_of(text.begin(), text.end(),
                       [mode](char c) { return InClass(static_cast<unsigned char>(c), mode); });
}

bool AllDigits(std::string_view text) {
    return !text.empty() && ValidateCharacters(text, 1);
}

std::string FilterCharacters(std::string_view text, int32_t mode) {
    std::string out;
    for (char c : text) {
        if (InClass(static_cast<unsigned char>(c), mode)) {
            out.push_back(c);
        }
    }
    return out;
}

int32_t FilterKeyPress(int32_t keyCode, int32_t mode) {
    switch (keyCode) {
        // These codes pass whatever the mode, so an accepted key can still lead to a text that
        // ValidateCharacters refuses: 46 is returned in mode 1, yet "1.5" is not all digits.
        case 46:
        case 8:
        case 9:
        case 27:
        case 13:
            return keyCode;
        default:
            break;
    }
    // Must come before the cast to one byte: 304 would wrap to 48 and pass as the digit 0.
    if (keyCode < 0 || keyCode > 255) {
        return 0;
    }
    return InClass(static_cast<unsigned char>(keyCode), mode) ? keyCode : 0;
}

// "File:ABC" with the prefix "FILE:" gives "abc". A text equal to the prefix also gives "", so the
// result can't tell that case from a missing prefix.
std::string StripPrefixText(std::string_view text, std::string_view prefix) {
    const std::string lowerText = LCase(text);
    const std::string lowerPrefix = LCase(prefix);
    if (lowerText.compare(0, lowerPrefix.size(), lowerPrefix) == 0 &&
        lowerText.size() >= lowerPrefix.size()) {
        return lowerText.substr(lowerPrefix.size());
    }
    return {};
}

std::string TrimAtNull(std::string_view text) {
    const size_t nul = text.find('\0');
    return std::string(nul == std::string_view::npos ? text : text.substr(0, nul));
}

int32_t MinLong(int32_t a, int32_t b) {
    return a < b ? a : b;
}
int32_t MaxLong(int32_t a, int32_t b) {
    return a > b ? a : b;
}
// If either value is NaN the comparison is false and a is returned, so the order of the arguments
// matters then.
double MinDouble(double a, double b) {
    return b < a ? b : a;
}
// The upper limit is applied last and wins when the limits are crossed: value 5 with low 10 and
// high 3 gives 3.
int32_t ClampLong(int32_t value, int32_t low, int32_t high) {
    return MinLong(MaxLong(value, low), high);
}

std::string ConvertToBase(int32_t number, int32_t base) {
    if (base < 2 || base > 36) {
        RaiseError(vbObjectError + 1024, "Number Base Conversion",
                   "Bases must be between 2 and 36");
    }
    // 64 bits, so that the most negative 32-bit number can be made positive.
    int64_t value = number;
    const bool negative = value < 0;
    if (negative) {
        value = -value;
    }
    std::string digits;
    // The loop runs at least once, so that 0 gives "0" and not an empty text.
    do {
        const int64_t digit = value % base;
        // Digits come out lowest first and so go in at the front. 55 + 10 is 'A': 255 in base 16
        // yields 15 twice, hence "FF".
        digits.insert(digits.begin(), static_cast<char>(digit < 10 ? '0' + digit : 55 + digit));
        value /= base;
    } while (value != 0);
    return negative ? "-" + digits : digits;
}

// A minus sign is not a digit, so the negative texts ConvertToBase writes raise the invalid digit
// error here. An empty text gives 0.
int32_t ConvertFromBase(std::string_view digits, int32_t base) {
    if (base < 2 || base > 36) {
        RaiseError(vbObjectError + 1024, "Number Base Conversion",
                   "Bases must be between 2 and 36");
    }
    const std::string upper = UCase(digits);
    int64_t value = 0;
    for (char c : upper) {
        int32_t digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'A' && c <= 'Z') {
            digit = c - 55;
        }
        if (digit < 0 || digit >= base) {
            RaiseError(vberr::InvalidProcedureCall, "Number Base Conversion",
                       "Invalid digit for base " + std::to_string(base) + " in \"" + upper + "\"");
        }
        value = value * base + digit;
        // Testing after each digit keeps the 64-bit value far from its own limit however long the
        // text is. In base 16 "7FFFFFFF" passes and "80000000" raises at its last digit.
        if (value > INT32_MAX) {
            RaiseError(vberr::Overflow, "Number Base Conversion");
        }
    }
    return static_cast<int32_t>(value);
}

void StringToByteArray(std::span<uint8_t> out, std::string_view text) {
    if (out.size() < text.size() + 1) {
        RaiseError(vberr::SubscriptOutOfRange, "StringToByteArray");
    }
    std::copy(text.begin(), text.end(), out.begin());
    out[text.size()] = 0;
}

std::string ByteArrayToHex(std::span<const uint8_t> bytes, std::string_view separator) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) {
            out += separator;
        }
        out.push_back(kHex[bytes[i] >> 4]);
        out.push_back(kHex[bytes[i] & 0x0F]);
    }
    return out;
}

std::string GetLocalComputerName() {
    char buf[256] = {};
    // The length leaves out the last byte of the zeroed buffer, so a name cut short is still
    // terminated.
    if (::gethostname(buf, sizeof buf - 1) != 0) {
        return {};
    }
    std::string name(buf);
    name = name.substr(0, name.find('.'));
    if (name.size() > 15) {
        name.resize(15);
    }
    return UCase(name);
}

bool SocketsInitialize() {
    return true;
}
void SocketsCleanup() {}

std::string GetHostNameFromIP(const std::string& address) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
        TraceLog("GetHostNameFromIP: invalid IP \"" + address + "\"", 5);
        return {};
    }
    // The look-up runs on a thread of its own, so that a slow resolver never holds the caller
    // longer than the time limit; a late answer is dropped.
    auto result = std::make_shared<std::promise<std::string>>();
    std::future<std::string> answer = result->get_future();
    std::thread([sa, result] {
        char host[NI_MAXHOST] = {};
        // NI_NAMEREQD makes an address without a name fail; otherwise the numeric address would
        // come back as if it were a name.
        const int rc = ::getnameinfo(reinterpret_cast<const sockaddr*>(&sa), sizeof sa, host,
                                     sizeof host, nullptr, 0, NI_NAMEREQD);
        result->set_value(rc == 0 ? std::string(host) : std::string());
    }).detach();
    if (answer.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
        TraceLog("GetHostNameFromIP: look-up of " + address + " timed out", 5);
        return {};
    }
    std::string name = answer.get();
    if (name.empty()) {
        TraceLog("GetHostNameFromIP: look-up of " + address + " failed", 5);
    }
    return name;
}

}  // namespace corvane
