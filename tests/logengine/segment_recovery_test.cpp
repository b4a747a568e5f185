// Segment files that lose their folder or their rename, and temporary files left by a crash: no
// audio that reached the disk is lost, and every file ends up under its segment name.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "common/FileHelpers.h"
#include "common/MultimediaAPI.h"
#include "common/TextHelpers.h"
#include "enginefixture.h"
#include "logengine/SegmentRecovery.h"
#include "logengine/clsCvLogAudio.h"
#include "platform/acm.h"
#include "platform/filelock.h"
#include "segmentfixture.h"
#include "tests/support/segmentwriter.h"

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
    // A child process starts the log and runs it to `until`, then is killed as a power cut or a
    // kill would end the server. Gives the warnings the log raised there.
    std::vector<std::string> RunAndCrash(double until) {
        int pipeFds[2];
        EXPECT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeFds[0]);
            clock.Set(kDay, DayTime(10, 58, 30));
            if (log->StartLogging()) {
                Run(until);
            }
            std::string told;
            for (const clsQVErr& w : owner.warnings) {
                told += w.Description + '\0';
            }
            [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], told.data(), told.size());
            ::close(pipeFds[1]);
            ::raise(SIGKILL);
        }
        ::close(pipeFds[1]);
        std::string told;
        char buffer[4096];
        for (ssize_t n = 0; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
            told.append(buffer, static_cast<size_t>(n));
        }
        ::close(pipeFds[0]);
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        std::vector<std::string> warnings;
        for (size_t at = 0; at < told.size(); at = told.find('\0', at) + 1) {
            warnings.push_back(told.substr(at, told.find('\0', at) - at));
        }
        return warnings;
    }
    // The temporary files of the day folder of kDay.
    std::vector<std::string> TemporaryFiles() const {
        std::vector<std::string> found;
        for (const std::string& name : test::Entries(AudioFolder(kDay))) {
            if (name.rfind(TempPrefix(), 0) == 0 && name.substr(name.size() - 4) == ".WAV") {
                found.push_back(AudioFolder(kDay) + "/" + name);
            }
        }
        return found;
    }
    // Killed at 11:00:40: 11AA records the hand-overs from 11:00:02 on; gives its temporary file
    // and how many of its frames reached the disk.
    std::pair<std::string, size_t> CrashWhile11AARecords(std::vector<std::string>& warnings) {
        warnings = RunAndCrash(DayTime(11, 0, 40));
        const std::vector<std::string> temps = TemporaryFiles();
        EXPECT_EQ(temps.size(), 1u);
        if (temps.empty()) {
            return {};
        }
        const size_t bytes = test::FileBytes(temps[0]).size();
        EXPECT_GT(bytes, 58u + 4 * HandOverFrames());
        return {temps[0], (bytes - 58) / 4};
    }
    std::vector<int16_t> Recorded11AA(size_t frames) const {
        std::vector<int16_t> samples = FramesOfHandOvers(DayTime(11, 0, 2), 20);
        samples.resize(std::min(samples.size(), frames * 2));
        return samples;
    }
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

TEST_F(SegmentNames, AFileThatTookTheSegmentNameMeanwhileIsKeptAndNamedInTheServerLog) {
    Start();
    Run(DayTime(10, 59, 30));
    fs::create_directory(SegmentFile("10CH"));
    Run(DayTime(11, 0, 6));
    fs::remove(SegmentFile("10CH"));
    test::WriteFile(SegmentFile("10CH"), "another recording");
    Run(DayTime(11, 0, 7));
    const std::string kept =
        SegmentFile("10CH").substr(0, SegmentFile("10CH").size() - 4) + ".kept1.WAV";
    EXPECT_EQ(test::ReadFile(kept), "another recording");
    EXPECT_EQ(test::ReadWithSndfile(SegmentFile("10CH")).samples, Recorded10CH());
    const std::vector<std::string> server =
        test::ServerLogTexts(DataFile(std::to_string(kDay) + "11AA.LOG"));
    EXPECT_EQ(Count(server, "Kept audio: " + kept + " from " + SegmentFile("10CH") +
                                " (the audio of " + AudioFolder(kDay) + "/" + TempPrefix()),
              1);
    EXPECT_EQ(Count(server, "Named Audio:  " + SegmentFile("10CH")), 1);
    log->StopLogging();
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
    ASSERT_EQ(test::OpenWriter(writer, format, format, 1.0, path), 0);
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
    // The file began its run: its frames hold the encoder's delay, which the count leaves out as
    // the writer's own count does.
    platform::acm::MpegFrameGeometry geometry;
    ASSERT_EQ(platform::acm::GetMpegFrameGeometry(format, geometry), 0);
    ASSERT_GT(geometry.encoderDelay, 0u);
    const uint32_t frames = (test::Le32At(file, fact + 8) + geometry.encoderDelay) / 1152;
    EXPECT_EQ(test::Le32At(file, fact + 8), frames * 1152 - geometry.encoderDelay);
    EXPECT_GE(onDisk, frames * 417);
    EXPECT_LE(onDisk, frames * 418);
    EXPECT_EQ(test::MpegFramesByFfprobe(SegmentFile("10CH")), frames);
}

TEST_F(SegmentNames, OnlyTheNoteOfAnMpegFileThatBeginsARunSaysSo) {
    const test::Bytes format = test::CodecFormat(platform::wavetag::MpegLayer3, 2, 44100);
    clsCvLogAudio first(nullptr);
    clsCvLogAudio next(nullptr);
    OpenSegment(first, format, SegmentFile("10CG"));
    OpenSegment(next, format, SegmentFile("10CH"));
    first.WriteAudioData(test::Frames(0, 44100, 2));
    first.ContinueIn(next);
    next.WriteAudioData(test::Frames(44100, 44100, 2));
    const std::string day = std::to_string(kDay);
    const std::string formatLine = "FORMAT " + ByteArrayToHex(format, "") + "\r\n";
    EXPECT_EQ(test::ReadFile(SegmentNotePath(first.RecordedFileName())),
              day + "10CG.WAV\r\n" + formatLine + "STARTS RUN\r\n");
    EXPECT_EQ(test::ReadFile(SegmentNotePath(next.RecordedFileName())),
              day + "10CH.WAV\r\n" + formatLine);
    ASSERT_EQ(first.CloseAudioFile(), 0);
    ASSERT_EQ(next.CloseAudioFile(), 0);
}

struct MpegDamage {
    const char* name;
    size_t from;     // the first byte zeroed, counted from the file's start ...
    size_t length;   // ... and how many
    bool fromFrame;  // `from` counts from the start of the eleventh frame instead
    int framesLost;
};

class ADamagedMpegFile : public SegmentNames, public testing::WithParamInterface<MpegDamage> {};

TEST_P(ADamagedMpegFile, LosesOnlyTheFramesTheDamageHit) {
    const MpegDamage& c = GetParam();
    const test::Bytes format = test::CodecFormat(platform::wavetag::MpegLayer3, 2, 44100);
    const std::vector<test::Bytes> handOvers(12, test::Frames(0, 44100, 2));
    const std::string temp = RecordAndCrash(format, SegmentFile("10CH"), handOvers);
    const size_t audioAt = 70;  // the header of a Layer-3 format block of 30 bytes
    std::string left = test::ReadFile(temp);
    ASSERT_GT(left.size(), audioAt + 20 * 418);
    const std::string whole = root.file("whole.wav");
    test::WriteFile(whole, left);
    ASSERT_EQ(RecoverSegmentFiles(root.path() + "/none").size(), 0u);
    const int64_t frames = test::MpegFramesByFfprobe(whole);
    ASSERT_GT(frames, 20);
    // 128 kbit/s at 44100 Hz: frames of 417 or 418 bytes, the eleventh at 10 x 417.96.
    const size_t at = c.fromFrame ? audioAt + 4179 : c.from;
    std::fill_n(left.begin() + static_cast<std::ptrdiff_t>(at), c.length, '\0');
    test::WriteFile(temp, left);

    EXPECT_EQ(RecoverSegmentFiles(logPath).size(), c.fromFrame ? 1u : 2u);
    const test::Bytes file = test::FileBytes(SegmentFile("10CH"));
    EXPECT_EQ(file.size(), left.size() + (left.size() - audioAt) % 2);  // nothing cut, a pad byte
    EXPECT_EQ(test::Le32At(file, audioAt - 4), left.size() - audioAt);
    platform::acm::MpegFrameGeometry geometry;  // the file began its run: less the delay
    ASSERT_EQ(platform::acm::GetMpegFrameGeometry(format, geometry), 0);
    EXPECT_EQ(test::Le32At(file, audioAt - 12),
              (frames - c.framesLost) * 1152u - geometry.encoderDelay);
    // ffmpeg's parser may pass over one more frame when it finds the stream again after junk.
    EXPECT_NEAR(test::MpegFramesByFfprobe(SegmentFile("10CH")), frames - c.framesLost, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Mpeg, ADamagedMpegFile,
    testing::Values(MpegDamage{"AFrameHeader", 0, 4, true, 1},
                    // A power cut zeroed the first page: the header and the frames starting in it.
                    MpegDamage{"TheFirstPage", 0, 4096, false, 10}),
    [](const testing::TestParamInfo<MpegDamage>& info) { return std::string(info.param.name); });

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
    const std::string kept = wav.substr(0, wav.size() - 4) + ".kept1.WAV";
    EXPECT_EQ(RecoverSegmentFiles(logPath),
              (std::vector<std::string>{"Kept audio: " + kept + " from " + wav + " (the audio of " +
                                            temp + " takes its name)",
                                        "Recovered Audio: " + wav + " from " + temp}));
    EXPECT_EQ(test::FileBytes(wav), closed);
    EXPECT_EQ(test::ReadFile(kept), "a recording that took the name meanwhile");
}

TEST_F(SegmentNames, ADayTheRecordCouldNotTakeIsRecoveredByAStartDaysLater) {
    // A record of no day, in a log folder that takes no new file while AUDIO does: a folder
    // holds the name of the lock file that the record's rewrite needs.
    test::WriteFile(logPath + "/" + kTemporaryDaysFile, "");
    fs::remove(logPath + "/.corvane-write.lock");
    fs::create_directory(logPath + "/.corvane-write.lock");
    std::vector<std::string> warnings;
    const auto [temp, frames] = CrashWhile11AARecords(warnings);
    ASSERT_FALSE(temp.empty());
    // The notes were written: only the record's failure is said, once for 10CH's and 11AA's.
    EXPECT_EQ(warnings, std::vector<std::string>{"NextRecordEvent: Cannot write the record of the "
                                                 "temporary days:\r\n" +
                                                 logPath + "/" + kTemporaryDaysFile});
    EXPECT_TRUE(test::FileExists(SegmentNotePath(temp)));

    clock.Set(kDay + 2, DayTime(9, 0, 0));
    ASSERT_TRUE(log->StartLogging());
    EXPECT_EQ(Count(owner.history, "Recovered Audio: " + SegmentFile("11AA") + " from " + temp), 1);
    const test::SndView view = test::ReadWithSndfile(SegmentFile("11AA"));
    ASSERT_TRUE(view.opened);
    EXPECT_EQ(static_cast<size_t>(view.frames), frames);
    EXPECT_EQ(view.samples, Recorded11AA(frames));
    EXPECT_TRUE(TemporaryFiles().empty());
    log->StopLogging();
}

TEST_F(SegmentNames, AZeroedHeaderIsMendedForTheFormatItsAudioWasRecordedIn) {
    const std::vector<uint8_t> stereo(log->AudioSettings(0).Block().begin(),
                                      log->AudioSettings(0).Block().begin() + 18);
    ASSERT_EQ(platform::WaveFormatEx::Read(stereo).nChannels, 2);
    std::vector<std::string> warnings;
    const auto [temp, frames] = CrashWhile11AARecords(warnings);
    ASSERT_FALSE(temp.empty());
    EXPECT_TRUE(warnings.empty());
    std::string bytes = test::ReadFile(temp);
    std::fill_n(bytes.begin(), 58, '\0');  // a power cut lost the header's page
    test::WriteFile(temp, bytes);
    log->AudioSettings(0).BuildFormat(8000, 1, 1);  // the log records in mono from now on

    clock.Set(kDay, DayTime(11, 30, 0));
    ASSERT_TRUE(log->StartLogging());
    EXPECT_EQ(Count(owner.history,
                    "Mended the unreadable header of " + temp +
                        " for the format it was written in: " + GetFormatDescription(stereo)),
              1);
    const test::Bytes file = test::FileBytes(SegmentFile("11AA"));
    ASSERT_GE(file.size(), 58u);
    EXPECT_EQ(test::Bytes(file.begin() + 20, file.begin() + 38), stereo);
    const test::SndView view = test::ReadWithSndfile(SegmentFile("11AA"));
    ASSERT_TRUE(view.opened);
    EXPECT_EQ(view.channels, 2);
    EXPECT_EQ(static_cast<size_t>(view.frames), frames);
    EXPECT_EQ(view.samples, Recorded11AA(frames));
    log->StopLogging();
}

// ---- Crafted temporary files: broken headers, links and hostile notes --------------------------

// The log's segments are 16-bit stereo PCM at 8000 Hz: a header of 58 bytes, frames of 4 bytes.
constexpr size_t kPcmHeader = 58;

class CraftedFiles : public SegmentNames {
  protected:
    std::string day;                                     // the day folder of kDay
    std::string temp;                                    // a temporary file's name there
    std::string stem;                                    // the temporary file's name without ".WAV"
    const test::Bytes audio = test::Frames(0, 1000, 2);  // 4000 bytes

    void SetUp() override {
        SegmentNames::SetUp();
        day = AudioFolder(kDay);
        temp = day + "/" + TempPrefix() + "0A1B.WAV";
        stem = temp.substr(0, temp.size() - 4);
    }
    // The header the writer opened a segment with before a crash, `audio` after it, torn in a
    // frame.
    test::Bytes WrittenByTheWriter(const test::Bytes& format) {
        const std::string left = RecordAndCrash(format, SegmentFile("10CZ"), {});
        test::Bytes bytes = test::FileBytes(left);
        fs::remove(left);
        fs::remove(SegmentNotePath(left));
        EXPECT_EQ(bytes.size(), kPcmHeader);
        bytes.insert(bytes.end(), audio.begin(), audio.end());
        bytes.insert(bytes.end(), {0x11, 0x22, 0x33});
        return bytes;
    }
    void Put(const test::Bytes& bytes) const {
        test::WriteFile(temp, std::string(bytes.begin(), bytes.end()));
    }
    void Note(const std::string& text) const { test::WriteFile(stem + ".SEG", text + "\r\n"); }
    // A note of this version: the segment's name and the format its file was written in.
    void NoteWithFormat(const std::string& segment, const test::Bytes& format) const {
        Note(segment + "\r\nFORMAT " + ByteArrayToHex(format, ""));
    }
    std::vector<std::string> Recover() { return RecoverSegmentFiles(logPath); }
    // The day folder holds these names besides nothing else.
    void ExpectFolder(std::vector<std::string> names) const {
        std::sort(names.begin(), names.end());
        EXPECT_EQ(test::Entries(day), names);
    }
};

// Bytes of a RIFF chunk.
test::Bytes Chunk(const char* id, const test::Bytes& body, uint32_t size) {
    test::Bytes out(id, id + 4);
    out.resize(8);
    platform::PutLE32(&out[4], size);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A file of RIFF, a 16-byte format chunk of the block's first bytes, data and the audio.
test::Bytes With16ByteFormat(const test::Bytes& format, const test::Bytes& audio) {
    test::Bytes riff{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    const test::Bytes fmt = Chunk("fmt ", test::Bytes(format.begin(), format.begin() + 16), 16);
    const test::Bytes data = Chunk("data", audio, 0);
    riff.insert(riff.end(), fmt.begin(), fmt.end());
    riff.insert(riff.end(), data.begin(), data.end());
    return riff;
}

enum class Outcome {
    Mended,     // the header of the note's format written, whole frames kept: 1000 frames
    OwnHeader,  // read by its own (16-byte) format chunk: 1000 frames
    KeptAsIs,   // its bytes kept unchanged under a name that says so
    NoFormat,   // kept so too, because nothing says which format it was written in
    Removed,    // no byte past a header: gone with its note
};

struct BrokenHeader {
    const char* name;
    bool imaNote;  // the note says the file is written in IMA ADPCM, not the PCM it holds
    test::Bytes (*make)(test::Bytes written, const test::Bytes& audio);
    Outcome withFormat;     // its note names the segment and the format
    Outcome withoutFormat;  // no note, or a note of an earlier version: the segment alone
};

test::Bytes Zeroed(test::Bytes b, const test::Bytes&) {
    std::fill(b.begin(), b.begin() + kPcmHeader, 0);
    return b;
}
test::Bytes ZeroedFirstBlock(test::Bytes b, const test::Bytes&) {
    std::fill(b.begin(), b.begin() + 4096, 0);  // a whole page: the first audio frames too
    return b;
}
test::Bytes FormatSizePastTheFile(test::Bytes b, const test::Bytes&) {
    platform::PutLE32(&b[16], 0x7FFFFF00);
    return b;
}
test::Bytes FactSizePastTheFile(test::Bytes b, const test::Bytes&) {
    platform::PutLE32(&b[kPcmHeader - 16], 0x10000);
    return b;
}
test::Bytes Pcm16ByteFormat(test::Bytes, const test::Bytes& audio) {
    return With16ByteFormat(test::Pcm16(8000, 2), audio);
}
test::Bytes Ima16ByteFormat(test::Bytes, const test::Bytes& audio) {
    return With16ByteFormat(test::CodecFormat(0x11, 1, 8000), audio);
}
test::Bytes AnotherFormatsHeader(test::Bytes b, const test::Bytes&) {
    platform::PutLE32(&b[16], 0xFFFFFFF0);
    platform::PutLE32(&b[24], 44100);  // the rate of another format: not the note's header
    return b;
}
test::Bytes OnlyAZeroedHeader(test::Bytes, const test::Bytes&) {
    return test::Bytes(kPcmHeader, 0);
}
test::Bytes AHeaderAndLessThanAFrame(test::Bytes b, const test::Bytes&) {
    b.resize(kPcmHeader + 3);
    return b;
}

// What the temporary file's note holds.
enum class NoteKind { None, Segment, SegmentAndFormat };

class ABrokenHeader : public CraftedFiles,
                      public testing::WithParamInterface<std::tuple<BrokenHeader, NoteKind>> {};

TEST_P(ABrokenHeader, NeverLosesTheAudioAndIsNamedInTheServerLog) {
    const auto& [c, noteKind] = GetParam();
    const test::Bytes format = c.imaNote ? test::CodecFormat(0x11, 1, 8000) : test::Pcm16(8000, 2);
    const test::Bytes crafted = c.make(WrittenByTheWriter(test::Pcm16(8000, 2)), audio);
    Put(crafted);
    const std::string segment = std::to_string(kDay) + "10CH.WAV";
    if (noteKind == NoteKind::Segment) {
        Note(segment);
    } else if (noteKind == NoteKind::SegmentAndFormat) {
        NoteWithFormat(segment, format);
    }
    const bool noted = noteKind != NoteKind::None;
    const Outcome outcome = noteKind == NoteKind::SegmentAndFormat ? c.withFormat : c.withoutFormat;
    const std::vector<std::string> lines = Recover();

    // A segment's file when its note named it, else a name that says it was kept.
    const std::string kept =
        noted ? SegmentFile("10CH").substr(0, SegmentFile("10CH").size() - 4) + ".kept1.WAV"
              : stem + ".kept1.WAV";
    switch (outcome) {
        case Outcome::Mended:
        case Outcome::OwnHeader: {
            const std::string file = noted ? SegmentFile("10CH") : stem + ".kept1.WAV";
            ExpectFolder({GetFileNameFromPath(file)});
            const test::SndView view = test::ReadWithSndfile(file);
            ASSERT_TRUE(view.opened);
            ASSERT_EQ(view.frames, 1000);
            if (c.make != ZeroedFirstBlock) {
                EXPECT_EQ(view.samples, test::Samples16(audio));
            }
            EXPECT_EQ(test::Le32At(test::FileBytes(file), 4), test::FileBytes(file).size() - 8);
            EXPECT_EQ(Count(lines, "Mended the unreadable header of " + temp +
                                       " for the format it was written in: PCM 8.000 kHz, 16 Bit, "
                                       "Stereo"),
                      outcome == Outcome::Mended ? 1 : 0);
            if (outcome == Outcome::Mended) {
                // Under the note's header nothing is cut, not even the torn frame.
                EXPECT_EQ(test::Le32At(test::FileBytes(file), kPcmHeader - 4),
                          crafted.size() - kPcmHeader);
            }
            EXPECT_EQ(Count(lines, "Recovered Audio: " + file + " from " + temp), 1);
            break;
        }
        case Outcome::KeptAsIs:
        case Outcome::NoFormat:
            ExpectFolder({GetFileNameFromPath(kept)});
            EXPECT_EQ(test::FileBytes(kept), crafted);
            EXPECT_EQ(lines,
                      std::vector<std::string>{"Kept unreadable audio: " + kept + " from " + temp +
                                               (outcome == Outcome::NoFormat
                                                    ? " (the format it was written in is not known)"
                                                    : "")});
            break;
        case Outcome::Removed:
            ExpectFolder({});
            EXPECT_TRUE(lines.empty());
            break;
    }
    // Dealt with once: the next start finds nothing to do.
    EXPECT_TRUE(Recover().empty());
}

std::string BrokenHeaderCaseName(
    const testing::TestParamInfo<std::tuple<BrokenHeader, NoteKind>>& info) {
    static const char* const kNotes[] = {"WithoutNote", "WithAnEarlierNote", "WithNote"};
    return std::string(std::get<0>(info.param).name) +
           kNotes[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    Headers, ABrokenHeader,
    testing::Combine(
        testing::Values(BrokenHeader{"Zeroed", false, Zeroed, Outcome::Mended, Outcome::NoFormat},
                        BrokenHeader{"ZeroedWithItsFirstFrames", false, ZeroedFirstBlock,
                                     Outcome::Mended, Outcome::NoFormat},
                        BrokenHeader{"FormatSizePastTheFile", false, FormatSizePastTheFile,
                                     Outcome::Mended, Outcome::NoFormat},
                        BrokenHeader{"FactSizePastTheFile", false, FactSizePastTheFile,
                                     Outcome::Mended, Outcome::NoFormat},
                        BrokenHeader{"Pcm16ByteFormat", false, Pcm16ByteFormat, Outcome::OwnHeader,
                                     Outcome::OwnHeader},
                        BrokenHeader{"Ima16ByteFormat", true, Ima16ByteFormat, Outcome::KeptAsIs,
                                     Outcome::NoFormat},
                        BrokenHeader{"AnotherFormatsHeader", false, AnotherFormatsHeader,
                                     Outcome::KeptAsIs, Outcome::NoFormat},
                        BrokenHeader{"AHeaderAndLessThanAFrame", false, AHeaderAndLessThanAFrame,
                                     Outcome::KeptAsIs, Outcome::KeptAsIs},
                        BrokenHeader{"OnlyAZeroedHeader", false, OnlyAZeroedHeader,
                                     Outcome::Removed, Outcome::Removed}),
        testing::Values(NoteKind::None, NoteKind::Segment, NoteKind::SegmentAndFormat)),
    BrokenHeaderCaseName);

// Notes whose format line did not reach the disk whole, or holds no format block.
class AFormatLine : public CraftedFiles, public testing::WithParamInterface<std::string> {};

TEST_P(AFormatLine, ThatIsNoWholeFormatBlockMendsNothing) {
    const test::Bytes crafted = Zeroed(WrittenByTheWriter(test::Pcm16(8000, 2)), audio);
    Put(crafted);
    const std::string hex = ByteArrayToHex(test::Pcm16(8000, 2), "");
    const std::string segment = std::to_string(kDay) + "10CH.WAV";
    std::string note = segment + "\r\n" + GetParam();
    for (const std::string& from : {std::string("<hex>"), std::string("<hex-2>")}) {
        if (const size_t at = note.find(from); at != std::string::npos) {
            note.replace(at, from.size(), from == "<hex>" ? hex : hex.substr(0, hex.size() - 2));
        }
    }
    test::WriteFile(stem + ".SEG", note);
    const std::string kept =
        SegmentFile("10CH").substr(0, SegmentFile("10CH").size() - 4) + ".kept1.WAV";
    EXPECT_EQ(Recover(),
              std::vector<std::string>{"Kept unreadable audio: " + kept + " from " + temp +
                                       " (the format it was written in is not known)"});
    EXPECT_EQ(test::FileBytes(kept), crafted);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, AFormatLine,
    testing::Values("FORMAT <hex>",        // torn before its line end
                    "FORMAT <hex>\r",      // torn inside its line end
                    "FORMAT <hex-2>\r\n",  // a block shorter than its cbSize says
                    "FORMAT <hex>00\r\n",  // a byte more than the block holds
                    "FORMAT 0100zz\r\n"),
    [](const testing::TestParamInfo<std::string>& info) {
        return "Case" + std::to_string(info.index);
    });

TEST_F(CraftedFiles, ANoteThatNamesAnExistingSegmentFileKeepsItAndSaysSoInTheServerLog) {
    Put(WrittenByTheWriter(test::Pcm16(8000, 2)));
    Note(std::to_string(kDay) + "10CH.WAV");
    test::WriteFile(SegmentFile("10CH"), "an earlier recording");
    clock.Set(kDay, DayTime(11, 30, 0));
    ASSERT_TRUE(log->StartLogging());
    const std::string kept =
        SegmentFile("10CH").substr(0, SegmentFile("10CH").size() - 4) + ".kept1.WAV";
    const std::vector<std::string> server =
        test::ServerLogTexts(DataFile(std::to_string(kDay) + "11AA.LOG"));
    EXPECT_EQ(Count(server, "Kept audio: " + kept + " from " + SegmentFile("10CH") +
                                " (the audio of " + temp + " takes its name)"),
              1);
    EXPECT_EQ(Count(server, "Recovered Audio: " + SegmentFile("10CH") + " from " + temp), 1);
    EXPECT_EQ(test::ReadFile(kept), "an earlier recording");
    EXPECT_EQ(test::ReadWithSndfile(SegmentFile("10CH")).samples, test::Samples16(audio));
    log->StopLogging();
}

struct ForeignFile {
    const char* name;
    void (*place)(const std::string& outside, const std::string& temp);
};

class AFileNotOfTheLog : public CraftedFiles, public testing::WithParamInterface<ForeignFile> {};

TEST_P(AFileNotOfTheLog, IsLeftAsItIsAndReported) {
    const std::string outside = root.file("outside.wav");
    const test::Bytes bytes = WrittenByTheWriter(test::Pcm16(8000, 2));
    test::WriteFile(outside, std::string(bytes.begin(), bytes.end()));
    GetParam().place(outside, temp);
    Note(std::to_string(kDay) + "10CH.WAV");
    for (int start = 0; start < 2; ++start) {
        EXPECT_EQ(Recover(), std::vector<std::string>{"Left the temporary file " + temp +
                                                      " as it is: it is not a regular file of "
                                                      "this log with one link"});
    }
    EXPECT_EQ(test::FileBytes(outside), bytes);
    ExpectFolder({GetFileNameFromPath(temp), GetFileNameFromPath(stem + ".SEG")});
}

INSTANTIATE_TEST_SUITE_P(
    Links, AFileNotOfTheLog,
    testing::Values(ForeignFile{"HardLinkFromOutside",
                                [](const std::string& outside, const std::string& temp) {
                                    fs::create_hard_link(outside, temp);
                                }},
                    ForeignFile{"SymbolicLink",
                                [](const std::string& outside, const std::string& temp) {
                                    fs::create_symlink(outside, temp);
                                }},
                    ForeignFile{"Folder",
                                [](const std::string&, const std::string& temp) {
                                    fs::create_directory(temp);
                                }}),
    [](const testing::TestParamInfo<ForeignFile>& info) { return std::string(info.param.name); });

class ARefusedNote : public CraftedFiles, public testing::WithParamInterface<std::string> {};

TEST_P(ARefusedNote, NamesNoFileAndIsDealtWithOnce) {
    Put(WrittenByTheWriter(test::Pcm16(8000, 2)));
    Note(GetParam());
    const std::string kept = stem + ".kept1.WAV";
    EXPECT_EQ(Recover(), std::vector<std::string>{"Recovered Audio: " + kept + " from " + temp +
                                                  " (its note \"" + GetParam() +
                                                  "\" names no segment file of its day folder)"});
    ExpectFolder({GetFileNameFromPath(kept)});
    EXPECT_EQ(test::ReadWithSndfile(kept).samples, test::Samples16(audio));
    EXPECT_TRUE(Recover().empty());  // not reported again at the next start
    EXPECT_FALSE(test::FileExists(logPath + "/notes.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Notes, ARefusedNote,
    testing::Values("notes.txt", "../" + std::to_string(kDay) + "10CH.WAV",
                    "sub/" + std::to_string(kDay) + "10CH.WAV",
                    std::to_string(kDay + 1) + "10CH.WAV",  // a segment of another day
                    std::to_string(kDay) + "24AA.WAV", std::to_string(kDay) + "10CH.wav",
                    std::to_string(kDay) + "10C.WAV", "1E30810CH.WAV", TempPrefix() + "0C0D.WAV"),
    [](const testing::TestParamInfo<std::string>& info) {
        return "Case" + std::to_string(info.index);
    });

TEST_F(CraftedFiles, ANoteBesideASegmentFileRenamesNothing) {
    // A temporary file noted for 10CH, and a "note" of the segment 10CH naming 10CI.
    Put(WrittenByTheWriter(test::Pcm16(8000, 2)));
    Note(std::to_string(kDay) + "10CH.WAV");
    const std::string chained =
        SegmentFile("10CH").substr(0, SegmentFile("10CH").size() - 4) + ".SEG";
    test::WriteFile(chained, std::to_string(kDay) + "10CI.WAV\r\n");
    EXPECT_EQ(Recover(), std::vector<std::string>{"Recovered Audio: " + SegmentFile("10CH") +
                                                  " from " + temp});
    EXPECT_EQ(test::ReadWithSndfile(SegmentFile("10CH")).samples, test::Samples16(audio));
    ExpectFolder({GetFileNameFromPath(SegmentFile("10CH")), GetFileNameFromPath(chained)});
    EXPECT_TRUE(Recover().empty());
}

// ---- Which day folders a start reads
// --------------------------------------------------------------

class TheDayFoldersOfAStart : public CraftedFiles {
  protected:
    std::string TempIn(int32_t dayNumber) const {
        return AudioFolder(dayNumber) + "/" + TempPrefix() + "0E0F.WAV";
    }
    // A run that recorded in the day folders of `days` and was killed in each.
    void CrashIn(std::initializer_list<int32_t> days) {
        for (const int32_t d : days) {
            fs::create_directories(AudioFolder(d));
            const std::vector<test::Bytes> handOvers(24, test::Frames(0, 2000, 2));  // 6 s
            RecordAndCrash(test::Pcm16(8000, 2),
                           AudioFolder(d) + "/" + std::to_string(d) + "10CH.WAV", handOvers);
        }
    }
    // A broken file in an old day folder that no run of the record used.
    void PlantOld(int32_t dayNumber) const {
        fs::create_directories(AudioFolder(dayNumber));
        test::WriteFile(TempIn(dayNumber), std::string(100, '\x55'));
    }
};

TEST_F(TheDayFoldersOfAStart, AreThoseTheRecordNamesAndTodaysWithItsNeighbours) {
    EXPECT_TRUE(Recover().empty());  // a start writes the record
    // A run over several days before its crash; yesterday's folder is read for the clock's sake.
    CrashIn({kDay - 9, kDay - 8, kDay - 1});
    PlantOld(kDay - 200);
    PlantOld(kDay - 5);
    const std::vector<std::string> lines = Recover();
    EXPECT_EQ(lines.size(), 3u);
    for (const int32_t d : {kDay - 9, kDay - 8, kDay - 1}) {
        const std::string segment = AudioFolder(d) + "/" + std::to_string(d) + "10CH.WAV";
        EXPECT_GT(test::ReadWithSndfile(segment).frames, 0) << d;
    }
    // Folders outside the record are not read.
    EXPECT_EQ(test::ReadFile(TempIn(kDay - 200)), std::string(100, '\x55'));
    EXPECT_EQ(test::ReadFile(TempIn(kDay - 5)), std::string(100, '\x55'));
    EXPECT_EQ(test::ReadFile(logPath + "/" + kTemporaryDaysFile), "");
}

TEST_F(TheDayFoldersOfAStart, AreAllWhenTheRecordIsMissingOrBad) {
    for (const std::string record : {"", "garbage\r\n", "45000\r\n-3\r\n"}) {
        SCOPED_TRACE(record);
        fs::remove(logPath + "/" + kTemporaryDaysFile);
        if (!record.empty()) {
            test::WriteFile(logPath + "/" + kTemporaryDaysFile, record);
        }
        PlantOld(kDay - 200);
        const std::string kept = AudioFolder(kDay - 200) + "/" + TempPrefix() + "0E0F.kept1.WAV";
        EXPECT_EQ(Recover(), std::vector<std::string>{
                                 "Kept unreadable audio: " + kept + " from " + TempIn(kDay - 200) +
                                 " (the format it was written in is not known)"});
        fs::remove(kept);
        EXPECT_TRUE(Recover().empty());
    }
}

TEST_F(TheDayFoldersOfAStart, KeepInTheRecordAFolderWhoseFileStays) {
    EXPECT_TRUE(Recover().empty());
    CrashIn({kDay - 30});
    const std::string left = test::Entries(AudioFolder(kDay - 30)).back();  // not its note
    ASSERT_EQ(left.substr(left.size() - 4), ".WAV");
    fs::create_hard_link(AudioFolder(kDay - 30) + "/" + left, root.file("linked.wav"));
    EXPECT_EQ(Recover().size(), 1u);  // left as it is
    EXPECT_EQ(test::ReadFile(logPath + "/" + kTemporaryDaysFile),
              std::to_string(kDay - 30) + "\r\n");
    EXPECT_EQ(Recover().size(), 1u);  // still looked at, and reported
}

TEST_F(TheDayFoldersOfAStart, AreAllAfterAStartWhoseRecordCouldNotTakeAFolderWhoseFileStays) {
    CrashIn({kDay - 1});
    const std::string left = test::Entries(AudioFolder(kDay - 1)).back();  // not its note
    fs::create_hard_link(AudioFolder(kDay - 1) + "/" + left, root.file("linked.wav"));
    // A record of no day, which only the start's look at yesterday's folder goes past; a folder
    // holds the name of the lock file that the record's rewrite needs.
    test::WriteFile(logPath + "/" + kTemporaryDaysFile, "");
    fs::remove(logPath + "/.corvane-write.lock");
    fs::create_directory(logPath + "/.corvane-write.lock");
    EXPECT_EQ(Recover().size(), 1u);  // left as it is: yesterday's folder was read
    clock.Set(kDay + 5, DayTime(9, 0, 0));
    EXPECT_EQ(Recover().size(), 1u);  // still looked at days later
}

TEST_F(TheDayFoldersOfAStart, AreRecordedByTheNotesOfANewDayWhichDropTheFoldersLeftEmpty) {
    const std::string record = logPath + "/" + kTemporaryDaysFile;
    for (const int32_t d : {kDay - 50, kDay - 40}) {
        fs::create_directories(AudioFolder(d));
    }
    test::WriteFile(AudioFolder(kDay - 40) + "/" + TempPrefix() + "0001.WAV", "");
    test::WriteFile(record,
                    std::to_string(kDay - 50) + "\r\n" + std::to_string(kDay - 40) + "\r\n");
    clsCvLogAudio writer(nullptr);
    OpenSegment(writer, test::Pcm16(8000, 2), SegmentFile("10CH"));
    EXPECT_EQ(test::ReadFile(record),
              std::to_string(kDay - 40) + "\r\n" + std::to_string(kDay) + "\r\n");
    ASSERT_EQ(writer.CloseAudioFile(), 0);
    // A record that is missing stays missing: the next start reads every day folder.
    fs::remove(record);
    OpenSegment(writer, test::Pcm16(8000, 2), SegmentFile("10CI"));
    EXPECT_FALSE(test::FileExists(record));
    ASSERT_EQ(writer.CloseAudioFile(), 0);
}

}  // namespace
}  // namespace corvane
