// The disk space arithmetic of the calculator and the wizard's disk check: drive keys of log
// folders, the megabytes a log's keep periods need, chart positions from periods and periods from
// chart positions, the capacity scale, hit testing and the fit command.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

// ---- Drives ----------------------------------------------------------------------------------

// The share root of a network path: everything before the backslash that ends the share name
// (\\server\share for \\server\share\Corvane\Logger1); the whole path when nothing follows the
// share name.
std::string ShareRootOf(const std::string& path);

// The drive key of a log folder: a network path gives its share root; any other path the mount
// point of the file system that holds it (the Linux form of a drive). Keys compare exactly.
std::string DriveKeyOfFolder(const std::string& folder);

// The size in bytes of the drive of a key: a share root or a mount point; 0 when unreadable.
double DriveCapacity(const std::string& driveKey);

// ---- Space of the keep periods ---------------------------------------------------------------

// In the calculator one MB is 1,000,000 bytes: hours x bytes per second x 0.0036.
inline constexpr double kMBPerHourAndBytePerSecond = 0.0036;

// The two periods of a log with the byte rates of its recording and archive formats.
struct LogPeriods {
    double recordRate = 0;   // bytes per second of the recording format
    double archiveRate = 0;  // bytes per second of the archive format
    int16_t archiveHours = 0;
    int16_t deleteHours = 0;
};

// Megabytes of the recording-format part (ArchiveHours long).
double HighRateMB(const LogPeriods& log);
// Megabytes of the archive-format part (DeleteHours - ArchiveHours long).
double LowRateMB(const LogPeriods& log);

// The bytes the wizard's disk check counts for a log: the recording format for ArchiveHours + 2
// hours and the archive format for DeleteHours - ArchiveHours hours.
double WizardLogNeedBytes(const LogPeriods& log);

// ---- Chart positions -------------------------------------------------------------------------

// Chart geometry in twips: the full chart width stands for the drive's whole capacity.
struct ChartScale {
    double width = 0;          // inner width of the chart
    double capacityBytes = 0;  // the drive's total size
    double CapacityMB() const { return capacityBytes / 1000000.0; }
    // False when no position can stand for a size (no width or no capacity).
    bool Usable() const { return width > 0 && capacityBytes > 0; }
};

struct BarPositions {
    int32_t archiveX = 0;
    int32_t deleteX = 0;
};

// The archive and delete positions of a bar that starts at `startX`; with an unusable scale both
// lie at the start.
BarPositions PositionsFromPeriods(const LogPeriods& log, int32_t startX, const ChartScale& scale);

// The periods after the delete handle moved to `x` (the archive handle at `archiveX`): the
// archive-format part grows or shrinks, the archive point stays. Unchanged with an unusable
// scale or an archive rate of 0; held within 0 to 32767 hours.
LogPeriods DragDeleteHandle(const LogPeriods& log, double x, int32_t archiveX,
                            const ChartScale& scale);

// The periods after the archive handle moved to `x` (the bar starting at `startX`): the archive
// point follows and the archive-format part keeps its length. Unchanged with an unusable scale or
// a recording rate of 0; held within the 16-bit range.
LogPeriods DragArchiveHandle(const LogPeriods& log, double x, int32_t startX,
                             const ChartScale& scale);

// ---- Rows, hit testing and the fit command ---------------------------------------------------

// One bar of the chart, in twips of the chart's own scale.
struct SliderGeometry {
    int32_t lStartX = 0;
    int32_t lDeleteX = 0;
    int32_t lTopY = 0;
    int32_t lBottomY = 0;
    int32_t lArchiveX = 0;
};

// Hit codes, in the order they are tested.
namespace hit {
inline constexpr int16_t Outside = 0;
inline constexpr int16_t TopEdge = 1;
inline constexpr int16_t BottomEdge = 2;
inline constexpr int16_t StartEdge = 3;
inline constexpr int16_t DeleteHandle = 4;
inline constexpr int16_t InsideBar = 5;
inline constexpr int16_t ArchiveHandle = 6;
}  // namespace hit

struct HitResult {
    int16_t entry = 0;  // 1-based; 0 when there are no entries
    int16_t code = hit::Outside;
};

// The row height of `count` rows in a chart `chartHeight` twips high (halves to even).
int32_t RowHeight(double chartHeight, int32_t count);

// The entry under y (rows of RowHeight, held to 1..count) and what of its bar lies under (x, y);
// `px` and `py` are the twips of one pixel across and down.
HitResult HitTestSlider(const std::vector<SliderGeometry>& bars, double x, double y,
                        double chartHeight, double px, double py);

// The fit command's bars: the chart width shared equally, each share split half and half
// (start, archive and delete positions; rows are not touched).
void FitBarsIntoWidth(std::vector<SliderGeometry>& bars, double chartWidth);

// ---- Capacity scale --------------------------------------------------------------------------

struct ScaleTick {
    int32_t x = 0;
    std::string label;  // "12.5 GB"; empty for the closing tick at the right edge
};

// The ticks of a scale `scaleWidth` twips wide for a drive of `capacityBytes`: one tick per 1,200
// twips (at least one), labelled from the capacity rounded to whole units, with one decimal in
// the regional number format, then a closing tick at the right edge without a label.
std::vector<ScaleTick> ScaleTicks(double capacityBytes, double scaleWidth);

// A period label of a bar: hours / 24 to two decimals and " Days" in the day view, else the
// hours and " Hours"; regional decimal sign, no trailing zeros.
std::string PeriodLabel(int32_t hours, bool viewDays);

}  // namespace corvane
