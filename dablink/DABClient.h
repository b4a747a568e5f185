// The DLS text client: connects to a text server, agrees the version, logs on, sets and clears
// text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dablink/DLSProtocol.h"
#include "platform/propbag.h"
#include "platform/tcpsocket.h"

class QTimer;

namespace corvane {

// Events of DABClient, raised on the Qt main thread.
class DABClientEvents {
  public:
    virtual ~DABClientEvents() = default;
    virtual void Connected() {}
    virtual void ConnectFailure() {}
    virtual void Closed() {}
    virtual void SetDLSSuccess() {}
    virtual void SetDLSFailure() {}
    virtual void ClearDLSSuccess() {}
    virtual void ClearDLSFailure() {}
    virtual void LoginSuccess() {}
    virtual void LoginFailure() {}
    virtual void VersionSuccess(std::string& /*version*/) {}
    virtual void VersionFailure(std::string& /*version*/) {}
    // A saved property changed (its key).
    virtual void PropertyChanged(const std::string& /*key*/) {}
};

class DABClient : private platform::TcpSocketEvents {
  public:
    explicit DABClient(DABClientEvents* events = nullptr);
    // Closes the socket without events.
    ~DABClient() override;
    DABClient(const DABClient&) = delete;
    DABClient& operator=(const DABClient&) = delete;

    DABStatus State() const { return state_; }
    // The server's host name as given to Connect, and its address; "" in DABClosed.
    std::string ServerAddress() const;
    std::string ServerAddressIP() const;
    // The socket's remote port, in any state.
    int16_t ServerPort() const;
    // "1" once agreed, but only while State is DABConnected; else "".
    std::string ServerVersion() const;

    // Reply time-out in seconds, held to 1..300.
    int16_t TimeOut() const { return timeOut_; }
    void setTimeOut(int16_t seconds);
    // Keep-alive interval in seconds, held to 1..60.
    int16_t PollInterval() const { return pollInterval_; }
    void setPollInterval(int16_t seconds);
    // Text re-send interval in seconds, held to 1..60.
    int16_t MsgPollInterval() const { return msgPollInterval_; }
    void setMsgPollInterval(int16_t seconds);

    // Connects when closed, with a non-empty address and a non-zero port (read as unsigned 16
    // bits).
    DABResult Connect(const std::string& ipAddress, int16_t port = dls::kDefaultPort);
    bool CheckVersion(const std::string& version);
    // These three act only while the socket is open. A CR in a name, password or text, which
    // the wire cannot carry, is sent as a space.
    void ServiceLogin(const std::string& ServiceName, const std::string& servicePassword);
    void SetDLS(const std::string& msg);
    void ClearDLS();
    DABResult CloseConnection();

    // The container's saved settings: values unlike their defaults, and reading them back
    // through the setters.
    void WriteProperties(platform::PropertyBag& bag) const;
    void ReadProperties(const platform::PropertyBag& bag);

    // The timers' handlers.
    void tmrTimeOut_Timer();
    void tmrKeepAlive_Timer();
    void tmrKeepMsgAlive_Timer();

    bool TimeOutRunning() const;
    bool KeepAliveRunning() const;
    bool KeepMsgAliveRunning() const;

  private:
    void Connect(platform::TcpSocketControl& sck) override;
    void DataArrival(platform::TcpSocketControl& sck, int32_t bytesTotal) override;
    void Close(platform::TcpSocketControl& sck) override;
    void Error(platform::TcpSocketControl& sck, int32_t number,
               const std::string& description) override;

    bool SocketOpen() const;
    void Send(const std::string& lines);
    // Handles the received lines that one turn allows; the rest in a later turn.
    void HandleReceived();
    void HandleLine(const std::string& line);
    struct Waiting {
        bool version, login, set, clear;
    };
    Waiting WaitingNow() const;
    void HandleOk();
    void HandleFail();
    // Ends the waiting SET_DLS; false when an event handler ended the connection meanwhile.
    bool AnswerSet(bool ok);
    bool AnswerVersion(bool ok);
    void StartTimeOut();
    void CloseSocket();
    void EndRequests();
    void EndConnection();

    DABClientEvents* events_;
    DABStatus state_ = DABClosed;
    int16_t timeOut_ = 10;
    int16_t pollInterval_ = 20;
    int16_t msgPollInterval_ = 15;
    bool versionPending_ = false;
    bool loginPending_ = false;
    bool setPending_ = false;
    bool clearPending_ = false;
    bool resendPending_ = false;
    std::string serverVersion_;
    std::string lastText_;
    platform::LineFramer receiveBuffer_{dls::kLineLimits};
    uint64_t generation_ = 0;  // raised whenever the connection ends
    std::unique_ptr<platform::TcpSocketControl> sckClient_;
    std::unique_ptr<QTimer> tmrTimeOut_;
    std::unique_ptr<QTimer> tmrKeepAlive_;
    std::unique_ptr<QTimer> tmrKeepMsgAlive_;
    std::unique_ptr<QTimer> tmrMoreInput_;  // handles the lines left over by one turn in the next
};

}  // namespace corvane
