// Multimedia result codes with the Windows numbers, and the wave services' error texts.
#pragma once

#include <cstdint>
#include <string>

namespace corvane::platform {

// Result codes of the multimedia, file I/O and compression services (0 = success).
namespace mmr {
inline constexpr int32_t NoError = 0;
inline constexpr int32_t Error = 1;  // unspecified error
inline constexpr int32_t BadDeviceId = 2;
inline constexpr int32_t NotEnabled = 3;
inline constexpr int32_t Allocated = 4;
inline constexpr int32_t InvalidHandle = 5;
inline constexpr int32_t NoDriver = 6;
inline constexpr int32_t NoMem = 7;
inline constexpr int32_t NotSupported = 8;
inline constexpr int32_t BadErrNum = 9;
inline constexpr int32_t InvalidFlag = 10;
inline constexpr int32_t InvalidParam = 11;
inline constexpr int32_t HandleBusy = 12;
inline constexpr int32_t InvalidAlias = 13;
inline constexpr int32_t BadDb = 14;
inline constexpr int32_t KeyNotFound = 15;
inline constexpr int32_t ReadError = 16;
inline constexpr int32_t WriteError = 17;
inline constexpr int32_t DeleteError = 18;
inline constexpr int32_t ValNotFound = 19;
inline constexpr int32_t NoDriverCb = 20;
// Wave device results.
inline constexpr int32_t WaveBadFormat = 32;
inline constexpr int32_t WaveStillPlaying = 33;
inline constexpr int32_t WaveUnprepared = 34;
inline constexpr int32_t WaveSync = 35;
// File I/O (RIFF) results.
inline constexpr int32_t FileNotFound = 257;
inline constexpr int32_t OutOfMemory = 258;
inline constexpr int32_t CannotOpen = 259;
inline constexpr int32_t CannotClose = 260;
inline constexpr int32_t CannotRead = 261;
inline constexpr int32_t CannotWrite = 262;
inline constexpr int32_t CannotSeek = 263;
inline constexpr int32_t CannotExpand = 264;
inline constexpr int32_t ChunkNotFound = 265;
inline constexpr int32_t Unbuffered = 266;
inline constexpr int32_t PathNotFound = 267;
inline constexpr int32_t AccessDenied = 268;
inline constexpr int32_t SharingViolation = 269;
inline constexpr int32_t NetworkError = 270;
inline constexpr int32_t TooManyOpenFiles = 271;
inline constexpr int32_t InvalidFile = 272;
// Compression results.
inline constexpr int32_t NotPossible = 512;  // no codec can do the requested conversion
inline constexpr int32_t Busy = 513;
inline constexpr int32_t Unprepared = 514;
inline constexpr int32_t Canceled = 515;
}  // namespace mmr

// The wave service's text for a multimedia or wave result code, "" for any code it does not
// know (the file I/O and compression codes among them), as the wave-in error-text service does.
std::string WaveErrorText(int32_t code);

}  // namespace corvane::platform
