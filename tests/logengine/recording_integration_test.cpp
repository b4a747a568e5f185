// A log recorded through midnight, an hour and a day boundary at once, with 60 segments an hour
// and a PCM record format, checked from the files it leaves: the segments' audio laid end to end
// is the input sample for sample, each WAV, action file and server-log line is where and as it
// should be, and a next file that cannot be opened makes the current segment grow until it opens.
#include <gtest/gtest.h>

#include "enginefixture.h"

namespace corvane {
namespace {

using test::DayTime;
using test::kDay;

class RecordingThroughMidnight : public test::EngineFixture {};

TEST_F(RecordingThroughMidnight, TheFilesHoldTheInputWholeAndInOrder) {
    const int32_t d = kDay;
    const int32_t d1 = kDay + 1;
    const std::string tomorrow = AudioFolder(d1);
    // Tomorrow's folder cannot be made until the blocking file goes, ten seconds after midnight.
    test::WriteFile(tomorrow, "in the way");

    clock.Set(d, DayTime(23, 57, 50));
    ASSERT_TRUE(log->StartLogging());
    const double phase = DayTime(23, 57, 50);
    RunTo(d, DayTime(23, 59, 59), phase);
    RunTo(d1, DayTime(0, 0, 9), phase);
    // Still unprepared at its start: the 23:59 segment goes on recording.
    EXPECT_FALSE(test::FileExists(tomorrow + "/" + std::to_string(d1) + "00AA.WAV"));
    std::filesystem::remove(tomorrow);
    RunTo(d1, DayTime(0, 1, 31), phase);
    log->StopLogging();

    // Hand-overs arrive every 2 seconds from 23:57:52: number k at 23:57:52 + 2k. The first that
    // reaches a file is the one after the first switch (23:58:00, k = 4).
    const size_t framesPerHandOver = HandOverFrames();
    struct Segment {
        std::string file;
        int firstHandOver;
        int lastHandOver;
    };
    const std::string dayFolder = AudioFolder(d);
    const std::vector<Segment> segments = {
        {dayFolder + "/" + std::to_string(d) + "23CG.WAV", 5, 34},    // 23:58, switch at 23:59:00
        {dayFolder + "/" + std::to_string(d) + "23CH.WAV", 35, 69},   // 23:59, grew to 00:00:10
        {tomorrow + "/" + std::to_string(d1) + "00AA.WAV", 70, 94},   // 00:00, to 00:01:00
        {tomorrow + "/" + std::to_string(d1) + "00AB.WAV", 95, 109},  // 00:01, to the stop
    };
    EXPECT_EQ(test::Entries(dayFolder), (std::vector<std::string>{std::to_string(d) + "23CG.WAV",
                                                                  std::to_string(d) + "23CH.WAV"}));
    EXPECT_EQ(test::Entries(tomorrow), (std::vector<std::string>{std::to_string(d1) + "00AA.WAV",
                                                                 std::to_string(d1) + "00AB.WAV"}));

    std::vector<int16_t> recorded;
    for (const Segment& s : segments) {
        const test::SndView wav = test::ReadWithSndfile(s.file);
        EXPECT_EQ(wav.rate, 8000) << s.file;
        EXPECT_EQ(wav.channels, 2) << s.file;
        EXPECT_EQ(wav.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16) << s.file;
        EXPECT_EQ(wav.samples.size(),
                  (s.lastHandOver - s.firstHandOver + 1) * framesPerHandOver * 2)
            << s.file;
        recorded.insert(recorded.end(), wav.samples.begin(), wav.samples.end());
    }
    const std::vector<int16_t> input =
        test::Samples16(test::Frames(5 * framesPerHandOver, 105 * framesPerHandOver, 2));
    ASSERT_EQ(recorded.size(), input.size());
    EXPECT_TRUE(recorded == input) << "the audio laid end to end differs from the input";
    EXPECT_EQ(owner.monitorCalls, 110);

    // One action file per hour, holding the values of the last close of the hour.
    const auto action = [&](const std::string& hour) {
        return test::ReadFile(DataFile(hour + "AA.INF"));
    };
    const auto expectDates = [&](const std::string& text, const std::string& archive,
                                 const std::string& del) {
        EXPECT_NE(text.find("[General]\r\nVersion="), std::string::npos) << text;
        EXPECT_NE(text.find("[Actiondates]\r\nArchiveAudioAt=" + archive +
                            "\r\nDeleteAudioAt=" + del + "\r\nDeleteDataAt=" + del + "\r\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("[Segments]\r\nnumSegs=60\r\n"), std::string::npos) << text;
    };
    // 96 archive and 1008 delete hours count from the end of the recording hour.
    expectDates(action(std::to_string(d) + "23"), std::to_string(d + 5) + "00AA",
                std::to_string(d + 43) + "00AA");
    expectDates(action(std::to_string(d1) + "00"), std::to_string(d + 5) + "01AA",
                std::to_string(d + 43) + "01AA");

    const std::string cg = segments[0].file;
    const std::string ch = segments[1].file;
    const std::string aa = segments[2].file;
    const std::string ab = segments[3].file;
    EXPECT_EQ(test::ServerLogTexts(DataFile(std::to_string(d) + "23AA.LOG")),
              (std::vector<std::string>{"Corvane Started", "Prepared Audio: " + cg,
                                        "Started Audio:  " + cg, "Prepared Audio: " + ch,
                                        "Closed Audio:  " + cg, "Started Audio:  " + ch}));
    EXPECT_EQ(test::ServerLogTexts(DataFile(std::to_string(d1) + "00AA.LOG")),
              (std::vector<std::string>{"Prepared Audio: " + aa, "Closed Audio:  " + ch,
                                        "Started Audio:  " + aa, "Prepared Audio: " + ab,
                                        "Closed Audio:  " + aa, "Started Audio:  " + ab,
                                        "Closed Audio:  " + ab, "Corvane Stopped"}));
    // The history the owner showed is the server log's.
    EXPECT_EQ(owner.history.size(), 14u);

    // The failed opens reached the owner as warnings of the next record event. Tomorrow's
    // folder was looked for on every tick from the start to midnight; its failure was one
    // warning, and no box held the timer.
    int folderWarnings = 0;
    for (const clsQVErr& w : owner.warnings) {
        if (w.Source == "clsLog.tmrServerActive_Timer") {
            ++folderWarnings;
            EXPECT_NE(w.Description.find(tomorrow), std::string::npos) << w.Description;
        } else {
            EXPECT_EQ(w.Description.rfind("NextRecordEvent: ", 0), 0u) << w.Description;
        }
    }
    EXPECT_EQ(folderWarnings, 1);
    EXPECT_GT(owner.warnings.size(), 1u);
    EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
}  // namespace corvane
