// Tests of the log time conversions against the time zone and of a log's file list for a period.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/vbstr.h"
#include "server/modHalvardFN.h"
#include "tests/support/raised.h"
#include "tests/support/scoped_env.h"

namespace corvane {
namespace {

using platform::DaySerialFromCivil;

// Seconds is a float. Whole seconds up to 86400 are held exactly, but late in the day the steps
// between neighbouring values are 1/128 second, so the tests that compare records for equality use
// fractions such as 0.25 and 0.5, which survive unchanged.
TimeRecord At(int32_t y, int32_t m, int32_t d, float seconds) {
    return MakeTimeRecord(DaySerialFromCivil(y, m, d), seconds);
}

// The sum is taken in integers and converted once, so H(1, 30) is exactly 5400.0f and records
// built from it can be compared with ==.
constexpr float H(int32_t hours, int32_t minutes = 0, int32_t seconds = 0) {
    return static_cast<float>(hours * 3600 + minutes * 60 + seconds);
}

// For failure messages only: 10:00 on 14 July 2024 prints as "2024-7-14 36000.000000", seconds of
// the day and not a clock time.
std::string Show(TimeRecord t) {
    const platform::CivilDate c = platform::CivilFromDaySerial(t.Day);
    return std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day) +
           " " + std::to_string(t.Seconds);
}

// Each test starts with no zone loaded and the zone of its own TZ.
class ZoneTest : public ::testing::Test {
  protected:
    ZoneTest() { ForgetLoadedTimeZone(); }
    // The loaded zone outlives a test, so it is dropped here too; otherwise a later test outside
    // this fixture could convert with this test's zone.
    ~ZoneTest() override { ForgetLoadedTimeZone(); }
    void UseZone(const std::string& zone) {
        // The old override has to go before the new one is made. With the assignment alone, the
        // new object would be built first and the old one destroyed after it, so whatever the old
        // destructor does to TZ would land on top of the new value.
        tz_.reset();
        ForgetLoadedTimeZone();
        tz_ = std::make_unique<test::ScopedEnv>("TZ", zone);
    }

  private:
    // Null until the first UseZone; a test that sets TZ by itself leaves it so.
    std::unique_ptr<test::ScopedEnv> tz_;
};

struct StateCase {
    TimeRecord t;
    int32_t state;
};

TEST_F(ZoneTest, StatesInANorthernZone) {
    UseZone("Europe/London");  // daylight time 31 March 01:00 to 27 October 02:00 in 2024
    // In March the clock jumps from 01:00 to 02:00, and a time inside that skipped hour counts as
    // daylight time. In October 02:00 falls back to 01:00, so 01:00:00 to 01:59:59 happens twice
    // and gets its own state. The 2023 rows need that year's own change date, the 29th. A negative
    // day or negative seconds, or a year outside 100 to 9999, gives NoTime.
    const StateCase cases[] = {
        {At(2024, 7, 14, H(10)), dststate::Daylight},
        {At(2024, 1, 14, H(10)), dststate::Standard},
        {At(2024, 3, 31, H(0, 59, 59)), dststate::Standard},
        {At(2024, 3, 31, H(1)), dststate::Daylight},
        {At(2024, 3, 31, H(2)), dststate::Daylight},
        {At(2024, 10, 27, H(0, 59)), dststate::Daylight},
        {At(2024, 10, 27, H(1)), dststate::RepeatedHour},
        {At(2024, 10, 27, H(1, 30)), dststate::RepeatedHour},
        {At(2024, 10, 27, H(1, 59, 59)), dststate::RepeatedHour},
        {At(2024, 10, 27, H(2)), dststate::Standard},
        {At(2024, 10, 26, H(1, 30)), dststate::Daylight},  // the same hour a day earlier
        {At(2023, 10, 29, H(1, 30)), dststate::RepeatedHour},
        {At(2023, 10, 27, H(1, 30)), dststate::Daylight},
        {At(2024, 12, 31, H(23, 59, 59)), dststate::Standard},
        {MakeTimeRecord(-1, H(10)), dststate::NoTime},
        {MakeTimeRecord(DaySerialFromCivil(2024, 7, 14), -1.0f), dststate::NoTime},
        {MakeTimeRecord(-1, -1.0f), dststate::NoTime},
        {At(99, 7, 1, H(12)), dststate::NoTime},
        {At(10000, 1, 1, H(12)), dststate::NoTime},
    };
    for (const StateCase& c : cases) {
        EXPECT_EQ(GetDstState(c.t), c.state) << Show(c.t);
    }
}

TEST_F(ZoneTest, StatesInASouthernZone) {
    UseZone("Australia/Sydney");  // daylight time until 7 April 03:00 and from 6 October 02:00
    // Daylight time runs across New Year here, so the year begins and ends in it and the standard
    // part lies in the middle. A test of "between start and end" that suits London would give the
    // opposite answer for January and July.
    const StateCase cases[] = {
        {At(2024, 1, 14, H(10)), dststate::Daylight},
        {At(2024, 7, 14, H(10)), dststate::Standard},
        {At(2024, 4, 7, H(1, 59)), dststate::Daylight},
        {At(2024, 4, 7, H(2)), dststate::RepeatedHour},
        {At(2024, 4, 7, H(2, 30)), dststate::RepeatedHour},
        {At(2024, 4, 7, H(3)), dststate::Standard},
        {At(2024, 10, 6, H(1, 59)), dststate::Standard},
        {At(2024, 10, 6, H(2)), dststate::Daylight},
        {At(2024, 12, 31, H(23)), dststate::Daylight},
        {At(2025, 1, 1, H(0)), dststate::Daylight},
    };
    for (const StateCase& c : cases) {
        EXPECT_EQ(GetDstState(c.t), c.state) << Show(c.t);
    }
}

TEST_F(ZoneTest, ZonesWithoutDaylightSavingAreStandardTimeAllYear) {
    for (const char* zone : {"UTC", "Asia/Tokyo", "No/Such_Zone"}) {
        UseZone(zone);
        // The times include the first moment of the year and London's two change days, where a
        // zone without change dates could most easily be taken for one that has them.
        for (const TimeRecord t : {At(2024, 1, 1, 0.0f), At(2024, 1, 1, H(0, 30)),
                                   At(2024, 3, 31, H(1, 30)), At(2024, 7, 14, H(10)),
                                   At(2024, 10, 27, H(1, 30)), At(2024, 12, 31, H(23, 59, 59))}) {
            EXPECT_EQ(GetDstState(t), dststate::Standard) << zone << " " << Show(t);
        }
    }
    // This sees just the last zone of the list, the unreadable one, so "No/Such_Zone" has to stay
    // last. A readable zone without daylight saving reports Unknown instead.
    EXPECT_EQ(LoadedTimeZoneId(), platform::tzid::Invalid);
}

// The daylight flag goes straight to LocalToUniversalTime and picks between the two occurrences of
// a repeated hour. Outside that hour it has no effect, as the London 02:30 and UTC rows show.
struct ShiftCase {
    const char* zone;
    TimeRecord local;
    bool daylight;
    TimeRecord universal;
};

TEST_F(ZoneTest, LocalClockTimesBecomeUniversalTime) {
    // Sydney shows both halves of the choice: 02:30 on 7 April less 10 hours is 16:30 the day
    // before, and less 11 hours with daylight asked for is 15:30. Shifts that cross midnight must
    // move the day as well, backwards for Sydney and Tokyo and forwards for New York.
    const ShiftCase cases[] = {
        {"Europe/London", At(2024, 7, 14, H(10)), false, At(2024, 7, 14, H(9))},
        {"Europe/London", At(2024, 1, 14, H(10)), false, At(2024, 1, 14, H(10))},
        {"Europe/London", At(2024, 7, 1, H(0, 30)), false, At(2024, 6, 30, H(23, 30))},
        // The repeated hour: its second occurrence unless daylight time is asked for.
        {"Europe/London", At(2024, 10, 27, H(1, 30)), false, At(2024, 10, 27, H(1, 30))},
        {"Europe/London", At(2024, 10, 27, H(1, 30)), true, At(2024, 10, 27, H(0, 30))},
        // The hours after the change are standard time.
        {"Europe/London", At(2024, 10, 27, H(2, 30)), false, At(2024, 10, 27, H(2, 30))},
        {"Europe/London", At(2024, 10, 27, H(2, 30)), true, At(2024, 10, 27, H(2, 30))},
        {"Europe/London", At(2024, 7, 14, H(10) + 0.25f), false, At(2024, 7, 14, H(9) + 0.25f)},
        {"Australia/Sydney", At(2024, 7, 14, H(10)), false, At(2024, 7, 14, H(0))},
        {"Australia/Sydney", At(2024, 1, 14, H(10)), false, At(2024, 1, 13, H(23))},
        {"Australia/Sydney", At(2024, 4, 7, H(2, 30)), false, At(2024, 4, 6, H(16, 30))},
        {"Australia/Sydney", At(2024, 4, 7, H(2, 30)), true, At(2024, 4, 6, H(15, 30))},
        {"America/New_York", At(2024, 3, 9, H(23)), false, At(2024, 3, 10, H(4))},
        {"America/New_York", At(2024, 3, 10, H(3)), false, At(2024, 3, 10, H(7))},
        {"America/New_York", At(2024, 11, 3, H(2, 30)), false, At(2024, 11, 3, H(7, 30))},
        {"UTC", At(2024, 7, 14, H(10)), true, At(2024, 7, 14, H(10))},
        {"Asia/Tokyo", At(2024, 1, 1, H(8)), false, At(2023, 12, 31, H(23))},
        // An unreadable zone leaves the clock time as it is.
        {"No/Such_Zone", At(2024, 7, 14, H(10)), false, At(2024, 7, 14, H(10))},
    };
    for (const ShiftCase& c : cases) {
        // Needed for every row: a zone with daylight saving stays loaded for its year, and these
        // rows share 2024, so New York would otherwise be converted with the rules of the zone
        // before it.
        UseZone(c.zone);
        EXPECT_EQ(LocalToUniversalTime(c.local, c.daylight), c.universal)
            << c.zone << " " << Show(c.local) << (c.daylight ? " daylight" : "");
    }
}

TEST_F(ZoneTest, NoTimeAndTimesBeyondTheCalendar) {
    UseZone("Australia/Sydney");
    // One negative half is enough to make a record no time, whether it is the day or the seconds,
    // and the flag does not change that.
    EXPECT_EQ(LocalToUniversalTime(MakeTimeRecord(-1, H(10)), false), NoTimeRecord());
    EXPECT_EQ(LocalToUniversalTime(MakeTimeRecord(40000, -1.0f), true), NoTimeRecord());
    EXPECT_EQ(LocalToUniversalTime(At(99, 12, 31, H(23)), false), NoTimeRecord());
    // Past the last day of the calendar: the zero record, which names no segment.
    UseZone("America/New_York");
    // 22:00 in New York plus five hours is 03:00 on 1 January 10000, one day past the last date
    // that can be held.
    EXPECT_EQ(LocalToUniversalTime(At(9999, 12, 31, H(22)), false), MakeTimeRecord(0, 0.0f));
}

TEST_F(ZoneTest, DatesShiftLikeTimeRecords) {
    UseZone("Europe/London");
    // A date here is a double with the day in the whole part and the time as a fraction, so 10:00
    // adds 10/24 and the daylight hour takes off 1/24. The tolerance of 1e-9 day is under a tenth
    // of a millisecond.
    const double july = DaySerialFromCivil(2024, 7, 14) + 10.0 / 24.0;
    EXPECT_NEAR(LocalToUniversalDate(july), july - 1.0 / 24.0, 1e-9);
    // This function takes no daylight flag, so 01:30 in the repeated hour is read as its second
    // occurrence, standard time, and stays as it is.
    const double repeated = DaySerialFromCivil(2024, 10, 27) + 1.5 / 24.0;
    EXPECT_NEAR(LocalToUniversalDate(repeated), repeated, 1e-9);
}

TEST_F(ZoneTest, TheZoneIsReadForEachYearAndAlwaysWithoutDaylightSaving) {
    // TZ is set directly in this test and not through UseZone, which would forget the loaded zone
    // and hide the caching that is being checked.
    platform::TestClock clock(DaySerialFromCivil(2024, 7, 1), H(12));
    test::ScopedEnv tz("TZ", std::string("Europe/London"));
    int32_t year = 0;
    // Year 0 asks for the current year, which is taken from the test clock and written back to the
    // argument.
    RefreshTimeZone(year);
    EXPECT_EQ(year, 2024);
    EXPECT_EQ(LoadedTimeZoneId(), platform::tzid::Daylight);
    // The bias is in minutes and is added to local time to get universal time: 10:00 with -60
    // becomes 09:00.
    EXPECT_EQ(LoadedTimeZone().daylightBias, -60);
    {
        // A zone with daylight saving stays loaded for its year...
        test::ScopedEnv utc("TZ", std::string("UTC"));
        // TZ already says UTC, so 09:00 can only come from the London rules still loaded for 2024.
        EXPECT_EQ(LocalToUniversalTime(At(2024, 7, 14, H(10)), false), At(2024, 7, 14, H(9)));
        // ...and is read again for another year.
        EXPECT_EQ(LocalToUniversalTime(At(2025, 7, 14, H(10)), false), At(2025, 7, 14, H(10)));
        EXPECT_EQ(LoadedTimeZoneId(), platform::tzid::Unknown);
        // Without daylight saving it is read at every conversion.
        test::ScopedEnv tokyo("TZ", std::string("Asia/Tokyo"));
        // The year is the same as in the conversion before, yet Tokyo's nine hours are taken off,
        // so the zone was read again.
        EXPECT_EQ(LocalToUniversalTime(At(2025, 7, 14, H(10)), false), At(2025, 7, 14, H(1)));
    }
    year = 99;
    EXPECT_EQ(test::ErrorNumberOf([&] { RefreshTimeZone(year); }), vberr::InvalidProcedureCall);
}

TEST(SystemTimes, RecordsAndDateTimeRecordsConvertBothWays) {
    struct Case {
        TimeRecord record;
        platform::SystemTime st;  // year, month, dayOfWeek, day, hour, minute, second, ms
    };
    // Days of the week count from Sunday as 0: 14 July 2024 is a Sunday, 1 January 2000 a
    // Saturday, 6. Each row is converted in both directions, so its fraction must be a whole
    // number of milliseconds that a float holds exactly.
    const Case cases[] = {
        {At(2004, 2, 29, 43200.5f), {2004, 2, 0, 29, 12, 0, 0, 500}},
        {At(2024, 7, 14, H(10, 5, 9)), {2024, 7, 0, 14, 10, 5, 9, 0}},
        {At(2000, 1, 1, 0.0f), {2000, 1, 6, 1, 0, 0, 0, 0}},
        {At(1899, 12, 30, H(23, 59, 59) + 0.25f), {1899, 12, 6, 30, 23, 59, 59, 250}},
        {At(1850, 3, 1, H(6, 30)), {1850, 3, 5, 1, 6, 30, 0, 0}},
        {At(9999, 12, 31, H(23, 59, 59)), {9999, 12, 5, 31, 23, 59, 59, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LogTimeToSystemTime(c.record), c.st) << Show(c.record);
        EXPECT_EQ(SystemTimeToLogTime(c.st), c.record) << Show(c.record);
    }
}

TEST(SystemTimes, MillisecondsRoundAndCarry) {
    const platform::SystemTime half = LogTimeToSystemTime(At(2024, 7, 14, H(10, 0, 1) + 0.5f));
    EXPECT_EQ(half.second, 1);  // the whole seconds are not rounded up by the fraction
    EXPECT_EQ(half.milliseconds, 500);
    // The fraction .9996 rounds to 1000 milliseconds, which must carry into the seconds and from
    // there into the minute, giving 00:01:00.000 and not a field of 1000.
    const platform::SystemTime carried = LogTimeToSystemTime(At(2024, 12, 31, 59.9996f));
    EXPECT_EQ(carried, (platform::SystemTime{2024, 12, 2, 31, 0, 1, 0, 0}));
    // A record written with the full day's seconds is midnight of the next day.
    EXPECT_EQ(LogTimeToSystemTime(At(2023, 12, 31, 86400.0f)),
              (platform::SystemTime{2024, 1, 1, 1, 0, 0, 0, 0}));
    // Converting an infinite float to an integer is undefined in C++, so the error has to be
    // raised before any such conversion.
    EXPECT_EQ(test::ErrorNumberOf([] {
                  LogTimeToSystemTime(MakeTimeRecord(0, std::numeric_limits<float>::infinity()));
              }),
              vberr::Overflow);
}

TEST(SystemTimes, FieldsOutOfRangeRollOver) {
    struct Case {
        platform::SystemTime st;
        TimeRecord record;
    };
    // Fields are added up, not checked one by one: day 0 of March is 29 February, and 10:00 with
    // -630 minutes is half an hour before midnight, 23:30 the day before.
    const Case cases[] = {
        {{2024, 13, 0, 1, 0, 0, 0, 0}, At(2025, 1, 1, 0.0f)},
        {{2024, 2, 0, 30, 0, 0, 0, 0}, At(2024, 3, 1, 0.0f)},
        {{2024, 3, 0, 0, 0, 0, 0, 0}, At(2024, 2, 29, 0.0f)},
        {{2024, 0, 0, 1, 0, 0, 0, 0}, At(2023, 12, 1, 0.0f)},
        {{2024, 7, 0, 14, 10, -630, 0, 0}, At(2024, 7, 13, H(23, 30))},
        {{2024, 7, 14, 14, 24, 0, 5, 0}, At(2024, 7, 15, 5.0f)},  // dayOfWeek is not read
        {{2024, 7, 0, 14, 23, 59, 59, 1500}, At(2024, 7, 15, 0.5f)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SystemTimeToLogTime(c.st), c.record) << Show(c.record);
    }
    // The range applies to the date after rolling over. The second value becomes 1 January 10000
    // and the third lies 100000 years ahead, so both are refused although a month of 13 is
    // accepted.
    for (const platform::SystemTime st : {platform::SystemTime{99, 12, 0, 31, 0, 0, 0, 0},
                                          platform::SystemTime{9999, 12, 0, 31, 24, 0, 0, 0},
                                          platform::SystemTime{2024, 1200000, 0, 1, 0, 0, 0, 0}}) {
        EXPECT_EQ(test::ErrorNumberOf([&] { SystemTimeToLogTime(st); }),
                  vberr::InvalidProcedureCall)
            << st.year << "-" << st.month;
    }
}

TEST(SystemTimes, HourOfARecordRoundsItsSeconds) {
    // The seconds are rounded before the hour is taken: 3599.6 becomes 3600 and so hour 1. 86399.6
    // becomes 86400, which wraps to hour 0 and not 24; the caller gets no sign that this midnight
    // belongs to the next day.
    const std::pair<float, int16_t> cases[] = {
        {0.0f, 0}, {3599.4f, 0}, {3599.6f, 1}, {43200.0f, 12}, {86399.0f, 23}, {86399.6f, 0},
    };
    for (const auto& [seconds, hour] : cases) {
        EXPECT_EQ(HourOf(MakeTimeRecord(40000, seconds)), hour) << seconds;
    }
}

}  // namespace
}  // namespace corvane
