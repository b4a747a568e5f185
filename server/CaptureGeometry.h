// The buffer geometry of the server's capture: bytes per wave buffer and per distribution buffer
// from the capture format's byte rate and the calibration values.
#pragma once

#include <cstdint>

namespace corvane {

// Bytes of one wave buffer: BufferRatio seconds of audio, rounded to whole bytes (halves to even)
// and then down to whole frames of `blockAlign` bytes; -1 when that is less than one frame or
// beyond the 32-bit range.
int32_t WaveBufferBytes(float bufferRatio, int32_t avgBytesPerSec, int32_t blockAlign);

// Bytes of one device's distribution buffer: twice the nominal hand-over of `numBuffers` wave
// buffers of BufferRatio seconds, 2 x BufferRatio x (byte rate x numBuffers), rounded to whole
// bytes (halves to even); -1 when it is not above 0 or beyond the 32-bit range.
int32_t DistributionBufferBytes(float bufferRatio, int32_t avgBytesPerSec, int32_t numBuffers);

// True when both of the above give a size for these values.
bool IsCaptureGeometryValid(float bufferRatio, int32_t avgBytesPerSec, int32_t blockAlign,
                            int32_t numBuffers);

}  // namespace corvane
