// Tests of the date object and the global date functions: shifts, comparisons, differences,
// date serials, formatting with its roundings, the clock and time ranges.
#include <gtest/gtest.h>

#include <limits>

#include "platform/clock.h"
#include "platform/vberr.h"
#include "schedule/MorvelFunc.h"
#include "schedule/clsDate.h"
#include "tests/support/raised.h"
#include "tests/support/scoped_env.h"

namespace corvane {
namespace {

using test::ErrorNumberOf;

// The day must match exactly, while EXPECT_FLOAT_EQ lets the seconds differ by up to four float
// steps. Late in the day one step is 1/128 second, so about 0.03 second passes there. Where the
// exact stored float matters, compare fTime with EXPECT_EQ instead.
void ExpectDate(const clsDate& got, int32_t day, float seconds, const std::string& what) {
    EXPECT_EQ(got.lDate, day) << what;
    EXPECT_FLOAT_EQ(got.fTime, seconds) << what;
}

// Shifts work in hundredths of a second and bring the result back into one day by carrying or
// borrowing days. The table covers both directions, amounts of several days and amounts too small
// to count.
TEST(clsDate, ShiftsCarryWholeDaysAndKeepHundredths) {
    struct Case {
        int32_t day;
        float seconds;
        float add;  // negative: RemoveSecsFromDate of the amount
        int32_t wantDay;
        float wantSeconds;
    };
    // 86000 + 500 is 86500, one day and 100 seconds. 10 - 15 is -5, so a day is borrowed and 86395
    // is left. 80000 + 90061.25 is 170061.25, which holds one whole day and 83661.25 seconds. An
    // amount of 0.004 is less than half a hundredth and moves nothing.
    const Case cases[] = {
        {40000, 86000.0f, 500.0f, 40001, 100.0f},
        {40000, 10.0f, -15.0f, 39999, 86395.0f},
        {40000, 80000.0f, 90061.25f, 40001, 83661.25f},
        {40000, 100.0f, 0.004f, 40000, 100.0f},
        {40000, 100.0f, -0.004f, 40000, 100.0f},
        {40000, 0.0f, 86400.0f * 3, 40003, 0.0f},
        {40000, 0.0f, -86400.0f * 3, 39997, 0.0f},
        {40000, 70000.0f, 0.125f, 40000, 70000.12f},  // 12.5 hundredths, half to even
    };
    for (const Case& c : cases) {
        const clsDate from(c.day, c.seconds);
        // The sign in the table only selects the method; both get a positive amount here. Negative
        // arguments are tried after the loop.
        const clsDate got = c.add >= 0 ? from.AddSecs2Date(c.add) : from.RemoveSecsFromDate(-c.add);
        ExpectDate(got, c.wantDay, c.wantSeconds, std::to_string(c.add));
        ExpectDate(from, c.day, c.seconds, "the object itself is unchanged");
    }
    // A negative amount added is the same as that amount removed.
    ExpectDate(clsDate(40000, 0.0f).AddSecs2Date(-0.5f), 39999, 86399.5f, "plus -0.5");
    ExpectDate(clsDate(40000, 0.0f).RemoveSecsFromDate(-0.5f), 40000, 0.5f, "less -0.5");
    // The 32-bit float holds 1/128 second steps late in the day: the nearest float is stored.
    EXPECT_EQ(clsDate(40000, 86399.0f).AddSecs2Date(0.01f).fTime, 86399.0078125f);
}

// A count of hundredths in 32 bits ends at 2147483647, or 21474836.47 seconds. Floats of this size
// lie 2 apart, so 21474836 and 21474838 are neighbours on either side of that limit: the first
// must pass and the second must raise, in both directions.
TEST(clsDate, ShiftsRaiseOverflowAndLeaveNoNewObject) {
    const int32_t max = std::numeric_limits<int32_t>::max();
    const int32_t min = std::numeric_limits<int32_t>::min();
    EXPECT_EQ(ErrorNumberOf([] { clsDate(40000, 0.0f).AddSecs2Date(21474838.0f); }),
              vberr::Overflow);
    EXPECT_EQ(ErrorNumberOf([] { clsDate(40000, 0.0f).RemoveSecsFromDate(21474838.0f); }),
              vberr::Overflow);
    // Here the amount is small and the day is what overflows: 86000 + 1000 passes midnight, and
    // there is no day after the largest one. The next check borrows a day below the smallest one
    // in the same way.
    EXPECT_EQ(ErrorNumberOf([max] { clsDate(max, 86000.0f).AddSecs2Date(1000.0f); }),
              vberr::Overflow);
    EXPECT_EQ(ErrorNumberOf([min] { clsDate(min, 10.0f).RemoveSecsFromDate(20.0f); }),
              vberr::Overflow);
    // ErrorNumberOf gives 0 when nothing is raised, so this proves that the largest float below
    // the limit is still accepted.
    EXPECT_EQ(ErrorNumberOf([] { clsDate(40000, 0.0f).AddSecs2Date(21474836.0f); }), 0);
}

// The day decides first and the seconds count only when the days are equal. Seconds are compared
// with no tolerance, so two dates that print alike can still differ.
TEST(clsDate, ComparisonsOrderByDayThenExactSeconds) {
    struct Case {
        clsDate a, b;
        bool same, atLeast, atMost, later, earlier;
    };
    // Unequal pairs come in both orders, so a comparison that swaps its operands fails. In the
    // fourth row the later date has the far smaller seconds, 0 against 86399.99, which catches a
    // comparison that looks at seconds before the day.
    const Case cases[] = {
        {{40000, 10.5f}, {40000, 10.5f}, true, true, true, false, false},
        {{40000, 10.5f}, {40000, 10.25f}, false, true, false, true, false},
        {{40000, 10.25f}, {40000, 10.5f}, false, false, true, false, true},
        {{40001, 0.0f}, {40000, 86399.99f}, false, true, false, true, false},
        {{39999, 86399.99f}, {40000, 0.0f}, false, false, true, false, true},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.a.lDate) + " " + std::to_string(c.a.fTime);
        EXPECT_EQ(c.a.IsSameAs(c.b), c.same) << what;
        EXPECT_EQ(c.a.IsAtLeast(c.b), c.atLeast) << what;
        EXPECT_EQ(c.a.IsAtMost(c.b), c.atMost) << what;
        EXPECT_EQ(c.a.IsLaterThan(c.b), c.later) << what;
        EXPECT_EQ(c.a.IsEarlierThan(c.b), c.earlier) << what;
    }
    // Changing the copy must leave the source alone, so Copy has to give a separate object and not
    // a second handle to the same one.
    const clsDate a(40000, 5.0f);
    clsDate b = a.Copy();
    b.fTime = 6.0f;
    EXPECT_EQ(a.fTime, 5.0f);
    EXPECT_TRUE(b.IsLaterThan(a));
}

// SecondsBetweenMeAnd gives a distance without a sign, whereas SecondsSince and SecondsUntil are
// signed and measure against the current clock.
TEST(clsDate, DifferencesAgainstEachOtherAndTheClock) {
    const clsDate a(10, 100.0f);
    const clsDate b(11, 50.0f);
    // One day less the 50 seconds by which the later date falls short: 86400 + 50 - 100 = 86350,
    // whichever date is asked.
    EXPECT_EQ(a.SecondsBetweenMeAnd(b), 86350.0);
    EXPECT_EQ(b.SecondsBetweenMeAnd(a), 86350.0);
    EXPECT_EQ(a.SecondsBetweenMeAnd(a), 0.0);
    // The result is a double but is still held to the 32-bit range: 24855 days are 2147472000
    // seconds and fit, while 24856 days are 2147558400 and raise Overflow.
    EXPECT_EQ(clsDate(0, 0.0f).SecondsBetweenMeAnd(clsDate(24855, 0.0f)), 24855.0 * 86400.0);
    EXPECT_EQ(ErrorNumberOf([] { clsDate(0, 0.0f).SecondsBetweenMeAnd(clsDate(24856, 0.0f)); }),
              vberr::Overflow);

    // Across midnight: a date taken at 23:59:59 is 2 seconds past at 00:00:01.
    platform::TestClock clock(40000, 86399.0);
    const clsDate taken = MorvelFunc::dtNow();
    // The clock now stands at day 40001, second 1. That is why a date at second 61 of that day is
    // 60 seconds ahead in the check below.
    clock.Advance(2.0);
    EXPECT_DOUBLE_EQ(taken.SecondsSince(), 2.0);
    EXPECT_DOUBLE_EQ(taken.SecondsUntil(), -2.0);
    EXPECT_DOUBLE_EQ(clsDate(40001, 61.0f).SecondsUntil(), 60.0);
    // From the smallest day up to day 40001 the difference in days alone is 2147523649, already
    // beyond 32 bits.
    EXPECT_EQ(
        ErrorNumberOf([] { clsDate(std::numeric_limits<int32_t>::min(), 0.0f).SecondsSince(); }),
        vberr::Overflow);
}

// The whole part of a serial, rounded towards minus infinity, is the day, and the rest is a
// fraction of 86400 seconds rounded to a whole second. So -0.75 is day -1 plus a quarter day,
// 21600 seconds, and 86399.7 seconds round to 86400 and become second 0 of the next day.
TEST(clsDate, DateSerials) {
    struct Case {
        double serial;
        int32_t day;
        float seconds;
    };
    const Case cases[] = {
        {36526.5, 36526, 43200.0f},
        {36526.0 + 45296.0 / 86400.0, 36526, 45296.0f},
        {36526.0 + 45296.4 / 86400.0, 36526, 45296.0f},  // to the whole second
        {36526.0 + 86399.7 / 86400.0, 36527, 0.0f},
        {-0.75, -1, 21600.0f},
    };
    for (const Case& c : cases) {
        ExpectDate(MorvelFunc::dtCVBDate(c.serial), c.day, c.seconds, std::to_string(c.serial));
        // The starting values match no row, so a field that SetFromVBDate failed to write would
        // show up.
        clsDate set(1, 2.0f);
        set.SetFromVBDate(c.serial);
        ExpectDate(set, c.day, c.seconds, std::to_string(c.serial));
    }
    // A half and a quarter day are exact in binary, so these results can be compared without a
    // tolerance.
    EXPECT_EQ(clsDate(36526, 43200.0f).cToVBDate(), 36526.5);
    EXPECT_EQ(clsDate(36526, 21600.0f).cToVBDate(), 36526.25);
    clsDate unchanged(5, 5.0f);
    // 1e11 does not fit a 32-bit day. The range has to be checked before either field is assigned,
    // or the object would be left half changed.
    EXPECT_EQ(ErrorNumberOf([&] { unchanged.SetFromVBDate(1e11); }), vberr::Overflow);
    ExpectDate(unchanged, 5, 5.0f, "a failed set changes nothing");
}

// The expected texts contain English month and weekday names, AM/PM and the US long date, so the
// locale is fixed for as long as each test runs.
class clsDateFormat : public ::testing::Test {
  protected:
    test::ScopedLocale english{QLocale(QLocale::English, QLocale::UnitedStates)};
};

// Format first rounds the time to the smallest unit that the pattern shows and only then splits it
// into fields, so a rounding can carry into the hour or the date. At 12:34:56.7, "h:n" rounded up
// gives 12:35, and "h" rounded to nearest gives 13.
TEST_F(clsDateFormat, RoundsToThePatternsFinestUnit) {
    const int32_t day = platform::DaySerialFromCivil(2024, 3, 15);
    // The table keeps the rounding as a plain int so that it can also hold 3, which is none of the
    // three named roundings.
    const auto R = [](int v) { return static_cast<enQVDateTimeRounding>(v); };
    struct Case {
        float seconds;
        const char* pattern;
        int rounding;
        const char* want;
    };
    // A date pattern without a time counts the hour as its finest unit: 84600 seconds is 23.5
    // hours, which rounds to 24 and shows the 16th, while rounding down keeps 23 and the 15th.
    // With x in the pattern the three roundings agree. A lone x is the milliseconds of the whole
    // day, 3723.25 seconds giving 3723250, but xxx is the three-digit part within the second.
    const Case cases[] = {
        {45296.7f, "h:n:s", dtrRoundNormal, "12:34:57"},
        {45296.7f, "h:n:s", dtrRoundDown, "12:34:56"},
        {45296.7f, "h:n:s", dtrRoundUp, "12:34:57"},
        {45296.7f, "h:n", dtrRoundUp, "12:35"},
        {45296.7f, "h:n", dtrRoundDown, "12:34"},
        {45296.7f, "h", dtrRoundNormal, "13"},
        {45296.7f, "h:n:s xxx", dtrRoundNormal, "12:34:56 700"},
        {45296.7f, "h:n:s xxx", dtrRoundUp, "12:34:56 700"},
        {45296.7f, "h:n:s xxx", dtrRoundDown, "12:34:56 700"},
        {3723.25f, "x", dtrRoundNormal, "3723250"},
        {3723.007f, "s.xxx", dtrRoundNormal, "3.007"},
        {84600.0f, "dd/mm/yyyy", dtrRoundUp, "16/03/2024"},  // 23:30 shown to the hour
        {84600.0f, "dd/mm/yyyy", dtrRoundNormal, "16/03/2024"},
        {84600.0f, "dd/mm/yyyy", dtrRoundDown, "15/03/2024"},
        {86399.6f, "h:n:s", dtrRoundNormal, "0:0:0"},
        {86399.6f, "dd h:n:s", dtrRoundNormal, "16 0:0:0"},
        {86399.6f, "dd h:n:s", dtrRoundDown, "15 23:59:59"},
        {45296.7f, "h:n:s", 3, "0:0:0"},  // any other rounding value gives 0
        {45296.7f, "xxx", 3, "000"},
        {2.5f, "s", dtrRoundNormal, "2"},  // halves to even
        {3.5f, "s", dtrRoundNormal, "4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clsDate(day, c.seconds).Format(c.pattern, R(c.rounding)), c.want)
            << c.pattern << " at " << c.seconds << " rounding " << c.rounding;
    }
}

// Letters are read by their context and partly by their case. The time is 13:05:09, so a pattern
// that stops at minutes drops 9 seconds without changing the minute.
TEST_F(clsDateFormat, PatternLetters) {
    const clsDate at(platform::DaySerialFromCivil(2024, 3, 15), 13 * 3600 + 5 * 60 + 9);  // Fri
    struct Case {
        const char* pattern;
        const char* want;
    };
    // For "w ww q y", Friday is 6 when Sunday is 1, and the day of the year is 31 + 29 + 15 = 75.
    // An AM/PM marker switches the hour to 1 to 12 and is written in the case of the pattern. A
    // backslash or quotes keep text literal, and x gives 47109 seconds as 47109000.
    const Case cases[] = {
        {"yyyy-mm-dd hh:nn:ss", "2024-03-15 13:05:09"},
        {"YYYY-MM-DD HH:NN:SS", "2024-03-15 13:00:00"},  // no lower-case s or n: to the hour
        {"yymmdd", "240315"},
        {"d/m/yy", "15/3/24"},
        {"hh:mm:ss", "13:05:09"},  // m after an hour is the minute
        {"mm:ss", "05:09"},        // m before a second is the minute
        {"mmm mmmm", "Mar March"},
        {"ddd dddd", "Fri Friday"},
        {"w ww q y", "6 11 1 75"},
        {"h:nn AM/PM", "1:05 PM"},
        {"hh:nn a/p", "01:05 p"},
        {"hh:nn am/pm", "01:05 pm"},
        {"ttttt", "1:05:09 PM"},
        {"\\h h \"at\" s", "h 13 at 9"},
        {"dd-mm-yy x", "15-03-24 47109000"},
        {"LOG", "LOG"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(at.Format(c.pattern, dtrRoundNormal), c.want) << c.pattern;
    }
    // The short date text is taken from Format itself and not spelled out, so the checks of "c"
    // test only how date and time are joined: the time is dropped at midnight, and the date is
    // dropped for day 0.
    const std::string date = at.Format("ddddd", dtrRoundNormal);
    EXPECT_EQ(at.Format("c", dtrRoundNormal), date + " 1:05:09 PM");
    EXPECT_EQ(clsDate(at.lDate, 0.0f).Format("c", dtrRoundNormal), date);
    EXPECT_EQ(clsDate(0, 3600.0f).Format("c", dtrRoundNormal), "1:00:00 AM");
    EXPECT_EQ(clsDate(at.lDate, 0.0f).Format("h:nn AM/PM", dtrRoundNormal), "12:00 AM");
    EXPECT_EQ(at.Format("dddddd", dtrRoundNormal), "Friday, March 15, 2024");
}

// With the cut requested, the clock is rounded to a whole second before the hour is cut. Cutting
// first would turn 39599.7 into 10:00 although it rounds to 11:00:00.
TEST(MorvelFunc, NowAndItsCutToTheHour) {
    platform::TestClock clock(40000, 0.0);
    struct Case {
        double clockSeconds;
        bool roundDown;
        int32_t wantDay;
        float wantSeconds;
    };
    // Near the end of the day floats lie 1/128 second apart, so 86399.9996 is stored as 86400.
    // That must become second 0 of day 40001, because seconds stay below 86400.
    const Case cases[] = {
        {39599.7, true, 40000, 39600.0f},  // 10:59:59.7 gives 11:00:00
        {39599.2, true, 40000, 36000.0f},  // 10:59:59.2 gives 10:00:00
        {39600.0, true, 40000, 39600.0f},
        {86399.7, true, 40001, 0.0f},      // the coming hour is midnight of the next day
        {86399.9996, false, 40001, 0.0f},  // the float's step reaches midnight
        {45296.75, false, 40000, 45296.75f},
        {0.25, false, 40000, 0.25f},
    };
    for (const Case& c : cases) {
        clock.Set(40000, c.clockSeconds);
        ExpectDate(MorvelFunc::dtNow(c.roundDown), c.wantDay, c.wantSeconds,
                   std::to_string(c.clockSeconds));
    }
    // An hour crossing between two readings.
    clock.Set(40000, 3599.99);
    const clsDate before = MorvelFunc::dtNow();
    clock.Advance(0.02);
    const clsDate after = MorvelFunc::dtNow();
    EXPECT_TRUE(after.IsLaterThan(before));
    // Rounding down matters for these two texts: the first reading is 3599.99, which rounding to
    // nearest would also show as 1:00:00, hiding the crossing.
    EXPECT_EQ(after.Format("h:nn:ss", dtrRoundDown), "1:00:00");
    EXPECT_EQ(before.Format("h:nn:ss", dtrRoundDown), "0:59:59");
}

// Both ends are rounded to whole seconds, halves to even, and the smaller becomes StartAt whatever
// the argument order. Ends that round to the same second give a range of length zero, not an
// error.
TEST(MorvelFunc, TimeRangesFromTheEarlierToTheLater) {
    struct Case {
        float a, b, start, end;
    };
    const Case cases[] = {
        {7200.4f, 3600.6f, 3601.0f, 7200.0f},
        {3600.6f, 7200.4f, 3601.0f, 7200.0f},
        {10.5f, 11.5f, 10.0f, 12.0f},  // halves to even
        {500.0f, 500.2f, 500.0f, 500.0f},
    };
    for (const Case& c : cases) {
        const auto range = MorvelFunc::CreateTimeRange(c.a, c.b);
        EXPECT_EQ(range->StartAt, c.start) << c.a << " " << c.b;
        EXPECT_EQ(range->EndAt, c.end) << c.a << " " << c.b;
    }
    // Both ends belong to the range. The tested time is not rounded first: 3599.5 and 7200.5 would
    // round to the even seconds 3600 and 7200 and be accepted.
    const auto range = MorvelFunc::CreateTimeRange(3600.0f, 7200.0f);
    EXPECT_TRUE(range->WithinRange(3600.0f));
    EXPECT_TRUE(range->WithinRange(7200.0f));
    EXPECT_FALSE(range->WithinRange(3599.5f));
    EXPECT_FALSE(range->WithinRange(7200.5f));
    // The results are compared as handles, so two ranges with equal ends still differ: each call
    // creates its own object.
    EXPECT_NE(MorvelFunc::CreateTimeRange(1, 2), MorvelFunc::CreateTimeRange(1, 2));
    // 3e9 is above 2147483647, so rounding it to a 32-bit whole second raises Overflow.
    EXPECT_EQ(ErrorNumberOf([] { MorvelFunc::CreateTimeRange(3e9f, 0.0f); }), vberr::Overflow);
}

}  // namespace
}  // namespace corvane
