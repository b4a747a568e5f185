// Tests of the daylight-saving change moments of a year under fixed time zones.
#include <gtest/gtest.h>

#include "common/CDSTAdjustDates.h"
#include "platform/clock.h"
#include "tests/support/raised.h"
#include "tests/support/scoped_env.h"

namespace corvane {
namespace {

using platform::DaySerialFromCivil;

// Builds a day-in-month rule: day holds the occurrence of the weekday in the month, where 5 means
// the last one, and dayOfWeek counts from 0 for Sunday. The year is not set here because
// ChangeDateOfRule takes it separately.
platform::SystemTime Rule(int32_t month, int32_t occurrence, int32_t dayOfWeek, int32_t hour,
                          int32_t milliseconds = 0) {
    platform::SystemTime t;
    t.month = month;
    t.day = occurrence;
    t.dayOfWeek = dayOfWeek;
    t.hour = hour;
    t.milliseconds = milliseconds;
    return t;
}

// A moment is a day serial plus the seconds since that day's midnight, so 7200.0f is 02:00.
TimeRecord At(int32_t year, int32_t month, int32_t day, float seconds) {
    return {DaySerialFromCivil(year, month, day), seconds};
}

TEST(ChangeDateOfRule, DayInMonthRulesAndTheirTimes) {
    // Hours outside 0 to 23 must carry into the day. Hour 25 on 31 March gives 1 April at 3600 s,
    // hour -1 gives 30 March at 86400 - 3600 = 82800 s, and hour 24 on Tuesday 31 December 2024
    // crosses into 2025.
    struct Case {
        platform::SystemTime rule;
        int32_t year;
        TimeRecord want;
    };
    const Case cases[] = {
        {Rule(10, 5, 0, 2), 2023, At(2023, 10, 29, 7200.0f)},  // five Sundays: the fifth
        {Rule(10, 5, 0, 2), 2024, At(2024, 10, 27, 7200.0f)},  // four Sundays: the last
        {Rule(3, 2, 0, 2), 2020, At(2020, 3, 8, 7200.0f)},
        {Rule(3, 2, 0, 2), 2021, At(2021, 3, 14, 7200.0f)},
        {Rule(3, 5, 0, 2, 500), 2024, At(2024, 3, 31, 7200.5f)},
        {Rule(3, 5, 0, 25), 2024, At(2024, 4, 1, 3600.0f)},    // past midnight: the next day
        {Rule(3, 5, 0, -1), 2024, At(2024, 3, 30, 82800.0f)},  // before midnight: the day before
        {Rule(12, 5, 2, 24), 2024, At(2025, 1, 1, 0.0f)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChangeDateOfRule(c.rule, c.year), c.want)
            << c.year << "-" << c.rule.month << " " << c.rule.day << " h" << c.rule.hour;
    }
}

TEST(CDSTAdjustDates, ChangeMomentsOfZonesWithDaylightSaving) {
    // Both moments are on the local clock in force just before the change: London starts at 01:00
    // standard time and ends at 02:00 daylight time. In Sydney the end comes earlier in the year
    // than the start. In the POSIX text, J60 is 1 March even in a leap year, because the J form
    // does not count 29 February, and a rule without a time means 02:00.
    struct Case {
        const char* tz;
        int32_t year;
        TimeRecord start, end;
    };
    const Case cases[] = {
        {"Europe/London", 2024, At(2024, 3, 31, 3600.0f), At(2024, 10, 27, 7200.0f)},
        {"Europe/London", 2023, At(2023, 3, 26, 3600.0f), At(2023, 10, 29, 7200.0f)},
        {"America/New_York", 2024, At(2024, 3, 10, 7200.0f), At(2024, 11, 3, 7200.0f)},
        {"Australia/Sydney", 2024, At(2024, 10, 6, 7200.0f), At(2024, 4, 7, 10800.0f)},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 2024, At(2024, 3, 31, 7200.0f), At(2024, 10, 27, 10800.0f)},
        {"AAA5BBB,J60/1:30,J300", 2024, At(2024, 3, 1, 5400.0f), At(2024, 10, 27, 7200.0f)},
    };
    for (const Case& c : cases) {
        // TZ has to be set before setYear, which is the call that reads the zone.
        test::ScopedEnv tz("TZ", std::string(c.tz));
        CDSTAdjustDates dst;
        dst.setYear(c.year);
        EXPECT_EQ(dst.Year(), c.year);
        EXPECT_EQ(dst.DaylightStart(), c.start) << c.tz << " " << c.year;
        EXPECT_EQ(dst.DaylightEnd(), c.end) << c.tz << " " << c.year;
        // The bias is in minutes, and a negative value moves the clock forward: -60 is one hour.
        EXPECT_EQ(dst.TimeZoneInfo().daylightBias, -60) << c.tz;
    }
}

TEST(CDSTAdjustDates, ZonesWithoutDaylightSavingHaveNoDaylightTime) {
    // The third zone is a POSIX text without a daylight rule, and the last one names no zone; both
    // must behave like UTC here.
    for (const char* zone : {"UTC", "Asia/Tokyo", "<+03>-3", "No/Such_Zone"}) {
        test::ScopedEnv tz("TZ", std::string(zone));
        CDSTAdjustDates dst;
        dst.setYear(2024);
        const TimeRecord start = dst.DaylightStart();
        const TimeRecord end = dst.DaylightEnd();
        // One instant, the start of the year, with the start's day before the end's day.
        EXPECT_EQ(end, At(2024, 1, 1, 0.0f)) << zone;
        // One instant can be written in two ways: day n - 1 with 86400 seconds equals day n with 0
        // seconds. That makes the daylight span empty while the day numbers still differ.
        EXPECT_EQ(SecondsBetweenTimeRecords(end, start), 0.0) << zone;
        EXPECT_LT(start.Day, end.Day) << zone;
        // The probes sit on both sides of new year, in midsummer and at the year's end; for each
        // one at least one of the two comparisons has to fail.
        for (const TimeRecord t : {At(2023, 12, 31, 86399.99f), At(2024, 1, 1, 0.0f),
                                   At(2024, 7, 1, 43200.0f), At(2024, 12, 31, 86399.0f)}) {
            EXPECT_FALSE(CompareTimeRecordsVar(t, start) && IsTimeRecordEarlier(t, end)) << zone;
        }
    }
    test::ScopedEnv tz("TZ", std::string("No/Such_Zone"));
    CDSTAdjustDates dst;
    dst.setYear(2024);
    // An unknown zone name is reported through the query result, and the biases stay zero.
    EXPECT_EQ(dst.TimeZoneQueryResult(), platform::tzid::Invalid);
    EXPECT_EQ(dst.TimeZoneInfo().bias, 0);
    EXPECT_EQ(dst.TimeZoneInfo().daylightBias, 0);
}

TEST(CDSTAdjustDates, TheZoneIsReadAgainOnlyOnAChangeOfYear) {
    CDSTAdjustDates dst;
    // Before the first setYear the year and both moments are zero.
    EXPECT_EQ(dst.Year(), 0);
    EXPECT_EQ(dst.DaylightStart(), (TimeRecord{0, 0.0f}));
    EXPECT_EQ(dst.DaylightEnd(), (TimeRecord{0, 0.0f}));

    // The query result depends on the present moment, not on the year asked for, so the clock is
    // fixed in July to get Daylight.
    platform::TestClock clock(DaySerialFromCivil(2024, 7, 1), 43200.0);
    test::ScopedEnv london("TZ", std::string("Europe/London"));
    dst.setYear(2024);
    EXPECT_EQ(dst.TimeZoneQueryResult(), platform::tzid::Daylight);
    {
        // The inner scope hides London until the closing brace, so a repeated read would show up
        // as UTC values.
        test::ScopedEnv utc("TZ", std::string("UTC"));
        dst.setYear(2024);  // the same year: nothing is read
        EXPECT_EQ(dst.DaylightStart(), At(2024, 3, 31, 3600.0f));
        dst.setYear(2025);
        EXPECT_EQ(dst.DaylightEnd(), At(2025, 1, 1, 0.0f));
        EXPECT_EQ(dst.TimeZoneQueryResult(), platform::tzid::Unknown);
    }
    // Years outside the VB date range of 100 to 9999 are refused, and the year set before stays in
    // place.
    EXPECT_EQ(test::ErrorNumberOf([&] { dst.setYear(99); }), vberr::InvalidProcedureCall);
    EXPECT_EQ(test::ErrorNumberOf([&] { dst.setYear(10000); }), vberr::InvalidProcedureCall);
    EXPECT_EQ(dst.Year(), 2025);
    // London applies again after the inner scope, and a January clock now gives Standard although
    // the year asked for is 2026.
    clock.Set(DaySerialFromCivil(2024, 1, 10), 0.0);
    dst.setYear(2026);
    EXPECT_EQ(dst.DaylightStart(), At(2026, 3, 29, 3600.0f));
    EXPECT_EQ(dst.TimeZoneQueryResult(), platform::tzid::Standard);
}

}  // namespace
}  // namespace corvane
