// Time records: a day serial and the seconds within that day, with comparisons, shifts and
// conversions.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// 8 bytes, passed by value. Day: whole days since 30 December 1899. Seconds: since midnight of that
// day, 0 <= Seconds < 86400 in every record the procedures below produce.
struct TimeRecord {
    int32_t Day = 0;
    float Seconds = 0.0f;
    bool operator==(const TimeRecord&) const = default;
};

// {day, seconds}, unchanged.
TimeRecord MakeTimeRecord(int32_t day, float seconds);

// The current local time from one clock reading; with `cutToHour` the start of the hour of the
// time rounded to the whole second (00:59:59.6 gives 01:00:00). A time that reaches 86400 seconds
// (by the float's step or the rounding) is 0 seconds of the next day.
TimeRecord GetNowTimeRecord(bool cutToHour = false);

// Moves the record by `seconds` kept to the hundredth of a second (halves to even), carrying whole
// days. Hundredths beyond 32 bits, or a day beyond 32 bits, raise Overflow (6).
TimeRecord AddSecondsToTimeRecord(float seconds, TimeRecord rec);

// The shift itself, by a number of hundredths of a second.
TimeRecord AddHundredthsToTimeRecord(int64_t hundredths, TimeRecord rec);

// Carries the seconds into 0 <= seconds < 86400, moving the day. A day beyond 32 bits or seconds
// that are not finite raise Overflow (6).
TimeRecord NormaliseTimeRecord(int64_t day, float seconds);

// (a.Day - b.Day) x 86400 + a.Seconds - b.Seconds: positive when a is later.
double SecondsBetweenTimeRecords(TimeRecord a, TimeRecord b);
// Seconds from `rec` to now (GetNowTimeRecord without the cut).
double SecondsSinceTimeRecord(TimeRecord rec);

// Ordered by day, then by seconds.
bool IsTimeRecordLater(TimeRecord a, TimeRecord b);
bool IsTimeRecordEarlier(TimeRecord a, TimeRecord b);
// a at or after b.
bool CompareTimeRecordsVar(TimeRecord a, TimeRecord b);

// A date serial (days since day 0, the time of day as the fraction; before day 0 the fraction
// still counts forward from midnight of floor(date)) to the record of that moment to the nearest
// whole second. Not finite or beyond 32-bit days raises Overflow (6).
TimeRecord DateToTimeRecord(double date);
// The date serial of the record, its seconds rounded to the whole second (halves to even);
// 86399.6 seconds give midnight at the start of the next day.
double TimeRecordToDate(TimeRecord rec);

// The month's full name in the user's language (the program's locale); "" outside 1..12.
std::string GetMonthName(int32_t month);
// "hh:mm:ss" with two digits each (25509 gives "07:05:09"); hours are not wrapped at 24.
// Negative seconds raise Invalid procedure call (5).
std::string FormatSecondsAsTime(int32_t seconds);

}  // namespace corvane
