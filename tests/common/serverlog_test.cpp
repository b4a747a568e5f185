// Tests of the server log files and of the log folder tree.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLocale>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include "common/Corvane_API.h"
#include "common/TraceLog.h"
#include "platform/atomicfile.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/vberr.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/scoped_app.h"
#include "tests/support/smalldisk.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using test::FileExists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Common ground of the server log tests: a Log1 folder that already has its DATA folder, a clock
// under the test's control, a British locale for day-first dates, and the application title
// "Halvard", which shows up in error sources. The members are built before SetUp runs, so the
// temporary folder exists when DATA is created in it.
class ServerLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The default locale is shared by the whole process, so it is kept here and put back in
        // TearDown for the tests that follow.
        saved_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        fs::create_directories(dir.file("Log1/DATA"));
    }
    void TearDown() override { QLocale::setDefault(saved_); }

    test::ScopedApp title{"Halvard"};
    TempDir dir;
    // Day 36526 is 01/01/2000 and the time is 07:05:09.75. Log lines show it as 07:05:09, the
    // fraction being dropped, and the file name joins day, hour and "AA": 3652607AA.LOG.
    platform::TestClock clock{36526, 7 * 3600 + 5 * 60 + 9.75};

  private:
    QLocale saved_;
};

TEST_F(ServerLogTest, LinesOfOneHourGoToOneFile) {
    const std::string log = dir.file("Log1");
    AddToServerLog(log, "Spawned Log Processor");
    clock.Advance(60);
    // A trailing slash on the folder must lead to the same file.
    AddToServerLog(log + "/", "Preparing Delete/Archive lists");
    EXPECT_EQ(ReadFile(dir.file("Log1/DATA/3652607AA.LOG")),
              "01/01/2000 07:05:09 Spawned Log Processor\r\n"
              "01/01/2000 07:06:09 Preparing Delete/Archive lists\r\n");

    // A new hour starts a new file, 3652608AA.LOG.
    clock.Set(36526, 8 * 3600);
    AddToServerLog(log, "next hour");
    EXPECT_EQ(ReadFile(dir.file("Log1/DATA/3652608AA.LOG")), "01/01/2000 08:00:00 next hour\r\n");

    // Date, hour and time come from one reading, also in the last moment of a day.
    clock.Set(36526, 86399.999);
    // At 86399.999 seconds, rounding up would give midnight of the next day; the line must stay at
    // 23:59:59 in the file of hour 23. CR and LF each become a space, hence the two spaces in the
    // expected text.
    AddToServerLog(log, "a line\r\nthat stays one line");
    EXPECT_EQ(ReadFile(dir.file("Log1/DATA/3652623AA.LOG")),
              "01/01/2000 23:59:59 a line  that stays one line\r\n");
}

TEST_F(ServerLogTest, NoDataFolderWritesNothing) {
    fs::create_directories(dir.file("Log2"));
    // A missing DATA folder is no error: the line is dropped without raising, and neither DATA nor
    // the log folder itself is created.
    EXPECT_NO_THROW(AddToServerLog(dir.file("Log2"), "x"));
    EXPECT_NO_THROW(AddToServerLog(dir.file("missing"), "x"));
    EXPECT_NO_THROW(AddToServerLog("", "x"));
    EXPECT_TRUE(fs::is_empty(dir.file("Log2")));
    EXPECT_FALSE(FileExists(dir.file("missing")));
}

TEST_F(ServerLogTest, AFailedAppendRaisesWithTheModulesSource) {
    fs::create_directories(dir.file("Log3"));
    // Here DATA exists but is a file, so unlike a missing DATA this raises. The error's source is
    // made of the application title, the module and the procedure.
    WriteFile(dir.file("Log3/DATA"), "a file, not a folder");
    try {
        AddToServerLog(dir.file("Log3"), "x");
        FAIL() << "nothing raised";
    } catch (const VBError& e) {
        EXPECT_EQ(e.Number, vberr::PathNotFound);
        EXPECT_EQ(e.Description, "Path not found");
        EXPECT_EQ(e.Source, "Halvard.Corvane_API.AddToServerLog");
        EXPECT_EQ(e.HelpFile, "");
        EXPECT_EQ(e.HelpContext, 0);
    }
}

// A full disk (here a file-size limit) takes a line whole or not at all: whatever room was left,
// a line that does not fit leaves the file as it was, and the next line that fits starts on its
// own line instead of continuing a torn one.
TEST_F(ServerLogTest, ALineThatDoesNotFitLeavesNoPieceForTheNextToContinue) {
    const std::string log = dir.file("Log1");
    const std::string file = dir.file("Log1/DATA/3652607AA.LOG");
    const std::string first = "01/01/2000 07:05:09 Started Audio: 3652607AA.WAV\r\n";
    const std::string tooLong = "Closed Audio: " + std::string(40, 'A') + ".WAV";
    const std::string fits = "01/01/2000 07:05:09 Disk full\r\n";
    // The failing line takes 80 bytes with its time stamp and line end, and the short one 31. Room
    // of 0 and 1 fits neither; room of 36 fits the short line but not the long one, although part
    // of the long one could have been written.
    for (const size_t room : {size_t{0}, size_t{1}, fits.size() + 5}) {
        fs::remove(file);
        AddToServerLog(log, "Started Audio: 3652607AA.WAV");
        ASSERT_EQ(ReadFile(file), first);
        // The limit is a size for the whole file, so the room is counted from the end of the first
        // line.
        test::FileSizeLimit full(first.size() + room);
        ASSERT_TRUE(full.ok());
        try {
            AddToServerLog(log, tooLong);
            ADD_FAILURE() << "nothing raised with room " << room;
        } catch (const VBError& e) {
            EXPECT_EQ(e.Number, vberr::DiskFull) << room;
        }
        // Checked before anything else is appended, so a piece of the failed line would show here.
        EXPECT_EQ(ReadFile(file), first) << "room " << room;
        std::string expected = first;
        if (room >= fits.size()) {
            AddToServerLog(log, "Disk full");
            expected += fits;
            EXPECT_EQ(ReadFile(file), expected);
        }
        // With the limit gone, the next line must start right after the last whole one.
        full.Lift();
        AddToServerLog(log, "Closed Audio");
        EXPECT_EQ(ReadFile(file), expected + "01/01/2000 07:05:09 Closed Audio\r\n") << room;
    }
}

// Two programs append to one server log while its room comes and goes: on a small disk that a
// third fills and frees again, or under each writer's own file-size limit set near the file's end
// before every line. Every line reported written is in the file once and whole, and a line
// reported failed leaves nothing: no piece of it, and no cut in another's line.
struct TwoWritersCase {
    const char* name;
    bool smallDisk;  // else a file-size limit per writer
};

// Each writer is a process of its own that appends numbered lines and then leaves a report of the
// numbers that succeeded. The test rebuilds the text of those lines from the numbers and compares
// them with the log, so LineText must depend on nothing but its arguments, and the clock must
// stand still to give each line the same stamp.
class TwoWritersTest : public ServerLogTest, public ::testing::WithParamInterface<TwoWritersCase> {
  protected:
    static constexpr int kLines = 5000;

    std::string Log() const { return dir.file("Log1"); }
    std::string File() const { return dir.file("Log1/DATA/3652607AA.LOG"); }
    // The reports lie outside Log1/DATA, so the small disk mounted there cannot run full under
    // them.
    std::string Report(char writer) const { return dir.file(std::string("written-") + writer); }

    // Lengths vary, so that lines end anywhere in a page of the disk.
    static std::string LineText(char writer, int i) {
        return std::string("writer ") + writer + " line " + std::to_string(i) + " " +
               std::string(static_cast<size_t>(20 + (i * 37) % 300), writer);
    }

    // Room of the next line under a file-size limit: from none to about two lines past the end.
    rlim_t RoomBefore(int i) const {
        struct stat st {};
        const off_t size = ::stat(File().c_str(), &st) == 0 ? st.st_size : 0;
        return static_cast<rlim_t>(size + (i * 53) % 700);
    }

    // A writer's process: appends its lines and reports the numbers of those written.
    int WriteLines(char writer) const {
        std::string written;
        for (int i = 0; i < kLines; ++i) {
            // Lives for one pass of the loop, so each line gets a limit of its own and none is
            // left over when the report is written.
            std::optional<test::FileSizeLimit> room;
            if (!GetParam().smallDisk) {
                room.emplace(RoomBefore(i));
            }
            try {
                AddToServerLog(Log(), LineText(writer, i));
                // Reached only when the append did not raise, so the report holds just the lines
                // claimed as written.
                written += std::to_string(i) + "\n";
            } catch (const VBError&) {
                // reported failed: the line must leave nothing
            }
        }
        WriteFile(Report(writer), written);
        return 0;
    }

    // The child leaves through _exit, which skips the destructors of the fixture and the test
    // program's exit handlers; otherwise it would clean up the temporary folder the parent still
    // uses. The parent gets the child's process id, or -1 if the fork failed.
    pid_t StartWriter(char writer) const {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Stays 1 if an exception escapes WriteLines, so the parent sees the failure in the
            // exit code.
            int rc = 1;
            try {
                rc = WriteLines(writer);
            } catch (...) {
            }
            ::_exit(rc);
        }
        return pid;
    }

    // The lines each writer reported written, as the file holds them.
    std::multiset<std::string> ReportedLines() const {
        // A multiset keeps the number of copies, so a line that is in the file twice but was
        // reported once is noticed.
        std::multiset<std::string> lines;
        for (const char writer : {'A', 'B'}) {
            for (const std::string& number : platform::SplitFileLines(ReadFile(Report(writer)))) {
                lines.insert("01/01/2000 07:05:09 " + LineText(writer, std::stoi(number)));
            }
        }
        return lines;
    }
};

// Asks without waiting and without collecting the child: WNOHANG returns at once with a process id
// of 0 while the child still runs, and WNOWAIT leaves its exit status for ExitCodeOf to fetch.
bool Running(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

// Waits for the child to end and collects it, so it can be called once per child. 100 stands for
// an end by a signal and differs from the 0 and 1 a writer exits with.
int ExitCodeOf(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST_P(TwoWritersTest, EveryLineReportedWrittenIsWholeAndAFailedOneLeavesNothing) {
    std::unique_ptr<test::SmallDisk> disk;
    if (GetParam().smallDisk) {
        // Mounted over the DATA folder before the writers start, so that both open their log file
        // on the small disk.
        disk = std::make_unique<test::SmallDisk>(dir.file("Log1/DATA"), "4m");
        if (!disk->mounted()) {
            GTEST_SKIP() << "no file system can be mounted here";
        }
        // The writers start with a full disk and get their first room from the loop below.
        disk->Fill();
    }
    const pid_t a = StartWriter('A');
    const pid_t b = StartWriter('B');
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    // The disk's last free pages come and go while both write.
    while (disk && (Running(a) || Running(b))) {
        disk->Fill();
        ::usleep(300);
        disk->Free(8192);
        ::usleep(300);
    }
    // Both writers must have ended before the log and their reports are read.
    ASSERT_EQ(ExitCodeOf(a), 0);
    ASSERT_EQ(ExitCodeOf(b), 0);

    const std::string contents = ReadFile(File());
    EXPECT_TRUE(contents.empty() || contents.ends_with("\r\n")) << "a torn line at the end";
    std::multiset<std::string> reported = ReportedLines();
    const size_t written = reported.size();
    size_t notReported = 0;
    // Each line of the file takes one matching copy out of the reported ones. What finds no match
    // is a line that should not be there, and what remains in the set at the end was reported as
    // written but is missing or damaged.
    for (const std::string& line : platform::SplitFileLines(contents)) {
        const auto it = reported.find(line);
        if (it == reported.end()) {
            ++notReported;  // a piece, two lines run together, or a line reported failed
        } else {
            reported.erase(it);
        }
    }
    EXPECT_EQ(notReported, 0u) << "lines in the file that are no line reported written";
    EXPECT_EQ(reported.size(), 0u) << "of " << written << " lines reported written, not whole";
    // Both outcomes happened: the room ran out for some lines and not for others.
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, 2u * kLines);
}

INSTANTIATE_TEST_SUITE_P(Room, TwoWritersTest,
                         ::testing::Values(TwoWritersCase{"SmallDisk", true},
                                           TwoWritersCase{"FileSizeLimit", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Message boxes are recorded instead of shown, and tracing goes to a folder of its own, so a test
// can check what the user would see as well as the steps taken. The clock stands at 10:00:00 on
// day 37123, which gives the trace times and the name of the day's audio folder.
class SetupDirectoriesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("CORVANE_TRACE_DIR", trace.path().c_str(), 1);
        // The trace depth lives outside the fixture, so it is reset to keep an earlier test from
        // shifting the indentation.
        ResetTraceDepth();
        SetTraceLevel(5);
    }
    void TearDown() override { SetTraceLevel(0); }

    std::string Trace() const { return ReadFile(TraceFileName(clock.Now())); }

    test::ScopedApp title{"Halvard"};
    TempDir dir;
    TempDir trace;
    platform::TestClock clock{37123, 10 * 3600};
    MsgBoxRecorder boxes;
};

TEST_F(SetupDirectoriesTest, NoTreeIsMadeInTheRootOrAFolderTakenFromTheWorkingFolder) {
    const fs::path cwd = fs::current_path();
    // The working folder is changed so that "Log1" and "./Log1" name a folder that does exist;
    // they must be refused because they are relative, not because they are missing. "/tmp/.." is
    // another way to write the root.
    fs::current_path(dir.path());
    fs::create_directories(dir.file("Log1"));
    for (const std::string& folder :
         {std::string("/"), std::string("/tmp/.."), std::string("Log1"), std::string("./Log1")}) {
        boxes.clear();
        EXPECT_FALSE(sysSetupDirectories(folder, "")) << folder;
        ASSERT_EQ(boxes.boxes().size(), 1u) << folder;
        EXPECT_EQ(boxes.boxes()[0].prompt,
                  "Could not create the LOG folder in : " + folder + "\r\n Error:76");
    }
    // Put back because the working folder belongs to the whole process and this one is deleted
    // with the fixture.
    fs::current_path(cwd);
    EXPECT_TRUE(fs::is_empty(dir.file("Log1")));
    for (const char* made : {"/AUDIO", "/DATA"}) {
        EXPECT_FALSE(fs::exists(made)) << made;
    }
}

TEST_F(SetupDirectoriesTest, MakesTheTreeAndLeavesAnExistingOne) {
    // The parent folder Logs does not exist either and has to be created along the way.
    const std::string log = dir.file("Logs/Log1");
    const std::string alt = dir.file("Comments/Log1");
    EXPECT_TRUE(sysSetupDirectories(log, alt));
    for (const char* sub : {"", "/AUDIO", "/AUDIO/37123", "/DATA", "/DATA/DAB"}) {
        EXPECT_TRUE(fs::is_directory(log + sub)) << sub;
    }
    EXPECT_TRUE(fs::is_directory(alt));
    WriteFile(log + "/DATA/3712310AA.INF", "kept");
    // The second call finds the tree in place: it must succeed without touching the files, and an
    // empty alternate path is accepted.
    EXPECT_TRUE(sysSetupDirectories(log, ""));
    EXPECT_EQ(ReadFile(log + "/DATA/3712310AA.INF"), "kept");
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(Trace(),
              "10:00:00 Start sysSetupDirectories\r\n"
              "10:00:00     Path=" +
                  log + ", AltCommentPath=" + alt +
                  "\r\n"
                  "10:00:00     Check Path\r\n"
                  "10:00:00     Check Audio Sub-folder\r\n"
                  "10:00:00     Check Current Date Folder\r\n"
                  "10:00:00     Check Data Sub-folder\r\n"
                  "10:00:00     Check Data\\Dab Sub-folder\r\n"
                  "10:00:00     Check AltcommentPath\r\n"
                  "10:00:00 End sysSetupDirectories\r\n"
                  "10:00:00 Start sysSetupDirectories\r\n"
                  "10:00:00     Path=" +
                  log +
                  ", AltCommentPath=\r\n"
                  "10:00:00     Check Path\r\n"
                  "10:00:00     Check Audio Sub-folder\r\n"
                  "10:00:00     Check Current Date Folder\r\n"
                  "10:00:00     Check Data Sub-folder\r\n"
                  "10:00:00     Check Data\\Dab Sub-folder\r\n"
                  "10:00:00     Check AltcommentPath\r\n"
                  "10:00:00 End sysSetupDirectories\r\n");
}

TEST_F(SetupDirectoriesTest, EachFailingStepShowsItsMessage) {
    // A plain file where a parent folder is needed makes the creation below it fail with error 76,
    // while a file lying exactly where a folder should go gives error 58.
    WriteFile(dir.file("blocker"), "");
    struct Case {
        const char* inTheWay;  // a file planted where the step's folder belongs
        const char* alt;
        const char* message;
        const char* exitTrace;
    } cases[] = {
        {"", "", "Could not create the LOG folder in : <L>\r\n Error:76", "Path Fail"},
        {"AUDIO", "", "Could not create AUDIO folder in : <L>/AUDIO Error:58", "Path\\Audio fail"},
        {"AUDIO/37123", "", "Could not create audio foder for TODAY in : <L>/AUDIO/37123Error:58",
         "Path\\Audio\\Current Date fail"},
        {"DATA", "", "Could not create DATA folder in : <L>/DATA Error:58", "Path\\Data fail"},
        {"DATA/DAB", "", "Could not create DAB folder in : <L>/DATA/DAB Error:58",
         "Path\\Data\\Dab fail"},
        {"-", "<B>/alt", "Could not create Alternate Comments folder in: <B>/alt Error:76",
         "AltCommentPath fail"},
    };
    int i = 0;
    for (const auto& c : cases) {
        const std::string in = c.inTheWay;
        std::string log = dir.file("log" + std::to_string(i++));
        // An empty inTheWay puts the log folder itself below the blocker file, "-" plants nothing,
        // and any other text names the file to plant inside the log folder.
        if (in.empty()) {
            log = dir.file("blocker/log");
        } else if (in != "-") {
            fs::create_directories(fs::path(log + "/" + in).parent_path());
            WriteFile(log + "/" + in, "");
        }
        auto fill = [&](std::string text) {
            for (auto [key, value] :
                 {std::pair<std::string, std::string>{"<L>", log}, {"<B>", dir.file("blocker")}}) {
                // Searches again from the start after each replacement, so repeated marks are
                // filled in too. It ends because the inserted paths do not contain the marks.
                for (size_t p; (p = text.find(key)) != std::string::npos;) {
                    text.replace(p, key.size(), value);
                }
            }
            return text;
        };
        boxes.clear();
        EXPECT_FALSE(sysSetupDirectories(log, fill(c.alt))) << c.message;
        ASSERT_EQ(boxes.boxes().size(), 1u) << c.message;
        EXPECT_EQ(boxes.boxes()[0].prompt, fill(c.message));
        EXPECT_EQ(boxes.boxes()[0].style, mb::Critical);
        EXPECT_EQ(boxes.boxes()[0].title, "Halvard");
        // The trace file grows over the cases, but each exit text is different, so finding it
        // proves that this case wrote it.
        EXPECT_NE(Trace().find(std::string("Exit sysSetupDirectories (") + c.exitTrace + ")\r\n"),
                  std::string::npos)
            << c.exitTrace;
        // A failing step must also close its trace entry, or later traces would be indented too
        // far.
        EXPECT_EQ(TraceDepth(), 0);
    }
    // Folders made before the failing step stay.
    EXPECT_TRUE(fs::is_directory(dir.file("log4/AUDIO/37123")));
    EXPECT_TRUE(fs::is_directory(dir.file("log4/DATA")));
}

}  // namespace
}  // namespace corvane
