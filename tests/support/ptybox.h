// A pseudo-terminal that plays the device at the far end of a serial port: the port opens the
// terminal's path; the test reads what the port sent and answers as the device.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::test {

class PtyBox {
  public:
    // Takes a terminal whose device no serial port still holds locked: a port closes its device
    // before it removes its lock file, so a terminal number just given up by another test can
    // still be locked for a moment. Such a terminal is kept open until a free one is found, so
    // that it is not handed out again.
    PtyBox() {
        std::vector<int> skipped;
        for (int attempt = 0; attempt < 32 && master_ < 0; ++attempt) {
            const int fd = OpenTerminal();
            if (StillLocked(::ptsname(fd))) {
                skipped.push_back(fd);
            } else {
                master_ = fd;
            }
        }
        for (int fd : skipped) {
            ::close(fd);
        }
        if (master_ < 0) {
            throw std::runtime_error("no unlocked pseudo-terminal");
        }
        path_ = ::ptsname(master_);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PtyBox() { Hangup(); }
    PtyBox(const PtyBox&) = delete;
    PtyBox& operator=(const PtyBox&) = delete;

    // The terminal's device path, for the port to open.
    const std::string& path() const { return path_; }
    // The terminal side, for termios queries.
    int fd() const { return master_; }

    // Sends bytes to the port as the device.
    void Send(std::string_view bytes) {
        if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            throw std::runtime_error("pseudo-terminal write failed");
        }
    }

    // Runs the event loop until `count` more bytes came from the port (at most 10 s) and returns
    // them with anything already read.
    std::string Receive(size_t count) {
        WaitFor([&] {
            ReadWaiting();
            return received_.size() >= count;
        });
        std::string got = received_.substr(0, std::min(count, received_.size()));
        received_.erase(0, got.size());
        return got;
    }

    // Runs the event loop until `marker` came and returns everything before it, so that a test
    // can see that nothing else was sent: the port sends the marker after its other output.
    std::string ReceiveUntil(std::string_view marker) {
        WaitFor([&] {
            ReadWaiting();
            return received_.find(marker) != std::string::npos;
        });
        const size_t at = received_.find(marker);
        if (at == std::string::npos) {
            return "(marker not received) " + received_;
        }
        std::string got = received_.substr(0, at);
        received_.erase(0, at + marker.size());
        return got;
    }

    // Closes the device side: the port sees its device go away.
    void Hangup() {
        if (master_ >= 0) {
            ::close(master_);
            master_ = -1;
        }
    }

    // Runs the event loop until `done` holds or 10 seconds have passed; the answer of `done`.
    static bool WaitFor(const std::function<bool()>& done) {
        QDeadlineTimer deadline(10000);
        while (!done()) {
            if (deadline.hasExpired()) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            ::usleep(1000);
        }
        return true;
    }

  private:
    static int OpenTerminal() {
        const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 || ::grantpt(fd) != 0 || ::unlockpt(fd) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        return fd;
    }

    // Whether a serial port's lock file names this device ("/dev/pts/3" is "LCK..pts_3") in one
    // of the folders serial ports keep their locks in.
    static bool StillLocked(std::string device) {
        device.erase(0, std::string_view("/dev/").size());
        std::replace(device.begin(), device.end(), '/', '_');
        for (const char* folder : {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp",
                                   "/tmp", "/var/tmp", "/var/lock/lockdev", "/run/lock"}) {
            if (::access((std::string(folder) + "/LCK.." + device).c_str(), F_OK) == 0) {
                return true;
            }
        }
        return false;
    }

    void ReadWaiting() {
        char buffer[256];
        ssize_t got = 0;
        while (master_ >= 0 && (got = ::read(master_, buffer, sizeof buffer)) > 0) {
            received_.append(buffer, static_cast<size_t>(got));
        }
    }

    int master_ = -1;
    std::string path_;
    std::string received_;
};

}  // namespace corvane::test
