// The main window's remote-control and DAB transaction log windows.
#include "common/TraceLog.h"
#include "logengine/clsLog.h"
#include "server/frmDABLog.h"
#include "server/frmHalvard.h"
#include "server/frmRemoteAccess.h"

namespace corvane {

// Gives the remote access window a narrow view of the main window's logs and manages the loading
// of that window and of the DAB log window. Requests go through RemoteHost, which looks the log up
// by number each time, so a number without a log is ignored or answered with no state. Both load
// methods do nothing when their window already exists.
int16_t frmHalvard::RemoteHost::GetLogCount() const {
    return static_cast<int16_t>(main_.GetLogCount());
}

std::optional<RemoteLogState> frmHalvard::RemoteHost::LogState(int16_t logNum) const {
    const clsLog* log = main_.GetLog(logNum);
    if (log == nullptr) {
        return std::nullopt;
    }
    return RemoteLogState{log->Stream().Enabled(), log->Stream().Running, log->Name()};
}

void frmHalvard::RemoteHost::StartLog(int16_t logNum) {
    if (clsLog* log = main_.GetLog(logNum)) {
        log->StartLogging();
    }
}

void frmHalvard::RemoteHost::StopLog(int16_t logNum) {
    if (clsLog* log = main_.GetLog(logNum)) {
        log->StopLogging();
    }
}

void frmHalvard::RemoteHost::DisplayError(const clsQVErr& err) {
    main_.DisplayError(err);
}

void frmHalvard::LoadRemoteAccess() {
    if (remoteAccess_) {
        return;
    }
    if (!remoteHost_) {
        remoteHost_ = std::make_unique<RemoteHost>(*this);
    }
    TraceLog("Loading the remote access window", 5);
    // The qualifier is needed because the member function of the same name hides the namespace's
    // function.
    remoteAccess_ = corvane::LoadRemoteAccess(*remoteHost_, this, RemoteAccessPort);
}

void frmHalvard::UnloadRemoteAccess() {
    // The host object stays for the next load.
    remoteAccess_.reset();
}

frmDABLog* frmHalvard::DABLog() const {
    return dabLog_.data();
}

void frmHalvard::LoadDABLog() {
    if (dabLog_.isNull()) {
        dabLog_ = new frmDABLog(frmDABLog::DefaultFolder(), this);
    }
}

}  // namespace corvane
