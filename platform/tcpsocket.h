// The TCP socket control: a thin layer on Qt's TCP classes with the members and events of a socket
// control.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace corvane::platform {

// Values of TcpSocketControl::State().
enum SocketState : int32_t {
    sckClosed = 0,
    sckOpen = 1,
    sckListening = 2,
    sckConnectionPending = 3,
    sckResolvingHost = 4,
    sckHostResolved = 5,
    sckConnecting = 6,
    sckConnected = 7,
    sckClosing = 8,  // the peer closed; the owner has not closed yet
    sckError = 9,
};

// Error numbers the control raises (as VBError) or reports through its Error event.
namespace sckerr {
inline constexpr int32_t InvalidPropertyValue = 380;
inline constexpr int32_t PermissionDenied = 10013;
inline constexpr int32_t AddressInUse = 10048;
inline constexpr int32_t AddressNotAvailable = 10049;
inline constexpr int32_t NetworkDown = 10050;
inline constexpr int32_t NetworkUnreachable = 10051;
inline constexpr int32_t ConnectionAborted = 10053;
inline constexpr int32_t ConnectionReset = 10054;
inline constexpr int32_t TimedOut = 10060;
inline constexpr int32_t ConnectionRefused = 10061;
inline constexpr int32_t HostNotFound = 11001;
inline constexpr int32_t BadState = 40006;
inline constexpr int32_t InvalidArgument = 40014;
inline constexpr int32_t InvalidOperation = 40020;
}  // namespace sckerr

// The text of one of the numbers above.
std::string SocketErrorText(int32_t number);
// What an operator reads when a server cannot listen: the service, its port and the reason.
std::string ListenFailureText(const std::string& service, int32_t port, const std::string& reason);

class TcpSocketControl;

// Events of the control; the owner overrides the ones it handles. Handlers run on the Qt main
// thread; an exception thrown by one is caught and reported as a Qt warning.
class TcpSocketEvents {
  public:
    virtual ~TcpSocketEvents() = default;
    // A listening control was asked for a connection; Accept the id on a closed control during
    // this event, or the request is refused when the event returns.
    virtual void ConnectionRequest(TcpSocketControl& /*sck*/, int64_t /*requestID*/) {}
    // A Connect succeeded.
    virtual void Connect(TcpSocketControl& /*sck*/) {}
    // New data waits; `bytesTotal` is the count waiting.
    virtual void DataArrival(TcpSocketControl& /*sck*/, int32_t /*bytesTotal*/) {}
    // The peer closed the connection. A Close by the owner raises no event.
    virtual void Close(TcpSocketControl& /*sck*/) {}
    // The connection or the listener failed; the control is in sckError until closed.
    virtual void Error(TcpSocketControl& /*sck*/, int32_t /*number*/,
                       const std::string& /*description*/) {}
    // The reverse look-up of an accepted peer ended; RemoteHost() now holds its answer.
    virtual void HostResolved(TcpSocketControl& /*sck*/) {}
};

class TcpSocketControl {
  public:
    // `index` is the control's element number in its owner's array of controls.
    explicit TcpSocketControl(TcpSocketEvents* events = nullptr, int32_t index = 0);
    // Closes without events.
    ~TcpSocketControl();
    TcpSocketControl(const TcpSocketControl&) = delete;
    TcpSocketControl& operator=(const TcpSocketControl&) = delete;

    int32_t Index() const;
    int32_t State() const;

    // The port Listen binds (0 = the system's choice); after Listen, the port actually bound.
    // Outside 0..65535 raises Invalid property value (380).
    int32_t LocalPort() const;
    void setLocalPort(int32_t port);

    // Connected by Connect: the host name given. Accepted: the peer's name from a reverse look-up
    // once it has answered (see HostResolved), "" until then, on failure or after the time limit.
    std::string RemoteHost() const;
    // The peer's address in dotted form (IPv4-mapped addresses shown as IPv4).
    std::string RemoteHostIP() const;
    int32_t RemotePort() const;

    // The time limit of the reverse look-up of an accepted peer, in milliseconds (default 2000).
    int32_t HostLookupLimit() const;
    void setHostLookupLimit(int32_t milliseconds);

    // Starts listening on LocalPort on every interface. Raises the socket error (for example
    // Address in use, 10048) when the port cannot be bound, 40020 when not closed.
    void Listen();
    // Takes over the connection of a request raised by a listening control; raises 40020 when
    // this control is not closed or the request is not waiting.
    void Accept(int64_t requestID);
    // Starts connecting; the Connect or the Error event tells the outcome. Raises 40020 when not
    // closed and 40014 for an empty host or a port outside 1..65535.
    void Connect(const std::string& remoteHost, int32_t remotePort);
    // The most sent bytes that may wait for a peer to read them.
    static constexpr int64_t kMaxUnsentBytes = 1 << 20;

    // Sends the bytes as they are; raises 40006 when not connected. A peer that leaves more than
    // kMaxUnsentBytes unread is disconnected: the call raises Connection aborted (10053) and the
    // Error event follows from the event loop.
    void SendData(std::string_view data);
    // The number of received bytes not read yet.
    int32_t BytesReceived() const;
    // Reads and returns every received byte.
    std::string GetData();
    // Closes the connection or the listener; bytes already sent are still delivered. No event.
    void Close();

    struct Impl;

  private:
    std::unique_ptr<Impl> d_;
};

}  // namespace corvane::platform
