// Tests of the list of a log's files and patterns for a period.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "server/modHalvardFN.h"
#include "tests/support/raised.h"
#include "tests/support/scoped_env.h"

namespace corvane {
namespace {

using platform::DaySerialFromCivil;

// No test here creates this folder, so the expected lists rest on names alone. It has no slash at
// its end; the expected entries show the list adding one before AUDIO, DATA and the *.* pattern.
const std::string kFolder = "/srv/logs/Log1";
// 14 July 2024, day serial 45487, "24-07-14".
const int32_t kDay = DaySerialFromCivil(2024, 7, 14);

// The whole part is the day and the fraction is the time of day. At(kDay, 10, 5) is 45487 + 36300
// / 86400, about 45487.42014. The divisor is a double, as an integer division would drop the time.
double At(int32_t day, int32_t hours, int32_t minutes, int32_t seconds = 0) {
    return day + (hours * 3600 + minutes * 60 + seconds) / 86400.0;
}

// The entries of a NUL-ended list; every entry must be followed by its NUL.
std::vector<std::string> Entries(const std::string& list) {
    // For "a", NUL, "b", NUL the position goes 0, 2, 4 and the result is "a" and "b". A second NUL
    // at the end would come out as an empty entry, so comparing whole vectors also catches a
    // doubled terminator.
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < list.size()) {
        const size_t nul = list.find('\0', pos);
        EXPECT_NE(nul, std::string::npos) << "the list does not end with a NUL";
        // EXPECT_NE notes the failure but goes on. Without this break, npos + 1 would wrap to 0
        // and the loop would read the list from its beginning again without end.
        if (nul == std::string::npos) {
            break;
        }
        out.push_back(list.substr(pos, nul - pos));
        pos = nul + 1;
    }
    return out;
}

// Every Value written, in order.
class RecordingProgress : public IProgress {
  public:
    RecordingProgress(int32_t min, int32_t max) : min_(min), max_(max) {}
    int32_t Min() const override { return min_; }
    void setMin(int32_t value) override { min_ = value; }
    int32_t Max() const override { return max_; }
    void setMax(int32_t value) override { max_ = value; }
    int32_t Value() const override { return values.empty() ? 0 : values.back(); }
    // The value is kept as it comes, not held to min_ and max_, so a value outside the range shows
    // up in the comparison.
    void setValue(int32_t value) override { values.push_back(value); }
    std::vector<int32_t> values;

  private:
    int32_t min_;
    int32_t max_;
};

TEST(LogFileList, SegmentsOfOneHourWithAudio) {
    // With four segments of 900 seconds, 10:05 lies in the one from 10:00 (AA) and 10:20 in the
    // one from 10:15 (AB). The folder's own pattern comes first. The first segment of the hour
    // then gives five entries and the second gives four, as the 4548710AA.* pattern is not
    // repeated: 1 + 5 + 4 = 10.
    const std::string list =
        ListLogFilesForTime(kFolder, 4, 900, At(kDay, 10, 5), At(kDay, 10, 20), true, nullptr);
    const std::vector<std::string> want = {
        "/srv/logs/Log1/*.*",
        "/srv/logs/Log1/AUDIO/45487/4548710AA.WAV",
        "/srv/logs/Log1/DATA/4548710AA.*",
        "/srv/logs/Log1/AUDIO/4548710A.WAV",
        "/srv/logs/Log1/DATA/24-07-14.*",
        "/srv/logs/Log1/DATA/4548710A.*",
        "/srv/logs/Log1/AUDIO/45487/4548710AB.WAV",
        "/srv/logs/Log1/AUDIO/4548710B.WAV",
        "/srv/logs/Log1/DATA/24-07-14.*",
        "/srv/logs/Log1/DATA/4548710A.*",
    };
    EXPECT_EQ(Entries(list), want);
    // As many NULs as entries: the list ends with the NUL of its last entry, and no further one
    // closes the list.
    EXPECT_EQ(std::count(list.begin(), list.end(), '\0'), 10);
    EXPECT_EQ(list.back(), '\0');
}

TEST(LogFileList, WithoutAudioNoWaveFileIsListed) {
    const std::vector<std::string> withAudio = Entries(
        ListLogFilesForTime(kFolder, 4, 900, At(kDay, 10, 5), At(kDay, 10, 20), true, nullptr));
    const std::vector<std::string> dataOnly = Entries(
        ListLogFilesForTime(kFolder, 4, 900, At(kDay, 10, 5), At(kDay, 10, 20), false, nullptr));
    // The expected list is built from the one with audio, so the test also checks that leaving out
    // the wave files does not change the order of the rest. Ten entries less two WAV names for
    // each of two segments leave six.
    std::vector<std::string> withoutWav;
    for (const std::string& e : withAudio) {
        if (e.find(".WAV") == std::string::npos) {
            withoutWav.push_back(e);
        }
    }
    EXPECT_EQ(dataOnly, withoutWav);
    EXPECT_EQ(dataOnly.size(), 6u);
}

// The segments a list names, by their WAV entries in the day folders.
std::vector<std::string> ListedSegments(int16_t perHour, int16_t length, double start, double end) {
    const std::string audio = kFolder + "/AUDIO/";
    std::vector<std::string> out;
    for (const std::string& e :
         Entries(ListLogFilesForTime(kFolder, perHour, length, start, end, true, nullptr))) {
        // Each segment has two WAV entries, and the position of the last slash tells them apart.
        // The audio prefix is 21 characters long. In AUDIO/4548710A.WAV the last slash is the
        // prefix's own, at 20, so the entry is passed over; in AUDIO/45487/4548710AA.WAV it is at
        // 26, so the entry is taken.
        const size_t slash = e.rfind('/');
        if (e.compare(0, audio.size(), audio) == 0 && slash > audio.size()) {
            out.push_back(e.substr(slash + 1, e.size() - slash - 1 - 4));  // without ".WAV"
        }
    }
    return out;
}

TEST(LogFileList, TheListRunsFromTheStartsSegmentToTheEndsSegment) {
    struct Case {
        const char* what;
        int16_t perHour;
        int16_t length;
        double start;
        double end;
        std::vector<std::string> segments;
    };
    const int32_t d = kDay;
    const std::string a = std::to_string(d);
    const std::string b = std::to_string(d + 1);
    // The end is exclusive: 10:30:00 leaves out AC, which starts there, and one second more brings
    // it in. An end at or before the start still gives the start's segment. The two letters count
    // in base 26 from AA, so minute 58 is 2 * 26 + 6, CG. With seven segments of 514 seconds,
    // 10:59:59 is second 3599 and 3599 / 514 gives 7, one past the last index, yet the segment is
    // AG, index 6.
    const Case cases[] = {
        {"an end on a segment's start",
         4,
         900,
         At(d, 10, 5),
         At(d, 10, 30),
         {a + "10AA", a + "10AB"}},
        {"an end just after it",
         4,
         900,
         At(d, 10, 5),
         At(d, 10, 30, 1),
         {a + "10AA", a + "10AB", a + "10AC"}},
        {"an end before the start", 4, 900, At(d, 10, 20), At(d, 9, 0), {a + "10AB"}},
        {"an end equal to the start", 4, 900, At(d, 10, 20), At(d, 10, 20), {a + "10AB"}},
        {"a start on a segment's start", 4, 900, At(d, 10, 15), At(d, 10, 16), {a + "10AB"}},
        {"across midnight",
         2,
         1800,
         At(d, 23, 10),
         At(d + 1, 0, 40),
         {a + "23AA", a + "23AB", b + "00AA", b + "00AB"}},
        {"across an hour",
         60,
         60,
         At(d, 10, 58, 30),
         At(d, 11, 1),
         {a + "10CG", a + "10CH", a + "11AA"}},
        {"one segment an hour",
         1,
         3600,
         At(d, 22, 59, 59),
         At(d, 23, 0, 1),
         {a + "22AA", a + "23AA"}},
        // 3600 / 7 is no whole number: the last seconds of the hour are in its last segment.
        {"a length that does not divide the hour",
         7,
         514,
         At(d, 10, 59, 59),
         At(d, 11, 0),
         {a + "10AG"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ListedSegments(c.perHour, c.length, c.start, c.end), c.segments) << c.what;
    }
}

// The period begins at minute 58, in segment CG, yet the pattern for hour 10 ends in AA: it stands
// for the hour, not for the segment. It appears with the first listed segment of an hour and not
// again at 10:59, while the patterns of the day and of the letter A are repeated for every
// segment.
TEST(LogFileList, EachNewHourHasItsHourPatternOnce) {
    const std::vector<std::string> entries = Entries(ListLogFilesForTime(
        kFolder, 60, 60, At(kDay, 10, 58, 30), At(kDay, 11, 1), false, nullptr));
    const std::vector<std::string> want = {
        "/srv/logs/Log1/*.*",
        "/srv/logs/Log1/DATA/4548710AA.*",  // 10:58
        "/srv/logs/Log1/DATA/24-07-14.*",
        "/srv/logs/Log1/DATA/4548710A.*",
        "/srv/logs/Log1/DATA/24-07-14.*",  // 10:59
        "/srv/logs/Log1/DATA/4548710A.*",
        "/srv/logs/Log1/DATA/4548711AA.*",  // 11:00
        "/srv/logs/Log1/DATA/24-07-14.*",
        "/srv/logs/Log1/DATA/4548711A.*",
    };
    EXPECT_EQ(entries, want);
}

TEST(LogFileList, TheSegmentsAreNamedByTheClockTimesGiven) {
    // Segments are named by the local clock, so the zone does not move the period.
    for (const char* zone : {"Europe/London", "Australia/Sydney", "UTC"}) {
        // In July a conversion to UTC would move 10:05 to 09:05 for London and to 00:05 for
        // Sydney, and the hour in the segment names would show it.
        test::ScopedEnv tz("TZ", std::string(zone));
        ForgetLoadedTimeZone();
        EXPECT_EQ(ListedSegments(4, 900, At(kDay, 10, 5), At(kDay, 10, 20)),
                  (std::vector<std::string>{std::to_string(kDay) + "10AA",
                                            std::to_string(kDay) + "10AB"}))
            << zone;
    }
    // The loop's last ScopedEnv is gone by now. Forgetting the zone once more keeps the tests that
    // follow from working with the one loaded inside the loop.
    ForgetLoadedTimeZone();
}

TEST(LogFileList, ProgressRunsFromMinThroughPercentagesToMax) {
    RecordingProgress progress(0, 100);
    // One hour holds 3600 / 900 = 4 segments, so each adds 25 percent. The first value is Min and
    // the last is Max, which is why 100 stands there twice.
    ListLogFilesForTime(kFolder, 4, 900, At(kDay, 10, 0), At(kDay, 11, 0), false, &progress);
    EXPECT_EQ(progress.values, (std::vector<int32_t>{0, 25, 50, 75, 100, 100}));

    // Held within the sink's range: 2 segments for a period of 1 give 200 percent.
    RecordingProgress narrow(10, 60);
    // Fifteen minutes are one whole segment, but 10:05 to 10:20 touches two. They count as 100 and
    // 200 percent, both held to 60, and the closing Max is the third 60.
    ListLogFilesForTime(kFolder, 4, 900, At(kDay, 10, 5), At(kDay, 10, 20), false, &narrow);
    EXPECT_EQ(narrow.values, (std::vector<int32_t>{10, 60, 60, 60}));

    // A period of no whole segment counts its one segment as all of it.
    RecordingProgress empty(0, 100);
    // One minute is 60 / 900 = 0 whole segments. The count is taken as one, so that there is no
    // division by zero and the single segment reports 100.
    ListLogFilesForTime(kFolder, 4, 900, At(kDay, 10, 5), At(kDay, 10, 6), false, &empty);
    EXPECT_EQ(empty.values, (std::vector<int32_t>{0, 100, 100}));
}

TEST(LogFileList, BadArgumentsRaiseAClearError) {
    // Where start and end are equal the period is valid and gives one segment, so in the first
    // three cases just the folder, the count or the length can raise the error.
    const double start = At(kDay, 10, 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void()> call;
        int32_t error;
    };
    // A NaN on either side raises Overflow, while arguments that are merely out of range raise
    // InvalidProcedureCall. The limit on the period lies between 366 days, which are listed below
    // as 366 * 24 = 8784 segments, and 367 days, which are refused.
    const Case cases[] = {
        {"no folder", [&] { ListLogFilesForTime("", 4, 900, start, start, true, nullptr); },
         vberr::InvalidProcedureCall},
        {"no segments", [&] { ListLogFilesForTime(kFolder, 0, 900, start, start, true, nullptr); },
         vberr::InvalidProcedureCall},
        {"no length", [&] { ListLogFilesForTime(kFolder, 4, 0, start, start, true, nullptr); },
         vberr::InvalidProcedureCall},
        {"more than a year",
         [&] { ListLogFilesForTime(kFolder, 1, 3600, start, start + 367, true, nullptr); },
         vberr::InvalidProcedureCall},
        {"no date", [&] { ListLogFilesForTime(kFolder, 4, 900, nan, start, true, nullptr); },
         vberr::Overflow},
        {"no end date", [&] { ListLogFilesForTime(kFolder, 4, 900, start, nan, true, nullptr); },
         vberr::Overflow},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(test::ErrorNumberOf(c.call), c.error) << c.what;
    }
    // A whole year is still listed.
    EXPECT_EQ(ListedSegments(1, 3600, start, start + 366).size(), 366u * 24u);
}

}  // namespace
}  // namespace corvane
