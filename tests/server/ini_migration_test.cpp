// Tests of the migration of an older installation's settings files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "common/RegistryHelpers.h"
#include "common/ServerSettingsFile.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "server/IniMigration.h"
#include "tests/server/servertest.h"

namespace corvane {
namespace {

using test::FileExists;
using test::ReadFile;
using test::ServerTest;
using test::WriteFile;

// Stream N becomes Log N. The three sections cover different inputs: values in mixed letter case,
// a section with no entries, and one without Enabled. The text is later compared with the backup
// byte for byte, line ends included.
constexpr const char* kOldStreams =
    "[Settings]\r\ncount=3\r\n"
    "[Stream1]\r\nLogPath=/srv/old/Logger1\r\nAutoStart=false\r\nEnabled=TRUE\r\n"
    "[Stream2]\r\n"
    "[Stream3]\r\nLogPath=/srv/old/Logger3\r\nAutoStart=True\r\n";
// The old section name has spaces and is carried over to Hardware1, the same section that takes in
// HardwareUnit1 from an existing halvard.ini.
constexpr const char* kOldHardware = "[Hardware Unit 1]\r\nCardType=3\r\nDescription1=Old door\r\n";

class MigrationTest : public ServerTest {
  protected:
    // The folder is announced through the registry, so this must run before LoadServerSettings,
    // which does the migration as part of loading. Without it the program's own folder is
    // searched.
    void SetOldFolder(const std::string& folder) {
        SaveRegString(platform::HKEY_LOCAL_MACHINE, kProductRegKey, "OldProgramFolder", folder, "");
    }
};

TEST_F(MigrationTest, OldFilesInTheProgramFolderAreCarriedOverAndRenamed) {
    WriteFile(program.file("logs.ini"), kOldStreams);
    WriteFile(program.file("hardware.ini"), kOldHardware);
    // The settings file already has entries of its own, so the test covers merging and not just
    // copying: Log2 must survive, and the two hardware sections collide on CardType.
    WriteIni(
        "[Calibration]\r\nBufferRatio=0.5\r\n[Log2]\r\nLogPath=/keep\r\n"
        "[HardwareUnit1]\r\nCardType=1\r\nComPortNo=3\r\n");
    LoadServerSettings();

    EXPECT_EQ(IniValue("General", "LogCount"), "3");
    EXPECT_EQ(IniValue("Log1", "LogPath"), "/srv/old/Logger1");
    EXPECT_EQ(IniValue("Log1", "Autostart"), "0");  // not "TRUE" in any case
    EXPECT_EQ(IniValue("Log1", "Enabled"), "1");
    EXPECT_EQ(IniValue("Log2", "LogPath"), "/keep");  // an empty old section changes nothing
    EXPECT_EQ(IniValue("Log3", "Autostart"), "1");
    EXPECT_EQ(IniValue("Log3", "Enabled"), "1");  // missing counts as "TRUE"
    EXPECT_EQ(IniValue("Calibration", "BufferRatio"), "<none>");
    // The 0.5 written above is neither kept in the file nor used; the server runs with 0.25.
    EXPECT_FLOAT_EQ(Server().BufferRatio, 0.25f);

    // The old file's entries come first, so the first match is the old value.
    const std::vector<std::string> unit =
        platform::GetPrivateProfileSection("Hardware1", "halvard.ini");
    // Merging does not remove duplicates: both CardType lines stay, and their order alone decides
    // which one is read. Writing the old entries after the existing ones would bring back CardType
    // 1.
    EXPECT_EQ(unit, (std::vector<std::string>{"CardType=3", "Description1=Old door", "CardType=1",
                                              "ComPortNo=3"}));
    EXPECT_EQ(HardwareUnits(1).CardType, 3);
    EXPECT_EQ(HardwareUnits(1).Lines(1).Description, "Old door");
    // The entries were moved and not copied, so the section under its former name must be gone.
    EXPECT_TRUE(platform::GetPrivateProfileSection("HardwareUnit1", "halvard.ini").empty());

    EXPECT_FALSE(FileExists(program.file("logs.ini")));
    EXPECT_FALSE(FileExists(program.file("hardware.ini")));
    // The rename is what stops the next start from migrating again, and the unchanged contents let
    // an operator go back.
    EXPECT_EQ(ReadFile(program.file("logs.ini.bak")), kOldStreams);
    EXPECT_EQ(ReadFile(program.file("hardware.ini.bak")), kOldHardware);
}

TEST_F(MigrationTest, NothingIsCarriedOverWithIniDe) {
    WriteFile(program.file("logs.ini"), kOldStreams);
    Startup().SkipIniMigration = true;
    LoadServerSettings();
    // Skipping leaves no trace at all here: no settings file is created and the old one is not
    // renamed.
    EXPECT_FALSE(FileExists(settings.file("halvard.ini")));
    EXPECT_TRUE(FileExists(program.file("logs.ini")));
}

TEST_F(MigrationTest, AFailedRenameLeavesTheOldFileForTheNextStart) {
    WriteFile(program.file("logs.ini"), kOldStreams);
    // An existing backup is what makes the rename fail. It must not be overwritten, so the old
    // file keeps its name although its values have already been carried over.
    WriteFile(program.file("logs.ini.bak"), "earlier");
    LoadServerSettings();
    EXPECT_EQ(IniValue("Log1", "LogPath"), "/srv/old/Logger1");
    EXPECT_EQ(ReadFile(program.file("logs.ini")), kOldStreams);
    EXPECT_EQ(ReadFile(program.file("logs.ini.bak")), "earlier");
}

TEST_F(MigrationTest, ACountBeyondSixteenBitsMigratesNothing) {
    // 99999 does not fit a 16-bit count. The migration must stop before it writes a count or
    // renames the file, and leave the existing calibration entries alone.
    WriteFile(program.file("logs.ini"), "[Settings]\r\ncount=99999\r\n[Stream1]\r\nA=1\r\n");
    WriteIni("[Calibration]\r\nGWNumBuffers=4\r\n");
    LoadServerSettings();
    EXPECT_EQ(IniValue("General", "LogCount"), "<none>");
    EXPECT_EQ(IniValue("Calibration", "GWNumBuffers"), "4");
    EXPECT_TRUE(FileExists(program.file("logs.ini")));
}

TEST_F(MigrationTest, AnOldFolderElsewhereIsMigratedAndMovedAside) {
    test::TempDir root;
    const std::string old = root.file("Halvard");
    ASSERT_EQ(::mkdir(old.c_str(), 0755), 0);
    WriteFile(old + "/logs.ini", kOldStreams);
    WriteFile(old + "/hardware.ini", kOldHardware);
    // A file that has nothing to do with the settings, to show that the whole folder moves and not
    // just the two ini files.
    WriteFile(old + "/notes.txt", "x");
    SetOldFolder(old);
    LoadServerSettings();

    EXPECT_EQ(IniValue("General", "LogCount"), "3");
    EXPECT_EQ(IniValue("Hardware1", "CardType"), "3");
    // Not renamed in place: moved, with everything else, into "<old>.old".
    EXPECT_FALSE(FileExists(old));
    EXPECT_EQ(ReadFile(old + ".old/logs.ini"), kOldStreams);
    EXPECT_EQ(ReadFile(old + ".old/hardware.ini"), kOldHardware);
    EXPECT_EQ(ReadFile(old + ".old/notes.txt"), "x");
}

TEST_F(MigrationTest, WithIniDeAnOldFolderElsewhereIsStillMovedAside) {
    test::TempDir root;
    const std::string old = root.file("Halvard");
    ASSERT_EQ(::mkdir(old.c_str(), 0755), 0);
    WriteFile(old + "/logs.ini", kOldStreams);
    // The trailing slash matters: ".old" has to be added to the folder's name, giving
    // "Halvard.old". Appended to the raw text it would name a folder ".old" inside the one being
    // moved.
    SetOldFolder(old + "/");
    Startup().SkipIniMigration = true;
    LoadServerSettings();
    // With an old folder elsewhere, the skip setting turns off the carrying over of values but not
    // the move.
    EXPECT_EQ(IniValue("General", "LogCount"), "<none>");
    EXPECT_FALSE(FileExists(old));
    EXPECT_EQ(ReadFile(old + ".old/logs.ini"), kOldStreams);
}

TEST_F(MigrationTest, ALogFolderInTheOldFolderStaysWhereTheServerRecords) {
    // The log folder is either below the old folder or the old folder itself. In both cases moving
    // everything would take the recordings away from the path that the migrated settings still
    // point to.
    const struct {
        const char* what;
        std::string logFolder;  // below the old folder
    } cases[] = {{"inside it", "/Logs/Logger1"}, {"the old folder itself", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir root;
        const std::string old = root.file("Halvard");
        const std::string logFolder = old + c.logFolder;
        std::filesystem::create_directories(logFolder + "/AUDIO/45000");
        std::filesystem::create_directories(logFolder + "/DATA");
        WriteFile(logFolder + "/AUDIO/45000/4500010AA.WAV", "audio");
        WriteFile(logFolder + "/DATA/4500010AA.LOG", "server log");
        WriteFile(logFolder + "/Corvane.ini", "[General]\r\nName=Old\r\n");
        // Taken before logs.ini and hardware.ini are written. In the second case these lie in the
        // log folder itself and are meant to leave it, so a later snapshot would not match.
        const std::map<std::string, std::string> logFiles = test::TreeFiles(logFolder);
        WriteFile(old + "/logs.ini",
                  "[Settings]\r\ncount=1\r\n[Stream1]\r\nLogPath=" + logFolder + "\r\n");
        WriteFile(old + "/hardware.ini", kOldHardware);
        SetOldFolder(old);
        LoadServerSettings();

        // Both passes share one halvard.ini, so the second one also shows that the path from the
        // new old folder takes the place of the path left by the first.
        EXPECT_EQ(IniValue("Log1", "LogPath"), logFolder);
        EXPECT_EQ(test::TreeFiles(logFolder), logFiles);
        // The old settings go aside all the same, so the migration does not run again.
        EXPECT_FALSE(FileExists(old + "/logs.ini"));
        EXPECT_FALSE(FileExists(old + "/hardware.ini"));
        EXPECT_EQ(ReadFile(old + ".old/hardware.ini"), kOldHardware);
        EXPECT_TRUE(FileExists(old + ".old/logs.ini"));
    }
}

TEST_F(MigrationTest, AnEarlierBackupKeepsEveryFile) {
    test::TempDir root;
    const std::string old = root.file("Halvard");
    std::filesystem::create_directories(old + ".old/sub");
    WriteFile(old + ".old/logs.ini", "earlier");
    WriteFile(old + ".old/sub/a.txt", "earlier a");
    // Remembered in full so that each file of the earlier backup can be checked after the merge,
    // including those whose names also occur in the new folder.
    const std::map<std::string, std::string> earlier = test::TreeFiles(old + ".old");
    std::filesystem::create_directories(old + "/sub");
    WriteFile(old + "/logs.ini", kOldStreams);
    WriteFile(old + "/sub/a.txt", "new a");
    WriteFile(old + "/sub/b.txt", "new b");
    SetOldFolder(old);
    LoadServerSettings();

    for (const auto& [path, contents] : earlier) {
        EXPECT_EQ(ReadFile(old + ".old/" + path), contents) << path;
    }
    // The folders are merged file by file: b.txt has no counterpart in the backup and moves, while
    // a.txt next to it does and stays.
    EXPECT_EQ(ReadFile(old + ".old/sub/b.txt"), "new b");
    // What would have replaced an earlier file stays where it was; an old settings file under a
    // new name, so that the migration does not run again.
    EXPECT_FALSE(FileExists(old + "/logs.ini"));
    EXPECT_EQ(ReadFile(old + "/logs.ini.bak"), kOldStreams);
    EXPECT_EQ(ReadFile(old + "/sub/a.txt"), "new a");

    // The next start keeps what the operator changed since.
    ASSERT_EQ(IniValue("General", "LogCount"), "3");
    // The registry still names the old folder, but without a logs.ini it no longer counts as one.
    // If it were migrated again, the count would go back to 3.
    platform::WritePrivateProfileString("General", "LogCount", "1", kServerSettingsFile);
    LoadServerSettings();
    EXPECT_EQ(IniValue("General", "LogCount"), "1");
}

TEST_F(MigrationTest, OnlyASafeFolderWithLogsIniCountsAsTheOldOne) {
    test::TempDir root;
    const std::string good = root.file("Old");
    const std::string empty = root.file("Empty");
    const std::string link = root.file("Link");
    ASSERT_EQ(::mkdir(good.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(empty.c_str(), 0755), 0);
    WriteFile(good + "/logs.ini", "[Settings]\r\n");
    // The link leads to a folder that would be accepted by its own name, so a refusal can only be
    // due to the link.
    ASSERT_EQ(::symlink(good.c_str(), link.c_str()), 0);
    // Folders that hold the program's folder or the settings folder.
    const std::string outer = root.file("Outer");
    ASSERT_EQ(::mkdir(outer.c_str(), 0755), 0);
    // Both folders get a logs.ini so that they are not turned down for lacking one; what rules
    // them out is their place around the program or the settings.
    WriteFile(outer + "/logs.ini", "[Settings]\r\n");
    WriteFile(settings.file("logs.ini"), "[Settings]\r\n");

    const std::string own = program.path();
    EXPECT_EQ(FindOldFolder(good, own), good);
    // The result is the cleaned path, not the text passed in. A candidate that is empty, relative,
    // the root, a link or without logs.ini falls back to the program's own folder.
    EXPECT_EQ(FindOldFolder(good + "/./", own), good);
    EXPECT_EQ(FindOldFolder("", own), own);
    EXPECT_EQ(FindOldFolder("Old", own), own);
    EXPECT_EQ(FindOldFolder("/", own), own);
    EXPECT_EQ(FindOldFolder(empty, own), own);
    EXPECT_EQ(FindOldFolder(link, own), own);
    // The program folder named here is never created, so the check for one folder holding another
    // has to work on a path that does not exist.
    EXPECT_EQ(FindOldFolder(outer, outer + "/program"), outer + "/program");
    EXPECT_EQ(FindOldFolder(platform::SettingsFolder(), own), own);
}

TEST_F(MigrationTest, FoldersCompareWithoutLetterCase) {
    // Differences in letter case and a trailing slash are ignored, and ".." is resolved before
    // comparing. The whole path has to match, so Halvard2 is not taken for Halvard because it
    // begins the same.
    EXPECT_TRUE(IsSameFolder("/opt/Halvard", "/OPT/halvard/"));
    EXPECT_TRUE(IsSameFolder("/opt/x/../Halvard", "/opt/halvard"));
    EXPECT_FALSE(IsSameFolder("/opt/Halvard", "/opt/Halvard2"));
}

}  // namespace
}  // namespace corvane
