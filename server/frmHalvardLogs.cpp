// The main window's log windows: loading each log at start-up and building a log's window.
#include <QMdiArea>
#include <QMdiSubWindow>

#include "common/Corvane_API.h"
#include "common/ServerSettingsFile.h"
#include "common/TraceLog.h"
#include "logengine/clsLog.h"
#include "platform/profile.h"
#include "server/frmHalvard.h"
#include "server/frmLogControl.h"

namespace corvane {

frmLogControl* frmHalvard::NewLogWindow() {
    auto* window = new frmLogControl();
    // The owner is known before the log first raises events.
    window->setParentForm(this);
    QMdiSubWindow* frame = mdiArea_->addSubWindow(window);
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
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
        // The name items go into the log folder, which a new log may not have yet.
        sysSetupDirectories(log.Stream().logPath(), log.Stream().AltCommentsPath);
        log.SaveToDisk(logsave::Name);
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
