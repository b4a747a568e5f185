// The DLS text log: file of the hour, line form, the logging switch and lost entries.
#include <gtest/gtest.h>

#include <QDir>

#include "platform/clock.h"
#include "server/DlsTextLog.h"
#include "server/frmHalvard.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

class DlsTextLogTest : public ::testing::Test {
  protected:
    DlsTextLogTest() {
        QDir().mkpath(QString::fromStdString(log.path() + "/DATA/DAB"));
        MainWindow().DABLoggingOn = true;
    }
    ~DlsTextLogTest() override { UnloadMainWindow(); }

    std::string Dls(const std::string& base) const {
        return test::ReadFile(log.path() + "/DATA/DAB/" + base + ".DLS");
    }

    test::TempDir log;
    // Day 40000 at 14:05:09.75; entries read 140509, so the fraction is cut off, not rounded up.
    platform::TestClock clock{40000, 14 * 3600 + 5 * 60 + 9.75};
};

TEST_F(DlsTextLogTest, EntriesAppendToTheFileOfTheHour) {
    AppendDlsLog(log.path(), "Now playing");
    // 14:59:59 still belongs to hour 14, so the empty entry joins the first file as a bare time.
    clock.Set(40000, 14 * 3600 + 59 * 60 + 59);
    AppendDlsLog(log.path(), "");
    clock.Set(40000, 15 * 3600);
    AppendDlsLog(log.path(), "Next hour");
    EXPECT_EQ(Dls("4000014AA"), "140509Now playing\r\n145959\r\n");
    EXPECT_EQ(Dls("4000015AA"), "150000Next hour\r\n");
    EXPECT_EQ(DlsLogFileName("/x", {40000, 15 * 3600.0}), "/x/DATA/DAB/4000015AA.DLS");
}

TEST_F(DlsTextLogTest, ControlCharactersBecomeSpaces) {
    // CR and LF each become a space, hence the two spaces expected between the lines.
    AppendDlsLog(log.path(), "Line one\r\nLine\ttwo\x7f");
    EXPECT_EQ(Dls("4000014AA"), "140509Line one  Line two \r\n");
}

TEST_F(DlsTextLogTest, NothingWhileSwitchedOffOrWithoutFolder) {
    MainWindow().DABLoggingOn = false;
    AppendDlsLog(log.path(), "lost");
    EXPECT_FALSE(test::FileExists(log.path() + "/DATA/DAB/4000014AA.DLS"));
    UnloadMainWindow();
    AppendDlsLog(log.path(), "lost");
    EXPECT_FALSE(test::FileExists(log.path() + "/DATA/DAB/4000014AA.DLS"));
    // Switched on again, so that the losses below come from the folder alone.
    MainWindow().DABLoggingOn = true;
    // A missing DAB folder, or no log folder at all, loses the entry without an error.
    test::TempDir bare;
    EXPECT_NO_THROW(AppendDlsLog(bare.path(), "lost"));
    EXPECT_FALSE(QDir(QString::fromStdString(bare.path() + "/DATA")).exists());
    EXPECT_NO_THROW(AppendDlsLog("", "lost"));
    EXPECT_FALSE(test::FileExists("DATA/DAB/4000014AA.DLS"));
}

}  // namespace
}  // namespace corvane
