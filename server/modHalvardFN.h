// Log clock times against the local time zone (daylight-saving state, shift to universal time,
// date-and-time records) and the names of a log's files for a period.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/IProgress.h"
#include "common/TimeRecord.h"
#include "platform/timezone.h"

namespace corvane {

class clsLog;

// Daylight-saving states of a local clock time.
namespace dststate {
inline constexpr int32_t Standard = 0;
inline constexpr int32_t NoTime = 1;
inline constexpr int32_t Daylight = 2;
// The last hour before daylight time ends, on that day: the clock shows it twice.
inline constexpr int32_t RepeatedHour = 3;
}  // namespace dststate

// The record that stands for no time: day -1, seconds -1.
TimeRecord NoTimeRecord();
// Day -1 or seconds -1.
bool IsNoTime(TimeRecord t);

// Makes the loaded zone information and change moments those of `year`; 0 is replaced by the
// clock's year and handed back. Nothing is read again for the loaded year unless the zone has no
// daylight saving. A year outside 100..9999 raises Invalid procedure call (5).
void RefreshTimeZone(int32_t& year);

// The dststate of a local clock time. A time whose year lies outside 100..9999 counts as no time.
int32_t GetDstState(TimeRecord t);

// The universal time of a local clock time: the clock time plus the zone's bias and the standard
// or daylight bias in force at that clock time. A time in the repeated hour is taken as its second
// occurrence (standard time) unless `daylight` asks for the first. No time gives no time; a result
// outside the years 100..9999 gives the zero record {0, 0}.
TimeRecord LocalToUniversalTime(TimeRecord t, bool daylight);
// The same shift for a date serial, the repeated hour counting as standard time.
double LocalToUniversalDate(double date);

// The date and time of the record: the whole seconds, and the fraction as milliseconds (rounded,
// halves to even, a full 1000 carried into the next second); dayOfWeek 0 = Sunday.
platform::SystemTime LogTimeToSystemTime(TimeRecord t);
// The record of a date-and-time record: from 1 January 2000 adds the years, months, days, hours,
// minutes and seconds less their bases (so out-of-range fields roll over), then the milliseconds.
// dayOfWeek is not read. A date outside the years 100..9999 raises Invalid procedure call (5).
TimeRecord SystemTimeToLogTime(const platform::SystemTime& st);

// The hour 0..23 of the record's date and time (seconds rounded to the whole second).
int16_t HourOf(TimeRecord t);

// The paths and wildcard patterns of a log's files from `start` to `end` (local date serials),
// each followed by a NUL: first <folder>/*.*, then for every segment from the one that holds the
// start up to the last that begins before the end (at least one): with audio its WAV file in the
// day folder, the hour's two-letter DATA pattern at the hour's first listed segment, with audio
// its WAV file of the older flat layout, the day's DATA pattern and the hour's one-letter DATA
// pattern. Progress goes to `progress` (may be null) in percent of the period's segments, held
// within its Min and Max. An empty folder, a geometry below one segment of one second, or a period
// longer than kMaxListedDays raises Invalid procedure call (5).
std::string ListLogFilesForTime(const std::string& folder, int16_t segmentsPerHour,
                                int16_t segmentLength, double start, double end, bool withAudio,
                                IProgress* progress);

// Fills a log's settings from the settings files of a log folder; what it raises reaches the
// caller.
using LogSettingsLoader = std::function<void(clsLog& log, const std::string& folder)>;

// The log's own reader of its settings files (clsLog::LoadFromFile). While the log has none, it
// raises Object doesn't support this property or method (438) rather than list the files of a
// log with settings that are not its own.
void LoadLogSettings(clsLog& log, const std::string& folder);
// Whether LoadLogSettings reads the files.
bool LogSettingsCanBeRead();

// ListLogFilesForTime for the segment geometry of the log in `folder`, read into a log object
// of its own by `loadSettings` (an empty one raises Object variable not set (91)).
std::string GetLogFilesForTime(const std::string& folder, double start, double end, bool withAudio,
                               IProgress* progress,
                               const LogSettingsLoader& loadSettings = LoadLogSettings);

// The longest period that ListLogFilesForTime lists: a longer one would build a list of a size
// that endangers the server.
inline constexpr double kMaxListedDays = 366.0;

// The zone information that the conversions use, and what the zone query returned (tzid).
const platform::TimeZoneInformation& LoadedTimeZone();
int32_t LoadedTimeZoneId();
// Forgets the loaded zone, so that the next conversion reads it afresh (for a changed TZ).
void ForgetLoadedTimeZone();

}  // namespace corvane
