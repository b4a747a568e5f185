// Segment files that lose their folder or their rename, and temporary files left by a crash: no
// audio that reached the disk is lost, and every file ends up under its segment name.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "enginefixture.h"
#include "logengine/SegmentRecovery.h"
#include "logengine/clsCvLogAudio.h"
#include "platform/filelock.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using test::DayTime;
using test::kDay;

int Count(const std::vector<std::string>& texts, const std::string& start) {
    return static_cast<int>(std::count_if(
        texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(start, 0) == 0; }));
}

class SegmentNames : public test::EngineFixture {
  protected:
    std::string SegmentFile(const std::string& hourAndLetters) const {
        return AudioFolder(kDay) + "/" + std::to_string(kDay) + hourAndLetters + ".WAV";
    }
    // Starts at 10:58:30 with hand-overs from 10:58:32 on; the 10:59 segment (10CH) holds the
    // hand-overs of 10:59:02 to 11:00:00 and is closed at the switch of 11:00:00.
    void Start() {
        clock.Set(kDay, DayTime(10, 58, 30));
        ASSERT_TRUE(log->StartLogging());
    }
    void Run(double until) { RunTo(kDay, until, DayTime(10, 58, 30)); }
    std::vector<int16_t> FramesOfHandOvers(double from, int count) const {
        const auto first =
            static_cast<uint64_t>((from - DayTime(10, 58, 32)) / handOverSecs) * HandOverFrames();
        return test::Samples16(
            test::Frames(first, static_cast<size_t>(count) * HandOverFrames(), channels));
    }
    std::vector<int16_t> Recorded10CH() const { return FramesOfHandOvers(DayTime(10, 59, 2), 30); }
};

struct FolderLoss {
    const char* name;
    void (*lose)(const std::string& folder, const std::string& elsewhere);
};

class ADayFolderThatGoes : public SegmentNames, public testing::WithParamInterface<FolderLoss> {};

TEST_P(ADayFolderThatGoes, WhileTwoSegmentsRecordLosesNoFrame) {
    Start();
    Run(DayTime(10, 59, 50));  // 10CH records, 11AA is prepared
    GetParam().lose(AudioFolder(kDay), root.file("elsewhere"));
    Run(DayTime(11, 0, 10));  // 10CH closed while its folder is gone
    log->StopLogging();       // 11AA too
    EXPECT_EQ(test::ReadWithSndfile(SegmentFile("10CH")).samples, Recorded10CH());
    EXPECT_EQ(test::ReadWithSndfile(SegmentFile("11AA")).samples,
              FramesOfHandOvers(DayTime(11, 0, 2), 5));
    // Nothing else in the folder: no temporary file, no note.
    EXPECT_EQ(test::Entries(AudioFolder(kDay)),
              (std::vector<std::string>{std::to_string(kDay) + "10CH.WAV",
                                        std::to_string(kDay) + "11AA.WAV"}));
    EXPECT_TRUE(boxes.boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Segments, ADayFolderThatGoes,
    testing::Values(FolderLoss{"RemovedWithItsFiles",
                               [](const std::string& folder, const std::string&) {
                                   fs::remove_all(folder);
                               }},
                    FolderLoss{"MovedAway",
                               [](const std::string& folder, const std::string& elsewhere) {
                                   fs::rename(folder, elsewhere);
                               }}),
    [](const testing::TestParamInfo<FolderLoss>& info) { return std::string(info.param.name); });

TEST_F(SegmentNames, ARenameThatFailsIsTriedOnEveryTickUntilItSucceeds) {
    Start();
    Run(DayTime(10, 59, 30));
    fs::create_directory(SegmentFile("10CH"));  // a folder holds the segment's name
    Run(DayTime(11, 0, 6));
    ASSERT_EQ(Count(owner.history, "Named Audio:"), 0);
    fs::remove(SegmentFile("10CH"));
    Run(DayTime(11, 0, 7));  // the next tick names it
    ASSERT_EQ(Count(owner.history, "Named Audio:  " + SegmentFile("10CH") + " from "), 1);
    EXPECT_EQ(test::ReadWithSndfile(SegmentFile("10CH")).samples, Recorded10CH());
    // Reported once, not at every tick.
    int renameReports = 0;
    for (const clsQVErr& w : owner.warnings) {
        renameReports +=
            w.Description.find("Cannot rename the temporary file") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(renameReports, 1);
    log->StopLogging();
    EXPECT_EQ(test::Entries(AudioFolder(kDay)),
              (std::vector<std::string>{std::to_string(kDay) + "10CH.WAV",
                                        std::to_string(kDay) + "11AA.WAV"}));
    const std::vector<std::string> server =
        test::ServerLogTexts(DataFile(std::to_string(kDay) + "11AA.LOG"));
    EXPECT_EQ(Count(server, "Named Audio:  " + SegmentFile("10CH")), 1);
}

TEST_F(SegmentNames, AFileInThePlaceOfTheGoneFolderHoldsTheAudioOpenUntilTheFolderCanBeMade) {
    Start();
    Run(DayTime(10, 59, 50));
    fs::remove_all(AudioFolder(kDay));
    test::WriteFile(AudioFolder(kDay), "not a folder");
    Run(DayTime(11, 0, 10));
    EXPECT_EQ(Count(owner.history, "Named Audio:"), 0);
    fs::remove(AudioFolder(kDay));
    Run(DayTime(11, 0, 11));
    EXPECT_EQ(Count(owner.history, "Named Audio:  " + SegmentFile("10CH")), 1);
    EXPECT_EQ(test::ReadWithSndfile(SegmentFile("10CH")).samples, Recorded10CH());
    log->StopLogging();
}

// ---- Recovery after a crash -------------------------------------------------------------------

// A writer set up as a record event sets it up, recording `path`.
void OpenSegment(clsCvLogAudio& writer, const test::Bytes& format, const std::string& path) {
    writer.setdBufLenSecs(1.0);
    writer.setRecordFormatSize(static_cast<int32_t>(format.size()));
    writer.SetRecordFormat(format);
    writer.setWriteFormatSize(static_cast<int32_t>(format.size()));
    writer.SetWriteFormat(format);
    ASSERT_EQ(writer.OpenAudioFile(path, 1), 0);
}

// A child process records the hand-overs into the segment `path` and is killed before it closes
// the file, as a power cut or a kill would end the server. Gives the temporary file it left.
std::string RecordAndCrash(const test::Bytes& format, const std::string& path,
                           const std::vector<test::Bytes>& handOvers) {
    int pipeFds[2];
    EXPECT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        test::AudioOwner owner;
        clsCvLogAudio writer(&owner);
        OpenSegment(writer, format, path);
        for (const test::Bytes& h : handOvers) {
            writer.WriteAudioData(h);
        }
        const std::string temp = writer.RecordedFileName();
        [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], temp.data(), temp.size());
        ::close(pipeFds[1]);
        ::raise(SIGKILL);
    }
    ::close(pipeFds[1]);
    std::string temp(4096, '\0');
    const ssize_t n = ::read(pipeFds[0], temp.data(), temp.size());
    ::close(pipeFds[0]);
    temp.resize(n > 0 ? static_cast<size_t>(n) : 0);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    return temp;
}

TEST_F(SegmentNames, AStartRecoversTheFileACrashLeftWithEveryFrameThatReachedTheDisk) {
    const test::Bytes format = test::Pcm16(8000, 2);
    const std::string crashed = SegmentFile("10CH");
    std::vector<test::Bytes> handOvers;
    for (uint64_t i = 0; i < 20; ++i) {
        handOvers.push_back(test::Frames(i * 2000, 2000, 2));  // a ramp, 0.25 s each
    }
    const std::string temp = RecordAndCrash(format, crashed, handOvers);
    ASSERT_FALSE(temp.empty());
    const test::Bytes left = test::FileBytes(temp);
    ASSERT_GT(left.size(), 58u);
    EXPECT_EQ(test::Le32At(left, 54), 0u);  // the crash left the sizes unset
    const size_t onDisk = (left.size() - 58) / 4;
    // The last write was torn inside a frame.
    test::WriteFile(temp, test::ReadFile(temp) + std::string("\x01\x02\x03", 3));
    // A segment prepared but never recorded, and one that a running log writes now.
    const std::string empty = RecordAndCrash(format, SegmentFile("10CI"), {});
    clsCvLogAudio running(nullptr);
    OpenSegment(running, format, SegmentFile("10CJ"));
    running.WriteAudioData(test::Frames(0, 40000, 2));
    const test::Bytes runningBefore = test::FileBytes(running.RecordedFileName());

    clock.Set(kDay, DayTime(11, 30, 0));
    ASSERT_TRUE(log->StartLogging());
    const test::SndView view = test::ReadWithSndfile(crashed);
    ASSERT_TRUE(view.opened);
    EXPECT_EQ(static_cast<size_t>(view.frames), onDisk);
    EXPECT_EQ(view.samples, test::Samples16(test::Frames(0, onDisk, 2)));
    const test::Bytes recovered = test::FileBytes(crashed);
    EXPECT_EQ(test::Le32At(recovered, 4), recovered.size() - 8);
    EXPECT_EQ(test::Le32At(recovered, 46), onDisk);  // the sample count
    EXPECT_EQ(Count(owner.history, "Recovered Audio: " + crashed + " from " + temp), 1);
    EXPECT_FALSE(test::FileExists(temp));
    EXPECT_FALSE(test::FileExists(SegmentNotePath(temp)));
    EXPECT_FALSE(test::FileExists(empty));
    EXPECT_FALSE(test::FileExists(SegmentNotePath(empty)));
    EXPECT_EQ(test::FileBytes(running.RecordedFileName()), runningBefore);
    EXPECT_TRUE(test::FileExists(SegmentNotePath(running.RecordedFileName())));
    log->StopLogging();
    ASSERT_EQ(running.CloseAudioFile(), 0);
    EXPECT_EQ(test::ReadWithSndfile(SegmentFile("10CJ")).frames, 40000);
}

struct TornFile {
    const char* name;
    test::Bytes format;
    size_t tornBytes;  // appended to what reached the disk; 0: one byte when that makes it odd
};

class ATornFile : public SegmentNames, public testing::WithParamInterface<TornFile> {};

TEST_P(ATornFile, KeepsItsWholeBlocksAndTheirSampleCount) {
    const TornFile& c = GetParam();
    const platform::WaveFormatEx wfx = platform::WaveFormatEx::Read(c.format);
    // Twelve seconds of 16-bit mono input, which the writer encodes when the format is a codec.
    const std::vector<test::Bytes> handOvers(12, test::Frames(0, 8000, 1));
    const std::string temp = RecordAndCrash(c.format, SegmentFile("10CH"), handOvers);
    const size_t fact = 38 + wfx.cbSize + (wfx.cbSize & 1u);
    const size_t audioAt = fact + 20;
    const test::Bytes left = test::FileBytes(temp);
    ASSERT_GT(left.size(), audioAt);
    const size_t onDisk = left.size() - audioAt;
    const size_t torn = c.tornBytes != 0 ? c.tornBytes : (onDisk % 2 == 0 ? 1 : 0);
    test::WriteFile(temp, test::ReadFile(temp) + std::string(torn, '\x55'));
    const size_t kept = (onDisk + torn) / wfx.nBlockAlign * wfx.nBlockAlign;

    EXPECT_EQ(RecoverSegmentFiles(logPath).size(), 1u);
    const test::Bytes file = test::FileBytes(SegmentFile("10CH"));
    EXPECT_EQ(test::Le32At(file, fact + 16), kept);
    EXPECT_EQ(file.size(), audioAt + kept + (kept & 1));  // a pad byte after odd data
    EXPECT_EQ(test::Le32At(file, 4), file.size() - 8);
    const uint32_t samplesPerBlock =
        wfx.wFormatTag == platform::wavetag::PCM ? 1 : platform::GetLE16(&c.format[18]);
    EXPECT_EQ(test::Le32At(file, fact + 8), kept / wfx.nBlockAlign * samplesPerBlock);
    const test::SndView view = test::ReadWithSndfile(SegmentFile("10CH"));
    ASSERT_TRUE(view.opened);
    EXPECT_EQ(static_cast<size_t>(view.frames), kept / wfx.nBlockAlign * samplesPerBlock);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ATornFile,
    testing::Values(TornFile{"Pcm16Stereo", test::Pcm16(8000, 2), 3},
                    TornFile{"Pcm8MonoOddLength", test::Pcm8(8000, 1), 0},
                    TornFile{"ImaAdpcm", test::CodecFormat(0x11, 1, 8000), 100}),
    [](const testing::TestParamInfo<TornFile>& info) { return std::string(info.param.name); });

TEST_F(SegmentNames, ATornMpegFileKeepsItsWholeFramesAndCountsTheirSamples) {
    const test::Bytes format = test::CodecFormat(platform::wavetag::MpegLayer3, 2, 44100);
    const platform::WaveFormatEx wfx = platform::WaveFormatEx::Read(format);
    ASSERT_EQ(wfx.nAvgBytesPerSec, 16000u);  // 128 kbit/s: frames of 417 or 418 bytes
    const std::vector<test::Bytes> handOvers(12, test::Frames(0, 44100, 2));
    const std::string temp = RecordAndCrash(format, SegmentFile("10CH"), handOvers);
    const size_t fact = 38 + wfx.cbSize + (wfx.cbSize & 1u);
    const size_t audioAt = fact + 20;
    const std::string left = test::ReadFile(temp);
    ASSERT_GT(left.size(), audioAt + 418);
    const size_t onDisk = left.size() - audioAt;
    // Torn in a frame whose header is whole.
    test::WriteFile(temp, left + left.substr(audioAt, 100));

    EXPECT_EQ(RecoverSegmentFiles(logPath).size(), 1u);
    const test::Bytes file = test::FileBytes(SegmentFile("10CH"));
    EXPECT_EQ(test::Le32At(file, fact + 16), onDisk);
    const uint32_t samples = test::Le32At(file, fact + 8);
    EXPECT_EQ(samples % 1152, 0u);
    EXPECT_GE(onDisk, samples / 1152 * 417);
    EXPECT_LE(onDisk, samples / 1152 * 418);
}

TEST_F(SegmentNames, AClosedFileThatMissedItsNameIsRenamedAsItIs) {
    // A stop while the rename kept failing leaves a complete file and its note.
    const std::string wav = SegmentFile("10CH");
    std::string temp;
    {
        test::AudioOwner quiet;
        clsCvLogAudio writer(&quiet);
        OpenSegment(writer, test::Pcm8(8000, 1), wav);
        writer.WriteAudioData(test::Bytes(8001, 0x40));  // odd: a pad byte follows the data
        temp = writer.RecordedFileName();
        fs::create_directory(wav);
        EXPECT_NE(writer.CloseAudioFile(), 0);
    }
    fs::remove(wav);
    test::WriteFile(wav, "a recording that took the name meanwhile");
    const test::Bytes closed = test::FileBytes(temp);
    EXPECT_EQ(RecoverSegmentFiles(logPath),
              std::vector<std::string>{"Recovered Audio: " + wav + " from " + temp});
    EXPECT_EQ(test::FileBytes(wav), closed);
    EXPECT_EQ(test::ReadFile(wav.substr(0, wav.size() - 4) + ".kept1.WAV"),
              "a recording that took the name meanwhile");
}

}  // namespace
}  // namespace corvane
