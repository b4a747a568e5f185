// Windows-1252 table.
#include "platform/cp1252.h"

#include <QList>
#include <array>
#include <unordered_map>

namespace corvane {

namespace {
// Code points of bytes 0x80..0x9F; the five undefined bytes map to themselves.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Inverts kHigh on the first call; later calls share the same map, and C++ makes this static's
// initialisation thread-safe.
const std::unordered_map<char32_t, unsigned char>& ReverseHigh() {
    static const auto table = [] {
        std::unordered_map<char32_t, unsigned char> map;
        for (size_t i = 0; i < kHigh.size(); ++i) {
            // Index i stands for byte 0x80 + i, so kHigh[0] = 0x20AC becomes the entry 0x20AC to
            // 0x80.
            map.emplace(kHigh[i], static_cast<unsigned char>(0x80 + i));
        }
        return map;
    }();
    return table;
}
}  // namespace

char32_t Cp1252ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) {
        return kHigh[byte - 0x80];
    }
    // Outside 0x80..0x9F the byte value is the code point: 0xE9 is U+00E9.
    return byte;
}

QString FromCp1252(std::string_view text) {
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    for (unsigned char c : text) {
        const char32_t cp = Cp1252ToUnicode(c);
        out.append(QString::fromUcs4(&cp, 1));
    }
    return out;
}

std::string ToCp1252(const QString& text) {
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    // Going through UCS-4 joins surrogate pairs, so a character above U+FFFF gives one '?', not
    // two.
    for (char32_t cp : text.toUcs4()) {
        // These ranges need no table. U+0081 is found in the table, but U+0080 is not and becomes
        // '?'.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        const auto& rev = ReverseHigh();
        auto it = rev.find(cp);
        out.push_back(it != rev.end() ? static_cast<char>(it->second) : '?');
    }
    return out;
}

}  // namespace corvane
