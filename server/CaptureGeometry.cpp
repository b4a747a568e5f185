// The capture buffer geometry.
#include "server/CaptureGeometry.h"

#include <cmath>
#include <limits>

#include "platform/rounding.h"

namespace corvane {

namespace {

// Both sizes are worked out in double from the ratio and byte rate, and held to this bound before
// the narrowing cast, so an infinite, NaN or oversized result gives -1 rather than an undefined
// conversion.
constexpr double kMaxBytes = std::numeric_limits<int32_t>::max();

}  // namespace

int32_t WaveBufferBytes(float bufferRatio, int32_t avgBytesPerSec, int32_t blockAlign) {
    if (blockAlign <= 0) {
        return -1;
    }
    const double bytes = RoundHalfEven(static_cast<double>(bufferRatio) * avgBytesPerSec);
    if (!std::isfinite(bytes) || bytes > kMaxBytes || bytes < blockAlign) {
        return -1;
    }
    const auto whole = static_cast<int64_t>(bytes);
    // Cuts off the partial frame: 0.25 x 44100 gives 11025 bytes, which 4-byte frames reduce to
    // 11024.
    return static_cast<int32_t>(whole - whole % blockAlign);
}

int32_t DistributionBufferBytes(float bufferRatio, int32_t avgBytesPerSec, int32_t numBuffers) {
    // Multiplied as double, since a 32-bit product could overflow before the range test sees it.
    const double product = static_cast<double>(avgBytesPerSec) * numBuffers;
    const double bytes = RoundHalfEven(2.0 * static_cast<double>(bufferRatio) * product);
    if (!std::isfinite(bytes) || bytes > kMaxBytes || bytes <= 0) {
        return -1;
    }
    return static_cast<int32_t>(bytes);
}

bool IsCaptureGeometryValid(float bufferRatio, int32_t avgBytesPerSec, int32_t blockAlign,
                            int32_t numBuffers) {
    return WaveBufferBytes(bufferRatio, avgBytesPerSec, blockAlign) > 0 &&
           DistributionBufferBytes(bufferRatio, avgBytesPerSec, numBuffers) > 0;
}

}  // namespace corvane
