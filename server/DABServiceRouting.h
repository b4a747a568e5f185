// The main window's routing of its DAB text server's events to the log whose name is the
// service, with every event recorded in the DAB transaction log, and the relay of the log
// windows' messages to a logged-on remote operator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dablink/DABServer.h"
#include "server/DABPassThrough.h"

namespace corvane {

class frmDABLog;
class frmRemoteAccess;

// What the routing needs of the main window.
class DABRoutingHost {
  public:
    virtual ~DABRoutingHost() = default;
    // The number of logs; log numbers run from 1 to it.
    virtual int16_t GetLogCount() const = 0;
    // The name of the log with that number; nullopt when there is none.
    virtual std::optional<std::string> LogName(int16_t logNum) const = 0;
    // The pass-on operations of that log's window; nullptr when it has no window.
    virtual DABServiceTarget* FindLogControl(int16_t logNum) = 0;
    // The DAB transaction log window, loaded first when it is not loaded.
    virtual frmDABLog& DABLog() = 0;
};

// The handlers of the main window's DAB server `dbsService`; its DataArrival is not handled.
class DABServiceRouting : public DABServerEvents {
  public:
    explicit DABServiceRouting(DABRoutingHost& host) : host_(host) {}

    // The lowest log number whose log exists and whose name equals the service name exactly
    // (letter case included); 0 when none.
    int16_t FindLogByName(const std::string& sName) const;

    void ClientLogin(const std::string& service, bool Successfull, const std::string& SourceIP,
                     std::string& SourceName) override;
    void ClientTerminate(const std::string& service) override;
    void SetDLS(const std::string& service, const std::string& DLSText) override;
    void ClearDLS(const std::string& service, const std::string& DefaultText) override;

  private:
    // Hands the event to the service's log window, if any. A failing pass-on is traced, so
    // that the event still reaches the transaction log.
    template <typename Call>
    void PassOn(const std::string& service, Call&& call);

    DABRoutingHost& host_;
};

// Sends the line with the prompt to the remote operator when the remote-control window is
// loaded and its operator has logged on; otherwise drops it.
void SendRemoteAccessMessage(frmRemoteAccess* window, const std::string& sMsg);

}  // namespace corvane
