// The date object: a day number and the seconds into that day, compared, shifted and formatted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// How Format rounds a quantity (seconds, minutes or hours) to a whole number; any other value
// rounds every quantity to 0.
enum enQVDateTimeRounding : int32_t {
    dtrRoundNormal = 0,  // nearest, halves to even
    dtrRoundUp = 1,      // ceiling
    dtrRoundDown = 2,    // floor
};

// A plain value: copies are independent. Every operation that yields a date returns a new one;
// only the field writes and SetFromVBDate change the object. Failures raise VBError; the object
// is then unchanged.
class clsDate {
  public:
    // Days since 30 December 1899 (day 0; 1 January 2000 is 36526).
    int32_t lDate = 0;
    // Seconds since the start of the day; the shifts keep 0 <= fTime < 86400, direct writes are
    // not checked.
    float fTime = 0.0f;

    clsDate() = default;
    clsDate(int32_t day, float seconds) : lDate(day), fTime(seconds) {}

    clsDate Copy() const { return *this; }

    // Shifts by noSeconds kept to the hundredth of a second (halves to even), whole days going to
    // the day. Hundredths beyond 32 bits or a day beyond 32 bits raise Overflow (6).
    clsDate AddSecs2Date(float noSeconds) const;
    clsDate RemoveSecsFromDate(float noSeconds) const;

    // Ordered by day, then by seconds compared exactly.
    bool IsSameAs(const clsDate& date1) const;
    bool IsAtLeast(const clsDate& date1) const;
    bool IsAtMost(const clsDate& date1) const;
    bool IsLaterThan(const clsDate& date1) const;
    bool IsEarlierThan(const clsDate& date1) const;

    // Against the clock (MorvelFunc::dtNow without the cut): positive when this date is past
    // (SecondsSince) or to come (SecondsUntil).
    double SecondsSince() const;
    double SecondsUntil() const;
    // Never negative, the same whichever side it is called on; days more than 24 855 apart raise
    // Overflow (6).
    double SecondsBetweenMeAnd(const clsDate& sd1) const;

    // lDate + fTime / 86400.
    double cToVBDate() const;
    // The whole days of the date serial (floor) and the seconds from midnight rounded to the whole
    // second; a rounding that reaches 86400 is 0 seconds of the next day. Not finite or beyond
    // 32-bit days raises Overflow (6).
    void SetFromVBDate(double vbDate);

    // This moment in the runtime's date pattern letters ("n" minutes, "s" seconds; see
    // platform/datefmt.h), rounded to the pattern's finest unit as eRounding asks ("c", "x" and
    // "t" keep the seconds as they are). "xxx" becomes the milliseconds within the second in three
    // digits, every other "x" the milliseconds since the start of the day.
    std::string Format(std::string_view sFormat, enQVDateTimeRounding eRounding) const;
};

}  // namespace corvane
