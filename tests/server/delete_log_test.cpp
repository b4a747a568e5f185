// Deleting a log from the main window: the two questions, the files, folder, directory entry and
// settings that go, and the tidying of LogCount and the log windows above.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "logengine/SegmentRecovery.h"
#include "logengine/clsLog.h"
#include "server/frmLogControl.h"
#include "tests/server/startuptest.h"

namespace corvane::test {
namespace {

// The tests lay out real log folders and an ini file, load the main window over them and call
// DeleteLog, while a MsgBoxRecorder answers the boxes and keeps their prompts. The results are
// read back from the disk, the ini file and the window.
class DeleteLogTest : public StartupTest {
  protected:
    // Three logs, each with one audio and one data file; log `disabled` (0: none) not enabled.
    frmHalvard& LoadThree(int disabled = 0) {
        std::string ini = "[General]\r\nLogCount=3\r\n";
        for (int n = 1; n <= 3; ++n) {
            // Log numbers start at 1, so the default 0 matches none of them and all three logs are
            // enabled.
            ini += LogSection(n, 0, n != disabled, false);
            std::filesystem::create_directories(LogFolder(n) + "/AUDIO/2024");
            std::filesystem::create_directories(LogFolder(n) + "/DATA");
            WriteFile(LogFolder(n) + "/AUDIO/2024/a.wav", "audio");
            WriteFile(LogFolder(n) + "/DATA/a.INF", "data");
        }
        // Folders, files and settings are all in place before the main window loads.
        WriteIni(ini);
        return LoadMain();
    }
    bool Exists(const std::string& path) { return std::filesystem::exists(path); }

    // Two logs, not recording, in the folders given, each with an audio and a data file.
    frmHalvard& LoadTwo(const std::string& first, const std::string& second) {
        std::string ini = "[General]\r\nLogCount=2\r\n";
        int n = 0;
        // The two folders may be the same or lie one in the other. The log number in a1.wav and
        // a2.wav keeps the files of both logs apart even then; Corvane.ini has one name, so in a
        // shared folder both passes write the same file.
        for (const std::string& folder : {first, second}) {
            ++n;
            ini += "[Log" + std::to_string(n) + "]\r\nLogPath=" + folder +
                   "\r\nSoundCardDevNum=0\r\nEnabled=1\r\nAutostart=0\r\n";
            std::filesystem::create_directories(folder + "/AUDIO/2024");
            std::filesystem::create_directories(folder + "/DATA");
            WriteFile(folder + "/AUDIO/2024/a" + std::to_string(n) + ".wav", "audio");
            WriteFile(folder + "/DATA/a" + std::to_string(n) + ".INF", "data");
            WriteFile(folder + "/Corvane.ini",
                      "[General]\r\nName=Log" + std::to_string(n) + "\r\n");
        }
        WriteIni(ini);
        return LoadMain();
    }
    // Every entry below `folder` with the contents of each file.
    static std::map<std::string, std::string> Tree(const std::string& folder) {
        // Keyed by path, so comparing two trees shows a lost, an added and a changed file alike.
        // Folders are entered too, which makes the loss of an empty one visible.
        std::map<std::string, std::string> tree;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            tree[entry.path().string()] =
                entry.is_regular_file() ? ReadFile(entry.path().string()) : std::string("<dir>");
        }
        return tree;
    }
};

TEST_F(DeleteLogTest, AnswerNoKeepsTheFilesButRewritesLogCount) {
    frmHalvard& main = LoadThree(3);
    // With 0 the first question is answered No and one box appears. With 1 the first gets Yes and
    // the second No, so two boxes appear. Neither way deletes anything.
    for (int yesAnswers : {0, 1}) {
        int asked = 0;
        MsgBoxRecorder answers(
            [&](const MsgBoxRecord&) { return asked++ < yesAnswers ? mb::Yes : mb::No; });
        int16_t n = 2;
        EXPECT_FALSE(main.DeleteLog(n));
        ASSERT_EQ(answers.boxes().size(), static_cast<size_t>(yesAnswers + 1));
        EXPECT_EQ(answers.boxes()[0].prompt, "Are you sure that you want to delete log:\n" +
                                                 main.GetLog(2)->Name() +
                                                 " from path: " + LogFolder(2));
        // The second button of a Yes/No box is No, so pressing Enter without reading keeps the
        // log.
        EXPECT_EQ(answers.boxes()[0].style, mb::YesNo | mb::Question | mb::DefaultButton2);
        EXPECT_TRUE(Exists(LogFolder(2) + "/AUDIO/2024/a.wav"));
        // Log 3 is not enabled, so the count falls to log 2, the highest enabled one, although the
        // deletion was refused. The window of log 3 stays loaded, hence 3 from GetLogCount below.
        EXPECT_EQ(IniValue("General", "LogCount"), "2");
        EXPECT_EQ(main.GetLogCount(), 3);
    }
}

TEST_F(DeleteLogTest, DeletingAMiddleLogKeepsItsWindowAndLogCount) {
    frmHalvard& main = LoadThree();
    MsgBoxRecorder yes([](const MsgBoxRecord&) { return mb::Yes; });
    WriteFile(logs.file("default.dir"), "");
    // The record of the day folders a recording used goes with the audio.
    WriteFile(LogFolder(2) + "/" + kTemporaryDaysFile, "45000\r\n");
    int16_t n = 2;
    // Log 3 above is still enabled. Logs are known by their number, so LogCount has to stay at 3
    // and log 2 keeps its place as a disabled log with an empty window.
    EXPECT_TRUE(main.DeleteLog(n));
    EXPECT_EQ(yes.boxes()[1].prompt.rfind("Are you ABSOLUTELY sure", 0), 0u);
    for (const char* gone : {"AUDIO", "DATA", "Corvane.ini", "Hardware.ini", kTemporaryDaysFile}) {
        EXPECT_FALSE(Exists(LogFolder(2) + "/" + gone)) << gone;
    }
    EXPECT_TRUE(Exists(LogFolder(1) + "/AUDIO/2024/a.wav"));
    EXPECT_TRUE(Exists(LogFolder(3) + "/DATA/a.INF"));
    EXPECT_EQ(IniValue("Log2", "LogPath"), "<none>");
    EXPECT_EQ(IniValue("General", "LogCount"), "3");
    ASSERT_NE(main.GetLog(2), nullptr);
    EXPECT_FALSE(main.GetLog(2)->Stream().Enabled());
    EXPECT_EQ(main.GetLogCount(), 3);
}

TEST_F(DeleteLogTest, DeletingTheHighestUnloadsTheDisabledWindowsAbove) {
    frmHalvard& main = LoadThree(2);
    MsgBoxRecorder yes([](const MsgBoxRecord&) { return mb::Yes; });
    WriteFile(LogFolder(3) + "/notes.txt", "operator's own file");
    int16_t n = 3;
    EXPECT_TRUE(main.DeleteLog(n));
    // Log 3 is gone and log 2 was disabled from the start, so log 1 is the highest enabled log.
    // LogCount drops from 3 to 1 and the windows of logs 3 and 2 both unload.
    EXPECT_EQ(IniValue("General", "LogCount"), "1");
    EXPECT_EQ(main.GetLogCount(), 1);
    EXPECT_TRUE(Exists(LogFolder(3) + "/notes.txt")) << "a folder with other files stays";
    EXPECT_FALSE(Exists(LogFolder(3) + "/AUDIO"));
    EXPECT_FALSE(Exists(LogFolder(3) + "/DATA"));
    EXPECT_TRUE(main.mnuFileRemoveLogs()->isEnabled());

    // The last log: LogCount 0, Remove Logs off, log 1's window stays.
    n = 1;
    EXPECT_TRUE(main.DeleteLog(n));
    EXPECT_EQ(IniValue("General", "LogCount"), "0");
    EXPECT_FALSE(main.mnuFileRemoveLogs()->isEnabled());
    EXPECT_EQ(main.GetLogCount(), 1);
}

TEST_F(DeleteLogTest, AFolderThatOverlapsAnotherLogsLosesNoFile) {
    // In each case a plain removal of log 2's AUDIO and DATA would reach log 1. With Outer2
    // deleted, for example, removing Outer2/DATA would take Outer2/DATA/Inner, the whole folder of
    // log 1.
    const struct {
        const char* what;
        std::string other;    // log 1, which stays
        std::string deleted;  // log 2
    } cases[] = {
        {"the same folder", logs.file("Same"), logs.file("Same")},
        {"inside the other's data", logs.file("Outer1"), logs.file("Outer1/DATA/Inner")},
        {"around the other", logs.file("Outer2/DATA/Inner"), logs.file("Outer2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frmHalvard& main = LoadTwo(c.other, c.deleted);
        // Taken after loading, so that whatever the start wrote into the folder belongs to the
        // state that must be kept.
        const std::map<std::string, std::string> before = Tree(c.other);
        MsgBoxRecorder yes([](const MsgBoxRecord&) { return mb::Yes; });
        // Read before the deletion, because the last box quotes the name that the log had until
        // then.
        const std::string name = main.GetLog(2)->Name();
        int16_t n = 2;
        EXPECT_TRUE(main.DeleteLog(n));
        EXPECT_EQ(Tree(c.other), before);
        // The two questions, both answered Yes, and then the report that the files stay.
        EXPECT_EQ(yes.boxes().size(), 3u);
        EXPECT_EQ(yes.boxes().back().prompt,
                  "The log folder " + c.deleted + " of log 2 (" + name +
                      ") is the folder of log 1 (" + main.GetLog(1)->Name() + ") (" + c.other +
                      "), or lies inside or around it: the log leaves "
                      "the settings, and no file of its folder is deleted");
        // The deleted log leaves the settings all the same; the other log is as it was.
        EXPECT_EQ(IniValue("Log2", "LogPath"), "<none>");
        EXPECT_EQ(IniValue("General", "LogCount"), "1");
        EXPECT_TRUE(main.GetLog(1)->Stream().Enabled());
        // The next case writes other settings and loads a main window of its own, so this one has
        // to go first. `main` must not be used after this.
        UnloadMainWindow();
    }
}

TEST_F(DeleteLogTest, ALinkedSettingsFileIsNotWrittenThrough) {
    frmHalvard& main = LoadThree();
    // The log's settings file is a link to a file outside its folder.
    const std::string elsewhere = logs.file("elsewhere.ini");
    WriteFile(elsewhere, "[General]\r\nName=Elsewhere\r\nActive=1\r\n");
    // A link cannot be made under a name that is taken, so the real file goes first.
    std::filesystem::remove(LogFolder(2) + "/Corvane.ini");
    std::filesystem::create_symlink(elsewhere, LogFolder(2) + "/Corvane.ini");
    MsgBoxRecorder yes([](const MsgBoxRecord&) { return mb::Yes; });
    int16_t n = 2;
    EXPECT_TRUE(main.DeleteLog(n));
    // Disabling the log and clearing its name or state must not reach the target through the link.
    // The check below uses symlink_status, which looks at the link itself; a plain exists would
    // follow it to the file that stays.
    EXPECT_EQ(ReadFile(elsewhere), "[General]\r\nName=Elsewhere\r\nActive=1\r\n");
    // The link goes, the file it names stays.
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::symlink_status(LogFolder(2) + "/Corvane.ini")));
}

TEST_F(DeleteLogTest, ANumberWithoutALogAsksNothing) {
    frmHalvard& main = LoadThree();
    MsgBoxRecorder yes([](const MsgBoxRecord&) { return mb::Yes; });
    int16_t n = 7;
    // Log 7 lies above the three loaded ones. The result is false, as after a No, but no box
    // appears and LogCount is left alone.
    EXPECT_FALSE(main.DeleteLog(n));
    EXPECT_TRUE(yes.boxes().empty());
    EXPECT_EQ(IniValue("General", "LogCount"), "3");
}

}  // namespace
}  // namespace corvane::test
