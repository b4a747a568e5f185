// Advisory locks that mark a file in use or take turns among writers, and renames that never
// replace a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/filelock.h"
#include "platform/filetree.h"
#include "platform/renamefile.h"
#include "tests/support/failingcalls.h"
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

// The write lock takes turns between open files, in one process as in two, for a bounded time,
// and is no mark of a file in use. An append that cannot have it in time writes nothing.
TEST(FileLock, AWriteLockIsWaitedForABoundedTimeAndMarksNoFileInUse) {
    test::TempDir dir;
    const std::string path = dir.file("3652607AA.LOG");
    test::WriteFile(path, "first\r\n");
    const int holder = ::open(path.c_str(), O_WRONLY);
    const int other = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(holder, 0);
    ASSERT_GE(other, 0);
    ASSERT_EQ(LockForWriting(holder), 0);
    EXPECT_FALSE(IsFileInUse(path));
    EXPECT_EQ(LockForWriting(other, std::chrono::milliseconds(20)), EBUSY);
    EXPECT_EQ(AppendToFile(path, "second\r\n"), EBUSY);
    EXPECT_EQ(test::ReadFile(path), "first\r\n");
    ::close(holder);
    EXPECT_EQ(LockForWriting(other, std::chrono::milliseconds(20)), 0);
    ::close(other);
    EXPECT_EQ(AppendToFile(path, "second\r\n"), 0);
    EXPECT_EQ(test::ReadFile(path), "first\r\nsecond\r\n");
}

// From here on, every record lock of this process fails with ENOLCK, as on a network mount whose
// lock service does not run.
bool RefuseRecordLocks() {
    return test::FailCalls(SYS_fcntl, 1, {F_SETLK, F_SETLKW, F_OFD_SETLK, F_OFD_SETLKW}, ENOLCK);
}

// A file system that gives no locks takes appends as it did before writers took turns: the line
// is written, not lost.
TEST(FileLock, AnAppendWhereNoLockCanBeHadStillWritesItsLine) {
    test::TempDir dir;
    const std::string path = dir.file("3652607AA.LOG");
    test::WriteFile(path, "first\r\n");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!RefuseRecordLocks()) {
            ::_exit(100);
        }
        const int fd = ::open(path.c_str(), O_WRONLY);
        const int lock = LockForWriting(fd, std::chrono::milliseconds(20));
        ::_exit(lock != ENOLCK ? 101 : AppendToFile(path, "second\r\n"));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100) {
        GTEST_SKIP() << "no seccomp filter can be set here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::ReadFile(path), "first\r\nsecond\r\n");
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
