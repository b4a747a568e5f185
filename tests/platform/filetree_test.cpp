// Tests of the file-tree operations: exclusive unique files, listings, appends, copy, move and
// removal without following links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/filetree.h"
#include "tests/support/testsupport.h"

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;
using test::FileExists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Checks the file-tree operations on real temporary folders, with links planted where following
// them would do harm. The operations report through an errno-style result, 0 for success, and the
// tests then read the disk to see what was created, kept or removed. Copy and move also take a
// ReplaceQuestion callback, whose false answer keeps the existing target without making the whole
// call fail.
bool IsLink(const std::string& path) {
    // symlink_status looks at the entry itself; plain status would follow the link and report its
    // target.
    return fs::is_symlink(fs::symlink_status(path));
}

TEST(UniqueFile, NeverTakesAPlantedFileOrLink) {
    TempDir dir;
    TempDir elsewhere;
    WriteFile(dir.file("COR1000.WAV"), "planted");
    const std::string victim = elsewhere.file("victim");
    WriteFile(victim, "keep me");
    ASSERT_EQ(::symlink(victim.c_str(), dir.file("COR1001.WAV").c_str()), 0);
    // A check that follows links would take this name for free, because its target does not exist.
    ASSERT_EQ(::symlink("/nonexistent/dangling", dir.file("COR1002.WAV").c_str()), 0);

    std::string path;
    ASSERT_EQ(CreateUniqueFile(dir.path(), "COR", "WAV", 0x1000, path), 0);
    // The search starts at 0x1000 and passes the file at 1000 and the links at 1001 and 1002, so
    // 1003 is the first free name.
    EXPECT_EQ(path, dir.file("COR1003.WAV"));
    EXPECT_EQ(ReadFile(path), "");
    EXPECT_FALSE(IsLink(path));
    EXPECT_EQ(ReadFile(dir.file("COR1000.WAV")), "planted");
    EXPECT_EQ(ReadFile(victim), "keep me");

    // The next call skips the reservation just made.
    std::string next;
    // A closing slash on the folder must not show up doubled in the resulting path.
    ASSERT_EQ(CreateUniqueFile(dir.path() + "/", "COR", "WAV", 0x1000, next), 0);
    EXPECT_EQ(next, dir.file("COR1004.WAV"));
    // The counter wraps past FFFF to 0001; an empty extension leaves a final dot.
    ASSERT_EQ(CreateUniqueFile(dir.path(), "X", "", 0xFFFF, next), 0);
    EXPECT_EQ(next, dir.file("XFFFF."));
    ASSERT_EQ(CreateUniqueFile(dir.path(), "X", "", 0xFFFF, next), 0);
    EXPECT_EQ(next, dir.file("X0001."));
    // A missing folder has to end the search with an error; trying further numbers could never
    // succeed.
    EXPECT_NE(CreateUniqueFile(dir.file("missing"), "X", "TMP", 1, next), 0);
}

TEST(ListMatching, ReportsLinksAsLinks) {
    TempDir dir;
    WriteFile(dir.file("3652607AA.WAV"), "");
    WriteFile(dir.file("3652607AB.wav"), "");
    WriteFile(dir.file("3652608AA.WAV"), "");
    fs::create_directory(dir.file("36526"));
    // The link points to a folder but has a matching file name, so following it would report the
    // wrong kind.
    ASSERT_EQ(::symlink("/", dir.file("3652607AC.WAV").c_str()), 0);

    std::vector<FolderEntry> entries;
    ASSERT_EQ(ListMatching(dir.path(), "3652607??.*", entries), 0);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "3652607AA.WAV");
    EXPECT_EQ(entries[0].kind, EntryKind::File);
    EXPECT_EQ(entries[1].name, "3652607AB.wav");
    EXPECT_EQ(entries[2].kind, EntryKind::Link);
    // The vector still holds three entries from the first listing; a size of 1 afterwards shows
    // that it is replaced, not appended to. Only the folder's name has exactly five characters.
    ASSERT_EQ(ListMatching(dir.path(), "?????", entries), 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, EntryKind::Folder);
    EXPECT_EQ(ListMatching(dir.file("none"), "*", entries), ENOENT);
}

TEST(RemoveEntry, RemovesTreesButNeverWhatALinkPointsTo) {
    TempDir dir;
    TempDir outside;
    WriteFile(outside.file("precious"), "keep");
    const std::string tree = dir.file("AUDIO");
    fs::create_directories(tree + "/36526/deep");
    WriteFile(tree + "/36526/3652600AA.WAV", "audio");
    WriteFile(tree + "/36526/deep/x", "x");
    // A removal that descended through this link would delete the precious file outside the tree.
    ASSERT_EQ(::symlink(outside.path().c_str(), (tree + "/36526/linked-folder").c_str()), 0);
    ASSERT_EQ(::symlink(outside.file("precious").c_str(), (tree + "/linked-file").c_str()), 0);

    EXPECT_EQ(RemoveEntry(tree), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_EQ(ReadFile(outside.file("precious")), "keep");

    // A link given directly is removed itself.
    ASSERT_EQ(::symlink(outside.path().c_str(), dir.file("l").c_str()), 0);
    EXPECT_EQ(RemoveEntry(dir.file("l")), 0);
    EXPECT_TRUE(FileExists(outside.file("precious")));
    EXPECT_EQ(RemoveEntry("/"), EPERM);
    EXPECT_EQ(RemoveEntry(dir.file("missing")), ENOENT);
}

TEST(CopyMove, CopiesTreesLinksAndTimesAndAsksBeforeReplacing) {
    TempDir dir;
    const std::string src = dir.file("src");
    fs::create_directories(src + "/sub");
    WriteFile(src + "/a.txt", "A");
    WriteFile(src + "/sub/b.txt", "B");
    // The target is relative, and the copy must keep that text unchanged, so the copied link leads
    // to the a.txt beside it in dst.
    ASSERT_EQ(::symlink("a.txt", (src + "/link").c_str()), 0);
    // Two days back, so a preserved time cannot be confused with the moment the copy was made.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(src + "/a.txt", old);

    const ReplaceQuestion no = [](const std::string&) { return false; };
    const ReplaceQuestion yes = [](const std::string&) { return true; };
    ASSERT_EQ(CopyEntry(src, dir.file("dst"), no), 0);
    EXPECT_EQ(ReadFile(dir.file("dst/a.txt")), "A");
    EXPECT_EQ(ReadFile(dir.file("dst/sub/b.txt")), "B");
    EXPECT_TRUE(IsLink(dir.file("dst/link")));
    EXPECT_EQ(fs::read_symlink(dir.file("dst/link")), "a.txt");
    EXPECT_EQ(fs::last_write_time(dir.file("dst/a.txt")), old);

    WriteFile(src + "/a.txt", "A2");
    std::vector<std::string> asked;
    const ReplaceQuestion record = [&](const std::string& t) {
        asked.push_back(t);
        return false;
    };
    ASSERT_EQ(CopyEntry(src, dir.file("dst"), record), 0);
    // The refusal leaves the old content although the call returned 0, so success does not mean
    // that every file was copied.
    EXPECT_EQ(ReadFile(dir.file("dst/a.txt")), "A");
    EXPECT_FALSE(asked.empty());
    ASSERT_EQ(CopyEntry(src + "/a.txt", dir.file("dst/a.txt"), yes), 0);
    EXPECT_EQ(ReadFile(dir.file("dst/a.txt")), "A2");
    // A folder copied into itself would keep finding its own new copy, so this is refused even
    // when replacing is allowed.
    EXPECT_EQ(CopyEntry(src, src + "/sub/inside", yes), EINVAL);

    // A move merges into an existing folder and keeps what it was told not to replace.
    WriteFile(dir.file("dst/sub/b.txt"), "old B");
    // Nothing exists at the target yet, so the refusing callback does not hinder this move and dst
    // disappears completely.
    ASSERT_EQ(MoveEntry(dir.file("dst"), dir.file("moved"), no), 0);
    EXPECT_FALSE(fs::exists(dir.file("dst")));
    fs::create_directories(dir.file("dst/sub"));
    WriteFile(dir.file("dst/sub/b.txt"), "new B");
    WriteFile(dir.file("dst/c.txt"), "C");
    // Now moved/sub/b.txt exists, so that file is refused while c.txt goes across. The result is
    // still 0, and a caller must expect leftovers at the source.
    ASSERT_EQ(MoveEntry(dir.file("dst"), dir.file("moved"), no), 0);
    EXPECT_EQ(ReadFile(dir.file("moved/sub/b.txt")), "old B");
    EXPECT_EQ(ReadFile(dir.file("moved/c.txt")), "C");
    EXPECT_EQ(ReadFile(dir.file("dst/sub/b.txt")), "new B");  // kept at its source
    EXPECT_EQ(MoveEntry(dir.file("nothing"), dir.file("x"), yes), ENOENT);
}

TEST(MountPoint, RootIsOneAndAPlainFolderIsNot) {
    TempDir dir;
    EXPECT_TRUE(IsMountPoint("/"));
    EXPECT_FALSE(IsMountPoint(dir.path()));
    // A path that does not exist gives false, not an error.
    EXPECT_FALSE(IsMountPoint(dir.file("missing")));
}

}  // namespace
}  // namespace corvane::platform
