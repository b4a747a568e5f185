// Tests of time records: shifts across days, hundredths, comparisons, conversions, the clock.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/TimeRecord.h"
#include "platform/clock.h"
#include "platform/vberr.h"
#include "tests/support/raised.h"
#include "tests/support/scoped_env.h"

namespace corvane {
namespace {

// Checks time records, each a day number with a float count of seconds inside that day, mostly
// through tables of cases run by one loop per test. Shifts, comparisons and conversions depend
// only on their arguments, while the tests of the present time install a platform::TestClock and
// set it before each reading. Failures are raised as numbered errors, which ErrorNumberOf catches
// and returns for comparison. Many cases sit right at midnight or at half a unit, where rounding
// decides which day or second comes out.
constexpr int32_t d = 40000;

using test::ErrorNumberOf;

TEST(TimeRecord, AddSecondsCarriesDaysAndKeepsHundredths) {
    struct Case {
        float add;
        TimeRecord from;
        TimeRecord want;
    };
    // Results are brought back into one day. Taking 1 from 0.5 gives -0.5, so a day is borrowed:
    // 86400 - 0.5 = 86399.5. 90000 is one day and 3600 seconds. Seconds of 200000 hold two whole
    // days and leave 200000 - 172800 = 27200, even when nothing is added.
    const Case cases[] = {
        {-1.0f, {d, 0.5f}, {d - 1, 86399.5f}},     {90000.0f, {d, 0.0f}, {d + 1, 3600.0f}},
        {86400.0f, {d, 0.0f}, {d + 1, 0.0f}},      {-86399.5f, {d, 0.0f}, {d - 1, 0.5f}},
        {0.004f, {d, 1234.5f}, {d, 1234.5f}},  // below half a hundredth: no move
        {-0.004f, {d, 0.0f}, {d, 0.0f}},       // ... also not into the day before
        {0.125f, {d, 0.0f}, {d, 0.12f}},       // 12.5 hundredths, half to even
        {0.375f, {d, 0.0f}, {d, 0.38f}},       // 37.5 hundredths, half to even
        {172800.0f, {d, 100.0f}, {d + 2, 100.0f}}, {-259200.25f, {d, 100.0f}, {d - 3, 99.75f}},
        {0.0f, {d, 200000.0f}, {d + 2, 27200.0f}},  // seconds written out of range are carried
        {0.0f, {d, -3600.0f}, {d - 1, 82800.0f}},
    };
    for (const Case& c : cases) {
        const TimeRecord got = AddSecondsToTimeRecord(c.add, c.from);
        EXPECT_EQ(got.Day, c.want.Day) << c.add << " from " << c.from.Seconds;
        // The day must match exactly, but values such as 0.12 have no exact float form, so the
        // seconds are compared within a few float steps.
        EXPECT_FLOAT_EQ(got.Seconds, c.want.Seconds) << c.add << " from " << c.from.Seconds;
    }
}

TEST(TimeRecord, AddSecondsRaisesOverflowInsteadOfWrapping) {
    const int32_t max = std::numeric_limits<int32_t>::max();
    // 3.0e7 seconds are only about 347 days, which the day number could take, but they are 3.0e9
    // hundredths, more than 32 bits can hold.
    EXPECT_EQ(ErrorNumberOf([] { AddSecondsToTimeRecord(3.0e7f, {d, 0.0f}); }), vberr::Overflow);
    // One second after the last half second of the largest day would need a day number beyond
    // int32_t.
    EXPECT_EQ(ErrorNumberOf([max] {
                  AddSecondsToTimeRecord(1.0f, {max, 86399.5f});
              }),
              vberr::Overflow);
    // Nothing is added here: the seconds already in the record are checked as well.
    EXPECT_EQ(ErrorNumberOf([] { AddSecondsToTimeRecord(0.0f, {d, INFINITY}); }), vberr::Overflow);
    EXPECT_EQ(ErrorNumberOf([] { AddSecondsToTimeRecord(0.0f, {d, 1e30f}); }), vberr::Overflow);
}

TEST(TimeRecord, ComparisonsOrderByDayThenSeconds) {
    struct Case {
        TimeRecord a, b;
        bool later, earlier, atOrAfter;
    };
    // Equal records are neither later nor earlier, but CompareTimeRecordsVar is true for them. The
    // day decides before the seconds do: second 0 of d + 1 is later than 86399.9 of d.
    const Case cases[] = {
        {{d, 10.0f}, {d, 10.0f}, false, false, true},
        {{d, 10.5f}, {d, 10.0f}, true, false, true},
        {{d, 10.0f}, {d, 10.5f}, false, true, false},
        {{d + 1, 0.0f}, {d, 86399.9f}, true, false, true},
        {{d - 1, 86399.9f}, {d, 0.0f}, false, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsTimeRecordLater(c.a, c.b), c.later) << c.a.Day << " " << c.a.Seconds;
        EXPECT_EQ(IsTimeRecordEarlier(c.a, c.b), c.earlier) << c.a.Day << " " << c.a.Seconds;
        EXPECT_EQ(CompareTimeRecordsVar(c.a, c.b), c.atOrAfter) << c.a.Day << " " << c.a.Seconds;
    }
    // The result is the first argument minus the second, so it turns negative when the first is
    // the earlier one.
    EXPECT_EQ(SecondsBetweenTimeRecords({d + 1, 0.0f}, {d, 86399.0f}), 1.0);
    EXPECT_EQ(SecondsBetweenTimeRecords({d, 86399.0f}, {d + 1, 0.0f}), -1.0);
    // Days far apart do not overflow.
    EXPECT_EQ(SecondsBetweenTimeRecords({2000000000, 0.0f}, {-2000000000, 0.0f}), 4e9 * 86400.0);
}

TEST(TimeRecord, DateConversionsRoundToWholeSeconds) {
    struct Case {
        double date;
        TimeRecord want;
    };
    // The fraction of the date times 86400 is rounded to a whole second, and a result of 86400
    // moves to the next day. For -1.25 the day is floor(-1.25) = -2, which leaves 0.75 of a day,
    // or 64800 seconds.
    const Case cases[] = {
        {36526.5, {36526, 43200.0f}},
        {36526.0 + 43201.0 / 86400.0, {36526, 43201.0f}},  // not 43200.99999...
        {36526.0 + 86399.6 / 86400.0, {36527, 0.0f}},      // rounds into the next day
        {36526.0 + 0.4 / 86400.0, {36526, 0.0f}},
        {-1.25, {-2, 64800.0f}},  // before day 0: counted from floor
        {0.0, {0, 0.0f}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateToTimeRecord(c.date), c.want) << c.date;
    }
    EXPECT_EQ(TimeRecordToDate({36526, 43200.0f}), 36526.5);
    // 86399.6 rounds to 86400 seconds, a full day, so the date is the next whole number.
    EXPECT_EQ(TimeRecordToDate({36526, 86399.6f}), 36527.0);
    EXPECT_EQ(TimeRecordToDate({36526, 0.5f}), 36526.0);  // half to even
    EXPECT_EQ(TimeRecordToDate({36526, 1.5f}), 36526.0 + 2.0 / 86400.0);
    // For whole seconds the way to a date and back must give the same record, though most of these
    // fractions of a day are not exact in a double.
    for (float s : {0.0f, 1.0f, 3723.0f, 45296.0f, 86399.0f}) {
        EXPECT_EQ(DateToTimeRecord(TimeRecordToDate({d, s})), (TimeRecord{d, s})) << s;
    }
    EXPECT_EQ(ErrorNumberOf([] { DateToTimeRecord(NAN); }), vberr::Overflow);
    EXPECT_EQ(ErrorNumberOf([] { DateToTimeRecord(1e12); }), vberr::Overflow);
}

TEST(TimeRecord, NowComesFromOneReadingAndNeverFallsADayBack) {
    platform::TestClock clock(d, 45296.75);
    EXPECT_EQ(GetNowTimeRecord(), (TimeRecord{d, 45296.75f}));

    struct Case {
        double clockSeconds;
        bool cut;
        TimeRecord want;
    };
    // Near midnight neighbouring floats are about 0.008 apart, so 86399.9996 becomes 86400 and has
    // to be carried into the next day. With the cut, the seconds are rounded first and then taken
    // down to the start of the hour: 39599.7 gives 39600, which is hour 11, while 39599.2 gives
    // 39599 and falls back to 36000, hour 10.
    const Case cases[] = {
        {86399.9996, false, {d + 1, 0.0f}},  // the float's step reaches midnight
        {86399.6, true, {d + 1, 0.0f}},      // the cut's rounding reaches midnight
        {3599.6, true, {d, 3600.0f}},        // 00:59:59.6 is in the coming hour
        {39599.7, true, {d, 39600.0f}},
        {39599.2, true, {d, 36000.0f}},
        {0.0, true, {d, 0.0f}},
        {0.3, false, {d, 0.3f}},
    };
    for (const Case& c : cases) {
        clock.Set(d, c.clockSeconds);
        EXPECT_EQ(GetNowTimeRecord(c.cut), c.want) << c.clockSeconds << " cut " << c.cut;
    }

    clock.Set(d, 86399.0);
    const TimeRecord before = GetNowTimeRecord();
    clock.Advance(2.0);
    // 86399 + 2 = 86401 seconds, which is second 1 of the next day.
    EXPECT_EQ(GetNowTimeRecord(), (TimeRecord{d + 1, 1.0f}));
    // Measured across midnight: the change of day must count as 86400 seconds, or the result would
    // be strongly negative.
    EXPECT_DOUBLE_EQ(SecondsSinceTimeRecord(before), 2.0);
}

TEST(TimeRecord, MonthNamesAndTimeTexts) {
    // Month names follow the current locale, so it is fixed here to make the test independent of
    // the machine's settings.
    test::ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(GetMonthName(1), "January");
    EXPECT_EQ(GetMonthName(12), "December");
    // Numbers outside 1 to 12 give an empty text and raise no error.
    EXPECT_EQ(GetMonthName(0), "");
    EXPECT_EQ(GetMonthName(13), "");
    {
        test::ScopedLocale french(QLocale(QLocale::French, QLocale::France));
        EXPECT_EQ(GetMonthName(2), "f\xE9vrier");  // Windows-1252 text
    }
    EXPECT_EQ(FormatSecondsAsTime(7 * 3600 + 5 * 60 + 9), "07:05:09");
    EXPECT_EQ(FormatSecondsAsTime(0), "00:00:00");
    EXPECT_EQ(FormatSecondsAsTime(86399), "23:59:59");
    // Unlike a wrong month number, a negative time is raised as an error.
    EXPECT_EQ(ErrorNumberOf([] { FormatSecondsAsTime(-1); }), vberr::InvalidProcedureCall);
}

}  // namespace
}  // namespace corvane
