// The DLS text server: named services with passwords and texts, and up to 50 text sources over TCP.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dablink/DLSProtocol.h"
#include "platform/propbag.h"
#include "platform/steadyclock.h"
#include "platform/tcpsocket.h"

class QTimer;

namespace corvane {

// Events of DABServer. They are raised synchronously while a line is handled; a handler may
// yield to the event loop.
class DABServerEvents {
  public:
    virtual ~DABServerEvents() = default;
    // Every received block, before its lines are handled: "Data Arrival: " and the block, with
    // the password of every PASSWORD line replaced by a placeholder.
    virtual void DataArrival(const std::string& /*data*/) {}
    // After every log-on attempt. On failure `service` is the name the client gave, with control
    // characters replaced by spaces. `SourceName` is "" while the peer's name is not known.
    virtual void ClientLogin(const std::string& /*service*/, bool /*Successfull*/,
                             const std::string& /*SourceIP*/, std::string& /*SourceName*/) {}
    virtual void ClientTerminate(const std::string& /*service*/) {}
    // An accepted SET_DLS changed the text, given byte for byte as it came.
    virtual void SetDLS(const std::string& /*service*/, const std::string& /*DLSText*/) {}
    // The text went back to the default, and once when a service is added.
    virtual void ClearDLS(const std::string& /*service*/, const std::string& /*DefaultText*/) {}
    // A saved property changed (its key).
    virtual void PropertyChanged(const std::string& /*key*/) {}
};

// One slot of the service table; an empty Name marks a free slot.
struct DABService {
    std::string Name;
    std::string Password;
    int16_t ConnectionIndex = -1;
    std::string CurrentText;
    std::string DefaultText;
    // Steady-clock time of the last accepted SET_DLS for this service.
    int64_t LastSetTime = 0;
};

class DABServer : private platform::TcpSocketEvents {
  public:
    static constexpr int16_t kMaxConnections = 50;
    static constexpr int32_t kResetInterval = 500;       // milliseconds
    static constexpr int32_t kLoginFailureDelay = 1000;  // milliseconds

    explicit DABServer(DABServerEvents* events = nullptr);
    // Stops listening and closes every connection, without events.
    ~DABServer() override;
    DABServer(const DABServer&) = delete;
    DABServer& operator=(const DABServer&) = delete;

    // The port Listen uses (read as unsigned 16 bits; 0 lets the system choose). Changing it
    // does not move a listener already listening.
    int16_t ListenPort() const { return listenPort_; }
    void setListenPort(int16_t port);
    // Hold time in seconds; a negative value becomes 0.
    int32_t MsgTimeOut() const { return msgTimeOut_; }
    void setMsgTimeOut(int32_t seconds);
    // 0 when slot 1 is free, else the number of slots (free ones included).
    int16_t ServiceCount() const;
    // The name in slot `Index` (1-based, clamped to the table); "" for a free slot.
    std::string ServiceName(int16_t Index) const;

    // False for an empty name or a name already in the table.
    bool AddService(const std::string& ServiceName, const std::string& servicePassword,
                    const std::string& defaultMessage);
    bool RemoveService(const std::string& ServiceName);
    // True when no slot holds the name; false when the confirmation differs; else stores it.
    bool ChangeServicePassword(const std::string& ServiceName, const std::string& newPass,
                               const std::string& confirmPass);

    // Listens on ListenPort; a socket error (for example a port in use) is raised to the caller.
    void Listen();
    void EndListen();
    // Closes every client connection and forgets their log-ons, without events.
    void TerminateConnections();

    // The port the listener is bound to (ListenPort, or the system's choice for 0); 0 when not
    // listening.
    int32_t BoundPort() const;
    // Open client connections.
    int16_t ConnectionCount() const;

    // The container's saved settings: written only when unlike their defaults, read back as they
    // are.
    void WriteProperties(platform::PropertyBag& bag) const;
    void ReadProperties(const platform::PropertyBag& bag);

    // The reset timer's handler of connection `Index` (1..50).
    void tmrResetMsg_Timer(int16_t Index);
    // The clock of the hold time; the caller keeps it alive (tests hand in a manual one).
    void SetSteadyClock(const platform::SteadyClock* clock);

  private:
    struct Connection;

    void ConnectionRequest(platform::TcpSocketControl& sck, int64_t requestID) override;
    void DataArrival(platform::TcpSocketControl& sck, int32_t bytesTotal) override;
    void Close(platform::TcpSocketControl& sck) override;
    void Error(platform::TcpSocketControl& sck, int32_t number,
               const std::string& description) override;

    Connection* AddConnection();
    void HandleReceived(int16_t index);
    void HandleLine(int16_t index, const std::string& line);
    void HandlePassword(int16_t index, const std::string& password);
    void HandleSetDls(int16_t index, const std::string& text);
    void HandleClearDls(int16_t index);
    void HandleCloseDls(int16_t index);
    void Reply(int16_t index, std::string_view text);
    void LogOff(int16_t index);
    void EndConnection(int16_t index);
    void CloseConnection(int16_t index);
    void FailLogin(int16_t index);
    int16_t FindService(const std::string& name) const;
    DABService* ServiceOf(int16_t index);
    bool StillOpen(int16_t index, uint64_t generation) const;
    int64_t Now() const;

    DABServerEvents* events_;
    int16_t listenPort_ = dls::kDefaultPort;
    int32_t msgTimeOut_ = 15;
    std::vector<DABService> services_;  // slot n is services_[n - 1]
    const platform::SteadyClock* clock_;
    std::unique_ptr<platform::TcpSocketControl> listener_;
    std::vector<std::unique_ptr<Connection>> connections_;  // connection n is connections_[n - 1]
};

}  // namespace corvane
