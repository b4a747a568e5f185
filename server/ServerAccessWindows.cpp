// The main window's remote-control and DAB transaction-log windows on the running server.
#include "server/ServerAccessWindows.h"

#include <utility>

#include "logengine/clsLog.h"
#include "platform/vberr.h"
#include "server/frmHalvard.h"

namespace corvane {

DABPassThroughSettings PassThroughSettingsOf(const clsLog& log) {
    return {log.DABPassThru, log.DABPassIPAddr(), log.DABPassServiceName,
            log.DABPassServicePassword};
}

// The routing takes this object as its DABRoutingHost, through which it reaches the log names, the
// log windows' targets and the transaction-log window.
ServerAccessWindows::ServerAccessWindows(frmHalvard& main, LogTargetOf logTarget)
    : main_(main), logTarget_(std::move(logTarget)), routing_(*this) {}

ServerAccessWindows::~ServerAccessWindows() = default;

void ServerAccessWindows::LoadRemoteAccess(int32_t port) {
    if (remoteAccess_ == nullptr && !remoteAccessRefused_) {
        // The qualified name picks the free function; unqualified, the lookup would stop at this
        // member.
        remoteAccess_ = corvane::LoadRemoteAccess(*this, &main_, port);
        // Set only after a null result. If the load throws, the flag stays clear and the next call
        // tries again.
        remoteAccessRefused_ = remoteAccess_ == nullptr;
    }
}

void ServerAccessWindows::UnloadRemoteAccess() {
    // The refusal is cleared even when no window was loaded, so an unload followed by a load
    // retries a port that was refused before.
    remoteAccess_.reset();
    remoteAccessRefused_ = false;
}

frmDABLog& ServerAccessWindows::DABLog() {
    if (dabLog_ == nullptr) {
        dabLog_ = std::make_unique<frmDABLog>(frmDABLog::DefaultFolder(), &main_);
    }
    return *dabLog_;
}

void ServerAccessWindows::SendRemoteAccessMessage(const std::string& sMsg) {
    // The pointer is null while remote access is off or was refused, and is passed on like that.
    corvane::SendRemoteAccessMessage(remoteAccess_.get(), sMsg);
}

void ServerAccessWindows::mnuFileDABLog_Click() {
    frmDABLog& window = DABLog();
    window.show();
    window.raise();
}

void ServerAccessWindows::mnuFileViewRemote_Click() {
    if (remoteAccess_ != nullptr) {
        remoteAccess_->show();
        remoteAccess_->raise();
    }
}

int16_t ServerAccessWindows::GetLogCount() const {
    return static_cast<int16_t>(main_.GetLogCount());
}

// StartLog and StopLog come through here, so an unknown number reaches their caller as an error;
// LogState and LogName answer nullopt for it instead.
clsLog& ServerAccessWindows::LogOf(int16_t logNum) const {
    clsLog* log = main_.GetLog(logNum);
    if (log == nullptr) {
        RaiseError(vberr::ObjectNotSet, "frmRemoteAccess");
    }
    return *log;
}

std::optional<RemoteLogState> ServerAccessWindows::LogState(int16_t logNum) const {
    const clsLog* log = main_.GetLog(logNum);
    if (log == nullptr) {
        return std::nullopt;
    }
    // A copy of the moment: it does not follow the log, so a caller asks again for a newer state.
    return RemoteLogState{log->Stream().Enabled(), log->Stream().Running, log->Name()};
}

void ServerAccessWindows::StartLog(int16_t logNum) {
    LogOf(logNum).StartLogging();
}

void ServerAccessWindows::StopLog(int16_t logNum) {
    LogOf(logNum).StopLogging();
}

void ServerAccessWindows::DisplayError(const clsQVErr& err) {
    main_.DisplayError(err);
}

std::optional<std::string> ServerAccessWindows::LogName(int16_t logNum) const {
    const clsLog* log = main_.GetLog(logNum);
    // The optional is spelled out because a string and nullopt have no common type for the
    // conditional.
    return log != nullptr ? std::optional<std::string>(log->Name()) : std::nullopt;
}

DABServiceTarget* ServerAccessWindows::FindLogControl(int16_t logNum) {
    // Calling an empty std::function would throw, so without a finder each log counts as having no
    // window.
    return logTarget_ ? logTarget_(logNum) : nullptr;
}

}  // namespace corvane
