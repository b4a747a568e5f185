// Tests of segment base names, their parsers and the hour arithmetic on positions.
#include <gtest/gtest.h>

#include "common/Corvane_API.h"
#include "platform/vberr.h"

namespace corvane {
namespace {

// Pins down how a day serial, an hour and a segment number become a segment file's base name, how
// such a name is parsed back, and how hours are added to a position. This helper builds the
// positions used both as input and as expected results, so those comparisons rest on clsLogInfo's
// equality. Naming and parsing are first checked against fixed tables and then against each other
// in a round trip. The last tests cover copying, comparing by hour and carrying hours into days.
clsLogInfo Info(int32_t day, int16_t hour, int16_t segment) {
    clsLogInfo info;
    info.DaySerial = day;
    info.HourNumber = hour;
    info.SegmentNo = segment;
    return info;
}

TEST(BaseNames, TwoLetterOneLetterAndSpecialForms) {
    struct Case {
        int32_t day;
        int16_t hour;
        int16_t segment;
        bool oneLetter;
        const char* name;
    } cases[] = {
        {36526, 0, 1, false, "3652600AA"},   {36526, 7, 1, false, "3652607AA"},
        {36526, 7, 2, false, "3652607AB"},   {36526, 7, 26, false, "3652607AZ"},
        {36526, 7, 27, false, "3652607BA"},  {36526, 7, 52, false, "3652607BZ"},
        {36526, 7, 53, false, "3652607CA"},  {36526, 7, 60, false, "3652607CH"},
        {36526, 7, 120, false, "3652607EP"}, {36526, 7, 1, true, "3652607A"},
        {36526, 7, 27, true, "3652607A"},    {36526, 7, 26, true, "3652607Z"},
        {36526, 7, -1, false, "3652607"},    {36526, 7, -1, true, "3652607"},
        {36526, 7, 0, false, "3652607??"},   {36526, 7, -5, false, "3652607??"},
        {36526, 7, 0, true, "3652607??"},    {42, 23, 1, false, "0004223AA"},
        {36526, 30, 1, false, "3652630AA"},  {36526, 123, 1, false, "36526123AA"},
        {100000, 5, 1, false, "10000005AA"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LogFileBaseName(c.day, c.hour, c.segment, c.oneLetter), c.name)
            << c.day << " " << c.hour << " " << c.segment << " " << c.oneLetter;
        EXPECT_EQ(LogInfoToBaseName(Info(c.day, c.hour, c.segment), c.oneLetter), c.name);
    }
    // Beyond the 8-bit letters the runtime's Chr refuses the code.
    EXPECT_THROW(LogFileBaseName(36526, 7, 32767, false), VBError);
}

TEST(BaseNames, HourBaseNameLeavesItsArgument) {
    const clsLogInfo info = Info(36526, 7, 45);
    // Segment 45 by itself would be "BS"; the hour's name is that of its first segment, "AA".
    EXPECT_EQ(HourBaseNameOf(info), "3652607AA");
    EXPECT_EQ(info.SegmentNo, 45);
}

TEST(BaseNames, Parsers) {
    struct Case {
        const char* name;
        int32_t day;
        int32_t hour;
        int16_t segment;
    } cases[] = {
        {"3652607AA.WAV", 36526, 7, 1},
        {"3652607AB", 36526, 7, 2},
        {"3652607BA.INF", 36526, 7, 27},
        {"3652607EP", 36526, 7, 120},
        {"3652607A", 36526, 7, 0},
        {"3652607", 36526, 7, 0},
        {"36526", 36526, 0, 0},
        {"abc", 0, 0, 0},
        {"", 0, 0, 0},
        // Characters 8 and 9 are taken as they are, so a letter and an extension give no segment.
        {"3652607A.WAV", 36526, 7, -18},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetDayFromBaseName(c.name), c.day) << c.name;
        EXPECT_EQ(GetHourFromBaseName(c.name), c.hour) << c.name;
        // For "3652607A.WAV" the second letter is '.', code 46: 0 * 26 + (46 - 65) + 1 = -18.
        // Callers can therefore get a negative segment from a one-letter name with an extension.
        EXPECT_EQ(GetSegmentFromBaseName(c.name), c.segment) << c.name;
        const clsLogInfo info = BaseNameToLogInfo(c.name);
        EXPECT_EQ(info, Info(c.day, static_cast<int16_t>(c.hour), c.segment)) << c.name;
    }
    EXPECT_EQ(GetDayFromBaseName("-1"), -1);
}

// Just the two-letter form can make this trip, because one-letter names repeat after 26 segments
// and parse to segment 0.
TEST(BaseNames, RoundTripOfEverySegment) {
    for (int16_t segment = 1; segment <= 120; ++segment) {
        const std::string name = LogFileBaseName(37123, 10, segment, false);
        EXPECT_EQ(LogInfoToBaseName(BaseNameToLogInfo(name), false), name);
        EXPECT_EQ(BaseNameToLogInfo(name + ".WAV").SegmentNo, segment);
    }
}

TEST(LogInfo, CopiesAreIndependent) {
    clsLogInfo a;
    EXPECT_EQ(a, Info(0, 0, 0));
    a = Info(36526, 7, 3);
    clsLogInfo b = a.Copy();
    b.SegmentNo = 4;
    EXPECT_EQ(a.SegmentNo, 3);
    // The segments differ here, 3 against 4: only day and hour decide whether two positions share
    // an hour.
    EXPECT_TRUE(IsSameLogHour(a, b));
    EXPECT_FALSE(IsSameLogHour(a, Info(36527, 7, 3)));
    EXPECT_FALSE(IsSameLogHour(a, Info(36526, 8, 3)));
}

TEST(LogInfo, AddHoursCarriesDays) {
    struct Case {
        int32_t day;
        int16_t hour;
        int32_t hours;
        int32_t dayAfter;
        int16_t hourAfter;
    } cases[] = {
        {36526, 22, 3, 36527, 1},   {36526, 22, 48, 36528, 22}, {36526, 5, 0, 36526, 5},
        {36526, 23, 1, 36527, 0},   {36526, 10, 14, 36527, 0},  {36526, 10, 24, 36527, 10},
        {36526, 0, 8760, 36891, 0}, {36526, 0, -1, 36525, 23},  {36526, 3, -27, 36525, 0},
    };
    // Negative hours must borrow a day: 0 - 1 becomes hour 23 of the day before, where plain C++
    // division would leave day +0 and hour -1. Segment 17 has to come through unchanged.
    for (const auto& c : cases) {
        const clsLogInfo start = Info(c.day, c.hour, 17);
        const clsLogInfo later = AddHoursToLogInfo(start, c.hours);
        EXPECT_EQ(later, Info(c.dayAfter, c.hourAfter, 17)) << c.hour << " + " << c.hours;
        EXPECT_EQ(start, Info(c.day, c.hour, 17));
    }
}

}  // namespace
}  // namespace corvane
