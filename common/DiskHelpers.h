// Disk sizes, drives (mounted file systems) and byte counts as text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

// high x 2^32 + low, each half read as unsigned.
double UnsignedPairToDouble(int32_t low, int32_t high);

// Bytes of the file system holding the path: which 0 = size, 1 = free, 2 = free for this user;
// any other `which`, or sizes that cannot be read, give 0.
uint64_t GetDiskSpace(const std::string& path, int32_t which);

// The mount points of the drives of that type (3 = fixed disk), in mount order.
std::vector<std::string> GetDrivesOfType(int32_t driveType);

// The mount point of the fixed drive with the most free bytes (the first of equals); raises
// Invalid procedure call (5) when there is none.
std::string FindDriveWithMostFreeSpace();

// The size in unit 0 Bytes, 1 KB, 2 MB, 3 GB, 4 TB, or 5 the largest unit below 1024 of it
// (up to TB); rounded to `decimals` (Bytes: none), grouped as the locale groups digits, then a
// blank and the unit's name.
std::string FormatByteSize(double bytes, int32_t unit, int16_t decimals);

}  // namespace corvane
