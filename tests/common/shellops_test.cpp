// Tests of copy, move and delete by wildcard patterns: the delete guard, links, folders, the
// confirmation rules and the progress seam.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "common/ShellFileOps.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using test::FileExists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Runs ShellFileDelete and ShellFileCopyMove on real files in temporary folders and checks the
// errno-style result, the names and contents left on disk and, where a RecordingUi is installed,
// the exact sequence of calls made to it. UiScope hands that object over through
// SetShellOperationUi, not as an argument of the operation, so the object must be declared before
// the scope and outlive it. Tests without a UiScope run with no seam installed, and that can
// decide the outcome: a copy that has to ask before replacing then leaves the old file alone.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        names.push_back(e.path().filename().string());
    }
    // directory_iterator gives entries in no fixed order, so the lists can only be compared after
    // sorting. The sort is by byte value, which puts capitals before small letters.
    std::sort(names.begin(), names.end());
    return names;
}

// Records what an operation shows and answers its questions.
class RecordingUi : public ShellOperationUi {
  public:
    void Begin(QWidget*, const std::string& title, int32_t operation, int64_t items) override {
        log.push_back("begin " + title + " " + std::to_string(operation) + " " +
                      std::to_string(items));
    }
    bool Step(const std::string& source, const std::string&) override {
        // Logs the last part of the path alone, so expected logs do not depend on where the
        // temporary folder is.
        log.push_back("step " + fs::path(source).filename().string());
        // Counts down after logging, so the refusing step is in the log too: with stepsLeft = 2
        // the answers are true, true, false, and the third item is shown but not processed.
        return --stepsLeft >= 0;
    }
    bool ConfirmReplace(const std::string& target) override {
        log.push_back("replace? " + fs::path(target).filename().string());
        return replaceAnswer;
    }
    void End() override { log.push_back("end"); }

    std::vector<std::string> log;
    int stepsLeft = 1000;
    bool replaceAnswer = true;
};

// Installs a progress seam while it lives.
class UiScope {
  public:
    explicit UiScope(ShellOperationUi* ui) { SetShellOperationUi(ui); }
    // The seam is a plain pointer that outlives the test. Without this reset the next operation
    // would call an object that has already been destroyed.
    ~UiScope() { SetShellOperationUi(nullptr); }
};

TEST(ShellFileDelete, GuardRefusesEmptyRelativeRootMountAndLinkedFolders) {
    TempDir dir;
    const std::string real = dir.file("real");
    fs::create_directories(real);
    WriteFile(real + "/3652607AA.WAV", "audio");
    // ASSERT, because without the link the pattern through "linked" would not test a linked folder
    // at all.
    ASSERT_EQ(::symlink(real.c_str(), dir.file("linked").c_str()), 0);
    WriteFile(dir.file("keep.WAV"), "keep");
    // Every refused pattern names nothing that exists, so a broken guard could only fail with
    // "not found", never delete anything.
    const std::string refused[] = {
        "",
        "*.*",
        "relative/corvane-none-*",
        "/corvane-none-*",
        "/proc/corvane-none-*",
        dir.path() + "/../../../../../../../../../corvane-none-*",
        dir.file("linked") + "/*.*",
        dir.file("keep.WAV") + std::string(1, '\0') + "/corvane-none-*",
    };
    for (const std::string& pattern : refused) {
        // The empty pattern counts as nothing to delete (ENOENT). The others must give EPERM,
        // which tells a refusal by the guard from a search that merely found nothing.
        EXPECT_EQ(ShellFileDelete(pattern, "Deleting", nullptr, false),
                  pattern.empty() ? ENOENT : EPERM)
            << pattern;
    }
    EXPECT_EQ(ReadFile(real + "/3652607AA.WAV"), "audio");
    // keep.WAV is the first entry of the last refused pattern, a list of two separated by a NUL
    // character. The second entry is the bad one, so the file survives only if the whole list is
    // checked before the first deletion.
    EXPECT_EQ(ReadFile(dir.file("keep.WAV")), "keep");
}

TEST(ShellFileDelete, RemovesTheHoursNamesFoldersAndLinksButNotTheirTargets) {
    TempDir dir;
    TempDir outside;
    WriteFile(outside.file("precious"), "keep");
    const std::string data = dir.file("DATA");
    fs::create_directories(data + "/3712310ZZ/sub");
    // Puts a file two levels down, so the matching folder can only be removed together with its
    // contents.
    WriteFile(data + "/3712310ZZ/sub/f", "");
    for (const char* name : {"3712310AA.INF", "3712310AB.smk", "3712310A.WAV", "3712310.LOG",
                             "3712311AA.INF", "3712310ABC.INF"}) {
        WriteFile(data + "/" + name, name);
    }
    ASSERT_EQ(::symlink(outside.file("precious").c_str(), (data + "/3712310AC.INF").c_str()), 0);
    // A link to a whole folder outside. Following it while deleting would remove "precious"; only
    // the link itself may go.
    ASSERT_EQ(::symlink(outside.path().c_str(), (data + "/3712310AD").c_str()), 0);

    // Each "?" stands for at most one character and ".*" also accepts a name without an extension.
    // So 3712310AA.INF, 3712310A.WAV, 3712310.LOG and the folder 3712310ZZ all match, while
    // 3712310ABC.INF has one character too many and 3712311AA.INF differs before the wildcards.
    EXPECT_EQ(ShellFileDelete(data + "/3712310??.*", "Deleting", nullptr, false), 0);
    EXPECT_EQ(Names(data), (std::vector<std::string>{"3712310ABC.INF", "3712311AA.INF"}));
    EXPECT_EQ(ReadFile(outside.file("precious")), "keep");

    // The same pattern again: the two files still there do not match it, and finding nothing is an
    // error, not a success. A missing folder gives the same result.
    EXPECT_EQ(ShellFileDelete(data + "/3712310??.*", "Deleting", nullptr, false), ENOENT);
    EXPECT_EQ(ShellFileDelete(dir.file("missing") + "/*.*", "Deleting", nullptr, false), ENOENT);

    // "*.*" empties the folder, subfolders included, and leaves the folder itself.
    fs::create_directories(data + "/DAB/x");
    EXPECT_EQ(ShellFileDelete(data + "/*.*", "Deleting previous log data", nullptr, false), 0);
    EXPECT_TRUE(fs::is_directory(data));
    EXPECT_TRUE(Names(data).empty());
}

TEST(ShellFileDelete, ShowsProgressAndCanBeStopped) {
    TempDir dir;
    for (const char* name : {"a.WAV", "b.WAV", "c.WAV"}) {
        WriteFile(dir.file(name), "");
    }
    RecordingUi ui;
    ui.stepsLeft = 2;
    UiScope scope(&ui);
    EXPECT_EQ(ShellFileDelete(dir.path() + "/*.WAV", "Deleting AUDIO files", nullptr, false),
              ECANCELED);
    // The first 3 is the operation number and the second the item count, which is therefore known
    // before the first step. "end" comes after a stop as well, so a window opened in Begin can be
    // closed there.
    EXPECT_EQ(ui.log, (std::vector<std::string>{"begin Deleting AUDIO files 3 3", "step a.WAV",
                                                "step b.WAV", "step c.WAV", "end"}));
    // Stopping does not undo anything: a.WAV and b.WAV are gone, and only the item whose step was
    // refused remains.
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"c.WAV"}));
}

TEST(ShellFileDelete, ToTheRecycleBin) {
    TempDir home;
    const std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
    // HOME and XDG_DATA_HOME both point into the temporary folder, so the test fills a trash of
    // its own and not the one of the user running it.
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_DATA_HOME", home.file("data").c_str(), 1);
    WriteFile(home.file("3652607AA.WAV"), "audio");
    EXPECT_EQ(ShellFileDelete(home.file("*.WAV"), "Deleting", nullptr, true), 0);
    EXPECT_FALSE(FileExists(home.file("3652607AA.WAV")));
    // The trash keeps the file itself under "files" and a description of the same name plus
    // ".trashinfo" under "info".
    EXPECT_EQ(ReadFile(home.file("data/Trash/files/3652607AA.WAV")), "audio");
    const std::string info = ReadFile(home.file("data/Trash/info/3652607AA.WAV.trashinfo"));
    // rfind with start position 0 is a "starts with" test. Only the part up to "DeletionDate=" can
    // be compared, as the date that follows changes with each run.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + home.file("3652607AA.WAV") + "\nDeletionDate=", 0),
              0u)
        << info;
    // A second file of the same name gets a name of its own in the trash.
    WriteFile(home.file("3652607AA.WAV"), "again");
    EXPECT_EQ(ShellFileDelete(home.file("*.WAV"), "Deleting", nullptr, true), 0);
    // The number goes after the extension, and the first "3652607AA.WAV" in the trash is not
    // overwritten.
    EXPECT_EQ(ReadFile(home.file("data/Trash/files/3652607AA.WAV 2")), "again");
    setenv("HOME", savedHome.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
}

TEST(ShellFileCopyMove, PatternsIntoAFolderThatIsMadeWhenMissing) {
    TempDir dir;
    const std::string from = dir.file("old/DATA");
    fs::create_directories(from);
    WriteFile(from + "/3652607AA.CM1", "one");
    // The small-letter extension must still match "*.CM?", so patterns ignore case.
    WriteFile(from + "/3652607AB.cm2", "two");
    WriteFile(from + "/3652607AA.INF", "inf");
    // Neither "new" nor "new/DATA" exists yet; the copy has to make both levels.
    const std::string to = dir.file("new/DATA/");

    EXPECT_EQ(ShellFileCopyMove(from + "/*.CM?", to, "Copying", nullptr, false, false), 0);
    EXPECT_EQ(Names(to), (std::vector<std::string>{"3652607AA.CM1", "3652607AB.cm2"}));
    EXPECT_EQ(Names(from).size(), 3u);

    // Both targets exist from the copy before. With confirmation off they are replaced without a
    // question, and the sources are removed afterwards.
    EXPECT_EQ(ShellFileCopyMove(from + "/*.CM?", to, "Moving Comment Files", nullptr, true, false),
              0);
    EXPECT_EQ(Names(from), (std::vector<std::string>{"3652607AA.INF"}));
    EXPECT_EQ(ReadFile(dir.file("new/DATA/3652607AB.cm2")), "two");

    // Two sources in one list; a source that matches nothing is reported, the rest is done.
    const std::string list = from + "/*.INF" + std::string(1, '\0') + from + "/*.XYZ";
    // The result reports the second source although the first was copied, so ENOENT from a list
    // does not mean that nothing was done.
    EXPECT_EQ(ShellFileCopyMove(list, to, "Copying", nullptr, false, false), ENOENT);
    EXPECT_TRUE(FileExists(dir.file("new/DATA/3652607AA.INF")));
    EXPECT_EQ(ShellFileCopyMove(from + "/*.XYZ", to, "Copying", nullptr, false, false), ENOENT);
    // The source pattern does match a file here, so EINVAL comes from the relative target alone.
    EXPECT_EQ(ShellFileCopyMove(from + "/*.*", "relative", "Copying", nullptr, false, false),
              EINVAL);
}

TEST(ShellFileCopyMove, ASingleFileMayTakeANewName) {
    TempDir dir;
    WriteFile(dir.file("build.zip"), "zip");
    fs::create_directories(dir.file("save"));
    // "save" exists but "save/CVSUP.zip" does not, so the last part of the target is taken as the
    // new file name.
    EXPECT_EQ(ShellFileCopyMove(dir.file("build.zip"), dir.file("save/CVSUP.zip"), "Saving",
                                nullptr, true, false),
              0);
    EXPECT_EQ(ReadFile(dir.file("save/CVSUP.zip")), "zip");
    EXPECT_FALSE(FileExists(dir.file("build.zip")));
    // The trailing slash marks the target as a folder: "into" is made and the file keeps its own
    // name inside it.
    EXPECT_EQ(ShellFileCopyMove(dir.file("save/CVSUP.zip"), dir.file("into/"), "Copying", nullptr,
                                false, false),
              0);
    EXPECT_EQ(ReadFile(dir.file("into/CVSUP.zip")), "zip");
}

TEST(ShellFileCopyMove, ConfirmationDecidesAboutExistingFiles) {
    TempDir dir;
    fs::create_directories(dir.file("src"));
    fs::create_directories(dir.file("dst"));
    WriteFile(dir.file("src/a.txt"), "new");
    WriteFile(dir.file("dst/a.txt"), "old");

    // Confirmations asked but no window to ask: the existing file stays.
    EXPECT_EQ(
        ShellFileCopyMove(dir.file("src/*.txt"), dir.file("dst"), "Copying", nullptr, false, true),
        0);
    EXPECT_EQ(ReadFile(dir.file("dst/a.txt")), "old");
    {
        RecordingUi ui;
        ui.replaceAnswer = false;
        UiScope scope(&ui);
        EXPECT_EQ(ShellFileCopyMove(dir.file("src/*.txt"), dir.file("dst"), "Copying", nullptr,
                                    true, true),
                  0);
        // The item is shown before the question about it is asked. The operation number is 1 here
        // because the call is a move; the title "Copying" is only text and has no part in it.
        EXPECT_EQ(ui.log, (std::vector<std::string>{"begin Copying 1 1", "step a.txt",
                                                    "replace? a.txt", "end"}));
        EXPECT_EQ(ReadFile(dir.file("dst/a.txt")), "old");
        EXPECT_TRUE(FileExists(dir.file("src/a.txt")));  // a move that was refused keeps it
    }
    // Without confirmations the existing file is replaced and nobody is asked.
    RecordingUi ui;
    // The block above has to be closed first. A UiScope sets the seam to null when it ends and
    // does not bring back an earlier one, so overlapping scopes would leave this object
    // uninstalled.
    UiScope scope(&ui);
    EXPECT_EQ(
        ShellFileCopyMove(dir.file("src/*.txt"), dir.file("dst"), "Copying", nullptr, false, false),
        0);
    EXPECT_EQ(ReadFile(dir.file("dst/a.txt")), "new");
    EXPECT_EQ(std::count(ui.log.begin(), ui.log.end(), "replace? a.txt"), 0);
}

}  // namespace
}  // namespace corvane
