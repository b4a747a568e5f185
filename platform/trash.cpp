// The freedesktop.org trash: files/<name> and info/<name>.trashinfo.
#include "platform/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/clock.h"
#include "platform/folders.h"

namespace corvane::platform {

namespace {

// Moves an entry into the trash by claiming a free name, writing its restore record and then
// renaming it. MoveToTrash first makes sure both trash folders exist and share the entry's file
// system. ReserveInfo then creates the record file exclusively, and the name it settles on is used
// in both folders. The record is complete before the rename, and is removed again if the write or
// the rename fails.
int MakePrivateFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) {
        return ec.value();
    }
    ::chmod(path.c_str(), 0700);
    return 0;
}

std::string DeletionDate() {
    const ClockReading now = Now();
    const CivilDate date = CivilFromDaySerial(now.day);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", date.year, date.month, date.day,
                  now.Hour(), now.Minute(), now.Second());
    return buf;
}

// Reserves info/<name>.trashinfo exclusively, trying "name", "name 2", "name 3" ...
int ReserveInfo(const std::string& info, const std::string& base, std::string& name, int& fd) {
    for (int n = 1; n < 10000; ++n) {
        name = n == 1 ? base : base + " " + std::to_string(n);
        const std::string path = JoinPath(info, name + ".trashinfo");
        // O_EXCL makes the check and the creation one step, so two processes can't claim the same
        // record name. A taken name leads to the next try: "a.txt", then "a.txt 2".
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            return 0;
        }
        // Another name would not help against other errors, such as a missing permission, so they
        // end the search.
        if (errno != EEXIST) {
            return errno;
        }
    }
    return EEXIST;
}

}  // namespace

std::string TrashFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative path is ignored and the home folder is tried instead.
    if (data != nullptr && data[0] == '/') {
        return JoinPath(data, "Trash");
    }
    const char* home = std::getenv("HOME");
    return home != nullptr && home[0] == '/' ? JoinPath(home, ".local/share/Trash") : std::string();
}

int MoveToTrash(const std::string& path) {
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(path, ec).lexically_normal().string();
    struct stat st {};
    // lstat looks at a link itself, so a link whose target is gone can still be trashed.
    if (ec || ::lstat(absolute.c_str(), &st) != 0) {
        return ec ? ec.value() : errno;
    }
    const std::string trash = TrashFolder();
    if (trash.empty()) {
        return ENOENT;
    }
    const std::string files = JoinPath(trash, "files");
    const std::string info = JoinPath(trash, "info");
    if (int err = MakePrivateFolder(files); err != 0) {
        return err;
    }
    if (int err = MakePrivateFolder(info); err != 0) {
        return err;
    }
    struct stat trashSt {};
    if (::stat(files.c_str(), &trashSt) != 0) {
        return errno;
    }
    // rename can't cross file systems; checking here avoids reserving a name for nothing.
    if (trashSt.st_dev != st.st_dev) {
        return EXDEV;
    }
    std::string name;
    int fd = -1;
    if (int err =
            ReserveInfo(info, std::filesystem::path(absolute).filename().string(), name, fd)) {
        return err;
    }
    // Percent-encoding keeps the path on one line, as a newline becomes %0A, while "/" stays
    // readable.
    const std::string record =
        "[Trash Info]\nPath=" +
        QByteArray::fromStdString(absolute).toPercentEncoding("/").toStdString() +
        "\nDeletionDate=" + DeletionDate() + "\n";
    const bool written =
        ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
    ::close(fd);
    const std::string infoPath = JoinPath(info, name + ".trashinfo");
    const std::string target = JoinPath(files, name);
    if (!written || ::rename(absolute.c_str(), target.c_str()) != 0) {
        // Saved before unlink, which may change errno. A short write sets no errno, hence EIO.
        const int err = written ? errno : EIO;
        ::unlink(infoPath.c_str());
        return err;
    }
    return 0;
}

}  // namespace corvane::platform
