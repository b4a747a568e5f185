// Giving an open file a name again, whether it still has a name elsewhere or none at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/linkfile.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

TEST(LinkOpenFile, GivesTheOpenFileANameWithoutReplacingOne) {
    test::TempDir dir;
    const std::string bytes(3 << 20, 'a');  // more than one copy buffer
    for (const bool removed : {false, true}) {
        const std::string file = dir.file(removed ? "gone" : "moved");
        test::WriteFile(file, bytes + (removed ? "removed" : "moved"));
        const int fd = ::open(file.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::lseek(fd, 5, SEEK_SET), 5);
        if (removed) {
            ASSERT_EQ(::unlink(file.c_str()), 0);
        } else {
            std::filesystem::rename(file, dir.file("elsewhere"));
        }
        const std::string named = dir.file(removed ? "named-removed" : "named-moved");
        test::WriteFile(dir.file("taken"), "kept");
        EXPECT_EQ(platform::LinkOpenFile(fd, dir.file("taken")), EEXIST);
        EXPECT_EQ(test::ReadFile(dir.file("taken")), "kept");
        ASSERT_EQ(platform::LinkOpenFile(fd, named), 0);
        EXPECT_EQ(test::ReadFile(named), bytes + (removed ? "removed" : "moved"));
        EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 5);  // the writer's position is its own
        ::close(fd);
    }
    // No half-made copy is left beside the names.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"elsewhere", "named-moved", "named-removed", "taken"}));
}

}  // namespace
}  // namespace corvane
