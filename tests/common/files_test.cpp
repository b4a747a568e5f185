// Tests of the path, probe, temporary-name, whole-file and folder-creation helpers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "common/FileHelpers.h"
#include "common/LogFolders.h"
#include "common/TraceLog.h"
#include "platform/appinfo.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/vbstr.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using test::FileExists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(PathHelpers, SplitAtEitherSeparator) {
    // The split is at the last separator of either kind. Without a separator the folder is the
    // whole text, as with plain.txt. The title loses only its last extension: a.b.c gives a.b.
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* title;
    } cases[] = {
        {"C:\\logs\\a.wav", "C:\\logs", "a.wav", "a"},
        {"a/b\\c", "a/b", "c", "c"},
        {"/data/log1/DATA/3652607AA.LOG", "/data/log1/DATA", "3652607AA.LOG", "3652607AA"},
        {"plain.txt", "plain.txt", "plain.txt", "plain"},
        {"E:\\logs", "E:", "logs", "logs"},
        {"/x.y/name", "/x.y", "name", "name"},
        {"a.b.c", "a.b.c", "a.b.c", "a.b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFolderFromPath(c.path), c.folder) << c.path;
        EXPECT_EQ(GetFileNameFromPath(c.path), c.name) << c.path;
        EXPECT_EQ(GetFileTitle(c.path), c.title) << c.path;
    }
    // A dot in a folder name is not an extension; only a dot after the last separator counts.
    EXPECT_EQ(RemoveExtension("C:\\x.y\\name"), "C:\\x.y\\name");
    EXPECT_EQ(RemoveExtension("/x.y/name"), "/x.y/name");
    EXPECT_EQ(RemoveExtension("a.b.c"), "a.b");
    // A trailing dot is an empty extension and is removed as well.
    EXPECT_EQ(RemoveExtension("/d/f."), "/d/f");
}

TEST(LogFolders, SameInsideAndAroundOverlapSiblingsDoNot) {
    TempDir dir;
    const std::string base = dir.path();
    // log10 begins with the same letters as log1 without lying inside it, and alias reaches log1
    // through a symbolic link.
    fs::create_directories(base + "/log1/DATA/log3");
    fs::create_directories(base + "/log10");
    fs::create_symlink(base + "/log1", base + "/alias");
    struct Case {
        std::string a;
        std::string b;
        bool overlap;
    };
    // Paths are compared after trailing slashes, dot-dot steps and links are resolved, folder by
    // folder rather than letter by letter, so log1 and log10 stay apart. A relative path, an empty
    // one and the root never overlap, although the root contains everything.
    const Case cases[] = {
        {base + "/log1", base + "/log1/", true},
        {base + "/log1", base + "/x/../log1", true},
        {base + "/log1/DATA/log3", base + "/log1", true},
        {base + "/log1", base + "/log1/DATA/log3", true},
        {base + "/alias", base + "/log1/DATA", true},
        {base + "/log1", base + "/log10", false},
        {base + "/log1", "relative/log1", false},
        {"/", base + "/log1", false},
        {"", base + "/log1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FoldersOverlap(c.a, c.b), c.overlap) << c.a << " / " << c.b;
    }
    // The result is the index of the overlapping folder in the list, here 1 because alias leads to
    // log1, or -1 if there is none.
    EXPECT_EQ(OverlappingFolder(base + "/log1/DATA", {base + "/log10", base + "/alias"}), 1);
    EXPECT_EQ(OverlappingFolder(base + "/log2", {base + "/log10", base + "/log1"}), -1);
}

TEST(Probes, FilesFoldersAndMissingPaths) {
    TempDir dir;
    WriteFile(dir.file("five"), "12345");
    fs::create_directory(dir.file("sub"));
    ASSERT_EQ(::symlink(dir.file("five").c_str(), dir.file("link").c_str()), 0);

    EXPECT_EQ(GetFileLength(dir.file("five")), 5.0);
    // Links are followed: the length is that of the target, not of the link.
    EXPECT_EQ(GetFileLength(dir.file("link")), 5.0);
    EXPECT_EQ(GetFileLength(dir.file("missing")), -1.0);
    // A folder has no length and gives -1, as do a missing file and an empty path; 0 is kept for
    // files that are really empty.
    EXPECT_EQ(GetFileLength(dir.file("sub")), -1.0);
    EXPECT_EQ(GetFileLength(""), -1.0);

    EXPECT_TRUE(DirectoryExists(dir.file("sub")));
    EXPECT_TRUE(DirectoryExists(dir.file("five")));  // a file counts too
    EXPECT_FALSE(DirectoryExists(dir.file("missing")));
    EXPECT_FALSE(DirectoryExists(""));
    // A network path in backslash form is not found as a local folder.
    EXPECT_FALSE(DirectoryExists("\\\\SERVER\\share"));

    // PathExists accepts folders only, unlike DirectoryExists, which returned true for the same
    // file above.
    EXPECT_TRUE(PathExists(dir.file("sub")));
    EXPECT_FALSE(PathExists(dir.file("five")));
    EXPECT_FALSE(PathExists(dir.file("missing")));

    EXPECT_TRUE(CanOpenFile(dir.file("five")));
    ::chmod(dir.file("five").c_str(), 0);  // no access rights are asked for
    EXPECT_TRUE(CanOpenFile(dir.file("five")));
    // The kind of the entry still matters: a folder is refused although it exists.
    EXPECT_FALSE(CanOpenFile(dir.file("sub")));
    EXPECT_FALSE(CanOpenFile(dir.file("missing")));

    EXPECT_FALSE(GetWindowsFolderPath().empty());
    EXPECT_TRUE(PathExists(GetWindowsFolderPath()));
}

TEST(Probes, DirectoryExistsTracesItsResult) {
    TempDir trace;
    setenv("CORVANE_TRACE_DIR", trace.path().c_str(), 1);
    platform::TestClock clock(36526, 3600);
    // The trace is compared as one whole text, so its folder, clock, depth and level are all fixed
    // before the first traced call. The clock stands at 3600 seconds, hence 01:00:00.
    ResetTraceDepth();
    SetTraceLevel(5);
    DirectoryExists(trace.path());
    // The empty path has to write its End line too, or the Start and End lines would no longer
    // pair up.
    DirectoryExists("");
    SetTraceLevel(0);
    EXPECT_EQ(ReadFile(TraceFileName(clock.Now())),
              "01:00:00 Start DirectoryExists\r\n01:00:00 End DirectoryExists (True)\r\n"
              "01:00:00 Start DirectoryExists\r\n01:00:00 End DirectoryExists (False)\r\n");
}

TEST(TempNames, ReservedExclusivelyInTheFolder) {
    // The title is global and supplies the prefix of the names, so it is saved here and put back
    // at the end.
    const platform::AppInfo saved = platform::App();
    platform::AppInfo app = saved;
    app.title = "Log Processor";
    platform::SetApp(app);
    TempDir dir;
    const std::string a = MakeTempFileName(dir.path(), "WAV");
    // A slash at the end of the folder must not change the resulting path.
    const std::string b = MakeTempFileName(dir.path() + "/", "WAV");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    // The first call leaves an empty file behind, so the second cannot be given the same name.
    EXPECT_NE(a, b);
    for (const std::string& name : {a, b}) {
        EXPECT_EQ(GetFolderFromPath(name), dir.path());
        const std::string file = GetFileNameFromPath(name);
        EXPECT_EQ(file.size(), 11u) << file;  // LOG + 4 hex digits + .WAV
        EXPECT_EQ(file.substr(0, 3), "LOG");
        EXPECT_EQ(file.substr(7), ".WAV");
        EXPECT_EQ(GetFileLength(name), 0.0);  // the reservation
    }
    const std::string noExt = MakeTempFileName(dir.path(), "");
    // Without an extension the dot is still written, so the name ends in it.
    EXPECT_EQ(noExt.back(), '.');
    // A folder that does not exist gives an empty name instead of an error.
    EXPECT_EQ(MakeTempFileName(dir.file("missing"), "WAV"), "");

    // An empty folder argument means the temporary folder, which TMPDIR redirects for this one
    // call.
    setenv("TMPDIR", dir.path().c_str(), 1);
    const std::string inTemp = MakeTempFileName("", "ZIP");
    unsetenv("TMPDIR");
    EXPECT_EQ(GetFolderFromPath(inTemp), dir.path());
    EXPECT_EQ(inTemp.substr(inTemp.size() - 4), ".ZIP");
    platform::SetApp(saved);
}

TEST(WholeFiles, ReadAndWriteNeverPassTheCount) {
    TempDir dir;
    const std::string path = dir.file("Corvane0.fmt");
    std::vector<uint8_t> block(4096);
    for (size_t i = 0; i < block.size(); ++i) {
        // Multiplying by 7 gives 256 different bytes before the pattern repeats, so shifted or
        // swapped data would be noticed.
        block[i] = static_cast<uint8_t>(i * 7);
    }
    WriteFile(path, std::string(10000, 'x'));  // a longer old file is replaced, not overlaid
    EXPECT_EQ(WriteFileBytes(path, block), 4096);
    EXPECT_EQ(GetFileLength(path), 4096.0);

    // The buffer is 100 bytes longer than the file and filled with 0xEE, so bytes written past the
    // requested count can be seen.
    std::vector<uint8_t> back(4096 + 100, 0xEE);
    EXPECT_EQ(ReadFileBytes(path, std::span(back).first(18)), 18);
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + 18, block.begin()));
    // The pattern byte at index 18 would be 18 * 7 = 126, so an unchanged 0xEE shows that reading
    // stopped after 18 bytes.
    EXPECT_EQ(back[18], 0xEE);
    EXPECT_EQ(ReadFileBytes(path, back), 4096);  // a shorter file gives what it holds
    EXPECT_TRUE(std::equal(block.begin(), block.end(), back.begin()));

    // -1 means that the file could not be opened, -2 that it was opened but reading failed.
    // Writing to a folder fails on opening already, hence -1 below.
    EXPECT_EQ(ReadFileBytes(dir.file("missing"), back), -1);
    EXPECT_EQ(ReadFileBytes(dir.path(), back), -2);  // a folder opens but cannot be read
    EXPECT_EQ(WriteFileBytes(dir.file("missing/x"), block), -1);
    EXPECT_EQ(WriteFileBytes(dir.path(), block), -1);
}

TEST(CreateFullPath, LocalPathsLevelByLevel) {
    TempDir dir;
    // Kept to show that neither success nor failure moves the process to another folder.
    const auto cwd = fs::current_path();
    MsgBoxRecorder boxes;
    // A folder that already exists counts as success.
    EXPECT_TRUE(CreateFullPath(dir.path(), false));
    const std::string deep = dir.file("a/b/c/36526");
    EXPECT_TRUE(CreateFullPath(deep, false));
    EXPECT_TRUE(PathExists(deep));
    // The joined path holds a double slash and ends in one; neither may create an extra level or
    // cause a failure.
    EXPECT_TRUE(CreateFullPath(dir.file("a/b/") + "/x/", false));
    EXPECT_TRUE(PathExists(dir.file("a/b/x")));
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(fs::current_path(), cwd);

    // A plain file where a folder is needed blocks the path.
    WriteFile(dir.file("file"), "");
    int32_t number = 0;
    // With true the failure is silent, but the error number still reaches the caller: 76, path not
    // found.
    EXPECT_FALSE(CreateFullPath(dir.file("file/sub"), true, number));
    EXPECT_EQ(number, 76);
    EXPECT_TRUE(boxes.boxes().empty());
    // The same failure with false shows one box, carrying the text that ReportError builds.
    EXPECT_FALSE(CreateFullPath(dir.file("file/sub"), false));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].prompt,
              "There was a problem While Attempting to Create Directories on Destination Drive. "
              "and the error's description was reported as : \n\n\"Path not found\" (76)");
    EXPECT_EQ(boxes.boxes()[0].style, mb::Exclamation);

    boxes.clear();
    // Relative and empty paths are refused before anything is created, so no folder may appear
    // under the current one.
    EXPECT_FALSE(CreateFullPath("relative/path", true));
    EXPECT_FALSE(CreateFullPath("", true));
    EXPECT_FALSE(fs::exists("relative"));
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(fs::current_path(), cwd);
}

TEST(CreateFullPath, NetworkPathsAreNotReachedByName) {
    MsgBoxRecorder boxes;
    // Silent mode returns false without a box; the call below asks the user to create the path by
    // hand.
    EXPECT_FALSE(CreateFullPath("\\\\SERVER\\share\\Logger1", true));
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_FALSE(CreateFullPath("\\\\SERVER\\share\\Logger1", false));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].prompt,
              "You must manually create the path : \\\\SERVER\\share\\Logger1");
    EXPECT_EQ(boxes.boxes()[0].style, mb::Information);
    // On Linux a backslash is an ordinary letter in a name, so a careless attempt would create an
    // oddly named entry in the current folder.
    EXPECT_FALSE(fs::exists("\\\\SERVER\\share\\Logger1"));
}

}  // namespace
}  // namespace corvane
