// Disk sizes through statvfs and drives from /proc/self/mountinfo.
#include "platform/disks.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace corvane::platform {

namespace {

// Answers size questions through statvfs and drive questions from the kernel's mount table, which
// is read afresh on each call. MountedDrives and MountOfPath both pass that text through
// ParseMountInfo; the first keeps one mount per device, the second picks the mount that lies above
// a path. DriveTypeOf then turns the file-system type into a Windows code, helped by the removable
// flag from sysfs when the mount's source lies under /dev/. Failures come back as false, an empty
// string or a drive code, without the errno.
bool IsOctal(char c) {
    return c >= '0' && c <= '7';
}

// Decodes the octal escapes of a mountinfo field ("\040" is a space).
std::string Unescape(std::string_view field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // A backslash starts an escape only when three octal digits follow it; otherwise it is
        // copied as it stands. "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space.
        if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) &&
            IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
            out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                            (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

// The views point into the caller's text, which must outlive them. Runs of spaces make no empty
// fields.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t pos = 0;
    while (pos < line.size()) {
        const size_t start = line.find_first_not_of(' ', pos);
        if (start == std::string_view::npos) {
            break;
        }
        const size_t end = line.find(' ', start);
        fields.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
        pos = end == std::string_view::npos ? line.size() : end;
    }
    return fields;
}

// Reads to the end of the stream without asking for a size, because files under /proc report size
// 0. A file that cannot be opened gives "".
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The removable flag of a block device (a partition asks its disk).
bool IsRemovableDevice(const std::string& device) {
    const std::string base = "/sys/dev/block/" + device;
    std::string flag = ReadText(base + "/removable");
    if (flag.empty()) {
        // The base is a symbolic link, resolved before the "..", so for a partition this reaches
        // its disk's folder and not /sys/dev/block.
        flag = ReadText(base + "/../removable");
    }
    return !flag.empty() && flag[0] == '1';
}

// The nearest existing folder or file of the path, made absolute with links resolved; "" for none.
std::string NearestExisting(const std::string& path) {
    std::string probe = path.empty() ? std::string(".") : path;
    char resolved[PATH_MAX];
    while (::realpath(probe.c_str(), resolved) == nullptr) {
        const size_t slash = probe.find_last_of('/');
        if (probe == "/" || slash == std::string::npos) {
            return {};
        }
        // "/a/b/c" shrinks to "/a/b", then "/a", then "/", where the search ends.
        probe = slash == 0 ? "/" : probe.substr(0, slash);
    }
    return resolved;
}

// The prefix must end at a path separator: "/mnt/data" holds "/mnt/data/x" but not
// "/mnt/database". "/" is tested apart because it already ends in the slash looked for.
bool IsUnder(const std::string& path, const std::string& mountPoint) {
    return mountPoint == "/" ||
           (path.rfind(mountPoint, 0) == 0 &&
            (path.size() == mountPoint.size() || path[mountPoint.size()] == '/'));
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// An empty path is measured at "/", while NearestExisting takes it as the current folder. On
// false, `space` is left unchanged.
bool QueryDiskSpace(const std::string& path, DiskSpace& space) {
    std::string probe = path.empty() ? std::string("/") : path;
    struct statvfs vfs {};
    while (::statvfs(probe.c_str(), &vfs) != 0) {
        const size_t slash = probe.find_last_of('/');
        if (probe == "/" || slash == std::string::npos) {
            return false;
        }
        probe = slash == 0 ? "/" : probe.substr(0, slash);
    }
    // statvfs counts blocks in units of f_frsize; f_bsize steps in only when that is 0.
    const uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    space.total = static_cast<uint64_t>(vfs.f_blocks) * unit;
    space.free = static_cast<uint64_t>(vfs.f_bfree) * unit;
    space.available = static_cast<uint64_t>(vfs.f_bavail) * unit;
    return true;
}

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
    std::vector<MountEntry> mounts;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        // Splitting comes before decoding, so an escaped space in a mount point does not break the
        // field in two.
        const auto fields = Fields(text.substr(pos, end - pos));
        pos = end + 1;
        // id parent major:minor root mount-point options [optional...] - type source super
        size_t dash = 6;
        // The number of optional fields varies, so the separator has to be searched for. In "36 35
        // 8:1 / /mnt rw shared:1 - ext4 /dev/sda1 rw" it is field 7, which puts the type at 8 and
        // the source at 9.
        while (dash < fields.size() && fields[dash] != "-") {
            ++dash;
        }
        // Without a separator `dash` ends at or beyond the field count, so blank and cut-off lines
        // are skipped here too.
        if (fields.size() < 5 || dash + 2 >= fields.size()) {
            continue;
        }
        mounts.push_back({std::string(fields[2]), Unescape(fields[4]), Unescape(fields[dash + 1]),
                          Unescape(fields[dash + 2])});
    }
    return mounts;
}

int32_t DriveTypeOf(const std::string& fsType, bool removable) {
    static const std::set<std::string> kernel = {
        "proc",       "sysfs",      "devtmpfs",  "devpts",          "cgroup",      "cgroup2",
        "securityfs", "debugfs",    "tracefs",   "pstore",          "bpf",         "mqueue",
        "hugetlbfs",  "configfs",   "fusectl",   "autofs",          "binfmt_misc", "efivarfs",
        "nsfs",       "rpc_pipefs", "selinuxfs", "fuse.gvfsd-fuse", "fuse.portal"};
    static const std::set<std::string> remote = {"nfs",   "nfs4",  "cifs",       "smb3",
                                                 "smbfs", "sshfs", "fuse.sshfs", "9p",
                                                 "afs",   "ceph",  "glusterfs",  "fuse.glusterfs"};
    if (kernel.count(fsType)) {
        return drivetype::Unknown;
    }
    if (fsType == "iso9660" || fsType == "udf") {
        return drivetype::CdRom;
    }
    if (remote.count(fsType)) {
        return drivetype::Remote;
    }
    if (fsType == "tmpfs" || fsType == "ramfs") {
        return drivetype::RamDisk;
    }
    // The flag matters only for types not matched above: a udf disc in a removable drive stays
    // CdRom.
    return removable ? drivetype::Removable : drivetype::Fixed;
}

std::vector<Drive> MountedDrives() {
    std::vector<Drive> drives;
    std::set<std::string> seen;
    for (const MountEntry& m : ParseMountInfo(ReadText("/proc/self/mountinfo"))) {
        const bool blockDevice = m.source.rfind("/dev/", 0) == 0;
        const int32_t type = DriveTypeOf(m.fsType, blockDevice && IsRemovableDevice(m.device));
        if (type == drivetype::Unknown || seen.count(m.device) || !IsFolder(m.mountPoint)) {
            continue;
        }
        // A device is marked only once a mount of it is accepted, so an earlier mount of a single
        // file does not hide its later folder mount.
        seen.insert(m.device);
        drives.push_back({m.mountPoint, m.fsType, type});
    }
    return drives;
}

namespace {

// The mount that holds the path (a path that does not exist yet: its nearest existing parent);
// false when nothing holds it.
bool MountOfPath(const std::string& path, MountEntry& mount) {
    const std::string existing = NearestExisting(path);
    struct stat st {};
    if (existing.empty() || ::stat(existing.c_str(), &st) != 0) {
        return false;
    }
    const std::string device =
        std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    // The latest mount with the longest mount point above the path, preferring the path's own
    // device (some file systems, such as subvolumes, report other device numbers).
    const auto mounts = ParseMountInfo(ReadText("/proc/self/mountinfo"));
    const MountEntry* best = nullptr;
    // The second pass, over mounts of any device, runs only when the first found nothing.
    for (bool sameDevice : {true, false}) {
        for (const MountEntry& m : mounts) {
            // With ">=" a later mount on the same mount point wins, as it covers the earlier one.
            // For "/home/u", "/home" (5 characters) beats "/" (1).
            if ((!sameDevice || m.device == device) && IsUnder(existing, m.mountPoint) &&
                (best == nullptr || m.mountPoint.size() >= best->mountPoint.size())) {
                best = &m;
            }
        }
        if (best != nullptr) {
            break;
        }
    }
    if (best == nullptr) {
        return false;
    }
    // `best` points into the local list, so the entry is copied out before that list goes.
    mount = *best;
    return true;
}

}  // namespace

int32_t DriveTypeOfPath(const std::string& path) {
    MountEntry mount;
    if (!MountOfPath(path, mount)) {
        return drivetype::NoRootDir;
    }
    const bool blockDevice = mount.source.rfind("/dev/", 0) == 0;
    return DriveTypeOf(mount.fsType, blockDevice && IsRemovableDevice(mount.device));
}

std::string MountPointOfPath(const std::string& path) {
    MountEntry mount;
    return MountOfPath(path, mount) ? mount.mountPoint : std::string();
}

}  // namespace corvane::platform
