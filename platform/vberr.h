// The runtime error table (numbers, standard texts, errno mapping) and the exception that carries a
// raised error.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace corvane {

// Base of the numbers that the system's own classes raise (negative when read as signed).
inline constexpr int32_t vbObjectError = static_cast<int32_t>(0x80040000u);

// Runtime error numbers the system uses.
namespace vberr {
inline constexpr int32_t InvalidProcedureCall = 5;
inline constexpr int32_t Overflow = 6;
inline constexpr int32_t OutOfMemory = 7;
inline constexpr int32_t SubscriptOutOfRange = 9;
inline constexpr int32_t DivisionByZero = 11;
inline constexpr int32_t TypeMismatch = 13;
inline constexpr int32_t BadFileNameOrNumber = 52;
inline constexpr int32_t FileNotFound = 53;
inline constexpr int32_t BadFileMode = 54;
inline constexpr int32_t FileAlreadyOpen = 55;
inline constexpr int32_t DeviceIOError = 57;
inline constexpr int32_t FileAlreadyExists = 58;
inline constexpr int32_t BadRecordLength = 59;
inline constexpr int32_t DiskFull = 61;
inline constexpr int32_t InputPastEndOfFile = 62;
inline constexpr int32_t BadRecordNumber = 63;
inline constexpr int32_t BadFileName = 64;
inline constexpr int32_t TooManyFiles = 67;
inline constexpr int32_t DeviceUnavailable = 68;
inline constexpr int32_t PermissionDenied = 70;
inline constexpr int32_t DiskNotReady = 71;
inline constexpr int32_t RenameAcrossDrives = 74;
inline constexpr int32_t PathFileAccessError = 75;
inline constexpr int32_t PathNotFound = 76;
inline constexpr int32_t ObjectNotSet = 91;
inline constexpr int32_t InvalidPropertyValue = 380;
}  // namespace vberr

// The standard text of a runtime error number; "" for numbers outside the runtime's range.
std::string StandardErrorText(int32_t number);

// The runtime error number for an errno value; `isPath` picks 76 over 53 for ENOENT.
int32_t ErrnoToVbError(int err, bool isPath = false);

// A raised error: number, source, description, help file and help context travel with it.
class VBError : public std::runtime_error {
  public:
    VBError(int32_t number, std::string source, std::string description, std::string helpFile = {},
            int32_t helpContext = 0);

    int32_t Number;
    std::string Source;
    std::string Description;
    std::string HelpFile;
    int32_t HelpContext;
};

// Raises `number` from `source`; an empty description takes the standard text.
[[noreturn]] void RaiseError(int32_t number, const std::string& source,
                             const std::string& description = {});

// Raises the runtime error for errno `err` (see ErrnoToVbError), with the path named in the text.
[[noreturn]] void RaiseErrno(int err, const std::string& source, const std::string& path = {},
                             bool isPath = false);

}  // namespace corvane
