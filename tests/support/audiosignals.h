// Test signals and comparisons for codec tests: tones as 16-bit PCM bytes, signal-to-noise ratios.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace corvane::test {

// Interleaved 16-bit little-endian PCM at 0.4 of full scale: on each channel a sweep from `hz`
// upwards (a different one per channel), so that no two stretches of it look alike and a
// delayed or shortened copy is told apart from the original.
inline std::vector<uint8_t> TonePcm16(uint32_t rate, int channels, size_t frames,
                                      double hz = 300.0) {
    std::vector<uint8_t> out(frames * static_cast<size_t>(channels) * 2);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        for (int c = 0; c < channels; ++c) {
            const double f0 = hz * (1.0 + 0.5 * c);
            const double phase = 2.0 * M_PI * (f0 * t + 150.0 * t * t);  // +300 Hz a second
            const auto v = static_cast<int16_t>(std::lround(13107.0 * std::sin(phase)));
            const size_t at = (i * static_cast<size_t>(channels) + static_cast<size_t>(c)) * 2;
            out[at] = static_cast<uint8_t>(v & 0xFF);
            out[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
        }
    }
    return out;
}

inline std::vector<int16_t> Samples16(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> s(bytes.size() / 2);
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return s;
}

// Signal-to-noise ratio in dB of `decoded` against `reference` (interleaved, same channels),
// with `decoded` shifted by `lag` frames, over `frames` frames from `start`.
inline double SnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded,
                    int channels, size_t lag, size_t start, size_t frames) {
    double signal = 0;
    double noise = 0;
    for (size_t i = start; i < start + frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const size_t r = i * static_cast<size_t>(channels) + static_cast<size_t>(c);
            const size_t d = (i + lag) * static_cast<size_t>(channels) + static_cast<size_t>(c);
            if (d >= decoded.size() || r >= reference.size()) {
                return -100.0;
            }
            const double e = static_cast<double>(decoded[d]) - reference[r];
            signal += static_cast<double>(reference[r]) * reference[r];
            noise += e * e;
        }
    }
    return noise == 0 ? 200.0 : 10.0 * std::log10(signal / noise);
}

// The best SNR over lags 0..maxLag (codecs with a delay) and the lag it was found at. The lag is
// searched on a short window first, then the SNR is taken over the whole range.
inline double BestSnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded,
                        int channels, size_t maxLag, size_t start, size_t frames,
                        size_t* lagOut = nullptr) {
    const size_t window = std::min<size_t>(frames, 1024);
    const size_t probe = start + (frames - window) / 2;
    double best = -1000;
    size_t bestLag = 0;
    for (size_t lag = 0; lag <= maxLag; ++lag) {
        const double snr = SnrDb(reference, decoded, channels, lag, probe, window);
        if (snr > best) {
            best = snr;
            bestLag = lag;
        }
    }
    if (lagOut != nullptr) {
        *lagOut = bestLag;
    }
    return SnrDb(reference, decoded, channels, bestLag, start, frames);
}

}  // namespace corvane::test
