// Tests of the time-zone stand-in: POSIX rules, TZif footers, TZ and the weekday-in-month search.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/clock.h"
#include "platform/timezone.h"
#include "tests/support/scoped_env.h"
#include "tests/support/testsupport.h"

namespace corvane::platform {
namespace {

// Builds a yearly rule and not a date: day holds the occurrence of the weekday, with 5 for the
// last one, and dayOfWeek counts from Sunday as 0. The year keeps its default, so whole structures
// can be compared.
SystemTime Rule(int32_t month, int32_t occurrence, int32_t dayOfWeek, int32_t hour,
                int32_t minute = 0, int32_t second = 0) {
    SystemTime t;
    t.month = month;
    t.day = occurrence;
    t.dayOfWeek = dayOfWeek;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

// A TZif file of version 2 with no transitions and the given footer rule.
std::string MinimalTzif(const std::string& footer) {
    // The header is 44 bytes: the magic and version in 5, 15 reserved bytes, then six big-endian
    // counts of 4 bytes. The transition count is therefore at offset 32, which a later test
    // overwrites.
    std::string header = "TZif2";
    header.append(15, '\0');
    header.append(16, '\0');               // no UT, standard, leap or transition entries
    header += std::string("\0\0\0\1", 4);  // one local time type ...
    header += std::string("\0\0\0\4", 4);  // ... and four bytes of abbreviations
    // One time type takes 6 bytes, and the length of 4 includes the zero that ends `UTC`.
    const std::string v1Data = std::string(6, '\0') + std::string("UTC", 4);
    // Version 2 repeats header and data with 64-bit times before the footer. With no transitions
    // there are no times to widen, so the same block serves twice. The footer must stand between
    // two newlines.
    return header + v1Data + header + v1Data + "\n" + footer + "\n";
}

// Occurrence 5 means the last one. October 2024 has Sundays on 6, 13, 20 and 27; a fifth would
// fall in November, so the result is the 27th.
TEST(TimeZone, WeekdayInMonthFindsTheOccurrenceOrTheLast) {
    struct Case {
        int32_t year, month, dayOfWeek, occurrence;
        CivilDate want;
    };
    const Case cases[] = {
        {2023, 10, 0, 5, {2023, 10, 29}},  // October with five Sundays
        {2024, 10, 0, 5, {2024, 10, 27}},  // October with four: the last
        {2020, 3, 0, 2, {2020, 3, 8}},     // second Sunday of March: 8th ...
        {2021, 3, 0, 2, {2021, 3, 14}},    // ... to 14th
        {2024, 3, 0, 2, {2024, 3, 10}},
        {2024, 2, 4, 5, {2024, 2, 29}},  // the last Thursday of a leap February
        {2024, 12, 2, 1, {2024, 12, 3}},
        {2024, 6, 6, 0, {2024, 6, 1}},  // occurrence below 1 counts as 1
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CivilFromDaySerial(WeekdayInMonth(c.year, c.month, c.dayOfWeek, c.occurrence)),
                  c.want)
            << c.year << "-" << c.month << " " << c.dayOfWeek << "/" << c.occurrence;
    }
}

// Biases are minutes to add to local time to get universal time, so EST5 gives 300 and AEST-10
// gives -600. The daylight bias is relative to standard time: XST3XDT2:30 gives 150 - 180 = -30,
// and with no daylight offset it is -60. A change without a time happens at 2:00. Angle brackets
// are not part of a name.
TEST(TimeZone, PosixRulesBecomeDayInMonthRules) {
    struct Case {
        const char* rule;
        int32_t bias, daylightBias;
        const char* standardName;
        const char* daylightName;
        SystemTime daylightDate, standardDate;
    };
    const Case cases[] = {
        {"GMT0BST,M3.5.0/1,M10.5.0", 0, -60, "GMT", "BST", Rule(3, 5, 0, 1), Rule(10, 5, 0, 2)},
        {"EST5EDT,M3.2.0,M11.1.0", 300, -60, "EST", "EDT", Rule(3, 2, 0, 2), Rule(11, 1, 0, 2)},
        {"EST5EDT", 300, -60, "EST", "EDT", Rule(3, 2, 0, 2), Rule(11, 1, 0, 2)},  // default rule
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", -600, -60, "AEST", "AEDT", Rule(10, 1, 0, 2),
         Rule(4, 1, 0, 3)},
        {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", -630, -30, "+1030", "+11", Rule(10, 1, 0, 2),
         Rule(4, 1, 0, 2)},
        {"XST3XDT2:30,M4.1.6/2:30:15,M9.5.3/-1", 180, -30, "XST", "XDT", Rule(4, 1, 6, 2, 30, 15),
         Rule(9, 5, 3, -1)},
        {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", 120, 60 - 120, "-02", "-01", Rule(3, 5, 0, -1),
         Rule(10, 5, 0, 0)},
        {"UTC0", 0, 0, "UTC", "", {}, {}},
        {"<+03>-3", -180, 0, "+03", "", {}, {}},
        // Day-of-year rules, resolved for 2024: J60 is 1 March (29 February never counts), 59 is
        // 29 February (zero-based, counting it).
        {"AAA5BBB,J60/2,59/3", 300, -60, "AAA", "BBB", Rule(3, 1, 5, 2), Rule(2, 5, 4, 3)},
    };
    for (const Case& c : cases) {
        TimeZoneInformation info;
        // The year matters only for day-of-year rules. In 2024, J60 is Friday 1 March, the first
        // Friday, and day 59 is Thursday 29 February, the fifth Thursday.
        ASSERT_TRUE(ParsePosixTimeZone(c.rule, 2024, info)) << c.rule;
        EXPECT_EQ(info.bias, c.bias) << c.rule;
        EXPECT_EQ(info.standardBias, 0) << c.rule;
        EXPECT_EQ(info.daylightBias, c.daylightBias) << c.rule;
        EXPECT_EQ(info.standardName, c.standardName) << c.rule;
        EXPECT_EQ(info.daylightName, c.daylightName) << c.rule;
        EXPECT_EQ(info.daylightDate, c.daylightDate) << c.rule;
        EXPECT_EQ(info.standardDate, c.standardDate) << c.rule;
    }
}

// Each entry breaks one rule, such as a name under three letters, a missing offset, month 13, week
// 6, weekday 7, day J0, minute 60, a start without an end, or text left over.
TEST(TimeZone, MalformedRulesAreRefused) {
    for (const char* rule :
         {"", "UT", "UTC", "GMT0BST,M13.1.0,M10.5.0", "EST5EDT,M3.2.0", "EST5EDT,M3.6.0,M11.1.0",
          "EST5EDT,M3.2.7,M11.1.0", "EST5EDT,J0,J100", "EST5EDT,M3.2.0,M11.1.0x", "EST25", "<+03-3",
          "Europe/London", "EST5EDT,M3.2.0/2:60,M11.1.0"}) {
        TimeZoneInformation info;
        // The marker value shows that a refused rule leaves the caller's structure as it was, so
        // the parser may store its result only once the whole rule has been read.
        info.bias = 77;
        EXPECT_FALSE(ParsePosixTimeZone(rule, 2024, info)) << rule;
        EXPECT_EQ(info.bias, 77) << rule;
    }
}

TEST(TimeZone, TzifFootersAreReadOnlyFromWholeFiles) {
    test::TempDir dir;
    const std::string good = MinimalTzif("EST5EDT,M3.2.0,M11.1.0");
    test::WriteFile(dir.file("good"), good);
    EXPECT_EQ(ReadTzifFooter(dir.file("good")), "EST5EDT,M3.2.0,M11.1.0");
    test::WriteFile(dir.file("norule"), MinimalTzif(""));
    // An empty footer is a valid answer, a whole file without a rule. It has to stay distinct from
    // nullopt, which means that the file could not be used.
    EXPECT_EQ(ReadTzifFooter(dir.file("norule")), "");

    std::string v1 = good;
    // Byte 4 is the version. A zero there marks version 1, a format that has no footer.
    v1[4] = '\0';
    test::WriteFile(dir.file("v1"), v1);
    // The footer with its two newlines is 24 bytes long, so cutting 30 also removes the last 6
    // bytes of the second data block.
    test::WriteFile(dir.file("cut"), good.substr(0, good.size() - 30));
    test::WriteFile(dir.file("nofinalnewline"), good.substr(0, good.size() - 1));
    std::string huge = good;
    // This sets the top byte of the first transition count, giving 0x7F000000, over two thousand
    // million. The size has to be checked against the file before it is used to skip or allocate.
    huge[32] = '\x7f';  // a transition count far beyond the file
    test::WriteFile(dir.file("huge"), huge);
    test::WriteFile(dir.file("text"), "GMT0BST,M3.5.0/1,M10.5.0\n");
    for (const char* name : {"v1", "cut", "nofinalnewline", "huge", "text", "missing"}) {
        EXPECT_EQ(ReadTzifFooter(dir.file(name)), std::nullopt) << name;
    }
}

TEST(TimeZone, TheLocalZoneComesFromTzOrLocaltime) {
    test::TempDir dir;
    test::WriteFile(dir.file("Test_Zone"), MinimalTzif("CET-1CEST,M3.5.0,M10.5.0/3"));
    test::ScopedEnv zoneDir("TZDIR", dir.path());
    // Noon on 1 July 2024. The calls below are given no date, so this clock decides whether
    // daylight time applies, and in July it does for the northern rules.
    TestClock clock(DaySerialFromCivil(2024, 7, 1), 43200.0);

    struct Case {
        std::optional<std::string> tz;
        int32_t want;
        int32_t bias;
    };
    const Case cases[] = {
        {"Test_Zone", tzid::Daylight, -60},  // a name under TZDIR
        {":Test_Zone", tzid::Daylight, -60},
        {dir.file("Test_Zone"), tzid::Daylight, -60},  // an absolute path
        {"EST5EDT,M3.2.0,M11.1.0", tzid::Daylight, 300},
        {"UTC0", tzid::Unknown, 0},
        {"", tzid::Unknown, 0},  // empty: universal time
        {"No_Such_Zone", tzid::Invalid, 0},
    };
    for (const Case& c : cases) {
        test::ScopedEnv tz("TZ", c.tz);
        TimeZoneInformation info;
        // Unlike the rule parser, this call overwrites the structure even when it fails: an
        // unknown zone must give a bias of 0 and not keep the 77.
        info.bias = 77;
        EXPECT_EQ(GetTimeZoneInformation(info), c.want) << *c.tz;
        EXPECT_EQ(info.bias, c.bias) << *c.tz;
    }
    {
        test::ScopedEnv tz("TZ", std::string("Test_Zone"));
        // The same zone in January has to report standard time.
        clock.Set(DaySerialFromCivil(2024, 1, 15), 43200.0);
        TimeZoneInformation info;
        EXPECT_EQ(GetTimeZoneInformation(info), tzid::Standard);
        // Southern rules: daylight time across the turn of the year.
        test::ScopedEnv south("TZ", std::string("AEST-10AEDT,M10.1.0,M4.1.0/3"));
        EXPECT_EQ(GetTimeZoneInformation(info), tzid::Daylight);
    }
    // The machine's own zone is not known, so the test asks only that it can be read, and only
    // where the file exists.
    if (std::filesystem::exists("/etc/localtime")) {
        test::ScopedEnv tz("TZ", std::nullopt);
        TimeZoneInformation info;
        EXPECT_NE(GetTimeZoneInformation(info), tzid::Invalid);
    }
}

TEST(TimeZone, TheSystemZoneDatabaseIsRead) {
    // With TZDIR unset the names are looked up in the system's own database.
    test::ScopedEnv zoneDir("TZDIR", std::nullopt);
    struct Case {
        const char* zone;
        int32_t bias, daylightBias;
        SystemTime daylightDate, standardDate;
    };
    const Case cases[] = {
        {"Europe/London", 0, -60, Rule(3, 5, 0, 1), Rule(10, 5, 0, 2)},
        {"America/New_York", 300, -60, Rule(3, 2, 0, 2), Rule(11, 1, 0, 2)},
        {"Australia/Sydney", -600, -60, Rule(10, 1, 0, 2), Rule(4, 1, 0, 3)},
        {"UTC", 0, 0, {}, {}},
        {"Asia/Tokyo", -540, 0, {}, {}},
    };
    for (const Case& c : cases) {
        test::ScopedEnv tz("TZ", std::string(c.zone));
        TimeZoneInformation info;
        // The explicit year selects the rules to resolve. Whether standard or daylight time
        // applies is left open, so any result but Invalid passes.
        EXPECT_NE(GetTimeZoneInformation(info, 2024), tzid::Invalid) << c.zone;
        EXPECT_EQ(info.bias, c.bias) << c.zone;
        EXPECT_EQ(info.daylightBias, c.daylightBias) << c.zone;
        EXPECT_EQ(info.daylightDate, c.daylightDate) << c.zone;
        EXPECT_EQ(info.standardDate, c.standardDate) << c.zone;
    }
}

}  // namespace
}  // namespace corvane::platform
