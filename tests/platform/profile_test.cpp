// Tests of the private-profile (ini) service: reads, in-place writes, sections, deletes, errors,
// file placement and two processes writing the same file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/vberr.h"
#include "tests/support/testsupport.h"

namespace corvane::platform {
namespace {

using Lines = std::vector<std::string>;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Mixed line ends, comments, blanks around names and values, duplicates, a key-less line and
// Windows-1252 bytes, as hand-edited and older files hold them.
const char* const kFixture =
    "; written by hand\r\n"
    "stray=before any section\r\n"
    "[General]\r\n"
    "LogCount=2\r\n"
    "  Name  =  Studio \xC9 one  \n"
    "; a comment=not a key\r\n"
    "\r\n"
    "name=second wins nothing\r\n"
    "Flag\r\n"
    "Empty=\r\n"
    "Tabbed\t=\tvalue\t\r\n"
    "[ log1 ]\n"
    "LogPath=/srv/a\n"
    "[General]\r\n"
    "LogCount=99\r\n"
    "Other=only in the second copy\r\n"
    "[\xDC"
    "ber]\r\n"
    "K=umlaut section\r\n";

// Each test starts with its own temporary folder and a fresh copy of kFixture in it. Tests that
// need simpler text overwrite the file first, so no test depends on what another one wrote.
class Profile : public ::testing::Test {
  protected:
    TempDir dir;
    // Members are initialised in the order they are declared, so dir must stay above ini, whose
    // initialiser calls it.
    std::string ini = dir.file("test.ini");
    void SetUp() override { WriteFile(ini, kFixture); }
};

// The table reads from the untouched fixture. Duplicates are settled by position: LogCount gives 2
// from the first [General] and not 99 from the second, and "Name" wins over the later "name".
TEST_F(Profile, ReadsKeysAsTheSettingsFilesNeed) {
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        std::string expected;
    };
    const Case cases[] = {
        {"General", "LogCount", "0", "2"},             // first section wins
        {"GENERAL", "name", "", "Studio \xC9 one"},    // case, blanks trimmed, 8-bit kept
        {"general", "Empty", "dflt", ""},              // present but empty: not the default
        {"General", "Tabbed", "", "value"},            // tabs trimmed too
        {"General", "Other", "none", "none"},          // only in the later duplicate
        {"General", "; a comment", "none", "none"},    // comments are not keys
        {"General", "Flag", "none", "none"},           // a line without "=" is not a key
        {"General", "Missing", "Line 1  ", "Line 1"},  // default loses trailing spaces
        {"log1", "logpath", "", "/srv/a"},             // header blanks trimmed
        {"\xFC"
         "BER",
         "k", "", "umlaut section"},  // Windows-1252 case folding
        {"NoSection", "LogCount", "x", "x"},
        {"", "stray", "x", "x"},  // lines before any section are not read
    };
    // The section and key are added to the message because the expected text alone would not tell
    // which row failed.
    for (const Case& c : cases) {
        EXPECT_EQ(GetPrivateProfileString(c.section, c.key, c.def, ini), c.expected)
            << c.section << "/" << c.key;
    }
    // A file that does not exist reads like a missing key: the caller gets the default and no
    // error.
    EXPECT_EQ(GetPrivateProfileString("General", "LogCount", "7", dir.file("missing.ini")), "7");
}

TEST_F(Profile, StringReadIsCutToTheBuffer) {
    // The size counts the closing NUL, as a C buffer would: 4 leaves room for the three characters
    // "Stu", and 0 and 1 leave room for none. The full value has 12 characters, so 14 does not cut
    // it.
    const std::pair<size_t, std::string> cases[] = {
        {0, ""}, {1, ""}, {4, "Stu"}, {14, "Studio \xC9 one"}, {255, "Studio \xC9 one"}};
    for (const auto& [size, expected] : cases) {
        EXPECT_EQ(GetPrivateProfileString("General", "Name", "", ini, size), expected) << size;
    }
    // The default goes through the same cut as a stored value: "default" in a buffer of 4 comes
    // back as "def".
    EXPECT_EQ(GetPrivateProfileString("General", "Missing", "default", ini, 4), "def");
}

// Reading stops at the first character that cannot belong to a whole number, so "12abc" gives 12
// and "3.9" gives 3. Numbers beyond 32 bits are held at the nearest limit instead of wrapping
// round.
TEST_F(Profile, IntegerReadTakesTheLeadingNumber) {
    WriteFile(ini,
              "[N]\r\nplain=42\r\nneg= -7 \r\nplus=+5\r\ntrail=12abc\r\nword=abc\r\nempty=\r\n"
              "big=99999999999\r\nsmall=-99999999999\r\nfrac=3.9\r\n");
    // Text without a number and no text at all differ: "word" exists and gives 0, while "empty"
    // gives the default 1234, just like the key that is missing.
    const std::pair<const char*, int32_t> cases[] = {
        {"plain", 42}, {"neg", -7},         {"plus", 5},       {"trail", 12},
        {"word", 0},   {"empty", 1234},     {"missing", 1234}, {"big", INT32_MAX},
        {"frac", 3},   {"small", INT32_MIN}};
    // The section is asked for as "n" though the file says [N], so each row also relies on names
    // being matched without regard to case.
    for (const auto& [key, expected] : cases) {
        EXPECT_EQ(GetPrivateProfileInt("n", key, 1234, ini), expected) << key;
    }
    EXPECT_EQ(GetPrivateProfileInt("N", "plain", 5, dir.file("missing.ini")), 5);
}

// Unlike the read of a single key, this one returns the key-less line "Flag" and both spellings of
// Name. Comments and blank lines are dropped, blanks around "=" are removed, and the second
// [General] is not merged in, so LogCount=99 is absent.
TEST_F(Profile, SectionReadGivesTrimmedLinesWithDuplicates) {
    EXPECT_EQ(GetPrivateProfileSection("general", ini),
              (Lines{"LogCount=2", "Name=Studio \xC9 one", "name=second wins nothing", "Flag",
                     "Empty=", "Tabbed=value"}));
    EXPECT_TRUE(GetPrivateProfileSection("Nothing", ini).empty());
    // A section with nothing but a blank line and a comment must give an empty list and must not
    // run on into [Next].
    WriteFile(ini, "[Empty]\r\n\r\n; only a comment\r\n[Next]\r\na=1\r\n");
    EXPECT_TRUE(GetPrivateProfileSection("Empty", ini).empty());
    EXPECT_TRUE(GetPrivateProfileSection("General", dir.file("missing.ini")).empty());
}

TEST_F(Profile, SectionReadIsCutAsAWindowsBufferOfThatSize) {
    WriteFile(ini, "[S]\r\nab=1\r\ncd=2\r\n");  // block "ab=1\0cd=2\0\0": 11 characters
    // Two characters of the size go to the closing NULs and the rest holds the block. Size 10
    // keeps 8 characters, "ab=1", a NUL and "cd=", so the last entry is cut. Size 7 keeps 5, which
    // ends just behind the first entry's NUL, and size 2 keeps nothing.
    const std::pair<size_t, Lines> cases[] = {{11, {"ab=1", "cd=2"}}, {10, {"ab=1", "cd="}},
                                              {7, {"ab=1"}},          {6, {"ab=1"}},
                                              {5, {"ab="}},           {2, {}}};
    for (const auto& [size, expected] : cases) {
        EXPECT_EQ(GetPrivateProfileSection("S", ini, size), expected) << size;
    }
}

TEST_F(Profile, WritingAKeyCreatesTheFileWithCrLf) {
    // This name is not the fixture's file, so the first write has to create it.
    const std::string fresh = dir.file("fresh.ini");
    ASSERT_TRUE(WritePrivateProfileString("General", "Version", "3.0", fresh));
    ASSERT_TRUE(WritePrivateProfileString("Actiondates", "ArchiveAudioAt", "-1", fresh));
    ASSERT_TRUE(WritePrivateProfileString("Actiondates", "DeleteAudioAt", "3652705AA", fresh));
    // The section is no longer the last one in the file. The new key must land behind Version and
    // ahead of the blank line that parts the two sections, not at the end of the file.
    ASSERT_TRUE(WritePrivateProfileString("General", "Name", "x", fresh));
    EXPECT_EQ(ReadFile(fresh),
              "[General]\r\nVersion=3.0\r\nName=x\r\n\r\n"
              "[Actiondates]\r\nArchiveAudioAt=-1\r\nDeleteAudioAt=3652705AA\r\n");
}

TEST_F(Profile, WritingReplacesInPlaceAndKeepsEveryOtherLine) {
    // The input has LF line ends only. The expected text has CRLF throughout, because a write that
    // changes something puts out the whole file with one kind of line end.
    WriteFile(ini,
              "; top comment\n[General]\nlogcount = 1\n; keep me\nName=a\n\n[Log1]\nLogPath=/x\n");
    // The value changes but the name keeps the spelling of the file: "logcount = 1" becomes
    // "logcount=2", without the blanks around "=".
    ASSERT_TRUE(WritePrivateProfileString("GENERAL", "LogCount", "2", ini));
    // A key that is not there yet goes behind the last key of its section, before the blank line
    // that follows it.
    ASSERT_TRUE(WritePrivateProfileString("general", "Added", "new \xE9", ini));
    ASSERT_TRUE(WritePrivateProfileString("Log1", "Enabled", "1", ini));
    EXPECT_EQ(
        ReadFile(ini),
        "; top comment\r\n[General]\r\nlogcount=2\r\n; keep me\r\nName=a\r\nAdded=new \xE9\r\n"
        "\r\n[Log1]\r\nLogPath=/x\r\nEnabled=1\r\n");
    EXPECT_EQ(GetPrivateProfileString("General", "Added", "", ini), "new \xE9");
}

TEST_F(Profile, WritingTheFirstOfDuplicatesLeavesTheRest) {
    WriteFile(ini, "[S]\r\nk=1\r\nK=2\r\n");
    // A write picks the same line as a read does, the first match. If it changed the later K
    // instead, the next read would still return the old value.
    ASSERT_TRUE(WritePrivateProfileString("s", "k", "3", ini));
    EXPECT_EQ(ReadFile(ini), "[S]\r\nk=3\r\nK=2\r\n");
}

TEST_F(Profile, WholeSectionReplaceAddAndEmpty) {
    WriteFile(
        ini,
        "[A]\r\nx=1\r\n; old comment\r\ny=2\r\n\r\n[Log1]\r\nLogPath=/p\r\n\r\n[B]\r\nz=3\r\n");
    // The length 27 is needed because the text holds NULs: 11 characters and a NUL, 13 characters
    // and a NUL, then the closing NUL. Without it the string would end after "autostart=1".
    ASSERT_TRUE(WritePrivateProfileSection(
        "log1", SplitProfileBlock(std::string("autostart=1\0ChannelMode=2\0\0", 27)), ini));
    // An empty list takes out the section's lines, its comment included, but leaves the header [A]
    // and the blank line before the next section.
    ASSERT_TRUE(WritePrivateProfileSection("A", {}, ini));
    // An empty entry in the list is skipped and "j=w" behind it is still written. That differs
    // from SplitProfileBlock, where an empty entry ends the block.
    ASSERT_TRUE(WritePrivateProfileSection("New", {"k=v", "", "j=w"}, ini));
    EXPECT_EQ(ReadFile(ini),
              "[A]\r\n\r\n[Log1]\r\nautostart=1\r\nChannelMode=2\r\n\r\n[B]\r\nz=3\r\n\r\n"
              "[New]\r\nk=v\r\nj=w\r\n");
    EXPECT_EQ(GetPrivateProfileSection("LOG1", ini), (Lines{"autostart=1", "ChannelMode=2"}));
    // The header [A] is still in the file, yet a read cannot tell an empty section from a missing
    // one: both give an empty list.
    EXPECT_TRUE(GetPrivateProfileSection("A", ini).empty());
}

TEST(ProfileBlock, SplitAndJoinFollowTheNulForm) {
    // Each entry is closed by a NUL and the block by one more, so two entries of three characters
    // make 4 + 4 + 1 = 9.
    EXPECT_EQ(JoinProfileBlock({"a=1", "b=2"}), std::string("a=1\0b=2\0\0", 9));
    // With no entries just the closing NUL of the block is left, not an empty string.
    EXPECT_EQ(JoinProfileBlock({}), std::string("\0", 1));
    // The lengths are given so that NULs inside the literals count. A leading NUL is an empty
    // entry at the very start, so "a=1" behind it is not reached.
    const std::pair<std::string, Lines> cases[] = {
        {std::string("a=1\0b=2\0\0", 9), {"a=1", "b=2"}},
        {std::string("a=1\0\0c=3\0\0", 10), {"a=1"}},  // an empty entry ends the block
        {std::string("a=1\0b=2", 7), {"a=1", "b=2"}},  // no final NULs
        {std::string("\0a=1", 4), {}},
        {"", {}}};
    for (const auto& [block, expected] : cases) {
        EXPECT_EQ(SplitProfileBlock(block), expected);
    }
}

TEST_F(Profile, DeletesRemoveEveryCopyAndLeaveTheRest) {
    WriteFile(
        ini, "[A]\r\nk=1\r\nkeep=2\r\nK = 3\r\n\r\n[B]\r\nb=1\r\n\r\n[a]\r\nx=9\r\n[C]\r\nc=1\r\n");
    // Deleting goes further than writing: both "k=1" and "K = 3" are removed, where a write would
    // touch the first alone. Otherwise the second line would come to light and the key would seem
    // to have survived.
    ASSERT_TRUE(DeletePrivateProfileKey("a", "k", ini));
    EXPECT_EQ(GetPrivateProfileSection("A", ini), (Lines{"keep=2"}));
    // Both [A] and the later [a] must go. If the second stayed, the read of "x" below would find 9
    // instead of the default.
    ASSERT_TRUE(DeletePrivateProfileSection("A", ini));
    EXPECT_EQ(ReadFile(ini), "[B]\r\nb=1\r\n\r\n[C]\r\nc=1\r\n");
    EXPECT_EQ(GetPrivateProfileString("A", "x", "gone", ini), "gone");
}

TEST_F(Profile, DeletingWhatIsMissingChangesNothing) {
    // The fixture mixes LF and CRLF on purpose: a needless rewrite would turn the LF lines into
    // CRLF and show up in the comparison.
    const std::string before = ReadFile(ini);  // LF lines stay LF: the file is not rewritten
    // True means that the key is gone afterwards, not that something was removed, so callers need
    // not look for it first.
    EXPECT_TRUE(DeletePrivateProfileKey("General", "NoSuchKey", ini));
    EXPECT_TRUE(DeletePrivateProfileKey("NoSection", "k", ini));
    EXPECT_TRUE(DeletePrivateProfileSection("NoSection", ini));
    EXPECT_EQ(ReadFile(ini), before);
    const std::string missing = dir.file("missing.ini");
    // The same holds for a file that does not exist, and the delete must not create it as a side
    // effect.
    EXPECT_TRUE(DeletePrivateProfileSection("A", missing));
    EXPECT_TRUE(DeletePrivateProfileKey("A", "k", missing));
    EXPECT_FALSE(test::FileExists(missing));
}

TEST_F(Profile, TextsAFileLineCannotHoldRaiseAndChangeNothing) {
    const std::string before = ReadFile(ini);
    // True only for a VBError with the expected number whose description does not repeat the
    // value, since values can be private. A call that returns normally gives false, and any other
    // exception leaves the lambda and fails the test.
    auto raises5 = [](auto&& call) {
        try {
            call();
        } catch (const VBError& e) {
            return e.Number == vberr::InvalidProcedureCall &&
                   e.Description.find("secret") == std::string::npos;
        }
        return false;
    };
    // Written as it stands, this value would end its line and start a section of its own.
    EXPECT_TRUE(raises5([&] { WritePrivateProfileString("S", "k", "secret\r\n[Evil]", ini); }));
    EXPECT_TRUE(raises5([&] { WritePrivateProfileString("S", "k", "secret\nx", ini); }));
    // The length 7 keeps the NUL inside the value; without it the string would be the harmless
    // "se".
    EXPECT_TRUE(
        raises5([&] { WritePrivateProfileString("S", "k", std::string("se\0cret", 7), ini); }));
    // A name with "=" in it could not be told from the start of its value when the line is read
    // back.
    EXPECT_TRUE(raises5([&] { WritePrivateProfileString("S", "a=b", "v", ini); }));
    // Blanks around names are trimmed on reading, so a name of blanks would be no name at all.
    EXPECT_TRUE(raises5([&] { WritePrivateProfileString("S", "  ", "v", ini); }));
    // A line that starts with "[" reads as a section header, so a key may not begin with it. In
    // the same way a "]" would end a section name early.
    EXPECT_TRUE(raises5([&] { WritePrivateProfileString("S", "[k", "v", ini); }));
    EXPECT_TRUE(raises5([&] { WritePrivateProfileString("S]x", "k", "v", ini); }));
    EXPECT_TRUE(raises5([&] { WritePrivateProfileString("", "k", "v", ini); }));
    // One bad entry refuses the whole list. The good "a=1" ahead of it is not written either,
    // which the comparison at the end proves.
    EXPECT_TRUE(raises5([&] { WritePrivateProfileSection("S", {"a=1", "[Evil]"}, ini); }));
    EXPECT_TRUE(raises5([&] { WritePrivateProfileSection("S", {"a=secret\r\nb=2"}, ini); }));
    // An empty file name is an error even for a read; it is not treated as a missing file that
    // yields the default.
    EXPECT_TRUE(raises5([&] { GetPrivateProfileString("S", "k", "", ""); }));
    EXPECT_EQ(ReadFile(ini), before);
}

TEST_F(Profile, ABareNameLiesInTheSettingsFolder) {
    // Bare names are looked up in the settings folder, so the test points that folder at one of
    // its own before the first write.
    test::ScopedSettingsFolder settings;
    ASSERT_TRUE(WritePrivateProfileString("General", "ClientError", "1", "halvard.ini"));
    EXPECT_EQ(ProfilePath("halvard.ini"), settings.file("halvard.ini"));
    EXPECT_EQ(ReadFile(settings.file("halvard.ini")), "[General]\r\nClientError=1\r\n");
    EXPECT_EQ(GetPrivateProfileInt("general", "clienterror", 0, "halvard.ini"), 1);
    // A name that already has a folder in it is used unchanged.
    EXPECT_EQ(ProfilePath("/srv/log/Corvane.ini"), "/srv/log/Corvane.ini");
}

TEST_F(Profile, RewriteKeepsModeAndFollowsALink) {
    ::chmod(ini.c_str(), 0600);
    const std::string link = dir.file("link.ini");
    std::filesystem::create_symlink(ini, link);
    // The write goes through the link. Replacing the file at the link's own path would turn the
    // link into a plain file and leave the real one with its old value.
    ASSERT_TRUE(WritePrivateProfileString("General", "LogCount", "5", link));
    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    // The mask drops the file type bits, which st_mode also holds, and keeps the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(GetPrivateProfileInt("General", "LogCount", 0, ini), 5);
    // Only the file and the folder's lock file remain: no temporary file is left behind.
    size_t names = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++names;
    }
    // The three names are test.ini, link.ini and the lock file.
    EXPECT_EQ(names, 3u);
}

TEST_F(Profile, ARefusedLinkIsNeitherWrittenThroughNorReplaced) {
    const std::string before = ReadFile(ini);
    const std::string link = dir.file("link.ini");
    std::filesystem::create_symlink(ini, link);
    // Cleared first, so that the ELOOP checked below can only come from this write.
    errno = 0;
    EXPECT_FALSE(WritePrivateProfileString("General", "Active", "0", link, LinkRule::Refuse));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(ini), before);
    // A file that is no link is written as ever.
    EXPECT_TRUE(WritePrivateProfileString("General", "Active", "0", ini, LinkRule::Refuse));
    // The default is 1, so the 0 can only have come from the file.
    EXPECT_EQ(GetPrivateProfileInt("General", "Active", 1, ini), 0);
}

TEST_F(Profile, AFailedWriteReportsFalseAndKeepsTheFile) {
    // The folder of the file must already exist: the write fails and does not create it.
    EXPECT_FALSE(WritePrivateProfileString("G", "k", "v", dir.file("no-folder/x.ini")));
    EXPECT_FALSE(test::FileExists(dir.file("no-folder")));
    // A folder stands where the file should be. The write has to give up when it cannot read the
    // old content, not put a new file in its place.
    const std::string folderAsFile = dir.file("sub");
    std::filesystem::create_directory(folderAsFile);
    EXPECT_FALSE(WritePrivateProfileString("G", "k", "v", folderAsFile));  // cannot be read
    EXPECT_TRUE(std::filesystem::is_directory(folderAsFile));
}

// Writers run in child processes; they may only use what is safe after fork and must _exit.
pid_t RunChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Stays 1 if the body throws, which differs from the codes 2 and 3 the bodies return. The
        // exception must not leave this block, or the child would go on running the parent's
        // tests.
        int rc = 1;
        try {
            rc = body();
        } catch (...) {
        }
        ::_exit(rc);
    }
    return pid;
}

int ExitCode(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code; 100 stands for that and cannot be mistaken for 0
    // to 3.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST_F(Profile, TwoProcessesWritingTheSameFileLoseNoWrite) {
    constexpr int kKeys = 120;
    WriteFile(ini, "[Shared]\r\n");
    // The returned closure copies the prefix, the section name and the path, because it runs after
    // this call has returned and its arguments are gone.
    auto writer = [file = ini](const std::string& prefix, const std::string& ownSection) {
        return [=] {
            for (int i = 0; i < kKeys; ++i) {
                const std::string key = prefix + std::to_string(i);
                // Each round adds one key to the shared section and replaces a count in the
                // writer's own, so additions and in-place changes from both processes meet in one
                // file.
                if (!WritePrivateProfileString("Shared", key, "v" + std::to_string(i), file) ||
                    !WritePrivateProfileString(ownSection, "Count", std::to_string(i + 1), file)) {
                    return 2;
                }
            }
            return 0;
        };
    };
    // The reader checks that every read sees a whole file: the shared section never shrinks.
    auto reader = [&] {
        size_t seen = 0;
        for (;;) {
            const size_t now = GetPrivateProfileSection("Shared", ini).size();
            // Keys are only added, so a smaller count means that the reader saw a file that was
            // half written or had lost a line.
            if (now < seen) {
                return 3;
            }
            seen = now;
            // The reader ends once all 240 keys are there, which is why it must be stopped by hand
            // if a writer fails.
            if (now == 2 * kKeys) {
                return 0;
            }
        }
    };
    const pid_t a = RunChild(writer("A", "WriterA"));
    const pid_t b = RunChild(writer("B", "WriterB"));
    const pid_t r = RunChild(reader);
    // The writers are waited for first: their result decides whether the reader can still finish
    // by itself.
    const int writerA = ExitCode(a);
    const int writerB = ExitCode(b);
    if (writerA != 0 || writerB != 0) {
        ::kill(r, SIGKILL);  // the reader would wait for keys that never come
    }
    EXPECT_EQ(writerA, 0);
    EXPECT_EQ(writerB, 0);
    EXPECT_EQ(ExitCode(r), 0);

    // If both writers changed the same old text and each stored its own result, the later one
    // would drop the other's key and the total would fall short of 240.
    EXPECT_EQ(GetPrivateProfileSection("Shared", ini).size(), 2u * kKeys);
    for (int i = 0; i < kKeys; ++i) {
        EXPECT_EQ(GetPrivateProfileString("Shared", "A" + std::to_string(i), "", ini),
                  "v" + std::to_string(i));
        EXPECT_EQ(GetPrivateProfileString("Shared", "B" + std::to_string(i), "", ini),
                  "v" + std::to_string(i));
    }
    // The last round has i = 119 and stores i + 1, so the count ends at 120.
    EXPECT_EQ(GetPrivateProfileInt("WriterA", "Count", 0, ini), kKeys);
    EXPECT_EQ(GetPrivateProfileInt("WriterB", "Count", 0, ini), kKeys);
}

}  // namespace
}  // namespace corvane::platform
