// Helpers of the control tests: handling the controls' posted messages, building buffers.
#pragma once

#include <QCoreApplication>
#include <cstdint>
#include <cstring>
#include <vector>

namespace corvane::test {

// Handles every message posted so far and those they post in turn.
inline void Settle() {
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents();
    }
}

// `bytes` of silence with the given 16-bit samples at the given byte offsets.
inline std::vector<uint8_t> SamplesAt(size_t bytes,
                                      std::initializer_list<std::pair<size_t, int16_t>> samples) {
    std::vector<uint8_t> out(bytes, 0);
    for (const auto& [offset, value] : samples) {
        std::memcpy(&out[offset], &value, 2);
    }
    return out;
}

}  // namespace corvane::test
