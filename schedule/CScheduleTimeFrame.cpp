// The time frame of a recurring schedule: its list of time ranges.
#include "schedule/CScheduleTimeFrame.h"

#include <algorithm>

#include "platform/vberr.h"

namespace corvane {

// Keeps the shared range objects that bound the times of an every-n-seconds schedule. Adding tests
// a new range against the whole list before appending, removal works by position, and WithinRanges
// answers for one second of the day. Since the objects are shared, the overlap test vouches only
// for their values at the moment of adding.
std::shared_ptr<CScheduleTimeRange> CScheduleTimeFrame::TimeRange(int32_t index) const {
    if (index < 0 || index >= TimeRangeCount()) {
        RaiseError(vberr::SubscriptOutOfRange, "CScheduleTimeFrame.TimeRange");
    }
    return ranges_[static_cast<std::size_t>(index)];
}

void CScheduleTimeFrame::AddTimeRange(std::shared_ptr<CScheduleTimeRange> oNew) {
    if (!oNew) {
        RaiseError(vberr::ObjectNotSet, "CScheduleTimeFrame.AddTimeRange");
    }
    for (const auto& r : ranges_) {
        // Strict comparisons let ends touch: after 0 to 3600, a range 3600 to 7200 is accepted,
        // but 3599 to 7200 is refused.
        if (r->StartAt < oNew->EndAt && r->EndAt > oNew->StartAt) {
            RaiseError(errTimeRangeOverlap, "CScheduleTimeFrame.AddTimeRange",
                       "You added a time range that overlaps an existing range.");
        }
    }
    ranges_.push_back(std::move(oNew));
}

void CScheduleTimeFrame::RemoveTimeRange(int32_t index) {
    // Tested before the index, so even index -1 empties a one-range list and an empty list raises
    // nothing.
    if (ranges_.size() <= 1) {
        ranges_.clear();
        return;
    }
    if (index < 0) {
        RaiseError(vberr::SubscriptOutOfRange, "CScheduleTimeFrame.RemoveTimeRange");
    }
    // With three ranges, index 7 becomes 2.
    const auto at = std::min(static_cast<std::size_t>(index), ranges_.size() - 1);
    ranges_.erase(ranges_.begin() + static_cast<std::ptrdiff_t>(at));
}

bool CScheduleTimeFrame::WithinRanges(float fTime) const {
    // No ranges means no limit, so removing the last one opens the whole day.
    if (ranges_.empty()) {
        return true;
    }
    for (const auto& r : ranges_) {
        if (r->WithinRange(fTime)) {
            return true;
        }
    }
    return false;
}

}  // namespace corvane
