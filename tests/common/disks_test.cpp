// Tests of disk sizes, drives and byte-size texts.
#include <gtest/gtest.h>

#include <QLocale>
#include <algorithm>

#include "common/DiskHelpers.h"
#include "platform/vberr.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

// Sets the default locale while it lives.
class LocaleScope {
  public:
    // The initializer list runs before the body, so the old default is captured before setDefault
    // replaces it.
    explicit LocaleScope(const QLocale& locale) : saved_(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(saved_); }

  private:
    // Nested scopes hand the default back in reverse order of creation: each one restores what was
    // in force when it began.
    QLocale saved_;
};

TEST(DiskHelpers, UnsignedPairToDouble) {
    // The low word comes first and the high word second, each a signed 32-bit value read as
    // unsigned, so -1 counts as 4294967295.
    EXPECT_EQ(UnsignedPairToDouble(-1, 0), 4294967295.0);
    EXPECT_EQ(UnsignedPairToDouble(0, 1), 4294967296.0);
    EXPECT_EQ(UnsignedPairToDouble(5, 2), 2 * 4294967296.0 + 5);
    // A double cannot hold 2^64 - 1; both sides round to 2^64, so the comparison is still exact.
    EXPECT_EQ(UnsignedPairToDouble(-1, -1), 18446744073709551615.0);
}

TEST(DiskHelpers, SpaceOfThePathsDisk) {
    test::TempDir dir;
    const uint64_t total = GetDiskSpace(dir.path(), 0);
    EXPECT_GT(total, 0u);
    EXPECT_LE(GetDiskSpace(dir.path(), 1), total);
    EXPECT_LE(GetDiskSpace(dir.path(), 2), GetDiskSpace(dir.path(), 1));
    // The folder is not created here, yet the answer must be that of the disk it would lie on.
    EXPECT_EQ(GetDiskSpace(dir.file("new/log/folder"), 0), total);
    // Selectors outside 0 to 2 give 0 rather than an error.
    for (int32_t which : {3, -1, 99}) {
        EXPECT_EQ(GetDiskSpace(dir.path(), which), 0u) << which;
    }
}

TEST(DiskHelpers, DriveWithMostFreeSpaceIsAFixedDrive) {
    // A machine may have no fixed drive, as in some containers; then the search must throw, and
    // there is nothing left to compare.
    const auto fixed = GetDrivesOfType(3);
    if (fixed.empty()) {
        EXPECT_THROW(FindDriveWithMostFreeSpace(), VBError);
        return;
    }
    const std::string best = FindDriveWithMostFreeSpace();
    ASSERT_NE(std::find(fixed.begin(), fixed.end(), best), fixed.end());
    // Other programs write meanwhile, and one disk can be mounted at several places, so free space
    // read a moment later may differ a little.
    const double slack = 256.0 * 1024 * 1024;
    for (const std::string& other : fixed) {
        EXPECT_GE(static_cast<double>(GetDiskSpace(best, 1)) + slack,
                  static_cast<double>(GetDiskSpace(other, 1)))
            << other;
    }
    // An unknown drive type gives an empty list, not an error.
    EXPECT_TRUE(GetDrivesOfType(77).empty());
}

TEST(DiskHelpers, FormatByteSize) {
    LocaleScope us(QLocale(QLocale::English, QLocale::UnitedStates));
    // Unit 5 lets the size choose: 1023 stays in bytes, 1536 becomes 1.50 KB. Units 0, 1 and 2
    // force bytes, KB and MB. Plain bytes ignore the decimals, and TB is the top unit, so 3 * 1024
    // TB stays 3,072.0 TB.
    struct Case {
        double bytes;
        int32_t unit;
        int16_t decimals;
        const char* text;
    } cases[] = {
        {1536, 5, 2, "1.50 KB"},
        {100, 0, 2, "100 Bytes"},
        {1023, 5, 2, "1,023 Bytes"},
        {80026361856.0, 5, 2, "74.53 GB"},
        {80026361856.0, 5, 0, "75 GB"},
        {1234.5 * 1048576, 2, 2, "1,234.50 MB"},
        {1152, 1, 2, "1.12 KB"},  // 1.125: halves go to the even neighbour
        {3.0 * 1024 * 1024 * 1024 * 1024 * 1024, 5, 1, "3,072.0 TB"},
        {1048576, 1, 0, "1,024 KB"},
        {0, 5, 2, "0 Bytes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatByteSize(c.bytes, c.unit, c.decimals), c.text) << c.bytes;
    }
    // The US scope is still alive here; this one overrides it until the end of the test, swapping
    // the grouping and decimal signs.
    LocaleScope de(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatByteSize(1234.5 * 1048576, 2, 2), "1.234,50 MB");
}

}  // namespace
}  // namespace corvane
