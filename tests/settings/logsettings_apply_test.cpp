// Tests of OK, Apply and Cancel of the log settings window: every field reaching the log, the
// sound card question, the directory entries, the comment location, the retroactive due dates,
// the silence period, the line choice and the save of the log's files.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <algorithm>
#include <filesystem>

#include "common/DirectoryFile.h"
#include "common/ServerSettingsFile.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "tests/settings/logsettings_fixture.h"

namespace corvane {
namespace {

using test::FileExists;
using test::LogSettingsFixture;
using test::ReadFile;
using test::WriteFile;

std::string Ini(const std::string& section, const std::string& key, const std::string& file) {
    return platform::GetPrivateProfileString(section, key, "<none>", file);
}

// The edits touch only the widgets until cmdApply_Click copies them to the log. The checks
// therefore cover three places in turn: the log object, the host's cancel flag and the saved
// files.
TEST(LogSettingsApply, FieldsReachTheLogAndItsFilesAndTheCancelFlagIsCleared) {
    LogSettingsFixture f;
    frmLogSettings& w = f.Open();
    f.Find<QPlainTextEdit>("txtLogDescription")->setPlainText("News feed");
    f.Box("txtSchedulerFName")->setText("YYYYMMDD.TXT");
    // The entry is the length of one segment in minutes and seconds. 00:30 is 30 seconds, so the
    // log must end up with 3600 / 30 = 120 segments per hour.
    f.Combo("cboSegmentCount")->setCurrentIndex(0);  // "00:30"
    f.Box("txtUserComName(2)")->setText("  Notes  ");
    f.Check("chkDABEnable")->setChecked(true);
    f.Check("chkPassThru")->setChecked(true);
    f.Box("txtIPAddr")->setText("10.0.0.9");
    f.Box("txtServiceName")->setText("Feed");
    f.Box("txtServicePass")->setText("Secret");
    f.Check("chkSilenceAlarm")->setChecked(true);
    f.Box("txtHWLinePeriod")->setText("30");
    f.Box("txtPeriod")->setText("2.5");
    w.cmdApply_Click();
    clsLog& log = f.Log();
    EXPECT_EQ(log.description, "News feed");
    EXPECT_EQ(log.SchedulerLogFileName, "YYYYMMDD.TXT");
    EXPECT_EQ(log.NumLogSegmentsPerHour(), 120);
    // The leading blanks of the typed text are gone, otherwise the value would begin with two
    // blanks. Only six characters are compared, so the test leaves the stored length open.
    EXPECT_EQ(log.Comments(2).description().substr(0, 6), "Notes ");
    EXPECT_TRUE(log.DABEnabled());
    EXPECT_TRUE(log.DABPassThru);
    EXPECT_EQ(log.DABPassIPAddr(), "10.0.0.9");
    EXPECT_EQ(log.DABPassServicePassword, "Secret");
    EXPECT_TRUE(log.SilenceAlarm());
    EXPECT_EQ(log.SAHWLinePeriod(), 30);
    // The log keeps this period in tenths as a whole number: 2.5 becomes 25.
    EXPECT_EQ(log.SDPeriod(), 25);
    EXPECT_TRUE(log.Stream().AutoStart());  // a sound card entry is selected
    // The optional starts out empty, so this also proves that Apply called the host. A flag that
    // was never set would not equal false.
    EXPECT_EQ(f.host.cancelled, std::optional<bool>(false));
    // Saved: the stream's section and the log settings file in the log folder.
    EXPECT_EQ(Ini("Log1", "LogPath", kServerSettingsFile), f.dir.file("logs/Log1"));
    // The description is read from the ini file in the log's own folder, while the folder's path
    // is read from the section Log1 of the server settings file. One Apply has to write both.
    EXPECT_EQ(Ini("General", "Description", f.dir.file("logs/Log1/Corvane.ini")), "News feed");
    EXPECT_TRUE(FileExists(f.dir.file("logs/Log1/Corvane0.fmt")));

    // Cancel after a successful Apply still reports true to the host and hides the window. The
    // flag tells how the window was last left, not whether something was saved.
    w.cmdCancel_Click();
    EXPECT_EQ(f.host.cancelled, std::optional<bool>(true));
    EXPECT_FALSE(w.isVisible());
}

// The question needs two things at once: a running log and no sound card chosen. A new log has no
// card, so setting Running is enough. The three blocks cover the answer No, the answer Yes and a
// log that isn't running.
TEST(LogSettingsApply, NoSoundCardOnARecordingLogIsAsked) {
    const char* question =
        "If you do not assign a sound card to this log then the log will be STOPPED.\n"
        "Are you SURE you wish to continue?";
    {
        LogSettingsFixture f;
        f.Log().Stream().Running = true;
        frmLogSettings& w = f.Open();
        // An edit made before the refused OK. The name check below then shows that the question
        // comes before the fields are stored, so No leaves the log as it was.
        f.Box("txtLogName")->setText("Changed");
        MsgBoxRecorder no([](const MsgBoxRecord&) { return mb::No; });
        f.Find<QPushButton>("cmdOK")->click();
        ASSERT_EQ(no.boxes().size(), 1u);
        EXPECT_EQ(no.boxes()[0].prompt, question);
        EXPECT_EQ(no.boxes()[0].style, mb::YesNo | mb::Exclamation);
        EXPECT_TRUE(w.isVisible());  // under OK the window stays
        EXPECT_EQ(f.Log().Name(), "Logger Number 1");
        EXPECT_EQ(w.cmdApplyTag, "1");
    }
    {
        LogSettingsFixture f;
        f.Log().Stream().Running = true;
        frmLogSettings& w = f.Open();
        MsgBoxRecorder yes([](const MsgBoxRecord&) { return mb::Yes; });
        f.Find<QPushButton>("cmdOK")->click();
        // Yes goes through with the change: the log is stopped, its device number is 0, which
        // stands for no card, and OK closes the window.
        EXPECT_FALSE(f.Log().Stream().Running);  // stopped
        EXPECT_EQ(f.Log().Stream().SoundCardDevNum(), 0);
        EXPECT_FALSE(w.isVisible());
    }
    {
        LogSettingsFixture f;  // not recording: nothing asked
        f.Open();
        MsgBoxRecorder boxes;
        f.window->cmdApply_Click();
        EXPECT_TRUE(boxes.boxes().empty());
    }
}

// Follows the log's entry in the directory list through a new name and then a new client path. The
// second entry belongs to another path and shows by its position whether the log's entry was
// rewritten.
TEST(LogSettingsApply, NameAndClientPathChangesMoveTheDirectoryEntry) {
    LogSettingsFixture f;
    const std::string list = f.dir.file("logs/default.dir");
    // Has to match the entry added below, because the entry is found by its path. It is set before
    // the window opens so that the network path field starts with it.
    f.Log().Stream().DirLogPath = "\\\\SRV\\Log1";
    AddDirectoryEntry("\\\\SRV\\Log1", "Logger Number 1", list);
    AddDirectoryEntry("\\\\SRV\\Other", "Other", list);
    frmLogSettings& w = f.Open();
    f.Box("txtLogName")->setText("Morning");
    w.cmdApply_Click();
    EXPECT_EQ(f.Log().Name(), "Morning");
    {
        DirectoryFile file;
        file.Open(list);
        // Still two records after the rename. Without the removal there would be three, and the
        // old name would stay in the list beside the new one.
        ASSERT_EQ(file.RecordCount(), 2);
        // Record numbers start at 1. The log's entry was record 1; once it is removed, Other moves
        // up to 1 and the renamed entry is added as 2.
        EXPECT_EQ(FindDirectoryEntry(&file, "\\\\SRV\\Log1"), 2);  // removed, then added last
        EXPECT_EQ(file.ReadRecord(2).name.substr(0, 7), "Morning");
    }
    f.Box("txtNetworkPath")->setText("  \\\\SRV\\Morning  ");
    w.cmdApply_Click();
    // The blanks around the typed path are dropped before it is stored. The lookup by path further
    // down depends on that.
    EXPECT_EQ(f.Log().Stream().DirLogPath, "\\\\SRV\\Morning");
    DirectoryFile file;
    file.Open(list);
    // 0 means that no entry has this path. The old path must vanish from the list, or clients
    // would be offered the log twice.
    EXPECT_EQ(FindDirectoryEntry(&file, "\\\\SRV\\Log1"), 0);
    EXPECT_EQ(FindDirectoryEntry(&file, "\\\\SRV\\Morning"), 2);
    // Apply clears both flags once the entry is written, so a further Apply has no move left to
    // do.
    EXPECT_FALSE(w.bNameChanged || w.bDirPathChanged);
}

// Two paths are watched here: AltCommentsPath of the stream and AltCommentLoc of the log. A
// network path goes into both, a local folder only into the first, and an empty field empties
// AltCommentLoc as well.
TEST(LogSettingsApply, ACommentLocationChangeMovesTheCommentFilesAndFollowsTheClientPath) {
    LogSettingsFixture f;
    const std::string log = f.dir.file("logs/Log1");
    std::filesystem::create_directories(log + "/DATA");
    WriteFile(log + "/DATA/3780610AA.INF", "[ActionDates]\r\n");  // the hour was recorded
    WriteFile(log + "/DATA/3780610A.CM1", "comment");
    const std::string target = f.dir.file("comments");
    frmLogSettings& w = f.Open();
    f.Box("txtAltCommentLoc")->setText("\\\\SRV\\Comments");  // a network path
    MsgBoxRecorder yes([](const MsgBoxRecord&) { return mb::Yes; });
    w.cmdApply_Click();
    // The window asks only when there are comment files to move, which is why an hour and its
    // comment were written to DATA first.
    ASSERT_EQ(yes.boxes().size(), 1u);
    EXPECT_EQ(yes.boxes()[0].prompt,
              "Do you want to move the current comment files to the new location?");
    EXPECT_EQ(f.Log().Stream().AltCommentsPath, "\\\\SRV\\Comments");
    EXPECT_EQ(f.Log().AltCommentLoc(), "\\\\SRV\\Comments");
    // Empties the recorder, so that the next check counts only the boxes of the second Apply.
    yes.clear();
    w.cmdApply_Click();  // no further change: nothing asked
    EXPECT_TRUE(yes.boxes().empty());

    f.Box("txtAltCommentLoc")->setText(QString::fromStdString(target));  // a local folder
    w.cmdApply_Click();
    EXPECT_TRUE(yes.boxes().empty());  // no comment files at the network location
    EXPECT_EQ(f.Log().Stream().AltCommentsPath, target);
    EXPECT_EQ(f.Log().AltCommentLoc(), "\\\\SRV\\Comments");  // the client path stays

    f.Box("txtAltCommentLoc")->setText("");  // back to the log folder, files and all
    // The stream's path is emptied by hand after the field was set, so this Apply starts with no
    // alternative folder on the stream. What is checked is that AltCommentLoc follows the field to
    // empty.
    f.Log().Stream().AltCommentsPath = "";
    w.cmdApply_Click();
    EXPECT_EQ(f.Log().AltCommentLoc(), "");
}

TEST(LogSettingsApply, CommentFilesMoveToTheNewLocation) {
    LogSettingsFixture f;
    const std::string log = f.dir.file("logs/Log1");
    std::filesystem::create_directories(log + "/DATA");
    WriteFile(log + "/DATA/3780610AA.INF", "[ActionDates]\r\n");  // the hour was recorded
    WriteFile(log + "/DATA/3780610A.CM1", "comment");
    const std::string target = f.dir.file("elsewhere");
    // Done before Open, so the field starts empty and the text set below counts as a change of
    // location.
    f.Log().setAltCommentLoc("");
    frmLogSettings& w = f.Open();
    f.Box("txtAltCommentLoc")->setText(QString::fromStdString(target));
    MsgBoxRecorder yes([](const MsgBoxRecord&) { return mb::Yes; });
    w.cmdApply_Click();
    // The file keeps its place below DATA. The test creates neither the target folder nor its DATA
    // folder, so the move has to make them.
    EXPECT_TRUE(FileExists(target + "/DATA/3780610A.CM1"));
    EXPECT_FALSE(FileExists(log + "/DATA/3780610A.CM1"));
}

// Two rules of the move are checked in both directions. A file of the same name at the destination
// is never replaced, and only hours that have an INF file in the log's own DATA folder are taken.
// Hour 10 has a comment on both sides, hour 11 only in the log's folder, and hour 12 only in the
// shared one and without an INF file.
TEST(LogSettingsApply, CommentMovesReplaceNoFileAndTakeOnlyTheHoursTheLogRecorded) {
    LogSettingsFixture f;
    const std::string own = f.dir.file("logs/Log1/DATA");
    const std::string shared = f.dir.file("comments/DATA");  // log 2's comment location too
    std::filesystem::create_directories(own);
    std::filesystem::create_directories(shared);
    for (const char* hour : {"3780610AA.INF", "3780611A.INF"}) {  // the one-letter form too
        WriteFile(own + "/" + hour, "[ActionDates]\r\n");
    }
    WriteFile(own + "/3780610A.CM1", "log 1 at 10");
    WriteFile(own + "/3780611A.CM1", "log 1 at 11");
    WriteFile(shared + "/3780610A.CM1", "log 2 at 10");
    WriteFile(shared + "/3780612A.CM1", "log 2 at 12");
    f.Log().setAltCommentLoc("");
    frmLogSettings& w = f.Open();
    MsgBoxRecorder yes([](const MsgBoxRecord&) { return mb::Yes; });

    f.Box("txtAltCommentLoc")->setText(QString::fromStdString(f.dir.file("comments")));
    w.cmdApply_Click();
    // Two boxes: the question whether to move, then the report of what stayed behind. The count in
    // the report is 1, because only hour 10 exists on both sides.
    ASSERT_EQ(yes.boxes().size(), 2u) << yes.boxes()[0].prompt;
    EXPECT_EQ(yes.boxes()[1].prompt,
              "Comment files not moved, because the new location already holds files of the same "
              "names: 1. They stay in " +
                  own + ".");
    EXPECT_EQ(yes.boxes()[1].style, mb::Information | mb::OKOnly);
    // Both versions of hour 10 keep their own text, which a check for existence alone would not
    // show. Hour 11 had no counterpart and is moved, not copied.
    EXPECT_EQ(ReadFile(shared + "/3780610A.CM1"), "log 2 at 10");
    EXPECT_EQ(ReadFile(own + "/3780610A.CM1"), "log 1 at 10");
    EXPECT_EQ(ReadFile(shared + "/3780611A.CM1"), "log 1 at 11");
    EXPECT_FALSE(FileExists(own + "/3780611A.CM1"));

    // Back to the log folder: log 2's hour 12 is not this log's and stays.
    yes.clear();
    f.Box("txtAltCommentLoc")->setText("");
    w.cmdApply_Click();
    // Hour 11 returns because its INF file, in the one-letter form, marks it as recorded by this
    // log. The shared hour 10 stays where it is, since the log's folder already holds that name.
    EXPECT_EQ(ReadFile(own + "/3780611A.CM1"), "log 1 at 11");
    EXPECT_EQ(ReadFile(own + "/3780610A.CM1"), "log 1 at 10");
    EXPECT_EQ(ReadFile(shared + "/3780610A.CM1"), "log 2 at 10");
    EXPECT_EQ(ReadFile(shared + "/3780612A.CM1"), "log 2 at 12");
    EXPECT_FALSE(FileExists(own + "/3780612A.CM1"));
}

// The names start with a day number of five digits and an hour of two, so 3780610 is day 37806,
// hour 10. On Yes the dates are worked out again from that hour and the periods in the window; on
// No the files keep what they hold. Each answer gets a fresh fixture, because Yes rewrites the
// files.
TEST(LogSettingsApply, KeepPeriodsAreAppliedRetroactivelyOnYesOnly) {
    for (const int32_t answer : {mb::Yes, mb::No}) {
        LogSettingsFixture f;
        const std::string data = f.dir.file("logs/Log1/DATA");
        std::filesystem::create_directories(data);
        const std::string twoLetter = data + "/3780610AA.INF";
        const std::string oneLetter = data + "/3780611A.INF";
        const std::string notArchived = data + "/3780612AA.INF";
        WriteFile(twoLetter,
                  "[ActionDates]\r\nArchiveAudioAt=3780610AA\r\nDeleteAudioAt=3780610AA\r\n"
                  "DeleteDataAt=3780610AA\r\n");
        // This file has no DeleteDataAt key. The Yes case expects one afterwards, so the pass adds
        // what is missing as well as changing what is there.
        WriteFile(oneLetter, "[ActionDates]\r\nArchiveAudioAt=3780611A\r\nDeleteAudioAt=1\r\n");
        WriteFile(notArchived, "[ActionDates]\r\nArchiveAudioAt=-1\r\nDeleteAudioAt=-1\r\n");
        frmLogSettings& w = f.Open();
        // Setting the text a field already has raises no change in Qt. Going through 0 sets the
        // flag, while the periods end at their defaults of 96 and 1008 hours.
        f.Box("txtNormalHoursCount")->setText("0");  // an edit, back to the same periods
        f.Box("txtNormalHoursCount")->setText("96");
        EXPECT_TRUE(w.bPeriodsChanged);
        MsgBoxRecorder boxes([answer](const MsgBoxRecord&) { return answer; });
        w.cmdApply_Click();
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].prompt,
                  "Do you want to apply the storage period retroactively?");
        // The flag is cleared for No too, so the question is not put again at the next Apply.
        EXPECT_FALSE(w.bPeriodsChanged);
        if (answer == mb::No) {
            EXPECT_EQ(Ini("ActionDates", "ArchiveAudioAt", twoLetter), "3780610AA");
            continue;
        }
        // 96 hours are 4 days: 37806 + 4 = 37810, still at hour 10. The 1008 hours up to deletion
        // are 42 days, also counted from the recorded hour and not from the archive date: 37806 +
        // 42 = 37848.
        EXPECT_EQ(Ini("ActionDates", "ArchiveAudioAt", twoLetter), "3781010AA");
        EXPECT_EQ(Ini("ActionDates", "DeleteAudioAt", twoLetter), "3784810AA");
        EXPECT_EQ(Ini("ActionDates", "DeleteDataAt", twoLetter), "3784810AA");
        // The one-letter ending of the file name is carried over into its dates, where the other
        // file has two letters.
        EXPECT_EQ(Ini("ActionDates", "ArchiveAudioAt", oneLetter), "3781011A");
        EXPECT_EQ(Ini("ActionDates", "DeleteDataAt", oneLetter), "3784811A");
        // A date of -1 is left alone, and the file gets no DeleteDataAt key either.
        EXPECT_EQ(Ini("ActionDates", "ArchiveAudioAt", notArchived), "-1");
        EXPECT_EQ(Ini("ActionDates", "DeleteAudioAt", notArchived), "-1");
        EXPECT_EQ(Ini("ActionDates", "DeleteDataAt", notArchived), "<none>");
    }
}

TEST(LogSettingsApply, SilencePeriodsAndUnusableNumbers) {
    // Each text is paired with the tenths the log must hold. 60 gives 600, the top of the
    // permitted range. 0.05 is half a tenth and ends as 0, which differs from the default of 20
    // and so proves that the value was stored.
    const std::pair<const char*, int16_t> periods[] = {{"2.5", 25}, {"60", 600}, {"0.05", 0}};
    for (const auto& [text, tenths] : periods) {
        LogSettingsFixture f;
        f.Open();
        f.Box("txtPeriod")->setText(text);
        MsgBoxRecorder boxes;
        f.window->cmdApply_Click();
        EXPECT_TRUE(boxes.boxes().empty()) << text;
        EXPECT_EQ(f.Log().SDPeriod(), tenths) << text;
    }
    {
        LogSettingsFixture f;  // a period that does not fit is stored as 32000 tenths
        f.Open();
        // 4000 would be 40000 tenths, more than a 16-bit number can hold (32767). The expected
        // message is built from the stored value, so the number shown to the user and the one in
        // the log have to agree.
        f.Box("txtPeriod")->setText("4000");
        MsgBoxRecorder boxes;
        f.window->cmdApply_Click();
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].prompt,
                  "The Silent period before logging begins can not be greater than 3200\n"
                  "Setting it to " +
                      std::to_string(f.Log().SDPeriod() / 10) + " now");
    }
    {
        LogSettingsFixture f;  // hours the log cannot hold change nothing
        f.Open();
        // A valid edit beside the refused one. That the name stays out of the log as well shows
        // that the hours are checked before the other fields are stored.
        f.Box("txtLogName")->setText("Kept out");
        f.Box("txtArchiveHoursCount")->setText("99999");
        MsgBoxRecorder boxes;
        f.window->cmdApply_Click();
        EXPECT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(f.Log().Name(), "Logger Number 1");
        EXPECT_EQ(f.Log().DeleteHours(), 1008);
    }
}

TEST(LogSettingsApply, CheckedLinesGetTheirOrderOfChoice) {
    LogSettingsFixture f;
    HardwareUnits(1).CardType = cardtype::SerialBox;
    HardwareUnits(2).CardType = cardtype::Joystick;
    f.Log().setHardwareLines(1, 12, true);  // a line the serial box does not have: kept
    frmLogSettings& w = f.Open();
    f.Line(0)->setChecked(true);
    f.Line(2)->setChecked(true);
    f.Line(17)->setChecked(true);
    w.cmdApply_Click();
    clsLog& log = f.Log();
    EXPECT_EQ(log.HWLinesChecked(), 3);
    EXPECT_EQ(log.HWLineSequence(1, 1), 0);
    EXPECT_EQ(log.HWLineSequence(1, 3), 1);
    EXPECT_EQ(log.HWLineSequence(2, 2), 2);
    EXPECT_TRUE(log.HardwareLines(1, 1));
    EXPECT_FALSE(log.HardwareLines(1, 2));
    EXPECT_TRUE(log.HardwareLines(1, 12));
}

TEST(LogSettingsApply, ANewFolderTakesTheLogWithIt) {
    LogSettingsFixture f;
    const std::string old = f.dir.file("logs/Log1");
    std::filesystem::create_directories(old + "/AUDIO/37806");
    WriteFile(old + "/AUDIO/37806/3780610AA.wav", "RIFF");
    const std::string moved = f.dir.file("archive/Log1");
    frmLogSettings& w = f.Open();
    // Replaces the window's own question with a fixed answer, so no dialog waits for a user. It
    // must be in place before Apply, which asks as soon as it sees the changed folder.
    w.setMoveOrCopyQuestion([] { return std::string("Move"); });
    f.Box("txtLogPath")->setText(QString::fromStdString(moved));
    w.cmdApply_Click();
    EXPECT_FALSE(w.bFolderChanged);
    EXPECT_EQ(f.Log().Stream().logPath(), moved);
    EXPECT_TRUE(FileExists(moved + "/AUDIO/37806/3780610AA.wav"));
    EXPECT_TRUE(FileExists(moved + "/Corvane.ini"));  // saved into the new folder
    // The section follows the log's number, which the move does not change. Only the path stored
    // in it is new.
    EXPECT_EQ(Ini("Log1", "LogPath", kServerSettingsFile), moved);
}

// The typed folder belongs to log 2 of the same host. The refusal has to come before the question
// to move or copy, and must leave both logs' folders as they were.
TEST(LogSettingsApply, AnotherLogsFolderIsNotTakenOver) {
    LogSettingsFixture f;
    const std::string other = f.dir.file("logs/Log2");
    std::filesystem::create_directories(other + "/AUDIO/37806");
    WriteFile(other + "/AUDIO/37806/3780610AA.wav", "RIFF");
    WriteFile(other + "/Corvane.ini", "[General]\r\nName=Evening\r\n");
    f.host.AddLog(other);
    frmLogSettings& w = f.Open(1);
    int asked = 0;
    w.setMoveOrCopyQuestion([&] {
        ++asked;
        return std::string("Move");
    });
    // Answers Yes to whatever is asked, so the change is stopped by the window's own check and not
    // by a refusal from the user.
    MsgBoxRecorder boxes([](const MsgBoxRecord&) { return mb::Yes; });
    f.Box("txtLogPath")->setText(QString::fromStdString(other));
    w.cmdApply_Click();
    EXPECT_EQ(asked, 0);
    // Counts only the refusal, which must appear exactly once. Other boxes may come up without
    // failing the test.
    EXPECT_EQ(std::count_if(boxes.boxes().begin(), boxes.boxes().end(),
                            [](const MsgBoxRecord& box) {
                                return box.prompt ==
                                       "There is already an active log in this directory!";
                            }),
              1);
    EXPECT_EQ(f.Log().Stream().logPath(), f.dir.file("logs/Log1"));
    EXPECT_TRUE(FileExists(other + "/AUDIO/37806/3780610AA.wav"));
    // Apply saves the log's settings into its folder. The unchanged text shows that log 1's
    // settings were not written over those of log 2.
    EXPECT_EQ(ReadFile(other + "/Corvane.ini"), "[General]\r\nName=Evening\r\n");
}

}  // namespace
}  // namespace corvane
