// Disks: the sizes of the file system holding a path, and the mounted file systems that stand in
// for drives, with the Windows drive types.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform {

// Windows drive-type codes.
namespace drivetype {
inline constexpr int32_t Unknown = 0;
inline constexpr int32_t NoRootDir = 1;
inline constexpr int32_t Removable = 2;
inline constexpr int32_t Fixed = 3;
inline constexpr int32_t Remote = 4;
inline constexpr int32_t CdRom = 5;
inline constexpr int32_t RamDisk = 6;
}  // namespace drivetype

struct DiskSpace {
    uint64_t total = 0;      // size of the file system
    uint64_t free = 0;       // free bytes
    uint64_t available = 0;  // free bytes this user may take
};

// The sizes of the file system that holds `path`; a path that does not exist yet is measured on
// its nearest existing parent. False when no size can be read.
bool QueryDiskSpace(const std::string& path, DiskSpace& space);

// One mount of /proc/self/mountinfo.
struct MountEntry {
    std::string device;      // "major:minor"
    std::string mountPoint;  // escapes (\040 ...) decoded
    std::string fsType;
    std::string source;
};

std::vector<MountEntry> ParseMountInfo(std::string_view text);

// The drive type of a file-system type; `removable` tells whether its block device is removable.
// Unknown for kernel file systems that hold no files of users (proc, sysfs, cgroup ...).
int32_t DriveTypeOf(const std::string& fsType, bool removable);

struct Drive {
    std::string mountPoint;
    std::string fsType;
    int32_t type = drivetype::Unknown;
};

// The mounted file systems that can hold files, one per device, in mount order: kernel file
// systems and mounts of single files are left out.
std::vector<Drive> MountedDrives();

// The drive type of the file system that holds `path` (a path that does not exist yet: its
// nearest existing parent); Unknown for kernel file systems, NoRootDir when nothing holds it.
int32_t DriveTypeOfPath(const std::string& path);

// The mount point of the file system that holds `path` (a path that does not exist yet: its
// nearest existing parent), the Linux form of a path's drive; "" when nothing holds it.
std::string MountPointOfPath(const std::string& path);

}  // namespace corvane::platform
