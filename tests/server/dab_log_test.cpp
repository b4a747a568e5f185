// Tests of the DAB transaction log window and the access logs' shared day files and text box.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "server/frmDABLog.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

constexpr int32_t kDay = 45443;  // 31 May 2024

class DABLogTest : public ::testing::Test {
  protected:
    std::string Folder() const { return dir.file("DAB Access Logs"); }
    std::string DayFile(const std::string& day = "2024-05-31") const {
        return Folder() + "/" + day + ".log";
    }

    // The time of day is 28989.9 seconds, which the entries show as 08:03:09: the fraction is
    // dropped, not rounded up to 10. The clock is fixed before a window is loaded because loading
    // decides the day file.
    platform::TestClock clock{kDay, 8 * 3600 + 3 * 60 + 9.9};
    test::TempDir dir;
};

TEST_F(DABLogTest, EntriesOfEachMember) {
    frmDABLog log(Folder());
    EXPECT_TRUE(test::FileExists(Folder()));  // created when the window loads
    log.WriteClientLogon(true, "10.0.0.7", "studio", "News");
    log.WriteClientLogon(false, "10.0.0.8", "", "news");
    log.WriteSetDLS("News", "Now: \"Song\", Artist");
    // The literal is split after \x7f because a hex escape takes in following hex digits and would
    // swallow the e of "end". Each control character becomes one space, so the CR and LF pair
    // leaves two, while the quotes and commas above stay as they are.
    log.WriteSetDLS("News",
                    "line\r\nbreak\tand\x7f"
                    "end");
    log.WriteClearDLS("News");
    log.WriteClientLogOff("News");
    const std::string expected =
        "08:03:09   Client Logon: studio(10.0.0.7) logged into service News\r\n"
        "08:03:09   Client Logon Failed: (10.0.0.8) attempted to log into service news\r\n"
        "08:03:09   Set DLS Text for service News set to: Now: \"Song\", Artist\r\n"
        "08:03:09   Set DLS Text for service News set to: line  break and end\r\n"
        "08:03:09   Cleared DLS Text for service News\r\n"
        "08:03:09   Client logged off of service: News\r\n";
    EXPECT_EQ(test::ReadFile(DayFile()), expected);
    EXPECT_EQ(log.Text(), expected);
    auto* box = log.findChild<QPlainTextEdit*>("txtLog");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->toPlainText().startsWith("08:03:09   Client Logon: studio(10.0.0.7)"));
    // A CR and LF pair counts as one line break in the box, so six entries give six breaks, the
    // last one leaving an empty line at the end.
    EXPECT_EQ(box->toPlainText().count('\n'), 6);
    EXPECT_EQ(log.windowTitle(), "DAB Transaction Log");
}

TEST_F(DABLogTest, ReloadShowsTheDayFileUnchanged) {
    {
        frmDABLog log(Folder());
        log.WriteSetDLS("News", "a, \"b\", c");
    }
    // The added text has a blank line and a last line that ends in LF alone. On reload the blank
    // line is kept and the lone LF is shown as CR and LF.
    test::WriteFile(DayFile(), test::ReadFile(DayFile()) + "\r\nhand-written, line\n");
    frmDABLog again(Folder());
    EXPECT_EQ(again.Text(),
              "08:03:09   Set DLS Text for service News set to: a, \"b\", c\r\n\r\n"
              "hand-written, line\r\n");
}

TEST_F(DABLogTest, EntriesAfterMidnightGoToTheDayOfLoading) {
    frmDABLog log(Folder());
    // Five seconds into the next day, the entry carries the new time, 00:00:05, but the file keeps
    // the name of the day on which the window was loaded.
    clock.Set(kDay + 1, 5);
    log.WriteClearDLS("News");
    EXPECT_EQ(log.LogDay(), "2024-05-31");
    EXPECT_EQ(test::ReadFile(DayFile()), "00:00:05   Cleared DLS Text for service News\r\n");
    EXPECT_FALSE(test::FileExists(DayFile("2024-06-01")));
}

TEST_F(DABLogTest, TheTextIsCutToItsLast22000CharactersWhenItPasses32000) {
    frmDABLog log(Folder());
    const std::string longText(40000, 'x');
    log.WriteSetDLS("News", longText + "END");
    EXPECT_EQ(log.Text().size(), AccessLogWindow::kTextKept);
    EXPECT_TRUE(log.Text().ends_with("xxxEND\r\n"));
    // The kept 22000 characters contain a single CR and LF pair, at their end, and the box counts
    // it as one character.
    EXPECT_EQ(log.findChild<QPlainTextEdit*>("txtLog")->toPlainText().size(), 22000 - 1);

    // Growing line by line: cut only when passing the limit, so it stays between the bounds.
    std::string file = "08:03:09   Set DLS Text for service News set to: " + longText + "END\r\n";
    // The entries are 51 to 53 characters long, 21090 in total. Starting from 22000, the text
    // passes 32000 twice, is cut back both times and ends at about 23000, which is why it must be
    // above the kept size after the loop.
    for (int i = 0; i < 400; ++i) {
        log.WriteClearDLS("Service " + std::to_string(i));
        file += "08:03:09   Cleared DLS Text for service Service " + std::to_string(i) + "\r\n";
        ASSERT_LE(log.Text().size(), AccessLogWindow::kTextLimit);
    }
    EXPECT_GT(log.Text().size(), AccessLogWindow::kTextKept);
    EXPECT_TRUE(file.ends_with(log.Text()));
    EXPECT_EQ(test::ReadFile(DayFile()), file);  // the day file keeps everything
}

TEST_F(DABLogTest, AFileThatCannotBeWrittenLeavesTheEntryInTheWindow) {
    // A plain file stands where the folder should be, so neither the folder nor a day file in it
    // can be created.
    test::WriteFile(dir.file("blocked"), "a file where the folder should be");
    frmDABLog log(dir.file("blocked"));
    log.WriteClearDLS("News");
    EXPECT_EQ(log.Text(), "08:03:09   Cleared DLS Text for service News\r\n");
}

TEST_F(DABLogTest, CloseHidesTheWindow) {
    frmDABLog log(Folder());
    log.show();
    log.findChild<QPushButton*>("cmdClose")->click();
    EXPECT_FALSE(log.isVisible());
    log.show();
    log.close();  // the close box hides it too
    EXPECT_FALSE(log.isVisible());
    // Hiding is not unloading, so an entry written after both ways of closing must still be taken
    // up.
    log.WriteClearDLS("News");  // still loaded
    EXPECT_FALSE(log.Text().empty());
}

}  // namespace
}  // namespace corvane
