// A recurring schedule: next event, occurrence count and description.
#include "schedule/CSchedule.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/TimeRecord.h"
#include "platform/clock.h"
#include "platform/datefmt.h"
#include "platform/rounding.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"

namespace corvane {

namespace {

// Works out when a recurring schedule next falls due, counts its occurrences and puts its settings
// into words. GetNextScheduledEvent picks the base date and lets the time setting choose the time
// of day; when that passes the end of the day, AdvanceToNextPatternDay moves the date by the
// daily, weekly or monthly helper. The helpers change the clsDate in place and raise an error for
// settings that would keep them searching for ever. The date frame's limits are tested last,
// against the count that MarkEventOccurence keeps.
constexpr const char* kNextSource = "CSchedule.GetNextScheduledEvent";
constexpr int32_t kSecondsPerDay = 86400;

// Does not return, so callers can use it as the end of a branch without a return of their own.
[[noreturn]] void RaiseNoNextEvent() {
    RaiseError(errScheduleNoNextEvent, kNextSource,
               "The settings of this schedule give it no next event");
}

// Keeps the schedule's pointers from becoming null, which is why the methods below use them
// without a test.
template <class T>
std::shared_ptr<T> Checked(std::shared_ptr<T> object, const char* source) {
    if (!object) {
        RaiseError(vberr::ObjectNotSet, source);
    }
    return object;
}

// Monday 1 .. Sunday 7.
int32_t WeekdayMondayFirst(int32_t day) {
    // Turns a Sunday-first number into a Monday-first one: 2 gives (2 + 5) % 7 + 1 = 1, and 1
    // gives 7.
    return (platform::WeekdayOfDaySerial(day) + 5) % 7 + 1;
}

// Adds in 64 bits, so that a result outside the 32-bit range is caught before it is stored; the
// date is unchanged when the error is raised.
void AddDays(clsDate& date, int64_t days) {
    const int64_t moved = static_cast<int64_t>(date.lDate) + days;
    if (moved < std::numeric_limits<int32_t>::min() ||
        moved > std::numeric_limits<int32_t>::max()) {
        RaiseError(vberr::Overflow, kNextSource);
    }
    date.lDate = static_cast<int32_t>(moved);
}

// Moves the date forward by at least one day or raises an error. NumDays counts for edtDay; the
// other two kinds take the next matching day whatever it holds.
void AdvanceDaily(const CScheduleDaily& p, clsDate& date) {
    switch (p.SelectDay) {
        case edtDay:
            // A step of zero or less would leave the date where it is or move it back.
            if (p.NumDays < 1) {
                RaiseNoNextEvent();
            }
            AddDays(date, p.NumDays);
            return;
        case edtWeekday:
            // Moves before it tests, so the starting day itself does not count: a Friday goes on
            // to Monday, three days later.
            do {
                AddDays(date, 1);
            } while (WeekdayMondayFirst(date.lDate) > 5);
            return;
        case edtWeekendDay:
            // A Saturday goes on to the Sunday after it, and a Sunday to the Saturday six days
            // later.
            do {
                AddDays(date, 1);
            } while (WeekdayMondayFirst(date.lDate) < 6);
            return;
        default:
            RaiseNoNextEvent();
    }
}

// After the last day of a week the search jumps over recurFreq - 1 whole weeks.
void AdvanceWeekly(const CScheduleWeekly& p, clsDate& date) {
    // Bits 0 to 6 stand for Monday to Sunday. With none of them set the loop below would find no
    // day to stop at, and a frequency below 1 would jump backwards.
    if (p.recurFreq < 1 || (p.dayFlags & 127) == 0) {
        RaiseNoNextEvent();
    }
    int32_t weekday = WeekdayMondayFirst(date.lDate);
    // Leaving a Sunday means that a week is used up. With a frequency of 2 and just Monday set, a
    // Monday walks 6 days to Sunday, jumps 7 and steps 1 more, 14 days in all. The jump is in
    // whole weeks, so the weekday stays right.
    do {
        if (weekday == 7) {
            AddDays(date, (static_cast<int64_t>(p.recurFreq) - 1) * 7);
        }
        AddDays(date, 1);
        weekday = WeekdayMondayFirst(date.lDate);
    } while ((p.dayFlags & (1 << (weekday - 1))) == 0);
}

// Century years count just when 400 divides them: 2000 is a leap year, 1900 is not.
bool IsLeapYear(int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table.
int32_t DaysInMonth(int64_t year, int32_t month) {
    static constexpr int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Whether a day (Monday-first weekday) is one that the monthly day word names.
bool MatchesMonthlyDay(MonthlyDay what, int32_t weekday) {
    switch (what) {
        case patDay:
            return true;
        case patWeekday:
            return weekday <= 5;
        case patWeekendDay:
            return weekday >= 6;
        default:  // patMSunday (3) .. patMSaturday (9): Sunday is 7, Monday 1
            return weekday == (what - patMSunday + 6) % 7 + 1;
    }
}

// The pattern's day (1-based) in a month of `length` days whose first day is `firstWeekday`.
int32_t MonthlyEventDay(const CScheduleMonthly& p, int32_t firstWeekday, int32_t length) {
    if (p.specificDay) {
        // A month shorter than the day number has its event on its last day.
        return std::min(p.dayNum, length);
    }
    // seen is the number of matches before this day, and positions count from 0 for the first. For
    // the second Tuesday of a month that starts on a Wednesday, day 7 matches with seen 0 and day
    // 14 with seen 1, so 14 is returned. For patLast nothing is counted and last keeps the latest
    // match.
    int32_t seen = 0;
    int32_t last = 0;
    for (int32_t day = 1; day <= length; ++day) {
        // Gives the weekday of this day of the month; for day 1 it is firstWeekday itself.
        if (MatchesMonthlyDay(p.dayPatDay, (firstWeekday + day - 2) % 7 + 1)) {
            last = day;
            if (p.dayPatPos != patLast && seen++ == p.dayPatPos) {
                return day;
            }
        }
    }
    return last;  // every month has at least four of each kind, so only patLast gets here
}

// The first day after the date's day that the monthly pattern names.
void AdvanceMonthly(const CScheduleMonthly& p, clsDate& date) {
    // Checked before the search, because the loop's promise to end by the next month rests on a
    // pattern that names a real day of it.
    const bool valid = p.specificDay ? p.dayNum >= 1 && p.dayNum <= 31
                                     : p.dayPatPos >= patFirst && p.dayPatPos <= patLast &&
                                           p.dayPatDay >= patDay && p.dayPatDay <= patMSaturday;
    if (!valid) {
        RaiseNoNextEvent();
    }
    const platform::CivilDate civil = platform::CivilFromDaySerial(date.lDate);
    int64_t year = civil.year;
    int32_t month = civil.month;
    // Held in 64 bits, so that a step past the last possible date reaches AddDays as a number it
    // can refuse.
    int64_t monthStart = static_cast<int64_t>(date.lDate) - (civil.day - 1);
    int32_t firstWeekday = WeekdayMondayFirst(date.lDate - (civil.day - 1));
    for (;;) {
        const int32_t length = DaysInMonth(year, month);
        const int64_t event = monthStart + MonthlyEventDay(p, firstWeekday, length) - 1;
        // An event on the date itself does not count. For day 31 and a date of 31 January the
        // search goes on to February and gives its last day, the 28th or 29th; the search after
        // that gives 31 March, as the day number comes from the pattern and not from the last
        // event.
        if (event > date.lDate) {
            AddDays(date, event - date.lDate);
            return;
        }
        // The next month's event always lies after the date: at most one more round.
        monthStart += length;
        // The weekday of the next month's first day: a 31-day month that starts on Monday (1)
        // gives (0 + 31) % 7 + 1 = 4, a Thursday.
        firstWeekday = (firstWeekday - 1 + length) % 7 + 1;
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
}

// Whole days as the date serial's general form (the time only when it is not midnight).
std::string GeneralDate(const clsDate& date) {
    const TimeRecord rec = DateToTimeRecord(date.cToVBDate());
    return platform::FormatDateTime(rec.Day, static_cast<int32_t>(rec.Seconds), "c");
}

std::string TimeOfDay(int32_t seconds) {
    // Brings a value outside the day back into it, negative ones included: -60 becomes 86340, one
    // minute before midnight, and 86400 becomes 0.
    const int32_t within = (seconds % kSecondsPerDay + kSecondsPerDay) % kSecondsPerDay;
    return platform::FormatDateTime(0, within, "ttttt");
}

// A count of one leaves the number out and takes the singular. An unknown kind of day ends the
// text early and raises no error, unlike AdvanceDaily.
std::string DailyWords(const CScheduleDaily& p) {
    std::string text = "every ";
    const bool one = p.NumDays == 1;
    if (!one) {
        text += Str(p.NumDays) + " ";
    }
    switch (p.SelectDay) {
        case edtDay:
            return text + (one ? "day" : "days");
        case edtWeekday:
            return text + (one ? "weekday" : "weekdays");
        case edtWeekendDay:
            return text + (one ? "weekend day" : "weekend days");
        default:
            return text;
    }
}

// Reads dayFlags in the bit order that AdvanceWeekly uses, Monday in bit 0; the separators are
// part of the names.
std::string WeeklyWords(const CScheduleWeekly& p) {
    static constexpr const char* kDays[] = {"Monday, ", "Tuesday, ",  "Wednesday, ", "Thursday, ",
                                            "Friday, ", "Saturday, ", "Sunday"};
    std::string text = "every " + Str(p.recurFreq) + " weeks on the following days: ";
    for (int i = 0; i < 7; ++i) {
        if ((p.dayFlags & (1 << i)) != 0) {
            text += kDays[i];
        }
    }
    return text;
}

// The word tables are indexed by the enum values, so their order has to follow MonthlyDay and the
// positions. A value outside the range leaves its word out instead of reading past the table,
// where AdvanceMonthly raises an error.
std::string MonthlyWords(const CScheduleMonthly& p) {
    static constexpr const char* kPositions[] = {"first", "second", "third", "fourth", "last"};
    static constexpr const char* kDays[] = {"day",    "weekday", "weekend day", "Sunday",
                                            "Monday", "Tuesday", "Wednesday",   "Thursday",
                                            "Friday", "Saturday"};
    std::string day;
    if (p.specificDay) {
        day = OrdinalText(p.dayNum);
    } else {
        if (p.dayPatPos >= patFirst && p.dayPatPos <= patLast) {
            day = kPositions[p.dayPatPos];
        }
        day += " ";
        if (p.dayPatDay >= patDay && p.dayPatDay <= patMSaturday) {
            day += kDays[p.dayPatDay];
        }
    }
    return "on the " + day + " of the month";
}

}  // namespace

// Creates all three patterns and both frames, whichever PatternType is in use, so that the type
// can be switched without a null pointer.
CSchedule::CSchedule()
    : daily_(std::make_shared<CScheduleDaily>()),
      weekly_(std::make_shared<CScheduleWeekly>()),
      monthly_(std::make_shared<CScheduleMonthly>()),
      dateFrame_(std::make_shared<CScheduleDateFrame>()),
      timeFrame_(std::make_shared<CScheduleTimeFrame>()) {}

// Shares the caller's object, so later changes to it show in the schedule. A null pointer raises
// an error before the assignment, and the old pattern stays. The other four setters work the same
// way.
void CSchedule::setDailyPattern(std::shared_ptr<CScheduleDaily> pattern) {
    daily_ = Checked(std::move(pattern), "CSchedule.DailyPattern");
}

void CSchedule::setWeeklyPattern(std::shared_ptr<CScheduleWeekly> pattern) {
    weekly_ = Checked(std::move(pattern), "CSchedule.WeeklyPattern");
}

void CSchedule::setMonthlyPattern(std::shared_ptr<CScheduleMonthly> pattern) {
    monthly_ = Checked(std::move(pattern), "CSchedule.MonthlyPattern");
}

void CSchedule::setDateFrame(std::shared_ptr<CScheduleDateFrame> frame) {
    dateFrame_ = Checked(std::move(frame), "CSchedule.DateFrame");
}

void CSchedule::setTimeFrame(std::shared_ptr<CScheduleTimeFrame> frame) {
    timeFrame_ = Checked(std::move(frame), "CSchedule.TimeFrame");
}

// Moves the date at least one day forward or raises an error, and leaves the time of day alone.
// StepEveryXSecs relies on this when it counts the days left.
void CSchedule::AdvanceToNextPatternDay(clsDate& date) const {
    switch (PatternType) {
        case eptDaily:
            AdvanceDaily(*daily_, date);
            return;
        case eptWeekly:
            AdvanceWeekly(*weekly_, date);
            return;
        case eptMonthly:
            AdvanceMonthly(*monthly_, date);
            return;
        default:
            RaiseNoNextEvent();
    }
}

// Adds the step until the time of day lies within the frame's ranges, counting how often midnight
// is passed, then moves the date by that many pattern days. From 84600 with a step of 3600 the sum
// is 88200: one midnight and 1800 seconds, half past midnight on the next pattern day if the
// ranges allow it.
void CSchedule::StepEveryXSecs(clsDate& candidate) const {
    const CScheduleTimeFrame& frame = *timeFrame_;
    const int32_t step = frame.TimeValue;
    if (step <= 0) {
        RaiseNoNextEvent();
    }
    // The seconds of the day repeat after at most 86400 steps of a whole number of seconds, so a
    // range that the first 86400 steps miss is never met. The days are moved afterwards.
    double seconds = candidate.fTime;
    int64_t wraps = 0;
    bool found = false;
    for (int32_t n = 0; n < kSecondsPerDay && !found; ++n) {
        seconds += step;
        if (seconds >= kSecondsPerDay) {
            // A step can span several days: 200000 seconds from midnight are 2 days and 27200
            // seconds, so two pattern days are counted.
            const double days = std::floor(seconds / kSecondsPerDay);
            seconds -= days * kSecondsPerDay;
            wraps += static_cast<int64_t>(days);
        }
        // Narrowed in each round to the precision of fTime, so that the value tested is the one
        // stored at the end.
        seconds = static_cast<float>(seconds);
        found = frame.WithinRanges(static_cast<float>(seconds));
    }
    if (!found) {
        RaiseNoNextEvent();
    }
    // Every advance moves at least one day: more advances than days are left is an overflow.
    if (wraps > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) - candidate.lDate) {
        RaiseError(vberr::Overflow, kNextSource);
    }
    // A plain day step can be multiplied out: 5 midnights with NumDays 2 move the date 10 days.
    // The test of NumDays is repeated because AdvanceDaily is not called on this path.
    if (PatternType == eptDaily && daily_->SelectDay == edtDay && wraps > 0) {
        if (daily_->NumDays < 1) {
            RaiseNoNextEvent();
        }
        AddDays(candidate, wraps * daily_->NumDays);
    } else {
        // Other patterns move by uneven distances, so the days have to be walked one advance at a
        // time.
        for (int64_t i = 0; i < wraps; ++i) {
            AdvanceToNextPatternDay(candidate);
        }
    }
    candidate.fTime = static_cast<float>(seconds);
}

// Leaves LastEvent and the occurrence count as they are; the caller records an event through
// MarkEventOccurence. Raises an error when the settings give no event or a limit of the date frame
// is reached.
clsDate CSchedule::GetNextScheduledEvent(const clsDate& LastEvent) const {
    const CScheduleDateFrame& dates = *dateFrame_;
    // With the date frame on, a base before StartAt is replaced by StartAt, so the search does not
    // begin ahead of the schedule.
    clsDate candidate =
        dates.Enabled && LastEvent.IsEarlierThan(dates.StartAt) ? dates.StartAt : LastEvent;
    const int32_t value = timeFrame_->TimeValue;
    switch (timeFrame_->TimeScheduleType) {
        case etsOneShot:
            // The value is a second of the day. With 36000 (10:00), a base at 40000 has missed it
            // and moves to the next pattern day, while one at 30000 stays on its day.
            if (static_cast<double>(candidate.fTime) > value) {
                AdvanceToNextPatternDay(candidate);
            }
            candidate.fTime = static_cast<float>(value);
            break;
        // The value is in seconds past the hour. For a base of 10:20, 1800 is still ahead and
        // gives 37800 (10:30), while 900 has gone by and gives 11 * 3600 + 900 = 40500 (11:15).
        case etsPerHour: {
            // The last half second of a day counts as its last second, not as hour 24.
            const int64_t s = std::min<int64_t>(CLng(candidate.fTime), kSecondsPerDay - 1);
            int64_t hour = s / 3600;
            const int64_t minute = (s % 3600) / 60;
            if (minute <= value / 60) {
                candidate.fTime = static_cast<float>(hour * 3600 + value);
            } else {
                if (hour == 23) {
                    AdvanceToNextPatternDay(candidate);
                    // Makes the sum below come out as hour 0 of the new day.
                    hour = -1;
                }
                candidate.fTime = static_cast<float>((hour + 1) * 3600 + value);
            }
            break;
        }
        case etsEveryXSecs:
            StepEveryXSecs(candidate);
            break;
        default:
            break;
    }
    if (dates.Enabled) {
        // The count holds the events already marked, so with a limit of 5 the fifth mark is the
        // last and the next call raises the error.
        if (dates.EndType == eetOccur && occurrences_ >= dates.EndNumOccur) {
            RaiseError(errScheduleOverOccurence, kNextSource,
                       "This schedule has already reached its maximum number of occurences");
        }
        if (dates.EndType == eetDate && candidate.IsLaterThan(dates.EndAt)) {
            RaiseError(errSchedulePastEndDate, kNextSource,
                       "The next event is past the end date for this schedule");
        }
    }
    return candidate;
}

// Writes a text just where the settings have words for it. With the date frame off, or a type it
// does not know, the string keeps what the caller passed in, so the caller should hand over empty
// ones.
void CSchedule::GetHumanFormat(std::string& sDateRange, std::string& sReoccur,
                               std::string& sTimeRange) const {
    const CScheduleDateFrame& dates = *dateFrame_;
    if (dates.Enabled) {
        switch (dates.EndType) {
            case eetNone:
                sDateRange = "starting on " + GeneralDate(dates.StartAt);
                break;
            case eetOccur:
                sDateRange = "starting on " + GeneralDate(dates.StartAt) + " and ending after " +
                             Str(dates.EndNumOccur) + " occurences.";
                break;
            case eetDate:
                sDateRange =
                    "between " + GeneralDate(dates.StartAt) + " and " + GeneralDate(dates.EndAt);
                break;
            default:
                break;
        }
    }
    switch (PatternType) {
        case eptDaily:
            sReoccur = DailyWords(*daily_);
            break;
        case eptWeekly:
            sReoccur = WeeklyWords(*weekly_);
            break;
        case eptMonthly:
            sReoccur = MonthlyWords(*monthly_);
            break;
        default:
            break;
    }
    const int32_t value = timeFrame_->TimeValue;
    switch (timeFrame_->TimeScheduleType) {
        case etsOneShot:
            sTimeRange = "at " + TimeOfDay(value);
            break;
        case etsPerHour:
            // Whole minutes: 900 seconds read as 15, and a remainder below a minute is dropped.
            sTimeRange = "every hour at " + Str(value / 60) + " minutes past the hour";
            break;
        case etsEveryXSecs:
            sTimeRange = "every " + Str(value) + " seconds";
            break;
        default:
            break;
    }
}

// Tests for the largest count before adding, since a signed overflow has no defined result; the
// count and its stored copy are then left as they were.
void CSchedule::MarkEventOccurence(std::string_view RegKey) {
    if (occurrences_ == std::numeric_limits<int32_t>::max()) {
        RaiseError(vberr::Overflow, "CSchedule.MarkEventOccurence");
    }
    ++occurrences_;
    StoreOccurrences(RegKey);
}

// With the count back at 0, a schedule that had reached its number of occurrences can give events
// again.
void CSchedule::ResetOccurenceCount(std::string_view RegKey) {
    occurrences_ = 0;
    StoreOccurrences(RegKey);
}

// Looks at the last two digits first, because 11 to 13 take "th" in spite of their last digit: 112
// gives "112th", 22 gives "22nd". Zero and negative numbers fall through to "th", which matters
// because MonthlyWords passes the day number unchecked.
std::string OrdinalText(int32_t number) {
    const int32_t lastTwo = number % 100;
    const char* suffix = "th";
    if (lastTwo < 11 || lastTwo > 13) {
        switch (number % 10) {
            case 1:
                suffix = "st";
                break;
            case 2:
                suffix = "nd";
                break;
            case 3:
                suffix = "rd";
                break;
            default:
                break;
        }
    }
    return Str(number) + suffix;
}

}  // namespace corvane
