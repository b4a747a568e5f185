// A file system of its own on a folder (a tmpfs, mounted for the fixture's lifetime) that can be
// filled to the last byte and given room again: a full disk as the programs meet it, ENOSPC.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace corvane::test {

class SmallDisk {
  public:
    // `size` in the form tmpfs takes it ("256m", "4m"). Mounting needs root; see mounted().
    explicit SmallDisk(const std::string& folder, const std::string& size = "256m")
        : folder_(folder) {
        std::filesystem::create_directories(folder);
        const std::string options = "size=" + size + ",mode=0755";
        mounted_ =
            ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) {
            ::umount2(folder_.c_str(), MNT_DETACH);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    // Takes every free byte with a file of no name the programs use.
    void Fill() const {
        const int fd = ::open(Filler().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        std::vector<char> block(1 << 16, 0);
        for (size_t size = block.size(); size > 0; size /= 2) {
            while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
            }
        }
        ::close(fd);
    }
    // Gives `bytes` of the filled room back.
    void Free(off_t bytes) const {
        struct stat st {};
        if (::stat(Filler().c_str(), &st) == 0) {
            [[maybe_unused]] const int rc =
                ::truncate(Filler().c_str(), st.st_size > bytes ? st.st_size - bytes : 0);
        }
    }
    void MakeRoom() const { std::filesystem::remove(Filler()); }

  private:
    std::string Filler() const { return folder_ + "/FILLER"; }
    std::string folder_;
    bool mounted_ = false;
};

}  // namespace corvane::test
