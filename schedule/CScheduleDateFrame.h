// The date frame of a recurring schedule: from when it runs and how it ends.
#pragma once

#include <cstdint>
#include <string_view>

#include "schedule/clsDate.h"

namespace corvane {

enum enEndType : int32_t {
    eetNone = 0,   // no end
    eetOccur = 1,  // after EndNumOccur occurrences
    eetDate = 2,   // no event later than EndAt
};

class CScheduleDateFrame {
  public:
    // When false the schedule has no start and no end.
    bool Enabled = false;
    clsDate StartAt;
    clsDate EndAt;
    enEndType EndType = eetNone;
    int32_t EndNumOccur = 0;

    // Registry storage under HKEY_LOCAL_MACHINE\RegKey. Loading sets StartAt's day and seconds
    // and EndAt's day only (EndAt's seconds are not stored); the start and end days default to
    // today and the start time to the current second.
    void LoadSettings(std::string_view RegKey);
    void SaveSettings(std::string_view RegKey) const;
    void ClearSettings(std::string_view RegKey) const;
};

}  // namespace corvane
