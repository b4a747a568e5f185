// The upload settings file and the checks of its fields.
#include "support/UploadSettings.h"

#include <cmath>
#include <limits>

#include "platform/rounding.h"
#include "platform/vbval.h"

namespace corvane {

// The keys carry their "=", so the value starts right after the match. In "MaxFileSize=500"
// followed by CR LF, the match is at 0, the value starts at 12 and ends at 15, giving "500".
std::optional<std::string> FindSettingValue(std::string_view text, std::string_view key) {
    const size_t at = text.find(key);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const size_t start = at + key.size();
    const size_t end = text.find("\r\n", start);
    // When no CR LF follows, npos as the length takes the rest of the text; a key at the very end
    // gives "", not nullopt.
    return std::string(text.substr(start, end == std::string_view::npos ? end : end - start));
}

namespace {

// Leaves `size` unchanged when it returns false.
bool ReadSize(std::string_view text, std::string_view key, int32_t& size) {
    const std::optional<std::string> value = FindSettingValue(text, key);
    if (!value) {
        return false;
    }
    // A half goes to the even neighbour: "2.5" is read as 2 and "3.5" as 4.
    const double number = RoundHalfEven(Val(*value));
    // Must come before the cast, because converting a double outside the int32_t range is
    // undefined. NaN would pass both comparisons, hence the finite test.
    if (!std::isfinite(number) || number < 0 ||
        number > double(std::numeric_limits<int32_t>::max())) {
        return false;
    }
    size = static_cast<int32_t>(number);
    return true;
}

bool IsLabelChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

bool ParseUploadSettings(std::string_view text, std::string_view targetKey, UploadSettings& out) {
    const std::optional<std::string> target = FindSettingValue(text, targetKey);
    if (!target || target->empty() || !IsValidUploadTarget(*target)) {
        return false;
    }
    // Fields are gathered in a local and copied out at the end, so a failure at either size leaves
    // `out` as it was.
    UploadSettings read;
    read.target = *target;
    if (!ReadSize(text, kWarningSizeKey, read.warningSize) ||
        !ReadSize(text, kMaxSizeKey, read.maxSize)) {
        return false;
    }
    out = read;
    return true;
}

bool IsValidHostName(std::string_view host) {
    if (host.empty() || host.size() > 253) {
        return false;
    }
    size_t start = 0;
    // The test is "<=" so that a trailing dot is caught: for "a." the second round starts at 2,
    // the size, and finds an empty label. For "a.b" the start moves 0, 2, 4 and the loop ends.
    while (start <= host.size()) {
        size_t dot = host.find('.', start);
        if (dot == std::string_view::npos) {
            dot = host.size();
        }
        const std::string_view label = host.substr(start, dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
            return false;
        }
        for (char c : label) {
            if (!IsLabelChar(c)) {
                return false;
            }
        }
        start = dot + 1;
    }
    return true;
}

bool IsValidUploadTarget(std::string_view target) {
    if (target.size() > 1024) {
        return false;
    }
    // Without a slash this is npos, and the whole target is then checked as a host name.
    const size_t slash = target.find('/');
    if (!IsValidHostName(target.substr(0, slash))) {
        return false;
    }
    if (slash == std::string_view::npos) {
        return true;
    }
    for (char c : target.substr(slash + 1)) {
        // Where char is signed, bytes from 0x80 up would be negative and be refused as control
        // characters; unsigned lets them through.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '\\') {
            return false;
        }
    }
    return true;
}

bool IsValidServerAddress(std::string_view address) {
    constexpr std::string_view scheme = "http://";
    if (address.substr(0, scheme.size()) != scheme) {
        return false;
    }
    const std::string_view rest = address.substr(scheme.size());
    const size_t colon = rest.find(':');
    // Anything after the host other than a colon, such as a "/" path, ends up in the host name and
    // fails its check.
    if (!IsValidHostName(rest.substr(0, colon))) {
        return false;
    }
    if (colon == std::string_view::npos) {
        return true;
    }
    const std::string_view port = rest.substr(colon + 1);
    // At most five digits keep the sum below 100000, so it cannot overflow. Leading zeros count as
    // digits: "00080" is port 80.
    if (port.empty() || port.size() > 5) {
        return false;
    }
    int value = 0;
    for (char c : port) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

}  // namespace corvane
