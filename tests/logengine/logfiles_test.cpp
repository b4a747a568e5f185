// A log's settings files: the save groups with their sections, key order and whole-section
// writes, loading with built-in values for what is missing, the number rules of the readers,
// the format files, the followed lines and the older layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "common/PasswordScrambler.h"
#include "logfilesfixture.h"
#include "platform/appinfo.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"
#include "tests/support/raised.h"

namespace corvane {
namespace {

using test::FileExists;
using test::ReadFile;
using Strings = std::vector<std::string>;

// Saves logs to a folder and loads them back, checking both the text of the files and the values
// that arrive. SetAll moves the saved settings away from their built-in values, so that a key lost
// on the way shows up as a default after loading. The remaining tests mostly write an ini file by
// hand, call LoadFromFile and look at what was taken, limited, defaulted or left alone. What a
// missing key means depends on whether its section is there, so tests often load once without the
// section and once with it.
class LogFiles : public test::LogFilesFixture {
  protected:
    // Every saved setting away from its built-in value.
    void SetAll(clsLog& l) {
        l.setName("Studio B");
        l.description = "Morning desk";
        l.setAltCommentLoc("/srv/comments");
        l.SchedulerLogFileName = "SCHED.LOG";
        l.setNumLogSegmentsPerHour(12);
        l.setArchiveHours(48);
        l.setDeleteHours(2000);
        l.AllowClientAccess = true;
        // A negative number here and one beyond 16 bits in the next line would both show a reader
        // or writer that narrows these two values.
        l.MinAllowedLog = -5;
        l.MaxAllowedLog = 123456;
        l.AudioSettings(0).BuildFormat(22050, 1, 1);
        l.AudioSettings(1).BuildFormat(8000, 1, 17);
        l.Comments(0).setdescription("News");
        l.Comments(0).setViewPassword("Secret1");
        // The space inside the password has to survive, while the spaces that fill the field to 15
        // characters are not saved.
        l.Comments(0).setEditPassword("Edit Me");
        l.Comments(3).setdescription("Sport");
        l.Comments(3).setViewPassword("v3");
        l.SilenceDetect = false;
        l.setSDUse2Channel(true);
        l.setSDThreshold(12);
        l.setSDPeriod(300);
        l.setSilenceAlarm(true);
        l.setSAHWLine(true);
        l.setSAHWLinePeriod(45);
        l.SAEmail = true;
        l.SAEmailAddress = "ops@example.org";
        l.setSAEmailType(1);
        l.setDABEnabled(true);
        l.DABLogServicePassword = "LogPw9";
        l.DABPassThru = true;
        l.setDABPassIPAddr("10.1.2.3");
        l.DABPassServiceName = "Radio X";
        l.DABPassServicePassword = "PassPw";
        // The lines touch all three units and both ends of the range 1 to 16, in the order in
        // which loading will number them.
        l.setHardwareLines(1, 4, true);
        l.setHardwareLines(2, 16, true);
        l.setHardwareLines(3, 1, true);
    }
};

TEST_F(LogFiles, EveryGroupComesBackFromItsFiles) {
    SetAll(log);
    log.SaveToDisk(logsave::All);

    test::RecordingLogOwner other;
    clsLog loaded;
    // The second log has an owner of its own, so the events found at the end come from loading and
    // not from SetAll on the first log.
    loaded.SetEvents(&other);
    loaded.LoadFromFile(folder);
    EXPECT_FALSE(loaded.IsV2Log());
    EXPECT_EQ(loaded.Name(), "Studio B");
    EXPECT_EQ(loaded.description, "Morning desk");
    EXPECT_EQ(loaded.AltCommentLoc(), "/srv/comments");
    EXPECT_EQ(loaded.SchedulerLogFileName, "SCHED.LOG");
    EXPECT_EQ(loaded.NumLogSegmentsPerHour(), 12);
    EXPECT_EQ(loaded.ArchiveHours(), 48);
    EXPECT_EQ(loaded.DeleteHours(), 2000);
    EXPECT_TRUE(loaded.AllowClientAccess);
    EXPECT_EQ(loaded.MinAllowedLog, -5);
    EXPECT_EQ(loaded.MaxAllowedLog, 123456);
    for (int16_t i = 0; i < 2; ++i) {
        EXPECT_FALSE(loaded.AudioSettings(i).AudioFormatDifferent(log.AudioSettings(i))) << i;
        // Compares the blocks byte by byte, in addition to what AudioFormatDifferent looks at.
        EXPECT_TRUE(std::equal(loaded.AudioSettings(i).Block().begin(),
                               loaded.AudioSettings(i).Block().end(),
                               log.AudioSettings(i).Block().begin()));
    }
    for (int16_t i = 0; i < 4; ++i) {
        // Both sides carry the fill spaces, so this also shows that loaded texts are brought back
        // to their fixed width.
        EXPECT_EQ(loaded.Comments(i).description(), log.Comments(i).description()) << i;
        EXPECT_EQ(loaded.Comments(i).ViewPassword(), log.Comments(i).ViewPassword()) << i;
        EXPECT_EQ(loaded.Comments(i).EditPassword(), log.Comments(i).EditPassword()) << i;
    }
    EXPECT_FALSE(loaded.SilenceDetect);
    EXPECT_TRUE(loaded.SDUse2Channel());
    EXPECT_EQ(loaded.SDThreshold(), 12);
    EXPECT_EQ(loaded.SDPeriod(), 300);
    EXPECT_TRUE(loaded.SilenceAlarm());
    EXPECT_TRUE(loaded.SAHWLine());
    EXPECT_EQ(loaded.SAHWLinePeriod(), 45);
    EXPECT_TRUE(loaded.SAEmail);
    EXPECT_EQ(loaded.SAEmailAddress, "ops@example.org");
    EXPECT_EQ(loaded.SAEmailType(), 1);
    EXPECT_TRUE(loaded.DABEnabled());
    EXPECT_EQ(loaded.DABLogServicePassword, "LogPw9");
    EXPECT_TRUE(loaded.DABPassThru);
    EXPECT_EQ(loaded.DABPassIPAddr(), "10.1.2.3");
    EXPECT_EQ(loaded.DABPassServiceName, "Radio X");
    EXPECT_EQ(loaded.DABPassServicePassword, "PassPw");
    // Followed lines come back numbered in the order unit 1 to 3, line 1 to 16.
    EXPECT_TRUE(loaded.HardwareLines(1, 4));
    EXPECT_TRUE(loaded.HardwareLines(2, 16));
    EXPECT_TRUE(loaded.HardwareLines(3, 1));
    EXPECT_FALSE(loaded.HardwareLines(1, 1));
    EXPECT_EQ(loaded.HWLinesChecked(), 3);
    // Sequence numbers start at 0 and run on across the units: 1/4 is 0, 2/16 is 1 and 3/1 is 2.
    EXPECT_EQ(loaded.HWLineSequence(1, 4), 0);
    EXPECT_EQ(loaded.HWLineSequence(2, 16), 1);
    EXPECT_EQ(loaded.HWLineSequence(3, 1), 2);
    // Loading raises the change events of the properties it sets.
    for (const char* event : {"NameChange Studio B", "DABLoggingChange", "HardwareLoggingChange",
                              "SilenceAlarmChange", "AudioRateChanged 0", "AudioRateChanged 1"}) {
        // Only the presence of each event is checked, so loading may raise others and in a
        // different order.
        EXPECT_NE(std::find(other.seen.begin(), other.seen.end(), event), other.seen.end())
            << event;
    }
}

TEST_F(LogFiles, GroupsAreWrittenInTheirOrderWithTheirKeys) {
    platform::AppInfo app = platform::App();
    app.major = 3;
    app.minor = 6;
    // Has to happen before saving, because the Version key in both ini files is made from these
    // numbers: 3 and 6 give 3.6.
    platform::SetApp(app);
    SetAll(log);
    log.SaveToDisk(logsave::All);

    EXPECT_EQ(Headers(Ini()), (Strings{"General", "LogSettings", "LogTypes", "Comments",
                                       "SilenceDetection", "DAB"}));
    EXPECT_EQ(Section(Ini(), "General"),
              (Strings{"Name=Studio B", "Version=3.6", "Description=Morning desk",
                       "AltCommentLoc=/srv/comments", "SchedulerLog=SCHED.LOG"}));
    // DeleteHours is written under two keys with the same value, 2000 here. Only
    // DeleteAudioAfterHours is read back, as the LogSettings cases below show.
    EXPECT_EQ(Section(Ini(), "LogSettings"),
              (Strings{"SegmentsPerHour=12", "ArchiveAudioAfterHours=48",
                       "DeleteAudioAfterHours=2000", "DeleteDataAfterHours=2000", "AllowRemote=1",
                       "MinLegalLog=-5", "MaxAllowedLog=123456"}));
    const std::string format1 = std::to_string(log.AudioSettings(1).format());
    EXPECT_EQ(Section(Ini(), "LogTypes"),
              (Strings{"AudioSampleRate0=22050", "AudioBits0=16", "AudioChannels0=1",
                       "AudioFormat0=1", "AudioSampleRate1=8000",
                       "AudioBits1=" + std::to_string(log.AudioSettings(1).Bits()),
                       "AudioChannels1=1", "AudioFormat1=" + format1}));
    const Strings comments = Section(Ini(), "Comments");
    // Four comments with three keys each make 12 lines, and comment n starts at 3 * n, so index 9
    // is the description of comment 3. The entered passwords have no key. The check must stop the
    // test, since the lines below index the list.
    ASSERT_EQ(comments.size(), 12u);
    EXPECT_EQ(comments[0], "Description0=News");
    EXPECT_EQ(comments[1], "ViewPassword0=" + ScrambleText("Secret1", true));
    // The expected text scrambles the bare password, so the fill spaces must be removed before
    // scrambling and not after it.
    EXPECT_EQ(comments[2], "EditPassword0=" + ScrambleText("Edit Me", true));
    EXPECT_EQ(comments[9], "Description3=Sport");
    EXPECT_EQ(Section(Ini(), "SilenceDetection"),
              (Strings{"SilenceDetect=0", "SDUse2Channel=1", "SDThreshold=12", "SDPeriod=300",
                       "SilenceAlarm=1", "SAHardwareLine=1", "SAHWLinePeriod=45", "SAEmail=1",
                       "SAEmailAddress=ops@example.org", "SAEmailType=1"}));
    EXPECT_EQ(Section(Ini(), "DAB"),
              (Strings{"Enabled=1", "LogServicePassword=" + ScrambleText("LogPw9", true),
                       "PassThru=1", "PassIPAddr=10.1.2.3", "PassServiceName=Radio X",
                       "PassServicePass=" + ScrambleText("PassPw", true)}));
    // No password is stored in clear.
    const std::string text = ReadFile(Ini());
    for (const char* password : {"Secret1", "Edit Me", "LogPw9", "PassPw"}) {
        EXPECT_EQ(text.find(password), std::string::npos) << password;
    }

    EXPECT_EQ(Headers(HardwareIni()), (Strings{"General", "Hardware1", "Hardware2", "Hardware3"}));
    EXPECT_EQ(Section(HardwareIni(), "General"), (Strings{"Version=3.6"}));
    const Strings unit2 = Section(HardwareIni(), "Hardware2");
    ASSERT_EQ(unit2.size(), 48u);
    EXPECT_EQ(unit2[0], "Description1=U2L1");
    EXPECT_EQ(unit2[1], "DefaultColour1=2001");
    EXPECT_EQ(unit2[2], "Logging1=0");
    EXPECT_EQ(unit2[47], "Logging16=1");
    EXPECT_EQ(Section(HardwareIni(), "Hardware1")[11], "Logging4=1");

    for (int i = 0; i < 2; ++i) {
        // The whole block is written, however little of it the format uses.
        EXPECT_EQ(ReadFile(Fmt(i)).size(), 4096u);
    }
}

TEST_F(LogFiles, WholeSectionGroupsReplaceTheirSectionAndPerKeyGroupsKeepTheRest) {
    WriteIni(Ini(), {"[General]", "Name=Old", "Custom=kept", "[LogSettings]", "Handmade=1",
                     "SegmentsPerHour=5"});
    // The chosen groups are joined as bits. The name belongs to another group than the rest of
    // [General], which is why the old name stays although General is chosen.
    log.SaveToDisk(logsave::General | logsave::LogSettings);
    const Strings general = Section(Ini(), "General");
    EXPECT_EQ(general[0], "Name=Old");  // group 1 not chosen
    EXPECT_EQ(general[1], "Custom=kept");
    const Strings logSettings = Section(Ini(), "LogSettings");
    // [LogSettings] is written as a whole, so a key the log doesn't know disappears, while the
    // unknown key in [General] above is kept.
    EXPECT_EQ(std::count(logSettings.begin(), logSettings.end(), "Handmade=1"), 0);
    EXPECT_EQ(logSettings.front(), "SegmentsPerHour=60");
    // Groups that were not chosen don't create their files either.
    EXPECT_FALSE(FileExists(HardwareIni()));
    EXPECT_FALSE(FileExists(Fmt(0)));

    // No group, no file; without a folder nothing is written anywhere.
    test::TempDir other;
    log.setlogPath(other.file("Logger2"));
    // Saving goes to the folder set in logPath; with no group chosen not even an empty ini file
    // appears there.
    log.SaveToDisk(0);
    EXPECT_FALSE(FileExists(other.file("Logger2/Corvane.ini")));
    log.setlogPath("");
    log.SaveToDisk(logsave::All);
    // With an empty folder text, a path put together carelessly could end up in the settings
    // folder, so that is where stray files are looked for.
    EXPECT_FALSE(FileExists(settings.file("Corvane.ini")));
    EXPECT_FALSE(FileExists(settings.file("Hardware.ini")));
}

// A line break inside a value would split its line in the ini file and could be read as another
// key or section. Each break character becomes one space, so \r\n leaves two. The single space
// left after the address is trimmed on loading.
TEST_F(LogFiles, TextsWithLineBreaksAreSavedOnOneLine) {
    log.setName("Studio\r\nB");
    log.description = "two\nlines";
    log.SAEmailAddress = "a@b\r";
    log.SaveToDisk(logsave::All);
    clsLog loaded;
    loaded.LoadFromFile(folder);
    EXPECT_EQ(loaded.Name(), "Studio  B");
    EXPECT_EQ(loaded.description, "two lines");
    EXPECT_EQ(loaded.SAEmailAddress, "a@b");
    EXPECT_EQ(loaded.NumLogSegmentsPerHour(), 60);  // the later groups were written too
}

TEST_F(LogFiles, AnEmptyLogFolderTakesTheBuiltInValuesAndGetsItsFormatFiles) {
    // The values below are moved away from their defaults so the checks can tell which ones
    // loading resets and which it leaves alone.
    log.setlogNum(7);
    log.AllowClientAccess = true;
    log.MinAllowedLog = 1;
    log.MaxAllowedLog = 2;
    log.setSDThreshold(33);
    log.setDABEnabled(true);
    log.DABPassThru = true;
    log.setDABPassIPAddr("10.9.9.9");
    log.setNumLogSegmentsPerHour(12);
    log.setHardwareLines(1, 2, true);
    log.Comments(1).setdescription("x");
    log.AudioSettings(0).BuildFormat(8000, 1, 1);
    log.AudioSettings(0).bCodecReentrant = false;

    log.LoadFromFile(folder);
    // The name for a folder without settings is "log" and the number, not the "Logger Number 7"
    // that LoadDefaults would give.
    EXPECT_EQ(log.Name(), "log7");
    EXPECT_EQ(log.SchedulerLogFileName, "YYMMDD.LOG");
    EXPECT_FALSE(log.DABEnabled());
    // Without a [DAB] section only the switch is turned off; the pass-through settings keep what
    // was in memory.
    EXPECT_TRUE(log.DABPassThru);
    EXPECT_EQ(log.DABPassIPAddr(), "10.9.9.9");
    for (int16_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Trim(log.Comments(i).description()), "") << i;
    }
    EXPECT_EQ(log.NumLogSegmentsPerHour(), 60);
    EXPECT_EQ(log.ArchiveHours(), 96);
    EXPECT_EQ(log.DeleteHours(), 1008);
    // Client access and the two log limits also keep their values, while segments and hours go
    // back to the built-in ones.
    EXPECT_TRUE(log.AllowClientAccess);
    EXPECT_EQ(log.MinAllowedLog, 1);
    EXPECT_EQ(log.MaxAllowedLog, 2);
    EXPECT_EQ(log.AudioSettings(0).SampleRate(), 44100);
    EXPECT_EQ(log.AudioSettings(0).Channels(), 2);
    EXPECT_EQ(log.AudioSettings(0).format(), 17);
    EXPECT_EQ(log.AudioSettings(1).SampleRate(), 11025);
    EXPECT_EQ(log.AudioSettings(1).Channels(), 1);
    EXPECT_EQ(log.AudioSettings(1).format(), 17);
    EXPECT_TRUE(log.AudioSettings(0).bCodecReentrant);
    EXPECT_TRUE(log.AudioSettings(1).bCodecReentrant);
    EXPECT_FALSE(log.SilenceDetect);
    // The threshold survives because the whole silence section is missing; with the section
    // present but the key missing it would become 5.
    EXPECT_EQ(log.SDThreshold(), 33);
    EXPECT_FALSE(log.HardwareLines(1, 2));
    EXPECT_EQ(log.HWLinesChecked(), 0);
    for (int i = 0; i < 2; ++i) {
        const std::string bytes = ReadFile(Fmt(i));
        // Must stop the test on a short file, since the comparison below reads as many bytes as
        // the block holds.
        ASSERT_EQ(bytes.size(), 4096u) << i;
        // The rebuilt formats are saved during the same load, so file and memory agree from then
        // on.
        EXPECT_TRUE(std::equal(log.AudioSettings(i).Block().begin(),
                               log.AudioSettings(i).Block().end(),
                               reinterpret_cast<const uint8_t*>(bytes.data())))
            << i;
    }
    EXPECT_FALSE(FileExists(Ini()));  // reading writes no settings

    // A folder that does not exist: the rebuilt formats stay in memory, nothing is created.
    clsLog missing;
    missing.LoadFromFile(root.file("nowhere"));
    EXPECT_EQ(missing.AudioSettings(0).SampleRate(), 44100);
    EXPECT_FALSE(FileExists(root.file("nowhere")));

    // Without a folder text nothing outside a log folder is read or written.
    clsLog none;
    none.LoadFromFile("");
    EXPECT_FALSE(FileExists(settings.file("Corvane0.fmt")));
}

// The names in a folder, with the modification times of the log files among them (the times of
// other entries of a shared folder such as "/" change under other programs).
std::map<std::string, std::filesystem::file_time_type> Listing(const std::string& folder) {
    std::map<std::string, std::filesystem::file_time_type> names;
    // With the error code given, a folder that can't be opened yields an empty list instead of an
    // exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        const bool logFile =
            name == "Corvane0.fmt" || name == "Corvane1.fmt" || name == ".corvane-write.lock";
        // Other names get a fixed empty time, so only their coming and going makes two listings
        // differ.
        names[name] = logFile ? entry.last_write_time(ec) : std::filesystem::file_time_type();
    }
    return names;
}

TEST_F(LogFiles, LoadingAFolderThatIsNoLogFolderWritesNothing) {
    // Relative folders are taken from the working folder: it is a temporary one here.
    const std::filesystem::path cwd = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is put back before the listings are
    // compared.
    std::filesystem::current_path(root.path());
    std::filesystem::create_directories(root.file("Relative"));
    // The path of this link looks like an ordinary folder below the temporary one; only resolving
    // it shows that it leads to the root.
    std::filesystem::create_directory_symlink("/", root.file("linked-root"));
    const auto rootBefore = Listing("/");
    const auto tempBefore = Listing(root.file("Relative"));
    for (const std::string& typed :
         {std::string("/"), std::string("//"), std::string("/tmp/.."), root.file("linked-root"),
          std::string("Relative"), std::string("./Relative"), std::string("")}) {
        // Loading still has to give usable formats for each of these folders, the built-in ones,
        // even though it may not save them.
        clsLog other;
        other.LoadFromFile(typed);
        EXPECT_EQ(other.AudioSettings(0).SampleRate(), 44100) << typed;
        EXPECT_EQ(other.AudioSettings(1).SampleRate(), 11025) << typed;
    }
    std::filesystem::current_path(cwd);
    // Names and times must both match, so a new file and the rewriting of an existing format file
    // would each be noticed.
    EXPECT_EQ(Listing("/"), rootBefore);
    EXPECT_EQ(Listing(root.file("Relative")), tempBefore);
    EXPECT_FALSE(FileExists(root.file("Corvane0.fmt")));
}

// Numbers of [LogSettings]: the leading number, rounded halves to even.
TEST_F(LogFiles, LogSettingsNumbersAreTheirLeadingNumberRoundedHalvesToEven) {
    struct Case {
        std::string entry;
        int16_t segments, archive, keep;
        bool allow;
        int32_t minLog, maxLog;
    };
    // The leading number is read first, then rounded, then limited by the property. 2.5 gives 2
    // and 3.5 gives 4; 500.5 gives 500 and 1501.5 gives 1502. Exponents count, so 1e2 is 100, and
    // &H10 is hexadecimal 16. Text without a number is 0, which SegmentsPerHour raises to 1.
    // AllowRemote is on only for the number 1, not for 2 or TRUE.
    const Case cases[] = {
        {"SegmentsPerHour=30abc", 30, 96, 1008, false, 0, 0},
        {"SegmentsPerHour=2.5", 2, 96, 1008, false, 0, 0},
        {"SegmentsPerHour=3.5", 4, 96, 1008, false, 0, 0},
        {"SegmentsPerHour=abc", 1, 96, 1008, false, 0, 0},  // 0, limited to 1
        {"segmentsperhour=500", 120, 96, 1008, false, 0, 0},
        {"ArchiveAudioAfterHours=-3", 60, 0, 1008, false, 0, 0},
        {"ArchiveAudioAfterHours=1e2", 60, 100, 1008, false, 0, 0},
        {"DeleteAudioAfterHours=500.5", 60, 96, 500, false, 0, 0},
        {"DeleteAudioAfterHours=1501.5", 60, 96, 1502, false, 0, 0},
        {"DeleteAudioAfterHours=2e3", 60, 96, 2000, false, 0, 0},
        {"AllowRemote=1", 60, 96, 1008, true, 0, 0},
        {"AllowRemote=1.0", 60, 96, 1008, true, 0, 0},
        {"AllowRemote=2", 60, 96, 1008, false, 0, 0},
        {"AllowRemote=TRUE", 60, 96, 1008, false, 0, 0},
        {"MinLegalLog=-7x", 60, 96, 1008, false, -7, 0},
        {"MaxAllowedLog=&H10", 60, 96, 1008, false, 0, 16},
        {"DeleteDataAfterHours=5", 60, 96, 1008, false, 0, 0},  // not read
    };
    for (const Case& c : cases) {
        // Each row holds a single key, so the other columns also check what a missing key gives
        // while the section exists.
        WriteIni(Ini(), {"[LogSettings]", c.entry});
        clsLog l;
        // The two limits start at 1008 in a new log; they are set to 0 so that a row without their
        // keys has a known result.
        l.MinAllowedLog = 0;
        l.MaxAllowedLog = 0;
        l.LoadFromFile(folder);
        EXPECT_EQ(l.NumLogSegmentsPerHour(), c.segments) << c.entry;
        EXPECT_EQ(l.ArchiveHours(), c.archive) << c.entry;
        EXPECT_EQ(l.DeleteHours(), c.keep) << c.entry;
        EXPECT_EQ(l.AllowClientAccess, c.allow) << c.entry;
        EXPECT_EQ(l.MinAllowedLog, c.minLog) << c.entry;
        EXPECT_EQ(l.MaxAllowedLog, c.maxLog) << c.entry;
    }
}

TEST_F(LogFiles, GeneralKeysAreTrimmedAndTheSchedulerNameIsReadUnderBothKeys) {
    // Keys are found whatever their case, and spaces around the values are dropped. SchedulerLog
    // is the key that saving writes.
    WriteIni(Ini(), {"[General]", "name=  Studio C  ", "DESCRIPTION= Desk ", "AltCommentLoc= /c ",
                     "SchedulerLog=A.LOG"});
    log.LoadFromFile(folder);
    EXPECT_EQ(log.Name(), "Studio C");
    EXPECT_EQ(log.description, "Desk");
    EXPECT_EQ(log.AltCommentLoc(), "/c");
    EXPECT_EQ(log.SchedulerLogFileName, "A.LOG");

    // SchedulerLogFileName wins, before or after SchedulerLog.
    for (const Strings& order : {Strings{"SchedulerLogFileName=B.LOG", "SchedulerLog=A.LOG"},
                                 Strings{"SchedulerLog=A.LOG", "SchedulerLogFileName=B.LOG"}}) {
        // Trying both orders rules out a reader that simply takes the first or the last of the two
        // keys.
        WriteIni(Ini(), {"[General]", order[0], order[1]});
        log.LoadFromFile(folder);
        EXPECT_EQ(log.SchedulerLogFileName, "B.LOG");
    }
}

TEST_F(LogFiles, CommentKeysTakeTheDigitBeforeTheEqualsSign) {
    // Only the one digit before the equals sign picks the slot. Description7 is limited to slot 3,
    // and Description12 has the digit 2, so slot 1 must stay empty. The last two entries have no
    // usable key and must not end the reading.
    WriteIni(Ini(), {"[Comments]", "Description7=News", "Description12=x", "Description0=  Talk  ",
                     "ViewPassword1=" + ScrambleText("Pw1", true),
                     "EditPassword2=" + ScrambleText("Pw2", true), "=stray", "NoEquals"});
    // Something typed in earlier must not outlive a load, so the entered password is expected to
    // be blank afterwards.
    log.Comments(0).setViewEnteredPassword("typed");
    log.LoadFromFile(folder);
    EXPECT_EQ(Trim(log.Comments(3).description()), "News");
    EXPECT_EQ(Trim(log.Comments(1).description()), "");
    EXPECT_EQ(Trim(log.Comments(0).description()), "Talk");
    EXPECT_EQ(Trim(log.Comments(1).ViewPassword()), "Pw1");
    EXPECT_EQ(Trim(log.Comments(2).EditPassword()), "Pw2");
    EXPECT_EQ(Trim(log.Comments(0).ViewEnteredPassword()), "");
}

TEST_F(LogFiles, SilenceSectionDefaultsAndSkippedErrors) {
    // Without the section only SilenceDetect changes.
    log.setSDThreshold(40);
    log.setSDPeriod(100);
    // There is no settings file yet, so this load finds no [SilenceDetection] section.
    log.LoadFromFile(folder);
    EXPECT_FALSE(log.SilenceDetect);
    EXPECT_EQ(log.SDThreshold(), 40);
    EXPECT_EQ(log.SDPeriod(), 100);

    // With it, missing keys take the section defaults; a value that does not fit is skipped
    // and the reading goes on.
    WriteIni(Ini(), {"[SilenceDetection]", "SDThreshold=99999", "SAEmailAddress=  a@b  ",
                     "SilenceAlarm=1", "SAEmailType=7", "SDPeriod=700"});
    log.LoadFromFile(folder);
    // A missing SilenceDetect key means on when the section exists, but off when the whole section
    // is missing.
    EXPECT_TRUE(log.SilenceDetect);
    // 99999 doesn't fit a 16-bit number, so the entry is skipped and the default 5 stands; it is
    // not limited to 100. 700 does fit, reaches the setter and is limited to 600.
    EXPECT_EQ(log.SDThreshold(), 5);
    EXPECT_EQ(log.SDPeriod(), 600);
    EXPECT_TRUE(log.SilenceAlarm());
    EXPECT_EQ(log.SAEmailAddress, "a@b");
    // The setter ignores 7, so the type keeps the section's default of 0.
    EXPECT_EQ(log.SAEmailType(), 0);
    EXPECT_EQ(log.SAHWLinePeriod(), 120);
    EXPECT_EQ(log.NumLogSegmentsPerHour(), 60);
}

TEST_F(LogFiles, ADABSectionClearsWhatItDoesNotHold) {
    log.DABPassThru = true;
    log.setDABPassIPAddr("10.0.0.1");
    log.DABPassServiceName = "svc";
    log.DABPassServicePassword = "p1";
    log.DABLogServicePassword = "p2";
    log.setDABEnabled(true);

    log.LoadFromFile(folder);  // no [DAB]: only DABEnabled changes
    EXPECT_FALSE(log.DABEnabled());
    EXPECT_TRUE(log.DABPassThru);
    EXPECT_EQ(log.DABPassServicePassword, "p1");

    // One key is enough for the section to count as present. The pass-through settings and both
    // passwords are then cleared, although the load before this one left them alone.
    WriteIni(Ini(), {"[DAB]", "Enabled=1"});
    log.LoadFromFile(folder);
    EXPECT_TRUE(log.DABEnabled());
    EXPECT_FALSE(log.DABPassThru);
    EXPECT_EQ(log.DABPassIPAddr(), "");
    EXPECT_EQ(log.DABPassServiceName, "");
    EXPECT_EQ(log.DABPassServicePassword, "");
    EXPECT_EQ(log.DABLogServicePassword, "");
}

TEST_F(LogFiles, FollowedLinesAndTheirRunningNumbers) {
    struct Case {
        const char* name;
        Strings file;
        std::vector<std::tuple<int16_t, int16_t, int16_t>> followed;  // unit, line, sequence
    };
    const Case cases[] = {
        {"numbered in file order",
         {"[Hardware1]", "Logging3=1", "Logging1=1", "Logging17=1", "Logging0=1", "Logging2=0",
          "[Hardware2]", "Description5=x", "logging5=1.0"},
         {{1, 3, 0}, {1, 1, 1}, {2, 5, 2}}},
        {"a missing unit section ends the reading",
         {"[Hardware2]", "Logging1=1", "[Hardware3]", "Logging1=1"},
         {}},
        {"the older unit sections, the newer ones win",
         {"[Hardware Unit 1]", "Logging5=1", "Logging6=1", "[Hardware1]", "Logging5=0",
          "Logging9=1"},
         {{1, 6, 1}, {1, 9, 0}}},
    };
    for (const Case& c : cases) {
        // Empties the file first, so no unit section of the case before can remain in it.
        test::WriteFile(HardwareIni(), "");
        WriteIni(HardwareIni(), c.file);
        // None of the cases expects 3/16, so this line shows that loading drops what was followed
        // before.
        log.setHardwareLines(3, 16, true);
        log.LoadFromFile(folder);
        int16_t count = 0;
        for (int16_t unit = 1; unit <= 3; ++unit) {
            for (int16_t line = 1; line <= 16; ++line) {
                // Counts all 48 places, so a line followed by mistake is found even though the
                // case doesn't name it.
                count += log.HardwareLines(unit, line) ? 1 : 0;
            }
        }
        EXPECT_EQ(count, static_cast<int16_t>(c.followed.size())) << c.name;
        EXPECT_EQ(log.HWLinesChecked(), count) << c.name;
        for (const auto& [unit, line, sequence] : c.followed) {
            EXPECT_TRUE(log.HardwareLines(unit, line)) << c.name << " " << unit << "/" << line;
            EXPECT_EQ(log.HWLineSequence(unit, line), sequence) << c.name;
        }
    }
}

TEST_F(LogFiles, AMissingFormatFileIsRebuiltFromTheLogTypeKeys) {
    // Format 0 has a usable rate but no keys for channels or format number, while format 1 has a
    // rate that reads as 0.
    WriteIni(Ini(), {"[LogTypes]", "AudioSampleRate0=22050", "AudioSampleRate1=abc",
                     "[AudioSettings]", "CodecReentrant1=0"});
    test::WriteFile(Fmt(1), "");  // exists but is empty
    // A rate that is neither in the keys nor built in, so a format simply left over in memory
    // would be noticed.
    log.AudioSettings(1).BuildFormat(16000, 1, 1);
    owner.seen.clear();
    log.LoadFromFile(folder);
    // The missing file is rebuilt from the key's rate, with the built-in 2 channels and format
    // number 17 for the keys that are not there.
    EXPECT_EQ(log.AudioSettings(0).SampleRate(), 22050);
    EXPECT_EQ(log.AudioSettings(0).Channels(), 2);
    EXPECT_EQ(log.AudioSettings(0).format(), 17);
    EXPECT_TRUE(log.AudioSettings(0).bCodecReentrant);
    EXPECT_EQ(ReadFile(Fmt(0)).size(), 4096u);
    // The empty file holds no format: the keys' rate of 0 gives none either, so the archive
    // format is the built-in one; the file stays as it is.
    EXPECT_EQ(log.AudioSettings(1).SampleRate(), 11025);
    EXPECT_EQ(log.AudioSettings(1).format(), 17);
    // The codec flag comes from the ini file and not from the format file, so it is taken even
    // when the format falls back to the built-in one.
    EXPECT_FALSE(log.AudioSettings(1).bCodecReentrant);
    EXPECT_EQ(ReadFile(Fmt(1)).size(), 0u);

    // An existing file is taken as it is, whatever the keys say; one longer than the block is
    // refused.
    clsLog source;
    source.AudioSettings(0).BuildFormat(32000, 1, 1);
    // Format 0 now has a file at 32000 while the ini file still says 22050; the file has to win.
    source.SaveFormat(0, folder);
    // One byte more than the block of 4096 is enough for the file to be refused.
    test::WriteFile(Fmt(1), std::string(4097, '\0'));
    log.AudioSettings(1).BuildFormat(16000, 1, 1);
    log.LoadFromFile(folder);
    EXPECT_EQ(log.AudioSettings(0).SampleRate(), 32000);
    // Neither the 16000 in memory nor the refused file is used: the key's rate still reads as 0,
    // so the built-in format comes back.
    EXPECT_EQ(log.AudioSettings(1).SampleRate(), 11025);
}

TEST_F(LogFiles, AFolderOfTheOlderLayout) {
    // The same checks run for both ways of recognising the older layout, so the result must not
    // depend on how the folder was recognised.
    const auto check = [&](const std::string& how) {
        log.LoadFromFile(folder);
        EXPECT_TRUE(log.IsV2Log()) << how;
        for (int16_t line = 1; line <= 16; ++line) {
            EXPECT_EQ(log.HardwareLines(1, line), line <= 8) << how << " " << line;
            if (line <= 8) {
                EXPECT_EQ(log.HWLineSequence(1, line), line) << how;
            }
        }
        EXPECT_FALSE(log.HardwareLines(2, 1)) << how;
        // Formats from [LogTypes] only; the format files, [AudioSettings], [SilenceDetection]
        // and [DAB] are not read.
        EXPECT_EQ(log.AudioSettings(0).SampleRate(), 8000) << how;
        EXPECT_EQ(log.AudioSettings(0).Channels(), 1) << how;
        EXPECT_EQ(log.AudioSettings(1).SampleRate(), 11025) << how;
        // The ini file sets this flag to 0 and the threshold checked next to 50, so the built-in
        // values show that those sections were passed over.
        EXPECT_TRUE(log.AudioSettings(0).bCodecReentrant) << how;
        EXPECT_EQ(log.SDThreshold(), 5) << how;
        // The file says "dab"; the name set before loading must remain because [DAB] is not read.
        EXPECT_EQ(log.DABPassServiceName, "mine") << how;
        EXPECT_FALSE(log.DABEnabled()) << how;
    };
    clsLog other;
    other.AudioSettings(0).BuildFormat(48000, 2, 1);
    // Leaves a format file at 48000 in the folder. The 8000 expected in the checks shows that it
    // is ignored for the older layout.
    other.SaveFormat(0, folder);
    log.DABPassServiceName = "mine";
    const Strings body = {
        "[LogTypes]",        "AudioSampleRate0=8000", "AudioChannels0=1", "[AudioSettings]",
        "CodecReentrant0=0", "[SilenceDetection]",    "SDThreshold=50",   "[DAB]",
        "Enabled=1",         "PassServiceName=dab",   "[Hardware1]"};
    Strings withVersion = {"[General]", "Version=2.5"};
    withVersion.insert(withVersion.end(), body.begin(), body.end());
    WriteIni(Ini(), withVersion);
    check("by its version");

    WriteIni(Ini(), body);
    // Without a version entry, a recording lying directly in the AUDIO folder is what marks the
    // older layout.
    test::Put(folder + "/AUDIO/4600012AA.WAV", "");
    check("by its flat audio folder");

    // A folder of this version is not of the older layout, even with such files.
    withVersion[1] = "Version=3.0";
    WriteIni(Ini(), withVersion);
    log.LoadFromFile(folder);
    EXPECT_FALSE(log.IsV2Log());
    // The recording is still in place, but version 3.0 decides. The format file is read again, so
    // the rate is its 48000 and not the 8000 of the keys.
    EXPECT_EQ(log.AudioSettings(0).SampleRate(), 48000);
}

TEST_F(LogFiles, SaveFormatWritesTheWholeBlockOfTheChosenFormat) {
    log.AudioSettings(1).BuildFormat(8000, 1, 17);
    log.SaveFormat(1, folder);
    // Index 5 is limited to 1, so this writes format 1 again and no file for format 0 appears.
    log.SaveFormat(5, root.file("Logger1"));  // limited to 1
    const std::string bytes = ReadFile(Fmt(1));
    ASSERT_EQ(bytes.size(), 4096u);
    EXPECT_TRUE(std::equal(log.AudioSettings(1).Block().begin(), log.AudioSettings(1).Block().end(),
                           reinterpret_cast<const uint8_t*>(bytes.data())));
    EXPECT_FALSE(FileExists(Fmt(0)));
    // An empty folder text would otherwise put the file into the working folder, which is where
    // the next line looks for it.
    log.SaveFormat(0, "");
    EXPECT_FALSE(FileExists("Corvane0.fmt"));
}

}  // namespace
}  // namespace corvane
