// The fixture of the start-up tests: the server's program information, the wave layer's fake
// back-end, recorded message boxes, a folder for the logs, and the main window unloaded after.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <QPlainTextEdit>
#include <filesystem>
#include <sstream>
#include <string>

#include "common/ProcessHelpers.h"
#include "logengine/clsStream.h"
#include "platform/process.h"
#include "tests/support/wavetest.h"

#include "common/frmErrMsg.h"
#include "platform/msgbox.h"
#include "platform/wave_fake.h"
#include "server/Main.h"
#include "server/frmHalvard.h"
#include "server/frmSplash.h"
#include "tests/server/servertest.h"

namespace corvane::test {

// A start-up without logs makes a new first log in its default folder on the fixed drive with
// the most free space: a folder this test made there goes again at its end. Test processes that
// run at the same time take turns, so that none takes another's new folder for one that was there
// before it started.
class DefaultLogFolderGuard {
  public:
    DefaultLogFolderGuard() {
        const std::string lock =
            std::filesystem::temp_directory_path() / "corvane-default-log.lock";
        lockFd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lockFd_ >= 0) {
            ::flock(lockFd_, LOCK_EX);
        }
        folder_ = DefaultLogFolder(1);
        existed_ = FileExists(folder_);
    }
    ~DefaultLogFolderGuard() {
        if (!existed_ && FileExists(folder_)) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
            std::filesystem::remove(std::filesystem::path(folder_).parent_path(), ignored);
        }
        if (lockFd_ >= 0) {
            ::close(lockFd_);
        }
    }
    DefaultLogFolderGuard(const DefaultLogFolderGuard&) = delete;
    DefaultLogFolderGuard& operator=(const DefaultLogFolderGuard&) = delete;
    const std::string& folder() const { return folder_; }

  private:
    int lockFd_ = -1;
    std::string folder_;
    bool existed_ = false;
};

class StartupTest : public ServerTest {
  protected:
    // The auto-logon prompt's modal dialog would wait for an operator: tests that want it clear
    // the command line and install their own dialogs.
    StartupTest() {
        platform::SetApp(HalvardAppInfo());
        SetCommandLine("/IGNOREAUTOLOGON");
    }
    ~StartupTest() override {
        EndOtherInstance();
        UnloadMainWindow();
        frmSplash::Unload();
    }

    // The main window, loaded with its DAB and remote-control servers on ports of the system's
    // choosing.
    frmHalvard& LoadMain() {
        frmHalvard& main = MainWindow();
        main.dbsService().setListenPort(0);
        main.RemoteAccessPort = 0;
        main.Load();
        return main;
    }
    // Everything the error window shows.
    std::string ErrorText() {
        auto* text = MainWindow().ErrMsg().findChild<QPlainTextEdit*>("txtMsg");
        return text->toPlainText().toStdString();
    }
    bool ErrorShown(const std::string& part) { return ErrorText().find(part) != std::string::npos; }
    // How many of the error window's lines hold `part`.
    size_t ErrorLinesWith(const std::string& part) {
        std::istringstream lines(ErrorText());
        size_t count = 0;
        for (std::string line; std::getline(lines, line);) {
            count += line.find(part) != std::string::npos ? 1 : 0;
        }
        return count;
    }
    // Section [Log<n>] of a log in its own folder below `logs`.
    std::string LogSection(int n, int device, bool enabled, bool autostart,
                           const std::string& extra = {}) const {
        return "[Log" + std::to_string(n) + "]\r\nLogPath=" + LogFolder(n) +
               "\r\nSoundCardDevNum=" + std::to_string(device) +
               "\r\nEnabled=" + (enabled ? "1" : "0") + "\r\nAutostart=" + (autostart ? "1" : "0") +
               "\r\n" + extra;
    }
    std::string LogFolder(int n) const { return logs.file("Logger" + std::to_string(n)); }

    // Another process running the server's program file from the program folder (a copy of
    // sleep named as the server), ended with the test.
    void StartOtherInstance() {
        const std::string copy = program.file("halvard");
        std::filesystem::copy_file("/bin/sleep", copy);
        std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
        int err = 0;
        other = platform::SpawnProgram(copy, {"30"}, {}, err);
        ASSERT_GT(other, 0) << err;
        ASSERT_TRUE(WaitFor(
            [&] { return FindProcessByName(program.path(), "halvard", false) != 0; }, 5000));
    }
    void EndOtherInstance() {
        if (other > 0) {
            ::kill(other, SIGKILL);
            platform::WaitForChild(other, 5000);
            other = 0;
        }
    }

    DefaultLogFolderGuard defaultLog;
    platform::FakeWaveBackend wave;
    MsgBoxRecorder boxes;
    TempDir logs;
    pid_t other = 0;
};

}  // namespace corvane::test
