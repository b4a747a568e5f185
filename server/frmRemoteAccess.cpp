// The remote control server and its access log window.
#include "server/frmRemoteAccess.h"

#include <QTimer>
#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>

#include "common/TraceLog.h"
#include "platform/folders.h"
#include "platform/linetext.h"
#include "platform/rounding.h"
#include "platform/vbstr.h"
#include "platform/vbval.h"
#include "server/StartupValues.h"
#include "settings/SystemPasswords.h"

namespace corvane {

namespace {

// Runs a line-based command session for one operator over a single TCP socket and records it in
// the access log. ConnectionRequest accepts a peer, HostResolved greets it, DataArrival adds its
// bytes to the input buffer, and HandleInput takes lines out and passes them to HandleLine, whose
// replies leave through OutLine. Lines are held back until the greeting is out and while the delay
// after a failed log-in runs. The connection counter lets a running loop notice that its
// connection has ended, and ConnectionLost resets the session before listening resumes. Load must
// run once before anyone can connect.
const char* const kNewLog = "-------------- New Log --------------------";
const char* const kLineEnd = "\r\n";
const char* const kPrompt = "> ";
const char* const kServiceName = "remote control server";

// The decimal text of a rounded stream number as the operator typed it.
std::string NumberText(double value, const std::string& typed) {
    // An infinite or undefined number has no decimal digits to show, so the typed text is echoed
    // instead, with its control characters replaced.
    if (!std::isfinite(value)) {
        return ReplaceControlChars(typed);
    }
    // The largest finite double has 309 digits before the point, so 400 characters hold it with
    // its sign and terminator.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", value + 0.0);  // + 0.0 turns -0 into 0
    return buf;
}

// The description of the error being handled, as one line.
std::string CurrentDescription() {
    return ReplaceControlChars(clsQVErr::Current().Description);
}

}  // namespace

std::string frmRemoteAccess::DefaultFolder() {
    return platform::JoinPath(ServerProgramFolder(), kRemoteAccessLogFolder);
}

frmRemoteAccess::frmRemoteAccess(RemoteAccessHost& host, std::string folder, QWidget* parent)
    : AccessLogWindow("frmRemoteAccess", "Remote Access Log", std::move(folder), parent),
      host_(host),
      tmrLoginFailure_(std::make_unique<QTimer>()),
      tmrMoreInput_(std::make_unique<QTimer>()),
      sckServer_(std::make_unique<platform::TcpSocketControl>(
          static_cast<platform::TcpSocketEvents*>(this))) {
    sckServer_->setLocalPort(kRemotePort);
    tmrLoginFailure_->setSingleShot(true);
    tmrLoginFailure_->setInterval(kLoginFailureDelay);
    QObject::connect(tmrLoginFailure_.get(), &QTimer::timeout, this, [this] { EndFailedLogin(); });
    tmrMoreInput_->setSingleShot(true);
    // An interval of 0 fires when control is back in the event loop, so other events get a turn
    // between two batches of lines.
    tmrMoreInput_->setInterval(0);
    QObject::connect(tmrMoreInput_.get(), &QTimer::timeout, this, [this] { HandleInput(); });
}

frmRemoteAccess::~frmRemoteAccess() {
    // The socket goes first, while the timers and the input buffer that its events use still
    // exist.
    sckServer_.reset();
}

void frmRemoteAccess::Load() {
    // Starts as true so that the day's first block also gets a heading. The lines A, B, an empty
    // one and C are shown as heading, A, B, the empty one, heading, C.
    bool afterEmpty = true;
    std::vector<std::string> lines;
    for (const std::string& line : ReadDayFile(AccessLogDayName(platform::Now().day))) {
        if (!line.empty() && afterEmpty) {
            lines.emplace_back(kNewLog);
        }
        lines.push_back(line);
        afterEmpty = line.empty();
    }
    AddLines(lines);
    // A failure here is passed to the caller, unlike in StartListening, so that LoadRemoteAccess
    // can give up the window.
    sckServer_->Listen();
}

int32_t frmRemoteAccess::LocalPort() const {
    return sckServer_->LocalPort();
}

void frmRemoteAccess::setLocalPort(int32_t port) {
    sckServer_->setLocalPort(port);
}

int32_t frmRemoteAccess::SocketState() const {
    return sckServer_->State();
}

void frmRemoteAccess::OutLine(const std::string& text, bool prompt) {
    if (sckServer_->State() != platform::sckConnected) {
        return;
    }
    std::string out = text + kLineEnd;
    if (prompt) {
        out += kPrompt;
    }
    try {
        // The text and the prompt go out in a single send.
        sckServer_->SendData(out);
    } catch (const std::exception&) {
        // A reply to a peer that is going away is dropped.
    }
}

// ---- Connections ----

void frmRemoteAccess::ConnectionRequest(platform::TcpSocketControl& sck, int64_t requestID) {
    // The control that listens also carries the connection, so it must stop listening before it
    // can accept. This is what limits the server to one operator at a time.
    sck.Close();
    try {
        sck.Accept(requestID);
    } catch (const std::exception&) {
        StartListening();
        return;
    }
    ++connection_;
    connected_ = true;
    greeted_ = false;
    loggedOn_ = false;
    input_.Clear();
    tmrMoreInput_->stop();
    // A CR left over from the previous peer would otherwise swallow a LF that opens this peer's
    // first block.
    lastWasCR_ = false;
    tmrLoginFailure_->stop();
    peerIP_ = sck.RemoteHostIP();
    peerName_.clear();
    // Fixed for the whole connection: entries written after midnight still go to the file of the
    // day on which it began.
    logDay_ = AccessLogDayName(platform::Now().day);
    WriteAccessLog(kNewLog, true);
    // The entry names the peer, whose name comes from a look-up that must not hold up the
    // server: the entry and the welcome wait for it (HostResolved, limited in time).
}

void frmRemoteAccess::HostResolved(platform::TcpSocketControl& sck) {
    // A look-up that ends after the peer has gone, or a second report for the same peer, must not
    // greet again.
    if (!connected_ || greeted_) {
        return;
    }
    peerName_ = sck.RemoteHost();
    Greet();
    // Lines that arrived during the look-up are already in the buffer, and no further arrival may
    // come to trigger them.
    HandleInput();
}

void frmRemoteAccess::Greet() {
    greeted_ = true;
    WriteAccessLog("Connection accepted from " + PeerText());
    ShowWelcome();
}

void frmRemoteAccess::DataArrival(platform::TcpSocketControl& sck, int32_t /*bytesTotal*/) {
    if (!connected_) {
        return;
    }
    AddInput(sck.GetData());
    // Tested before any line is handled, so complete commands in the same block are not carried
    // out either.
    if (input_.Overflowed()) {
        TraceLog(
            "Remote access: the operator sent a line longer than the limit or more than can "
            "wait, and is disconnected",
            5);
        ConnectionLost();
        return;
    }
    HandleInput();
}

void frmRemoteAccess::Close(platform::TcpSocketControl& /*sck*/) {
    ConnectionLost();
}

void frmRemoteAccess::Error(platform::TcpSocketControl& /*sck*/, int32_t number,
                            const std::string& description) {
    TraceLog("Remote access socket error " + Str(number) + ": " + description, 5);
    // With an operator connected, the loss is logged and the session reset; otherwise the socket
    // is merely closed and made to listen again.
    if (connected_) {
        ConnectionLost();
        return;
    }
    sckServer_->Close();
    StartListening();
}

void frmRemoteAccess::ConnectionLost() {
    // Makes repeated calls harmless, for instance a close event that follows QUIT.
    if (!connected_) {
        return;
    }
    // A peer that leaves before its name is known has no acceptance entry yet. It is written now,
    // with an empty name before the address, so that the loss has its counterpart in the log.
    if (!greeted_) {
        WriteAccessLog("Connection accepted from " + PeerText());
    }
    WriteAccessLog("Connection lost from " + PeerText());
    // QUIT arrives here from inside HandleInput's loop; the changed number makes that loop stop.
    ++connection_;
    connected_ = false;
    greeted_ = false;
    loggedOn_ = false;
    input_.Clear();
    tmrMoreInput_->stop();
    sckServer_->Close();
    // Hanging up must not cut a failed log-in's delay short: the next connection waits for it.
    if (!tmrLoginFailure_->isActive()) {
        StartListening();
    }
}

void frmRemoteAccess::StartListening() {
    // Called from socket and timer events, where nobody could catch the exception, so the failure
    // is shown in the host's error window instead.
    try {
        sckServer_->Listen();
    } catch (const std::exception&) {
        clsQVErr err = clsQVErr::Current();
        err.Description =
            platform::ListenFailureText(kServiceName, sckServer_->LocalPort(), err.Description);
        host_.DisplayError(err);
    }
}

std::string frmRemoteAccess::PeerText() const {
    return peerName_ + " (" + peerIP_ + ")";
}

// ---- Received lines ----

void frmRemoteAccess::AddInput(const std::string& data) {
    // CR LF, a lone CR and a lone LF each end a line, also when a CR LF is split between blocks.
    std::string lines;
    lines.reserve(data.size());
    size_t i = 0;
    // With the blocks "HELP" CR and LF "STOP" CR LF, the first sets the flag, the LF opening the
    // second is skipped here, and the final LF is dropped in the loop. The result is two lines,
    // with no empty one between them.
    if (lastWasCR_ && !data.empty() && data[0] == '\n') {
        i = 1;
    }
    for (; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '\n' && i > 0 && data[i - 1] == '\r') {
            continue;
        }
        // The buffer cuts lines at CR alone, so a lone LF is turned into one.
        lines.push_back(c == '\n' ? '\r' : c);
    }
    // An empty block leaves the flag as it was, and back() must not be called on an empty string.
    if (!data.empty()) {
        lastWasCR_ = data.back() == '\r';
    }
    input_.Append(lines);
}

void frmRemoteAccess::HandleInput() {
    // A nested call returns at once: the outer loop picks up the new lines, so commands run one
    // after another and in order.
    if (handling_ || !greeted_) {
        return;
    }
    handling_ = true;
    // A command may end this connection, and another may begin before it returns. Comparing with
    // this number keeps the loop from taking the newcomer's lines.
    const uint64_t connection = connection_;
    input_.BeginTurn();
    std::string line;
    // A command may yield to the event loop (a log's start); lines that come meanwhile join the
    // buffer and are handled here in turn.
    while (connection == connection_ && !tmrLoginFailure_->isActive() && input_.Next(line)) {
        HandleLine(line);
    }
    handling_ = false;
    // What this turn left, or what a connection that began meanwhile sent, waits for the next.
    if (input_.HasLine() && !tmrLoginFailure_->isActive()) {
        // Not started during a log-in delay, since EndFailedLogin calls HandleInput itself.
        tmrMoreInput_->start();
    }
}

void frmRemoteAccess::HandleLine(const std::string& line) {
    // Upper case serves for matching only; arguments are cut from the line as typed, so "login
    // Abc" passes on "Abc". The order of the tests matters: LOGIN and HELP come before the log-in
    // check, and what follows it needs a logged-on operator.
    const std::string command = UCase(line);
    if (command.substr(0, 6) == "LOGIN ") {
        Login(line.substr(6));
    } else if (command == "HELP") {
        ShowHelp();
    } else if (!loggedOn_) {
        OutLine("Cannot comply - You must login", true);
    } else if (command.substr(0, 10) == "SETSTREAM ") {
        SetStream(line.substr(10));
    } else if (command == "STATUS" || command == "START" || command == "STOP" ||
               command == "NAME") {
        LogCommand(command);
    } else if (command == "QUIT") {
        ConnectionLost();
    } else if (command == "LOGOUT") {
        // Logging out keeps the connection and the current stream.
        loggedOn_ = false;
        ShowWelcome();
    } else {
        OutLine("Unkown Command", true);
    }
}

void frmRemoteAccess::Login(const std::string& password) {
    if (!PasswordMatches(password)) {
        // A wrong password also logs off an operator who was already logged on.
        loggedOn_ = false;
        WriteAccessLog("Login Request Failed");
        // No reply yet: EndFailedLogin sends it when the timer fires, and HandleInput takes no
        // lines until then.
        tmrLoginFailure_->start();
        return;
    }
    OutLine("Logged On", true);
    WriteAccessLog("Login Request Succeeded");
    loggedOn_ = true;
    // Selects the lowest-numbered enabled log: with log 1 disabled and log 2 enabled, stream 2. If
    // none is enabled, the earlier selection stays.
    const int16_t count = host_.GetLogCount();
    for (int16_t n = 1; n <= count; ++n) {
        const std::optional<RemoteLogState> log = host_.LogState(n);
        if (log && log->Enabled) {
            currentStream_ = n;
            break;
        }
    }
}

bool frmRemoteAccess::PasswordMatches(const std::string& password) {
    // While the applicable password is not set, nobody logs on.
    if (RemoteUseLock()) {
        return HasLockPassword() && CheckLockPassword(password);
    }
    return HasRemotePassword() && CheckRemotePassword(password);
}

void frmRemoteAccess::EndFailedLogin() {
    if (!connected_) {
        StartListening();  // the connection of the failed log-in ended meanwhile
        return;
    }
    OutLine("Bad Password", true);
    // The single-shot timer is no longer active in its own handler, so lines received during the
    // delay can run now.
    HandleInput();
}

void frmRemoteAccess::SetStream(const std::string& text) {
    const std::string typed = Trim(text);
    // Halves go to the even neighbour: 2.5 selects stream 2, 3.5 selects 4, and 0.5 becomes 0 and
    // is refused.
    const double number = RoundHalfEven(Val(typed));
    const std::string shown = NumberText(number, typed);
    const int16_t count = host_.GetLogCount();
    // Compared as a double before the cast, so a huge or undefined number is refused and never
    // converted to 16 bits. A disabled log may be selected; STATUS then answers "Disabled".
    if (number >= 1 && number <= count) {
        currentStream_ = static_cast<int16_t>(number);
        OutLine("Stream Set to " + shown, true);
        WriteAccessLog("Stream Set to " + shown);
    } else {
        OutLine("Could not set stream to " + shown, false);
        OutLine("Stream range is 1 - " + Str(count), true);
        WriteAccessLog("Stream Set failed");
    }
}

void frmRemoteAccess::LogCommand(const std::string& command) {
    const int16_t logNum = currentStream_;
    // The range is checked again for each command, because the selection is 0 at first and
    // outlives connections, while the number of logs may have changed.
    const std::optional<RemoteLogState> log =
        logNum >= 1 && logNum <= host_.GetLogCount() ? host_.LogState(logNum) : std::nullopt;
    if (!log) {
        OutLine("Cannot comply - No stream set", true);
        return;
    }
    if (command == "STATUS") {
        OutLine(!log->Enabled ? "Disabled" : log->Running ? "Recording" : "Stopped", true);
        WriteAccessLog("Status Check");
    } else if (command == "NAME") {
        OutLine(log->Enabled ? log->Name : "No name - Log Disabled", true);
        WriteAccessLog("Name request");
    } else {
        StartOrStop(logNum, *log, command == "START");
    }
}

void frmRemoteAccess::StartOrStop(int16_t logNum, const RemoteLogState& log, bool start) {
    const std::string refused = start ? "Cannot start - " : "Cannot stop - ";
    // Only a start is refused for a disabled log; a stop goes on to the running test.
    if (start && !log.Enabled) {
        OutLine(refused + "Log Disabled", true);  // a disabled log is started by nobody
        return;
    }
    // One comparison covers both refusals: starting a log that runs, and stopping one that does
    // not.
    if (log.Running == start) {
        OutLine(refused + (start ? "Already running" : "Not running"), true);
        return;
    }
    try {
        // The log's window reports the start or stop to the operator.
        if (start) {
            host_.StartLog(logNum);
        } else {
            host_.StopLog(logNum);
        }
        WriteAccessLog((start ? "Started stream " : "Stopped stream ") + Str(logNum));
    } catch (...) {
        // The operator gets the reason as a single line, so the error text cannot break up the
        // reply.
        OutLine(refused + CurrentDescription(), true);
    }
}

void frmRemoteAccess::ShowWelcome() {
    OutLine("Welcome to the Vantrel Corvane Server remote control system", false);
    OutLine("", false);
    OutLine("Type 'help' to view a list of the available commands.", true);
}

void frmRemoteAccess::ShowHelp() {
    OutLine("Login <password>", false);
    OutLine("Setstream x       - Sets the stream to control", false);
    OutLine("Status            - Returns the status of the current stream", false);
    OutLine("Start             - Starts the current stream", false);
    OutLine("Stop              - Stops the current stream", false);
    OutLine("Name              - Returns the name of the current stream", true);
}

void frmRemoteAccess::WriteAccessLog(const std::string& text, bool blankLine) {
    WriteEntry(logDay_, text, blankLine);
}

std::unique_ptr<frmRemoteAccess> LoadRemoteAccess(RemoteAccessHost& host, QWidget* parent,
                                                  int32_t port, std::string folder) {
    auto window = std::make_unique<frmRemoteAccess>(host, std::move(folder), parent);
    try {
        window->setLocalPort(port);
        window->Load();
    } catch (...) {
        clsQVErr err = clsQVErr::Current();
        err.Description = platform::ListenFailureText(kServiceName, port, err.Description);
        host.DisplayError(err);
        // Returning here destroys the window, and its destructor releases the socket.
        return nullptr;
    }
    return window;
}

}  // namespace corvane
