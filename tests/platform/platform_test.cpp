// Tests of the platform stand-ins: rounding, code page, clock, error table, message boxes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "platform/clock.h"
#include "platform/cp1252.h"
#include "platform/msgbox.h"
#include "platform/rounding.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"
#include "tests/support/scoped_env.h"

namespace corvane {
namespace {

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
    const std::pair<double, double> cases[] = {{0.5, 0},    {1.5, 2},   {2.5, 2},   {3.5, 4},
                                               {-0.5, 0},   {-1.5, -2}, {-2.5, -2}, {2.4999, 2},
                                               {2.5001, 3}, {7, 7}};
    for (auto [in, out] : cases) {
        EXPECT_EQ(RoundHalfEven(in), out) << in;
    }
    // 1.25 has an exact binary form, so it is a true tie and takes the even digit: 1.2. 1.35 is
    // stored slightly above its decimal value, so 1.4 is the nearer result as well as the even
    // one.
    EXPECT_DOUBLE_EQ(RoundHalfEven(1.25, 1), 1.2);
    EXPECT_DOUBLE_EQ(RoundHalfEven(1.35, 1), 1.4);
}

TEST(Rounding, ConversionsRaiseOverflowOutOfRange) {
    // The range applies to the rounded value, not to the input: 32767.4 becomes 32767 and -32768.5
    // goes to the even -32768, so both fit.
    EXPECT_EQ(CInt(32767.4), 32767);
    EXPECT_EQ(CInt(-32768.5), -32768);
    EXPECT_EQ(CLng(2147483647.0), 2147483647);
    try {
        // This tie goes to the even 32768, one past the largest 16-bit value. The exception is
        // caught by hand because its number and text are checked as well as its type.
        CInt(32767.5);
        FAIL() << "no overflow";
    } catch (const VBError& e) {
        EXPECT_EQ(e.Number, vberr::Overflow);
        EXPECT_EQ(e.Description, "Overflow");
    }
    EXPECT_THROW(CLng(2147483648.0), VBError);
}

TEST(Rounding, FittingConversionsGiveNothingForWhatDoesNotFit) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(FittingInt16(32767.4), std::optional<int16_t>(32767));
    EXPECT_EQ(FittingInt16(-32768.5), std::optional<int16_t>(-32768));
    EXPECT_EQ(FittingInt32(2.5), std::optional<int32_t>(2));
    // NaN needs its own case: each ordered comparison with it is false, so a test for "too small
    // or too large" alone would let it pass.
    for (double value : {32767.5, 1e10, inf, -inf, std::nan("")}) {
        EXPECT_FALSE(FittingInt16(value)) << value;
    }
    // 2147483647.5 fails only after rounding, as its even neighbour is 2147483648; -2147483649 is
    // already one below the smallest 32-bit value.
    for (double value : {2147483647.5, -2147483649.0, 1e308, inf, std::nan("")}) {
        EXPECT_FALSE(FittingInt32(value)) << value;
    }
}

TEST(Cp1252, RoundTripsEveryDefinedByte) {
    std::string all;
    // The loop also takes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, to which Windows-1252 gives no
    // character, so these have to survive the round trip too. Zero is left out.
    for (int b = 1; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(ToCp1252(FromCp1252(all)), all);
    EXPECT_EQ(FromCp1252("\x80"), QString(QChar(0x20AC)));
    // The euro sign and the e with acute have a byte in the code page; the Chinese character has
    // none and turns into a question mark.
    EXPECT_EQ(ToCp1252(QString::fromUtf8("\xE2\x82\xAC \xC3\xA9 \xE4\xB8\xAD")), "\x80 \xE9 ?");
}

TEST(VbStr, TrimAndCase) {
    EXPECT_EQ(Trim("  a b  "), "a b");
    // Trim takes blanks only: the tab in front stays while the blank at the end goes.
    EXPECT_EQ(Trim("\ta "), "\ta");
    EXPECT_EQ(UCase("abc\xE9"), "ABC\xC9");
    EXPECT_TRUE(EqualsNoCase("Log1", "LOG1"));
    EXPECT_FALSE(EqualsNoCase("Log1", "Log12"));
    EXPECT_EQ(ZeroPad(36526, 5), "36526");
    EXPECT_EQ(ZeroPad(7, 3), "007");
}

TEST(Clock, DaySerialsMatchTheCalendar) {
    // Serial 0 is 30 December 1899, and earlier dates count down from it, which is why -1 below is
    // the 29th.
    EXPECT_EQ(platform::DaySerialFromCivil(1899, 12, 30), 0);
    EXPECT_EQ(platform::DaySerialFromCivil(2000, 1, 1), 36526);
    EXPECT_EQ(platform::DaySerialFromCivil(2004, 3, 5), 38051);
    EXPECT_EQ(platform::CivilFromDaySerial(38051), (platform::CivilDate{2004, 3, 5}));
    EXPECT_EQ(platform::CivilFromDaySerial(-1), (platform::CivilDate{1899, 12, 29}));
    EXPECT_EQ(platform::WeekdayOfDaySerial(36526), 7);  // 1 January 2000 was a Saturday
    // The step of 97 days is no multiple of 7, so the samples from 1982 to 2036 fall on changing
    // weekdays and dates, with several leap years between them.
    for (int32_t d = 30000; d < 50000; d += 97) {
        const auto c = platform::CivilFromDaySerial(d);
        EXPECT_EQ(platform::DaySerialFromCivil(c.year, c.month, c.day), d);
    }
}

TEST(Clock, TestClockIsInstalledAndCarriesIntoTheNextDay) {
    {
        // The clock starts half a second before midnight. One second more makes 86400.5, which has
        // to come out as the next day at 0.5 seconds. The inner block ends the clock's life before
        // the last check.
        platform::TestClock clock(36526, 86399.5);
        EXPECT_EQ(platform::Now().day, 36526);
        clock.Advance(1.0);
        EXPECT_EQ(platform::Now().day, 36527);
        EXPECT_DOUBLE_EQ(platform::Now().seconds, 0.5);
        // 3723.25 is 3600 + 2 * 60 + 3.25, so 01:02:03 with the fraction dropped.
        clock.Set(36526, 3723.25);
        EXPECT_EQ(platform::Now().Hour(), 1);
        EXPECT_EQ(platform::Now().Minute(), 2);
        EXPECT_EQ(platform::Now().Second(), 3);
    }
    EXPECT_GT(platform::Now().day, 40000);  // the system clock again
}

TEST(Clock, SystemReadingsAreLocalTimeAndNoticeAChangeOfZoneFromTheNextSecond) {
    // 2001-09-09 01:46:40.25 UTC.
    constexpr int64_t kMoment = 1000000000;
    // The second argument is in nanoseconds: 250000000 gives the .25 in the seconds below, and
    // 01:46:40 is 6400 seconds.
    constexpr int64_t kQuarter = 250000000;
    test::ScopedEnv restore("TZ", std::string("UTC0"));
    platform::ClockReading r = platform::LocalClockReading(kMoment, kQuarter);
    EXPECT_EQ(r.day, platform::DaySerialFromCivil(2001, 9, 9));
    EXPECT_DOUBLE_EQ(r.seconds, 6400.25);

    // The zone changes without anyone telling the C library (as when /etc/localtime is replaced).
    setenv("TZ", "<+05>-5", 1);
    EXPECT_DOUBLE_EQ(platform::LocalClockReading(kMoment, kQuarter).seconds, 6400.25)
        << "the zone is looked at once a second, not at every reading";
    // A later second makes the new zone count. In a POSIX TZ text the sign tells what to add to
    // reach universal time, so "-5" lies five hours east: 6401 + 18000 = 24401.
    r = platform::LocalClockReading(kMoment + 1, 0);
    EXPECT_DOUBLE_EQ(r.seconds, 6401.0 + 5 * 3600.0);

    // A zone west of universal time puts the same moment on the day before.
    setenv("TZ", "<-03>3", 1);
    // 6402 - 10800 is below zero, so a day is borrowed: 82002 seconds, or 22:46:42 on the 8th.
    r = platform::LocalClockReading(kMoment + 2, 0);
    EXPECT_EQ(r.day, platform::DaySerialFromCivil(2001, 9, 8));
    EXPECT_DOUBLE_EQ(r.seconds, 6402.0 - 3 * 3600.0 + 86400.0);
}

TEST(VbErr, TextsAndErrnoMapping) {
    EXPECT_EQ(StandardErrorText(53), "File not found");
    // A number without a text of its own gets the general message, but one just above
    // vbObjectError gets an empty text.
    EXPECT_EQ(StandardErrorText(1234), "Application-defined or object-defined error");
    EXPECT_EQ(StandardErrorText(vbObjectError + 1), "");
    EXPECT_EQ(ErrnoToVbError(ENOENT), vberr::FileNotFound);
    // The flag turns the same ENOENT into a missing path instead of a missing file.
    EXPECT_EQ(ErrnoToVbError(ENOENT, true), vberr::PathNotFound);
    EXPECT_EQ(ErrnoToVbError(EACCES), vberr::PermissionDenied);
    EXPECT_EQ(ErrnoToVbError(ENOSPC), vberr::DiskFull);
    EXPECT_EQ(ErrnoToVbError(EFBIG), vberr::DiskFull);
}

TEST(MsgBox, DefaultButtonsAndRecorder) {
    EXPECT_EQ(DefaultMsgBoxResult(mb::OKOnly), mb::OK);
    // The style joins button set, icon and default button in one number. The icon must not disturb
    // the answer, and without a default flag the first button counts.
    EXPECT_EQ(DefaultMsgBoxResult(mb::YesNo | mb::Question), mb::Yes);
    EXPECT_EQ(DefaultMsgBoxResult(mb::YesNo | mb::DefaultButton2), mb::No);
    EXPECT_EQ(DefaultMsgBoxResult(mb::YesNoCancel | mb::DefaultButton3), mb::Cancel);
    // The recorder answers No although the default for this style is Yes, so the result shows that
    // the callback decided.
    MsgBoxRecorder rec([](const MsgBoxRecord&) { return mb::No; });
    EXPECT_EQ(MsgBox("Sure?", mb::YesNo, "T"), mb::No);
    ASSERT_EQ(rec.boxes().size(), 1u);
    EXPECT_EQ(rec.boxes()[0].prompt, "Sure?");
    EXPECT_EQ(rec.boxes()[0].title, "T");
}

TEST(MsgBox, InsideANoModalBoxScopeBoxesAreDivertedAndAnsweredAtOnce) {
    // The recorder would say Yes, while the diverted "Replace?" box has No as its default; the two
    // answers tell which way a box went.
    MsgBoxRecorder rec([](const MsgBoxRecord&) { return mb::Yes; });
    std::vector<std::string> outer;
    std::vector<std::string> inner;
    {
        // The handler stores the prompt before it raises its own box. That box must not come back
        // to the handler, or the calls would never end; "Again?" is therefore missing from the
        // list checked below.
        const NoModalBoxScope outerScope([&](const MsgBoxRecord& box) {
            outer.push_back(box.prompt);
            // A box of the handler itself waits for no one either.
            EXPECT_EQ(MsgBox("Again?", mb::YesNo), mb::Yes);
        });
        {
            const NoModalBoxScope innerScope(
                [&](const MsgBoxRecord& box) { inner.push_back(box.title + ": " + box.prompt); });
            // Only the innermost scope hears of this box, so its prompt does not turn up in the
            // outer list.
            EXPECT_EQ(MsgBox("Replace?", mb::YesNo | mb::DefaultButton2, "T"), mb::No);
        }
        // With the inner scope gone, the outer handler takes the boxes again.
        EXPECT_EQ(MsgBox("Disk full", mb::Exclamation), mb::OK);
    }
    EXPECT_TRUE(rec.boxes().empty());
    EXPECT_EQ(inner, std::vector<std::string>{"T: Replace?"});
    EXPECT_EQ(outer, std::vector<std::string>{"Disk full"});
    // Outside every scope the box is shown (here: answered by the recorder) again.
    EXPECT_EQ(MsgBox("Sure?", mb::YesNo), mb::Yes);
    EXPECT_EQ(rec.boxes().size(), 1u);
}

}  // namespace
}  // namespace corvane
