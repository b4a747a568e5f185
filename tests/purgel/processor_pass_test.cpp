// One pass over a log through the window: the expiry lists, the deletions and the archive run,
// with their server-log lines, event-file rewrites and messages.
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "common/CopyDataLink.h"
#include "common/clsAudioFormat.h"
#include "common/progress.h"
#include "logengine/PassedOverValues.h"
#include "platform/profile.h"
#include "tests/purgel/processor.h"

namespace corvane {
namespace {

using test::At;
using test::ListEntries;
using test::LogFolder;
using test::Processor;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

// Steps a pass by hand: each test writes event files, starts a window and ticks its timers. The
// prepare ticks fill the lists, and the process ticks then delete and archive from them. Tests
// that need to look between those stages use BuildLists; the others call RunPass.
class Pass : public Processor {
  protected:
    // Overrides the fixture's 10:50, so that the current hour is 3712310 from its very first
    // second. A date of 3712310AA is then due exactly at the edge, and the server log of this hour
    // is 3712310AA.LOG.
    Pass() { clock.Set(test::kToday, At(10, 0)); }

    // Reads `files` event files: the lists are complete, their steps not yet begun.
    void BuildLists(frmProcessLogs& form, int files) {
        // One tick reads one file, so `files` must be the exact number of .INF files in the
        // current log, unrecognised names included. One tick more would close the lists, which the
        // check on the still active timer rules out.
        for (int i = 0; i < files; ++i) {
            form.tmrPrepareLists_Timer();
        }
        ASSERT_TRUE(form.PrepareListsTimer()->isActive());
    }
};

// A date is due once its day and hour are reached: at 37123 10:00, 3712310AA is due and 3712410AA
// is not. The value -1 and a missing date are never due.
TEST_F(Pass, TheListsFollowTheDueRule) {
    LogFolder log;
    // The dates after the entry name are, in order, ArchiveAudioAt, DeleteAudioAt and
    // DeleteDataAt; an optional last number is the hour's segment count.
    log.WriteEventFile("3712210AA", "-1", "3712222AA", "3712222AA");  // audio and data expired
    log.WriteEventFile("3712305AA", "3712310AA", "3712405AA", "3712405AA");  // due at 10:00:00
    log.WriteEventFile("3712306AA", "3712410AA", "3712406AA", "3712406AA");  // due tomorrow
    log.WriteEventFile("3712307AA", "", "", "");                             // no dates
    log.Put(log.data(), "WEEKLY.INF");
    WriteServerIni({log.path()});
    auto form = Start();
    // Five ticks for four event files, because WEEKLY.INF uses up a tick of its own before it is
    // skipped.
    BuildLists(*form, 5);
    // An hour whose data and audio are both due stands in both delete lists.
    EXPECT_EQ(ListEntries(*form, "ListDeleteData"), Strings{"3712210AA"});
    EXPECT_EQ(ListEntries(*form, "listDeleteAudio"), Strings{"3712210AA"});
    EXPECT_EQ(ListEntries(*form, "listArchiveAudio"), Strings{"3712305AA"});
    EXPECT_EQ(test::LabelText(*form, "lblCurrentFile"), "Preparing Lists ...");
    // The line that ends the preparation is absent because the closing tick has not run yet.
    EXPECT_EQ(ServerLogLines(log), (Strings{"Preparing Delete/Archive lists",
                                            "Event file name not recognised, skipped WEEKLY.INF"}));
}

// With three event files, one read is under half and leaves the bar at 0; the second passes half
// and sets 25, and the third adds nothing. The second log has a single file, so its first tick
// already reaches 25.
TEST_F(Pass, TheLogBarShowsAQuarterOnceHalfTheEventFilesAreRead) {
    LogFolder first, second;
    for (const char* entry : {"3712201AA", "3712202AA", "3712203AA"}) {
        first.WriteEventFile(entry, "-1", "3712401AA", "3712401AA");
    }
    second.WriteEventFile("3712201AA", "-1", "3712401AA", "3712401AA");
    WriteServerIni({first.path(), second.path()});
    auto form = Start();
    Strings values;
    for (int i = 0; i < 3; ++i) {
        form->tmrPrepareLists_Timer();
        values.push_back(std::to_string(static_cast<int>(test::BarValue(*form, "prgLog"))));
    }
    EXPECT_EQ(values, (Strings{"0", "25", "25"}));
    // Finishes the first log, deletions and archive run included, so that the next prepare tick
    // belongs to the second log.
    RunLog(*form);
    form->tmrPrepareLists_Timer();
    EXPECT_EQ(test::BarValue(*form, "prgLog"), 25.0);  // the second log counts its own files
}

// The first log counts 4 + 4 from its event files, and 12 for the hour that names no count and so
// takes the log's own setting: 20. The second has nothing to archive, so its four expired audio
// hours count instead, 4 x 6 = 24.
TEST_F(Pass, TheArchiveFileTotalCountsTheSegmentsOfTheArchiveList) {
    LogFolder log;
    log.WriteEventFile("3712201AA", "3712205AA", "3712401AA", "3712401AA", 4);
    log.WriteEventFile("3712202AA", "3712205AA", "3712401AA", "3712401AA", 4);
    log.WriteEventFile("3712203AA", "3712205AA", "3712401AA", "3712401AA");
    LogFolder other;
    for (const char* entry : {"3712201AA", "3712202AA", "3712203AA", "3712204AA"}) {
        other.WriteEventFile(entry, "-1", "3712210AA", "3712410AA");
    }
    WriteServerIni({log.path(), other.path()});
    auto form = Start();
    // The settings must be in place before the lists are closed, since the total is worked out
    // from them then.
    form->LogList().item(1)->setNumLogSegmentsPerHour(12);
    form->LogList().item(2)->setNumLogSegmentsPerHour(6);
    BuildLists(*form, 3);
    // The tick after the last event file closes the lists and sets the total.
    form->tmrPrepareLists_Timer();
    EXPECT_EQ(form->ArchiveFileTotal(), 20);
    RunLog(*form);
    BuildLists(*form, 4);
    form->tmrPrepareLists_Timer();
    EXPECT_EQ(form->ArchiveFileTotal(), 24);  // no archive list: the audio list's hours
}

// Taking an entry out changes only the list in the window. The event file keeps its date, so the
// hour is due again in a later pass.
TEST_F(Pass, ADoubleClickTakesAnHourOutOfAListForThisPass) {
    LogFolder log;
    log.WriteEventFile("3712201AA", "-1", "3712210AA", "3712410AA");
    log.WriteEventFile("3712202AA", "-1", "3712210AA", "3712410AA");
    log.Put(log.day(37122), "3712201AA.WAV");
    log.Put(log.day(37122), "3712202AA.WAV");
    WriteServerIni({log.path()});
    auto form = Start();
    // The list must be laid out on a shown window before an item's rectangle can be used to aim
    // the mouse.
    form->showNormal();
    BuildLists(*form, 2);
    auto* list = form->findChild<QListWidget*>("listDeleteAudio");
    ASSERT_EQ(list->count(), 2);
    const QPoint first = list->visualItemRect(list->item(0)).center();
    // The single click selects the entry first; the double click then acts on the selected one.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first);
    EXPECT_EQ(ListEntries(*form, "listDeleteAudio"), Strings{"3712202AA"});
    // After a removal the list may make a neighbour the current entry. Clearing both selection and
    // current row makes sure the next double click, below the last entry, finds nothing to remove.
    list->clearSelection();
    list->setCurrentRow(-1);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(2, list->height() - 4));
    EXPECT_EQ(ListEntries(*form, "listDeleteAudio"), Strings{"3712202AA"});  // nothing selected

    RunPass(*form);
    EXPECT_TRUE(test::Exists(log.day(37122) + "/3712201AA.WAV"));
    EXPECT_FALSE(test::Exists(log.day(37122) + "/3712202AA.WAV"));
    // The date is unchanged as well as the file, so the hour was passed over and not marked as
    // done.
    EXPECT_EQ(log.EventValue("3712201AA", "Actiondates", "DeleteAudioAt"), "3712210AA");
}

// Covers the order of a whole pass: data groups, then audio, then empty day folders, then the
// archive run. An hour whose data expires loses its audio in the first step, so its WAVs are
// logged there and not again under the expired audio, although the hour is in both lists.
TEST_F(Pass, ExpiredHoursAreDeletedWithTheirLinesAndRewrites) {
    LogFolder log;
    // Hour 3712201: audio and data expired; hour 3712202: audio only; hour 3712203: nothing due.
    log.WriteEventFile("3712201AA", "3712205AA", "3712210AA", "3712210AA");
    log.WriteEventFile("3712202AA", "-1", "3712210AA", "3712410AA");
    log.WriteEventFile("3712203AA", "-1", "3712410AA", "3712410AA");
    for (const char* name :
         {"3712201AA.WAV", "3712201AB.WAV", "3712201AC.WAV", "3712202AA.WAV", "3712203AA.WAV"}) {
        log.Put(log.day(37122), name);
    }
    log.Put(log.data(), "3712201AA.smk");
    log.Put(log.data(), "3712202AA.smk");
    log.Put(log.dab(), "3712201AA.DLS");
    // Two empty day folders, one before today and one of today, to show that only the older one is
    // cleaned away.
    fs::create_directories(log.day(37120));
    fs::create_directories(log.day(37123));
    WriteServerIni({log.path()});
    auto form = Start();
    RunPass(*form);

    EXPECT_EQ(test::Names(log.day(37122)), Strings{"3712203AA.WAV"});
    // Only the audio of hour 3712202 was due, so its event file and .smk stay, while hour 3712201
    // has lost its whole group. The .LOG is the server log that this pass wrote itself.
    EXPECT_EQ(test::Names(log.data()),
              (Strings{"3712202AA.INF", "3712202AA.smk", "3712203AA.INF", "3712310AA.LOG", "DAB"}));
    EXPECT_TRUE(test::Names(log.dab()).empty());
    // Deleted audio is marked with -1 so that no later pass looks for it; the date for the data is
    // kept.
    EXPECT_EQ(log.EventValue("3712202AA", "Actiondates", "DeleteAudioAt"), "-1");
    EXPECT_EQ(log.EventValue("3712202AA", "Actiondates", "ArchiveAudioAt"), "-1");
    EXPECT_EQ(log.EventValue("3712202AA", "Actiondates", "DeleteDataAt"), "3712410AA");
    EXPECT_EQ(log.EventValue("3712203AA", "Actiondates", "DeleteAudioAt"), "3712410AA");
    // The emptied day folder before today goes; today's stays.
    EXPECT_EQ(test::Names(log.audio()), (Strings{"37122", "37123"}));
    // Hour 3712201 also had a due archive date, yet no archive line appears: its audio was gone
    // before the archive run began.
    EXPECT_EQ(ServerLogLines(log),
              (Strings{"Preparing Delete/Archive lists", "Finished Preparing Delete/Archive lists",
                       "Deleting Expired Logs", "Deleted audio file 3712201AA.WAV",
                       "Deleted audio file 3712201AB.WAV", "Deleted audio file 3712201AC.WAV",
                       "Deleted Data File Group 3712201AA", "Finished Deleting Expired Logs",
                       "Deleting Expired Audio", "Deleted audio file 3712202AA.WAV",
                       "Finished Deleting Expired Audio", "Cleaning Audio Folders",
                       "Finished Cleaning Audio Folders", "Archiving Expired Logs",
                       "Finished Archiving Audio"}));
    EXPECT_EQ(test::BarValue(*form, "prgLog"), 100.0);
}

// The event file is what makes an hour due again, so it must outlive audio that could not be
// deleted. Hour 3712201 keeps both its file and its date for a retry, and the failure does not
// hold up hour 3712202.
TEST_F(Pass, AnHourThatCannotBeDeletedStaysDueAndTheNextStillGoes) {
    LogFolder log;
    log.WriteEventFile("3712201AA", "-1", "3712210AA", "3712210AA");
    log.WriteEventFile("3712202AA", "-1", "3712210AA", "3712210AA");
    const std::string stuck = log.Put(log.day(37122), "3712201AA.WAV");
    log.Put(log.day(37122), "3712202AA.WAV");
    test::ScopedImmutable immutable(stuck);
    // Setting the immutable flag needs rights and a file system that support it; without them the
    // deletion would succeed and the test would prove nothing.
    if (!immutable.ok()) {
        GTEST_SKIP() << "the file system cannot make a file immutable here";
    }
    WriteServerIni({log.path()});
    auto form = Start();
    RunPass(*form);
    EXPECT_EQ(test::Names(log.day(37122)), Strings{"3712201AA.WAV"});
    EXPECT_EQ(log.EventValue("3712201AA", "Actiondates", "DeleteAudioAt"), "3712210AA");
    EXPECT_TRUE(test::Exists(log.eventFile("3712201AA")));
    EXPECT_FALSE(test::Exists(log.eventFile("3712202AA")));
    const Strings lines = ServerLogLines(log);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Cannot delete Audio File 3712201AA.WAV70"),
              lines.end());
}

// One bad date may cost only its own hour: the due hour beside it and the whole next log are still
// handled. The last value has a usable day but an hour of 99.
TEST_F(Pass, AnEventDateThatDoesNotFitIsNeverDueAndNamedOncePerProgramRun) {
    const char* values[] = {"1E308AA", "1E10", "99999999999", "1E5AA", "3712199AA"};
    for (const char* value : values) {
        // The previous round left the clock at 11:00 and its messages in `sent`; both belong to
        // the fixture and outlive a round.
        clock.Set(test::kToday, At(10, 0));
        sent.clear();
        LogFolder log, next;
        log.WriteEventFile("3712202AA", "-1", value, "-1");
        log.WriteEventFile("3712201AA", "-1", "3712210AA", "-1");  // due beside it
        log.Put(log.day(37122), "3712201AA.WAV");
        log.Put(log.day(37122), "3712202AA.WAV");
        next.WriteEventFile("3712201AA", "-1", "3712210AA", "-1");
        next.Put(next.day(37122), "3712201AA.WAV");
        WriteServerIni({log.path(), next.path()});
        auto form = Start();
        RunPass(*form);
        EXPECT_EQ(sent, (Strings{"ACTIVE1", "ACTIVE2", "IDLE"})) << value;
        EXPECT_EQ(test::Names(log.day(37122)), Strings{"3712202AA.WAV"}) << value;
        EXPECT_FALSE(test::Exists(next.day(37122) + "/3712201AA.WAV")) << value;
        const std::string passedOver =
            PassedOverValueLine(log.path() + "/DATA/3712202AA.INF", "[Actiondates] DeleteAudioAt");
        // The count must be exactly 1, although the value is met in a pass that also builds lists,
        // deletes and archives.
        Strings lines = ServerLogLines(log);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), passedOver), 1) << value;
        EXPECT_EQ(lines.back(), "Finished Archiving Audio") << value;

        // Moving to 11:00 also starts a new server log. ServerLogLines reads only the current
        // hour's file, so a count of 0 below concerns this second pass alone.
        clock.Set(test::kToday, At(11, 0));  // the next hourly pass does not name it again
        // The wait timer's tick begins the next pass in the same window, which is what lets the
        // test see that the value is remembered between passes.
        form->tmrWait_Timer();
        RunPass(*form);
        EXPECT_EQ(sent.back(), "IDLE") << value;
        lines = ServerLogLines(log);
        EXPECT_EQ(lines.front(), "Preparing Delete/Archive lists") << value;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), passedOver), 0) << value;
        // The odd value is left in the event file as it was and is not replaced by -1.
        EXPECT_EQ(log.EventValue("3712202AA", "Actiondates", "DeleteAudioAt"), value);
        // Ends this round's window before its log folders go and the next round starts another.
        form->Unload();
    }
}

TEST_F(Pass, DueAudioIsArchivedFileByFile) {
    LogFolder log;
    log.WriteEventFile("3712201AA", "3712205AA", "3712410AA", "3712410AA", 4);
    for (const char* name : {"3712201AA.WAV", "3712201AB.WAV", "3712201AC.WAV", "3712201AD.WAV"}) {
        log.Put(log.day(37122), name, test::PcmWavBytes(8000, 1, 2.0));
    }
    WriteServerIni({log.path()});
    auto form = Start();
    // Set to 8 to differ from the event file's 4; the total of 4 shows that the event file's count
    // wins.
    form->LogList().item(1)->setNumLogSegmentsPerHour(8);
    BuildLists(*form, 1);
    form->tmrPrepareLists_Timer();
    EXPECT_EQ(form->ArchiveFileTotal(), 4);
    Strings bars;
    // Each two-second file is finished within one tick. The bar starts from 20 and gains 20 for
    // each of four files: 40, 60, 80, 100. The fifth tick finds no more files and ends the run, so
    // 100 appears twice.
    while (form->ProcessTimer()->isActive()) {
        form->tmrProcess_Timer();
        bars.push_back(std::to_string(static_cast<int>(test::BarValue(*form, "prgLog"))));
    }
    EXPECT_EQ(bars, (Strings{"40", "60", "80", "100", "100"}));
    for (const char* name : {"3712201AA.WAV", "3712201AB.WAV", "3712201AC.WAV", "3712201AD.WAV"}) {
        // The sources are at 8000 Hz, so a rate of 11025 proves that the archive copy, in the
        // log's default format, has replaced the WAV under the same name.
        EXPECT_EQ(test::ReadWithSndfile(log.day(37122) + "/" + name).rate, 11025) << name;
    }
    EXPECT_EQ(log.EventValue("3712201AA", "Actiondates", "ArchiveAudioAt"), "-1");
    const Strings lines = ServerLogLines(log);
    // Guards the iterator arithmetic below, which needs at least six lines.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(Strings(lines.end() - 6, lines.end()),
              (Strings{"Archiving Expired Logs", "Archived audio file 3712201AA.WAV",
                       "Archived audio file 3712201AB.WAV", "Archived audio file 3712201AC.WAV",
                       "Archived audio file 3712201AD.WAV", "Finished Archiving Audio"}));
}

// A copy shorter than its source's header promises must not replace it. One such file keeps the
// whole hour due, even though the other segment of the hour is archived.
TEST_F(Pass, AShortCopyIsReportedToTheServerAndTheHourStaysDue) {
    LogFolder log;
    log.WriteEventFile("3712201AA", "3712205AA", "3712410AA", "3712410AA", 2);
    std::string truncated = test::PcmWavBytes(8000, 1, 2.0);
    // At 8000 Hz, mono, 16 bits, a second takes 16,000 bytes: the 44-byte header still claims
    // 32,000 bytes of audio and 8,000 follow.
    truncated.resize(44 + 8000);  // the header promises two seconds; half a second is there
    log.Put(log.day(37122), "3712201AA.WAV", truncated);
    log.Put(log.day(37122), "3712201AB.WAV", test::PcmWavBytes(8000, 1, 1.0));
    WriteServerIni({log.path()});
    auto form = Start();
    RunPass(*form);
    EXPECT_EQ(sent, (Strings{"ACTIVE1", "FileArchiveError:" + log.day(37122) + "/3712201AA.WAV",
                             "IDLE"}));
    EXPECT_EQ(test::ReadFile(log.day(37122) + "/3712201AA.WAV"), truncated);
    EXPECT_EQ(test::ReadWithSndfile(log.day(37122) + "/3712201AB.WAV").rate, 11025);
    // The rejected copy leaves no .arc or temporary file behind.
    EXPECT_EQ(test::Names(log.day(37122)), (Strings{"3712201AA.WAV", "3712201AB.WAV"}));
    EXPECT_EQ(log.EventValue("3712201AA", "Actiondates", "ArchiveAudioAt"), "3712205AA");
    const Strings lines = ServerLogLines(log);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Archived audio file 3712201AB.WAV"), 1);
}

// The conversion advances seven seconds a tick, so the twenty-second file takes three: 7, 14, 20.
// A close asked for after the first tick is put off until that file is in place, and the second
// file is not begun.
TEST_F(Pass, TheOperatorsCloseDuringArchivingWaitsForTheCurrentFile) {
    LogFolder log;
    log.WriteEventFile("3712201AA", "3712205AA", "3712410AA", "3712410AA", 2);
    const std::string first =
        log.Put(log.day(37122), "3712201AA.WAV", test::PcmWavBytes(8000, 1, 20.0));
    const std::string next =
        log.Put(log.day(37122), "3712201AB.WAV", test::PcmWavBytes(8000, 1, 1.0));
    const std::string nextBytes = test::ReadFile(next);
    WriteServerIni({log.path()});
    auto form = Start();
    BuildLists(*form, 1);
    form->tmrPrepareLists_Timer();
    form->tmrProcess_Timer();  // seven of twenty seconds
    ASSERT_TRUE(form->ProcessTimer()->isActive());
    // True means that the close is refused for now; the progress window shows the operator that it
    // is pending.
    EXPECT_TRUE(form->Form_QueryUnload(frmProcessLogs::vbFormControlMenu));
    ASSERT_NE(form->ProgressWindow(), nullptr);
    form->tmrProcess_Timer();
    EXPECT_FALSE(form->Unloaded());
    form->tmrProcess_Timer();  // the file is finished and replaced
    EXPECT_FALSE(form->Unloaded());
    EXPECT_EQ(test::ReadWithSndfile(first).rate, 11025);
    form->tmrProcess_Timer();  // the next scan step closes the window
    EXPECT_TRUE(form->Unloaded());
    EXPECT_EQ(form->ProgressWindow(), nullptr);
    EXPECT_EQ(sent, (Strings{"ACTIVE1", "IDLE"}));
    // The second segment is unchanged byte for byte, and the hour keeps its archive date, so a
    // later pass picks up the rest.
    EXPECT_EQ(test::ReadFile(next), nextBytes);
    EXPECT_EQ(log.EventValue("3712201AA", "Actiondates", "ArchiveAudioAt"), "3712205AA");
}

TEST_F(Pass, AServerLogThatCannotBeWrittenDoesNotStopThePass) {
    LogFolder log;
    log.WriteEventFile("3712201AA", "-1", "3712210AA", "3712410AA");
    log.Put(log.day(37122), "3712201AA.WAV");
    // A folder under the log file's name makes every attempt to open that file for writing fail.
    fs::create_directories(log.data() + "/3712310AA.LOG");  // this hour's server log
    WriteServerIni({log.path()});
    auto form = Start();
    RunPass(*form);
    EXPECT_EQ(sent, (Strings{"ACTIVE1", "IDLE"}));
    EXPECT_FALSE(test::Exists(log.day(37122) + "/3712201AA.WAV"));
    EXPECT_EQ(log.EventValue("3712201AA", "Actiondates", "DeleteAudioAt"), "-1");
}

// The text is cut, not dropped: the server still gets the first 512 characters, in the usual place
// between ACTIVE1 and IDLE.
TEST_F(Pass, TextsForTheServerAreCutToTheLinksLimit) {
    // A log folder whose path makes the archive error's text longer than the link carries.
    test::TempDir deep;
    std::string folder = deep.path();
    // Three names of 200 characters add 603 to the path, well beyond 512, while each stays under
    // the usual limit of 255 for a single name.
    for (int i = 0; i < 3; ++i) {
        folder += "/" + std::string(200, static_cast<char>('a' + i));
    }
    fs::create_directories(folder + "/AUDIO/37122");
    fs::create_directories(folder + "/DATA");
    // Only the archive date is written, so nothing of this hour is due for deletion.
    platform::WritePrivateProfileString("Actiondates", "ArchiveAudioAt", "3712205AA",
                                        folder + "/DATA/3712201AA.INF");
    std::string truncated = test::PcmWavBytes(8000, 1, 2.0);
    truncated.resize(44 + 8000);
    test::WriteFile(folder + "/AUDIO/37122/3712201AA.WAV", truncated);
    WriteServerIni({folder});
    auto form = Start();
    RunPass(*form);
    ASSERT_EQ(sent.size(), 3u);
    const std::string full = "FileArchiveError:" + folder + "/AUDIO/37122/3712201AA.WAV";
    EXPECT_EQ(sent[1], full.substr(0, 512));
}

TEST_F(Pass, ALogFolderThatCannotBeUsedIsNeverScanned) {
    // An hour's files under the root of the tree and under a relative path must stay. A relative
    // path is taken from the working folder: a temporary one here, which must stay empty.
    test::TempDir elsewhere;
    // The working folder belongs to the whole process, so it is put back below. The checks in
    // between are EXPECTs, which do not leave the test early and skip that step.
    const fs::path cwd = fs::current_path();
    fs::current_path(elsewhere.path());
    for (const std::string& folder :
         {std::string("/"), std::string("relative/Logger1"), elsewhere.path() + "/missing"}) {
        sent.clear();
        WriteServerIni({folder});
        auto form = Start();
        RunPass(*form);
        // An unusable folder still counts as a log of the pass: it is announced and the pass ends
        // normally, only with empty lists.
        EXPECT_EQ(sent, (Strings{"ACTIVE1", "IDLE"})) << folder;
        EXPECT_EQ(form->ArchiveFileTotal(), 0) << folder;
    }
    fs::current_path(cwd);
    EXPECT_TRUE(test::Names(elsewhere.path()).empty());
}

// The shutdown request arrives before the event loop has run a single tick, yet the due audio is
// deleted and the thirty-second file archived before the window closes.
TEST_F(Pass, TheTimersRunAWholePassAndAShutdownAfterIt) {
    LogFolder log;
    log.WriteEventFile("3712201AA", "-1", "3712210AA", "3712210AA");
    log.WriteEventFile("3712202AA", "3712205AA", "3712410AA", "3712410AA", 1);
    log.Put(log.day(37122), "3712201AA.WAV");
    const std::string wav =
        log.Put(log.day(37122), "3712202AA.WAV", test::PcmWavBytes(8000, 1, 30.0));
    WriteServerIni({log.path()});
    auto form = Start();
    // One millisecond between ticks keeps the test short; the file needs five steps of up to seven
    // seconds of audio.
    form->ProcessTimer()->setInterval(1);
    SendCopyDataString(0, kProcessorCaption, "SHUTDOWN", 0);
    // Through the event loop as the program runs; the wait bounds a hung pass only.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->Unloaded(); }, 120000));
    // The first IDLE ends the pass and the second comes with the closing of the window.
    EXPECT_EQ(sent, (Strings{"ACTIVE1", "IDLE", "IDLE"}));
    EXPECT_EQ(test::Names(log.day(37122)), Strings{"3712202AA.WAV"});
    EXPECT_EQ(test::ReadWithSndfile(wav).rate, 11025);
    EXPECT_EQ(log.EventValue("3712202AA", "Actiondates", "ArchiveAudioAt"), "-1");
}

TEST_F(Pass, EachLogWorksWithItsOwnSettings) {
    // A log of 12 segments an hour, archived at 22.05 kHz, named in its settings file.
    LogFolder log;
    const std::string settingsFile = log.path() + "/Corvane.ini";
    platform::WritePrivateProfileString("General", "Name", "Studio", settingsFile);
    platform::WritePrivateProfileString("General", "Version", "3.0", settingsFile);
    platform::WritePrivateProfileString("LogSettings", "SegmentsPerHour", "12", settingsFile);
    clsAudioFormat archive;
    archive.BuildFormat(22050, 1, 17);
    // Corvane1.fmt holds the format a log archives in. Its 22050 Hz differs from the default
    // 11025, so the rate checked below can only come from this file.
    archive.SaveToFile(log.path() + "/Corvane1.fmt");
    log.WriteEventFile("3712201AA", "3712205AA", "3712410AA", "3712410AA");
    const std::string wav = log.Put(log.day(37122), "3712201AA.WAV", test::PcmWavBytes(8000, 1, 2));
    // A second log of the same name is kept too.
    LogFolder twin;
    platform::WritePrivateProfileString("General", "Name", "Studio", twin.path() + "/Corvane.ini");
    WriteServerIni({log.path(), twin.path()});
    auto form = Start();
    ASSERT_EQ(form->LogList().Count(), 2);
    EXPECT_TRUE(form->LogList().HasKey("Studio"));
    // The list is keyed by name, so a repeated name gets a number added and the second log is not
    // lost.
    EXPECT_TRUE(form->LogList().HasKey("Studio (2)"));
    EXPECT_EQ(test::LabelText(*form, "lblCurrentLog"), "Studio");
    BuildLists(*form, 1);
    form->tmrPrepareLists_Timer();
    EXPECT_EQ(form->ArchiveFileTotal(), 12);  // the event file names no count: the log's own
    // Goes on from the lists closed above and takes the second log in as well.
    RunPass(*form);
    const test::SndView sound = test::ReadWithSndfile(wav);
    EXPECT_EQ(sound.rate, 22050);
    EXPECT_EQ(sent, (Strings{"ACTIVE1", "ACTIVE2", "IDLE"}));
}

// Version 2.5 in the settings file selects the layout without day folders, so both deletion and
// archiving must look in the audio folder itself.
TEST_F(Pass, AFlatLayoutLogKeepsItsAudioInTheAudioFolder) {
    LogFolder log;
    platform::WritePrivateProfileString("General", "Version", "2.5", log.path() + "/Corvane.ini");
    log.WriteEventFile("3712201AA", "-1", "3712210AA", "3712410AA");
    log.WriteEventFile("3712202AA", "3712205AA", "3712410AA", "3712410AA");
    log.Put(log.audio(), "3712201AA.WAV");
    log.Put(log.audio(), "3712201AB.WAV");
    const std::string wav = log.Put(log.audio(), "3712202AA.WAV", test::PcmWavBytes(8000, 1, 2));
    log.Put(log.day(37122), "3712201AC.WAV");  // not where this log keeps audio
    WriteServerIni({log.path()});
    auto form = Start();
    EXPECT_TRUE(form->LogList().item(1)->IsV2Log());
    RunPass(*form);
    // The day folder is left standing although hour 3712201 has expired: a flat log neither
    // searches nor cleans it.
    EXPECT_EQ(test::Names(log.audio()), (Strings{"37122", "3712202AA.WAV"}));
    EXPECT_EQ(test::ReadWithSndfile(wav).rate, 11025);
    EXPECT_EQ(log.EventValue("3712201AA", "Actiondates", "DeleteAudioAt"), "-1");
    EXPECT_EQ(log.EventValue("3712202AA", "Actiondates", "ArchiveAudioAt"), "-1");
}

// A failed search and an empty result must be told apart. An hour without any audio is done and
// gets -1; an hour whose day folder is a link could not be searched and keeps its date.
TEST_F(Pass, AnArchiveEntryWhoseAudioCannotBeSearchedStaysDue) {
    LogFolder log;
    log.WriteEventFile("3712201AA", "3712205AA", "3712410AA", "3712410AA");
    log.WriteEventFile("3712301AA", "3712305AA", "3712410AA", "3712410AA");  // no audio at all
    test::TempDir elsewhere;
    test::WriteFile(elsewhere.file("3712201AA.WAV"), test::PcmWavBytes(8000, 1, 1));
    fs::create_directory_symlink(elsewhere.path(), log.day(37122));
    WriteServerIni({log.path()});
    auto form = Start();
    RunPass(*form);
    const Strings lines = ServerLogLines(log);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Cannot find Audio Files 3712201AA 70"),
              lines.end());
    EXPECT_EQ(log.EventValue("3712201AA", "Actiondates", "ArchiveAudioAt"), "3712205AA");
    EXPECT_EQ(log.EventValue("3712301AA", "Actiondates", "ArchiveAudioAt"), "-1");
    // Still 8000 Hz, so the link was not followed and the file behind it was not converted.
    EXPECT_EQ(test::ReadWithSndfile(elsewhere.file("3712201AA.WAV")).rate, 8000);
}

// Here the link is one level higher, at the audio folder, so the day folder inside it is a real
// one. Both deletion and archiving must still refuse the path, as the two error lines show.
TEST_F(Pass, ALinkedAudioFolderLosesNothingOutsideTheLog) {
    LogFolder log;
    log.WriteEventFile("3712201AA", "-1", "3712205AA", "3712410AA");         // audio expired
    log.WriteEventFile("3712202AA", "3712205AA", "3712410AA", "3712410AA");  // to be archived
    test::TempDir elsewhere;
    const std::string expired = elsewhere.file("37122/3712201AA.WAV");
    const std::string archived = elsewhere.file("37122/3712202AA.WAV");
    fs::create_directories(elsewhere.file("37122"));
    test::WriteFile(expired, test::PcmWavBytes(8000, 1, 1));
    test::WriteFile(archived, test::PcmWavBytes(8000, 1, 1));
    // The name has to be free before the link can be created in its place.
    fs::remove_all(log.audio());
    fs::create_directory_symlink(elsewhere.path(), log.audio());
    WriteServerIni({log.path()});
    auto form = Start();
    RunPass(*form);
    const Strings lines = ServerLogLines(log);
    for (const char* line :
         {"Cannot find Audio Files 3712201AA 70", "Cannot find Audio Files 3712202AA 70"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
    EXPECT_EQ(test::Names(elsewhere.file("37122")), (Strings{"3712201AA.WAV", "3712202AA.WAV"}));
    EXPECT_EQ(test::ReadWithSndfile(archived).rate, 8000);
    // Both hours stay due, so their work is tried again once the folder can be searched.
    EXPECT_EQ(log.EventValue("3712201AA", "Actiondates", "DeleteAudioAt"), "3712205AA");
    EXPECT_EQ(log.EventValue("3712202AA", "Actiondates", "ArchiveAudioAt"), "3712205AA");
}

}  // namespace
}  // namespace corvane
