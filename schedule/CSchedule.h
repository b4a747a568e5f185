// A recurring schedule: a day pattern, a date frame and a time frame, asked for its next event.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "schedule/CScheduleDateFrame.h"
#include "schedule/CSchedulePatterns.h"
#include "schedule/CScheduleTimeFrame.h"
#include "schedule/clsDate.h"

namespace corvane {

enum enPatternType : int32_t {
    eptDaily = 0,
    eptWeekly = 1,
    eptMonthly = 2,
};

// Numbers of the schedule's failures (object-error base + 8192 onwards).
enum enScheduleErrors : int32_t {
    errSchedulePastEndDate = static_cast<int32_t>(0x80042000u),
    errScheduleOverOccurence = static_cast<int32_t>(0x80042001u),
    // The settings give no next event: a day pattern that matches no day (daily NumDays below 1
    // or an unknown SelectDay, weekly recurFreq below 1 or no day flag, a monthly day that no
    // month has), or an every-n-seconds frame whose step is not positive or never meets a range.
    errScheduleNoNextEvent = static_cast<int32_t>(0x80042002u),
};

// The sub-objects are shared: a host that keeps one and changes it changes the schedule, and a
// host may put another object in its place (never none: that raises Object variable not set, 91).
class CSchedule {
  public:
    CSchedule();

    enPatternType PatternType = eptDaily;

    const std::shared_ptr<CScheduleDaily>& DailyPattern() const { return daily_; }
    void setDailyPattern(std::shared_ptr<CScheduleDaily> pattern);
    const std::shared_ptr<CScheduleWeekly>& WeeklyPattern() const { return weekly_; }
    void setWeeklyPattern(std::shared_ptr<CScheduleWeekly> pattern);
    const std::shared_ptr<CScheduleMonthly>& MonthlyPattern() const { return monthly_; }
    void setMonthlyPattern(std::shared_ptr<CScheduleMonthly> pattern);
    const std::shared_ptr<CScheduleDateFrame>& DateFrame() const { return dateFrame_; }
    void setDateFrame(std::shared_ptr<CScheduleDateFrame> frame);
    const std::shared_ptr<CScheduleTimeFrame>& TimeFrame() const { return timeFrame_; }
    void setTimeFrame(std::shared_ptr<CScheduleTimeFrame> frame);

    // Events marked so far.
    int32_t NumberOfEventOccurences() const { return occurrences_; }

    // The whole schedule and its count from HKEY_LOCAL_MACHINE\RegKey.
    void LoadSettings(std::string_view RegKey);
    // Clears the key's schedule values, then stores the pattern in force, the date frame when it
    // is enabled, and the time frame.
    void SaveSettings(std::string_view RegKey) const;
    // Deletes the schedule values but not the count.
    void ClearSettings(std::string_view RegKey) const;

    // The next event counted from LastEvent (which is not changed). Past the end date raises
    // errSchedulePastEndDate, a reached count errScheduleOverOccurence, settings without a next
    // event errScheduleNoNextEvent; a day beyond 32 bits Overflow (6).
    clsDate GetNextScheduledEvent(const clsDate& LastEvent) const;

    // Adds 1 to the count (beyond 32 bits raises Overflow, 6) and stores it.
    void MarkEventOccurence(std::string_view RegKey);
    // Sets the count to 0; its stored value is deleted.
    void ResetOccurenceCount(std::string_view RegKey);

    // The schedule in English words; an output that no rule sets keeps the caller's text.
    void GetHumanFormat(std::string& sDateRange, std::string& sReoccur,
                        std::string& sTimeRange) const;

  private:
    // Moves the date to the next day of the pattern in force; its seconds are untouched.
    void AdvanceToNextPatternDay(clsDate& date) const;
    // Steps by TimeValue until the seconds lie in the time ranges, moving to the next pattern day
    // at each pass over midnight.
    void StepEveryXSecs(clsDate& candidate) const;
    void StoreOccurrences(std::string_view RegKey) const;

    std::shared_ptr<CScheduleDaily> daily_;
    std::shared_ptr<CScheduleWeekly> weekly_;
    std::shared_ptr<CScheduleMonthly> monthly_;
    std::shared_ptr<CScheduleDateFrame> dateFrame_;
    std::shared_ptr<CScheduleTimeFrame> timeFrame_;
    int32_t occurrences_ = 0;
};

// The number and its English ordinal suffix: 1st, 2nd, 3rd, 4th, 11th, 12th, 13th, 21st, 111th.
std::string OrdinalText(int32_t number);

}  // namespace corvane
