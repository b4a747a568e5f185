// The hour's marks file of a log: 64-byte records of system-event and silence marks, numbered from
// 1, and the four writers that open and close marks in it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "logengine/LogHost.h"

namespace corvane {

inline constexpr int32_t kMarkRecordLength = 64;
inline constexpr size_t kMarkDescriptionLength = 30;
inline constexpr size_t kMarkReservedLength = 22;
// Mark numbers of an hour are 16-bit: 1 to this.
inline constexpr int16_t kLastMarkNumber = 32767;

// Codes of silence marks; codes 1 to 300 are the line ids of system-event marks.
namespace markcode {
inline constexpr int16_t LeftSilence = 1001;
inline constexpr int16_t RightSilence = 1002;
inline constexpr int16_t Silence = 1003;
}  // namespace markcode

// One record: code (signed 32-bit) at 0, start and end (32-bit floats, seconds from the start of
// the file's hour; end 0 while open) at 4 and 8, the description (30 bytes, space-padded) at 12,
// 22 reserved bytes (zero in a new record) at 42. Little-endian.
struct MarkRecord {
    int32_t Code = 0;
    float StartTime = 0.0f;
    float EndTime = 0.0f;
    std::string Description;
    std::array<uint8_t, kMarkReservedLength> Reserved{};
};

// The record's bytes; the description is cut to 30 characters or padded with spaces.
std::array<uint8_t, kMarkRecordLength> EncodeMarkRecord(const MarkRecord& record);
MarkRecord DecodeMarkRecord(std::span<const uint8_t, kMarkRecordLength> bytes);

// The records of a marks file `length` bytes long (0 for a negative length, no file). A partial
// last record counts as a record, so that the next mark goes after every byte the file holds; a
// file of more records than an hour has numbers counts as full (kLastMarkNumber).
int16_t MarkRecordCount(double length);
// True when a marks file of `length` bytes holds more records than an hour has numbers.
bool IsMarkFileOverfull(double length);

// The description of a silence mark: "Left level <7, threshold=20" for 1001, "Right level <" for
// 1002, "level <" for 1003; "Error" for any other code.
std::string SilenceMarkDescription(int16_t code, int16_t level, int16_t threshold);

// Writes record `markNo` (1 or more), creating the file; a record beyond the end extends the file
// and the records skipped read as zeros. File errors raise the file system's runtime error; a
// number below 1 raises Bad record number (63).
void WriteMarkRecord(const std::string& file, int32_t markNo, const MarkRecord& record);
// Reads record `markNo`; false when the file or the record does not exist.
bool ReadMarkRecord(const std::string& file, int32_t markNo, MarkRecord& record);
// Sets the end of record `markNo` and leaves the rest as it was. A record that was never written
// (beyond the end of the file, or no file) is left unwritten: there is no mark to end.
void SetMarkRecordEnd(const std::string& file, int32_t markNo, float endTime);

// The server's mark writers.
// A system-event mark of line `iLine` of unit `iUnit` (code (unit - 1) x 100 + line, the line's
// description trimmed) opening at `lStartTime`; nothing unless `bWrite`. A unit outside 1 to 3 or
// a line outside 1 to 100 raises Subscript out of range (9); file errors reach the caller.
void WriteHardwareMark(const std::string& sLogDat, int32_t& lStartTime, int16_t& iMarkNo,
                       int16_t& iUnit, int16_t& iLine, bool bWrite);
// Ends system-event mark `lMarkNo` at `lEndTime`; nothing unless `bWrite`.
void EndHardwareMark(const std::string& sLogDat, int32_t& lEndTime, int32_t lMarkNo, bool bWrite);
// Opens a silence mark (traced); a file that cannot be written is passed over.
void MarkSilenceStart(const std::string& sLogDat, float& fStartTime, int16_t& iMarkNo,
                      int16_t& iCode, int16_t& iLevel, int16_t& iThreshold);
// Ends a silence mark (traced); file errors reach the caller.
void MarkSilenceEnd(const std::string& sLogDat, float& fEndTime, int16_t& iMarkNo);

// A host whose marks go into the marks files through the writers above: the logging server's
// hosts derive from it and add the rest.
class MarkWritingLogHost : public LogHost {
  public:
    void WriteHardwareMark(const std::string& sLogDat, const std::string& sText,
                           int32_t& lStartTime, int16_t& iMarkNo, int16_t& iUnit, int16_t& iLine,
                           bool bWrite) override;
    void EndHardwareMark(const std::string& sLogDat, int32_t& lEndTime, int32_t lMarkNo,
                         bool bWrite) override;
    void MarkSilenceStart(const std::string& sLogDat, float& fStartTime, int16_t& iMarkNo,
                          int16_t& iCode, int16_t& iLevel, int16_t& iThreshold) override;
    void MarkSilenceEnd(const std::string& sLogDat, float& fEndTime, int16_t& iMarkNo) override;
};

}  // namespace corvane
