// Disk helpers on the platform's statvfs and mount list.
#include "common/DiskHelpers.h"

#include <QLocale>
#include <algorithm>

#include "platform/cp1252.h"
#include "platform/disks.h"
#include "platform/rounding.h"
#include "platform/vberr.h"

namespace corvane {

// Measures mounted file systems and turns byte counts into text. FindDriveWithMostFreeSpace
// combines two of the others: GetDrivesOfType gives it the fixed mounts and GetDiskSpace the free
// bytes of each. The number helpers stand alone; this one makes each half unsigned before widening
// it, so low = -1 with high = 0 gives 4294967295.
double UnsignedPairToDouble(int32_t low, int32_t high) {
    return static_cast<double>(static_cast<uint32_t>(high)) * 4294967296.0 +
           static_cast<double>(static_cast<uint32_t>(low));
}

uint64_t GetDiskSpace(const std::string& path, int32_t which) {
    platform::DiskSpace space;
    if (which < 0 || which > 2 || !platform::QueryDiskSpace(path, space)) {
        return 0;
    }
    return which == 0 ? space.total : which == 1 ? space.free : space.available;
}

std::vector<std::string> GetDrivesOfType(int32_t driveType) {
    std::vector<std::string> mounts;
    for (const platform::Drive& drive : platform::MountedDrives()) {
        if (drive.type == driveType) {
            mounts.push_back(drive.mountPoint);
        }
    }
    return mounts;
}

std::string FindDriveWithMostFreeSpace() {
    std::string best;
    uint64_t bestFree = 0;
    for (const std::string& mount : GetDrivesOfType(platform::drivetype::Fixed)) {
        const uint64_t free = GetDiskSpace(mount, 1);
        // The empty test lets the first mount in even when it has 0 bytes free; the strict
        // comparison then keeps the earlier of two equals.
        if (best.empty() || free > bestFree) {
            best = mount;
            bestFree = free;
        }
    }
    if (best.empty()) {
        RaiseError(vberr::InvalidProcedureCall, "FindDriveWithMostFreeSpace");
    }
    return best;
}

std::string FormatByteSize(double bytes, int32_t unit, int16_t decimals) {
    static const char* const names[] = {"Bytes", "KB", "MB", "GB", "TB"};
    double value = bytes;
    int32_t chosen = 0;
    if (unit == 5) {
        // 1536 bytes are divided once, giving 1.5 and KB. The bound of 4 stops at TB, the last
        // name in the table.
        while (value >= 1024.0 && chosen < 4) {
            value /= 1024.0;
            ++chosen;
        }
    } else if (unit >= 1 && unit <= 4) {
        chosen = unit;
        for (int32_t i = 0; i < unit; ++i) {
            value /= 1024.0;
        }
    }
    const int places = chosen == 0 ? 0 : std::max<int>(decimals, 0);
    QLocale locale;
    // Qt's C locale leaves out group separators by default, so the option is cleared to get
    // grouped digits there too.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    const QString number = locale.toString(RoundHalfEven(value, places), 'f', places);
    return ToCp1252(number) + " " + names[chosen];
}

}  // namespace corvane
