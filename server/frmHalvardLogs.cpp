// The main window's log windows: loading each log at start-up, building a log's window and the
// operator's configuration of a log being added.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "common/Corvane_API.h"
#include "common/ServerSettingsFile.h"
#include "common/TraceLog.h"
#include "logengine/clsLog.h"
#include "platform/profile.h"
#include "server/ServerDialogHosts.h"
#include "server/ServerSettings.h"
#include "server/SetupWizard.h"
#include "server/frmHalvard.h"
#include "server/frmLogControl.h"
#include "settings/frmLogSettings.h"

namespace corvane {

frmLogControl* frmHalvard::NewLogWindow() {
    auto* window = new frmLogControl();
    std::erase_if(logWindows_, [](const QPointer<frmLogControl>& gone) { return gone.isNull(); });
    logWindows_.emplace_back(window);
    // The owner is known before the log first raises events.
    window->setParentForm(this);
    QMdiSubWindow* frame = mdiArea_->addSubWindow(window);
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    // The frame holds the window at its designed size.
    frame->resize(frame->sizeHint());
    return window;
}

void frmHalvard::AddNewLog(int16_t iLogNum, bool bExisting, bool bShowSettings) {
    TraceLogEx("Start AddNewLog", 5, trace::Indent);
    TraceLog("Get Log Form", 5);
    frmLogControl* window = GetLogControl(iLogNum);
    if (window == nullptr) {
        window = NewLogWindow();
    }
    TraceLog("Clean Form", 5);
    window->ClearDisplays();

    TraceLog("Set Log number", 5);
    clsLog& log = window->log();
    log.setlogNum(iLogNum);
    log.Stream().setEnabled(false);
    if (!bExisting) {
        TraceLog("Save Logpath and Name", 5);
        log.Stream().SaveToDisk(streamsave::LogPath);
        // The name items go into the log folder, which a new log may not have yet. A log the
        // operator configures gets its folder only once the settings are confirmed.
        if (!bShowSettings) {
            sysSetupDirectories(log.Stream().logPath(), log.Stream().AltCommentsPath);
            log.SaveToDisk(logsave::Name);
        }
    }

    TraceLog("Displaying form", 5);
    window->setParentForm(this);
    window->setbUseSimpleDisplay(useSimpleMDI_);
    window->show();
    if (window->parentWidget() != nullptr) {
        window->parentWidget()->show();
    }
    TraceLog("Configure parent", 5);
    ArrangeMainLayout(true);
    capture_->ResizeLogDeviceTable(GetLogCount());
    mnuFileRemoveLogs_->setEnabled(true);

    if (bShowSettings) {
        TraceLog("Displaying Settings form", 5);
        if (!ConfigureLog(iLogNum, bExisting)) {
            TraceLog("Add Log cancelled", 5);
            TraceLogEx("End AddNewLog", 5, trace::Outdent);
            return;
        }
    }

    TraceLog("Read new log from disk", 5);
    TraceLog("Read Stream", 5);
    log.Stream().ReadFromFile(iLogNum);
    TraceLog("Setup Folders", 5);
    sysSetupDirectories(log.Stream().logPath(), log.Stream().AltCommentsPath);
    TraceLog("Read Log (" + log.Stream().logPath() + ")", 5);
    log.LoadFromFile(log.Stream().logPath());
    TraceLogEx("End AddNewLog", 5, trace::Outdent);
}

void frmHalvard::WriteLogCount() {
    platform::WritePrivateProfileString("General", "LogCount", std::to_string(GetLogCount()),
                                        kServerSettingsFile);
}

bool frmHalvard::ShowLogSettingsModal(int16_t iLogNum) {
    QPointer<frmLogSettings> form = &dialogHosts_->NewLogSettingsWindow(this, iLogNum);
    form->setWindowModality(Qt::ApplicationModal);
    form->exec();
    // The wait also ends when the program ends with the window still open.
    const bool closed = !form.isNull() && !form->isVisible();
    delete form.data();
    return closed;
}

bool frmHalvard::ConfigureLog(int16_t iLogNum, bool /*bExisting*/) {
    // The settings dialogs see the new log.
    WriteLogCount();
    QPointer<frmLogControl> window = GetLogControl(iLogNum);
    if (window.isNull()) {
        return false;
    }
    // Taken once: the options window may change it while the wait runs.
    const bool useWizard = GetUseSetupWizard();
    bool cancelled = false;
    if (useWizard) {
        cancelled = !CurrentSetupWizard().EditLogModeless(this, iLogNum, window->log());
    } else {
        // Only this window's answer counts, not one left by another settings window's Cancel.
        bLogSettingsCancelled = false;
        const bool closed = ShowLogSettingsModal(iLogNum);
        cancelled = bLogSettingsCancelled || !closed;
        bLogSettingsCancelled = false;
    }
    // Other commands ran during the wait: a server that has unloaded, or a log window that has
    // gone, is left as it is, and LogCount is not rewritten from what remains.
    if (unloaded_ || window.isNull()) {
        return false;
    }
    if (!useWizard) {
        clsStream& stream = window->log().Stream();
        stream.setEnabled(!cancelled);
        if (!cancelled) {
            sysSetupDirectories(stream.logPath(), "");
            stream.SaveToDisk(streamsave::All);
        }
    }
    if (!cancelled) {
        return true;
    }
    // Windows are removed from the top only: a log below the highest keeps its window, with its
    // log disabled, so that the logs above it stay within LogCount.
    if (iLogNum > 1 && iLogNum == GetLogCount()) {
        UnloadLogWindow(window);
    }
    WriteLogCount();
    ArrangeMainLayout(true);
    return false;
}

void frmHalvard::LoadLogs(const std::string& sIniFile) {
    int32_t count = platform::GetPrivateProfileInt("General", "LogCount", 0, sIniFile);
    if (count < 0 || count > INT16_MAX) {
        ReportProblem("The setting [General] LogCount of " + sIniFile + " holds " +
                      std::to_string(count) + ", which is out of range; no log is loaded.");
        count = 0;
    }
    for (int32_t n = 1; n <= count; ++n) {
        TraceLog("Loading Log " + std::to_string(n), -1);
        // A log that cannot be read is reported and the next one is loaded.
        RunStep([this, n] { AddNewLog(static_cast<int16_t>(n), true, false); });
    }
    if (GetLogCount() == 0) {
        AddNewLog(1, false, false);
        GetLog(1)->Stream().setEnabled(false);
    }
}

}  // namespace corvane
