// Disk space arithmetic: drive keys, megabytes of keep periods, positions, drags, hit tests,
// the fit command, the capacity scale and period labels.
#include <gtest/gtest.h>

#include "common/FileHelpers.h"
#include "platform/disks.h"
#include "tests/support/scoped_env.h"
#include "tests/support/testsupport.h"
#include "wizard/DiskSpaceMath.h"

namespace corvane {
namespace {

constexpr double kPx = 15;  // twips per pixel

TEST(DriveKeys, ShareRootsAndMountPoints) {
    struct Case {
        const char* path;
        const char* root;
    } cases[] = {
        {"\\\\server\\share\\Corvane\\Logger1", "\\\\server\\share"},
        {"\\\\server\\share", "\\\\server\\share"},
        {"\\\\server\\share\\", "\\\\server\\share"},
        {"\\\\server", "\\\\server"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(IsNetworkPath(c.path)) << c.path;
        EXPECT_EQ(ShareRootOf(c.path), c.root) << c.path;
        EXPECT_EQ(DriveKeyOfFolder(c.path), c.root) << c.path;
    }
    EXPECT_FALSE(IsNetworkPath("/srv/corvane"));
    EXPECT_FALSE(IsNetworkPath("\\single"));

    test::TempDir dir;
    const std::string mount = platform::MountPointOfPath(dir.path());
    EXPECT_EQ(DriveKeyOfFolder(dir.file("log1")), mount);
    EXPECT_EQ(DriveKeyOfFolder(""), "");
    // A share that cannot be reached has no size; a mounted drive has one.
    EXPECT_EQ(DriveCapacity("\\\\nosuchserver\\share"), 0);
    EXPECT_GT(DriveCapacity(mount), 0);
}

TEST(DiskSpace, WizardNeedCountsTwoExtraHoursOfRecording) {
    const LogPeriods log{176400, 22050, 120, 1008};
    EXPECT_DOUBLE_EQ(WizardLogNeedBytes(log), 77474880000.0 + 70489440000.0);
}

// 24 archive hours, 720 delete hours, 176,400 and 16,000 bytes per second on a drive of
// 100,000,000,000 bytes drawn 6,000 twips wide.
const LogPeriods kLog{176400, 16000, 24, 720};
const ChartScale kScale{6000, 100000000000.0};

TEST(DiskSpace, PositionsFromPeriods) {
    EXPECT_DOUBLE_EQ(HighRateMB(kLog), 15240.96);
    EXPECT_DOUBLE_EQ(LowRateMB(kLog), 40089.6);
    const BarPositions bar = PositionsFromPeriods(kLog, 0, kScale);
    EXPECT_EQ(bar.archiveX, 914);
    EXPECT_EQ(bar.deleteX, 3319);
    // A later bar is shifted by its start.
    const BarPositions later = PositionsFromPeriods(kLog, 3334, kScale);
    EXPECT_EQ(later.archiveX, 914 + 3334);
    // No capacity (a drive that cannot be read) or no width: an empty bar at its start.
    for (const ChartScale& unusable : {ChartScale{6000, 0}, ChartScale{0, 1e11}}) {
        const BarPositions none = PositionsFromPeriods(kLog, 100, unusable);
        EXPECT_EQ(none.archiveX, 100);
        EXPECT_EQ(none.deleteX, 100);
    }
}

TEST(DiskSpace, DraggingTheHandles) {
    const LogPeriods del = DragDeleteHandle(kLog, 4000, 914, kScale);
    EXPECT_EQ(del.deleteHours, 917);
    EXPECT_EQ(del.archiveHours, 24);
    // Moving the archive point keeps the length of the archive-format part.
    const LogPeriods arc = DragArchiveHandle(kLog, 1200, 0, kScale);
    EXPECT_EQ(arc.archiveHours, 31);
    EXPECT_EQ(arc.deleteHours, 727);

    // Rates of 0 or an unusable scale change nothing; periods stay within 16 bits.
    LogPeriods noRates = kLog;
    noRates.recordRate = 0;
    noRates.archiveRate = 0;
    EXPECT_EQ(DragDeleteHandle(noRates, 4000, 914, kScale).deleteHours, 720);
    EXPECT_EQ(DragArchiveHandle(noRates, 1200, 0, kScale).archiveHours, 24);
    EXPECT_EQ(DragDeleteHandle(kLog, 4000, 914, ChartScale{6000, 0}).deleteHours, 720);
    const ChartScale huge{6000, 1e15};
    EXPECT_EQ(DragDeleteHandle(kLog, 6000, 914, huge).deleteHours, 32767);
    const LogPeriods far = DragArchiveHandle(kLog, 6000, 0, huge);
    EXPECT_EQ(far.archiveHours, 32767);
    EXPECT_EQ(far.deleteHours, 32767);
}

TEST(DiskSpace, RowsAndHitTests) {
    EXPECT_EQ(RowHeight(2100, 3), 700);
    EXPECT_EQ(RowHeight(2100, 0), 0);

    std::vector<SliderGeometry> bars = {
        {0, 3000, 0, 1000, 2990},  // archive handle within 2 px of the delete handle
        {3015, 5000, 1000, 2000, 4000},
    };
    struct Case {
        double x, y;
        int16_t entry, code;
    } cases[] = {
        {2995, 500, 1, hit::DeleteHandle},  // both handles near: the delete handle wins
        {3029, 500, 1, hit::DeleteHandle},   {3030, 500, 1, hit::Outside},
        {4010, 1500, 2, hit::ArchiveHandle}, {3020, 1500, 2, hit::StartEdge},
        {3500, 1010, 2, hit::TopEdge},       {3500, 1990, 2, hit::BottomEdge},
        {3500, 1500, 2, hit::InsideBar},     {5500, 1500, 2, hit::Outside},
        {100, 5000, 2, hit::Outside},  // below the last row: the last entry, outside its bar
        {100, -50, 1, hit::Outside},   // above the first row
    };
    for (const Case& c : cases) {
        const HitResult r = HitTestSlider(bars, c.x, c.y, 2000, kPx, kPx);
        EXPECT_EQ(r.entry, c.entry) << c.x << "," << c.y;
        EXPECT_EQ(r.code, c.code) << c.x << "," << c.y;
    }
    EXPECT_EQ(HitTestSlider({}, 10, 10, 2000, kPx, kPx).entry, 0);
}

TEST(DiskSpace, FitSharesTheWidthEqually) {
    std::vector<SliderGeometry> bars(3);
    FitBarsIntoWidth(bars, 6000);
    const int32_t expected[3][3] = {{0, 1000, 2000}, {2000, 3000, 4000}, {4000, 5000, 6000}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(bars[i].lStartX, expected[i][0]);
        EXPECT_EQ(bars[i].lArchiveX, expected[i][1]);
        EXPECT_EQ(bars[i].lDeleteX, expected[i][2]);
    }
    std::vector<SliderGeometry> none;
    FitBarsIntoWidth(none, 6000);  // no entries: nothing to do, no division by zero
    EXPECT_TRUE(none.empty());
}

TEST(DiskSpace, CapacityScale) {
    test::ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const auto ticks = ScaleTicks(80026361856.0, 7500);
    const char* labels[] = {"0.0 GB", "12.5 GB", "25.0 GB", "37.5 GB", "50.0 GB", "62.5 GB", ""};
    ASSERT_EQ(ticks.size(), 7u);
    for (size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_EQ(ticks[i].label, labels[i]) << i;
        EXPECT_EQ(ticks[i].x, i < 6 ? static_cast<int32_t>(i) * 1250 : 7500) << i;
    }
    // A narrow scale keeps one tick; a size in bytes keeps its unit; no size gives zeros.
    const auto narrow = ScaleTicks(500, 300);
    ASSERT_EQ(narrow.size(), 2u);
    EXPECT_EQ(narrow[0].label, "0.0 Bytes");
    const auto empty = ScaleTicks(0, 2400);
    ASSERT_EQ(empty.size(), 3u);
    EXPECT_EQ(empty[1].label, "0.0 Bytes");

    test::ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(ScaleTicks(80026361856.0, 7500)[1].label, "12,5 GB");
}

TEST(DiskSpace, PeriodLabels) {
    test::ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedKingdom));
    struct Case {
        int32_t hours;
        bool days;
        const char* text;
    } cases[] = {
        {48, true, "2 Days"},   {720, true, "30 Days"},  {36, true, "1.5 Days"},
        {1, true, "0.04 Days"}, {48, false, "48 Hours"}, {672, false, "672 Hours"},
        {0, true, "0 Days"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PeriodLabel(c.hours, c.days), c.text) << c.hours;
    }
    test::ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(PeriodLabel(36, true), "1,5 Days");
}

}  // namespace
}  // namespace corvane
