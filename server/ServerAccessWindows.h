// The main window's remote-control window and DAB transaction-log window, their view of the
// running server (its logs, their windows, its error window) and the routing of its DAB text
// server's events; the main window owns one and calls it from its load, unload, menu commands
// and SendRemoteAccessMessage.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/DABPassThrough.h"
#include "server/DABServiceRouting.h"
#include "server/RemoteAccessHost.h"
#include "server/frmDABLog.h"
#include "server/frmRemoteAccess.h"

namespace corvane {

class clsLog;
class frmHalvard;

// The pass-through settings of a log, as its window hands them to its DABPassThrough.
DABPassThroughSettings PassThroughSettingsOf(const clsLog& log);

class ServerAccessWindows : private RemoteAccessHost, private DABRoutingHost {
  public:
    // The pass-on operations of the window of log n; nullptr when it has none.
    using LogTargetOf = std::function<DABServiceTarget*(int16_t)>;

    // Nothing is loaded yet. `main` outlives this object; the windows are owned by it, shown
    // as windows of their own with the main window as owner.
    ServerAccessWindows(frmHalvard& main, LogTargetOf logTarget);
    ~ServerAccessWindows() override;
    ServerAccessWindows(const ServerAccessWindows&) = delete;
    ServerAccessWindows& operator=(const ServerAccessWindows&) = delete;

    // The handlers of the main window's DAB server (its listener, `dbsService` events).
    DABServerEvents& DABEvents() { return routing_; }

    // Loads the remote-control window, which starts listening; a port that cannot be bound is
    // shown in the error window and the server goes on without remote control. Nothing when it
    // is loaded already, nor when its port was refused since the last unload: one refusal is
    // one report, however many steps of the start-up ask for the window.
    void LoadRemoteAccess(int32_t port = frmRemoteAccess::kRemotePort);
    // Unloads it, closing its connection and listener; the next load tries the port again.
    void UnloadRemoteAccess();
    // The loaded remote-control window; nullptr when remote access is off (or its port was
    // taken).
    frmRemoteAccess* RemoteAccess() const { return remoteAccess_.get(); }

    // The DAB transaction-log window, loaded on first use.
    frmDABLog& DABLog() override;
    bool DABLogLoaded() const { return dabLog_ != nullptr; }

    // Relays the line to a logged-on remote operator, with the prompt; else drops it.
    void SendRemoteAccessMessage(const std::string& sMsg);

    // File > "View DAB &Transaction Log" and File > "View &Remote Access Log": the window shown
    // not modal (the remote one only while remote access is allowed, so loaded).
    void mnuFileDABLog_Click();
    void mnuFileViewRemote_Click();

  private:
    // RemoteAccessHost and DABRoutingHost, on the main window's logs.
    int16_t GetLogCount() const override;
    std::optional<RemoteLogState> LogState(int16_t logNum) const override;
    void StartLog(int16_t logNum) override;
    void StopLog(int16_t logNum) override;
    void DisplayError(const clsQVErr& err) override;
    std::optional<std::string> LogName(int16_t logNum) const override;
    DABServiceTarget* FindLogControl(int16_t logNum) override;

    // The log with that number; raises Object variable not set (91) when there is none.
    clsLog& LogOf(int16_t logNum) const;

    frmHalvard& main_;
    LogTargetOf logTarget_;
    DABServiceRouting routing_;
    std::unique_ptr<frmRemoteAccess> remoteAccess_;
    bool remoteAccessRefused_ = false;
    std::unique_ptr<frmDABLog> dabLog_;
};

}  // namespace corvane
