// The DLS text server: service table, connections, line handling, hold time.
#include "dablink/DABServer.h"

#include <QTimer>
#include <algorithm>
#include <utility>

#include "common/TraceLog.h"
#include "dablink/EventGuard.h"
#include "platform/linetext.h"
#include "platform/vberr.h"

namespace corvane {

namespace {

// Serves DLS text sources over TCP: bytes arriving on a connection pass from DataArrival through
// its line buffer to HandleLine, which answers the peer and updates the service table. A log-on is
// recorded twice, as the connection's slot number and as the service's ConnectionIndex, and both
// must be undone together. Event handlers may run the event loop, so a connection can close or be
// reused during a Raise; code that goes on using it compares the generation first. Timers delay
// refused log-ons, continue leftover lines and bring back default texts.
const std::string kDataArrivalPrefix = "Data Arrival: ";

template <typename Call>
void Raise(DABServerEvents* events, Call&& call) {
    RaiseEvent("DABServer", events, std::forward<Call>(call));
}

}  // namespace

// One client place, reused after its peer leaves. The server holds these behind unique_ptr, so a
// reference to one stays valid when AddConnection grows the vector during an event.
struct DABServer::Connection {
    std::unique_ptr<platform::TcpSocketControl> sck;
    std::unique_ptr<QTimer> tmrResetMsg;
    std::unique_ptr<QTimer> tmrFailLogin;  // sends the delayed FAIL of a refused log-on
    std::unique_ptr<QTimer> tmrMoreInput;  // handles the lines left over by one turn in the next
    int16_t service = -1;                  // slot logged on to, or -1
    std::string pendingService;            // the last SERVICE name, kept until its PASSWORD
    platform::LineFramer buffer{dls::kLineLimits};
    uint64_t generation = 0;  // raised at every open and close of the connection
    bool handling = false;    // its lines are being handled; a nested arrival only appends
    bool discarding = false;  // the connection is ending: further data is dropped
};

// The table starts with one free slot, so front() is valid before a service is added. Socket index
// 0 marks the listener; client sockets count from 1.
DABServer::DABServer(DABServerEvents* events)
    : events_(events),
      services_(1),
      clock_(&platform::SystemSteadyClock()),
      listener_(std::make_unique<platform::TcpSocketControl>(
          static_cast<platform::TcpSocketEvents*>(this), 0)) {}

DABServer::~DABServer() {
    events_ = nullptr;
    EndListen();
    TerminateConnections();
}

void DABServer::setListenPort(int16_t port) {
    listenPort_ = port;
    Raise(events_, [](DABServerEvents& e) { e.PropertyChanged("ListenPort"); });
}

void DABServer::setMsgTimeOut(int32_t seconds) {
    msgTimeOut_ = std::max(0, seconds);
    Raise(events_, [](DABServerEvents& e) { e.PropertyChanged("MsgTimeOut"); });
}

int16_t DABServer::ServiceCount() const {
    if (services_.front().Name.empty()) {
        return 0;
    }
    return static_cast<int16_t>(services_.size());
}

std::string DABServer::ServiceName(int16_t Index) const {
    // An index below 1 is replaced before the cast, since a negative number would turn into a huge
    // size_t and clamp to the last slot: -3 gives slot 1, and 9 in a table of 2 gives slot 2.
    const auto slot =
        std::clamp<size_t>(Index < 1 ? 1 : static_cast<size_t>(Index), 1, services_.size());
    return services_[slot - 1].Name;
}

// Returns the 1-based slot of an exact, case-sensitive match, or -1, so callers subtract 1 before
// indexing services_.
int16_t DABServer::FindService(const std::string& name) const {
    if (name.empty()) {
        return -1;  // free slots are never matched
    }
    for (size_t i = 0; i < services_.size(); ++i) {
        if (services_[i].Name == name) {
            return static_cast<int16_t>(i + 1);
        }
    }
    return -1;
}

bool DABServer::AddService(const std::string& ServiceName, const std::string& servicePassword,
                           const std::string& defaultMessage) {
    if (ServiceName.empty() || FindService(ServiceName) > 0) {
        return false;
    }
    auto slot = std::find_if(services_.begin(), services_.end(),
                             [](const DABService& s) { return s.Name.empty(); });
    if (slot == services_.end()) {
        slot = services_.insert(services_.end(), DABService{});
    }
    *slot = DABService{ServiceName, servicePassword, -1, defaultMessage, defaultMessage, 0};
    // The event gets the caller's strings instead of the slot's, because a handler that adds a
    // service can reallocate services_ and leave the iterator dangling.
    Raise(events_, [&](DABServerEvents& e) { e.ClearDLS(ServiceName, defaultMessage); });
    return true;
}

// Frees the slot instead of erasing it, because connections hold slot numbers and erasing would
// shift the later ones. A client logged on to it stays connected, but its SET_DLS is answered FAIL
// until it logs on again.
bool DABServer::RemoveService(const std::string& ServiceName) {
    const int16_t slot = FindService(ServiceName);
    if (slot < 0) {
        return false;
    }
    for (auto& c : connections_) {
        if (c->service == slot) {
            c->service = -1;
            c->tmrResetMsg->stop();
        }
    }
    services_[slot - 1] = DABService{};
    return true;
}

bool DABServer::ChangeServicePassword(const std::string& ServiceName, const std::string& newPass,
                                      const std::string& confirmPass) {
    const int16_t slot = FindService(ServiceName);
    if (slot < 0) {
        return true;
    }
    if (confirmPass != newPass) {
        return false;
    }
    services_[slot - 1].Password = newPass;
    return true;
}

void DABServer::Listen() {
    // The signed property holds ports above 32767 as negative numbers: -5536 becomes port 60000.
    listener_->setLocalPort(static_cast<uint16_t>(listenPort_));
    listener_->Listen();
}

void DABServer::EndListen() {
    listener_->Close();
}

void DABServer::TerminateConnections() {
    for (size_t i = 0; i < connections_.size(); ++i) {
        Connection& c = *connections_[i];
        // CloseConnection forgets the connection's slot number but not the table's
        // ConnectionIndex; without this step the service would look taken and refuse later
        // log-ons. Current texts stay as they are, unlike in EndConnection.
        if (c.service > 0) {
            services_[c.service - 1].ConnectionIndex = -1;
        }
        CloseConnection(static_cast<int16_t>(i + 1));
    }
}

int32_t DABServer::BoundPort() const {
    return listener_->State() == platform::sckListening ? listener_->LocalPort() : 0;
}

int16_t DABServer::ConnectionCount() const {
    return static_cast<int16_t>(
        std::count_if(connections_.begin(), connections_.end(),
                      [](auto& c) { return c->sck->State() != platform::sckClosed; }));
}

void DABServer::WriteProperties(platform::PropertyBag& bag) const {
    bag.WriteProperty("ListenPort", listenPort_, dls::kDefaultPort);
    bag.WriteProperty("MsgTimeOut", msgTimeOut_, int32_t{15});
}

void DABServer::ReadProperties(const platform::PropertyBag& bag) {
    listenPort_ = bag.ReadInt16("ListenPort", dls::kDefaultPort);
    msgTimeOut_ = bag.ReadInt32("MsgTimeOut", 15);
}

void DABServer::SetSteadyClock(const platform::SteadyClock* clock) {
    clock_ = clock != nullptr ? clock : &platform::SystemSteadyClock();
}

int64_t DABServer::Now() const {
    return clock_->Milliseconds();
}

// Appends a connection numbered by its position plus 1. The timers' lambdas capture that number,
// so an entry must keep its place in connections_.
DABServer::Connection* DABServer::AddConnection() {
    const auto index = static_cast<int16_t>(connections_.size() + 1);
    auto c = std::make_unique<Connection>();
    c->sck = std::make_unique<platform::TcpSocketControl>(
        static_cast<platform::TcpSocketEvents*>(this), index);
    c->tmrResetMsg = std::make_unique<QTimer>();
    c->tmrResetMsg->setInterval(kResetInterval);
    QObject::connect(c->tmrResetMsg.get(), &QTimer::timeout, c->tmrResetMsg.get(),
                     [this, index] { tmrResetMsg_Timer(index); });
    c->tmrFailLogin = std::make_unique<QTimer>();
    c->tmrFailLogin->setSingleShot(true);
    c->tmrFailLogin->setInterval(kLoginFailureDelay);
    // Ends a refused log-on one second after FailLogin: the FAIL goes out, then CloseConnection
    // frees the entry and clears discarding.
    QObject::connect(c->tmrFailLogin.get(), &QTimer::timeout, c->tmrFailLogin.get(), [this, index] {
        Reply(index, dls::kFail);
        CloseConnection(index);
    });
    c->tmrMoreInput = std::make_unique<QTimer>();
    c->tmrMoreInput->setSingleShot(true);
    c->tmrMoreInput->setInterval(0);
    QObject::connect(c->tmrMoreInput.get(), &QTimer::timeout, c->tmrMoreInput.get(),
                     [this, index] { HandleReceived(index); });
    connections_.push_back(std::move(c));
    return connections_.back().get();
}

void DABServer::ConnectionRequest(platform::TcpSocketControl& sck, int64_t requestID) {
    if (sck.Index() != 0) {
        return;
    }
    Connection* free = nullptr;
    for (auto& c : connections_) {
        if (c->sck->State() == platform::sckClosed) {
            free = c.get();
            break;
        }
    }
    if (free == nullptr && connections_.size() < kMaxConnections) {
        free = AddConnection();
    }
    if (free == nullptr) {
        return;  // refused: the stand-in closes the request
    }
    try {
        free->sck->Accept(requestID);
        // Marks a new session, so that code still inside an event of the entry's earlier session
        // finds it gone.
        ++free->generation;
    } catch (const VBError& e) {
        TraceLog("DABServer: accept failed: " + e.Description, 5);
    }
}

// The socket state alone is not enough, as the entry may have closed and accepted another peer
// meanwhile. With generation 4 noted, a close makes it 5 and an accept 6, so the old code stops
// although the socket is open.
bool DABServer::StillOpen(int16_t index, uint64_t generation) const {
    const Connection& c = *connections_[index - 1];
    return c.generation == generation && c.sck->State() != platform::sckClosed;
}

// The pointer leads into a vector that AddService can reallocate, so callers copy what they need
// before raising an event and do not use it afterwards.
DABService* DABServer::ServiceOf(int16_t index) {
    const int16_t slot = connections_[index - 1]->service;
    return slot > 0 ? &services_[slot - 1] : nullptr;
}

void DABServer::DataArrival(platform::TcpSocketControl& sck, int32_t /*bytesTotal*/) {
    const int16_t index = static_cast<int16_t>(sck.Index());
    if (index < 1) {
        return;
    }
    Connection& c = *connections_[index - 1];
    const std::string data = sck.GetData();
    const uint64_t generation = c.generation;
    // A PASSWORD line may be split between blocks, so the mask needs the unfinished line held so
    // far, taken before Append adds the new data.
    const std::string shown = kDataArrivalPrefix + dls::MaskPasswords(c.buffer.Unfinished(), data);
    Raise(events_, [&](DABServerEvents& e) { e.DataArrival(shown); });
    // The handler may have let the connection close. While a delayed FAIL is pending, data is
    // still shown to the host but its lines are dropped.
    if (!StillOpen(index, generation) || c.discarding) {
        return;
    }
    c.buffer.Append(data);
    if (c.buffer.Overflowed()) {
        TraceLog("DABServer: connection " + std::to_string(index) +
                     " sent a line longer than the limit or more than can wait, and is "
                     "disconnected",
                 5);
        EndConnection(index);
        return;
    }
    HandleReceived(index);
}

void DABServer::HandleReceived(int16_t index) {
    Connection& c = *connections_[index - 1];
    if (c.handling) {
        return;  // the running loop below takes the new lines in order
    }
    const uint64_t generation = c.generation;
    c.handling = true;
    c.buffer.BeginTurn();
    std::string line;
    while (!c.discarding && c.buffer.Next(line)) {
        HandleLine(index, line);
        // Returns without clearing handling: CloseConnection has done so, and the entry may
        // already serve another peer whose own loop has set it.
        if (!StillOpen(index, generation)) {
            return;
        }
    }
    c.handling = false;
    if (!c.discarding && c.buffer.HasLine()) {
        c.tmrMoreInput->start();  // the rest waits for the next turn of the event loop
    }
}

void DABServer::HandleLine(int16_t index, const std::string& line) {
    const dls::Request request = dls::ParseRequest(line);
    switch (request.kind) {
        case dls::Request::ClientHello:
            Reply(index, dls::kServerHello);
            break;
        case dls::Request::Version:
            Reply(index, request.argument == dls::kProtocolVersion ? dls::kOk : dls::kFail);
            break;
        case dls::Request::Service:
            // SERVICE gets no answer of its own; the reply to the following PASSWORD covers both.
            connections_[index - 1]->pendingService = request.argument;
            break;
        case dls::Request::Password:
            HandlePassword(index, request.argument);
            break;
        case dls::Request::SetDls:
            HandleSetDls(index, request.argument);
            break;
        case dls::Request::ClearDls:
            HandleClearDls(index);
            break;
        case dls::Request::Unknown:
            Reply(index, dls::kFail);
            break;
        case dls::Request::CloseDls:
            HandleCloseDls(index);
            break;
    }
}

void DABServer::Reply(int16_t index, std::string_view text) {
    try {
        connections_[index - 1]->sck->SendData(dls::Line(text));
    } catch (const VBError&) {
        // The peer is gone; its close event ends the connection.
    }
}

void DABServer::LogOff(int16_t index) {
    Connection& c = *connections_[index - 1];
    if (c.service > 0) {
        services_[c.service - 1].ConnectionIndex = -1;
    }
    c.service = -1;
    c.tmrResetMsg->stop();
}

void DABServer::HandlePassword(int16_t index, const std::string& password) {
    Connection& c = *connections_[index - 1];
    const uint64_t generation = c.generation;
    // A new log-on gives up the held service before the password is checked, so even a refused
    // attempt ends the old log-on. Freeing it first also lets a client log on again to the same
    // service.
    if (const DABService* held = ServiceOf(index)) {
        const std::string name = held->Name;
        LogOff(index);
        Raise(events_, [&](DABServerEvents& e) { e.ClientTerminate(name); });
        if (!StillOpen(index, generation)) {
            return;
        }
    }
    // One attempt uses up the name: a further PASSWORD without a new SERVICE has an empty name,
    // which FindService does not match, and is refused.
    const std::string name = std::move(c.pendingService);
    c.pendingService.clear();
    const int16_t slot = FindService(name);
    // A service takes one client at a time, so the right password is still refused while
    // ConnectionIndex names a connection.
    const bool success = slot > 0 && services_[slot - 1].Password == password &&
                         services_[slot - 1].ConnectionIndex == -1;
    std::string sourceIP = c.sck->RemoteHostIP();
    std::string sourceName = c.sck->RemoteHost();
    if (success) {
        c.service = slot;
        services_[slot - 1].ConnectionIndex = index;
        Reply(index, dls::kOk);
        const std::string serviceName = services_[slot - 1].Name;
        Raise(events_,
              [&](DABServerEvents& e) { e.ClientLogin(serviceName, true, sourceIP, sourceName); });
        return;
    }
    // Started before the event, so that lines arriving while the handler runs the event loop are
    // already dropped.
    FailLogin(index);
    const std::string given = ReplaceControlChars(name);
    Raise(events_, [&](DABServerEvents& e) { e.ClientLogin(given, false, sourceIP, sourceName); });
}

void DABServer::FailLogin(int16_t index) {
    // A refused log-on is answered late, so that passwords cannot be tried at speed; the
    // connection takes no more lines meanwhile.
    Connection& c = *connections_[index - 1];
    c.discarding = true;
    c.buffer.Clear();
    c.tmrFailLogin->start();
}

void DABServer::HandleSetDls(int16_t index, const std::string& text) {
    DABService* service = ServiceOf(index);
    if (service == nullptr) {
        Reply(index, dls::kFail);
        return;
    }
    Reply(index, dls::kOk);
    // The text is kept as it came: DLS has control codes of its own (line and word breaks, the
    // end of a headline). The DLS text file and the access log clean their own copies.
    const bool changed = text != service->CurrentText;
    service->CurrentText = text;
    // Sending the same text again renews the hold time too, though it raises no event.
    service->LastSetTime = Now();
    connections_[index - 1]->tmrResetMsg->start();
    if (changed) {
        const std::string name = service->Name;
        Raise(events_, [&](DABServerEvents& e) { e.SetDLS(name, text); });
    }
}

void DABServer::HandleClearDls(int16_t index) {
    DABService* service = ServiceOf(index);
    if (service == nullptr) {
        Reply(index, dls::kFail);
        return;
    }
    Reply(index, dls::kOk);
    if (service->CurrentText != service->DefaultText) {
        service->CurrentText = service->DefaultText;
        const std::string name = service->Name;
        const std::string text = service->DefaultText;
        Raise(events_, [&](DABServerEvents& e) { e.ClearDLS(name, text); });
    }
}

// ClearDLS is raised here even when the text was already the default, whereas EndConnection raises
// it on a change.
void DABServer::HandleCloseDls(int16_t index) {
    Reply(index, dls::kOk);
    DABService* service = ServiceOf(index);
    if (service == nullptr) {
        CloseConnection(index);
        return;
    }
    service->CurrentText = service->DefaultText;
    const std::string name = service->Name;
    const std::string text = service->DefaultText;
    // LogOff must come first, as CloseConnection wipes the slot number LogOff needs. The events
    // come last, when the service and the entry are already free for others.
    LogOff(index);
    CloseConnection(index);
    Raise(events_, [&](DABServerEvents& e) { e.ClearDLS(name, text); });
    Raise(events_, [&](DABServerEvents& e) { e.ClientTerminate(name); });
}

void DABServer::EndConnection(int16_t index) {
    DABService* service = ServiceOf(index);
    if (service == nullptr) {
        CloseConnection(index);
        return;
    }
    const bool changed = service->CurrentText != service->DefaultText;
    service->CurrentText = service->DefaultText;
    const std::string name = service->Name;
    const std::string text = service->DefaultText;
    LogOff(index);
    CloseConnection(index);
    if (changed) {
        Raise(events_, [&](DABServerEvents& e) { e.ClearDLS(name, text); });
    }
    Raise(events_, [&](DABServerEvents& e) { e.ClientTerminate(name); });
}

// Resets the entry for reuse without events. The raised generation tells callers further up the
// stack that their connection is gone. A logged-on service must be released beforehand, since its
// ConnectionIndex is not touched here.
void DABServer::CloseConnection(int16_t index) {
    Connection& c = *connections_[index - 1];
    c.sck->Close();
    c.tmrResetMsg->stop();
    c.tmrFailLogin->stop();
    c.tmrMoreInput->stop();
    c.service = -1;
    c.pendingService.clear();
    c.buffer.Clear();
    c.handling = false;
    c.discarding = false;
    ++c.generation;
}

void DABServer::Close(platform::TcpSocketControl& sck) {
    if (sck.Index() == 0) {
        EndListen();
        return;
    }
    const auto index = static_cast<int16_t>(sck.Index());
    if (connections_[index - 1]->tmrFailLogin->isActive()) {
        // Hanging up must not cut a failed log-on's delay short: the connection's place stays
        // taken until its timer ends it.
        return;
    }
    EndConnection(index);
}

void DABServer::Error(platform::TcpSocketControl& sck, int32_t number,
                      const std::string& description) {
    TraceLog("DABServer: socket " + std::to_string(sck.Index()) + " error " +
                 std::to_string(number) + " " + description,
             5);
    // An error is handled like a hang-up; on socket 0 it stops the listener.
    Close(sck);
}

void DABServer::tmrResetMsg_Timer(int16_t Index) {
    if (Index < 1 || static_cast<size_t>(Index) > connections_.size() ||
        !connections_[Index - 1]->tmrResetMsg->isActive()) {
        return;
    }
    DABService* service = ServiceOf(Index);
    if (service == nullptr) {
        connections_[Index - 1]->tmrResetMsg->stop();
        return;
    }
    // The division drops the fraction, and the text goes back once the whole seconds exceed the
    // hold time: with 15, an age of 15999 ms counts as 15 and the text stays, while 16000 ms
    // counts as 16 and resets it.
    const int64_t wholeSeconds = (Now() - service->LastSetTime) / 1000;
    if (wholeSeconds <= msgTimeOut_) {
        return;
    }
    service->CurrentText = service->DefaultText;
    connections_[Index - 1]->tmrResetMsg->stop();
    const std::string name = service->Name;
    const std::string text = service->DefaultText;
    Raise(events_, [&](DABServerEvents& e) { e.ClearDLS(name, text); });
}

}  // namespace corvane
