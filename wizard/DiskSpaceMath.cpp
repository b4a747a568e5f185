// Disk space arithmetic of the calculator and the wizard's disk check.
#include "wizard/DiskSpaceMath.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "common/DiskHelpers.h"
#include "common/FileHelpers.h"
#include "platform/cp1252.h"
#include "platform/disks.h"
#include "platform/numtext.h"
#include "platform/rounding.h"
#include "platform/vbval.h"

namespace corvane {

namespace {

// Converts between keep periods in hours, megabytes and chart positions in twips, through free
// functions that hold no state. Periods become positions by laying the two megabyte parts end to
// end from the bar's start; a drag runs the same formula backwards and returns a changed copy of
// the periods. Positions are rounded to whole twips and periods to whole hours, so a trip there
// and back can shift a value a little.
constexpr double kSecondsPerHour = 3600.0;
constexpr double kMaxHours = 32767.0;

// Clamps before the cast, because converting a double beyond the int32_t range is undefined; 3e9
// becomes 2147483647.
int32_t NearestLong(double value) {
    const double rounded = RoundHalfEven(value);
    return static_cast<int32_t>(std::clamp(rounded, -2147483648.0, 2147483647.0));
}

// A drag can ask for less than nothing or more than int16_t holds: -5 hours become 0 and 40000
// become 32767.
int16_t HeldHours(double hours) {
    return static_cast<int16_t>(std::clamp(RoundHalfEven(hours), 0.0, kMaxHours));
}

}  // namespace

std::string ShareRootOf(const std::string& path) {
    // The search starts at index 2 to skip the two leading backslashes, so the first hit is the
    // one that ends the server name.
    const size_t shareStart = path.find('\\', 2);
    if (shareStart == std::string::npos) {
        return path;
    }
    const size_t shareEnd = path.find('\\', shareStart + 1);
    return shareEnd == std::string::npos ? path : path.substr(0, shareEnd);
}

std::string DriveKeyOfFolder(const std::string& folder) {
    if (IsNetworkPath(folder)) {
        return ShareRootOf(folder);
    }
    if (folder.empty()) {
        return {};
    }
    return platform::MountPointOfPath(folder);
}

double DriveCapacity(const std::string& driveKey) {
    if (driveKey.empty()) {
        return 0;
    }
    const uint64_t total = GetDiskSpace(driveKey, 0);
    return UnsignedPairToDouble(static_cast<int32_t>(total & 0xFFFFFFFFu),
                                static_cast<int32_t>(total >> 32));
}

// 16000 bytes per second kept for 100 hours give 16000 x 100 x 0.0036 = 5760 MB.
double HighRateMB(const LogPeriods& log) {
    return log.recordRate * static_cast<double>(log.archiveHours) * kMBPerHourAndBytePerSecond;
}

double LowRateMB(const LogPeriods& log) {
    return static_cast<double>(log.deleteHours - log.archiveHours) * log.archiveRate *
           kMBPerHourAndBytePerSecond;
}

// Counts in bytes, hence 3600 seconds per hour instead of the MB factor. A recording rate of 1000
// with both periods at 10 hours needs 12 x 3600 x 1000 = 43,200,000 bytes.
double WizardLogNeedBytes(const LogPeriods& log) {
    return (static_cast<double>(log.archiveHours) + 2.0) * kSecondsPerHour * log.recordRate +
           static_cast<double>(log.deleteHours - log.archiveHours) * kSecondsPerHour *
               log.archiveRate;
}

BarPositions PositionsFromPeriods(const LogPeriods& log, int32_t startX, const ChartScale& scale) {
    if (!scale.Usable()) {
        return {startX, startX};
    }
    BarPositions bar;
    bar.archiveX = NearestLong(HighRateMB(log) / scale.CapacityMB() * scale.width + startX);
    // Starts from the rounded archiveX, so the archive part begins exactly at the drawn handle. On
    // a 10000 twip chart for 100000 MB, 5760 MB take 576 twips.
    bar.deleteX = NearestLong(LowRateMB(log) / scale.CapacityMB() * scale.width + bar.archiveX);
    return bar;
}

LogPeriods DragDeleteHandle(const LogPeriods& log, double x, int32_t archiveX,
                            const ChartScale& scale) {
    // Both the chart width and the archive rate are divisors below.
    if (!scale.Usable() || log.archiveRate <= 0) {
        return log;
    }
    LogPeriods moved = log;
    const double lowMB = (x - archiveX) / scale.width * scale.CapacityMB();
    // lowMB measures only the stretch from the archive handle, so the archive hours are added
    // back. 1440 MB at 4000 bytes per second are 100 hours; with 24 archive hours, deleteHours
    // becomes 124.
    moved.deleteHours =
        HeldHours(lowMB / log.archiveRate / kMBPerHourAndBytePerSecond + log.archiveHours);
    return moved;
}

LogPeriods DragArchiveHandle(const LogPeriods& log, double x, int32_t startX,
                             const ChartScale& scale) {
    if (!scale.Usable() || log.recordRate <= 0) {
        return log;
    }
    LogPeriods moved = log;
    const double highMB = (x - startX) / scale.width * scale.CapacityMB();
    const int16_t newArchive = HeldHours(highMB / log.recordRate / kMBPerHourAndBytePerSecond);
    // Computed from the old periods to keep their distance: 24 and 100 hours with a new archive
    // point of 40 give 116. The two values are clamped separately, so near 32767 the distance
    // shrinks.
    moved.deleteHours = HeldHours(static_cast<double>(log.deleteHours) - log.archiveHours +
                                  static_cast<double>(newArchive));
    moved.archiveHours = newArchive;
    return moved;
}

int32_t RowHeight(double chartHeight, int32_t count) {
    return count > 0 ? NearestLong(chartHeight / count) : 0;
}

HitResult HitTestSlider(const std::vector<SliderGeometry>& bars, double x, double y,
                        double chartHeight, double px, double py) {
    if (bars.empty()) {
        return {};
    }
    const int32_t count = static_cast<int32_t>(bars.size());
    const double xi = RoundHalfEven(x);
    const double yi = RoundHalfEven(y);
    const int32_t rowHeight = RowHeight(chartHeight, count);
    int32_t entry = rowHeight > 0 ? static_cast<int32_t>(std::floor(yi / rowHeight)) + 1 : 1;
    // A row height rounded down leaves spare twips at the bottom. With 3 rows in 1000 twips the
    // height is 333, and y = 999 would give entry 4; a negative y would give 0 or less.
    entry = std::clamp(entry, 1, count);
    const SliderGeometry& bar = bars[static_cast<size_t>(entry - 1)];
    const bool inRow = bar.lTopY <= yi && yi <= bar.lBottomY;
    const bool inBar = bar.lStartX <= xi && xi <= bar.lDeleteX;
    int16_t code = hit::Outside;
    // The order decides when targets overlap: where the delete and archive handles coincide, the
    // delete handle wins, and both win over the edges. The reach is strictly less than two pixels
    // to either side.
    if (std::abs(xi - bar.lDeleteX) < 2 * px && inRow) {
        code = hit::DeleteHandle;
    } else if (std::abs(xi - bar.lArchiveX) < 2 * px && inRow) {
        code = hit::ArchiveHandle;
    } else if (std::abs(xi - bar.lStartX) < 2 * px && inRow) {
        code = hit::StartEdge;
    } else if (std::abs(yi - bar.lTopY) < 2 * py && inBar) {
        code = hit::TopEdge;
    } else if (std::abs(yi - bar.lBottomY) < 2 * py && inBar) {
        code = hit::BottomEdge;
    } else if (inBar && inRow) {
        code = hit::InsideBar;
    }
    return {static_cast<int16_t>(entry), code};
}

void FitBarsIntoWidth(std::vector<SliderGeometry>& bars, double chartWidth) {
    if (bars.empty()) {
        return;
    }
    const double share = chartWidth / static_cast<double>(bars.size());
    for (size_t i = 0; i < bars.size(); ++i) {
        SliderGeometry& bar = bars[i];
        // Starting at the previous bar's rounded end leaves no gaps, but the rounding carries on:
        // three bars in 1000 twips end at 333, 666 and 999.
        bar.lStartX = i == 0 ? 0 : bars[i - 1].lDeleteX;
        bar.lDeleteX = NearestLong(share + bar.lStartX);
        bar.lArchiveX =
            NearestLong(static_cast<double>(bar.lDeleteX - bar.lStartX) / 2.0 + bar.lStartX);
    }
}

std::vector<ScaleTick> ScaleTicks(double capacityBytes, double scaleWidth) {
    // The top value and unit come from the capacity's text in whole units ("75 GB").
    const std::string text = FormatByteSize(capacityBytes, 5, 0);
    const size_t blank = text.rfind(' ');
    std::string number = blank == std::string::npos ? text : text.substr(0, blank);
    const std::string unit = blank == std::string::npos ? std::string() : text.substr(blank + 1);
    // FormatByteSize gives whole units here, so only digits and group separators are there.
    number.erase(
        std::remove_if(number.begin(), number.end(), [](char c) { return c < '0' || c > '9'; }),
        number.end());
    const double topValue = Val(number);
    // At least one tick, since count is a divisor below; 7000 twips give 6.
    const int32_t count = std::max(1, NearestLong(scaleWidth / 1200.0));
    const int32_t spacing = NearestLong(scaleWidth / count);
    QLocale plain;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    std::vector<ScaleTick> ticks;
    for (int32_t i = 0; i < count; ++i) {
        // A top value of 75 with 5 ticks is labelled 0, 15, 30, 45 and 60; the top value itself
        // gets no label.
        const double value = topValue / count * i;
        ticks.push_back({i * spacing, ToCp1252(plain.toString(value, 'f', 1)) + " " + unit});
    }
    // Placed from the width, not from count x spacing, which may miss the edge: 6 x 1167 is 7002
    // on a 7000 twip scale.
    ticks.push_back({NearestLong(scaleWidth), {}});
    return ticks;
}

std::string PeriodLabel(int32_t hours, bool viewDays) {
    if (!viewDays) {
        return std::to_string(hours) + " Hours";
    }
    // 100 hours are 4.1667 days and show as 4.17.
    const double days = RoundHalfEven(static_cast<double>(hours) / 24.0, 2);
    return platform::SingleToText(static_cast<float>(days)) + " Days";
}

}  // namespace corvane
