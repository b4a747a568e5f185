// The remote control server: one operator at a time controls the logs over TCP port 6969, and the
// window shows the remote access log, which is also appended to a day file beside the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/lineframer.h"
#include "platform/tcpsocket.h"
#include "server/AccessLogWindow.h"
#include "server/RemoteAccessHost.h"

class QTimer;

namespace corvane {

// The folder of the remote access log's day files, in the program's folder.
inline constexpr const char* kRemoteAccessLogFolder = "Remote Access Logs";

class frmRemoteAccess : public AccessLogWindow, private platform::TcpSocketEvents {
    Q_OBJECT

  public:
    static constexpr int32_t kRemotePort = 6969;
    // A failed log-in is answered only after this many milliseconds; lines received meanwhile
    // wait their turn.
    static constexpr int32_t kLoginFailureDelay = 1000;
    // How the operator's lines are cut and bounded: a line longer than 4096 bytes, or more than
    // 64 KiB of text waiting to be handled, disconnects the operator; at most 4 KiB of lines are
    // handled in one turn of the event loop, the rest in the next.
    static constexpr size_t kMaxLineLength = 4096;
    static constexpr platform::LineLimits kInputLimits{'\r', kMaxLineLength, 64 << 10, 4096};

    // <server program folder>/Remote Access Logs
    static std::string DefaultFolder();

    // Creates the window hidden, not listening yet; the host outlives it.
    explicit frmRemoteAccess(RemoteAccessHost& host, std::string folder = DefaultFolder(),
                             QWidget* parent = nullptr);
    // Closes the socket without entries.
    ~frmRemoteAccess() override;

    // The window's load: shows today's day file and starts listening on LocalPort. A port that
    // cannot be bound raises its socket error (Address in use, 10048).
    void Load();

    // The port listened on: 6969 unless set before Load (0 lets the system choose; Load then
    // gives the port bound).
    int32_t LocalPort() const;
    void setLocalPort(int32_t port);
    // The socket's state (platform::SocketState).
    int32_t SocketState() const;

    // Sends the text and CR LF, then the prompt "> " when `prompt`; only while a client is
    // connected.
    void OutLine(const std::string& text, bool prompt);

    // The log the commands act on; 0 for none. Kept across connections.
    int16_t CurrentStream() const { return currentStream_; }
    void setCurrentStream(int16_t value) { currentStream_ = value; }
    // The connected operator has logged on.
    bool LoggedOn() const { return loggedOn_; }
    void setLoggedOn(bool value) { loggedOn_ = value; }
    // "yyyy-mm-dd" of the day on which the current connection was accepted.
    const std::string& LogDay() const { return logDay_; }

  private:
    void ConnectionRequest(platform::TcpSocketControl& sck, int64_t requestID) override;
    void HostResolved(platform::TcpSocketControl& sck) override;
    void DataArrival(platform::TcpSocketControl& sck, int32_t bytesTotal) override;
    void Close(platform::TcpSocketControl& sck) override;
    void Error(platform::TcpSocketControl& sck, int32_t number,
               const std::string& description) override;

    void Greet();
    void AddInput(const std::string& data);
    void HandleInput();
    void HandleLine(const std::string& line);
    void Login(const std::string& password);
    // The remote password or, when remote access uses it, the lock password (any letter case).
    static bool PasswordMatches(const std::string& password);
    void EndFailedLogin();
    void SetStream(const std::string& text);
    void LogCommand(const std::string& command);
    void StartOrStop(int16_t logNum, const RemoteLogState& log, bool start);
    void ConnectionLost();
    void StartListening();
    void ShowWelcome();
    void ShowHelp();
    std::string PeerText() const;
    void WriteAccessLog(const std::string& text, bool blankLine = false);

    RemoteAccessHost& host_;
    int16_t currentStream_ = 0;
    bool loggedOn_ = false;
    std::string logDay_;
    platform::LineFramer input_{kInputLimits};
    bool lastWasCR_ = false;   // the last block ended with a CR (its LF may open the next one)
    bool connected_ = false;   // a connection was accepted and has not ended
    bool greeted_ = false;     // its entry and welcome are out; its lines may be handled
    bool handling_ = false;    // lines are being handled (a nested arrival only adds to them)
    uint64_t connection_ = 0;  // raised whenever a connection begins or ends
    std::string peerIP_;
    std::string peerName_;
    std::unique_ptr<QTimer> tmrLoginFailure_;
    std::unique_ptr<QTimer> tmrMoreInput_;  // handles the lines left over by one turn in the next
    std::unique_ptr<platform::TcpSocketControl> sckServer_;
};

// Loads the remote-control window and starts it listening. When the port cannot be bound the
// error is shown in the host's error window and the server goes on without remote control
// (nullptr).
std::unique_ptr<frmRemoteAccess> LoadRemoteAccess(
    RemoteAccessHost& host, QWidget* parent = nullptr, int32_t port = frmRemoteAccess::kRemotePort,
    std::string folder = frmRemoteAccess::DefaultFolder());

}  // namespace corvane
