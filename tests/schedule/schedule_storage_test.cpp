// Tests of the schedule's registry storage: defaults of a missing key, round trips, the
// delete-on-default rule, what each save leaves in the key, the occurrence count, range values
// and the multi-string pair.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/RegistryHelpers.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/vberr.h"
#include "schedule/CSchedule.h"
#include "schedule/MorvelFunc.h"
#include "schedule/RegMultiString.h"
#include "tests/support/raised.h"
#include "tests/support/scoped_env.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

using namespace platform;
using test::ErrorNumberOf;

constexpr const char* kKey = "SOFTWARE\\Vantrel\\Corvane v3\\Schedules\\Nightly";
constexpr int32_t kToday = 45366;
constexpr double kNow = 45296.7;  // 12:34:56.7, the current second 45297

// Each test gets its own empty directory for the settings and a clock that stands still. The
// member order matters: settings takes its path from dir, so dir must be constructed before it and
// outlive it.
class ScheduleStorage : public ::testing::Test {
  protected:
    test::TempDir dir;
    test::ScopedEnv settings{"CORVANE_SETTINGS_DIR", dir.path()};
    TestClock clock{kToday, kNow};

    // The names of the values in the key, in the file's order.
    std::vector<std::string> Names() const {
        // A registry file that was never written counts as empty, so Names gives an empty list and
        // not an error.
        const std::string text =
            test::FileExists(RegistryFile()) ? test::ReadFile(RegistryFile()) : std::string();
        std::vector<std::string> names;
        bool inKey = false;
        std::size_t from = 0;
        while (from < text.size()) {
            // The last line may lack a newline; its end is then the end of the text, and from
            // moves past it and ends the loop.
            std::size_t end = text.find('\n', from);
            if (end == std::string::npos) {
                end = text.size();
            }
            std::string line = text.substr(from, end - from);
            from = end + 1;
            // Without this, a file with CR LF line ends would never match the key header below.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (!line.empty() && line[0] == '[') {
                // The whole header has to match, so the header of another key, including a subkey
                // of this one, ends the collecting.
                inKey = line == std::string("[HKEY_LOCAL_MACHINE\\") + kKey + "]";
            } else if (inKey && !line.empty() && line[0] == '"') {
                // Takes the text between the first two quotes. In "ab"=1 the second quote is at
                // index 3, so 3 - 1 = 2 characters are kept.
                names.push_back(line.substr(1, line.find('"', 1) - 1));
            }
        }
        return names;
    }
    // Opens the key without creating it, so asking for a value cannot itself make the key exist.
    bool Has(const std::string& name) const {
        RegKey key;
        RegValue value;
        return RegOpenKey(HKEY_LOCAL_MACHINE, kKey, key) == ERROR_SUCCESS &&
               RegQueryValue(key, name, value) == ERROR_SUCCESS;
    }
    // The fallback -12345 is a number that no test stores, so a missing value cannot pass for a
    // stored 0 or 1.
    int32_t DWord(const std::string& name) const {
        return GetRegDWord(HKEY_LOCAL_MACHINE, kKey, name, -12345);
    }
    // Writes a value past the schedule classes, for contents that they would not save themselves.
    // A failing ASSERT leaves only this function, and the calling test goes on.
    void SetRaw(const std::string& name, const RegValue& value) {
        RegKey key;
        ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, kKey, key), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValue(key, name, value), ERROR_SUCCESS);
    }
};

TEST_F(ScheduleStorage, MissingKeyReadsAsDefaults) {
    CSchedule s;
    // The pattern and the range are set first to show that loading from a missing key replaces
    // what the object held, and empties its range list, instead of leaving it alone.
    s.PatternType = eptMonthly;
    s.TimeFrame()->AddTimeRange(MorvelFunc::CreateTimeRange(0, 10));
    s.LoadSettings(kKey);
    EXPECT_EQ(s.PatternType, eptDaily);
    EXPECT_EQ(s.DailyPattern()->SelectDay, edtDay);
    EXPECT_EQ(s.DailyPattern()->NumDays, 1);
    EXPECT_EQ(s.WeeklyPattern()->recurFreq, 1);
    EXPECT_EQ(s.WeeklyPattern()->dayFlags, 0);
    EXPECT_TRUE(s.MonthlyPattern()->specificDay);
    EXPECT_EQ(s.MonthlyPattern()->dayNum, 1);
    EXPECT_EQ(s.MonthlyPattern()->dayPatPos, patFirst);
    EXPECT_EQ(s.MonthlyPattern()->dayPatDay, patDay);
    const CScheduleDateFrame& f = *s.DateFrame();
    EXPECT_FALSE(f.Enabled);
    EXPECT_EQ(f.StartAt.lDate, kToday);
    // The default start is the current time to the nearest second: 45296.7 becomes 45297.
    EXPECT_EQ(f.StartAt.fTime, 45297.0f);
    EXPECT_EQ(f.EndType, eetNone);
    EXPECT_EQ(f.EndNumOccur, 1);
    EXPECT_EQ(f.EndAt.lDate, kToday);
    EXPECT_EQ(s.TimeFrame()->TimeScheduleType, etsOneShot);
    EXPECT_EQ(s.TimeFrame()->TimeValue, 45297);
    EXPECT_EQ(s.TimeFrame()->TimeRangeCount(), 0);
    EXPECT_EQ(s.NumberOfEventOccurences(), 0);
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kKey)) << "reading creates nothing";
}

TEST_F(ScheduleStorage, EveryStoredFieldReadsBack) {
    CSchedule s;
    s.PatternType = eptMonthly;
    *s.MonthlyPattern() = {false, 17, patFourth, patMThursday};
    CScheduleDateFrame& f = *s.DateFrame();
    f.Enabled = true;
    f.StartAt = clsDate(44000, 3600.5f);  // stored to the whole second, halves to even
    f.EndAt = clsDate(44100, 7000.0f);
    f.EndType = eetDate;
    // The zeros here and in TimeValue differ from the defaults for a missing value, 1 and the
    // current second. They must be stored and read back as zeros and not be taken for absent
    // values.
    f.EndNumOccur = 0;
    CScheduleTimeFrame& t = *s.TimeFrame();
    t.TimeScheduleType = etsEveryXSecs;
    t.TimeValue = 0;
    t.AddTimeRange(MorvelFunc::CreateTimeRange(3600, 7200));
    t.AddTimeRange(MorvelFunc::CreateTimeRange(0, 60));
    s.SaveSettings(kKey);

    clock.Set(kToday + 1, 100.0);  // defaults would now differ from what was stored
    CSchedule r;
    // A mark to recognise later: if the end time were stored, loading would replace it with 7000.
    r.DateFrame()->EndAt.fTime = 123.0f;
    r.LoadSettings(kKey);
    EXPECT_EQ(r.PatternType, eptMonthly);
    EXPECT_FALSE(r.MonthlyPattern()->specificDay);
    EXPECT_EQ(r.MonthlyPattern()->dayNum, 17);
    EXPECT_EQ(r.MonthlyPattern()->dayPatPos, patFourth);
    EXPECT_EQ(r.MonthlyPattern()->dayPatDay, patMThursday);
    const CScheduleDateFrame& g = *r.DateFrame();
    EXPECT_TRUE(g.Enabled);
    EXPECT_EQ(g.StartAt.lDate, 44000);
    EXPECT_EQ(g.StartAt.fTime, 3600.0f);
    EXPECT_EQ(g.EndAt.lDate, 44100);
    EXPECT_EQ(g.EndAt.fTime, 123.0f) << "the end time is not stored and stays as it was";
    EXPECT_EQ(g.EndType, eetDate);
    EXPECT_EQ(g.EndNumOccur, 0);
    EXPECT_EQ(r.TimeFrame()->TimeScheduleType, etsEveryXSecs);
    EXPECT_EQ(r.TimeFrame()->TimeValue, 0);
    // An ASSERT, because the lines below index the ranges.
    ASSERT_EQ(r.TimeFrame()->TimeRangeCount(), 2);
    EXPECT_EQ(r.TimeFrame()->TimeRange(0)->StartAt, 3600.0f);
    EXPECT_EQ(r.TimeFrame()->TimeRange(0)->EndAt, 7200.0f);
    EXPECT_EQ(r.TimeFrame()->TimeRange(1)->EndAt, 60.0f);
    // Each range is one multi-string value of two whole numbers, start then end. The numbering
    // follows the order of adding, not the time of day, so the range that starts at 3600 is Range0
    // although the other begins earlier.
    EXPECT_EQ(GetRegMultiString(HKEY_LOCAL_MACHINE, kKey, "Range0"),
              (std::vector<std::string>{"3600", "7200"}));

    // A daily pattern with NumDays 0 and a start at second 0 survive too.
    s.PatternType = eptDaily;
    s.DailyPattern()->NumDays = 0;
    s.DailyPattern()->SelectDay = edtWeekendDay;
    f.StartAt = clsDate(44000, 0.0f);
    s.SaveSettings(kKey);
    r.LoadSettings(kKey);
    EXPECT_EQ(r.DailyPattern()->NumDays, 0);
    EXPECT_EQ(r.DailyPattern()->SelectDay, edtWeekendDay);
    EXPECT_EQ(r.DateFrame()->StartAt.fTime, 0.0f);
}

// Saving first clears the key, then writes the chosen pattern and leaves out values equal to their
// fixed defaults. Names lists exactly what remains, so a leftover or an extra value fails the
// test.
TEST_F(ScheduleStorage, SaveClearsFirstAndStoresOnlyWhatDiffersFromDefaults) {
    CSchedule s;
    s.DailyPattern()->NumDays = 4;
    s.MonthlyPattern()->dayNum = 9;
    s.DateFrame()->Enabled = true;
    s.SaveSettings(kKey);
    EXPECT_TRUE(Has("dailyNumDays"));
    EXPECT_TRUE(Has("startDate"));

    // A weekly schedule with a disabled frame: the clearing removes the daily and date values,
    // the monthly pattern is not stored, and defaults are deleted rather than stored.
    s.PatternType = eptWeekly;
    // 1 is the default, so this value must be absent below although the weekly pattern is the one
    // being saved.
    s.WeeklyPattern()->recurFreq = 1;
    s.WeeklyPattern()->dayFlags = patWFriday;
    s.DateFrame()->Enabled = false;
    s.TimeFrame()->TimeValue = 3600;
    s.SaveSettings(kKey);
    EXPECT_EQ(Names(), (std::vector<std::string>{"patternType", "weeklyDayFlags", "TimeValue"}));
    EXPECT_EQ(DWord("patternType"), 1);
    EXPECT_EQ(DWord("TimeValue"), 3600);

    CSchedule r;
    r.LoadSettings(kKey);
    EXPECT_FALSE(r.DateFrame()->Enabled);
    EXPECT_EQ(r.DateFrame()->StartAt.lDate, kToday) << "a disabled frame reloads starting now";
    EXPECT_EQ(r.DateFrame()->StartAt.fTime, 45297.0f);
    // s still holds NumDays 4, but a weekly save does not write it, so a reload gives the default.
    EXPECT_EQ(r.DailyPattern()->NumDays, 1);

    // Values whose default moves with the clock are stored even when they equal it.
    s.PatternType = eptDaily;
    s.DailyPattern()->NumDays = 1;
    // 45297 is exactly what a missing TimeValue would read as at this moment. Leaving it out would
    // give another time when loaded later, so it is stored, as are the start and end dates.
    s.TimeFrame()->TimeValue = 45297;
    s.DateFrame()->Enabled = true;
    s.DateFrame()->StartAt = clsDate(kToday, 45297.0f);
    s.DateFrame()->EndAt = clsDate(kToday, 0.0f);
    s.SaveSettings(kKey);
    EXPECT_EQ(Names(), (std::vector<std::string>{"useDateFrame", "startDate", "startTime",
                                                 "endNumOccur", "endDate", "TimeValue"}));
    // s was never loaded, so its EndNumOccur is 0. A missing value would read as 1, which is why
    // the 0 has to be written.
    EXPECT_EQ(DWord("endNumOccur"), 0);

    s.ClearSettings(kKey);
    EXPECT_EQ(Names(), std::vector<std::string>{});
}

// The ranges go into the key as RangeCount plus numbered values from Range0 on, and only for this
// one schedule type.
TEST_F(ScheduleStorage, RangesAreStoredOnlyForEveryXSeconds) {
    CSchedule s;
    CScheduleTimeFrame& t = *s.TimeFrame();
    t.TimeScheduleType = etsEveryXSecs;
    t.TimeValue = 600;
    t.AddTimeRange(MorvelFunc::CreateTimeRange(100, 200));
    t.AddTimeRange(MorvelFunc::CreateTimeRange(300, 400));
    t.AddTimeRange(MorvelFunc::CreateTimeRange(500, 600));
    s.SaveSettings(kKey);
    EXPECT_EQ(DWord("RangeCount"), 3);
    EXPECT_TRUE(Has("Range2"));

    // t keeps its three ranges in memory. The second save must remove the count and the numbered
    // values of the first, and the check of Range2 shows that the clearing reaches the last of
    // them.
    t.TimeScheduleType = etsPerHour;
    s.SaveSettings(kKey);
    EXPECT_FALSE(Has("RangeCount"));
    EXPECT_FALSE(Has("Range0"));
    EXPECT_FALSE(Has("Range2"));
    CSchedule r;
    r.LoadSettings(kKey);
    EXPECT_EQ(r.TimeFrame()->TimeScheduleType, etsPerHour);
    EXPECT_EQ(r.TimeFrame()->TimeRangeCount(), 0) << "the ranges are lost on reload";
}

// Loading accepts numbers that saving would not write: " 3599.5 " loses its spaces and rounds to
// the even 3600, and 7200.4 becomes 7200, after which the two are put in order. Range1 lies inside
// Range0 and is kept all the same, and its third string has no effect.
TEST_F(ScheduleStorage, LoadedRangesAreWholeSecondsSmallerFirstAndNotTestedForOverlap) {
    test::ScopedLocale english{QLocale(QLocale::English, QLocale::UnitedStates)};
    SetRaw("TimeScheduleType", RegDWordValue(etsEveryXSecs));
    SetRaw("RangeCount", RegDWordValue(2));
    SaveRegMultiString(HKEY_LOCAL_MACHINE, kKey, "Range0", {"7200.4", " 3599.5 "});
    SaveRegMultiString(HKEY_LOCAL_MACHINE, kKey, "Range1", {"5000", "6000", "ignored"});
    CScheduleTimeFrame t;
    t.LoadSettings(kKey);
    ASSERT_EQ(t.TimeRangeCount(), 2);
    EXPECT_EQ(t.TimeRange(0)->StartAt, 3600.0f);
    EXPECT_EQ(t.TimeRange(0)->EndAt, 7200.0f);
    EXPECT_EQ(t.TimeRange(1)->StartAt, 5000.0f);
}

// Loading reads the type and TimeValue first and then adds the ranges one by one, so a failure
// keeps what came before it. With a count of 3 and two stored ranges, both are kept and the third
// raises the error.
TEST_F(ScheduleStorage, BadRangeValuesFailAndKeepWhatWasRead) {
    struct Case {
        const char* what;
        std::vector<std::string> range1;  // empty: no value
        int32_t count;
        int32_t error;
        int32_t rangesLeft;
    };
    const Case cases[] = {
        {"missing", {}, 2, vberr::SubscriptOutOfRange, 1},
        {"one string", {"100"}, 2, vberr::SubscriptOutOfRange, 1},
        {"not a number", {"abc", "200"}, 2, vberr::TypeMismatch, 1},
        {"second not a number", {"100", "1:00"}, 2, vberr::TypeMismatch, 1},
        {"a count beyond the values", {"100", "200"}, 3, vberr::SubscriptOutOfRange, 2},
        {"a negative count", {"100", "200"}, -1, vberr::SubscriptOutOfRange, 0},
    };
    for (const Case& c : cases) {
        RegKey key;
        // The key is shared by the cases, so a Range1 from the previous one must go first. On the
        // first pass the key does not exist yet, and there is nothing to delete.
        if (RegOpenKey(HKEY_LOCAL_MACHINE, kKey, key) == ERROR_SUCCESS) {
            RegDeleteValue(key, "Range1");
        }
        SetRaw("TimeScheduleType", RegDWordValue(etsEveryXSecs));
        SetRaw("TimeValue", RegDWordValue(77));
        SetRaw("RangeCount", RegDWordValue(c.count));
        SaveRegMultiString(HKEY_LOCAL_MACHINE, kKey, "Range0", {"10", "20"});
        if (!c.range1.empty()) {
            SaveRegMultiString(HKEY_LOCAL_MACHINE, kKey, "Range1", c.range1);
        }
        CScheduleTimeFrame t;
        // This old range must not survive the load. With the negative count no range is read and
        // none is left, so the list is emptied before the error is raised.
        t.AddTimeRange(MorvelFunc::CreateTimeRange(40000, 50000));
        EXPECT_EQ(ErrorNumberOf([&] { t.LoadSettings(kKey); }), c.error) << c.what;
        EXPECT_EQ(t.TimeValue, 77) << c.what;
        ASSERT_EQ(t.TimeRangeCount(), c.rangesLeft) << c.what;
        for (int32_t i = 0; i < t.TimeRangeCount(); ++i) {
            // The list must grow only as ranges are read; entries set up in advance from
            // RangeCount would stay null after a failure.
            EXPECT_NE(t.TimeRange(i), nullptr) << c.what;
        }
    }
}

// Both flags read as false for stored numbers other than 1, here 2 and -1, although a missing
// monthlySpecficDay reads as true. Five bytes are too many for a number, so NumDays falls back to
// 1, while the day flags take the single byte as 3.
TEST_F(ScheduleStorage, FlagsAndNumbersReadByTheirOwnRules) {
    SetRaw("monthlySpecficDay", RegDWordValue(2));
    SetRaw("useDateFrame", RegDWordValue(-1));
    // The length is passed explicitly because the text contains zero bytes, at which the string
    // would otherwise end.
    SetRaw("dailyNumDays", {REG_BINARY, std::string("\x05\x00\x00\x00\x00", 5)});  // too long
    SetRaw("weeklyDayFlags", {REG_BINARY, std::string("\x03", 1)});  // any type, low bytes
    CSchedule s;
    s.LoadSettings(kKey);
    EXPECT_FALSE(s.MonthlyPattern()->specificDay);
    EXPECT_FALSE(s.DateFrame()->Enabled);
    EXPECT_EQ(s.DailyPattern()->NumDays, 1);
    EXPECT_EQ(s.WeeklyPattern()->dayFlags, 3);
    SetRaw("useDateFrame", RegDWordValue(1));
    s.LoadSettings(kKey);
    EXPECT_TRUE(s.DateFrame()->Enabled);
}

// MarkEventOccurence writes the new count to the key at once: the 3 is there before any
// SaveSettings. Resetting sets the count in memory to 0 and deletes the value.
TEST_F(ScheduleStorage, OccurrenceCountIsStoredAndSurvivesClearing) {
    CSchedule s;
    for (int i = 0; i < 3; ++i) {
        s.MarkEventOccurence(kKey);
    }
    EXPECT_EQ(DWord("NumberOfOccur"), 3);
    s.SaveSettings(kKey);  // clearing keeps the count
    CSchedule r;
    r.LoadSettings(kKey);
    EXPECT_EQ(r.NumberOfEventOccurences(), 3);
    r.ResetOccurenceCount(kKey);
    EXPECT_EQ(r.NumberOfEventOccurences(), 0);
    EXPECT_FALSE(Has("NumberOfOccur"));

    // The largest 32-bit number cannot be counted up. The error must come before the member
    // changes, so the count stays as loaded.
    SetRaw("NumberOfOccur", RegDWordValue(2147483647));
    r.LoadSettings(kKey);
    EXPECT_EQ(ErrorNumberOf([&] { r.MarkEventOccurence(kKey); }), vberr::Overflow);
    EXPECT_EQ(r.NumberOfEventOccurences(), 2147483647);
}

// Each string is stored with a zero byte after it, and one more zero byte ends the list. An empty
// string would look like that end, so it is left out when saving: "a", "", "b" comes back as "a",
// "b". A list with nothing to store is a single zero byte.
TEST_F(ScheduleStorage, MultiStringBytes) {
    struct Case {
        std::vector<std::string> texts;
        std::string bytes;
        std::vector<std::string> back;
    };
    // The first literal is split after its zero byte because "\07200" would be read as the octal
    // escape \072 followed by "00". Its length is 4 + 1 + 4 + 1 + 1 = 11. The bytes E9 must come
    // back unchanged, one byte for each character.
    const Case cases[] = {
        {{"3600", "7200"},
         std::string("3600\0"
                     "7200\0\0",
                     11),
         {"3600", "7200"}},
        {{"a", "", "b"}, std::string("a\0b\0\0", 5), {"a", "b"}},
        {{}, std::string("\0", 1), {}},
        {{"", ""}, std::string("\0", 1), {}},
        {{"\xE9t\xE9"}, std::string("\xE9t\xE9\0\0", 5), {"\xE9t\xE9"}},
    };
    for (const Case& c : cases) {
        SaveRegMultiString(HKEY_LOCAL_MACHINE, kKey, "List", c.texts);
        RegKey key;
        RegValue value;
        ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, kKey, key), ERROR_SUCCESS);
        ASSERT_EQ(RegQueryValue(key, "List", value), ERROR_SUCCESS);
        EXPECT_EQ(value.type, REG_MULTI_SZ);
        EXPECT_EQ(value.data, c.bytes);
        EXPECT_EQ(GetRegMultiString(HKEY_LOCAL_MACHINE, kKey, "List"), c.back);
    }
    // A plain string is not converted into a list of one; a value of another type reads as empty,
    // just like a missing value or a missing key.
    SetRaw("Text", RegStringValue("3600"));
    EXPECT_TRUE(GetRegMultiString(HKEY_LOCAL_MACHINE, kKey, "Text").empty()) << "another type";
    EXPECT_TRUE(GetRegMultiString(HKEY_LOCAL_MACHINE, kKey, "None").empty()) << "no value";
    EXPECT_TRUE(GetRegMultiString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nowhere", "List").empty());
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nowhere"));
}

}  // namespace
}  // namespace corvane
