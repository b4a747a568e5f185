// The main window's supervision of the log processor and its handling of the status texts.
#include <signal.h>

#include <QLabel>
#include <QLineEdit>
#include <memory>

#include "common/CopyDataLink.h"
#include "common/ProcessHelpers.h"
#include "common/ServerSettingsFile.h"
#include "common/TraceLog.h"
#include "common/frmErrMsg.h"
#include "hardware/HardwareAPI.h"
#include "logengine/clsLog.h"
#include "logengine/clsStream.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/termsignals.h"
#include "server/LogSettingsWindows.h"
#include "server/StartupValues.h"
#include "server/frmHalvard.h"
#include "server/frmLogControl.h"
#include "server/frmSplash.h"
#include "settings/FieldColours.h"

namespace corvane {

namespace {

// Asks a child that still runs to end, and makes sure it has ended within ten seconds.
void EndChildProcess(pid_t pid) {
    // A zero or negative id must not reach kill(), which would take it as a process group; zero is
    // also the value kept while nothing has been started. The wait of 0 ms only polls, so a child
    // that has already ended is left at once.
    if (pid <= 0 || platform::WaitForChild(pid, 0)) {
        return;
    }
    TraceLog("Ending the log processor started by this server, id " + std::to_string(pid), 5);
    ::kill(pid, SIGTERM);
    // SIGKILL cannot be caught or ignored, so it follows only when SIGTERM brought no end. With
    // both waits used up, the caller is held for about 15 seconds.
    if (!platform::WaitForChild(pid, 10000)) {
        ::kill(pid, SIGKILL);
        platform::WaitForChild(pid, 5000);
    }
}

}  // namespace

std::string LogProcessorProgramPath() {
    return platform::JoinPath(ServerProgramFolder(), kLogProcessorProgram);
}

SupervisionServices frmHalvard::DefaultSupervisionServices() {
    SupervisionServices services;
    services.findLogProcessor = [] {
        return FindProcessByName(ServerProgramFolder(), kLogProcessorProgram, false);
    };
    // The start and end callbacks share this one id through the pointer, since each lambda holds
    // its own copy of its captures. Zero means that no start has succeeded.
    auto started = std::make_shared<pid_t>(0);
    services.startLogProcessor = [started] {
        ProcessInformation info;
        const std::string settingsFile =
            platform::JoinPath(platform::SettingsFolder(), kServerSettingsFile);
        // NoWait lets the call return while the log processor runs on, so the id in info is what
        // remains to reach it later. A failed start stores 0, which makes a later end request do
        // nothing.
        const bool ok =
            RunProgramAndWait(LogProcessorProgramPath(), {settingsFile}, IDLE_PRIORITY_CLASS,
                              waitmode::NoWait, 4, false, info, 0) != 0;
        *started = ok ? static_cast<pid_t>(info.dwProcessId) : 0;
        return ok;
    };
    // This reaches only the process whose id the start callback stored; one merely found by name
    // is not signalled.
    services.endStartedLogProcessor = [started] { EndChildProcess(*started); };
    // The callback holds the window's address, so the services must not be used after the window
    // is gone.
    services.noteInEnabledLogs = [this](const std::string& note) {
        // Logs are numbered from 1, with the count itself as the last number; a number without a
        // log is skipped.
        for (int16_t i = 1; i <= GetLogCount(); ++i) {
            clsLog* log = GetLog(i);
            if (log != nullptr && log->Stream().Enabled()) {
                log->AddToEventHistory(note);
            }
        }
    };
    // The unit table read at start-up gives the line; the card is not opened again.
    services.switchOffFailureLine = [] {
        // The failure line is the last output of unit 1: with 8 outputs it is output 8. A unit
        // without outputs switches nothing.
        int16_t line = HardwareLineId(1, HardwareUnits(1).NumOutputs);
        if (HardwareUnits(1).NumOutputs >= 1) {
            SetHardwareLine(line, 0);
        }
    };
    return services;
}

void frmHalvard::setSupervisionServices(SupervisionServices services) {
    // This replaces the whole supervision object together with what it has gathered so far. The
    // timer uses it without a null check, so it must be set before the first tick.
    supervision_ = std::make_unique<LogProcessorSupervision>(std::move(services));
}

void frmHalvard::tmrSpawnPurgel_Timer() {
    if (platform::TerminationRequested()) {
        return;  // the server is ending: no log processor is started now
    }
    try {
        supervision_->Pass();
    } catch (...) {
        DisplayError(clsQVErr::Current());
    }
}

// The callbacks keep plain pointers to widgets of the open settings windows. The list is therefore
// built anew for each status text and must not be kept beyond it.
std::vector<LogFolderField> frmHalvard::OpenLogFolderFields() const {
    std::vector<LogFolderField> fields;
    for (LogSettingsForm* form : CurrentLogSettingsWindows().LoadedForms()) {
        QWidget* window = form->Window();
        if (window == nullptr) {
            continue;
        }
        auto* txtLogPath = window->findChild<QLineEdit*>(QStringLiteral("txtLogPath"));
        auto* label = window->findChild<QWidget*>(QStringLiteral("Label30"));
        // The path field is required, while its label may be missing; the callbacks test the label
        // for that reason.
        if (txtLogPath == nullptr) {
            continue;
        }
        LogFolderField field;
        field.logNum = form->logNum();
        field.lock = [txtLogPath, label](const std::string& folder) {
            SetFieldState(txtLogPath, false);
            txtLogPath->setText(QString::fromStdString(folder));
            if (label != nullptr) {
                SetLabelState(label, false);
            }
        };
        // Unlike locking, unlocking leaves the folder text as it stands.
        field.unlock = [txtLogPath, label] {
            SetFieldState(txtLogPath, true);
            if (label != nullptr) {
                SetLabelState(label, true);
            }
        };
        fields.push_back(std::move(field));
    }
    return fields;
}

void frmHalvard::HandleLogProcessorStatus(const std::string& text) {
    // While the splash window is loaded, the status is traced and dropped; it is not kept for
    // later.
    if (frmSplash::Loaded() != nullptr) {
        TraceLog("Log processor status ignored during start-up: " + text, 5);
        return;
    }
    TraceLog("Log processor status: " + text, 5);
    ApplyLogProcessorStatus(
        ParseLogProcessorStatus(text), ActiveLogNumber, OpenLogFolderFields(),
        [this](int16_t logNum) {
            // For a number without a log, the view goes back with its default values.
            StatusLogView view;
            if (clsLog* log = GetLog(logNum)) {
                view.exists = true;
                view.running = log->Stream().Running;
                view.logPath = log->Stream().logPath();
            }
            return view;
        },
        [this](const std::string& message) { ErrMsg().SetError(message); });
}

void frmHalvard::grbPurgelStatus_CopyDataReceived(const platform::CopyDataRecord* lParam,
                                                  int32_t& /*retCode*/) {
    // Reading the record lies inside the try too, so an error there is displayed just like one
    // raised while the status is applied. The reply code is left as the caller set it.
    try {
        HandleLogProcessorStatus(ReadCopyDataString(lParam));
    } catch (...) {
        DisplayError(clsQVErr::Current());
    }
}

}  // namespace corvane
