// The wizard's finish: server settings, log folders, directory files, shares and the running log;
// the client paths and shares of log folders; the log folder test.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "common/DirectoryFile.h"
#include "common/FileHelpers.h"
#include "common/RegistryHelpers.h"
#include "common/ServerSettingsFile.h"
#include "common/TextHelpers.h"
#include "hardware/HardwareSettings.h"
#include "logengine/clsLog.h"
#include "platform/disks.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/vbstr.h"
#include "tests/support/testsupport.h"
#include "wizard/LogFolderTest.h"
#include "wizard/LogShares.h"
#include "wizard/WizardSettingsStore.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// The fallback "<missing>" lets a test tell a key that was never written from one stored with an
// empty value, so the same helper serves the checks that a section must not exist.
std::string Ini(const std::string& section, const std::string& key, const std::string& file) {
    return platform::GetPrivateProfileString(section, key, "<missing>", file);
}

// A file that does not exist gives an empty list instead of an error, so a test can expect 0
// records from a directory file that the save must not create. Records are numbered from 1 up to
// and including RecordCount().
std::vector<DirectoryRecord> ReadDirectory(const std::string& path) {
    std::vector<DirectoryRecord> records;
    if (!fs::exists(path)) {
        return records;
    }
    DirectoryFile file;
    file.Open(path);
    for (int32_t i = 1; i <= file.RecordCount(); ++i) {
        records.push_back(file.ReadRecord(i));
    }
    file.Close();
    return records;
}

// ---- Client paths and shares -----------------------------------------------------------------

TEST(LogShares, TheBaseFolderIsSharedNeverAFolderAboveIt) {
    // The parent of the log folder is shared and the client path keeps only the last folder name:
    // /home/station/corvane/log1 shares /home/station/corvane and is reached as
    // \\STUDIO\Corvane\log1. The parent of /mylog would be the root of the disk, so /mylog itself
    // is shared and no folder name follows the share name. The root and a relative path give
    // nothing to share, and a network path is passed on unchanged.
    struct Case {
        const char* folder;
        const char* shared;
        const char* clientPath;
    } cases[] = {
        {"/home/station/corvane/log1", "/home/station/corvane", "\\\\STUDIO\\Corvane\\log1"},
        {"/srv/radio/log2/", "/srv/radio", "\\\\STUDIO\\Corvane\\log2"},
        {"/mylog", "/mylog", "\\\\STUDIO\\Corvane"},
        {"/", "", "\\\\STUDIO\\Corvane"},
        {"relative/log1", "", "\\\\STUDIO\\Corvane"},
        {"\\\\srv\\share\\newlog", "", "\\\\srv\\share\\newlog"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AudioShareFolder(c.folder), c.shared) << c.folder;
        EXPECT_EQ(ClientPathOfLogFolder(c.folder, "STUDIO"), c.clientPath) << c.folder;
    }
    // A comments share publishes the comments folder alone, under its own name.
    EXPECT_EQ(CommentLocationOfFolder("/srv/comments/log1", "STUDIO"), "\\\\STUDIO\\log1");
    // A trailing slash does not count as an empty last part: the name is still taken from
    // "comments".
    EXPECT_EQ(CommentLocationOfFolder("/srv/comments/", "STUDIO"), "\\\\STUDIO\\comments");
    EXPECT_EQ(CommentLocationOfFolder("\\\\server\\comments\\log1", "STUDIO"),
              "\\\\server\\comments\\log1");
    // Without a comments folder there must be no client location either, not a bare computer name.
    EXPECT_EQ(CommentLocationOfFolder("", "STUDIO"), "");
}

TEST(LogShares, AudioAndCommentsShares) {
    test::TempDir dir;
    const std::string computer = GetLocalComputerName();
    // With nullptr in place of a lookup function, no existing share of the computer is consulted,
    // so the expected names do not depend on the machine that runs the test.
    ShareNames names(nullptr);
    clsLog log;
    log.Stream().setlogPath(dir.file("corvane/log1"));
    // PlanLogShares has two results: it returns the shares to ask for, and it writes the matching
    // client paths into the log itself. The requests are checked first, then DirLogPath here and
    // AltCommentLoc after the second call.
    std::vector<ShareRequest> asked = PlanLogShares(log, names);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].localFolder, dir.file("corvane"));
    EXPECT_EQ(asked[0].shareName, "Corvane");
    EXPECT_EQ(asked[0].computer, "\\\\" + computer);
    EXPECT_EQ(asked[0].remark, "Corvane Audio Share");
    EXPECT_EQ(asked[0].permissions, 127);
    EXPECT_EQ(asked[0].access, ShareAccess::Audio);
    EXPECT_EQ(log.Stream().DirLogPath, "\\\\" + computer + "\\Corvane\\log1");

    // A comments folder: the audio share becomes read only and the comments share is asked for.
    log.Stream().AltCommentsPath = dir.file("comments/log1");
    asked = PlanLogShares(log, names);
    ASSERT_EQ(asked.size(), 2u);
    // The same audio folder was asked for with 127 before. Only the comments folder set on the log
    // has changed, so the permissions of the audio share depend on it.
    EXPECT_EQ(asked[0].permissions, 1);
    EXPECT_EQ(asked[1].localFolder, dir.file("comments/log1"));
    EXPECT_EQ(asked[1].shareName, "log1");
    EXPECT_EQ(asked[1].remark, "Corvane Comments Share");
    EXPECT_EQ(asked[1].permissions, 127);
    EXPECT_EQ(asked[1].access, ShareAccess::Comments);
    EXPECT_EQ(log.AltCommentLoc(), "\\\\" + computer + "\\log1");

    // Network folders are shared by their own server: nothing is asked.
    log.Stream().setlogPath("\\\\NAS\\audio\\log1");
    // Both folders have to be network paths here: a comments folder left on the local disk would
    // still produce a request of its own.
    log.Stream().AltCommentsPath = "\\\\NAS\\comments";
    EXPECT_TRUE(PlanLogShares(log, names).empty());
}

TEST(LogShares, TwoSharesNeverClaimOneName) {
    // This computer already shares another folder as "Corvane".
    ShareNames names([](const std::string& name) {
        // The lookup answers with the folder that a share name publishes, or an empty string when
        // the name is free. The trailing slash is there on purpose of the comparison: the case
        // "/elsewhere" below must still be recognised as the same folder.
        return EqualsNoCase(name, "Corvane") ? std::string("/elsewhere/") : std::string();
    });
    // The order of the cases matters, because one ShareNames object remembers what it has handed
    // out. "Corvane" is taken by /elsewhere, so /srv/a gets Corvane2; /srv/b then finds both names
    // taken and gets Corvane3. The comments request for "corvane2" meets Corvane2, which differs
    // only in case and belongs to the same folder but with audio access, so a 2 is added to the
    // wanted name: corvane22.
    struct Case {
        const char* folder;
        const char* wanted;
        ShareAccess access;
        const char* name;
    } cases[] = {
        {"/srv/a", "Corvane", ShareAccess::Audio, "Corvane2"},
        {"/srv/a/", "Corvane", ShareAccess::Audio, "Corvane2"},  // the same folder again
        {"/srv/b", "Corvane", ShareAccess::Audio, "Corvane3"},
        {"/elsewhere", "Corvane", ShareAccess::Audio, "Corvane"},    // what the share publishes
        {"/srv/a", "corvane2", ShareAccess::Comments, "corvane22"},  // one folder, two lists
        {"/x/notes", "notes", ShareAccess::Comments, "notes"},
        {"/y/notes", "notes", ShareAccess::Comments, "notes2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names.NameFor(c.folder, c.wanted, c.access), c.name) << c.folder;
    }
}

// ---- The log folder test ---------------------------------------------------------------------

TEST(LogFolderTest, LeavesTheDiskAsItWas) {
    test::TempDir dir;
    // A folder not made yet: made to find out, then removed again, down to what existed.
    EXPECT_EQ(TestCreateLogFolder(dir.file("a/b/c"), true), dir.path());
    // The result above is the nearest folder that existed beforehand. Looking for "a", the topmost
    // folder that had to be made, shows that the whole chain a/b/c is gone and not just its last
    // part.
    EXPECT_FALSE(fs::exists(dir.file("a")));
    // An existing folder: nothing made or removed.
    fs::create_directories(dir.file("keep"));
    // When the folder already exists, the result is the folder itself.
    EXPECT_EQ(TestCreateLogFolder(dir.file("keep"), false), dir.file("keep"));
    EXPECT_TRUE(fs::exists(dir.file("keep")));
    // A path below a file cannot be made: no result, and nothing is left behind.
    test::WriteFile(dir.file("file"), "x");
    EXPECT_EQ(TestCreateLogFolder(dir.file("file/log1"), true), "");
    // The clean-up after the failed attempt must not take the file that stood in the way.
    EXPECT_TRUE(fs::is_regular_file(dir.file("file")));
    // A network folder cannot be reached by its name here.
    EXPECT_EQ(TestCreateLogFolder("\\\\server\\share\\newlog", true), "");
}

TEST(LogFolderTest, RemovesOnlyEmptyFoldersBelowTheStop) {
    test::TempDir dir;
    fs::create_directories(dir.file("x/y/z"));
    test::WriteFile(dir.file("x/kept.txt"), "data");
    // The removal climbs from z: z and y are empty and go, then x still holds kept.txt and ends
    // the climb before the stop folder is reached.
    RemovePath(dir.file("x/y/z"), dir.path());
    EXPECT_FALSE(fs::exists(dir.file("x/y")));
    EXPECT_TRUE(fs::exists(dir.file("x/kept.txt")));  // x is not empty: it stays
    // Never beyond the stop folder, never a relative path.
    fs::create_directories(dir.file("p/q"));
    // Once q is removed, p is empty as well, so only the stop argument keeps it in place.
    RemovePath(dir.file("p/q"), dir.file("p"));
    EXPECT_TRUE(fs::exists(dir.file("p")));
    RemovePath("relative/path", "");
    EXPECT_TRUE(fs::exists(dir.path()));
}

// ---- The finish --------------------------------------------------------------------------------

class WizardSave : public ::testing::Test {
  protected:
    // Makes the log on first use, so that a job can ask for any number. References to the logs
    // stay valid while others are added, because a std::map does not move its elements; the tests
    // hold on to the result of MakeLog for this reason.
    std::unique_ptr<clsLog>& Log(int16_t n) {
        auto& slot = logs_[n];
        if (!slot) {
            slot = std::make_unique<clsLog>();
        }
        return slot;
    }
    // A log in <temp>/corvane/log<n> with client path \\SERVER\Corvane\log<n>.
    clsLog& MakeLog(int16_t n, const std::string& name) {
        clsLog& log = *Log(n);
        log.setName(name);
        log.Stream().setlogPath(dir_.file("corvane/log" + std::to_string(n)));
        // This client path is only a starting value. The save plans the shares again and replaces
        // the computer name, as the directory record in the two-log test shows.
        log.Stream().DirLogPath = "\\\\SERVER\\Corvane\\log" + std::to_string(n);
        return log;
    }
    // Setup number 0 saves the whole server with logs 1 to numLogs; another number saves that one
    // log, and numLogs can then be 0. The callbacks capture the fixture, so a job must not outlive
    // the test that made it.
    WizardSaveJob Job(int16_t setup, int16_t numLogs) {
        WizardSaveJob job;
        job.setupLogNumber = setup;
        job.numLogs = numLogs;
        job.logs = [this](int16_t n) -> clsLog& { return *Log(n); };
        job.units = &units_;
        job.requestShare = [this](const ShareRequest& r) {
            shares_.push_back(r);
            return shares_.size() > 1 ? 2118 : 0;  // the second request finds the share made
        };
        // Reports every share name as free, so the first audio folder gets "Corvane" itself.
        job.sharedFolder = [](const std::string&) { return std::string(); };
        return job;
    }
    std::string LogFile(int16_t n, const char* name) {
        return dir_.file("corvane/log" + std::to_string(n) + "/" + name);
    }

    test::ScopedSettingsFolder settings_;
    test::TempDir dir_;
    MsgBoxRecorder boxes_;
    std::map<int16_t, std::unique_ptr<clsLog>> logs_;
    // Left untouched, the units produce no Hardware section; a test that wants one sets CardType,
    // starting with the first unit.
    WizardUnits units_{};
    std::vector<ShareRequest> shares_;
};

TEST_F(WizardSave, ServerSetUpWithTwoLogs) {
    MakeLog(1, "Studio A");
    MakeLog(2, "Studio B");
    WizardSaveJob job = Job(0, 2);
    // The blanks around the path must be gone from the stored LastDir, and the file has to be
    // recognised as the default directory file in spite of them.
    job.dirPath = "  " + dir_.file("corvane/default.dir") + " ";
    SaveWizardSettings(job);

    EXPECT_EQ(Ini("General", "LogCount", kServerSettingsFile), "2");
    EXPECT_EQ(Ini("DirManage", "LastDir", kServerSettingsFile), dir_.file("corvane/default.dir"));
    for (int16_t n : {1, 2}) {
        const std::string section = "Log" + std::to_string(n);
        EXPECT_EQ(Ini(section, "LogPath", kServerSettingsFile), Log(n)->logPath()) << n;
        EXPECT_TRUE(fs::exists(LogFile(n, "Corvane.ini"))) << n;
        EXPECT_TRUE(fs::is_directory(LogFile(n, "DATA/DAB"))) << n;
        // Neither the enabled state nor the log number was set by the fixture: the save fills in
        // both.
        EXPECT_TRUE(Log(n)->Stream().Enabled());
        EXPECT_EQ(Log(n)->Stream().logNum(), n);
    }
    // Both audio shares name the same folder; the second request failing changes nothing.
    ASSERT_EQ(shares_.size(), 2u);
    EXPECT_EQ(shares_[0].localFolder, shares_[1].localFolder);
    EXPECT_EQ(shares_[0].remark, "Corvane Audio Share");
    // The default directory file beside the log folders holds both logs, once each (the page's
    // file is the same file).
    const auto records = ReadDirectory(dir_.file("corvane/default.dir"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(Trim(records[0].name), "Studio A");
    EXPECT_EQ(Trim(records[1].path), "\\\\" + GetLocalComputerName() + "\\Corvane\\log2");
    // No units: no unit section.
    EXPECT_EQ(Ini("Hardware1", "CardType", kServerSettingsFile), "<missing>");
}

TEST_F(WizardSave, ALogThatCannotBeStoredIsReportedAndNotCounted) {
    MakeLog(1, "Studio A");
    // The line break in the folder name is what makes log 2 fail, since a value in a settings file
    // takes a single line.
    MakeLog(2, "Studio B").Stream().setlogPath(dir_.file("corvane/log\n2"));
    MakeLog(3, "Studio C");
    SaveWizardSettings(Job(0, 3));
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_EQ(boxes_.boxes()[0].prompt.rfind("There was a problem saving the settings of log 2", 0),
              0u);
    // The failure of log 2 does not end the save: log 3 still gets its folder and its settings
    // file.
    EXPECT_TRUE(fs::exists(LogFile(3, "Corvane.ini")));
    // The server loads logs 1 to LogCount: log 2 has no folder in its section.
    EXPECT_EQ(Ini("General", "LogCount", kServerSettingsFile), "1");
}

TEST_F(WizardSave, TheSharesAreMadeWithTheirAccessLists) {
    const std::string calls = dir_.file("net-calls.txt");
    const std::string net = dir_.file("net");
    test::WriteFile(net, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> '" + calls +
                             "'\necho >> '" + calls + "'\n");
    fs::permissions(net, fs::perms::owner_all);
    clsLog& log = MakeLog(1, "Studio A");
    log.Stream().AltCommentsPath = dir_.file("notes");
    WizardSaveJob job = Job(0, 1);
    // Replaces the recording callback of the fixture with the real one, which runs the command
    // given here.
    job.requestShare = SystemShares(net);
    SaveWizardSettings(job);
    // Because the log has a comments folder, the audio share is given Everyone:R and only the
    // comments share Everyone:F.
    EXPECT_EQ(test::ReadFile(calls), "[usershare][add][Corvane][" + dir_.file("corvane") +
                                         "][Corvane Audio Share][Everyone:R][guest_ok=n]\n"
                                         "[usershare][add][notes][" +
                                         dir_.file("notes") +
                                         "][Corvane Comments Share][Everyone:F][guest_ok=n]\n");
    // The client paths saved are the ones that reach those shares.
    const std::string computer = GetLocalComputerName();
    EXPECT_EQ(Ini("Log1", "DirLogPath", kServerSettingsFile),
              "\\\\" + computer + "\\Corvane\\log1");
    EXPECT_EQ(Ini("General", "AltCommentLoc", LogFile(1, "Corvane.ini")),
              "\\\\" + computer + "\\notes");

    // The comments share's access list has its own setting.
    SaveRegString(platform::HKEY_LOCAL_MACHINE, kProductRegKey, kCommentShareAccessListValue,
                  "STATION\\editors:F,Everyone:R", platform::kDefaultCommentShareAcl);
    // The script appends to its file, so the calls of the first save are dropped to leave only
    // those of the second. The job is unchanged and its callback was built before the setting was
    // stored, so the access list has to be read when a share is requested.
    fs::remove(calls);
    SaveWizardSettings(job);
    EXPECT_NE(test::ReadFile(calls).find("[STATION\\editors:F,Everyone:R]"), std::string::npos);
}

TEST_F(WizardSave, UnitsUpToTheFirstOfTypeNone) {
    MakeLog(1, "Studio A");
    units_[0].CardType = cardtype::SerialBox;
    units_[0].ComPortNo = 3;
    units_[0].Lines(1).Description = " Mic live\r\n";
    units_[0].Lines(1).DefaultColour = 255;
    units_[0].Lines(9).Description = "beyond the serial box's inputs";
    units_[0].Lines(2).PortActiveLow = 1;
    // units_[1] was never given a type and ends the list. Sections count from 1, so this unit
    // would have been Hardware3.
    units_[2].CardType = cardtype::Joystick;  // behind a unit of type 0: not written
    SaveWizardSettings(Job(0, 1));

    EXPECT_EQ(Ini("Hardware1", "CardType", kServerSettingsFile), "3");
    EXPECT_EQ(Ini("Hardware1", "ComPortNo", kServerSettingsFile), "3");
    EXPECT_EQ(Ini("Hardware1", "PortActiveLow2", kServerSettingsFile), "1");
    EXPECT_EQ(Ini("Hardware1", "PortType16", kServerSettingsFile), "0");
    // The surrounding blank and the line break are stripped, which also keeps the description on
    // one line of the file.
    EXPECT_EQ(Ini("Hardware1", "Description1", kServerSettingsFile), "Mic live");
    EXPECT_EQ(Ini("Hardware1", "DefaultColour1", kServerSettingsFile), "255");
    EXPECT_EQ(Ini("Hardware1", "Description9", kServerSettingsFile), "<missing>");
    EXPECT_EQ(Ini("Hardware3", "CardType", kServerSettingsFile), "<missing>");
    // The log's own hardware file carries the line names, although its folder was new.
    EXPECT_EQ(Ini("Hardware1", "Description1", LogFile(1, kLogHardwareFile)), "Mic live");
    EXPECT_EQ(Ini("Hardware1", "DefaultColour1", LogFile(1, kLogHardwareFile)), "255");
}

TEST_F(WizardSave, DirectoryFiles) {
    struct Case {
        bool prevent;
        bool pageFileIsDefault;
        size_t inDefault, inOther;
    } cases[] = {
        {false, false, 1, 1},
        {true, false, 0, 1},
        {true, true, 0, 0},
    };
    for (const Case& c : cases) {
        // Each round starts without the files of the round before, since a record left in them
        // would spoil the counts. In the last case the page names the default file while default
        // files are prevented, so neither file gets a record.
        fs::remove_all(dir_.file("corvane"));
        fs::remove_all(dir_.file("clients"));
        fs::create_directories(dir_.file("clients"));
        MakeLog(1, "Studio A");
        WizardSaveJob job = Job(0, 1);
        job.preventDefaultDirs = c.prevent;
        job.dirPath =
            c.pageFileIsDefault ? dir_.file("corvane/default.dir") : dir_.file("clients/list.dir");
        SaveWizardSettings(job);
        EXPECT_EQ(ReadDirectory(dir_.file("corvane/default.dir")).size(), c.inDefault);
        EXPECT_EQ(ReadDirectory(dir_.file("clients/list.dir")).size(), c.inOther);
    }
}

TEST_F(WizardSave, OneLogModeWritesOnlyThatLogAndUpdatesTheRunningLog) {
    // A count that matches nothing in this test: if the save wrote LogCount at all, the 7 would be
    // lost.
    platform::WritePrivateProfileString("General", "LogCount", "7", kServerSettingsFile);
    clsLog& edited = MakeLog(5, "New Name");
    edited.setDeleteHours(500);
    units_[0].CardType = cardtype::SerialBox;
    clsLog running;
    running.setName("Old Name");
    running.Stream().setlogPath(edited.logPath());
    WizardSaveJob job = Job(5, 0);
    // The callback returns null for a log that is not running; here only log 5 has a live object
    // to update.
    job.runningLog = [&](int16_t n) { return n == 5 ? &running : nullptr; };
    SaveWizardSettings(job);

    EXPECT_EQ(Ini("General", "LogCount", kServerSettingsFile), "7");
    // A unit was set up above, yet saving a single log leaves the server's hardware sections
    // alone.
    EXPECT_EQ(Ini("Hardware1", "CardType", kServerSettingsFile), "<missing>");
    EXPECT_EQ(Ini("DirManage", "LastDir", kServerSettingsFile), "<missing>");
    EXPECT_NE(Ini("Log5", "LogPath", kServerSettingsFile), "<missing>");
    EXPECT_EQ(Ini("Log1", "LogPath", kServerSettingsFile), "<missing>");
    EXPECT_TRUE(fs::exists(LogFile(5, "Corvane.ini")));
    // The live object takes over the edited name and hours directly, without being loaded again.
    EXPECT_EQ(running.Name(), "New Name");
    EXPECT_EQ(running.DeleteHours(), 500);
}

TEST(WizardCopies, AFullCopyKeepsWhatTheLogsCopyLeavesOut) {
    clsLog log;
    log.setlogNum(4);
    log.setName("Studio");
    log.setAltCommentLoc("\\\\SERVER\\comments");
    log.AllowClientAccess = true;
    log.MinAllowedLog = 2;
    log.MaxAllowedLog = 9;
    log.DABPassThru = true;
    log.DABPassServiceName = "svc";
    log.DABPassServicePassword = "pw";
    log.DABLogServicePassword = "scrambled";
    log.setDABPassIPAddr("10.0.0.1");
    log.setDeleteHours(300);
    // Every value set above is compared below, so a field that the copy drops shows up here. A new
    // field that FullCopyOfLog has to carry needs a line in both places.
    const std::unique_ptr<clsLog> copy = FullCopyOfLog(log);
    EXPECT_EQ(copy->logNum(), 4);
    EXPECT_EQ(copy->Name(), "Studio");
    EXPECT_EQ(copy->AltCommentLoc(), "\\\\SERVER\\comments");
    EXPECT_TRUE(copy->AllowClientAccess);
    EXPECT_EQ(copy->MinAllowedLog, 2);
    EXPECT_EQ(copy->MaxAllowedLog, 9);
    EXPECT_TRUE(copy->DABPassThru);
    EXPECT_EQ(copy->DABPassServiceName, "svc");
    EXPECT_EQ(copy->DABPassServicePassword, "pw");
    // The stored form of the password is carried over as it stands, without being converted again.
    EXPECT_EQ(copy->DABLogServicePassword, "scrambled");
    EXPECT_EQ(copy->DABPassIPAddr(), "10.0.0.1");
    EXPECT_EQ(copy->DeleteHours(), 300);
    // The copy owns a stream object of its own, so a folder or enabled state changed on the copy
    // does not reach the original log.
    EXPECT_NE(&copy->Stream(), &log.Stream());
}

}  // namespace
}  // namespace corvane
