// Tests of disk sizes and of the drives read from the mount table.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/disks.h"
#include "tests/support/testsupport.h"

namespace corvane::platform {
namespace {

// Covers how mounts become drives, first with fixed text and then on the machine running the test.
// ParseMountInfo turns mount table lines into fields, and DriveTypeOf sorts file systems into
// drive types. The later tests read the real mount table, so they check relations between values
// instead of exact figures.
TEST(MountInfo, ParsesFieldsEscapesAndOptionalTags) {
    const std::string text =
        "28 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
        "40 28 8:17 / /media/usb\\040stick rw,nosuid shared:5 master:2 - vfat /dev/sdb1 rw\n"
        "41 28 0:50 / /mnt/share rw - cifs //server/share rw\n"
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "garbage line\n";
    const auto mounts = ParseMountInfo(text);
    // Five lines give four mounts: the malformed one is skipped without spoiling the others.
    ASSERT_EQ(mounts.size(), 4u);
    EXPECT_EQ(mounts[0].device, "254:0");
    EXPECT_EQ(mounts[0].mountPoint, "/");
    EXPECT_EQ(mounts[0].fsType, "ext4");
    EXPECT_EQ(mounts[0].source, "/dev/vda");
    // The table writes a space as the octal escape \040. This line also has two optional tags
    // where others have one or none, so the type must be found from the lone dash, not by a fixed
    // position.
    EXPECT_EQ(mounts[1].mountPoint, "/media/usb stick");
    EXPECT_EQ(mounts[1].fsType, "vfat");
    EXPECT_EQ(mounts[2].source, "//server/share");
}

TEST(MountInfo, DriveTypes) {
    struct Case {
        // The flag makes vfat Removable, but udf stays CdRom even with it set.
        const char* fs;
        bool removable;
        int32_t type;
    } cases[] = {{"ext4", false, drivetype::Fixed},      {"vfat", true, drivetype::Removable},
                 {"iso9660", false, drivetype::CdRom},   {"udf", true, drivetype::CdRom},
                 {"nfs4", false, drivetype::Remote},     {"cifs", false, drivetype::Remote},
                 {"tmpfs", false, drivetype::RamDisk},   {"proc", false, drivetype::Unknown},
                 {"cgroup2", false, drivetype::Unknown}, {"overlay", false, drivetype::Fixed}};
    for (const auto& c : cases) {
        EXPECT_EQ(DriveTypeOf(c.fs, c.removable), c.type) << c.fs;
    }
}

TEST(Disks, RealMountsAndSizes) {
    const auto drives = MountedDrives();
    ASSERT_FALSE(drives.empty());
    for (const Drive& d : drives) {
        EXPECT_TRUE(std::filesystem::is_directory(d.mountPoint)) << d.mountPoint;
        // Mounts of Unknown type, such as proc, must not appear as drives.
        EXPECT_NE(d.type, drivetype::Unknown) << d.mountPoint;
    }
    test::TempDir dir;
    DiskSpace space;
    ASSERT_TRUE(QueryDiskSpace(dir.path(), space));
    EXPECT_GT(space.total, 0u);
    EXPECT_LE(space.free, space.total);
    // Available can be smaller than free because a file system may reserve blocks for root.
    EXPECT_LE(space.available, space.free);
    // A path not made yet is measured on its nearest existing parent.
    DiskSpace later;
    ASSERT_TRUE(QueryDiskSpace(dir.file("not/made/yet"), later));
    // Only the total is compared, as free space can change between the two queries.
    EXPECT_EQ(later.total, space.total);
}

TEST(Disks, MountPointOfAPath) {
    test::TempDir dir;
    const std::string mount = MountPointOfPath(dir.path());
    ASSERT_FALSE(mount.empty());
    // The mount point lies above the (resolved) folder, and a folder not made yet has the mount
    // of its nearest existing parent.
    const std::string resolved = std::filesystem::canonical(dir.path()).string();
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(resolved.rfind(mount == "/" ? "/" : mount, 0), 0u) << mount << " " << resolved;
    EXPECT_EQ(MountPointOfPath(dir.file("not/made/yet")), mount);
    EXPECT_EQ(MountPointOfPath("/"), "/");
    // An empty path stands for the current folder.
    EXPECT_EQ(MountPointOfPath(""), MountPointOfPath("."));
}

}  // namespace
}  // namespace corvane::platform
