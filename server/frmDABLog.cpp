// The DAB transaction log window.
#include "server/frmDABLog.h"

#include <utility>

#include "common/FileHelpers.h"
#include "platform/folders.h"
#include "server/StartupValues.h"

namespace corvane {

// Turns the DAB text server's events into log lines and files them through the AccessLogWindow
// base. The constructor fixes the day, makes sure of the folder and shows what that day's file
// already holds. After that each event method composes one line and hands it to WriteLog, which
// adds the fixed day.
std::string frmDABLog::DefaultFolder() {
    return platform::JoinPath(ServerProgramFolder(), kDABAccessLogFolder);
}

frmDABLog::frmDABLog(std::string folder, QWidget* parent)
    : AccessLogWindow("frmDABLog", "DAB Transaction Log", std::move(folder), parent),
      logDay_(AccessLogDayName(platform::Now().day)) {
    // Without its folder no entry would ever reach a day file.
    CreateFullPath(Folder(), true);
    // Entries filed earlier the same day, by a previous run for instance, show again.
    AddLines(ReadDayFile(logDay_));
}

void frmDABLog::WriteClearDLS(const std::string& serviceName) {
    WriteLog("Cleared DLS Text for service " + serviceName);
}

void frmDABLog::WriteClientLogOff(const std::string& serviceName) {
    WriteLog("Client logged off of service: " + serviceName);
}

void frmDABLog::WriteClientLogon(bool success, const std::string& sourceIP,
                                 const std::string& sourceName, const std::string& serviceName) {
    if (success) {
        WriteLog("Client Logon: " + sourceName + "(" + sourceIP + ") logged into service " +
                 serviceName);
    } else {
        WriteLog("Client Logon Failed: " + sourceName + "(" + sourceIP +
                 ") attempted to log into service " + serviceName);
    }
}

void frmDABLog::WriteSetDLS(const std::string& serviceName, const std::string& text) {
    WriteLog("Set DLS Text for service " + serviceName + " set to: " + text);
}

void frmDABLog::WriteLog(const std::string& text) {
    // A window loaded on the 5th goes on writing to the file of the 5th after midnight.
    WriteEntry(logDay_, text, false);
}

}  // namespace corvane
