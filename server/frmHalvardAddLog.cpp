// The main window's adding and deleting of logs: the add and remove commands and the deletion of
// one log with its files, its directory entry and its settings.
#include <QAction>
#include <QMdiSubWindow>
#include <QPointer>
#include <optional>

#include "common/BrowseForFolder.h"
#include "common/DirectoryFile.h"
#include "common/FileHelpers.h"
#include "common/LogFolders.h"
#include "common/ServerSettingsFile.h"
#include "common/ShellFileOps.h"
#include "hardware/HardwareSettings.h"
#include "logengine/SegmentRecovery.h"
#include "logengine/clsLog.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/waitshown.h"
#include "server/frmHalvard.h"
#include "server/frmLogControl.h"
#include "settings/frmDisableLog.h"

#include <filesystem>

namespace corvane {

namespace {

// The delete-log dialog's view of the main window.
class MainDeleteLogHost : public DeleteLogHost {
  public:
    explicit MainDeleteLogHost(frmHalvard& main) : main_(main) {}
    void NoteOperatorActivity() override { main_.NoteOperatorActivity(); }
    int32_t GetLogCount() override { return main_.GetLogCount(); }
    std::optional<LogListing> DescribeLog(int16_t iLogNum) override {
        const clsLog* log = main_.GetLog(iLogNum);
        if (log == nullptr) {
            return std::nullopt;
        }
        return LogListing{log->Name(), log->Stream().logPath(), log->Stream().Enabled()};
    }
    bool DeleteLog(int16_t& iLogNum) override { return main_.DeleteLog(iLogNum); }

  private:
    frmHalvard& main_;
};

bool AskTwice(const std::string& name, const std::string& folder) {
    const int32_t style = mb::YesNo | mb::Question | mb::DefaultButton2;
    const std::string what = "\n" + name + " from path: " + folder;
    return MsgBox("Are you sure that you want to delete log:" + what, style) == mb::Yes &&
           MsgBox("Are you ABSOLUTELY sure that you want to delete log:" + what, style) == mb::Yes;
}

// Deletes everything in `folder`/`tree` and then the subfolder; errors are ignored.
void DeleteTree(const std::string& folder, const char* tree, const char* title, QWidget* owner) {
    ShellFileDelete(folder + "/" + tree + "/*", title, owner, false);
    std::error_code ignored;
    std::filesystem::remove(folder + "/" + tree, ignored);
}

void RemoveIgnoringErrors(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

}  // namespace

void frmHalvard::UnloadLogWindow(frmLogControl* window) {
    auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    delete window;
    delete frame;
}

bool frmHalvard::FolderIsLogsOwn(const clsLog& log, const std::string& folder) {
    // Never a folder taken relative to the current one, nor the root.
    if (!std::filesystem::path(folder).is_absolute() ||
        !std::filesystem::path(folder).has_relative_path()) {
        return false;
    }
    const clsLog* other = OtherLogInFolder(log, false);
    if (other == nullptr) {
        return true;
    }
    MsgBox(SharedFolderText(folder, LogTitle(log.logNum(), log.Name()),
                            LogTitle(other->logNum(), other->Name()), other->logPath()) +
               ": the log leaves the settings, and no file of its folder is deleted",
           mb::OKOnly | mb::Exclamation);
    return false;
}

void frmHalvard::RemoveLogFiles(clsLog& log, const std::string& folder) {
    if (log.Stream().Running) {
        log.StopLogging();
    }
    log.Stream().setEnabled(false);
    // Only a log's own folder loses its files: one that is another log's too, lies in another
    // log's folder or holds one keeps every file, and so does one that is no folder at all.
    const bool ownFolder = FolderIsLogsOwn(log, folder);
    if (ownFolder) {
        // The settings file of a log is its own: one that is a link to elsewhere is not written.
        platform::WritePrivateProfileString("General", "Active", "0",
                                            folder + "/" + kLogSettingsFileName,
                                            platform::LinkRule::Refuse);
        DeleteTree(folder, "AUDIO", "Deleting AUDIO files", this);
        DeleteTree(folder, "DATA", "Deleting DATA files", this);
        RemoveDirectoryEntry(log.Stream().DirLogPath,
                             GetFolderFromPath(folder) + "/" + kDirectoryFileName);
    }
    log.LoadDefaults();
    log.Stream().LoadDefaults();
    log.Stream().DeleteFromDisk();
    if (ownFolder) {
        RemoveIgnoringErrors(folder + "/" + kLogSettingsFileName);
        RemoveIgnoringErrors(folder + "/" + kLogHardwareFile);
        RemoveIgnoringErrors(folder + "/" + kTemporaryDaysFile);
        // Stays when it still holds other files.
        RemoveIgnoringErrors(folder);
    }
}

bool frmHalvard::DeleteLog(int16_t& iLogNum) {
    frmLogControl* window = GetLogControl(iLogNum);
    if (window == nullptr) {
        return false;
    }
    clsLog& log = window->log();
    const std::string name = log.Name();
    const std::string folder = log.Stream().logPath();
    const bool deleted = AskTwice(name, folder);
    {
        HourglassScope hourglass;
        if (deleted) {
            RemoveLogFiles(log, folder);
        }

        int16_t highest = 0;
        for (int16_t n = 1; n <= GetLogCount(); ++n) {
            const clsLog* other = GetLog(n);
            if (other != nullptr && other->Stream().Enabled()) {
                highest = n;
            }
        }
        mnuFileRemoveLogs_->setEnabled(highest >= 1);
        platform::WritePrivateProfileString("General", "LogCount", std::to_string(highest),
                                            kServerSettingsFile);
        UpdateMonitorList();
        if (iLogNum == GetLogCount()) {
            for (int16_t n = static_cast<int16_t>(GetLogCount()); n > highest && n > 1; --n) {
                if (frmLogControl* above = GetLogControl(n)) {
                    UnloadLogWindow(above);
                }
            }
        }
        ArrangeMainLayout(true);
    }
    return deleted;
}

void frmHalvard::mnuFileAddLog_Click() {
    AddNewLog(static_cast<int16_t>(GetLogCount() + 1), false, true);
}

void frmHalvard::mnuFileRemoveLogs_Click() {
    MainDeleteLogHost host(*this);
    QPointer<frmDisableLog> dialog = new frmDisableLog(host, this);
    dialog->show();
    platform::WaitWhileShown(dialog);
    delete dialog.data();
    activateWindow();
}

}  // namespace corvane
