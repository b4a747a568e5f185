// Tests of the directory files: the record bytes, finding, adding and removing entries, failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "common/DirectoryFile.h"
#include "platform/appinfo.h"
#include "platform/msgbox.h"
#include "platform/vberr.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

using test::FileExists;
using test::FileSizeLimit;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// A record as the bytes a client program reads, written out by hand.
std::string RecordBytes(const std::string& name, const std::string& path) {
    return name + std::string(100 - name.size(), ' ') + path + std::string(254 - path.size(), ' ');
}

// The files of a folder other than the shared write lock of its rewrites.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name != ".corvane-write.lock") {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DirectoryFile, AddWritesExactRecords) {
    TempDir dir;
    const std::string file = dir.file("default.dir");
    AddDirectoryEntry("\\\\SERVER\\share\\Logger1", "Logger 1", file);
    EXPECT_EQ(ReadFile(file), RecordBytes("Logger 1", "\\\\SERVER\\share\\Logger1"));
    AddDirectoryEntry("/srv/logs/Studio B", "Studio B \xE9", file);
    EXPECT_EQ(ReadFile(file), RecordBytes("Logger 1", "\\\\SERVER\\share\\Logger1") +
                                  RecordBytes("Studio B \xE9", "/srv/logs/Studio B"));
}

TEST(DirectoryFile, LongFieldsAreCut) {
    TempDir dir;
    const std::string file = dir.file("long.dir");
    const std::string name(120, 'n');
    const std::string path(300, 'p');
    AddDirectoryEntry(path, name, file);
    EXPECT_EQ(ReadFile(file), std::string(100, 'n') + std::string(254, 'p'));
}

TEST(DirectoryFile, AddOverwritesTheEntryFoundIgnoringCaseAndBlanks) {
    TempDir dir;
    const std::string file = dir.file("default.dir");
    AddDirectoryEntry("\\\\SERVER\\share\\Logger1", "Logger 1", file);
    AddDirectoryEntry("\\\\SERVER\\share\\Logger2", "Logger 2", file);
    AddDirectoryEntry("  \\\\server\\SHARE\\logger1 ", "Renamed", file);
    EXPECT_EQ(ReadFile(file), RecordBytes("Renamed", "  \\\\server\\SHARE\\logger1 ") +
                                  RecordBytes("Logger 2", "\\\\SERVER\\share\\Logger2"));
}

TEST(DirectoryFile, FindEntry) {
    TempDir dir;
    const std::string file = dir.file("find.dir");
    EXPECT_EQ(FindDirectoryEntry(nullptr, "x"), -1);
    DirectoryFile closed;
    EXPECT_EQ(FindDirectoryEntry(&closed, "x"), -1);

    DirectoryFile open;
    open.Open(file);
    EXPECT_EQ(FindDirectoryEntry(&open, "x"), 0);  // an empty (new) file
    open.WriteRecord(1, DirectoryRecord::Make("One", "/logs/One"));
    open.WriteRecord(2, DirectoryRecord::Make("Two", "  /logs/Two"));
    open.WriteRecord(3, DirectoryRecord::Make("Again", "/LOGS/ONE"));
    const std::pair<const char*, int32_t> cases[] = {
        {"/logs/One", 1}, {"/LOGS/one", 1}, {"  /logs/One  ", 1}, {"/logs/Two", 2}, {"/logs/Tw", 0},
        {"/logs", 0},     {"", 0},
    };
    for (const auto& [path, record] : cases) {
        EXPECT_EQ(FindDirectoryEntry(&open, path), record) << path;
    }
    EXPECT_EQ(open.RecordCount(), 3);
    EXPECT_EQ(open.ReadRecord(2).name, std::string("Two") + std::string(97, ' '));
    open.Close();
    EXPECT_FALSE(open.IsOpen());
    EXPECT_EQ(FindDirectoryEntry(&open, "/logs/One"), -1);
}

TEST(DirectoryFile, AppendGoesAfterTheLastWholeRecord) {
    TempDir dir;
    const std::string file = dir.file("partial.dir");
    WriteFile(file, RecordBytes("One", "/logs/One") + "torn tail");
    AddDirectoryEntry("/logs/Two", "Two", file);
    EXPECT_EQ(ReadFile(file), RecordBytes("One", "/logs/One") + RecordBytes("Two", "/logs/Two"));
}

TEST(DirectoryFile, RemoveComparesExactlyAndDropsBrokenRecords) {
    TempDir dir;
    const std::string file = dir.file("default.dir");
    std::string nulPath = RecordBytes("Broken", "/logs/Broken");
    nulPath[200] = '\0';
    WriteFile(file, RecordBytes("One", "/logs/One") + RecordBytes("Two", "/logs/Two") + nulPath +
                        RecordBytes("One again", "  /logs/One") + RecordBytes("Case", "/LOGS/ONE") +
                        "partial record");
    RemoveDirectoryEntry("/logs/One", file);
    EXPECT_EQ(ReadFile(file), RecordBytes("Two", "/logs/Two") + RecordBytes("Case", "/LOGS/ONE"));

    RemoveDirectoryEntry("/logs/two", file);  // case differs: nothing goes
    EXPECT_EQ(ReadFile(file), RecordBytes("Two", "/logs/Two") + RecordBytes("Case", "/LOGS/ONE"));
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"default.dir"});
}

TEST(DirectoryFile, RemoveKeepsTheFilesPermissions) {
    TempDir dir;
    const std::string file = dir.file("shared.dir");
    WriteFile(file, RecordBytes("One", "/logs/One") + RecordBytes("Two", "/logs/Two"));
    ::chmod(file.c_str(), 0644);
    RemoveDirectoryEntry("/logs/One", file);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(ReadFile(file), RecordBytes("Two", "/logs/Two"));
}

TEST(DirectoryFile, RemoveFromMissingFileLeavesAnEmptyOneQuietly) {
    TempDir dir;
    MsgBoxRecorder boxes;
    const std::string file = dir.file("missing.dir");
    RemoveDirectoryEntry("/logs/One", file);
    EXPECT_TRUE(FileExists(file));
    EXPECT_EQ(ReadFile(file), "");
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST(DirectoryFile, FailuresAreShownWithTheFilesPath) {
    TempDir dir;
    const platform::AppInfo saved = platform::App();
    platform::AppInfo app = saved;
    app.title = "Test Program";
    app.productName = "Test Product";
    platform::SetApp(app);
    MsgBoxRecorder boxes;
    const std::string missingFolder = dir.file("no such folder/default.dir");

    AddDirectoryEntry("/logs/One", "One", missingFolder);
    RemoveDirectoryEntry("/logs/One", missingFolder);
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].prompt, "Error opening Directory list: " + missingFolder);
    EXPECT_EQ(boxes.boxes()[0].style, mb::Critical);
    EXPECT_EQ(boxes.boxes()[0].title, "Test Program");
    EXPECT_EQ(boxes.boxes()[1].prompt, "Error deleting directory entry from " + missingFolder);
    EXPECT_EQ(boxes.boxes()[1].style, mb::Exclamation);
    EXPECT_EQ(boxes.boxes()[1].title, "Test Product");
    EXPECT_FALSE(FileExists(missingFolder));
    platform::SetApp(saved);
}

TEST(DirectoryFile, FailedRewriteLeavesTheOriginalIntact) {
    TempDir dir;
    const std::string file = dir.file("default.dir");
    std::string contents;
    for (int i = 0; i < 10; ++i) {
        contents += RecordBytes("Log " + std::to_string(i), "/logs/" + std::to_string(i));
    }
    WriteFile(file, contents);
    MsgBoxRecorder boxes;
    {
        FileSizeLimit limit(1000);  // the new file cannot be written whole
        RemoveDirectoryEntry("/logs/0", file);
    }
    EXPECT_EQ(ReadFile(file), contents);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"default.dir"});
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].prompt, "Error deleting directory entry from " + file);
}

TEST(DirectoryFile, FailedAppendIsShown) {
    TempDir dir;
    const std::string file = dir.file("default.dir");
    const std::string contents = RecordBytes("One", "/logs/One") + RecordBytes("Two", "/logs/Two");
    WriteFile(file, contents);
    MsgBoxRecorder boxes;
    {
        FileSizeLimit limit(contents.size());
        AddDirectoryEntry("/logs/Three", "Three", file);
    }
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].prompt, "Error writing to Directory list: " + file);
    EXPECT_EQ(boxes.boxes()[0].style, mb::Critical);
    EXPECT_EQ(ReadFile(file), contents);
}

TEST(DirectoryFile, RecordNumbersOutsideTheFileRaise) {
    TempDir dir;
    DirectoryFile f;
    f.Open(dir.file("n.dir"));
    f.WriteRecord(1, DirectoryRecord::Make("a", "b"));
    EXPECT_THROW(f.ReadRecord(0), VBError);
    EXPECT_THROW(f.ReadRecord(2), VBError);
    EXPECT_THROW(f.WriteRecord(0, DirectoryRecord::Make("a", "b")), VBError);
    EXPECT_EQ(f.ReadRecord(1).path, "b" + std::string(253, ' '));
}

}  // namespace
}  // namespace corvane
