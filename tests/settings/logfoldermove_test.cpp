// Tests of handing a log over to a new folder, on real folder trees.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "common/DirectoryFile.h"
#include "logengine/clsStream.h"
#include "platform/filelock.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "settings/LogFolderMove.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using test::FileExists;
using test::ReadFile;
using test::WriteFile;

// A log folder as the log engine leaves it.
void MakeLog(const std::string& folder, const std::string& active = "0") {
    // Builds a small tree with a file of each kind that the tests tell apart: settings, format
    // files, the weekly file, data and audio. The contents are stubs, since only the presence and
    // place of most files matter.
    fs::create_directories(folder + "/DATA/DAB");
    fs::create_directories(folder + "/AUDIO/39000");
    // The Active value is the marker that the move looks for in a target folder. It is 0 unless a
    // test asks for another value.
    WriteFile(folder + "/Corvane.ini", "[General]\r\nName=Morning\r\nActive=" + active + "\r\n");
    WriteFile(folder + "/Hardware.ini", "[Hardware1]\r\n");
    WriteFile(folder + "/Corvane0.fmt", "fmt0");
    WriteFile(folder + "/Corvane1.fmt", "fmt1");
    WriteFile(folder + "/WEEKLY.INF", "weekly");
    WriteFile(folder + "/DATA/3900010A.INF", "[ActionDates]\r\n");
    WriteFile(folder + "/DATA/DAB/3900010.DLS", "dls");
    WriteFile(folder + "/AUDIO/39000/3900010A.wav", "RIFF");
}

// Sets up one log below "station" and a target below "archive". The temporary directory is
// declared first because the paths are built from it.
struct MoveFixture {
    test::TempDir dir;
    std::string oldFolder = dir.file("station/Log1");
    std::string newFolder = dir.file("archive/Log1");
    clsStream stream;
    // Stands for an edited path. The call under test clears it, so a test that runs the move again
    // must set it first.
    bool changed = true;
    std::vector<OtherLogFolder> others;  // the folders of the server's other logs
    std::vector<std::string> answers;    // what the move-or-copy dialog answers, in turn
    int asked = 0;

    MoveFixture() {
        MakeLog(oldFolder);
        // Only the parent of the target is made, so by default the new folder does not exist and
        // no question about existing data comes up.
        fs::create_directories(dir.file("archive"));
        stream.setlogPath(oldFolder);
        // The name the log has in the directory list, which differs from the real path it is
        // stored under.
        stream.DirLogPath = "\\\\SERVER\\Corvane\\Log1";
    }

    void Run(const std::string& typed) {
        HandleLogPathChange(
            nullptr, stream, "Morning", typed, changed,
            [this] {
                // When the answers run out the dialog is cancelled, so an unexpected extra
                // question ends the run instead of looping. Only answers taken from the list are
                // counted in asked.
                return asked < static_cast<int>(answers.size()) ? answers[asked++] : "Cancel";
            },
            others);
    }
    void Run() { Run(newFolder); }
};

TEST(LogFolderMove, MoveTakesSettingsDataAndAudioAndLeavesFormatFiles) {
    MoveFixture f;
    f.answers = {"Move"};
    MsgBoxRecorder boxes;
    f.Run();
    EXPECT_TRUE(boxes.boxes().empty());  // no question about existing data
    EXPECT_EQ(f.asked, 1);
    EXPECT_FALSE(f.changed);
    EXPECT_EQ(f.stream.logPath(), f.newFolder);
    // Each file must be present in the new folder and gone from the old one, which tells a move
    // from a copy.
    for (const char* moved : {"Corvane.ini", "Hardware.ini", "DATA/3900010A.INF",
                              "DATA/DAB/3900010.DLS", "AUDIO/39000/3900010A.wav"}) {
        EXPECT_TRUE(FileExists(f.newFolder + "/" + moved)) << moved;
        EXPECT_FALSE(FileExists(f.oldFolder + "/" + moved)) << moved;
    }
    // The format files and the weekly file stay, and keep the old folder; DATA and AUDIO go.
    EXPECT_TRUE(FileExists(f.oldFolder + "/Corvane0.fmt"));
    EXPECT_TRUE(FileExists(f.oldFolder + "/WEEKLY.INF"));
    EXPECT_FALSE(FileExists(f.oldFolder + "/DATA"));
    EXPECT_FALSE(FileExists(f.oldFolder + "/AUDIO"));
    EXPECT_FALSE(FileExists(f.newFolder + "/Corvane0.fmt"));
}

TEST(LogFolderMove, CopyWarnsAboutSpaceKeepsTheOldTreeAndMarksItInactive) {
    MoveFixture f;
    // Starts as active, so that the change to 0 in the old folder can be seen.
    WriteFile(f.oldFolder + "/Corvane.ini", "[General]\r\nName=Morning\r\nActive=1\r\n");
    // Two answers are needed: the first warning is answered No, which brings the dialog back, and
    // the second is answered Yes.
    f.answers = {"Copy", "Copy"};
    int warnings = 0;
    MsgBoxRecorder boxes([&](const MsgBoxRecord& box) {
        ++warnings;
        EXPECT_EQ(box.prompt,
                  "You have made a copy of this log.\nYou should ensure that there is enough "
                  "space to perform this operation!\nContinue?");
        EXPECT_EQ(box.style, mb::YesNo | mb::Critical);
        return warnings == 1 ? mb::No : mb::Yes;  // No shows the dialog again
    });
    f.Run();
    EXPECT_EQ(f.asked, 2);
    EXPECT_EQ(f.stream.logPath(), f.newFolder);
    for (const char* copied :
         {"Corvane.ini", "Hardware.ini", "DATA/DAB/3900010.DLS", "AUDIO/39000/3900010A.wav"}) {
        EXPECT_TRUE(FileExists(f.newFolder + "/" + copied)) << copied;
        EXPECT_TRUE(FileExists(f.oldFolder + "/" + copied)) << copied;
    }
    // The default is an empty text, so a missing file or key would not pass as "0".
    EXPECT_EQ(
        platform::GetPrivateProfileString("General", "Active", "", f.oldFolder + "/Corvane.ini"),
        "0");
    // The copy keeps the value 1: only the folder left behind is marked inactive.
    EXPECT_EQ(
        platform::GetPrivateProfileString("General", "Active", "", f.newFolder + "/Corvane.ini"),
        "1");
}

TEST(LogFolderMove, CopyMarksNoFileInactiveThroughALinkedSettingsFile) {
    MoveFixture f;
    const std::string linked = f.dir.file("elsewhere.ini");
    WriteFile(linked, "[General]\r\nName=Morning\r\nActive=1\r\n");
    // The plain file has to go first, since a link cannot be created over an existing name.
    fs::remove(f.oldFolder + "/Corvane.ini");
    fs::create_symlink(linked, f.oldFolder + "/Corvane.ini");
    f.answers = {"Copy"};
    MsgBoxRecorder boxes([](const MsgBoxRecord&) { return mb::Yes; });
    f.Run();
    // The copy itself must have succeeded; otherwise the untouched file below would prove nothing.
    ASSERT_EQ(f.stream.logPath(), f.newFolder);
    // Writing the inactive marker through the link would change a file outside the log's folder,
    // so the target must still read Active=1.
    EXPECT_EQ(ReadFile(linked), "[General]\r\nName=Morning\r\nActive=1\r\n");
    // The link must not have been replaced by a regular file either.
    EXPECT_TRUE(fs::is_symlink(f.oldFolder + "/Corvane.ini"));
}

TEST(LogFolderMove, CancelAndActiveLogsLeaveEverythingAsItWas) {
    {
        MoveFixture f;  // a copy declined at the warning, then Cancel
        f.answers = {"Copy", "Cancel"};
        MsgBoxRecorder boxes([](const MsgBoxRecord&) { return mb::No; });
        f.Run();
        // Both answers were used: declining the warning led back to the dialog, where Cancel ended
        // it.
        EXPECT_EQ(f.asked, 2);
        EXPECT_EQ(f.stream.logPath(), f.oldFolder);
        EXPECT_FALSE(f.changed);
        EXPECT_FALSE(FileExists(f.newFolder));
        EXPECT_TRUE(FileExists(f.oldFolder + "/AUDIO/39000/3900010A.wav"));
    }
    {
        MoveFixture f;  // an active log in the new folder
        // The marker in Corvane.ini is enough to count as active here; no audio file is held open.
        MakeLog(f.newFolder, "1");
        f.answers = {"Move"};
        MsgBoxRecorder boxes;
        f.Run();
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].prompt, "There is already an active log in this directory!");
        EXPECT_EQ(boxes.boxes()[0].style, mb::Exclamation | mb::OKOnly);
        // The refusal comes before the move-or-copy dialog, so the waiting "Move" is never taken.
        EXPECT_EQ(f.asked, 0);
        EXPECT_EQ(f.stream.logPath(), f.oldFolder);
        EXPECT_TRUE(FileExists(f.newFolder + "/DATA/3900010A.INF"));
        EXPECT_TRUE(FileExists(f.oldFolder + "/DATA/3900010A.INF"));
        // The flag is cleared: a second call without a new edit does nothing.
        f.Run();
        // Still the one box from the first call.
        EXPECT_EQ(boxes.boxes().size(), 1u);
    }
}

TEST(LogFolderMove, ExistingInactiveDataIsDeletedOnYesAndMergedOnNo) {
    const char* question =
        "There is log data in this directory already.\nDo you want to delete it?\n\n"
        "Selecting NO will allow you to merge this log with the existing one.";
    for (const int32_t answer : {mb::Yes, mb::No}) {
        MoveFixture f;
        MakeLog(f.newFolder);
        // No other folder has this file, so whether it survives tells merging from deleting.
        WriteFile(f.newFolder + "/DATA/other.INF", "other");
        f.answers = {"Move"};
        MsgBoxRecorder boxes([&](const MsgBoxRecord& box) {
            EXPECT_EQ(box.prompt, question);
            EXPECT_EQ(box.style, mb::YesNo | mb::Question | mb::DefaultButton2);
            return answer;
        });
        f.Run();
        EXPECT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(f.stream.logPath(), f.newFolder);
        EXPECT_TRUE(FileExists(f.newFolder + "/AUDIO/39000/3900010A.wav"));
        // Yes emptied the folder first; No merged into it.
        EXPECT_EQ(FileExists(f.newFolder + "/DATA/other.INF"), answer == mb::No);
        // The moved log leaves its own weekly file behind, so one found here can only be the
        // target's earlier file, kept by the merge.
        EXPECT_EQ(FileExists(f.newFolder + "/WEEKLY.INF"), answer == mb::No);
    }
}

TEST(LogFolderMove, RefusesFoldersThatWouldLoseTheLog) {
    MoveFixture f;
    // The flag tells whether a message is due: the folder the log is already in is passed over
    // silently, the other paths are refused with one box.
    struct Case {
        std::string typed;
        bool message;
    };
    const Case cases[] = {
        {"", true},
        {"relative/Log1", true},
        {"/", true},
        {f.oldFolder + "/", false},  // the same folder: nothing to do
        {f.oldFolder + "/AUDIO/inner", true},
        {f.dir.file("station"), true},  // holds the log's folder: deleting it would delete the log
    };
    for (const Case& c : cases) {
        // The fixture is shared by the cases, so the flag that the previous run cleared is set
        // again, along with the answers and their counter.
        f.changed = true;
        f.answers = {"Move"};
        f.asked = 0;
        // Answering Yes would let a deletion go ahead if it were offered, so a path that slipped
        // through would show up as lost files.
        MsgBoxRecorder boxes([](const MsgBoxRecord&) { return mb::Yes; });
        f.Run(c.typed);
        EXPECT_EQ(boxes.boxes().size(), c.message ? 1u : 0u) << c.typed;
        EXPECT_EQ(f.asked, 0) << c.typed;
        EXPECT_FALSE(f.changed);
        EXPECT_EQ(f.stream.logPath(), f.oldFolder) << c.typed;
        EXPECT_TRUE(FileExists(f.oldFolder + "/AUDIO/39000/3900010A.wav")) << c.typed;
    }
}

TEST(LogFolderMove, AnotherLogsFolderIsRefusedWithEverythingOfThatLogKept) {
    const char* cases[] = {
        "station/Log2",              // the other log's folder itself
        "station/Log2/",             // spelled with a separator
        "station/Log2/AUDIO/39000",  // inside it
        "station",                   // holding it
        "linked",                    // a link to it
        "elsewhere",                 // holding a recording log of another server
        "elsewhere/Log9",            // that recording log's folder
    };
    for (const char* typed : cases) {
        MoveFixture f;
        // The log is moved out of "station" so that the case "station" is refused because of log 2
        // and not because it holds this log's own folder.
        f.oldFolder = f.dir.file("first/Log1");
        MakeLog(f.oldFolder);
        f.stream.setlogPath(f.oldFolder);
        const std::string otherLog = f.dir.file("station/Log2");
        MakeLog(otherLog);  // an inactive marker: only the server knows the log is in use
        f.others = {{"log 2", otherLog}};
        // The link has a path unlike that of log 2, so comparing the spelled paths alone would not
        // find the match.
        fs::create_directory_symlink(otherLog, f.dir.file("linked"));
        const std::string recorder = f.dir.file("elsewhere/Log9");
        MakeLog(recorder);
        // The recorder's marker is also 0, so the locked audio file is the only sign that it is in
        // use. The descriptor must stay open during the run, because closing it would give up the
        // lock.
        const int segment = ::open((recorder + "/AUDIO/39000/3900010A.wav").c_str(), O_RDWR);
        ASSERT_EQ(platform::LockFileExclusive(segment), 0);

        f.answers = {"Move"};
        MsgBoxRecorder boxes([](const MsgBoxRecord&) { return mb::Yes; });
        f.Run(f.dir.file(typed));
        ::close(segment);
        // Exactly one box: the refusal, with no question about deleting the data before it.
        ASSERT_EQ(boxes.boxes().size(), 1u) << typed;
        EXPECT_EQ(boxes.boxes()[0].prompt, "There is already an active log in this directory!");
        EXPECT_EQ(boxes.boxes()[0].style, mb::Exclamation | mb::OKOnly);
        EXPECT_EQ(f.asked, 0) << typed;
        EXPECT_EQ(f.stream.logPath(), f.oldFolder) << typed;
        // The log being moved is checked together with the two in the way, so a refusal halfway
        // through a move would be noticed too.
        for (const std::string& log : {f.oldFolder, otherLog, recorder}) {
            EXPECT_TRUE(FileExists(log + "/Corvane.ini")) << typed;
            EXPECT_TRUE(FileExists(log + "/AUDIO/39000/3900010A.wav")) << typed;
            EXPECT_TRUE(FileExists(log + "/DATA/3900010A.INF")) << typed;
        }
    }
}

TEST(LogFolderMove, AnOldFolderSharedWithAnotherLogIsNeitherMovedNorCopied) {
    struct Case {
        const char* name;
        // An empty text means "station" itself, the folder around the old one.
        const char* otherFolder;  // below the old folder's parent, "station"
    };
    const Case cases[] = {
        {"shared", "Log1"},
        {"inside the old folder", "Log1/DATA/Log3"},
        {"around the old folder", ""},
    };
    for (const Case& c : cases) {
        for (const char* answer : {"Move", "Copy"}) {
            MoveFixture f;
            // The separator is added only when a name follows, so "Log1" gives station/Log1 and an
            // empty text gives station without a trailing slash.
            const std::string other = f.dir.file("station") + (*c.otherFolder ? "/" : "");
            MakeLog(other + c.otherFolder);
            WriteFile(other + c.otherFolder + "/AUDIO/39000/3900011A.wav", "other log");
            // The first entry lies elsewhere and must not be blamed. The expected message names
            // log 2, so the list is searched past its first entry and the label is used as given.
            f.others = {{"log 5", f.dir.file("elsewhere")},
                        {"log 2 (Evening)", other + c.otherFolder}};
            // Taken after the setup is complete, so the comparison at the end covers the files of
            // both logs.
            const auto before = test::TreeFiles(f.dir.file("station"));
            f.answers = {answer};
            MsgBoxRecorder boxes([](const MsgBoxRecord&) { return mb::Yes; });
            f.Run();
            ASSERT_EQ(boxes.boxes().size(), 1u) << c.name;
            EXPECT_EQ(boxes.boxes()[0].prompt,
                      "This log's current folder is also the folder of log 2 (Evening), or lies "
                      "inside it or around it. Moving or copying it would take that log's files "
                      "along, so nothing was moved.");
            // The refusal comes before the dialog, which is why Move and Copy end alike.
            EXPECT_EQ(f.asked, 0) << c.name;
            EXPECT_FALSE(f.changed);
            EXPECT_EQ(f.stream.logPath(), f.oldFolder) << c.name;
            EXPECT_EQ(test::TreeFiles(f.dir.file("station")), before) << c.name;
            EXPECT_FALSE(FileExists(f.newFolder)) << c.name;
        }
    }
}

TEST(LogFolderMove, AStoppedLogOfAnotherServerIsStillOfferedForMerging) {
    MoveFixture f;
    MakeLog(f.newFolder);  // no segment file held open, no log of this server there
    f.others = {{"log 2", f.dir.file("station/Log2")}};
    f.answers = {"Move"};
    // No chooses merging, so the existing data is not deleted and the move goes ahead.
    MsgBoxRecorder boxes([](const MsgBoxRecord&) { return mb::No; });
    f.Run();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    // The first sentence of the question is 44 characters long; the rest of the prompt is not
    // compared here.
    EXPECT_EQ(boxes.boxes()[0].prompt.substr(0, 44),
              "There is log data in this directory already.");
    EXPECT_EQ(f.stream.logPath(), f.newFolder);
}

TEST(LogFolderMove, TheDirectoryEntryFollowsTheLog) {
    MoveFixture f;
    // The directory list lies beside the log folders, in their parent, so moving the log from
    // station to archive also means changing lists.
    const std::string oldList = f.dir.file("station/default.dir");
    // An entry of another log, which must stay: one record is left in the old list after the move.
    AddDirectoryEntry("\\\\SERVER\\Other", "Other", oldList);
    AddDirectoryEntry(f.stream.DirLogPath, "Morning", oldList);
    f.answers = {"Move"};
    f.Run();
    DirectoryFile oldFile;
    oldFile.Open(oldList);
    ASSERT_EQ(oldFile.RecordCount(), 1);
    // Record numbers start at 1, so 0 means that the entry was not found.
    EXPECT_EQ(FindDirectoryEntry(&oldFile, f.stream.DirLogPath), 0);
    DirectoryFile newFile;
    // The fixture made no list in "archive", so this file comes from the move itself.
    newFile.Open(f.dir.file("archive/default.dir"));
    ASSERT_EQ(newFile.RecordCount(), 1);
    // Only the seven characters of "Morning" are compared, so whatever may follow in the name
    // field does not matter.
    EXPECT_EQ(newFile.ReadRecord(1).name.substr(0, 7), "Morning");
    EXPECT_EQ(FindDirectoryEntry(&newFile, f.stream.DirLogPath), 1);
}

}  // namespace
}  // namespace corvane
