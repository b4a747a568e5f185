// Tests of the marks files: the 64-byte records byte by byte, record numbers, descriptions, the
// write flag, end updates and the file errors of each writer.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "common/FileHelpers.h"
#include "common/TraceLog.h"
#include "logengine/MarkFiles.h"
#include "platform/clock.h"
#include "tests/logengine/logtest.h"
#include "tests/support/raised.h"
#include "tests/support/scoped_env.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

// The bytes of one record, built by hand from the layout.
std::string RecordBytes(int32_t code, float start, float end, const std::string& description,
                        const std::string& reserved = std::string(22, '\0')) {
    std::string bytes(64, '\0');
    // Writes the lowest byte first, whatever the machine's own byte order. The float 754.0 has the
    // bits 443C8000 and so becomes 00 80 3C 44.
    const auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    };
    put(0, static_cast<uint32_t>(code));
    put(4, std::bit_cast<uint32_t>(start));
    put(8, std::bit_cast<uint32_t>(end));
    std::string text = description;
    // Pads a short text with blanks and cuts a long one, so the field is 30 bytes in either case.
    text.resize(30, ' ');
    bytes.replace(12, 30, text);
    // The text ends at 12 + 30 = 42 and the reserved bytes fill the rest up to 64. They must be
    // exactly 22 long, or the record would change its size.
    bytes.replace(42, 22, reserved);
    return bytes;
}

// Gives each test an empty temporary folder and an installed line table, from which the hardware
// marks take their descriptions. The marks file does not exist until a test or a writer creates
// it.
class MarkFiles : public ::testing::Test {
  protected:
    std::string File() const { return dir.file("DATA/3652610AA.smk"); }
    // Kept apart from the set-up so that a test can leave the DATA folder out and see the error
    // for a missing path.
    void MakeData() const { ASSERT_TRUE(CreateFullPath(dir.file("DATA"), true)); }

    // Taking the values as parameters gives them variables to live in, so tests can pass plain
    // numbers to a writer that is otherwise called with variables.
    void Hardware(int32_t start, int16_t markNo, int16_t unit, int16_t line, bool write = true) {
        WriteHardwareMark(File(), start, markNo, unit, line, write);
    }

    test::TempDir dir;
    test::FakeHardwareLines lines;
};

TEST_F(MarkFiles, TheFirstSystemEventOfAnHourCreatesTheFileWithRecordOne) {
    MakeData();
    lines.at(1, 3).description = "Studio door";
    Hardware(754, 1, 1, 3);
    EXPECT_EQ(test::ReadFile(File()), RecordBytes(3, 754.0f, 0.0f, "Studio door"));
    int32_t end = 1200;
    EndHardwareMark(File(), end, 1, true);
    EXPECT_EQ(test::ReadFile(File()), RecordBytes(3, 754.0f, 1200.0f, "Studio door"));
}

TEST_F(MarkFiles, CodesAndDescriptionsOfLineMarks) {
    MakeData();
    const struct {
        int16_t unit, line;
        std::string description;
        int32_t code;
        std::string stored;
    } cases[] = {
        {1, 1, "On air", 1, "On air"},
        {3, 16, "  Mic live  ", 216, "Mic live"},
        {2, 100, "A line description longer than thirty characters", 200,
         "A line description longer than"},
        {1, 2, "", 2, ""},
    };
    int16_t markNo = 0;
    std::string expected;
    for (const auto& c : cases) {
        lines.at(c.unit, c.line).description = c.description;
        Hardware(10, ++markNo, c.unit, c.line);
        expected += RecordBytes(c.code, 10.0f, 0.0f, c.stored);
    }
    EXPECT_EQ(test::ReadFile(File()), expected);
}

TEST_F(MarkFiles, SilenceMarkTextsAndTheirRecords) {
    MakeData();
    const struct {
        int16_t code, level, threshold;
        std::string text;
    } cases[] = {
        {1002, 7, 20, "Right level <7, threshold=20"},
        {1001, 0, 5, "Left level <0, threshold=5"},
        {1003, 12, 100, "level <12, threshold=100"},
        {5, 1, 5, "Error"},
        {0, 1, 5, "Error"},
    };
    int16_t markNo = 0;
    std::string expected;
    // A copy, not a reference, because the table is constant and MarkSilenceStart is given the
    // fields as variables.
    for (auto c : cases) {
        EXPECT_EQ(SilenceMarkDescription(c.code, c.level, c.threshold), c.text);
        float start = 12.5f;
        ++markNo;
        MarkSilenceStart(File(), start, markNo, c.code, c.level, c.threshold);
        expected += RecordBytes(c.code, 12.5f, 0.0f, c.text);
    }
    EXPECT_EQ(test::ReadFile(File()), expected);
    // The text has 28 characters, so two blanks fill the field.
    EXPECT_EQ(test::ReadFile(File()).substr(12, 30), "Right level <7, threshold=20  ");
    float end = 3600.0f;
    int16_t second = 2;
    MarkSilenceEnd(File(), end, second);
    // Record 2 starts at byte (2 - 1) * 64 = 64. Only its end time has changed from 0 to 3600.
    EXPECT_EQ(test::ReadFile(File()).substr(64, 64),
              RecordBytes(1001, 12.5f, 3600.0f, "Left level <0, threshold=5"));
}

// The mark number alone decides the position, (markNo - 1) * 64. Mark 11 goes to byte 640,
// straight after ten records. Mark 3 in a new file goes to byte 128, and the two records before it
// read as zeros.
TEST_F(MarkFiles, NewMarksGoAfterTheRecordsAndGapsAreZero) {
    MakeData();
    const std::string earlier = RecordBytes(1, 1.0f, 2.0f, "x");
    std::string ten;
    for (int i = 0; i < 10; ++i) {
        ten += earlier;
    }
    test::WriteFile(File(), ten);
    Hardware(30, 11, 1, 1);
    EXPECT_EQ(test::ReadFile(File()).size(), 11u * 64);
    EXPECT_EQ(test::ReadFile(File()).substr(0, 640), ten);

    const std::string other = dir.file("DATA/3652611AA.smk");
    int32_t start = 5;
    int16_t markNo = 3;
    int16_t unit = 1;
    int16_t line = 1;
    WriteHardwareMark(other, start, markNo, unit, line, true);
    const std::string bytes = test::ReadFile(other);
    ASSERT_EQ(bytes.size(), 192u);
    EXPECT_EQ(bytes.substr(0, 128), std::string(128, '\0'));
}

// The second record carries 22 reserved bytes that are not zero. An end update that rebuilt the
// record without them would wipe what another program keeps there.
TEST_F(MarkFiles, AnEndChangesOnlyTheEndAndKeepsTheReservedBytes) {
    MakeData();
    const std::string reserved = "reserved by a client!!";
    test::WriteFile(File(), RecordBytes(5, 1.0f, 0.0f, "first") +
                                RecordBytes(1003, 2.0f, 0.0f, "level <1, threshold=5", reserved));
    int32_t end = 754;
    EndHardwareMark(File(), end, 2, true);
    EXPECT_EQ(test::ReadFile(File()),
              RecordBytes(5, 1.0f, 0.0f, "first") +
                  RecordBytes(1003, 2.0f, 754.0f, "level <1, threshold=5", reserved));
}

// An end never creates the file and never lengthens it. With one record present, ends for marks 2
// and 4 are dropped without an error.
TEST_F(MarkFiles, AnEndOfAMarkThatWasNeverWrittenWritesNothing) {
    MakeData();
    int32_t end = 100;
    EndHardwareMark(File(), end, 1, true);
    float fEnd = 100.0f;
    int16_t markNo = 4;
    MarkSilenceEnd(File(), fEnd, markNo);
    EXPECT_FALSE(test::FileExists(File()));
    test::WriteFile(File(), RecordBytes(1, 1.0f, 0.0f, "a"));
    EndHardwareMark(File(), end, 2, true);
    MarkSilenceEnd(File(), fEnd, markNo);
    EXPECT_EQ(test::ReadFile(File()), RecordBytes(1, 1.0f, 0.0f, "a"));
}

TEST_F(MarkFiles, WithoutTheWriteFlagNothingHappensAtAll) {
    MakeData();
    Hardware(10, 1, 1, 1, false);
    Hardware(10, 1, 9, 200, false);  // not even the unit and line are checked
    int32_t end = 20;
    EndHardwareMark(File(), end, 1, false);
    EXPECT_FALSE(test::FileExists(File()));
}

TEST_F(MarkFiles, AUnitOrLineOutsideTheTableFailsBeforeTheFileIsTouched) {
    MakeData();
    const std::pair<int16_t, int16_t> cases[] = {{0, 1}, {4, 1}, {1, 0}, {1, 101}, {-1, 5}};
    for (auto [unit, line] : cases) {
        EXPECT_EQ(test::ErrorNumberOf([&] { Hardware(10, 1, unit, line); }), 9)
            << unit << "/" << line;
    }
    EXPECT_FALSE(test::FileExists(File()));
}

// A missing folder gives error 76, path not found, in three of the writers. MarkSilenceStart keeps
// it to itself, so its caller can't tell that no mark was written.
TEST_F(MarkFiles, FileErrorsReachTheCallerButASilenceStartGoesOn) {
    // No DATA folder.
    EXPECT_EQ(test::ErrorNumberOf([&] { Hardware(10, 1, 1, 1); }), 76);
    int32_t end = 10;
    EXPECT_EQ(test::ErrorNumberOf([&] { EndHardwareMark(File(), end, 1, true); }), 76);
    float fEnd = 10.0f;
    int16_t markNo = 1;
    EXPECT_EQ(test::ErrorNumberOf([&] { MarkSilenceEnd(File(), fEnd, markNo); }), 76);
    float start = 1.0f;
    int16_t code = 1003;
    int16_t level = 1;
    int16_t threshold = 5;
    EXPECT_EQ(test::ErrorNumberOf(
                  [&] { MarkSilenceStart(File(), start, markNo, code, level, threshold); }),
              0);
    EXPECT_FALSE(test::FileExists(File()));
    // A record number below 1.
    MakeData();
    // The folder exists by now, so the error is about the record number, 63, and not about the
    // path.
    EXPECT_EQ(test::ErrorNumberOf([&] { Hardware(10, 0, 1, 1); }), 63);
}

TEST_F(MarkFiles, SilenceWritersTraceTheirCalls) {
    MakeData();
    test::TempDir traces;
    test::ScopedEnv traceDir("CORVANE_TRACE_DIR", traces.path());
    // The clock is fixed so that the file name asked for below is the one the trace was written
    // under.
    platform::TestClock clock(36526, 3600.0);
    SetTraceStem("marks");
    SetTraceLevel(5);
    float start = 61.5f;
    int16_t markNo = 2;
    int16_t code = 1002;
    int16_t level = 7;
    int16_t threshold = 20;
    MarkSilenceStart(File(), start, markNo, code, level, threshold);
    float end = 3600.0f;
    MarkSilenceEnd(File(), end, markNo);
    // Tracing is switched off before the file is read, and so that it does not carry on into later
    // tests.
    SetTraceLevel(0);
    const std::string text = test::ReadFile(TraceFileName(platform::Now()));
    EXPECT_NE(text.find("MarkSilenceStart: LogDat=\"" + File() +
                        "\", eventtime=61.5, markNo=2, LineNo=1002, Level=7, Threshold=20"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("MarkSilenceEnd: LogDat=\"" + File() + "\", eventtime=3600, markNo = 2"),
              std::string::npos)
        << text;
}

// The values are chosen to show losses: a negative code, a time with a fraction that a float holds
// exactly, and a high byte in the last reserved place.
TEST(MarkRecords, EncodeAndDecodeAreInverse) {
    MarkRecord record;
    record.Code = -5;
    record.StartTime = 3599.75f;
    record.EndTime = 3600.0f;
    record.Description = "desc";
    record.Reserved[21] = 0xAB;
    const auto bytes = EncodeMarkRecord(record);
    const MarkRecord back = DecodeMarkRecord(bytes);
    EXPECT_EQ(back.Code, -5);
    EXPECT_EQ(back.StartTime, 3599.75f);
    EXPECT_EQ(back.EndTime, 3600.0f);
    // The description is the one field that comes back different: 4 characters and 26 blanks, the
    // full width of 30. Callers that want the bare text must trim it.
    EXPECT_EQ(back.Description, "desc" + std::string(26, ' '));
    EXPECT_EQ(back.Reserved, record.Reserved);
}

}  // namespace
}  // namespace corvane
