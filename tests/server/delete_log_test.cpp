// Deleting a log from the main window: the two questions, the files, folder, directory entry and
// settings that go, and the tidying of LogCount and the log windows above.
#include <gtest/gtest.h>

#include <filesystem>

#include "logengine/SegmentRecovery.h"
#include "logengine/clsLog.h"
#include "server/frmLogControl.h"
#include "tests/server/startuptest.h"

namespace corvane::test {
namespace {

class DeleteLogTest : public StartupTest {
  protected:
    // Three logs, each with one audio and one data file; log `disabled` (0: none) not enabled.
    frmHalvard& LoadThree(int disabled = 0) {
        std::string ini = "[General]\r\nLogCount=3\r\n";
        for (int n = 1; n <= 3; ++n) {
            ini += LogSection(n, 0, n != disabled, false);
            std::filesystem::create_directories(LogFolder(n) + "/AUDIO/2024");
            std::filesystem::create_directories(LogFolder(n) + "/DATA");
            WriteFile(LogFolder(n) + "/AUDIO/2024/a.wav", "audio");
            WriteFile(LogFolder(n) + "/DATA/a.INF", "data");
        }
        WriteIni(ini);
        return LoadMain();
    }
    bool Exists(const std::string& path) { return std::filesystem::exists(path); }
};

TEST_F(DeleteLogTest, AnswerNoKeepsTheFilesButRewritesLogCount) {
    frmHalvard& main = LoadThree(3);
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
        EXPECT_EQ(answers.boxes()[0].style, mb::YesNo | mb::Question | mb::DefaultButton2);
        EXPECT_TRUE(Exists(LogFolder(2) + "/AUDIO/2024/a.wav"));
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

TEST_F(DeleteLogTest, ANumberWithoutALogAsksNothing) {
    frmHalvard& main = LoadThree();
    MsgBoxRecorder yes([](const MsgBoxRecord&) { return mb::Yes; });
    int16_t n = 7;
    EXPECT_FALSE(main.DeleteLog(n));
    EXPECT_TRUE(yes.boxes().empty());
    EXPECT_EQ(IniValue("General", "LogCount"), "3");
}

}  // namespace
}  // namespace corvane::test
