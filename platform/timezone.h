// The local time-zone information (bias, names, daylight and standard change rules) from the
// system's zone data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::platform {

// A date-and-time record. As a change rule it is read in its day-in-month sense: month 1..12,
// dayOfWeek 0 = Sunday .. 6 = Saturday, day 1..5 = the first to fifth such weekday, 5 = the last;
// year is 0. A rule's time of day may lie outside 0..24 h (the change then falls on a
// neighbouring day); hour, minute and second then carry the same sign.
struct SystemTime {
    int32_t year = 0;
    int32_t month = 0;
    int32_t dayOfWeek = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t milliseconds = 0;
    bool operator==(const SystemTime&) const = default;
};

// Biases in minutes: universal time = local time + bias (+ daylightBias while daylight time is in
// force). A zone without daylight saving has month 0 in both dates.
struct TimeZoneInformation {
    int32_t bias = 0;
    std::string standardName;
    SystemTime standardDate;  // when daylight time ends, in local daylight time
    int32_t standardBias = 0;
    std::string daylightName;
    SystemTime daylightDate;  // when daylight time begins, in local standard time
    int32_t daylightBias = 0;
};

// Results of the time-zone query.
namespace tzid {
inline constexpr int32_t Invalid = -1;
inline constexpr int32_t Unknown = 0;  // the zone has no daylight saving
inline constexpr int32_t Standard = 1;
inline constexpr int32_t Daylight = 2;
}  // namespace tzid

// Reads the local zone: TZ when set (a zone name under $TZDIR or /usr/share/zoneinfo, an absolute
// TZif path, or a POSIX rule such as "GMT0BST,M3.5.0/1,M10.5.0"; an empty TZ is universal time),
// else /etc/localtime. The rule of a TZif file is the POSIX rule in its footer. Rules given as a
// day of the year are resolved for `year` (0 = the year of the clock). Returns a tzid value; on
// Invalid `out` is all zero.
int32_t GetTimeZoneInformation(TimeZoneInformation& out, int32_t year = 0);

// Parses a POSIX TZ rule text; false (and `out` untouched) when it is not one.
bool ParsePosixTimeZone(std::string_view rule, int32_t year, TimeZoneInformation& out);

// The POSIX rule in the footer of a TZif file (version 2 or later); nothing when the file cannot be
// read or is not such a file. An empty text means the file has no rule.
std::optional<std::string> ReadTzifFooter(const std::string& path);

// The day serial of the `occurrence`-th `dayOfWeek` (0 = Sunday) of a month; an occurrence beyond
// the month's count (5 in a month with four) gives the last one. Occurrences below 1 count as 1.
int32_t WeekdayInMonth(int32_t year, int32_t month, int32_t dayOfWeek, int32_t occurrence);

}  // namespace corvane::platform
