// The input stream: property checks and events, the [Log<n>] section read and saved by groups,
// defaults, renumbering, Copy and Merge.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "common/TextHelpers.h"
#include "logengine/clsStream.h"
#include "logtest.h"
#include "platform/folders.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"
#include "tests/support/raised.h"
#include "tests/support/scoped_env.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

class StreamEvents : public clsStreamEvents {
  public:
    // Kept in the order raised. Tests compare the whole list, so an extra, missing or reordered
    // event fails them.
    std::vector<std::string> seen;
    void SoundCardChange(int16_t devNum) override {
        seen.push_back("SoundCardChange " + std::to_string(devNum));
    }
    void StreamEnabled(bool b) override {
        seen.push_back(std::string("StreamEnabled ") + (b ? "1" : "0"));
    }
    void AutostartChange(bool b) override {
        seen.push_back(std::string("AutostartChange ") + (b ? "1" : "0"));
    }
    void LogPathChange(const std::string& p) override { seen.push_back("LogPathChange " + p); }
    void ChannelModeChange(int16_t m) override {
        seen.push_back("ChannelModeChange " + std::to_string(m));
    }
};

// Member order matters: the stream is declared last, so the settings folder and host exist before
// it is built, and the recorder it points to is destroyed after it.
class StreamTest : public ::testing::Test {
  protected:
    test::ScopedSettingsFolder settings;
    test::RecordingLogHost host;
    StreamEvents events;
    clsStream stream;

    // Attached only after construction, so nothing the constructor might raise lands in the
    // record.
    void SetUp() override { stream.SetEvents(&events); }

    // The body brings its own line ends; an empty body leaves a bare section header.
    void WriteSection(int n, const std::string& body) {
        test::WriteFile(settings.file("halvard.ini"), "[Log" + std::to_string(n) + "]\r\n" + body);
    }
};

TEST_F(StreamTest, ReadsASectionOverTheDefaults) {
    // Values that differ from both the defaults and the file, so a value surviving the read would
    // show.
    stream.setInputLevel(10);
    stream.setBackColour(12345);
    // Mixed key case, blanks around a value, an unknown key and a line without an equals sign must
    // all be tolerated. The input level of 150 is brought down to 100 rather than refused.
    WriteSection(1,
                 "Autostart=1\r\nENABLED=0\r\nChannelMode=1\r\ninputlevel=150\r\n"
                 "logpath=  /srv/logs/one  \r\nUnknownKey=5\r\nno equals sign\r\n");
    ASSERT_TRUE(stream.ReadFromFile(1));
    EXPECT_TRUE(stream.AutoStart());
    EXPECT_FALSE(stream.Enabled());
    EXPECT_EQ(stream.ChannelMode(), 1);
    EXPECT_EQ(stream.InputLevel(), 100);
    EXPECT_EQ(stream.logPath(), "/srv/logs/one");
    // Keys missing from the section take the defaults, not the values held before.
    EXPECT_EQ(stream.BackColour(), static_cast<int32_t>(0x8000000Fu));
    EXPECT_EQ(stream.SoundCardDevNum(), 0);
    // The default folder carries number 0 although section 1 was read.
    EXPECT_EQ(stream.DirLogPath, "\\\\" + GetLocalComputerName() + "\\Corvane\\Logger0");
    // Every value went through its property, so the owner heard each one.
    EXPECT_EQ(events.seen,
              (std::vector<std::string>{"StreamEnabled 0", "AutostartChange 1", "StreamEnabled 0",
                                        "ChannelModeChange 1", "LogPathChange /srv/logs/one"}));
}

TEST_F(StreamTest, NumericValuesAreTheirLeadingNumbers) {
    struct Case {
        std::string value;
        bool flag;
    };
    // A flag is on only when its leading number equals 1, so "1 (on)" is true while 2 and -1 are
    // false. "TRUE" reads as zero rather than as absent: Autostart would otherwise fall back to
    // its default, which is on.
    for (const Case& c : {Case{"1", true}, Case{"TRUE", false}, Case{"1.0", true},
                          Case{"-1", false}, Case{"2", false}, Case{"1 (on)", true}}) {
        WriteSection(2, "Autostart=" + c.value + "\r\nEnabled=" + c.value + "\r\n");
        ASSERT_TRUE(stream.ReadFromFile(2));
        EXPECT_EQ(stream.AutoStart(), c.flag) << c.value;
        EXPECT_EQ(stream.Enabled(), c.flag) << c.value;
    }
    // 42.5 and 1.5 both go to the even neighbour, 42 and 2; plain rounding up would give 43 for
    // the first.
    WriteSection(2, "inputlevel=42.5\r\nSoundCardDevNum=1.5\r\nVULeftColour=&HFF00\r\n");
    ASSERT_TRUE(stream.ReadFromFile(2));
    EXPECT_EQ(stream.InputLevel(), 42);  // halves to even
    EXPECT_EQ(stream.SoundCardDevNum(), 2);
    EXPECT_EQ(stream.VULeftColour(), 0xFF00);
}

// Keys that differ only in case are the same key, so the second line overrides the first.
TEST_F(StreamTest, ALaterDuplicateKeyWins) {
    WriteSection(1, "inputlevel=20\r\nINPUTLEVEL=30\r\n");
    ASSERT_TRUE(stream.ReadFromFile(1));
    EXPECT_EQ(stream.InputLevel(), 30);
}

// A value that gives no number its key can use counts as absent for that key alone: the keys
// around it are read, and the key is noted once for the log's server log.
TEST_F(StreamTest, AValueThatDoesNotFitCountsAsAbsentAndIsNoted) {
    // The entry takes the place of the good line for its key, and the key is spelled as the note
    // must repeat it, which is as the file has it. The other fields are what the stream must hold
    // afterwards.
    struct Case {
        std::string entry;
        std::string key;
        int16_t mode, level;
        int32_t backColour;
    };
    const int32_t buttonFace = static_cast<int32_t>(0x8000000Fu);
    // A refused key falls back to its default: mode 2, level 50 or the button colour, while its
    // neighbours keep 1, 70 and 12345. ChannelMode=3 is a proper number outside the allowed modes,
    // whereas 3000000000 exceeds the 32-bit maximum of 2147483647; both are noted in the same
    // words.
    const Case cases[] = {
        {"ChannelMode=3", "ChannelMode", 2, 70, 12345},
        {"ChannelMode=-1", "ChannelMode", 2, 70, 12345},
        {"channelmode=99999", "channelmode", 2, 70, 12345},
        {"inputlevel=1E10", "inputlevel", 1, 50, 12345},
        {"BackColour=3000000000", "BackColour", 1, 70, buttonFace},
        {"SoundCardDevNum=-1E300", "SoundCardDevNum", 1, 70, 12345},
    };
    for (const Case& c : cases) {
        const std::string name = c.entry.substr(0, c.entry.find('='));
        std::string body;
        // LogPath stands last to prove that reading goes on past the bad entry. Names are compared
        // without case so that "channelmode" replaces the ChannelMode line; otherwise the good
        // line would stay and the bad one never be written.
        for (const std::string line : {"inputlevel=70", "ChannelMode=1", "BackColour=12345",
                                       "SoundCardDevNum=1", "LogPath=/srv/logs/three"}) {
            body += (EqualsNoCase(line.substr(0, line.find('=')), name) ? c.entry : line) + "\r\n";
        }
        WriteSection(3, body);
        ASSERT_TRUE(stream.ReadFromFile(3)) << c.entry;
        EXPECT_EQ(stream.ChannelMode(), c.mode) << c.entry;
        EXPECT_EQ(stream.InputLevel(), c.level) << c.entry;
        EXPECT_EQ(stream.BackColour(), c.backColour) << c.entry;
        EXPECT_EQ(stream.logPath(), "/srv/logs/three") << c.entry;  // the last key
        EXPECT_EQ(stream.TakePassedOver().Lines(),
                  (std::vector<std::string>{"Passed over the value of [Log3] " + c.key + " in " +
                                            settings.file("halvard.ini") +
                                            ": it is not a number the log can use"}))
            << c.entry;
        EXPECT_TRUE(stream.TakePassedOver().empty()) << c.entry;  // taken once
    }
}

// The false result also means that the defaults were not loaded: the path and level set beforehand
// survive, and no event is raised.
TEST_F(StreamTest, AMissingOrEmptySectionChangesNothing) {
    stream.setlogPath("/chosen");
    stream.setInputLevel(11);
    // Setting the path above raised an event, which must not count against the reads below.
    events.seen.clear();
    EXPECT_FALSE(stream.ReadFromFile(7));
    // A header with no keys under it is treated like a section that does not exist.
    WriteSection(7, "");
    EXPECT_FALSE(stream.ReadFromFile(7));
    EXPECT_EQ(stream.logPath(), "/chosen");
    EXPECT_EQ(stream.InputLevel(), 11);
    EXPECT_TRUE(events.seen.empty());
}

// The two properties treat bad input differently: a wrong channel mode raises an error, while an
// input level is pulled into 0 to 100.
TEST_F(StreamTest, ChannelModeAndInputLevelChecks) {
    for (int16_t bad : {-1, 3, 100}) {
        EXPECT_EQ(test::ErrorNumberOf([&] { stream.setChannelMode(bad); }),
                  static_cast<int32_t>(0x80040001u));
    }
    // The refused writes left the default mode and raised no event. An accepted write raises its
    // event even when the value stays the same.
    EXPECT_EQ(stream.ChannelMode(), 2);
    EXPECT_TRUE(events.seen.empty());
    stream.setChannelMode(0);
    stream.setChannelMode(0);
    EXPECT_EQ(events.seen,
              (std::vector<std::string>{"ChannelModeChange 0", "ChannelModeChange 0"}));
    stream.setInputLevel(-5);
    EXPECT_EQ(stream.InputLevel(), 0);
    stream.setInputLevel(101);
    EXPECT_EQ(stream.InputLevel(), 100);
}

// Accepted numbers run from -1 to the count of devices present, here 2. Others are ignored without
// an error or an event.
TEST_F(StreamTest, SoundCardNumberAgainstTheDevicesPresent) {
    host.devicesPresent = 2;
    stream.setSoundCardDevNum(3);
    stream.setSoundCardDevNum(-2);
    EXPECT_EQ(stream.SoundCardDevNum(), 0);
    EXPECT_TRUE(events.seen.empty());
    // A positive device number raises its event only when it changes, so the second write is
    // silent.
    stream.setSoundCardDevNum(2);
    stream.setSoundCardDevNum(2);
    EXPECT_EQ(events.seen, (std::vector<std::string>{"SoundCardChange 2"}));
    // 0 and -1 raise the event again on every write.
    events.seen.clear();
    stream.setSoundCardDevNum(0);
    stream.setSoundCardDevNum(0);
    stream.setSoundCardDevNum(-1);
    stream.setSoundCardDevNum(-1);
    EXPECT_EQ(events.seen, (std::vector<std::string>{"SoundCardChange 0", "SoundCardChange 0",
                                                     "SoundCardChange -1", "SoundCardChange -1"}));
}

// Accepted are the nonzero RGB values tried and the system colours 0x80000000 to 0x800000EF, whose
// two ends are both tried. Zero is refused, so black cannot be set as plain 0.
TEST_F(StreamTest, ColoursTakeRgbValuesAndSystemColoursOnly) {
    struct Case {
        uint32_t value;
        bool accepted;
    };
    for (const Case& c : {Case{0, false}, Case{0x80000005u, true}, Case{0x00FF00u, true},
                          Case{0x800000F0u, false}, Case{0xFFFFFFFFu, false},
                          Case{0x80000000u, true}, Case{0x800000EFu, true}, Case{1, true}}) {
        // A known colour before each case shows that a refused write keeps the previous value
        // instead of going to a default.
        stream.setVURightColour(777);
        stream.setVURightColour(static_cast<int32_t>(c.value));
        EXPECT_EQ(stream.VURightColour(), c.accepted ? static_cast<int32_t>(c.value) : 777)
            << std::hex << c.value;
    }
}

// Line numbers count from 1, and a write outside the range must neither fail nor spill into a
// neighbouring line.
TEST_F(StreamTest, LogLinesOutsideOneToSixAreEmptyAndIgnored) {
    EXPECT_EQ(stream.numLogLines(), 6);
    stream.setLogLine(1, "first");
    stream.setLogLine(6, "sixth");
    stream.setLogLine(0, "zero");
    stream.setLogLine(7, "seven");
    EXPECT_EQ(stream.LogLine(1), "first");
    EXPECT_EQ(stream.LogLine(6), "sixth");
    EXPECT_EQ(stream.LogLine(0), "");
    EXPECT_EQ(stream.LogLine(7), "");
}

// CORVANE_DATA_DIR comes first and is used as it is; XDG_DATA_HOME and then HOME follow, and both
// get a corvane folder of their own below them.
TEST(DefaultLogFolder, LiesInTheUsersDataFolderAndCreatesNothing) {
    test::TempDir home;
    struct Case {
        // An absent value stands for a variable that is not set, which is kept apart from an empty
        // one; the last case shows that empty counts as not set.
        std::optional<std::string> data, xdg;
        std::string expected;
    };
    const Case cases[] = {
        {home.file("own"), home.file("xdg"), home.file("own/Logger3")},
        {std::nullopt, home.file("xdg"), home.file("xdg/corvane/Logger3")},
        {std::string(""), std::string(""), home.file("home/.local/share/corvane/Logger3")},
    };
    test::ScopedEnv user("HOME", home.file("home"));
    for (const Case& c : cases) {
        test::ScopedEnv data("CORVANE_DATA_DIR", c.data);
        test::ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(DefaultLogFolder(3), c.expected);
    }
    // Working out a path must have no side effect on the disk, so the home folder is still empty
    // after all three cases.
    EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

TEST_F(StreamTest, DefaultsAndRenumberingOfTheDefaultFolders) {
    test::ScopedEnv data("CORVANE_DATA_DIR", std::string("/srv/station"));
    // Running state and log lines are not settings, so loading the defaults must leave both as
    // they are.
    stream.Running = true;
    stream.setLogLine(2, "kept");
    stream.LoadDefaults();
    // Only the enabled flag goes through its property when defaults load; the other values are
    // stored without telling the owner.
    EXPECT_EQ(events.seen, (std::vector<std::string>{"StreamEnabled 0"}));
    EXPECT_TRUE(stream.AutoStart());
    EXPECT_EQ(stream.ChannelMode(), 2);
    EXPECT_EQ(stream.InputLevel(), 50);
    EXPECT_EQ(stream.SoundCardDevNum(), 0);
    EXPECT_EQ(stream.VULeftColour(), 65280);
    EXPECT_EQ(stream.VURightOverloadColour(), 255);
    // This is 0x8000000F, the button face system colour, read as a signed 32-bit number.
    EXPECT_EQ(stream.ButtonColour(), -2147483633);
    EXPECT_TRUE(stream.AltCommentsPath.empty());
    EXPECT_TRUE(stream.Running);
    EXPECT_EQ(stream.LogLine(2), "kept");
    EXPECT_EQ(stream.logPath(), "/srv/station/Logger0");

    events.seen.clear();
    host.devicesPresent = 2;
    // The folder still equals the default for number 0, so it moves along to the default for
    // number 4. A folder the user chose would stay.
    stream.setlogNum(4);
    EXPECT_EQ(stream.logNum(), 4);
    EXPECT_EQ(stream.logPath(), "/srv/station/Logger4");
    EXPECT_EQ(stream.DirLogPath, "\\\\" + GetLocalComputerName() + "\\Corvane\\Logger4");
    EXPECT_EQ(stream.SoundCardDevNum(), 2);  // the smaller of 4 and the devices present
    EXPECT_TRUE(events.seen.empty());        // stored directly

    stream.setlogNum(5);  // the folder now ends in Logger4: no longer a default
    EXPECT_EQ(stream.logPath(), "/srv/station/Logger4");
    stream.setlogPath("/srv/mine");
    stream.setlogNum(1);
    EXPECT_EQ(stream.logPath(), "/srv/mine");
    // The smaller of 1 and 2 would be 1, yet the device stays 2: this renumbering leaves it alone,
    // as it does the chosen folder.
    EXPECT_EQ(stream.SoundCardDevNum(), 2);
}

TEST_F(StreamTest, SavesTheChosenGroupsKeyByKey) {
    // The number is set first because renumbering also rewrites a default folder and the device;
    // the values chosen below then replace what it stored.
    stream.setlogNum(3);
    stream.setlogPath("/srv/three");
    stream.DirLogPath = "\\\\SRV\\Corvane\\Logger3";
    stream.AltCommentsPath = "/srv/comments";
    stream.setInputLevel(60);
    stream.setChannelMode(0);
    stream.setSoundCardDevNum(1);
    stream.setBackColour(static_cast<int32_t>(0x80000005u));
    stream.setEnabled(true);

    // Saving one group writes only its keys, so a file that did not exist before holds a single
    // entry.
    stream.SaveToDisk(streamsave::Autostart);
    EXPECT_EQ(test::ReadFile(settings.file("halvard.ini")), "[Log3]\r\nAutostart=1\r\n");

    stream.SaveToDisk(streamsave::All);
    // The autostart key already in the file keeps its place and is not written twice. Colours are
    // stored as signed decimals, so 0x80000005 becomes -2147483643.
    EXPECT_EQ(test::ReadFile(settings.file("halvard.ini")),
              "[Log3]\r\nAutostart=1\r\nEnabled=1\r\nLogPath=/srv/three\r\n"
              "DirLogPath=\\\\SRV\\Corvane\\Logger3\r\nAltCommentPath=/srv/comments\r\n"
              "ChannelMode=0\r\ninputlevel=60\r\nSoundCardDevNum=1\r\n"
              "BackColour=-2147483643\r\nButtonColour=-2147483633\r\nVULeftColour=65280\r\n"
              "VULeftOverloadColour=255\r\nVURightColour=65280\r\nVURightOverloadColour=255\r\n");

    // A group not chosen keeps what the file holds.
    stream.setInputLevel(5);
    stream.setlogPath("/srv/moved");
    // Both the level and the path have changed in memory, but only the path group is saved, so the
    // file must still hold level 60.
    stream.SaveToDisk(streamsave::LogPath);
    // A second stream reads the file back, so the checks see what was stored and not what the
    // first one still has in memory.
    clsStream back;
    ASSERT_TRUE(back.ReadFromFile(3));
    EXPECT_EQ(back.logPath(), "/srv/moved");
    EXPECT_EQ(back.InputLevel(), 60);
    EXPECT_EQ(back.ChannelMode(), 0);
    EXPECT_EQ(back.SoundCardDevNum(), 1);
    EXPECT_EQ(back.BackColour(), static_cast<int32_t>(0x80000005u));
    EXPECT_EQ(back.DirLogPath, "\\\\SRV\\Corvane\\Logger3");
    EXPECT_EQ(back.AltCommentsPath, "/srv/comments");
    EXPECT_TRUE(back.Enabled());
}

TEST_F(StreamTest, DefaultSectionAndDeletion) {
    // The second argument has no effect on the section: its text appears nowhere in the file, and
    // the path keys are written empty.
    stream.SaveDefaultsToDisk(2, "unused");
    EXPECT_EQ(test::ReadFile(settings.file("halvard.ini")),
              "[Log2]\r\nautostart=1\r\nChannelMode=2\r\ninputlevel=50\r\nSoundCardDevNum=0\r\n"
              "Enabled=0\r\nLogPath=\r\nDirLogPath=\r\nAltCommentPath=\r\n"
              "BackColour=-2147483633\r\nButtonColour=-2147483633\r\nVULeftColour=65280\r\n"
              "VULeftOverloadColour=255\r\nVURightColour=65280\r\nVURightOverloadColour=255\r\n");
    // Deletion works on the section of the stream's own number, so the stream must become number 2
    // first.
    stream.setlogNum(2);
    stream.DeleteFromDisk();
    EXPECT_FALSE(stream.ReadFromFile(2));
}

TEST_F(StreamTest, CopyAndMergeGoThroughTheProperties) {
    stream.setlogNum(3);
    stream.setlogPath("/srv/three");
    stream.DirLogPath = "\\\\SRV\\x";
    stream.AltCommentsPath = "/alt";
    stream.setChannelMode(1);
    stream.setInputLevel(33);
    stream.setSoundCardDevNum(2);
    stream.setVULeftColour(0x123456);
    stream.setLogLine(3, "line three");
    stream.Running = true;
    stream.setAutoStart(false);
    stream.setEnabled(true);

    // A copy takes over settings, log lines and even the running state, but not the log number,
    // which stays at 0.
    const auto copy = stream.Copy();
    EXPECT_EQ(copy->logNum(), 0);
    EXPECT_EQ(copy->logPath(), "/srv/three");
    EXPECT_EQ(copy->DirLogPath, "\\\\SRV\\x");
    EXPECT_EQ(copy->AltCommentsPath, "/alt");
    EXPECT_EQ(copy->ChannelMode(), 1);
    EXPECT_EQ(copy->InputLevel(), 33);
    EXPECT_EQ(copy->SoundCardDevNum(), 2);
    EXPECT_EQ(copy->VULeftColour(), 0x123456);
    EXPECT_EQ(copy->LogLine(3), "line three");
    EXPECT_TRUE(copy->Running);
    EXPECT_FALSE(copy->AutoStart());
    EXPECT_TRUE(copy->Enabled());

    clsStream target;
    StreamEvents targetEvents;
    // The target gets its number and device before the recorder is attached, so only events of the
    // merge are recorded. The device equals the source's on purpose.
    target.setlogNum(9);
    target.setSoundCardDevNum(2);
    target.SetEvents(&targetEvents);
    target.Merge(stream);
    // Merging keeps the target's own identity: number 9 stays although the source is number 3,
    // while the path comes from the source.
    EXPECT_EQ(target.logNum(), 9);
    EXPECT_EQ(target.logPath(), "/srv/three");
    // The device did not change, so no SoundCardChange.
    EXPECT_EQ(targetEvents.seen,
              (std::vector<std::string>{"AutostartChange 0", "ChannelModeChange 1",
                                        "StreamEnabled 1", "LogPathChange /srv/three"}));
}

}  // namespace
}  // namespace corvane
