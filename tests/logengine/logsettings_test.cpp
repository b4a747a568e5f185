// A log's settings as a whole: the independent copy, the built-in settings written to a folder,
// the merge of another log's settings and the rewrite of the server's name.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/DirectoryFile.h"
#include "logengine/clsStream.h"
#include "logfilesfixture.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"
#include "tests/support/raised.h"

namespace corvane {
namespace {

using test::FileExists;
using test::ReadFile;
using Strings = std::vector<std::string>;

// Each LogSettings test fills a log with values unlike the built-in ones, runs one operation on it
// (a copy, a merge, or a save or load of the built-in settings), then checks what was taken over
// and what stayed. Customise and ExpectCarried work as a pair: the second holds fixed values that
// hold only for a log the first has filled. ServerRename works on disk instead, with a directory
// file beside the log's folder, and follows one path change through the log's memory, that
// directory and the two ini files. Events are read from the owner's list, which a test clears just
// before the call it watches.
class LogSettings : public test::LogFilesFixture {
  protected:
    // Settings a copy and a merge carry, away from the built-in values.
    static void Customise(clsLog& l) {
        l.setName("Studio B");
        l.description = "desk";
        l.SchedulerLogFileName = "S.LOG";
        l.setNumLogSegmentsPerHour(12);
        l.setArchiveHours(24);
        l.setDeleteHours(500);
        // Neither rate is a built-in one (44100 and 11025), so a copy or merge that fell back to
        // the built-in formats would be noticed.
        l.AudioSettings(0).BuildFormat(22050, 1, 1);
        l.AudioSettings(1).BuildFormat(8000, 1, 17);
        l.Comments(2).setdescription("Weather");
        l.Comments(2).setEditPassword("pw");
        l.Comments(2).CanChangePassword = true;
        l.SilenceDetect = false;
        l.setSDThreshold(30);
        l.setSDPeriod(50);
        l.setSilenceAlarm(true);
        l.setSAHWLinePeriod(10);
        l.SAEmail = true;
        l.SAEmailAddress = "a@b";
        l.setSAEmailType(1);
        l.setDABEnabled(true);
        l.setHardwareLines(2, 7, true);
        // Sequence 4 differs from the line number 7, so a log that merely numbered its lines in
        // order would not pass for one that took the sequence over.
        l.setHWLineSequence(2, 7, 4);
    }
    // Call it only when the source has been through Customise: most settings are compared with the
    // source, but a few with fixed values.
    static void ExpectCarried(const clsLog& to, const clsLog& from) {
        EXPECT_EQ(to.Name(), from.Name());
        EXPECT_EQ(to.description, from.description);
        EXPECT_EQ(to.SchedulerLogFileName, from.SchedulerLogFileName);
        EXPECT_EQ(to.NumLogSegmentsPerHour(), from.NumLogSegmentsPerHour());
        // The segment length is not set by Customise, only the number per hour, so this checks
        // that the length agrees with the number after the transfer.
        EXPECT_EQ(to.LogSegmentLength(), from.LogSegmentLength());
        EXPECT_EQ(to.ArchiveHours(), from.ArchiveHours());
        EXPECT_EQ(to.DeleteHours(), from.DeleteHours());
        for (int16_t i = 0; i < 2; ++i) {
            EXPECT_FALSE(to.AudioSettings(i).AudioFormatDifferent(from.AudioSettings(i))) << i;
            // Equal formats are not enough. Both logs must own separate objects, or a later
            // BuildFormat on one would change the other as well.
            EXPECT_NE(&to.AudioSettings(i), &from.AudioSettings(i)) << i;
        }
        EXPECT_EQ(to.Comments(2).description(), from.Comments(2).description());
        EXPECT_EQ(to.Comments(2).EditPassword(), from.Comments(2).EditPassword());
        // This flag, the hardware line and its sequence are compared with what Customise sets, not
        // with the source, so two logs that both lost them would still fail.
        EXPECT_TRUE(to.Comments(2).CanChangePassword);
        EXPECT_EQ(to.SilenceDetect, from.SilenceDetect);
        EXPECT_EQ(to.SDThreshold(), from.SDThreshold());
        EXPECT_EQ(to.SDPeriod(), from.SDPeriod());
        EXPECT_EQ(to.SilenceAlarm(), from.SilenceAlarm());
        EXPECT_EQ(to.SAHWLinePeriod(), from.SAHWLinePeriod());
        EXPECT_EQ(to.SAEmail, from.SAEmail);
        EXPECT_EQ(to.SAEmailAddress, from.SAEmailAddress);
        EXPECT_EQ(to.SAEmailType(), from.SAEmailType());
        EXPECT_EQ(to.DABEnabled(), from.DABEnabled());
        EXPECT_TRUE(to.HardwareLines(2, 7));
        EXPECT_EQ(to.HWLineSequence(2, 7), 4);
        EXPECT_EQ(to.HWLinesChecked(), from.HWLinesChecked());
    }
};

// The source gets a value other than the expected one in each setting that must stay behind.
// Otherwise an empty or false result in the copy would prove nothing.
TEST_F(LogSettings, ACopyHoldsTheSettingsButNotTheClientAndPassThroughOnes) {
    Customise(log);
    log.setlogNum(3);
    // Set again after the number, so that the name compared below is known whatever the change of
    // number does to it.
    log.setName("Studio B");
    log.AllowClientAccess = true;
    log.MinAllowedLog = 5;
    log.setAltCommentLoc("/srv/comments");
    log.DABPassThru = true;
    log.setDABPassIPAddr("10.0.0.9");
    log.DABPassServiceName = "svc";
    log.DABPassServicePassword = "pw";
    log.DABLogServicePassword = "pw2";
    log.Stream().setInputLevel(70);

    // Copy hands over ownership of the new log, and its argument becomes the copy's number: the
    // source stays 3, the copy is 0.
    const std::unique_ptr<clsLog> copy = log.Copy(0);
    ExpectCarried(*copy, log);
    EXPECT_EQ(copy->logNum(), 0);
    EXPECT_FALSE(copy->AllowClientAccess);
    // The built-in value, the same 1008 that the built-in settings write as MinLegalLog. The
    // source's 5 does not come along.
    EXPECT_EQ(copy->MinAllowedLog, 1008);
    EXPECT_EQ(copy->AltCommentLoc(), "");
    EXPECT_FALSE(copy->DABPassThru);
    EXPECT_EQ(copy->DABPassIPAddr(), "");
    EXPECT_EQ(copy->DABPassServiceName, "");
    EXPECT_EQ(copy->DABPassServicePassword, "");
    EXPECT_EQ(copy->DABLogServicePassword, "");
    // Its own stream, with the same settings and number 0.
    EXPECT_NE(&copy->Stream(), &log.Stream());
    EXPECT_EQ(copy->logPath(), log.logPath());
    EXPECT_EQ(copy->Stream().InputLevel(), 70);
    EXPECT_EQ(copy->Stream().logNum(), 0);

    // Nothing is shared: changing the copy leaves the source alone.
    copy->AudioSettings(0).BuildFormat(44100, 2, 1);
    copy->Comments(2).setdescription("Other");
    copy->setlogPath(root.file("elsewhere"));
    EXPECT_EQ(log.AudioSettings(0).SampleRate(), 22050);
    // Trim takes off blanks around the stored text, so the comparison rests on the words and not
    // on any padding.
    EXPECT_EQ(Trim(log.Comments(2).description()), "Weather");
    EXPECT_EQ(log.logPath(), folder);
}

// Both logs hold different values for the things a merge must not touch: the path, the number, the
// stream, the comment location, the pass-through settings and client access. The assertions can
// then tell whose value survived.
TEST_F(LogSettings, MergeTakesTheSettingsAndKeepsTheLogsOwnStreamAndPaths) {
    log.setlogNum(4);
    log.Stream().setSoundCardDevNum(2);
    log.setAltCommentLoc("/mine");
    log.DABPassThru = true;
    log.setDABPassIPAddr("10.0.0.1");
    log.AllowClientAccess = true;

    clsLog edited;
    Customise(edited);
    edited.setlogPath(root.file("wizard"));
    edited.setAltCommentLoc("/theirs");
    // Only events raised by the merge itself may count, so those from the preparation above are
    // dropped.
    owner.seen.clear();
    log.Merge(logmerge::Settings, edited);
    ExpectCarried(log, edited);
    EXPECT_EQ(log.logPath(), folder);
    EXPECT_EQ(log.logNum(), 4);
    EXPECT_EQ(log.Stream().SoundCardDevNum(), 2);
    EXPECT_EQ(log.AltCommentLoc(), "/mine");
    EXPECT_TRUE(log.DABPassThru);
    EXPECT_EQ(log.DABPassIPAddr(), "10.0.0.1");
    EXPECT_TRUE(log.AllowClientAccess);
    // Each event must occur at least once. Their order, repeats and further events are not
    // checked.
    for (const char* event : {"NameChange Studio B", "HardwareLoggingChange", "DABLoggingChange",
                              "SilenceAlarmChange", "AudioRateChanged 0", "AudioRateChanged 1"}) {
        EXPECT_NE(std::find(owner.seen.begin(), owner.seen.end(), event), owner.seen.end())
            << event;
    }
    // Later changes of the other log's formats do not reach this one.
    edited.AudioSettings(1).BuildFormat(44100, 2, 1);
    // Still the 8000 merged earlier, which shows that Merge copied the format's contents and kept
    // no link to the other log's object.
    EXPECT_EQ(log.AudioSettings(1).SampleRate(), 8000);
}

// The type is a set of bits. With both bits on, the settings are merged and the status error is
// raised as well, so a caller that catches the error can't assume that the log is unchanged. Type
// 0 does nothing and raises nothing.
TEST_F(LogSettings, MergeTypes) {
    struct Case {
        int32_t type;
        bool merged;
        int32_t error;
    };
    const Case cases[] = {{0, false, 0},
                          {logmerge::Status, false, vbObjectError + 6},
                          {logmerge::Status | logmerge::Settings, true, vbObjectError + 6},
                          {logmerge::Settings, true, 0}};
    for (const Case& c : cases) {
        // New logs for each case, since a name merged in one case would otherwise look like a
        // merge in the next.
        clsLog target;
        clsLog other;
        other.setName("Other");
        EXPECT_EQ(test::ErrorNumberOf([&] { target.Merge(c.type, other); }), c.error) << c.type;
        EXPECT_EQ(target.Name() == "Other", c.merged) << c.type;
    }
    clsLog other;
    try {
        log.Merge(logmerge::Status, other);
        // Reached only if Merge returns normally. The handler below would then be skipped and its
        // checks never run, so the test must fail here.
        FAIL();
    } catch (const VBError& e) {
        EXPECT_EQ(e.Source, "clsLog.Merge");
        EXPECT_EQ(e.Description,
                  "The status merge is not available in this version of the clsLog class");
    }
}

// The log is customised first, so the values found in the files can only be the built-in ones if
// SaveDefaultsToDisk ignores what the log holds. The DAB settings are the exception and come back
// as set here.
TEST_F(LogSettings, BuiltInSettingsWrittenAndLoadedBack) {
    Customise(log);
    log.setlogNum(2);
    log.DABPassThru = true;
    log.DABPassServiceName = "svc";
    log.DABLogServicePassword = "Pw";
    // The bytes are copied out before the save. Comparing them afterwards shows that writing the
    // built-in formats did not put them into the running log.
    const std::vector<uint8_t> before(log.AudioSettings(0).Block().begin(),
                                      log.AudioSettings(0).Block().end());
    log.SaveDefaultsToDisk(logsave::Formats);
    EXPECT_EQ(
        Section(Ini(), "LogTypes"),
        (Strings{"AudioSampleRate0=44100", "AudioBits0=4", "AudioChannels0=2", "AudioFormat0=17",
                 "AudioSampleRate1=11025", "AudioBits1=4", "AudioChannels1=1", "AudioFormat1=17"}));
    // Both format files have the same size, although the two formats differ in rate and channels.
    EXPECT_EQ(ReadFile(Fmt(0)).size(), 4096u);
    EXPECT_EQ(ReadFile(Fmt(1)).size(), 4096u);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), log.AudioSettings(0).Block().begin()));

    log.SaveDefaultsToDisk(logsave::All);
    // The built-in name is made from the log number, here 2, and replaces "Studio B" in the file.
    EXPECT_EQ(Section(Ini(), "General"), (Strings{"Name=Logger Number 2", "Description=",
                                                  "AltCommentLoc=", "SchedulerLog=YYMMDD.LOG"}));
    EXPECT_EQ(
        Section(Ini(), "LogSettings"),
        (Strings{"SegmentsPerHour=60", "ArchiveAudioAfterHours=96", "DeleteAudioAfterHours=1008",
                 "AllowRemote=0", "MinLegalLog=1008", "MaxAllowedLog=1008"}));
    EXPECT_EQ(Section(Ini(), "SilenceDetection"),
              (Strings{"SilenceDetect=1", "SDUse2Channel=0", "SDThreshold=5", "SDPeriod=20",
                       "SilenceAlarm=0", "SAHardwareLine=0", "SAHWLinePeriod=120", "SAEmail=0",
                       "SAEmailAddress=", "SAEmailType=0"}));
    EXPECT_EQ(Section(Ini(), "Comments").size(), 12u);
    EXPECT_EQ(Section(Ini(), "Comments")[0], "Description0=");
    EXPECT_EQ(Headers(HardwareIni()), (Strings{"Hardware1", "Hardware2", "Hardware3"}));
    const Strings unit1 = Section(HardwareIni(), "Hardware1");
    // 16 lines with three entries each give 48: the description, the default colour and the
    // logging flag.
    ASSERT_EQ(unit1.size(), 48u);
    EXPECT_EQ(unit1[0], "Description1=U1L1");
    EXPECT_EQ(unit1[1], "DefaultColour1=1001");
    EXPECT_EQ(std::count(unit1.begin(), unit1.end(), "Logging7=0"), 1);
    EXPECT_EQ(Section(HardwareIni(), "Hardware2")[20], "Logging7=0");

    clsLog loaded;
    loaded.setlogNum(2);
    // Set to false before loading, so the true found below must come from the file.
    loaded.DABPassThru = false;
    loaded.LoadFromFile(folder);
    EXPECT_EQ(loaded.Name(), "Logger Number 2");
    EXPECT_EQ(loaded.SchedulerLogFileName, "YYMMDD.LOG");
    EXPECT_EQ(loaded.NumLogSegmentsPerHour(), 60);
    EXPECT_EQ(loaded.ArchiveHours(), 96);
    EXPECT_EQ(loaded.DeleteHours(), 1008);
    EXPECT_EQ(loaded.AudioSettings(0).SampleRate(), 44100);
    EXPECT_EQ(loaded.AudioSettings(1).SampleRate(), 11025);
    EXPECT_TRUE(loaded.SilenceDetect);
    EXPECT_EQ(loaded.SDThreshold(), 5);
    EXPECT_FALSE(loaded.SilenceAlarm());
    // The DAB group holds the log's own values.
    EXPECT_TRUE(loaded.DABEnabled());
    EXPECT_TRUE(loaded.DABPassThru);
    EXPECT_EQ(loaded.DABPassServiceName, "svc");
    EXPECT_EQ(loaded.DABLogServicePassword, "Pw");
    EXPECT_FALSE(loaded.HardwareLines(2, 7));
    EXPECT_EQ(loaded.HWLinesChecked(), 0);
    // Neither key may appear. A Version entry matters to a later load: with "Version=2.0" under
    // [General] the log counts as V2, as the next test shows.
    EXPECT_EQ(ReadFile(Ini()).find("Version"), std::string::npos);
    EXPECT_EQ(ReadFile(Ini()).find("DeleteDataAfterHours"), std::string::npos);
}

// LoadDefaults changes the log in memory and isn't a full reset: the layout version, the line
// sequences and a password typed in by the user stay, while the stored password is emptied.
TEST_F(LogSettings, BuiltInSettingsLeaveTheLayoutSequencesAndEnteredPasswords) {
    // This single entry is enough to make the loaded log a V2 one. No Hardware.ini is written, so
    // nothing in the folder sets a line's sequence.
    WriteIni(Ini(), {"[General]", "Version=2.0"});
    log.LoadFromFile(folder);
    ASSERT_TRUE(log.IsV2Log());
    log.Comments(1).setViewEnteredPassword("typed");
    log.Comments(1).setViewPassword("stored");
    // Loading may have raised events of its own; the count at the end is about LoadDefaults alone.
    owner.seen.clear();
    log.LoadDefaults();
    EXPECT_TRUE(log.IsV2Log());
    EXPECT_FALSE(log.HardwareLines(1, 3));
    EXPECT_EQ(log.HWLinesChecked(), 0);
    EXPECT_EQ(log.HWLineSequence(1, 3), 3);
    EXPECT_EQ(Trim(log.Comments(1).ViewEnteredPassword()), "typed");
    EXPECT_EQ(Trim(log.Comments(1).ViewPassword()), "");
    // Unlike a merge, LoadDefaults does not announce a hardware logging change, so an owner can't
    // rely on that event to learn of it.
    EXPECT_EQ(std::count(owner.seen.begin(), owner.seen.end(), "HardwareLoggingChange"), 0);
}

class ServerRename : public test::LogFilesFixture {
  protected:
    // The directory file lies in the parent of the log's folder. ChangeServerName isn't given this
    // path, so the log has to find the file itself.
    std::string directory;

    // The base SetUp must run first, because it creates the folder and sets it in the log. The
    // extra record belongs to another server and has to come through each rename untouched.
    void SetUp() override {
        LogFilesFixture::SetUp();
        directory = root.file("default.dir");
        log.setlogNum(1);
        log.setlogPath(folder);
        log.setName("Studio A");
        AddDirectoryEntry("\\\\OTHER\\logs\\Logger9", "Other log", directory);
    }
    // Reads the directory back as "name|path" in record order. Records count from 1, and Trim
    // removes the padding from the fields, so a test can compare whole lines.
    Strings Records() const {
        DirectoryFile file;
        file.Open(directory);
        Strings out;
        for (int32_t i = 1; i <= file.RecordCount(); ++i) {
            const DirectoryRecord r = file.ReadRecord(i);
            out.push_back(Trim(r.name) + "|" + Trim(r.path));
        }
        return out;
    }
};

// The path in the directory and the path the log works with are different things here: DirLogPath
// names the server and is rewritten, while logPath stays the temporary folder.
TEST_F(ServerRename, PathsNameTheNewServerAndTheDirectoryRecordFollows) {
    struct Case {
        std::string dirLogPath, altComments, oldName, newName;
        std::string dirLogPathAfter, altCommentsAfter;
    };
    const Case cases[] = {
        {"\\\\OLDPC\\logs\\Logger1", "\\\\OLDPC\\comments", "OLDPC", "NEWPC",
         "\\\\NEWPC\\logs\\Logger1", "\\\\NEWPC\\comments"},
        // Only the exact letter case is replaced; the record is still written again.
        {"\\\\OLDPC\\logs\\Logger1", "\\\\OLDPC\\comments", "oldpc", "NEWPC",
         "\\\\OLDPC\\logs\\Logger1", "\\\\OLDPC\\comments"},
        // Every occurrence.
        {"\\\\OLDPC\\OLDPCLOGS", "", "OLDPC", "NEWPC", "\\\\NEWPC\\NEWPCLOGS", ""},
    };
    for (const Case& c : cases) {
        log.Stream().DirLogPath = c.dirLogPath;
        log.setAltCommentLoc(c.altComments);
        // The record is added under the old path, so the rename has something to replace. If it
        // were only added to, three records would be found below instead of two.
        AddDirectoryEntry(c.dirLogPath, "Studio A", directory);
        // A file in the audio folder stands for recorded material, which a change of name must
        // leave in place.
        test::Put(folder + "/AUDIO/keep.txt", "x");

        log.ChangeServerName(c.oldName, c.newName);
        EXPECT_EQ(log.Stream().DirLogPath, c.dirLogPathAfter) << c.dirLogPath;
        EXPECT_EQ(log.AltCommentLoc(), c.altCommentsAfter) << c.dirLogPath;
        EXPECT_EQ(log.logPath(), folder);
        // The log's own record comes after the other one, with the path as it is after the rename.
        // In the second case that path is the old one, since "oldpc" does not match "OLDPC".
        EXPECT_EQ(Records(),
                  (Strings{"Other log|\\\\OTHER\\logs\\Logger9", "Studio A|" + c.dirLogPathAfter}))
            << c.dirLogPath;
        // Saved: the stream's folders in the server settings, the log's in Corvane.ini.
        EXPECT_EQ(platform::GetPrivateProfileString("Log1", "DirLogPath", "", kServerSettingsFile),
                  c.dirLogPathAfter);
        // The fallback "?" tells a missing key from an empty one. The third case has no comment
        // location and must still find the key, saved with an empty value.
        EXPECT_EQ(platform::GetPrivateProfileString("General", "AltCommentLoc", "?", Ini()),
                  c.altCommentsAfter);
        EXPECT_TRUE(FileExists(folder + "/AUDIO/keep.txt"));
        // Removed under the new path, which is the one the record now carries. A record left
        // behind would appear in the next case's list.
        RemoveDirectoryEntry(c.dirLogPathAfter, directory);
    }
    // Checked once for all the cases: no rename, not even the one that matched nothing, may show a
    // message box.
    EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
}  // namespace corvane
