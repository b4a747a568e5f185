// Deleting an hour's audio and data, and removing empty day folders.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "platform/filelock.h"
#include "purgel/ExpiredFiles.h"
#include "tests/purgel/logfixture.h"

namespace corvane {
namespace {

using test::Exists;
using test::LogFolder;
using test::Names;
namespace fs = std::filesystem;

// Runs the deletion of one hour's recordings and data on real files in a temporary log folder,
// then compares what is left on disk, the lines reported and the due dates in the event file. An
// hour is named by an entry such as 3712310AA, which is day 37123, hour 10. When the audio is
// gone, its dates in the event file become -1; after a failure they keep their values, so the hour
// comes up again. Several cases put a link, a lock or an immutable file in the way and check that
// the rest of the work still happens.
struct Lines {
    std::vector<std::string> lines;
    // The callback captures this object and appends to its lines, so it must not be used after the
    // object is gone.
    ServerLogLine writer() {
        return [this](const std::string& text) { lines.push_back(text); };
    }
};

// The match is on the hour, not on the entry's suffix: asking for 3712310AA also removes AB, AC
// and the .arc file AD.
TEST(DeleteLogAudio, DeletesEveryFileOfTheHourAndMarksTheEventFile) {
    LogFolder log;
    const std::string day = log.day(37123);
    // The last three must survive: one belongs to hour 11, one fits the length of a segment name
    // but has a wrong suffix, and one is no hour file.
    for (const char* name : {"3712310AA.WAV", "3712310AB.WAV", "3712310AC.WAV", "3712310AD.arc",
                             "3712311AA.WAV", "3712310-x.WAV", "notes.txt"}) {
        log.Put(day, name);
    }
    fs::create_directories(day + "/3712310AE.WAV");  // a folder is never a segment file
    log.WriteEventFile("3712310AA", "3712314AA", "3712410AA", "3712410AA");
    Lines out;
    EXPECT_TRUE(DeleteLogAudio(log.path(), false, "3712310AA", out.writer()));
    // Lines are compared in name order, one for each deleted file. The folder 3712310AE.WAV must
    // give no line at all.
    EXPECT_EQ(out.lines,
              (std::vector<std::string>{
                  "Deleted audio file 3712310AA.WAV", "Deleted audio file 3712310AB.WAV",
                  "Deleted audio file 3712310AC.WAV", "Deleted audio file 3712310AD.arc"}));
    EXPECT_EQ(Names(day), (std::vector<std::string>{"3712310-x.WAV", "3712310AE.WAV",
                                                    "3712311AA.WAV", "notes.txt"}));
    // The archive date is closed as well, because there is no audio left to archive. The data date
    // stays, since DeleteLogData handles that part separately.
    EXPECT_EQ(log.EventValue("3712310AA", "Actiondates", "ArchiveAudioAt"), "-1");
    EXPECT_EQ(log.EventValue("3712310AA", "Actiondates", "DeleteAudioAt"), "-1");
    EXPECT_EQ(log.EventValue("3712310AA", "Actiondates", "DeleteDataAt"), "3712410AA");
}

// The number at the end of the line tells the outcomes apart: 0 means there was nothing to delete
// and the hour counts as done, 70 means the search was refused and the hour fails.
TEST(DeleteLogAudio, NoAudioCountsAsDeletedOnlyForNoMatchOrNoFolder) {
    LogFolder log;
    log.WriteEventFile("3712310AA", "3712314AA", "3712410AA", "3712410AA");
    // This entry is for day 37122, whose audio folder is never made; the Put below creates only
    // the folder for 37123.
    log.WriteEventFile("3712210AA", "3712214AA", "3712310AA", "3712310AA");
    log.Put(log.day(37123), "3712311AA.WAV");

    Lines out;
    EXPECT_TRUE(DeleteLogAudio(log.path(), false, "3712310AA", out.writer()));  // no match
    EXPECT_TRUE(DeleteLogAudio(log.path(), false, "3712210AA", out.writer()));  // no folder
    EXPECT_EQ(out.lines, (std::vector<std::string>{"Cannot find Audio Files 3712310AA 0",
                                                   "Cannot find Audio Files 3712210AA 0"}));
    EXPECT_EQ(log.EventValue("3712210AA", "Actiondates", "DeleteAudioAt"), "-1");

    // A day folder that is a link cannot be searched safely: the hour stays due.
    test::TempDir elsewhere;
    const std::string target = elsewhere.file("37124");
    fs::create_directories(target);
    test::WriteFile(target + "/3712410AA.WAV", "x");
    fs::create_directory_symlink(target, log.day(37124));
    log.WriteEventFile("3712410AA", "3712414AA", "3712510AA", "3712510AA");
    out.lines.clear();
    EXPECT_FALSE(DeleteLogAudio(log.path(), false, "3712410AA", out.writer()));
    EXPECT_EQ(out.lines, (std::vector<std::string>{"Cannot find Audio Files 3712410AA 70"}));
    // The file behind the link matches the hour exactly, so it would be gone if the search had
    // followed the link.
    EXPECT_TRUE(Exists(target + "/3712410AA.WAV"));
    EXPECT_EQ(log.EventValue("3712410AA", "Actiondates", "DeleteAudioAt"), "3712510AA");
}

// A link higher up is as dangerous as a linked day folder, because every path below it leads out
// of the log. Audio and data are judged separately: with AUDIO linked the data deletion still
// succeeds, and with DATA linked the audio part succeeds because its real folder holds nothing for
// the hour.
TEST(DeleteLogAudio, NothingIsDeletedOrMarkedThroughALinkedAudioOrDataFolder) {
    const std::string refusedAudio = "Cannot find Audio Files 3712310AA 70";
    const std::string refusedData = "Cannot delete one of the Data Files for 3712310AA70";
    const std::string dataGone = "Deleted Data File Group 3712310AA";
    struct Case {
        std::string linked;  // the folder of the log that is a link to a folder elsewhere
        bool flat;
        bool audioGone;
        bool dataGone;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // The link lies above the day folder.
        {"AUDIO", false, false, true, {refusedAudio, dataGone}},
        {"AUDIO", true, false, true, {refusedAudio, dataGone}},
        // The log has no audio; its event file and data lie outside (DATA and DATA/DAB refused).
        {"DATA",
         false,
         true,
         false,
         {"Cannot find Audio Files 3712310AA 0", refusedData, refusedData}},
    };
    // The tree the link points at looks like the log's own: a day folder, data and DAB texts.
    const char* outsideFiles[] = {"37123/3712310AA.WAV", "37123/3712310AB.WAV",
                                  "3712310AA.WAV",       "3712310AA.INF",
                                  "3712310AA.smk",       "DAB/3712310AA.DLS"};
    for (const Case& c : cases) {
        LogFolder log;
        test::TempDir elsewhere;
        const std::string outside = elsewhere.path();
        for (const char* name : outsideFiles) {
            fs::create_directories(fs::path(outside + "/" + name).parent_path());
            test::WriteFile(outside + "/" + name, "x");
        }
        // The fixture has already made this folder, so it must go before a link can take its name.
        // Removing DATA takes DAB with it, and DAB is then reached through the link.
        fs::remove_all(log.path() + "/" + c.linked);
        fs::create_directory_symlink(outside, log.path() + "/" + c.linked);
        Lines out;
        EXPECT_EQ(DeleteLogAudio(log.path(), c.flat, "3712310AA", out.writer()), c.audioGone)
            << c.linked;
        EXPECT_EQ(DeleteLogData(log.path(), "3712310AA", out.writer(), {}), c.dataGone) << c.linked;
        EXPECT_EQ(out.lines, c.lines) << c.linked;
        // Day 37200 makes the outside folder 37123 old enough to be considered, so its age cannot
        // be what protects it.
        DeleteEmptyAudioFolders(log.path(), 37200);
        for (const char* name : outsideFiles) {
            // Comparing the contents catches more than a deletion: with DATA linked, 3712310AA.INF
            // is the event file, and marking it through the link would change its text.
            EXPECT_EQ(test::ReadFile(outside + "/" + name), "x") << c.linked << " " << name;
        }
    }
}

// One busy file must not stop the loop: AA and AC, on either side of it in name order, are still
// deleted.
TEST(DeleteLogAudio, AFileBeingWrittenFailsTheHourAndTheRestStillGoes) {
    LogFolder log;
    const std::string day = log.day(37123);
    log.Put(day, "3712310AA.WAV");
    const std::string busy = log.Put(day, "3712310AB.WAV");
    log.Put(day, "3712310AC.WAV");
    log.WriteEventFile("3712310AA", "3712314AA", "3712410AA", "3712410AA");
    // The descriptor stays open until the deletion has returned, so the lock is held for the whole
    // call.
    const int fd = ::open(busy.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(platform::LockFileExclusive(fd), 0);
    Lines out;
    EXPECT_FALSE(DeleteLogAudio(log.path(), false, "3712310AA", out.writer()));
    ::close(fd);
    // The last line is a summary for the hour and is named after the entry. It mentions
    // 3712310AA.WAV although that file was deleted and AB is the one that stayed.
    EXPECT_EQ(out.lines,
              (std::vector<std::string>{
                  "Deleted audio file 3712310AA.WAV", "Cannot delete Audio File 3712310AB.WAV 70",
                  "Deleted audio file 3712310AC.WAV", "Cannot delete Audio File 3712310AA.WAV70"}));
    EXPECT_TRUE(Exists(busy));
    // Both dates keep their values, so the hour is still due and a later pass can try the
    // remaining file again.
    EXPECT_EQ(log.EventValue("3712310AA", "Actiondates", "DeleteAudioAt"), "3712410AA");
    EXPECT_EQ(log.EventValue("3712310AA", "Actiondates", "ArchiveAudioAt"), "3712314AA");
}

TEST(DeleteLogAudio, AFileThatCannotBeDeletedFailsTheHour) {
    LogFolder log;
    const std::string day = log.day(37123);
    const std::string stuck = log.Put(day, "3712310AA.WAV");
    log.Put(day, "3712310AB.WAV");
    log.WriteEventFile("3712310AA", "3712314AA", "3712410AA", "3712410AA");
    // Declared after the log, so it is destroyed first and clears the flag before the log's own
    // destructor runs. In the other order the file could not be removed with its folder.
    test::ScopedImmutable immutable(stuck);
    if (!immutable.ok()) {
        GTEST_SKIP() << "the file system cannot make a file immutable here";
    }
    Lines out;
    EXPECT_FALSE(DeleteLogAudio(log.path(), false, "3712310AA", out.writer()));
    // Here the stuck file and the entry share a name, so AA appears twice: once for the file
    // itself and once in the summary for the hour.
    EXPECT_EQ(out.lines, (std::vector<std::string>{"Cannot delete Audio File 3712310AA.WAV 70",
                                                   "Deleted audio file 3712310AB.WAV",
                                                   "Cannot delete Audio File 3712310AA.WAV70"}));
    EXPECT_EQ(log.EventValue("3712310AA", "Actiondates", "DeleteAudioAt"), "3712410AA");
}

// With the flat flag set, files lie directly in AUDIO. The day folder holds a file of the same
// hour, which shows that it is not searched as well.
TEST(DeleteLogAudio, FlatLayoutSearchesTheAudioFolder) {
    LogFolder log;
    log.Put(log.audio(), "3712310AA.WAV");
    log.Put(log.audio(), "3712310AB.WAV");
    log.Put(log.day(37123), "3712310AC.WAV");  // not where a flat-layout log keeps audio
    Lines out;
    EXPECT_TRUE(DeleteLogAudio(log.path(), true, "3712310AA", out.writer()));
    EXPECT_EQ(out.lines.size(), 2u);
    EXPECT_FALSE(Exists(log.audio() + "/3712310AA.WAV"));
    EXPECT_TRUE(Exists(log.day(37123) + "/3712310AC.WAV"));
    // The deletion succeeds without an event file, and marking the dates must not create one.
    EXPECT_FALSE(Exists(log.eventFile("3712310AA")));  // no event file is made up
}

TEST(DeleteLogAudio, RefusesUnsafeFoldersAndForeignEntries) {
    LogFolder log;
    log.Put(log.day(37123), "3712310AA.WAV");
    Lines out;
    // The folder must be an absolute path to an existing log and not the root. Each refusal
    // returns false before anything is reported, which the empty list at the end confirms.
    for (const std::string& folder : {std::string(), std::string("relative/Logger1"),
                                      std::string("/"), log.path() + "/missing"}) {
        EXPECT_FALSE(DeleteLogAudio(folder, false, "3712310AA", out.writer())) << folder;
    }
    // An entry must be a full segment base name. A bare hour, wildcards or a path part could widen
    // the match or move it to another folder.
    for (const char* entry : {"", "3712310", "*******AA", "3712310AA/../x"}) {
        EXPECT_FALSE(DeleteLogAudio(log.path(), false, entry, out.writer())) << entry;
        EXPECT_FALSE(DeleteLogData(log.path(), entry, out.writer(), {})) << entry;
    }
    EXPECT_TRUE(Exists(log.day(37123) + "/3712310AA.WAV"));
    EXPECT_TRUE(out.lines.empty());
}

// The event file 3712310AA.INF is one of the data files, so this step also removes the hour's due
// dates. Files of hour 11 and names without an hour stay, in DATA as well as in DAB.
TEST(DeleteLogData, DeletesDataAndDabFilesOfTheHour) {
    LogFolder log;
    for (const char* name :
         {"3712310AA.INF", "3712310AA.smk", "3712310AA.LOG", "3712311AA.INF", "WEEKLY.INF"}) {
        log.Put(log.data(), name);
    }
    log.Put(log.dab(), "3712310AA.DLS");
    log.Put(log.dab(), "3712312AA.DLS");
    int yields = 0;
    Lines out;
    EXPECT_TRUE(DeleteLogData(log.path(), "3712310AA", out.writer(), [&] { ++yields; }));
    EXPECT_EQ(out.lines, (std::vector<std::string>{"Deleted Data File Group 3712310AA"}));
    // DAB is in the list because Names also returns folders.
    EXPECT_EQ(Names(log.data()), (std::vector<std::string>{"3712311AA.INF", "DAB", "WEEKLY.INF"}));
    EXPECT_EQ(Names(log.dab()), (std::vector<std::string>{"3712312AA.DLS"}));
    // The callback passed as the last argument runs once for this hour; the other tests pass an
    // empty one, which must be accepted.
    EXPECT_EQ(yields, 1);

    // Nothing left to match (no DAB texts either) is no failure.
    out.lines.clear();
    EXPECT_TRUE(DeleteLogData(log.path(), "3712310AA", out.writer(), {}));
    EXPECT_EQ(out.lines, (std::vector<std::string>{"Deleted Data File Group 3712310AA"}));
}

TEST(DeleteLogData, AFailedFolderIsReportedAndTheOtherStillDeleted) {
    LogFolder log;
    log.Put(log.data(), "3712310AA.INF");
    test::TempDir elsewhere;
    test::WriteFile(elsewhere.file("3712310AA.DLS"), "x");
    // A plain remove is enough because the fixture's DAB folder is still empty.
    fs::remove(log.dab());
    fs::create_directory_symlink(elsewhere.path(), log.dab());
    Lines out;
    EXPECT_FALSE(DeleteLogData(log.path(), "3712310AA", out.writer(), {}));
    // Only the failure is reported; the line for a deleted group is left out even though the files
    // in DATA went.
    EXPECT_EQ(out.lines,
              (std::vector<std::string>{"Cannot delete one of the Data Files for 3712310AA70"}));
    EXPECT_FALSE(Exists(log.data() + "/3712310AA.INF"));
    EXPECT_TRUE(Exists(elsewhere.file("3712310AA.DLS")));
}

TEST(DeleteLogData, ALockedDataFileFailsTheHourAndTheDabTextsStillGo) {
    LogFolder log;
    const std::string stuck = log.Put(log.data(), "3712310AA.smk");
    log.Put(log.data(), "3712310AA.INF");
    log.Put(log.dab(), "3712310AA.DLS");
    test::ScopedImmutable immutable(stuck);
    if (!immutable.ok()) {
        GTEST_SKIP() << "the file system cannot make a file immutable here";
    }
    Lines out;
    EXPECT_FALSE(DeleteLogData(log.path(), "3712310AA", out.writer(), {}));
    EXPECT_EQ(out.lines,
              (std::vector<std::string>{"Cannot delete one of the Data Files for 3712310AA70"}));
    // The .INF file beside the immutable one is gone, so a failure on one file does not end the
    // work in its folder either.
    EXPECT_EQ(Names(log.data()), (std::vector<std::string>{"3712310AA.smk", "DAB"}));
    EXPECT_TRUE(Names(log.dab()).empty());
}

// A folder goes only if its name is five digits, its day is before the given one, it is empty and
// it is not a link. With 37123 as today, 37119 and 37120 qualify, while 37121 holds a file and
// 37123 is not yet over.
TEST(DeleteEmptyAudioFolders, RemovesOnlyEmptyDayFoldersBeforeToday) {
    LogFolder log;
    for (int32_t day : {37119, 37120, 37123, 37124}) {
        fs::create_directories(log.day(day));
    }
    log.Put(log.day(37121), "3712110AA.WAV");
    fs::create_directories(log.audio() + "/abcde");
    fs::create_directories(log.audio() + "/0001");
    log.Put(log.audio(), "3712010AA.WAV");  // a flat-layout file
    test::TempDir elsewhere;
    // The link has an old day as its name and an empty target, so only its being a link keeps it
    // in place.
    fs::create_directory_symlink(elsewhere.path(), log.audio() + "/37118");

    DeleteEmptyAudioFolders(log.path(), 37123);
    EXPECT_EQ(Names(log.audio()), (std::vector<std::string>{"0001", "37118", "3712010AA.WAV",
                                                            "37121", "37123", "37124", "abcde"}));
    EXPECT_TRUE(fs::is_directory(elsewhere.path()));
}

}  // namespace
}  // namespace corvane
