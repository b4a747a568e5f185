// Log clock times against the local time zone, and the names of a log's files for a period.
#include "server/modHalvardFN.h"

#include <cmath>
#include <memory>

#include "common/CDSTAdjustDates.h"
#include "common/Corvane_API.h"
#include "common/TextHelpers.h"
#include "logengine/clsLog.h"
#include "platform/clock.h"
#include "platform/datefmt.h"
#include "platform/folders.h"
#include "platform/rounding.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"

namespace corvane {

namespace {

// Converts log clock times between day-and-seconds records, calendar fields and universal time,
// and lists a log's files for a period. The conversions share one cached zone: GetDstState
// refreshes it for the year of its time and classifies that time, then LocalToUniversalTime adds
// the matching bias from the same cache. The bias may therefore be read only after the state is
// found. The listing does not use the zone; it steps through segments whose geometry
// GetLogFilesForTime takes from a temporary log object.
constexpr int32_t kFirstYear = 100;
constexpr int32_t kLastYear = 9999;
constexpr int64_t kMsPerDay = 86400000;
constexpr int32_t kNoSuchMethod = 438;

// The zone as last loaded; shared by every caller, touched only from the main thread.
struct LoadedZone {
    std::unique_ptr<CDSTAdjustDates> dates;
    platform::TimeZoneInformation info;
    int32_t id = platform::tzid::Unknown;
};

LoadedZone& Zone() {
    static LoadedZone zone;
    return zone;
}

// Rounds toward minus infinity where C++ division cuts toward zero: -1 over 12 gives -1, not 0.
// Values before the base month or before midnight thus fall in the previous year or day. The
// divisor must not be zero.
int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int32_t YearOfDay(int32_t day) {
    return platform::CivilFromDaySerial(day).year;
}

bool InDateRange(int32_t day) {
    const int32_t year = YearOfDay(day);
    return year >= kFirstYear && year <= kLastYear;
}

// The bias in minutes that takes a local clock time in this state to universal time.
int32_t BiasInForce(const platform::TimeZoneInformation& zone, int32_t state, bool daylight) {
    // Only in the repeated hour does the caller's flag decide. With bias -60, daylightBias -60 and
    // standardBias 0, its first occurrence gives -120 minutes and its second -60.
    const bool inDaylight =
        state == dststate::Daylight || (state == dststate::RepeatedHour && daylight);
    return zone.bias + (inDaylight ? zone.daylightBias : zone.standardBias);
}

// The log settings reader comes with the log settings files; until then it is missing.
template <typename Log>
constexpr bool HasSettingsReader() {
    // Because the call depends on the template parameter, a missing method makes this false
    // instead of stopping the build.
    return requires(Log & log, const std::string& folder) {
        log.LoadFromFile(folder);
    };
}

// Must stay a template: the branch not taken is discarded only on instantiation, so this compiles
// whether or not the log type has the method.
template <typename Log>
void ReadSettings(Log& log, const std::string& folder) {
    if constexpr (HasSettingsReader<Log>()) {
        log.LoadFromFile(folder);
    } else {
        RaiseError(kNoSuchMethod, "modHalvardFN.GetLogFilesForTime");
    }
}

void Append(std::string& list, const std::string& entry) {
    list += entry;
    list += '\0';
}

}  // namespace

TimeRecord NoTimeRecord() {
    return MakeTimeRecord(-1, -1.0f);
}

bool IsNoTime(TimeRecord t) {
    // Either field alone marks no time, so a record of day -1 with ordinary seconds counts as none
    // too.
    return t.Day == -1 || t.Seconds == -1.0f;
}

void RefreshTimeZone(int32_t& year) {
    LoadedZone& zone = Zone();
    if (!zone.dates) {
        zone.dates = std::make_unique<CDSTAdjustDates>();
    }
    if (year == 0) {
        year = YearOfDay(platform::Now().day);
    }
    // The cache holds one year, so times that alternate between two years query the zone at each
    // switch. An Unknown id repeats the query even for the same year.
    if (zone.dates->Year() == year && zone.id != platform::tzid::Unknown) {
        return;
    }
    zone.dates->setYear(year);
    // On failure the query leaves every bias 0: the clock time passes unchanged.
    zone.id = platform::GetTimeZoneInformation(zone.info, year);
}

int32_t GetDstState(TimeRecord t) {
    // The range test precedes RefreshTimeZone, which raises for such years; here they are answered
    // as no time instead.
    if (IsNoTime(t) || !std::isfinite(t.Seconds) || !InDateRange(t.Day)) {
        return dststate::NoTime;
    }
    int32_t year = YearOfDay(t.Day);
    RefreshTimeZone(year);
    const LoadedZone& zone = Zone();
    const TimeRecord end = zone.dates->DaylightEnd();
    const int32_t endHour = HourOf(end);
    const int32_t hour = HourOf(t);
    // The whole hours of the daylight bias, cut toward zero (-60 gives -1, -30 gives 0).
    const int32_t shiftHours = zone.info.daylightBias / 60;
    // With an end hour of 3 and a daylight bias of -60 the shift is -1, so hour 2 of that day is
    // the repeated one. A bias of -30 gives shift 0, which leaves no hour that passes both tests.
    if (t.Day == end.Day && hour < endHour && hour >= endHour + shiftHours) {
        return dststate::RepeatedHour;
    }
    const TimeRecord start = zone.dates->DaylightStart();
    if (start.Day < end.Day) {
        return CompareTimeRecordsVar(t, start) && IsTimeRecordEarlier(t, end) ? dststate::Daylight
                                                                              : dststate::Standard;
    }
    // Daylight time across the turn of the year (southern zones).
    return CompareTimeRecordsVar(t, end) && IsTimeRecordEarlier(t, start) ? dststate::Standard
                                                                          : dststate::Daylight;
}

TimeRecord LocalToUniversalTime(TimeRecord t, bool daylight) {
    const int32_t state = GetDstState(t);
    if (state == dststate::NoTime) {
        return NoTimeRecord();
    }
    platform::SystemTime st = LogTimeToSystemTime(t);
    // The minute may now lie outside 0..59; SystemTimeToLogTime carries it. For 00:30 and a bias
    // of -60 it becomes -30, which ends as 23:30 of the day before.
    st.minute += BiasInForce(Zone().info, state, daylight);
    try {
        return SystemTimeToLogTime(st);
    } catch (const VBError&) {
        return MakeTimeRecord(0, 0.0f);  // beyond the calendar: names no segment
    }
}

double LocalToUniversalDate(double date) {
    return TimeRecordToDate(LocalToUniversalTime(DateToTimeRecord(date), false));
}

platform::SystemTime LogTimeToSystemTime(TimeRecord t) {
    // Infinity and NaN have no integer value, so they are refused before the casts below.
    if (!std::isfinite(t.Seconds)) {
        RaiseError(vberr::Overflow, "modHalvardFN.LogTimeToSystemTime");
    }
    const double whole = std::floor(static_cast<double>(t.Seconds));
    const auto ms = static_cast<int64_t>(whole) * 1000 +
                    static_cast<int64_t>(RoundHalfEven((t.Seconds - whole) * 1000.0));
    // Seconds outside one day move the date. For -0.25 seconds the floor gives -1 and the fraction
    // 750 ms, together -250 ms; the day shift is then -1 and the time 23:59:59.750.
    const int64_t dayShift = FloorDiv(ms, kMsPerDay);
    const int64_t msOfDay = ms - dayShift * kMsPerDay;
    const auto day = static_cast<int32_t>(t.Day + dayShift);
    const platform::CivilDate civil = platform::CivilFromDaySerial(day);
    platform::SystemTime st;
    st.year = civil.year;
    st.month = civil.month;
    st.day = civil.day;
    st.dayOfWeek = platform::WeekdayOfDaySerial(day) - 1;
    st.hour = static_cast<int32_t>(msOfDay / 3600000);
    st.minute = static_cast<int32_t>(msOfDay / 60000 % 60);
    st.second = static_cast<int32_t>(msOfDay / 1000 % 60);
    st.milliseconds = static_cast<int32_t>(msOfDay % 1000);
    return st;
}

TimeRecord SystemTimeToLogTime(const platform::SystemTime& st) {
    // Counting months from January 2000 lets an out-of-range month carry into the year. Month 13
    // of 2023 gives 288, which is January 2024; month 0 of 2000 gives -1, which is December 1999.
    const int64_t months = (static_cast<int64_t>(st.year) - 2000) * 12 + (st.month - 1);
    const int64_t year = 2000 + FloorDiv(months, 12);
    const int64_t month = months - FloorDiv(months, 12) * 12 + 1;
    // Keeps the year passed to DaySerialFromCivil within range; the later check catches days or
    // hours that carry the date past either end of the calendar.
    if (year < kFirstYear || year > kLastYear) {
        RaiseError(vberr::InvalidProcedureCall, "modHalvardFN.SystemTimeToLogTime");
    }
    const int64_t seconds =
        static_cast<int64_t>(st.hour) * 3600 + static_cast<int64_t>(st.minute) * 60 + st.second;
    const int64_t day =
        platform::DaySerialFromCivil(static_cast<int32_t>(year), static_cast<int32_t>(month), 1) +
        (static_cast<int64_t>(st.day) - 1) + FloorDiv(seconds, 86400);
    const int64_t secondOfDay = seconds - FloorDiv(seconds, 86400) * 86400;
    if (day < platform::DaySerialFromCivil(kFirstYear, 1, 1) ||
        day > platform::DaySerialFromCivil(kLastYear, 12, 31)) {
        RaiseError(vberr::InvalidProcedureCall, "modHalvardFN.SystemTimeToLogTime");
    }
    // From 65536 seconds on, a float moves in steps of 1/128 second, so milliseconds late in the
    // day are approximate, and 86399.999 becomes 86400.
    const float withMs =
        static_cast<float>(secondOfDay) + static_cast<float>(st.milliseconds) / 1000.0f;
    return NormaliseTimeRecord(day, withMs);
}

int16_t HourOf(TimeRecord t) {
    const double date = TimeRecordToDate(t);
    const double secondOfDay = RoundHalfEven((date - std::floor(date)) * 86400.0);
    // Rounding can reach 86400 seconds, which is hour 24; the remainder makes it 0. So 23:59:59.7
    // reads as hour 0, while the record's day stays as it was.
    return static_cast<int16_t>(static_cast<int32_t>(secondOfDay / 3600.0) % 24);
}

std::string ListLogFilesForTime(const std::string& folder, int16_t segmentsPerHour,
                                int16_t segmentLength, double start, double end, bool withAudio,
                                IProgress* progress) {
    if (folder.empty() || segmentsPerHour < 1 || segmentLength < 1) {
        RaiseError(vberr::InvalidProcedureCall, "modHalvardFN.GetLogFilesForTime");
    }
    const TimeRecord first = DateToTimeRecord(start);
    const TimeRecord last = DateToTimeRecord(end);
    if (end - start > kMaxListedDays) {
        RaiseError(vberr::InvalidProcedureCall, "modHalvardFN.GetLogFilesForTime",
                   "The period is longer than " + std::to_string(static_cast<int>(kMaxListedDays)) +
                       " days");
    }
    // The period's whole segments; none when the end is not after the start.
    const double segments = (end - start) * segmentsPerHour * 24.0;
    // The count only scales the progress; the loop ends by comparing times. Two hours at 4
    // segments an hour give 8.
    const int32_t count = segments > 0.0 ? CLng(segments) : 0;
    if (progress) {
        progress->setValue(progress->Min());
    }

    std::string list;
    Append(list, platform::JoinPath(folder, "*.*"));
    const std::string audio = platform::JoinPath(folder, "AUDIO/");
    const std::string data = platform::JoinPath(folder, "DATA/");

    int32_t day = first.Day;
    const auto startSecond = static_cast<int32_t>(first.Seconds);
    // Hour and index name the segment that holds the start: 10:20 with four segments of 900
    // seconds gives hour 10 and index 1, listed as segment 2.
    int32_t hour = startSecond / 3600;
    // With a length that does not divide the hour the last seconds still belong to its last one.
    int32_t index = MinLong(startSecond % 3600 / segmentLength, segmentsPerHour - 1);
    // No hour equals -1, so the first segment passes the hour test below and writes its hour's
    // pattern.
    int32_t lastHour = -1;
    int64_t done = 0;
    TimeRecord next;
    // The body runs before the end is tested, so an empty or reversed period still lists the
    // segment at its start.
    do {
        const auto segment = static_cast<int16_t>(index + 1);
        const std::string base = LogFileBaseName(day, static_cast<int16_t>(hour), segment, false);
        const std::string base1 = LogFileBaseName(day, static_cast<int16_t>(hour), segment, true);
        if (withAudio) {
            Append(list, audio + ZeroPad(day, 5) + "/" + base + ".WAV");
        }
        if (hour != lastHour) {
            Append(list, data + base.substr(0, 7) + "AA.*");
        }
        if (withAudio) {
            Append(list, audio + base1 + ".WAV");
        }
        // Added for every segment, so the list holds duplicates; the two-letter hour pattern above
        // is the one held back within an hour.
        Append(list, data + platform::FormatDateTime(day, 0, "yy-mm-dd") + ".*");
        Append(list, data + base1.substr(0, 7) + "A.*");

        lastHour = hour;
        if (++index >= segmentsPerHour) {
            index = 0;
            if (++hour > 23) {
                hour = 0;
                ++day;
            }
        }
        // Rebuilt from hour and index rather than by adding lengths, so each hour begins on the
        // full hour. Seven segments of 500 seconds end at 3500, yet the next one starts at 3600.
        next = MakeTimeRecord(day, static_cast<float>(hour * 3600 + index * segmentLength));
        ++done;
        if (progress) {
            // A period of no whole segment is done with its one listed segment.
            const int32_t percent =
                count > 0 ? CLng(static_cast<double>(done) / count * 100.0) : 100;
            // The first segment may begin before the start, so more can be listed than counted.
            // From 10:10 to 10:40 with four segments of 900 seconds the count is 2 but three are
            // listed, giving 150 percent before the clamp.
            progress->setValue(ClampLong(percent, progress->Min(), progress->Max()));
        }
    } while (IsTimeRecordEarlier(next, last));
    if (progress) {
        progress->setValue(progress->Max());
    }
    return list;
}

void LoadLogSettings(clsLog& log, const std::string& folder) {
    ReadSettings(log, folder);
}

bool LogSettingsCanBeRead() {
    return HasSettingsReader<clsLog>();
}

std::string GetLogFilesForTime(const std::string& folder, double start, double end, bool withAudio,
                               IProgress* progress, const LogSettingsLoader& loadSettings) {
    // Calling an empty std::function would throw std::bad_function_call, which is not the
    // program's own error type.
    if (!loadSettings) {
        RaiseError(vberr::ObjectNotSet, "modHalvardFN.GetLogFilesForTime");
    }
    clsLog log;  // lives only for the call
    loadSettings(log, folder);
    return ListLogFilesForTime(folder, log.NumLogSegmentsPerHour(), log.LogSegmentLength(), start,
                               end, withAudio, progress);
}

const platform::TimeZoneInformation& LoadedTimeZone() {
    // A reference into the cache: the next refresh or forget changes what it shows, so copy it to
    // keep a value.
    return Zone().info;
}

int32_t LoadedTimeZoneId() {
    return Zone().id;
}

void ForgetLoadedTimeZone() {
    // The fresh record's Unknown id makes the next refresh query the zone whatever the year.
    Zone() = LoadedZone{};
}

}  // namespace corvane
