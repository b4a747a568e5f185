// The day patterns of a recurring schedule: daily, weekly and monthly.
#pragma once

#include <cstdint>
#include <string_view>

namespace corvane {

enum dayType : int32_t {
    edtDay = 0,
    edtWeekday = 1,
    edtWeekendDay = 2,
};

// Flag of a weekday: 2 to the power (day number - 1), Monday being day 1.
enum WeeklyDay : int32_t {
    patWMonday = 1,
    patWTuesday = 2,
    patWWednesday = 4,
    patWThursday = 8,
    patWFriday = 16,
    patWSaturday = 32,
    patWSunday = 64,
};

enum MonthlyPos : int32_t {
    patFirst = 0,
    patSecond = 1,
    patThird = 2,
    patFourth = 3,
    patLast = 4,
};

enum MonthlyDay : int32_t {
    patDay = 0,
    patWeekday = 1,
    patWeekendDay = 2,
    patMSunday = 3,
    patMMonday = 4,
    patMTuesday = 5,
    patMWednesday = 6,
    patMThursday = 7,
    patMFriday = 8,
    patMSaturday = 9,
};

// Each pattern keeps its values in HKEY_LOCAL_MACHINE\RegKey; a value equal to its default is
// deleted rather than stored, and a missing one reads as its default.

// Every NumDays days, or every weekday, or every weekend day.
class CScheduleDaily {
  public:
    dayType SelectDay = edtDay;
    int32_t NumDays = 0;

    void LoadSettings(std::string_view RegKey);
    void SaveSettings(std::string_view RegKey) const;
    void ClearSettings(std::string_view RegKey) const;
};

// The flagged days of every recurFreq-th week (weeks run from Monday to Sunday).
class CScheduleWeekly {
  public:
    int32_t recurFreq = 0;
    int32_t dayFlags = 0;  // WeeklyDay flags, any combination

    void LoadSettings(std::string_view RegKey);
    void SaveSettings(std::string_view RegKey) const;
    void ClearSettings(std::string_view RegKey) const;
};

// Day dayNum of every month (specificDay), or the dayPatPos-th dayPatDay of every month.
class CScheduleMonthly {
  public:
    bool specificDay = false;
    int32_t dayNum = 0;
    MonthlyPos dayPatPos = patFirst;
    MonthlyDay dayPatDay = patDay;

    void LoadSettings(std::string_view RegKey);
    void SaveSettings(std::string_view RegKey) const;
    void ClearSettings(std::string_view RegKey) const;
};

}  // namespace corvane
