// A pass over audio files it did not write whole: segments with damaged headers, archive copies
// cut short, and what a killed conversion left in a day folder.
#include <signal.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "common/clsAudioFormat.h"
#include "logengine/SegmentRecovery.h"
#include "logengine/clsCvLogAudio.h"
#include "platform/profile.h"
#include "purgel/ArchiveConversion.h"
#include "tests/purgel/processor.h"
#include "tests/support/scoped_app.h"
#include "tests/support/segmentwriter.h"

namespace corvane {
namespace {

using test::At;
using test::Exists;
using test::LogFolder;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

// The seconds of audio a reader decodes from the file, counting only what it can read.
double DecodedSeconds(const std::string& path) {
    SF_INFO info{};
    SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
    if (sf == nullptr) {
        return -1.0;
    }
    std::vector<short> frames(4096 * static_cast<size_t>(std::max(info.channels, 1)));
    sf_count_t total = 0;
    for (sf_count_t n; (n = sf_readf_short(sf, frames.data(), 4096)) > 0;) {
        total += n;
    }
    sf_close(sf);
    return static_cast<double>(total) / info.samplerate;
}

bool HasLine(const Strings& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class DamagedAudio : public test::Processor {
  protected:
    DamagedAudio() {
        clock.Set(test::kToday, At(10, 0));
        // The log records 16-bit PCM at 8 kHz mono and archives in its default format.
        const std::string settingsFile = log.path() + "/Corvane.ini";
        platform::WritePrivateProfileString("General", "Version", "3.0", settingsFile);
        record.BuildFormat(8000, 1, 1);
        record.SaveToFile(log.path() + "/Corvane0.fmt");
        WriteServerIni({log.path()});
    }

    // A segment of `seconds` as the log's writer records it.
    std::string RecordedSegment(double seconds) {
        test::TempDir scratch;
        const std::string path = scratch.file("3712201AA.WAV");
        const std::string pcm = test::PcmWavBytes(8000, 1, seconds).substr(44);
        clsCvLogAudio writer;
        const std::vector<uint8_t> format(record.Block().begin(),
                                          record.Block().begin() + platform::kWaveFormatHeaderSize);
        EXPECT_EQ(test::OpenWriter(writer, format, format, 1.0, path), 0);
        writer.WriteAudioData(std::span(reinterpret_cast<const uint8_t*>(pcm.data()), pcm.size()));
        EXPECT_EQ(writer.CloseAudioFile(), 0);
        return test::ReadFile(path);
    }

    std::vector<uint8_t> ArchiveFormat(frmProcessLogs& form) const {
        const std::span<const uint8_t> block = form.LogList().item(1)->AudioSettings(1).Block();
        return {block.begin(), block.end()};
    }

    // The whole archive copy of the WAV `source`, made in `scratch`: its path there.
    std::string WholeArchiveCopy(frmProcessLogs& form, const std::string& source,
                                 const test::TempDir& scratch) const {
        test::WriteFile(scratch.file("3712201AA.WAV"), source);
        ArchiveConversion whole(scratch.path(), "3712201AA.WAV", ArchiveFormat(form),
                                [](const std::string&) {});
        EXPECT_EQ(whole.Start(), ArchiveOutcome::Converting);
        while (!whole.Step(7)) {
        }
        EXPECT_EQ(whole.Finish(), ArchiveOutcome::Done);
        return scratch.file("3712201AA.WAV");
    }

    LogFolder log;
    clsAudioFormat record;
};

// A segment header whose four chunk sizes are zero.
std::string HeaderWithoutSizes(std::string header) {
    for (const size_t at : {size_t{4}, size_t{16}, header.size() - 16, header.size() - 4}) {
        header.replace(at, 4, std::string(4, '\0'));
    }
    return header;
}

TEST_F(DamagedAudio, ASegmentWhoseHeaderAloneIsDamagedIsKeptAndGoesWithItsHour) {
    const std::string segment = RecordedSegment(7.5);
    const size_t header = ShortestSegmentHeader();  // a PCM segment's header
    ASSERT_EQ(segment.substr(header - 8, 4), "data");
    std::string zeroed = segment;
    std::fill(zeroed.begin(), zeroed.begin() + static_cast<std::ptrdiff_t>(header), '\0');
    std::string sizes = segment;  // the log's header, but for its four chunk sizes
    for (const size_t at : {size_t{4}, size_t{16}, header - 16, header - 4}) {
        sizes.replace(at, 4, "\xF0\xFF\xFF\x7F");
    }
    std::string overwritten = segment;  // no RIFF form left, the rest of the header intact
    std::fill(overwritten.begin(), overwritten.begin() + 12, '\xA5');
    struct Case {
        const char* name;
        std::string bytes;
        const char* keptAs;  // nullptr: deleted as holding no audio
    };
    const Case cases[] = {
        {"3712201AA.WAV", zeroed, "3712201AA.kept1.WAV"},
        {"3712201AB.WAV", sizes, "3712201AB.kept1.WAV"},
        {"3712201AE.WAV", overwritten, "3712201AE.kept1.WAV"},
        {"3712201AC.WAV", "Station notes\r\n" + std::string(200, 'x'), nullptr},
        {"3712201AD.WAV", HeaderWithoutSizes(segment.substr(0, header)), nullptr},
    };
    log.WriteEventFile("3712201AA", "3712205AA", "3712401AA", "3712410AA", 4);
    for (const Case& c : cases) {
        log.Put(log.day(37122), c.name, c.bytes);
    }
    auto form = Start();
    RunPass(*form);
    const Strings lines = ServerLogLines(log);
    Strings left;
    for (const Case& c : cases) {
        if (c.keptAs != nullptr) {
            left.push_back(c.keptAs);
            EXPECT_TRUE(test::ReadFile(log.day(37122) + "/" + c.keptAs) == c.bytes) << c.name;
            EXPECT_TRUE(HasLine(lines, std::string("File format info corrupt.  Keeping ") + c.name +
                                           " as " + c.keptAs))
                << c.name;
        } else {
            EXPECT_TRUE(HasLine(lines, std::string("File format info corrupt.  Killing ") + c.name))
                << c.name;
        }
    }
    EXPECT_EQ(test::Names(log.day(37122)), left);
    EXPECT_EQ(log.EventValue("3712201AA", "Actiondates", "ArchiveAudioAt"), "-1");

    // A later pass while the hour is due again reports nothing more of it, and its delete date
    // takes the kept files with it.
    form.reset();
    log.WriteEventFile("3712201AA", "3712205AA", "3712401AA", "3712410AA", 4);
    clock.Set(test::kToday, At(11, 0));
    form = Start();
    RunPass(*form);
    const Strings later = ServerLogLines(log);
    EXPECT_EQ(std::count_if(later.begin(), later.end(),
                            [](const std::string& l) { return l.find("corrupt") != l.npos; }),
              0);
    EXPECT_EQ(test::Names(log.day(37122)), left);
    form.reset();
    clock.Set(test::kToday + 1, At(1, 0));
    form = Start();
    RunPass(*form);
    EXPECT_FALSE(Exists(log.day(37122)));
}

TEST_F(DamagedAudio, AnArchiveCopyCutShortIsMadeAgainFromItsSource) {
    const std::string source = test::PcmWavBytes(8000, 1, 7.5);
    log.WriteEventFile("3712201AA", "3712205AA", "3712410AA", "3712410AA", 1);
    const std::string wav = log.Put(log.day(37122), "3712201AA.WAV", source);
    auto form = Start();
    // A whole copy made elsewhere, then cut after 12,000 bytes: its header still claims it all.
    test::TempDir scratch;
    const std::string copy = test::ReadFile(WholeArchiveCopy(*form, source, scratch));
    ASSERT_GT(copy.size(), 12000u);
    log.Put(log.day(37122), "3712201AA.arc", copy.substr(0, 12000));

    RunPass(*form);
    EXPECT_NEAR(DecodedSeconds(wav), 7.5, 0.1);
    EXPECT_EQ(test::Names(log.day(37122)), Strings{"3712201AA.WAV"});
    EXPECT_TRUE(HasLine(ServerLogLines(log), "Archived audio file 3712201AA.WAV"));
    EXPECT_EQ(log.EventValue("3712201AA", "Actiondates", "ArchiveAudioAt"), "-1");
}

TEST_F(DamagedAudio, AnArchiveCopyThatIsALinkNeverTakesTheWavsPlace) {
    const std::string source = test::PcmWavBytes(8000, 1, 7.5);
    log.WriteEventFile("3712201AA", "3712205AA", "3712410AA", "3712410AA", 1);
    const std::string wav = log.Put(log.day(37122), "3712201AA.WAV", source);
    auto form = Start();
    // A link to a whole copy of the same audio elsewhere.
    test::TempDir scratch;
    const std::string elsewhere = WholeArchiveCopy(*form, source, scratch);
    const std::string copy = test::ReadFile(elsewhere);
    fs::create_symlink(elsewhere, log.day(37122) + "/3712201AA.arc");

    RunPass(*form);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(wav)));
    EXPECT_NEAR(DecodedSeconds(wav), 7.5, 0.1);
    EXPECT_EQ(test::Names(log.day(37122)), Strings{"3712201AA.WAV"});
    EXPECT_TRUE(test::ReadFile(elsewhere) == copy);  // what the link named is left alone
    EXPECT_TRUE(HasLine(ServerLogLines(log), "Archived audio file 3712201AA.WAV"));
}

// A child process converts `wav` in `folder` and is killed in the middle, as a kill -9 would end
// the log processor.
void ConvertAndKill(const std::string& folder, const std::string& wav,
                    const std::vector<uint8_t>& archiveFormat) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ArchiveConversion conversion(folder, wav, archiveFormat, [](const std::string&) {});
        if (conversion.Start() == ArchiveOutcome::Converting) {
            conversion.Step(3);
        }
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// The temporary files of the folder whose names begin with `prefix`.
Strings NamesStartingWith(const std::string& folder, const std::string& prefix) {
    Strings names;
    for (const std::string& name : test::Names(folder)) {
        if (name.rfind(prefix, 0) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

TEST_F(DamagedAudio, AKilledConversionsLeftoversGoWhileTheirSourceIsThere) {
    // The program's title as the log processor has it, for the names of its temporary files.
    const test::ScopedApp title{"Purgel"};
    const std::string day = log.day(37122);
    log.WriteEventFile("3712201AA", "3712205AA", "3712410AA", "3712410AA", 3);
    const std::string source = test::PcmWavBytes(8000, 1, 20.0);
    log.Put(day, "3712201AA.WAV", source);
    log.WriteEventFile("3712102AA", "3712205AA", "3712205AA", "3712410AA", 1);  // audio expired
    log.Put(log.day(37121), "3712102AA.WAV", source);
    auto form = Start();
    ConvertAndKill(day, "3712201AA.WAV", ArchiveFormat(*form));
    ConvertAndKill(log.day(37121), "3712102AA.WAV", ArchiveFormat(*form));
    const Strings leftovers = NamesStartingWith(day, "PUR");
    ASSERT_EQ(leftovers.size(), 2u);  // the partial copy and its note
    const std::string temp = leftovers[1];
    ASSERT_EQ(SegmentNoteText(day + "/" + temp), "3712201AA.arc");
    const std::string expiredTemp = NamesStartingWith(log.day(37121), "PUR").at(1);

    // Files that are not plainly such leftovers stay: the server's own, one whose note names a
    // copy whose WAV is gone, one whose note names nothing of the hour, one without a note.
    const auto keep = [&](const std::string& name, const std::string& note) {
        log.Put(day, name + ".WAV", "partial audio");
        if (!note.empty()) {
            log.Put(day, name + ".SEG", note + "\r\n");
        }
    };
    keep("COR0A0B", "3712201AB.WAV");
    keep("PUR0C0D", "3712201AC.arc");
    keep("PUR0E0F", "3712201AA.WAV");  // a segment, not a copy
    keep("PUR1A1B", "");
    const Strings stays = {"COR0A0B.SEG", "COR0A0B.WAV", "PUR0C0D.SEG", "PUR0C0D.WAV",
                           "PUR0E0F.SEG", "PUR0E0F.WAV", "PUR1A1B.WAV"};

    // A note whose file had already taken the copy's name when the conversion was killed.
    log.Put(day, "PUR2A2B.SEG", "3712201AA.arc\r\n");

    RunPass(*form);
    const Strings lines = ServerLogLines(log);
    EXPECT_TRUE(HasLine(lines, "Deleted unfinished archive copy " + temp + " of 3712201AA.WAV"));
    EXPECT_TRUE(HasLine(lines, "Deleted unfinished archive copy PUR2A2B.SEG of 3712201AA.WAV"));
    EXPECT_TRUE(
        HasLine(lines, "Deleted unfinished archive copy " + expiredTemp + " of 3712102AA.WAV"));
    EXPECT_TRUE(HasLine(lines, "Archived audio file 3712201AA.WAV"));
    Strings expected = stays;
    expected.push_back("3712201AA.WAV");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::Names(day), expected);
    EXPECT_NEAR(DecodedSeconds(day + "/3712201AA.WAV"), 20.0, 0.1);
    for (const std::string& name : stays) {
        EXPECT_FALSE(test::ReadFile(day + "/" + name).empty()) << name;
    }
    EXPECT_FALSE(Exists(log.day(37121)));  // the expired hour's day folder went with it
}

}  // namespace
}  // namespace corvane
