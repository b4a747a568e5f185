// The DLS text client: states, pending requests and their replies, time-out and keep-alive timers.
#include "dablink/DABClient.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "common/TraceLog.h"
#include "dablink/EventGuard.h"
#include "platform/vberr.h"

namespace corvane {

namespace {

// The event goes through as a callable, so each call site names just the handler and its
// arguments.
template <typename Call>
void Raise(DABClientEvents* events, Call&& call) {
    RaiseEvent("DABClient", events, std::forward<Call>(call));
}

// The wire cannot carry a CR inside a line; one would end the line and start another request.
std::string WithoutLineEnds(std::string_view text) {
    // The text keeps its length, as each line end turns into one space: "A", CR, "B" goes out as
    // "A B".
    std::string out(text);
    std::replace(out.begin(), out.end(), dls::kLineEnd, ' ');
    return out;
}

// The timer comes back stopped; a single-shot one fires once per start, the others repeat until
// stopped.
std::unique_ptr<QTimer> MakeTimer(int32_t milliseconds, bool singleShot) {
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(milliseconds);
    timer->setSingleShot(singleShot);
    return timer;
}

}  // namespace

// The timer initialisers read timeOut_, pollInterval_ and msgPollInterval_, and members initialise
// in declaration order, so those three have to be declared before the timers. No timer runs yet:
// connecting, an accepted version and an accepted text start them later.
DABClient::DABClient(DABClientEvents* events)
    : events_(events),
      sckClient_(std::make_unique<platform::TcpSocketControl>(
          static_cast<platform::TcpSocketEvents*>(this), 0)),
      tmrTimeOut_(MakeTimer(timeOut_ * 1000, true)),
      tmrKeepAlive_(MakeTimer(pollInterval_ * 1000, false)),
      tmrKeepMsgAlive_(MakeTimer(msgPollInterval_ * 1000, false)),
      tmrMoreInput_(MakeTimer(0, true)) {
    // Each timer is also the context object of its own connection, so the lambda that captures
    // this goes away together with the timer.
    QObject::connect(tmrTimeOut_.get(), &QTimer::timeout, tmrTimeOut_.get(),
                     [this] { tmrTimeOut_Timer(); });
    QObject::connect(tmrKeepAlive_.get(), &QTimer::timeout, tmrKeepAlive_.get(),
                     [this] { tmrKeepAlive_Timer(); });
    QObject::connect(tmrKeepMsgAlive_.get(), &QTimer::timeout, tmrKeepMsgAlive_.get(),
                     [this] { tmrKeepMsgAlive_Timer(); });
    QObject::connect(tmrMoreInput_.get(), &QTimer::timeout, tmrMoreInput_.get(),
                     [this] { HandleReceived(); });
}

DABClient::~DABClient() {
    // Cleared before the socket closes, so that nothing raised during the teardown can reach a
    // container that may itself be going away.
    events_ = nullptr;
    tmrTimeOut_->stop();
    tmrKeepAlive_->stop();
    tmrKeepMsgAlive_->stop();
    tmrMoreInput_->stop();
    sckClient_->Close();
}

// Asks the socket only while the client is not closed, so a host left over from an earlier
// connection is not reported.
std::string DABClient::ServerAddress() const {
    return state_ == DABClosed ? std::string() : sckClient_->RemoteHost();
}

std::string DABClient::ServerAddressIP() const {
    return state_ == DABClosed ? std::string() : sckClient_->RemoteHostIP();
}

// The port is a signed 16-bit value here, so ports above 32767 read as negative: 40000 comes back
// as -25536. Connect casts the other way, so passing -25536 reaches port 40000.
int16_t DABClient::ServerPort() const {
    return static_cast<int16_t>(sckClient_->RemotePort());
}

std::string DABClient::ServerVersion() const {
    return state_ == DABConnected ? serverVersion_ : std::string();
}

// Values outside 1 to 300 are pulled to the nearest end: 0 becomes 1 and 500 becomes 300. A wait
// already running keeps its old length, since StartTimeOut reads the new value at the next start.
void DABClient::setTimeOut(int16_t seconds) {
    timeOut_ = std::clamp<int16_t>(seconds, 1, 300);
    Raise(events_, [](DABClientEvents& e) { e.PropertyChanged("TimeOut"); });
}

void DABClient::setPollInterval(int16_t seconds) {
    pollInterval_ = std::clamp<int16_t>(seconds, 1, 60);
    // Unlike the time-out, this interval goes straight to the timer; if it is running, its current
    // period begins again with the new length.
    tmrKeepAlive_->setInterval(pollInterval_ * 1000);
    Raise(events_, [](DABClientEvents& e) { e.PropertyChanged("PollInterval"); });
}

void DABClient::setMsgPollInterval(int16_t seconds) {
    msgPollInterval_ = std::clamp<int16_t>(seconds, 1, 60);
    tmrKeepMsgAlive_->setInterval(msgPollInterval_ * 1000);
    Raise(events_, [](DABClientEvents& e) { e.PropertyChanged("MsgPollInterval"); });
}

void DABClient::WriteProperties(platform::PropertyBag& bag) const {
    bag.WriteProperty("TimeOut", timeOut_, int16_t{10});
    bag.WriteProperty("PollInterval", pollInterval_, int16_t{20});
    bag.WriteProperty("MsgPollInterval", msgPollInterval_, int16_t{15});
}

// Loading goes through the setters, so stored values are clamped, the timers follow and
// PropertyChanged is raised for each. The defaults must stay equal to those in WriteProperties, or
// a value left out as default would load as another one.
void DABClient::ReadProperties(const platform::PropertyBag& bag) {
    setTimeOut(bag.ReadInt16("TimeOut", 10));
    setPollInterval(bag.ReadInt16("PollInterval", 20));
    setMsgPollInterval(bag.ReadInt16("MsgPollInterval", 15));
}

bool DABClient::TimeOutRunning() const {
    return tmrTimeOut_->isActive();
}
bool DABClient::KeepAliveRunning() const {
    return tmrKeepAlive_->isActive();
}
bool DABClient::KeepMsgAliveRunning() const {
    return tmrKeepMsgAlive_->isActive();
}

bool DABClient::SocketOpen() const {
    return sckClient_->State() == platform::sckConnected;
}

// A failed send is logged and not passed on. The caller's pending flag stays set as if the line
// had gone out, and a later reply, time-out or close ends the request.
void DABClient::Send(const std::string& lines) {
    try {
        sckClient_->SendData(lines);
    } catch (const VBError& e) {
        TraceLog("DABClient: send failed: " + e.Description, 5);
    }
}

// One timer serves connecting, the version exchange and the login. Starting it again drops the
// time already elapsed, so the latest step gets the full wait.
void DABClient::StartTimeOut() {
    tmrTimeOut_->start(timeOut_ * 1000);
}

// Raises no event itself and leaves state_ and the pending flags to the caller. Unread input is
// dropped so that lines of the old connection cannot be taken for replies on the next. The new
// generation_ tells code further up the stack, which compares it after raising an event, that its
// connection is gone.
void DABClient::CloseSocket() {
    sckClient_->Close();
    receiveBuffer_.Clear();
    tmrMoreInput_->stop();
    ++generation_;
}

DABResult DABClient::Connect(const std::string& ipAddress, int16_t port) {
    if (port == 0 || state_ >= DABConnecting || ipAddress.empty()) {
        return DABRInvalidState;
    }
    if (state_ == DABClosing) {
        // Called from inside CloseConnection's yield: that close ends here, with its event.
        EndConnection();
        // EndConnection raises events, and a handler may have connected already; that newer
        // connection must not be cut off by this call.
        if (state_ != DABClosed) {
            return DABRInvalidState;
        }
    }
    CloseSocket();
    try {
        sckClient_->Connect(ipAddress, static_cast<uint16_t>(port));
    } catch (const VBError& e) {
        // A connect that throws still counts as started: the call returns DABRSuccess, and the
        // time-out later raises ConnectFailure.
        TraceLog("DABClient: connect to " + ipAddress + " failed: " + e.Description, 5);
    }
    StartTimeOut();
    state_ = DABConnecting;
    return DABRSuccess;
}

// Works in two ways. With a server version known, it compares locally and raises the result at
// once, sending nothing. Without one, it sends the version line and the reply decides; false means
// that the socket is not open.
bool DABClient::CheckVersion(const std::string& version) {
    if (!serverVersion_.empty()) {
        std::string reported = version;
        if (serverVersion_ != version) {
            Raise(events_, [&](DABClientEvents& e) { e.VersionFailure(reported); });
        } else {
            Raise(events_, [&](DABClientEvents& e) { e.VersionSuccess(reported); });
        }
        return true;
    }
    if (!SocketOpen()) {
        return false;
    }
    versionPending_ = true;
    Send(dls::Line(std::string(dls::kVersion) + " " + WithoutLineEnds(version)));
    StartTimeOut();
    return true;
}

void DABClient::ServiceLogin(const std::string& ServiceName, const std::string& servicePassword) {
    if (!SocketOpen()) {
        return;
    }
    loginPending_ = true;
    StartTimeOut();
    state_ = DABLoggingOn;
    // Both lines go out in one send under a single pending flag, so the first OK or FAIL that
    // follows settles the login.
    Send(dls::Line(std::string(dls::kService) + " " + WithoutLineEnds(ServiceName)) +
         dls::Line(std::string(dls::kPassword) + " " + WithoutLineEnds(servicePassword)));
}

void DABClient::SetDLS(const std::string& msg) {
    if (!SocketOpen()) {
        return;
    }
    setPending_ = true;
    // Kept as given for the re-sends of tmrKeepMsgAlive_Timer, which come back through here and
    // have their line ends replaced again.
    lastText_ = msg;
    Send(dls::Line(std::string(dls::kSetDls) + " " + WithoutLineEnds(msg)));
}

void DABClient::ClearDLS() {
    if (!SocketOpen()) {
        return;
    }
    clearPending_ = true;
    Send(dls::Line(dls::kClearDls));
}

// The closing line is sent first, then the event loop gets one turn, in which the server may close
// or a handler may call Connect. Either way generation_ moves on and the connection is not ended
// twice.
DABResult DABClient::CloseConnection() {
    if (state_ < DABConnected) {
        return DABRInvalidState;
    }
    tmrKeepAlive_->stop();
    // Set before the yield, so that a second CloseConnection is refused and Connect can tell that
    // a close is under way.
    state_ = DABClosing;
    const uint64_t generation = generation_;
    if (SocketOpen()) {
        Send(dls::Line(dls::kCloseDls));
    }
    QCoreApplication::processEvents();
    if (generation != generation_) {
        return DABRSuccess;  // the server closed meanwhile, which raised Closed
    }
    EndConnection();
    return DABRSuccess;
}

void DABClient::EndRequests() {
    // Every timer stops and every waiting request ends with its failure event; the flags are
    // cleared first, so that a handler that connects again starts clean.
    tmrTimeOut_->stop();
    tmrKeepAlive_->stop();
    tmrKeepMsgAlive_->stop();
    const bool login = std::exchange(loginPending_, false);
    const bool clear = std::exchange(clearPending_, false);
    const bool set = std::exchange(setPending_, false);
    const bool version = std::exchange(versionPending_, false);
    resendPending_ = false;
    // Taken before the handlers run because VersionFailure below still needs it. Left empty, it
    // makes the next greeting send the version line instead of comparing locally.
    std::string reported = std::exchange(serverVersion_, std::string());
    if (login) {
        Raise(events_, [](DABClientEvents& e) { e.LoginFailure(); });
    }
    if (clear) {
        Raise(events_, [](DABClientEvents& e) { e.ClearDLSFailure(); });
    }
    if (set) {
        Raise(events_, [](DABClientEvents& e) { e.SetDLSFailure(); });
    }
    if (version) {
        Raise(events_, [&](DABClientEvents& e) { e.VersionFailure(reported); });
    }
}

// The state is already DABClosed when the failure events go out, so a handler may connect again
// from inside one. Closed comes last.
void DABClient::EndConnection() {
    CloseSocket();
    state_ = DABClosed;
    EndRequests();
    Raise(events_, [](DABClientEvents& e) { e.Closed(); });
}

// Sent as soon as the socket opens. The time-out started by the other Connect keeps running until
// the server's greeting arrives.
void DABClient::Connect(platform::TcpSocketControl& /*sck*/) {
    Send(dls::Line(dls::kClientHello));
}

void DABClient::DataArrival(platform::TcpSocketControl& sck, int32_t /*bytesTotal*/) {
    receiveBuffer_.Append(sck.GetData());
    if (receiveBuffer_.Overflowed()) {
        TraceLog(
            "DABClient: the server sent a line longer than the limit or more than can wait; "
            "disconnected",
            5);
        EndConnection();
        return;
    }
    HandleReceived();
}

// Handles the lines the buffer gives out in one turn. A line's handler may close or reconnect, and
// the buffer then no longer belongs to this connection, hence the generation check after each
// line.
void DABClient::HandleReceived() {
    const uint64_t generation = generation_;
    receiveBuffer_.BeginTurn();
    std::string line;
    while (receiveBuffer_.Next(line)) {
        HandleLine(line);
        if (generation != generation_) {
            return;
        }
    }
    if (receiveBuffer_.HasLine()) {
        tmrMoreInput_->start();  // the rest waits for the next turn of the event loop
    }
}

void DABClient::Close(platform::TcpSocketControl& /*sck*/) {
    EndConnection();
}

void DABClient::Error(platform::TcpSocketControl& /*sck*/, int32_t number,
                      const std::string& description) {
    TraceLog("DABClient: socket error " + std::to_string(number) + " " + description, 5);
    EndConnection();
}

void DABClient::HandleLine(const std::string& line) {
    if (line == dls::kServerHello) {
        // Only the greeting of a new connection starts the version exchange.
        if (state_ == DABConnecting) {
            tmrTimeOut_->stop();
            CheckVersion(std::string(dls::kProtocolVersion));
            // Set after CheckVersion, which would otherwise find a known version, raise
            // VersionSuccess by itself and send nothing.
            serverVersion_ = dls::kProtocolVersion;
        }
    } else if (line == dls::kOk) {
        HandleOk();
    } else if (line == dls::kFail) {
        HandleFail();
    }
}

DABClient::Waiting DABClient::WaitingNow() const {
    return {versionPending_, loginPending_, setPending_, clearPending_};
}

bool DABClient::AnswerVersion(bool ok) {
    tmrTimeOut_->stop();
    versionPending_ = false;
    // Copied because a handler that closes the connection clears serverVersion_ while the event is
    // still being raised.
    std::string reported = serverVersion_;
    const uint64_t generation = generation_;
    Raise(events_, [&](DABClientEvents& e) {
        ok ? e.VersionSuccess(reported) : e.VersionFailure(reported);
    });
    return generation == generation_;
}

// One OK settles each kind of request that was waiting, in the order version, login, set, clear.
// If the Connected handler calls ServiceLogin, loginPending_ is set but waiting.login is still
// false, so this OK does not log it in. The live flag is tested too, as a handler may have ended a
// request meanwhile.
void DABClient::HandleOk() {
    // A reply answers the requests that waited when it came, not those its handlers make.
    const Waiting waiting = WaitingNow();
    const uint64_t generation = generation_;
    if (waiting.version && versionPending_) {
        if (!AnswerVersion(true)) {
            return;
        }
        state_ = DABConnected;
        Raise(events_, [](DABClientEvents& e) { e.Connected(); });
        if (generation != generation_) {
            return;
        }
        if (!tmrKeepAlive_->isActive()) {
            tmrKeepAlive_->start();
        }
    }
    if (waiting.login && loginPending_) {
        loginPending_ = false;
        state_ = DABLoggedOn;
        Raise(events_, [](DABClientEvents& e) { e.LoginSuccess(); });
        if (generation != generation_) {
            return;
        }
    }
    if (waiting.set && setPending_) {
        if (!AnswerSet(true)) {
            return;
        }
        // The first accepted text starts the periodic re-sending, which goes on until a clear
        // succeeds or the connection ends.
        if (!tmrKeepMsgAlive_->isActive()) {
            tmrKeepMsgAlive_->start();
        }
    }
    if (waiting.clear && clearPending_) {
        clearPending_ = false;
        tmrKeepMsgAlive_->stop();
        Raise(events_, [](DABClientEvents& e) { e.ClearDLSSuccess(); });
    }
}

// Returns false when a handler closed or replaced the connection, and the caller must then stop
// touching the state.
bool DABClient::AnswerSet(bool ok) {
    setPending_ = false;
    if (std::exchange(resendPending_, false)) {
        return true;  // the reply to a re-send is silent
    }
    const uint64_t generation = generation_;
    Raise(events_, [ok](DABClientEvents& e) { ok ? e.SetDLSSuccess() : e.SetDLSFailure(); });
    return generation == generation_;
}

void DABClient::HandleFail() {
    const Waiting waiting = WaitingNow();
    const uint64_t generation = generation_;
    if (waiting.version && versionPending_) {
        if (!AnswerVersion(false)) {
            return;
        }
        // The client ends a refused connection itself: no Closed event.
        CloseSocket();
        state_ = DABClosed;
        // The version flag is already down, so VersionFailure is not raised twice; other requests
        // still waiting get their failure events here.
        EndRequests();
        return;
    }
    if (waiting.login && loginPending_) {
        tmrTimeOut_->stop();
        loginPending_ = false;
        // A refused login costs only the login: the connection stays up and another attempt can
        // follow.
        state_ = DABConnected;
        Raise(events_, [](DABClientEvents& e) { e.LoginFailure(); });
        if (generation != generation_) {
            return;
        }
    }
    if (waiting.set && setPending_ && !AnswerSet(false)) {
        return;
    }
    if (waiting.clear && clearPending_) {
        clearPending_ = false;
        Raise(events_, [](DABClientEvents& e) { e.ClearDLSFailure(); });
    }
}

void DABClient::tmrTimeOut_Timer() {
    tmrTimeOut_->stop();
    // Covers both the wait for the greeting and the wait for the version reply. In the second case
    // EndRequests raises VersionFailure before ConnectFailure follows; Closed is not raised.
    if (state_ == DABConnecting || versionPending_) {
        CloseSocket();
        state_ = DABClosed;
        EndRequests();
        Raise(events_, [](DABClientEvents& e) { e.ConnectFailure(); });
        return;
    }
    if (loginPending_) {
        // With the flag down, a reply that comes after the time-out no longer counts as an answer
        // to this login.
        loginPending_ = false;
        if (state_ == DABLoggingOn) {
            state_ = DABConnected;
        }
        Raise(events_, [](DABClientEvents& e) { e.LoginFailure(); });
    }
}

void DABClient::tmrKeepAlive_Timer() {
    // A tick that falls while a request waits is skipped, not postponed; the next chance comes one
    // poll interval later.
    if (versionPending_ || loginPending_ || setPending_ || clearPending_ || !SocketOpen()) {
        return;
    }
    Send(dls::Line(dls::kClientHello));
}

void DABClient::tmrKeepMsgAlive_Timer() {
    // Checked before the flag is set, because SetDLS returns without sending when the socket is
    // closed, and a flag left behind would silence the answer to the container's next SetDLS.
    if (!SocketOpen()) {
        return;
    }
    resendPending_ = true;
    SetDLS(lastText_);
}

}  // namespace corvane
