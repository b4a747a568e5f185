// Tests of the time ranges and frames and of the recurring schedule: next events for each day
// pattern and time frame, end conditions, settings without a next event, and the description.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/clock.h"
#include "platform/vberr.h"
#include "schedule/CSchedule.h"
#include "schedule/MorvelFunc.h"
#include "tests/support/raised.h"
#include "tests/support/scoped_env.h"

namespace corvane {
namespace {

using test::ErrorNumberOf;

// Gives the serial day number that schedules count in, so a test can move by plain addition:
// Day(2024, 3, 15) + 3 is 18 March.
int32_t Day(int y, int m, int d) {
    return platform::DaySerialFromCivil(y, m, d);
}

// Seconds since midnight, the unit of the time frames: H(10, 30) is 37800. A float holds the whole
// and quarter seconds of a day exactly, so cases can add 0.25f or 0.5f without rounding.
constexpr float H(int h, int m = 0, int s = 0) {
    return static_cast<float>(h * 3600 + m * 60 + s);
}

// Sets the ends directly instead of going through MorvelFunc::CreateTimeRange, so a test can also
// build a range whose start lies after its end.
std::shared_ptr<CScheduleTimeRange> Range(float a, float b) {
    auto r = std::make_shared<CScheduleTimeRange>();
    r->StartAt = a;
    r->EndAt = b;
    return r;
}

// Reads the starts by index, so one comparison checks both which ranges a frame holds and their
// order.
std::vector<float> Starts(const CScheduleTimeFrame& f) {
    std::vector<float> starts;
    for (int32_t i = 0; i < f.TimeRangeCount(); ++i) {
        starts.push_back(f.TimeRange(i)->StartAt);
    }
    return starts;
}

// Ranges may share an end point but no more: 3600..7200 and 7200..10800 go together, although
// WithinRange counts 7200 as part of both.
TEST(CScheduleTimeFrame, AddTimeRangeRefusesOverlapsButNotTouchingEnds) {
    CScheduleTimeFrame frame;
    frame.AddTimeRange(Range(3600, 7200));
    frame.AddTimeRange(Range(7200, 10800));  // touches the first
    // In order: inside the first range, around both, equal to the first, one second into the end
    // of the second, and one second into the start of the first.
    const std::pair<float, float> overlapping[] = {
        {7000, 7100}, {0, 20000}, {3600, 7200}, {10799, 20000}, {0, 3601}};
    for (auto [a, b] : overlapping) {
        EXPECT_EQ(ErrorNumberOf([&] { frame.AddTimeRange(Range(a, b)); }), -2147217408)
            << a << ".." << b;
    }
    // A refused range must leave the list as it was, so the five failed calls add nothing.
    EXPECT_EQ(frame.TimeRangeCount(), 2);
    // Touches the first range from below. The next one has no length and sits on the end of the
    // last range, which also counts as touching.
    frame.AddTimeRange(Range(0, 3600));
    frame.AddTimeRange(Range(10800, 10800));
    EXPECT_EQ(Starts(frame), (std::vector<float>{3600, 7200, 0, 10800})) << "kept in added order";
    // Caught by hand because ErrorNumberOf gives the number alone, while the source and the
    // description are part of what callers see.
    try {
        frame.AddTimeRange(Range(100, 200));
        FAIL() << "no error";
    } catch (const VBError& e) {
        EXPECT_EQ(e.Source, "CScheduleTimeFrame.AddTimeRange");
        EXPECT_EQ(e.Description, "You added a time range that overlaps an existing range.");
    }
    EXPECT_EQ(ErrorNumberOf([&] { frame.AddTimeRange(nullptr); }), vberr::ObjectNotSet);
}

TEST(CScheduleTimeFrame, ListHoldsTheRangeObjectsThemselves) {
    CScheduleTimeFrame frame;
    // The ends are passed in reverse. WithinRange finds nothing when the start lies after the end,
    // so the factory has to put them in order for 3600 to be found below.
    auto r = MorvelFunc::CreateTimeRange(7200.4f, 3599.6f);
    frame.AddTimeRange(r);
    EXPECT_EQ(frame.TimeRange(0), r);
    EXPECT_TRUE(frame.WithinRanges(3600.0f));
    r->StartAt = 5000;  // the host changes its object: the list changes with it
    EXPECT_FALSE(frame.WithinRanges(3600.0f));
    EXPECT_EQ(ErrorNumberOf([&] { frame.TimeRange(1); }), vberr::SubscriptOutOfRange);
    EXPECT_EQ(ErrorNumberOf([&] { frame.TimeRange(-1); }), vberr::SubscriptOutOfRange);
}

// Both ends belong to a range, with no tolerance: half a second outside 3600..7200 is already out.
TEST(CScheduleTimeFrame, WithinRangeIncludesBothEnds) {
    const auto r = Range(3600, 7200);
    const std::pair<float, bool> cases[] = {
        {3600.0f, true}, {7200.0f, true}, {5000.0f, true}, {3599.5f, false}, {7200.5f, false}};
    for (auto [t, want] : cases) {
        EXPECT_EQ(r->WithinRange(t), want) << t;
    }
    EXPECT_FALSE(Range(7200, 3600)->WithinRange(5000.0f)) << "start after end holds nothing";

    // A frame without ranges sets no limit, so even times outside a day pass. The stepping
    // schedule relies on this when no range was added.
    CScheduleTimeFrame empty;
    for (float t : {-100.0f, 0.0f, 50000.0f, 1e9f}) {
        EXPECT_TRUE(empty.WithinRanges(t)) << t;
    }
    // With several ranges, one match is enough; 500 falls in the gap between them.
    CScheduleTimeFrame two;
    two.AddTimeRange(Range(100, 200));
    two.AddTimeRange(Range(1000, 2000));
    EXPECT_TRUE(two.WithinRanges(1500.0f));
    EXPECT_FALSE(two.WithinRanges(500.0f));
}

// An index past the end removes the last range, so index 9 of three drops the one at 200. A
// negative index raises an error while several ranges are left. With a single range the index does
// not matter, and an empty list accepts the call without effect.
TEST(CScheduleTimeFrame, RemoveTimeRange) {
    struct Case {
        int count;
        int32_t index;
        std::vector<float> want;  // starts left, or empty
        // Error number expected from the call; 0 stands for no error.
        int32_t error;
    };
    const Case cases[] = {
        {3, 1, {0, 200}, 0},
        {3, 9, {0, 100}, 0},
        {3, 0, {100, 200}, 0},
        {3, 2, {0, 100}, 0},
        {3, -1, {0, 100, 200}, vberr::SubscriptOutOfRange},
        {1, 5, {}, 0},
        {1, -3, {}, 0},
        {0, 0, {}, 0},
        {0, -1, {}, 0},
    };
    for (const Case& c : cases) {
        CScheduleTimeFrame frame;
        for (int i = 0; i < c.count; ++i) {
            // Ranges of 50 seconds with gaps between them, so AddTimeRange accepts them and the
            // start alone tells which one was removed.
            frame.AddTimeRange(Range(i * 100.0f, i * 100.0f + 50));
        }
        EXPECT_EQ(ErrorNumberOf([&] { frame.RemoveTimeRange(c.index); }), c.error)
            << c.count << " ranges, index " << c.index;
        // Checked after failing calls too: a refused index must not change the list.
        EXPECT_EQ(Starts(frame), c.want) << c.count << " ranges, index " << c.index;
    }
}

// One next-event case: the schedule set up by `setUp`, asked from day `day` at `seconds`.
struct NextCase {
    // Printed when an expectation fails, to tell the cases of one test apart.
    const char* what;
    int32_t day;
    // Seconds since midnight, with fractions where a case tests rounding, such as 86399.75.
    float seconds;
    int32_t wantDay;
    float wantSeconds;
};

// Asks for the event after the given moment and compares day and time separately. The last check
// makes sure that the query did not change the date passed in, since callers may go on using it.
void ExpectNext(const CSchedule& s, const NextCase& c) {
    const clsDate last(c.day, c.seconds);
    const clsDate next = s.GetNextScheduledEvent(last);
    EXPECT_EQ(next.lDate, c.wantDay) << c.what;
    EXPECT_FLOAT_EQ(next.fTime, c.wantSeconds) << c.what;
    EXPECT_TRUE(last.IsSameAs(clsDate(c.day, c.seconds))) << c.what;
}

// Fixed weekdays that the offsets in the cases build on: kFriday + 1 is Saturday, + 2 is Sunday
// and + 3 is Monday 18 March.
const int32_t kFriday = Day(2024, 3, 15);
const int32_t kMonday = Day(2024, 3, 11);

// The day moves on only when the event time has already passed on the starting day. A moment
// exactly at the event time gives that same event back, so a caller that wants the one after it
// must ask from slightly later.
TEST(CSchedule, DailyPatternsWithOneShotTimes) {
    CSchedule s;
    s.TimeFrame()->TimeScheduleType = etsOneShot;
    s.TimeFrame()->TimeValue = 36000;
    s.DailyPattern()->SelectDay = edtDay;
    // Counted from the starting day: asked on the 15th after 10:00, the next event is on the 18th.
    s.DailyPattern()->NumDays = 3;
    const NextCase everyThird[] = {
        {"after the time", kFriday, H(11), kFriday + 3, H(10)},
        {"before the time", kFriday, H(9), kFriday, H(10)},
        {"exactly at the time", kFriday, H(10), kFriday, H(10)},
        {"a moment after", kFriday, H(10) + 0.25f, kFriday + 3, H(10)},
    };
    for (const NextCase& c : everyThird) {
        ExpectNext(s, c);
    }

    // 8:00, while the questions below are asked at 9:00, so the starting day is out and the day
    // kind must find another one.
    s.TimeFrame()->TimeValue = 28800;
    // NumDays is still 3 but has no effect on this kind: from Monday the answer is Tuesday, not a
    // day three weekdays on.
    s.DailyPattern()->SelectDay = edtWeekday;
    ExpectNext(s, {"weekday from Friday", kFriday, H(9), kFriday + 3, H(8)});
    ExpectNext(s, {"weekday from Saturday", kFriday + 1, H(9), kFriday + 3, H(8)});
    ExpectNext(s, {"weekday from Monday", kMonday, H(9), kMonday + 1, H(8)});
    s.DailyPattern()->SelectDay = edtWeekendDay;
    ExpectNext(s, {"weekend day from Monday", kMonday, H(9), kMonday + 5, H(8)});
    ExpectNext(s, {"weekend day from Saturday", kFriday + 1, H(9), kFriday + 2, H(8)});
    // Sunday the 17th is itself a weekend day but its time has passed, so the answer is Saturday
    // the 23rd.
    ExpectNext(s, {"weekend day from Sunday", kFriday + 2, H(9), kFriday + 8, H(8)});
}

// The search goes forward to the next flagged day, and passing the end of a week on Sunday adds
// (recurFreq - 1) * 7 days. From Friday the 15th with a frequency of 2, Monday the 18th becomes
// Monday the 25th, which is kFriday + 10.
TEST(CSchedule, WeeklyPatternSkipsWeeksAfterSunday) {
    CSchedule s;
    s.PatternType = eptWeekly;
    s.WeeklyPattern()->recurFreq = 2;
    s.WeeklyPattern()->dayFlags = patWMonday | patWFriday;
    // Midnight, so the questions asked at 1:00 come too late for the starting day.
    s.TimeFrame()->TimeValue = 0;
    const NextCase cases[] = {
        {"Friday to the Monday after the skipped week", kFriday, H(1), kFriday + 10, 0},
        {"Monday to the Friday of its week", kMonday, H(1), kMonday + 4, 0},
        {"Sunday jumps first", kFriday + 2, H(1), kFriday + 10, 0},
    };
    for (const NextCase& c : cases) {
        ExpectNext(s, c);
    }
    // With a frequency of 1 no week is skipped, so Sunday leads to the following Sunday.
    s.WeeklyPattern()->recurFreq = 1;
    s.WeeklyPattern()->dayFlags = patWSunday;
    ExpectNext(s, {"every Sunday", kFriday + 2, H(1), kFriday + 9, 0});
    // The seven day flags together, so the very next day matches.
    s.WeeklyPattern()->dayFlags = 127;
    ExpectNext(s, {"every day", kFriday + 2, H(1), kFriday + 3, 0});
}

TEST(CSchedule, MonthlyPatternFindsItsDayInTheFollowingMonths) {
    CSchedule s;
    s.PatternType = eptMonthly;
    s.TimeFrame()->TimeValue = H(6);
    // A reference to the schedule's own pattern object, so the changes made for each case reach
    // the schedule without setting the pattern again.
    CScheduleMonthly& m = *s.MonthlyPattern();
    struct Case {
        // Chooses between the two ways to name a day: true uses dayNum, false uses pos and day,
        // and the other values are then ignored.
        bool specific;
        int32_t dayNum;
        MonthlyPos pos;
        MonthlyDay day;
        int32_t from;
        int32_t want;
    };
    // A match in the starting month counts if it lies after the starting day; otherwise the search
    // goes on to the next month. The fourth Saturday of March 2024 is the 23rd, so from that day
    // the answer is 27 April. From December it runs on into January of the next year.
    const Case cases[] = {
        {true, 22, patFirst, patDay, Day(2024, 3, 15), Day(2024, 3, 22)},
        {true, 22, patFirst, patDay, Day(2024, 3, 22), Day(2024, 4, 22)},
        {true, 31, patFirst, patDay, Day(2024, 1, 31), Day(2024, 2, 29)},  // short months:
        {true, 31, patFirst, patDay, Day(2023, 2, 1), Day(2023, 2, 28)},   // their last day
        {true, 31, patFirst, patDay, Day(2024, 4, 30), Day(2024, 5, 31)},
        {true, 1, patFirst, patDay, Day(2024, 12, 5), Day(2025, 1, 1)},
        {false, 0, patLast, patMFriday, Day(2024, 3, 1), Day(2024, 3, 29)},
        {false, 0, patLast, patMFriday, Day(2024, 3, 29), Day(2024, 4, 26)},
        {false, 0, patFirst, patMMonday, Day(2024, 3, 1), Day(2024, 3, 4)},
        {false, 0, patSecond, patMSunday, Day(2024, 3, 1), Day(2024, 3, 10)},
        {false, 0, patFourth, patMSaturday, Day(2024, 3, 23), Day(2024, 4, 27)},
        {false, 0, patFirst, patWeekday, Day(2024, 6, 1), Day(2024, 6, 3)},  // 1 June: Saturday
        {false, 0, patLast, patWeekday, Day(2024, 8, 30), Day(2024, 9, 30)},
        {false, 0, patSecond, patWeekendDay, Day(2024, 3, 2), Day(2024, 3, 3)},
        {false, 0, patLast, patWeekendDay, Day(2024, 3, 31), Day(2024, 4, 28)},
        {false, 0, patThird, patDay, Day(2024, 3, 2), Day(2024, 3, 3)},
        {false, 0, patLast, patDay, Day(2023, 2, 28), Day(2023, 3, 31)},
        {false, 0, patFirst, patDay, Day(2024, 12, 31), Day(2025, 1, 1)},
    };
    for (const Case& c : cases) {
        m.specificDay = c.specific;
        m.dayNum = c.dayNum;
        m.dayPatPos = c.pos;
        m.dayPatDay = c.day;
        // Asked an hour after the event time, so the starting day itself cannot be the answer even
        // when it matches the pattern.
        ExpectNext(s, {"monthly", c.from, H(7), c.want, H(6)});
    }
}

// The offset of 1800 seconds means half past each hour. Seconds are left out of the comparison, so
// at 10:30:45 the answer is still 10:30, a little before the moment asked from. At 10:31 it is
// 11:30.
TEST(CSchedule, PerHourTimesCompareByWholeMinutes) {
    CSchedule s;
    // Two days, so that leaving the last hour of the day shows the pattern at work: after 23:45
    // the next event is on kFriday + 2, not on the next day.
    s.DailyPattern()->NumDays = 2;
    s.TimeFrame()->TimeScheduleType = etsPerHour;
    s.TimeFrame()->TimeValue = 1800;
    const NextCase cases[] = {
        {"before the offset", kFriday, H(10, 10), kFriday, H(10, 30)},
        {"in the event's minute", kFriday, H(10, 30, 45), kFriday, H(10, 30)},
        {"after the minute", kFriday, H(10, 31), kFriday, H(11, 30)},
        {"after the last hour", kFriday, H(23, 45), kFriday + 2, H(0, 30)},
        {"half a second before midnight", kFriday, 86399.75f, kFriday + 2, H(0, 30)},
        {"rounded up into the minute", kFriday, H(10, 29, 59) + 0.5f, kFriday, H(10, 30)},
    };
    for (const NextCase& c : cases) {
        ExpectNext(s, c);
    }
}

// The next event is the last one plus the step, repeated until the time falls into a range.
// Without ranges the first step counts: 86000 + 900 is 86900, which is 500 on the next day.
TEST(CSchedule, EveryXSecondsStepsIntoTheRanges) {
    CSchedule s;
    s.DailyPattern()->NumDays = 1;
    CScheduleTimeFrame& t = *s.TimeFrame();
    t.TimeScheduleType = etsEveryXSecs;
    t.TimeValue = 900;
    ExpectNext(s, {"no ranges", kFriday, 35900, kFriday, 36800});
    ExpectNext(s, {"no ranges, over midnight", kFriday, 86000, kFriday + 1, 500});
    t.AddTimeRange(MorvelFunc::CreateTimeRange(32400, 36000));
    ExpectNext(s, {"inside the range", kFriday, 32500, kFriday, 33400});
    ExpectNext(s, {"onto the range's end", kFriday, 35100, kFriday, 36000});
    // The first step gives 36800, beyond the end at 36000. As 96 steps of 900 make one day, the
    // same times return daily, and the first of them from 32400 on is 33200.
    ExpectNext(s, {"past the range to the next day", kFriday, 35900, kFriday + 1, 33200});

    // A step just short of a day walks back one second a day: the range is met after 43200 steps.
    t.RemoveTimeRange(0);
    t.TimeValue = 86399;
    t.AddTimeRange(MorvelFunc::CreateTimeRange(43200, 43200));
    // Step n lands on second 86400 - n of day n - 1, because the first step stays on the starting
    // day. Second 43200 therefore comes with step 43200, on day 43199. The search must not give up
    // before that.
    ExpectNext(s, {"a late hit", kFriday, 0, kFriday + 43199, 43200});

    // Passing midnight moves to the next day of the pattern in force.
    t.RemoveTimeRange(0);
    t.TimeValue = 3600;
    s.PatternType = eptWeekly;
    s.WeeklyPattern()->recurFreq = 3;
    s.WeeklyPattern()->dayFlags = patWMonday;
    // 23:30 plus an hour is 0:30 after midnight. The day after Sunday is Monday, and a frequency
    // of 3 skips two weeks: 1 + 14 days from kFriday + 2 give kFriday + 17.
    ExpectNext(s, {"weekly over midnight", kFriday + 2, H(23, 30), kFriday + 17, H(0, 30)});
    t.TimeValue = 200000;  // more than a day: whole days are carried, each to the next pattern day
    s.PatternType = eptDaily;
    ExpectNext(s, {"a step over two days", kFriday, 0, kFriday + 2, 200000 - 2 * 86400});
}

// The frame's start and end apply only while it is enabled. The start moves the point from which
// the search begins, and the end is checked against the event found.
TEST(CSchedule, DateFrameStartsAndEndsTheSchedule) {
    CSchedule s;
    s.DailyPattern()->NumDays = 1;
    s.TimeFrame()->TimeValue = H(10);
    CScheduleDateFrame& f = *s.DateFrame();
    f.StartAt = clsDate(kFriday + 30, H(12));
    ExpectNext(s, {"disabled frame: no start", kFriday, H(9), kFriday, H(10)});
    f.Enabled = true;
    // The search begins at noon on day 30, when 10:00 has passed, so the first event is on day 31.
    ExpectNext(s, {"from the start", kFriday, H(9), kFriday + 31, H(10)});
    ExpectNext(s, {"after the start", kFriday + 40, H(9), kFriday + 40, H(10)});

    // An early start, so that from here on the end conditions alone decide.
    f.StartAt = clsDate(kFriday, 0);
    f.EndType = eetOccur;
    f.EndNumOccur = 2;
    s.MarkEventOccurence("SOFTWARE\\Test\\Occur");
    // One occurrence of two is used up, so a next event is still given.
    EXPECT_EQ(ErrorNumberOf([&] { s.GetNextScheduledEvent(clsDate(kFriday, 0)); }), 0);
    s.MarkEventOccurence("SOFTWARE\\Test\\Occur");
    EXPECT_EQ(s.NumberOfEventOccurences(), 2);
    try {
        s.GetNextScheduledEvent(clsDate(kFriday, 0));
        FAIL() << "no error";
    } catch (const VBError& e) {
        EXPECT_EQ(e.Number, -2147213311);
        EXPECT_EQ(e.Source, "CSchedule.GetNextScheduledEvent");
        EXPECT_EQ(e.Description,
                  "This schedule has already reached its maximum number of occurences");
    }
    // The limit depends on the running count, so setting it back opens the schedule again without
    // a change to the frame.
    s.ResetOccurenceCount("SOFTWARE\\Test\\Occur");
    EXPECT_EQ(ErrorNumberOf([&] { s.GetNextScheduledEvent(clsDate(kFriday, 0)); }), 0);

    f.EndType = eetDate;
    f.EndAt = clsDate(kFriday + 6, H(9));
    ExpectNext(s, {"before the end", kFriday + 4, H(11), kFriday + 5, H(10)});
    // The end is inclusive: an event exactly at that moment is still given, and the case below
    // shows that one second less refuses it.
    f.EndAt = clsDate(kFriday + 5, H(10));
    ExpectNext(s, {"exactly at the end", kFriday + 4, H(11), kFriday + 5, H(10)});
    f.EndAt = clsDate(kFriday + 5, H(9, 59, 59));
    try {
        s.GetNextScheduledEvent(clsDate(kFriday + 4, H(11)));
        FAIL() << "no error";
    } catch (const VBError& e) {
        EXPECT_EQ(e.Number, -2147213312);
        EXPECT_EQ(e.Description, "The next event is past the end date for this schedule");
    }
    // EndAt still lies before the event, but a disabled frame ignores it.
    f.Enabled = false;
    ExpectNext(s, {"disabled frame: no end", kFriday + 4, H(11), kFriday + 5, H(10)});
}

// Settings that can lead to no event must end in one common error rather than in an endless
// search. Its number differs from those for a reached occurrence limit and a passed end date, so
// callers can tell the three apart.
TEST(CSchedule, SettingsWithoutANextEventRaiseTheirOwnError) {
    struct Case {
        const char* what;
        void (*setUp)(CSchedule&);
    };
    const Case cases[] = {
        {"daily every 0 days", [](CSchedule& s) { s.DailyPattern()->NumDays = 0; }},
        {"daily every -2 days", [](CSchedule& s) { s.DailyPattern()->NumDays = -2; }},
        {"daily unknown day kind",
         [](CSchedule& s) { s.DailyPattern()->SelectDay = static_cast<dayType>(3); }},
        {"weekly without days",
         [](CSchedule& s) {
             s.PatternType = eptWeekly;
             s.WeeklyPattern()->recurFreq = 1;
             // A bit outside the seven day flags, whose sum is 127, so no day of the week matches.
             s.WeeklyPattern()->dayFlags = 128;
         }},
        {"weekly every 0 weeks",
         [](CSchedule& s) {
             s.PatternType = eptWeekly;
             s.WeeklyPattern()->dayFlags = patWMonday;
         }},
        {"monthly day 0",
         [](CSchedule& s) {
             s.PatternType = eptMonthly;
             s.MonthlyPattern()->specificDay = true;
         }},
        {"monthly day 32",
         [](CSchedule& s) {
             s.PatternType = eptMonthly;
             s.MonthlyPattern()->specificDay = true;
             s.MonthlyPattern()->dayNum = 32;
         }},
        {"monthly unknown position",
         [](CSchedule& s) {
             s.PatternType = eptMonthly;
             s.MonthlyPattern()->dayPatPos = static_cast<MonthlyPos>(5);
         }},
        {"monthly unknown day word",
         [](CSchedule& s) {
             s.PatternType = eptMonthly;
             s.MonthlyPattern()->dayPatDay = static_cast<MonthlyDay>(10);
         }},
        {"unknown pattern type",
         [](CSchedule& s) { s.PatternType = static_cast<enPatternType>(3); }},
        {"a step of 0 seconds",
         [](CSchedule& s) {
             // A step of zero would stay at the same time for ever, so it has to be refused before
             // or during the search.
             s.DailyPattern()->NumDays = 1;
             s.TimeFrame()->TimeScheduleType = etsEveryXSecs;
         }},
        {"a negative step",
         [](CSchedule& s) {
             s.DailyPattern()->NumDays = 1;
             s.TimeFrame()->TimeScheduleType = etsEveryXSecs;
             s.TimeFrame()->TimeValue = -60;
         }},
        {"hourly steps that never meet the range",
         [](CSchedule& s) {
             s.DailyPattern()->NumDays = 1;
             s.TimeFrame()->TimeScheduleType = etsEveryXSecs;
             s.TimeFrame()->TimeValue = 3600;
             // From noon, steps of an hour land on full hours day after day, and no full hour lies
             // within 1800..1900. The search has to notice that the times repeat.
             s.TimeFrame()->AddTimeRange(MorvelFunc::CreateTimeRange(1800, 1900));
         }},
    };
    for (const Case& c : cases) {
        CSchedule s;
        // Set before setUp so that a case can replace it. Midnight has passed at noon, so a
        // one-shot schedule must ask its pattern for another day and meets the bad setting.
        s.TimeFrame()->TimeValue = 0;
        c.setUp(s);
        try {
            s.GetNextScheduledEvent(clsDate(kFriday, H(12)));
            // Adds a failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const VBError& e) {
            EXPECT_EQ(e.Number, static_cast<int32_t>(0x80042002u)) << c.what;
            EXPECT_EQ(e.Source, "CSchedule.GetNextScheduledEvent") << c.what;
            EXPECT_FALSE(e.Description.empty()) << c.what;
        }
    }
    // A pattern that matches no day does not matter while the event falls on the starting day.
    CSchedule sameDay;
    sameDay.TimeFrame()->TimeValue = H(13);
    ExpectNext(sameDay, {"no advance needed", kFriday, H(12), kFriday, H(13)});
}

// Days are 32-bit numbers, and a sum beyond the largest raises an overflow error instead of
// wrapping to a negative day. Five days from last - 2 is too far, while from last - 5 it lands
// exactly on the largest day.
TEST(CSchedule, DaysBeyond32BitsOverflow) {
    CSchedule s;
    s.DailyPattern()->NumDays = 5;
    const int32_t last = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(ErrorNumberOf([&] { s.GetNextScheduledEvent(clsDate(last - 2, H(23))); }),
              vberr::Overflow);
    ExpectNext(s, {"just fits", last - 5, H(23), last, 0});
}

// The setter keeps the object it is given instead of a copy, so later changes through the caller's
// pointer take effect at once. A null object is refused and the one in place stays.
TEST(CSchedule, SubObjectsAreSharedAndReplaceable) {
    CSchedule s;
    auto daily = std::make_shared<CScheduleDaily>();
    daily->NumDays = 7;
    s.setDailyPattern(daily);
    s.TimeFrame()->TimeValue = H(10);
    ExpectNext(s, {"replaced pattern", kFriday, H(11), kFriday + 7, H(10)});
    daily->NumDays = 2;
    ExpectNext(s, {"changed through the host's reference", kFriday, H(11), kFriday + 2, H(10)});
    EXPECT_EQ(ErrorNumberOf([&] { s.setTimeFrame(nullptr); }), vberr::ObjectNotSet);
    EXPECT_EQ(ErrorNumberOf([&] { s.setDateFrame(nullptr); }), vberr::ObjectNotSet);
    EXPECT_NE(s.TimeFrame(), nullptr);
}

class HumanFormat : public ::testing::Test {
  protected:
    // Day names, dates and times in the text follow the locale, so it is fixed here for the length
    // of each test; the expected strings hold for US English.
    test::ScopedLocale english{QLocale(QLocale::English, QLocale::UnitedStates)};
};

// GetHumanFormat fills three texts through references and leaves a text alone when it has no
// wording for the setting. For daily patterns a count of 1 drops the number and uses the singular,
// while other counts, 0 included, keep the number and the plural.
TEST_F(HumanFormat, PatternsInWords) {
    struct Case {
        void (*setUp)(CSchedule&);
        const char* want;
    };
    const Case cases[] = {
        {[](CSchedule& s) { s.DailyPattern()->NumDays = 1; }, "every day"},
        {[](CSchedule& s) {
             s.DailyPattern()->NumDays = 3;
             s.DailyPattern()->SelectDay = edtWeekday;
         },
         "every 3 weekdays"},
        {[](CSchedule& s) { s.DailyPattern()->SelectDay = edtWeekendDay; }, "every 0 weekend days"},
        {[](CSchedule& s) {
             s.DailyPattern()->NumDays = 1;
             s.DailyPattern()->SelectDay = edtWeekendDay;
         },
         "every weekend day"},
        {[](CSchedule& s) {
             s.DailyPattern()->NumDays = 2;
             s.DailyPattern()->SelectDay = static_cast<dayType>(7);
         },
         "every 2 "},
        {[](CSchedule& s) {
             s.PatternType = eptWeekly;
             s.WeeklyPattern()->recurFreq = 1;
             s.WeeklyPattern()->dayFlags = patWMonday | patWWednesday | patWSunday;
         },
         "every 1 weeks on the following days: Monday, Wednesday, Sunday"},
        {[](CSchedule& s) {
             s.PatternType = eptWeekly;
             s.WeeklyPattern()->recurFreq = 2;
             s.WeeklyPattern()->dayFlags = patWTuesday | patWSaturday;
         },
         "every 2 weeks on the following days: Tuesday, Saturday, "},
        {[](CSchedule& s) {
             s.PatternType = eptMonthly;
             s.MonthlyPattern()->specificDay = true;
             s.MonthlyPattern()->dayNum = 22;
         },
         "on the 22nd of the month"},
        {[](CSchedule& s) {
             s.PatternType = eptMonthly;
             s.MonthlyPattern()->dayPatPos = patLast;
             s.MonthlyPattern()->dayPatDay = patMFriday;
         },
         "on the last Friday of the month"},
        {[](CSchedule& s) {
             s.PatternType = eptMonthly;
             s.MonthlyPattern()->dayPatPos = patSecond;
             s.MonthlyPattern()->dayPatDay = patWeekendDay;
         },
         "on the second weekend day of the month"},
        {[](CSchedule& s) { s.PatternType = static_cast<enPatternType>(9); }, "kept"},
    };
    for (const Case& c : cases) {
        CSchedule s;
        c.setUp(s);
        // A marker that shows whether a text was written: it survives where the call leaves its
        // argument alone.
        std::string dates = "kept", reoccur = "kept", times = "kept";
        s.GetHumanFormat(dates, reoccur, times);
        EXPECT_EQ(reoccur, c.want);
        EXPECT_EQ(dates, "kept") << "a disabled date frame leaves the text";
    }
}

// EndType alone picks the wording, although the end date and the count are both set throughout.
// The start at midnight appears as a bare date, the end at 13:05:09 with its time.
TEST_F(HumanFormat, TimesAndDateRangesInWords) {
    CSchedule s;
    CScheduleDateFrame& f = *s.DateFrame();
    f.Enabled = true;
    f.StartAt = clsDate(Day(2024, 3, 15), 0);
    f.EndAt = clsDate(Day(2024, 4, 1), H(13, 5, 9));
    f.EndNumOccur = 12;
    const std::pair<enEndType, const char*> dateCases[] = {
        {eetNone, "starting on 3/15/24"},
        {eetOccur, "starting on 3/15/24 and ending after 12 occurences."},
        {eetDate, "between 3/15/24 and 4/1/24 1:05:09 PM"},
        {static_cast<enEndType>(5), "kept"},
    };
    for (auto [type, want] : dateCases) {
        f.EndType = type;
        std::string dates = "kept", reoccur, times;
        s.GetHumanFormat(dates, reoccur, times);
        EXPECT_EQ(dates, want);
    }
    const struct {
        enTimeSchedule type;
        int32_t value;
        const char* want;
    } timeCases[] = {
        {etsOneShot, 0, "at 12:00:00 AM"},
        {etsOneShot, 36000, "at 10:00:00 AM"},
        {etsOneShot, 47109, "at 1:05:09 PM"},
        {etsPerHour, 900, "every hour at 15 minutes past the hour"},
        {etsPerHour, 959, "every hour at 15 minutes past the hour"},
        {etsEveryXSecs, 900, "every 900 seconds"},
        {static_cast<enTimeSchedule>(3), 1, "kept"},
    };
    for (const auto& c : timeCases) {
        s.TimeFrame()->TimeScheduleType = c.type;
        s.TimeFrame()->TimeValue = c.value;
        std::string dates, reoccur, times = "kept";
        s.GetHumanFormat(dates, reoccur, times);
        EXPECT_EQ(times, c.want);
    }
}

// The last digit picks the suffix, except that numbers ending in 11, 12 or 13 take "th". So 101
// gives "101st" but 111 gives "111th".
TEST(OrdinalText, Suffixes) {
    const std::pair<int32_t, const char*> cases[] = {
        {1, "1st"},     {2, "2nd"},   {3, "3rd"},     {4, "4th"},
        {11, "11th"},   {12, "12th"}, {13, "13th"},   {21, "21st"},
        {22, "22nd"},   {23, "23rd"}, {111, "111th"}, {112, "112th"},
        {101, "101st"}, {0, "0th"},   {31, "31st"},   {1000, "1000th"},
    };
    for (auto [n, want] : cases) {
        EXPECT_EQ(OrdinalText(n), want);
    }
}

}  // namespace
}  // namespace corvane
