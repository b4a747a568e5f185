// Advisory locks that mark a file in use, and renames that never replace a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "platform/filelock.h"
#include "platform/renamefile.h"
#include "tests/support/testsupport.h"

namespace corvane::platform {
namespace {

TEST(FileLock, ALockedFileIsInUseUntilItsDescriptorCloses) {
    test::TempDir dir;
    const std::string path = dir.file("a.WAV");
    test::WriteFile(path, "x");
    EXPECT_FALSE(IsFileInUse(path));
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(LockFileExclusive(fd), 0);
    EXPECT_TRUE(IsFileInUse(path));
    // The lock follows the file through a rename.
    ASSERT_EQ(::rename(path.c_str(), dir.file("b.WAV").c_str()), 0);
    EXPECT_TRUE(IsFileInUse(dir.file("b.WAV")));
    const int other = ::open(dir.file("b.WAV").c_str(), O_RDWR);
    EXPECT_EQ(LockFileExclusive(other), EWOULDBLOCK);
    ::close(other);
    ::close(fd);
    EXPECT_FALSE(IsFileInUse(dir.file("b.WAV")));
    EXPECT_FALSE(IsFileInUse(dir.file("missing.WAV")));
}

TEST(RenameNoReplace, NeverReplacesAnExistingName) {
    test::TempDir dir;
    test::WriteFile(dir.file("from"), "new");
    test::WriteFile(dir.file("to"), "old");
    EXPECT_EQ(RenameNoReplace(dir.file("from"), dir.file("to")), EEXIST);
    EXPECT_EQ(test::ReadFile(dir.file("to")), "old");
    EXPECT_EQ(test::ReadFile(dir.file("from")), "new");
    ASSERT_EQ(::symlink(dir.file("elsewhere").c_str(), dir.file("link").c_str()), 0);
    EXPECT_EQ(RenameNoReplace(dir.file("from"), dir.file("link")), EEXIST);
    EXPECT_EQ(RenameNoReplace(dir.file("from"), dir.file("free")), 0);
    EXPECT_EQ(test::ReadFile(dir.file("free")), "new");
    EXPECT_FALSE(test::FileExists(dir.file("from")));
    EXPECT_EQ(RenameNoReplace(dir.file("from"), dir.file("other")), ENOENT);
}

}  // namespace
}  // namespace corvane::platform
