// The position of one segment: day, hour and segment within the hour.
#pragma once

#include <cstdint>

namespace corvane {

class clsLogInfo {
  public:
    int32_t DaySerial = 0;   // whole days since 30 December 1899; names the day's audio folder
    int16_t HourNumber = 0;  // 0 to 23
    int16_t SegmentNo = 0;   // 1 to the log's segments per hour; 0 and -1 pick special names

    // An independent object with the same three values.
    clsLogInfo Copy() const { return *this; }

    bool operator==(const clsLogInfo&) const = default;
};

}  // namespace corvane
