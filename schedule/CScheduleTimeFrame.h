// The time frame of a recurring schedule: at what times of a scheduled day its events fall.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "schedule/CScheduleTimeRange.h"

namespace corvane {

enum enTimeSchedule : int32_t {
    etsOneShot = 0,     // once a day at TimeValue seconds after midnight
    etsPerHour = 1,     // once an hour, TimeValue seconds past the full hour
    etsEveryXSecs = 2,  // every TimeValue seconds, within the time ranges
};

// Error number of an overlapping range (object-error base + 4096).
inline constexpr int32_t errTimeRangeOverlap = static_cast<int32_t>(0x80041000u);

class CScheduleTimeFrame {
  public:
    enTimeSchedule TimeScheduleType = etsOneShot;
    int32_t TimeValue = 0;

    // The range object at `index` (from 0); outside the list raises Subscript out of range (9).
    std::shared_ptr<CScheduleTimeRange> TimeRange(int32_t index) const;
    int32_t TimeRangeCount() const { return static_cast<int32_t>(ranges_.size()); }

    // Appends the object itself (a host that changes it later changes the list). A range that
    // overlaps one in the list (touching ends do not) raises errTimeRangeOverlap and changes
    // nothing; no object raises Object variable not set (91).
    void AddTimeRange(std::shared_ptr<CScheduleTimeRange> oNew);
    // With one range the list empties whatever the index; otherwise an index past the end removes
    // the last range and a negative one raises Subscript out of range (9).
    void RemoveTimeRange(int32_t index);

    // True for an empty list, else when some range holds fTime.
    bool WithinRanges(float fTime) const;

    // Registry storage under HKEY_LOCAL_MACHINE\RegKey. Ranges are stored only for etsEveryXSecs.
    // Loading replaces the list by the stored ranges without testing them for overlap; a missing
    // or short range value raises Subscript out of range (9), a range text that is no number Type
    // mismatch (13), and the list then holds the ranges read before it.
    void LoadSettings(std::string_view RegKey);
    void SaveSettings(std::string_view RegKey) const;
    // Deletes the range values by the count of the list in memory.
    void ClearSettings(std::string_view RegKey) const;

  private:
    std::vector<std::shared_ptr<CScheduleTimeRange>> ranges_;
};

}  // namespace corvane
