// Converting one WAV file to the archive format: the copy, its check and the replacement.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "common/clsAudioFormat.h"
#include "platform/filelock.h"
#include "purgel/ArchiveConversion.h"
#include "purgel/HourFiles.h"
#include "tests/purgel/logfixture.h"
#include "tests/support/failingcalls.h"
#include "tests/support/filesizelimit.h"

namespace corvane {
namespace {

using test::Exists;
using test::LogFolder;

class ArchiveFile : public ::testing::Test {
  protected:
    ArchiveFile() {
        archive.BuildFormat(11025, 1, 17);  // IMA ADPCM 11.025 kHz mono
        folder = log.day(37123);
    }

    ServerLogLine writer() {
        return [this](const std::string& text) { lines.push_back(text); };
    }

    // Runs the conversion of one file the way the archiving ticks do.
    ArchiveOutcome Convert(const std::string& name) {
        ArchiveConversion conversion(folder, name, archive.Block(), writer());
        ArchiveOutcome outcome = conversion.Start();
        if (outcome != ArchiveOutcome::Converting) {
            return outcome;
        }
        int ticks = 0;
        while (!conversion.Step(7)) {
            EXPECT_LT(++ticks, 1000);
        }
        return conversion.Finish();
    }

    // An archive-format file header claiming `seconds` of audio (its data zeros).
    std::string ArcBytes(double seconds, uint16_t tag = 17) {
        const uint32_t avg = 5000;
        return test::WavBytes(tag, 1, 11025, avg, 256, 4, static_cast<uint32_t>(seconds * avg), 18);
    }

    LogFolder log;
    clsAudioFormat archive;
    std::string folder;
    std::vector<std::string> lines;
};

TEST_F(ArchiveFile, PcmBecomesTheArchiveFormatUnderTheSameName) {
    const std::string wav = log.Put(folder, "3712310AA.WAV", test::PcmWavBytes(44100, 2, 3.3));
    EXPECT_EQ(Convert("3712310AA.WAV"), ArchiveOutcome::Done);
    EXPECT_EQ(lines, (std::vector<std::string>{"Archived audio file 3712310AA.WAV"}));
    EXPECT_EQ(test::Names(folder), (std::vector<std::string>{"3712310AA.WAV"}));
    const test::SndView sound = test::ReadWithSndfile(wav);
    ASSERT_TRUE(sound.opened);
    EXPECT_EQ(sound.format & SF_FORMAT_SUBMASK, SF_FORMAT_IMA_ADPCM);
    EXPECT_EQ(sound.rate, 11025);
    EXPECT_EQ(sound.channels, 1);
    EXPECT_NEAR(static_cast<double>(sound.frames) / 11025.0, 3.3, 0.1);

    // Once archived, the file is passed over.
    lines.clear();
    EXPECT_EQ(Convert("3712310AA.WAV"), ArchiveOutcome::Done);
    EXPECT_EQ(lines, (std::vector<std::string>{"Audio already in Archive Format 3712310AA.WAV"}));
}

TEST_F(ArchiveFile, OnlyAFileThatIsVerifiablyNoWavIsDeletedAsCorrupt) {
    struct Case {
        const char* name;
        std::string bytes;
        ArchiveOutcome outcome;
        const char* line;
    };
    const std::string pcm = test::PcmWavBytes(8000, 1, 1.0);
    const Case cases[] = {
        {"3712310AA.WAV", "", ArchiveOutcome::Done, "File format info corrupt.  Killing "},
        {"3712310AB.WAV", "not a wave file, just text", ArchiveOutcome::Done,
         "File format info corrupt.  Killing "},
        // No longer than a header: no audio.
        {"3712310AC.WAV", pcm.substr(0, 36), ArchiveOutcome::Done,
         "File format info corrupt.  Killing "},
        // A WAV whose data chunk is missing cannot be opened, but it is a WAV: it stays.
        {"3712310AD.WAV", pcm.substr(0, 36) + "junk" + pcm.substr(40), ArchiveOutcome::KeepDue,
         "Cannot open audio file (will retry later) "},
    };
    for (const Case& c : cases) {
        lines.clear();
        const std::string path = log.Put(folder, c.name, c.bytes);
        EXPECT_EQ(Convert(c.name), c.outcome) << c.name;
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0].rfind(std::string(c.line) + c.name, 0), 0u) << lines[0];
        EXPECT_EQ(Exists(path), c.outcome == ArchiveOutcome::KeepDue) << c.name;
        EXPECT_FALSE(Exists(folder + "/" + std::string(c.name).substr(0, 9) + ".arc"));
    }
}

TEST_F(ArchiveFile, AConversionThatCannotBePreparedLeavesNoCopyAndStaysDue) {
    const std::string zeroRate = test::WavBytes(1, 1, 8000, 0, 2, 16, 1000);
    const std::string unknownCodec = test::WavBytes(0x2222, 1, 8000, 4000, 1, 4, 4000, 18);
    for (const std::string& bytes : {zeroRate, unknownCodec}) {
        lines.clear();
        const std::string wav = log.Put(folder, "3712310AA.WAV", bytes);
        EXPECT_EQ(Convert("3712310AA.WAV"), ArchiveOutcome::KeepDue);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("will retry later) 3712310AA.WAV"), std::string::npos) << lines[0];
        EXPECT_EQ(test::ReadFile(wav), bytes);
        EXPECT_EQ(test::Names(folder), (std::vector<std::string>{"3712310AA.WAV"}));
    }

    // An archive format that is no format block.
    lines.clear();
    const std::string wav = log.Put(folder, "3712310AB.WAV", test::PcmWavBytes(8000, 1, 1.0));
    ArchiveConversion conversion(folder, "3712310AB.WAV", std::span<const uint8_t>(), writer());
    EXPECT_EQ(conversion.Start(), ArchiveOutcome::KeepDue);
    EXPECT_FALSE(Exists(folder + "/3712310AB.arc"));
}

TEST_F(ArchiveFile, AShortCopyIsDeletedAndTheWavKept) {
    // The header promises two seconds, the file holds one: the copy comes out a second short.
    std::string bytes = test::PcmWavBytes(8000, 1, 2.0);
    bytes.resize(44 + 16000);
    const std::string wav = log.Put(folder, "3712310AA.WAV", bytes);
    EXPECT_EQ(Convert("3712310AA.WAV"), ArchiveOutcome::DurationMismatch);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(test::ReadFile(wav), bytes);
    EXPECT_EQ(test::Names(folder), (std::vector<std::string>{"3712310AA.WAV"}));
}

TEST_F(ArchiveFile, AWavWithoutAudioIsNeverReplaced) {
    // Nothing to compare: both durations are 0, so the copy cannot be checked.
    const std::string bytes = test::WavBytes(1, 1, 8000, 16000, 2, 16, 0);
    const std::string wav = log.Put(folder, "3712310AA.WAV", bytes);
    EXPECT_EQ(Convert("3712310AA.WAV"), ArchiveOutcome::KeepDue);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Cannot check the archive audio file (will retry later) 3712310AA.arc"}));
    EXPECT_EQ(test::ReadFile(wav), bytes);
    EXPECT_EQ(test::Names(folder), (std::vector<std::string>{"3712310AA.WAV"}));
}

TEST_F(ArchiveFile, ACopyFoundBesideTheWavIsCheckedThenFinishedOrMadeAgain) {
    struct Case {
        double copySeconds;
        uint16_t copyTag;
        bool replaced;  // the found copy took the WAV's name as it was
    };
    const Case cases[] = {
        {10.0, 17, true}, {9.5, 17, true},   {10.5, 17, true},
        {9.4, 17, false}, {10.6, 17, false}, {10.0, 1, false},  // not the archive format
        {0.0, 17, false},
    };
    for (const Case& c : cases) {
        lines.clear();
        const std::string wav = log.Put(folder, "3712310AA.WAV", test::PcmWavBytes(8000, 1, 10.0));
        const std::string copy = ArcBytes(c.copySeconds, c.copyTag);
        log.Put(folder, "3712310AA.arc", copy);
        EXPECT_EQ(Convert("3712310AA.WAV"), ArchiveOutcome::Done) << c.copySeconds;
        EXPECT_EQ(lines, (std::vector<std::string>{"Archived audio file 3712310AA.WAV"}));
        EXPECT_EQ(test::ReadFile(wav) == copy, c.replaced) << c.copySeconds;
        EXPECT_NEAR(GetWaveDuration(wav), c.replaced ? c.copySeconds : 10.0, 0.1);
        EXPECT_EQ(test::Names(folder), (std::vector<std::string>{"3712310AA.WAV"}));
    }
}

TEST_F(ArchiveFile, AWavBeingWrittenIsLeftForTheNextPass) {
    const std::string bytes = test::PcmWavBytes(8000, 1, 1.0);
    const std::string wav = log.Put(folder, "3712310AA.WAV", bytes);
    const int fd = ::open(wav.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(platform::LockFileExclusive(fd), 0);
    EXPECT_EQ(Convert("3712310AA.WAV"), ArchiveOutcome::KeepDue);
    ::close(fd);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Cannot delete original audio file (will retry later) 3712310AA.WAV 70"}));
    EXPECT_EQ(test::ReadFile(wav), bytes);
}

TEST_F(ArchiveFile, AFailedRenameKeepsBothFilesAndTheNextPassFinishes) {
    const std::string bytes = test::PcmWavBytes(8000, 1, 2.0);
    const std::string wav = log.Put(folder, "3712310AA.WAV", bytes);
    {
        test::ScopedImmutable immutable(wav);
        if (!immutable.ok()) {
            GTEST_SKIP() << "the file system cannot make a file immutable here";
        }
        EXPECT_EQ(Convert("3712310AA.WAV"), ArchiveOutcome::KeepDue);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Cannot rename audio archive file with archive audio 3712310AA.arc 70"}));
    EXPECT_EQ(test::ReadFile(wav), bytes);
    EXPECT_TRUE(Exists(folder + "/3712310AA.arc"));

    lines.clear();
    EXPECT_EQ(Convert("3712310AA.WAV"), ArchiveOutcome::Done);
    EXPECT_EQ(lines, (std::vector<std::string>{"Archived audio file 3712310AA.WAV"}));
    EXPECT_EQ(test::ReadWithSndfile(wav).rate, 11025);
    EXPECT_EQ(test::Names(folder), (std::vector<std::string>{"3712310AA.WAV"}));
}

TEST_F(ArchiveFile, AnAbandonedConversionLeavesTheWavAndNoCopy) {
    const std::string bytes = test::PcmWavBytes(8000, 1, 20.0);
    const std::string wav = log.Put(folder, "3712310AA.WAV", bytes);
    {
        ArchiveConversion conversion(folder, "3712310AA.WAV", archive.Block(), writer());
        ASSERT_EQ(conversion.Start(), ArchiveOutcome::Converting);
        EXPECT_FALSE(conversion.Step(7));
        EXPECT_EQ(conversion.Percent(), 30);  // before the seventh chunk: 6 of 20 seconds read
    }
    EXPECT_EQ(test::ReadFile(wav), bytes);
    EXPECT_EQ(test::Names(folder), (std::vector<std::string>{"3712310AA.WAV"}));
}

TEST_F(ArchiveFile, AFileOfWholeChunksFinishesWhenTheNextChunkIsEmpty) {
    // Four seconds of data: four chunks, and the fifth finds nothing left.
    log.Put(folder, "3712310AA.WAV", test::PcmWavBytes(8000, 1, 4.0));
    ArchiveConversion conversion(folder, "3712310AA.WAV", archive.Block(), writer());
    ASSERT_EQ(conversion.Start(), ArchiveOutcome::Converting);
    EXPECT_FALSE(conversion.Step(4));
    EXPECT_EQ(conversion.Percent(), 75);
    EXPECT_TRUE(conversion.Step(1));
    EXPECT_EQ(conversion.Finish(), ArchiveOutcome::Done);
}

TEST_F(ArchiveFile, ACopyThatCouldNotBeWrittenWholeNeverReplacesTheWav) {
    const std::string bytes = test::PcmWavBytes(8000, 1, 10.0);
    // A whole copy of the same audio, for its size.
    log.Put(folder, "3712310AB.WAV", bytes);
    ASSERT_EQ(Convert("3712310AB.WAV"), ArchiveOutcome::Done);
    const auto whole = std::filesystem::file_size(folder + "/3712310AB.WAV");
    const double perSecond = archive.AvgBytesPerSec();

    // The disk fills before the copy is complete (a data chunk of either parity): within the
    // duration tolerance the copy still lacks audio the WAV holds; past it the server hears of
    // the short copy too. Either way the failed write is named.
    struct Case {
        double secondsShort;
        rlim_t more;
        ArchiveOutcome outcome;
    };
    const Case cases[] = {{0.25, 0, ArchiveOutcome::KeepDue},
                          {0.25, 1, ArchiveOutcome::KeepDue},
                          {1.0, 0, ArchiveOutcome::DurationMismatch}};
    for (const Case& c : cases) {
        const std::string wav = log.Put(folder, "3712310AA.WAV", bytes);
        lines.clear();
        ArchiveOutcome outcome;
        {
            test::FileSizeLimit limit(whole - static_cast<rlim_t>(perSecond * c.secondsShort) +
                                      c.more);
            if (!limit.ok()) {
                GTEST_SKIP() << "no file size limit can be set here";
            }
            outcome = Convert("3712310AA.WAV");
        }
        EXPECT_EQ(outcome, c.outcome) << c.secondsShort;
        EXPECT_TRUE(test::ReadFile(wav) == bytes) << c.secondsShort;  // the WAV untouched
        EXPECT_EQ(test::Names(folder), (std::vector<std::string>{"3712310AA.WAV", "3712310AB.WAV"}))
            << c.secondsShort;
        ASSERT_EQ(lines.size(), 1u) << c.secondsShort;
        EXPECT_EQ(lines[0].rfind("Cannot write the archive audio file (will retry later) "
                                 "3712310AA.arc ",
                                 0),
                  0u)
            << lines[0];
    }
}

// A WAV that the disk cannot read whole: the copy lacks what could not be read, within the
// duration tolerance (its last chunk of 0.25 s) or past it (its first chunk). Each chunk is read
// with one call of its own size, which fails in a child process of the conversion.
TEST_F(ArchiveFile, AWavThatCouldNotBeReadWholeIsNeverReplacedByItsCopy) {
    const std::string bytes = test::PcmWavBytes(8000, 1, 7.25);  // chunks of 16000 bytes
    for (const uint32_t failingRead : {4000u, 16000u}) {
        const std::string wav = log.Put(folder, "3712310AA.WAV", bytes);
        const std::string said = folder + "/../said.txt";
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!test::FailCalls(SYS_pread64, 2, {failingRead}, EIO)) {
                ::_exit(100);
            }
            const ArchiveOutcome outcome = Convert("3712310AA.WAV");
            std::string text;
            for (const std::string& line : lines) {
                text += line + "\n";
            }
            test::WriteFile(said, text);
            ::_exit(static_cast<int>(outcome));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 100) {
            GTEST_SKIP() << "no seccomp filter can be set here";
        }
        EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(ArchiveOutcome::KeepDue)) << failingRead;
        EXPECT_TRUE(test::ReadFile(wav) == bytes) << failingRead;  // the WAV untouched
        EXPECT_EQ(test::Names(folder), (std::vector<std::string>{"3712310AA.WAV"}));
        EXPECT_EQ(test::ReadFile(said),
                  "Cannot read the audio file (will retry later) 3712310AA.WAV 57\n")
            << failingRead;
    }
}

}  // namespace
}  // namespace corvane
