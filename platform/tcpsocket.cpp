// The TCP socket control on QTcpServer and QTcpSocket.
#include "platform/tcpsocket.h"

#include <unistd.h>

#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtGlobal>
#include <exception>
#include <functional>
#include <set>
#include <vector>

#include "platform/vberr.h"

namespace corvane::platform {

namespace {

// Turns Qt's socket signals into the control's numbered states and owner events. A listening
// control gets a raw descriptor, raises ConnectionRequest, and another, closed control takes the
// descriptor through Accept; Connect opens an outgoing connection instead. Both paths then share
// the same signal hooks for data, close and error. The set of waiting requests is shared by all
// controls, while each control guards its own callbacks with a generation number and a context
// object. Listen, Accept and Connect need the closed state, so a control that failed or lost its
// peer must be closed before it is used again.
const char* const kSource = "TcpSocketControl";

// Requests raised and not yet accepted, so that Accept takes only a real one (main thread only).
std::set<int64_t>& WaitingRequests() {
    // One set serves the whole process because the control that raises a request and the control
    // that accepts it are different objects.
    static std::set<int64_t> waiting;
    return waiting;
}

class Listener : public QTcpServer {
  public:
    // Must be set before listen() is called, since incomingConnection calls it without testing
    // whether it is empty.
    std::function<void(qintptr)> onIncoming;

  protected:
    // Replacing the base method means Qt makes no QTcpSocket and queues nothing: the descriptor
    // belongs to the callback, which has to close it or hand it on.
    void incomingConnection(qintptr descriptor) override { onIncoming(descriptor); }
};

int32_t ErrorNumberOf(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return sckerr::ConnectionRefused;
        case QAbstractSocket::RemoteHostClosedError:
            return sckerr::ConnectionReset;
        case QAbstractSocket::HostNotFoundError:
            return sckerr::HostNotFound;
        case QAbstractSocket::SocketAccessError:
            return sckerr::PermissionDenied;
        case QAbstractSocket::SocketTimeoutError:
            return sckerr::TimedOut;
        case QAbstractSocket::NetworkError:
            return sckerr::NetworkUnreachable;
        case QAbstractSocket::AddressInUseError:
            return sckerr::AddressInUse;
        case QAbstractSocket::SocketAddressNotAvailableError:
            return sckerr::AddressNotAvailable;
        default:
            return sckerr::ConnectionAborted;
    }
}

std::string DottedAddress(const QHostAddress& address) {
    bool isV4 = false;
    // The conversion also succeeds for an IPv4 address mapped into IPv6, and rebuilding the
    // address from the 32-bit number drops the "::ffff:" prefix from the text.
    const quint32 v4 = address.toIPv4Address(&isV4);
    return (isV4 ? QHostAddress(v4) : address).toString().toStdString();
}

}  // namespace

std::string ListenFailureText(const std::string& service, int32_t port, const std::string& reason) {
    return "The " + service + " could not listen on port " + std::to_string(port) + ": " + reason;
}

std::string SocketErrorText(int32_t number) {
    switch (number) {
        case sckerr::InvalidPropertyValue:
            return "Invalid property value";
        case sckerr::PermissionDenied:
            return "Permission denied";
        case sckerr::AddressInUse:
            return "Address in use";
        case sckerr::AddressNotAvailable:
            return "Address not available from the local machine";
        case sckerr::NetworkDown:
            return "Network subsystem failed";
        case sckerr::NetworkUnreachable:
            return "The network cannot be reached from this host at this time";
        case sckerr::ConnectionAborted:
            return "Connection is aborted due to timeout or other failure";
        case sckerr::ConnectionReset:
            return "The connection is reset by remote side";
        case sckerr::TimedOut:
            return "Attempt to connect timed out";
        case sckerr::ConnectionRefused:
            return "Connection is forcefully rejected";
        case sckerr::HostNotFound:
            return "Authoritative answer: Host not found";
        case sckerr::BadState:
            return "Wrong protocol or connection state for the requested transaction or request";
        case sckerr::InvalidArgument:
            return "The argument passed to a function was not in the correct format or in the "
                   "specified range";
        case sckerr::InvalidOperation:
            return "Invalid operation at current state";
        default:
            return "Socket error";
    }
}

// Holds the state behind the control and the code that reacts to signals. Its callbacks capture a
// bare pointer to it, so they are tied to `context` and compare the generation they captured with
// the current one before they act.
struct TcpSocketControl::Impl {
    TcpSocketControl& owner;
    TcpSocketEvents* events;
    int32_t index;
    int32_t state = sckClosed;
    int32_t localPort = 0;
    int32_t remotePort = 0;
    std::string remoteHost;
    std::string remoteIP;
    int32_t lookupLimit = 2000;
    // At 0 or above while a reverse look-up is running, and -1 otherwise; the answer and the time
    // limit both use it to settle which of them came first.
    int lookupId = -1;
    // Raised on every close, so that a late signal or timer of an old connection does nothing.
    uint64_t generation = 0;
    QObject* context = nullptr;  // receives the signals of the current connection or listener
    // Dropped contexts whose deferred deletion has not run yet. Their timers and look-up
    // answers capture this Impl, so the control deletes them when it goes away.
    std::vector<QPointer<QObject>> retired;
    QTcpSocket* socket = nullptr;
    Listener* listener = nullptr;
    // True while a posted DataArrival waits for the event loop, so that several readyRead signals
    // in a row lead to one event.
    bool arrivalPosted = false;

    Impl(TcpSocketControl& o, TcpSocketEvents* e, int32_t i) : owner(o), events(e), index(i) {}

    void Raise(const std::function<void(TcpSocketEvents&)>& call) {
        if (events == nullptr) {
            return;
        }
        // Handlers are called from inside Qt's signal delivery, which does not support exceptions
        // passing through it, so they stop here.
        try {
            call(*events);
        } catch (const std::exception& e) {
            qWarning("socket %d: event handler failed: %s", index, e.what());
        } catch (...) {
            qWarning("socket %d: event handler failed", index);
        }
    }

    void NewContext() {
        // Callers first check for sckClosed, a state CloseAll sets only after dropping the old
        // context, so no live context is overwritten here.
        ++generation;
        context = new QObject();
    }

    void DropContext() {
        ++generation;
        if (context != nullptr) {
            // Contexts that Qt has already deleted leave null pointers behind; removing them keeps
            // the list from growing with each reconnect.
            std::erase_if(retired, [](const QPointer<QObject>& old) { return old.isNull(); });
            retired.emplace_back(context);
            // Deletion is deferred because Close may be called from a handler that is itself
            // running in a callback of this context. Until the deletion runs, the raised
            // generation keeps its callbacks quiet.
            context->deleteLater();
            context = nullptr;
        }
    }

    // The control goes away: no callback of any of its contexts may run after this.
    void DeleteContexts() {
        // Call after CloseAll, which moves the current context into `retired`. Entries already
        // deleted by Qt are null, and deleting null does nothing.
        for (const QPointer<QObject>& old : retired) {
            delete old.data();
        }
        retired.clear();
    }

    // Cuts the socket loose from the control and leaves it to delete itself, so unsent bytes can
    // still go out after the control is closed or destroyed.
    void ReleaseSocket() {
        if (socket == nullptr) {
            return;
        }
        QTcpSocket* s = socket;
        socket = nullptr;
        // Removes only the connections made to `context`, so this has to run while `context` still
        // points to the object that received them.
        QObject::disconnect(s, nullptr, context, nullptr);
        // A socket that is not connected would never emit `disconnected`, so it is scheduled for
        // deletion here.
        if (s->state() == QAbstractSocket::UnconnectedState) {
            s->deleteLater();
            return;
        }
        // Let what was written go out, but do not wait for a peer that never reads.
        QObject::connect(s, &QAbstractSocket::disconnected, s, &QObject::deleteLater);
        // The socket is the timer's context, so the timer vanishes with it if the disconnect
        // finishes within the 5 seconds.
        QTimer::singleShot(5000, s, [s] {
            s->abort();
            s->deleteLater();
        });
        // Comes last because with nothing left to write the socket can emit `disconnected` during
        // this very call, and the deleteLater hook must already be in place.
        s->disconnectFromHost();
    }

    // Serves Close, the destructor and a failed Listen or Accept, and does no harm on a control
    // already closed. The socket is released before the context is dropped, as ReleaseSocket needs
    // it. Ports and the remote name and address keep their last values.
    void CloseAll() {
        if (lookupId >= 0) {
            QHostInfo::abortHostLookup(lookupId);
            lookupId = -1;
        }
        ReleaseSocket();
        if (listener != nullptr) {
            listener->close();
            listener->deleteLater();
            listener = nullptr;
        }
        DropContext();
        state = sckClosed;
        arrivalPosted = false;
    }

    // Needs a fresh context and generation from NewContext. The generation test covers the time
    // between dropping a context and its deferred deletion, when its connections may still
    // deliver.
    void HookSocket() {
        const uint64_t gen = generation;
        QObject::connect(socket, &QIODevice::readyRead, context, [this, gen] {
            if (gen == generation) {
                OnReadyRead();
            }
        });
        QObject::connect(socket, &QAbstractSocket::disconnected, context, [this, gen] {
            if (gen == generation) {
                OnDisconnected();
            }
        });
        QObject::connect(socket, &QAbstractSocket::errorOccurred, context,
                         [this, gen](QAbstractSocket::SocketError error) {
                             if (gen == generation) {
                                 OnError(error);
                             }
                         });
    }

    // Qt signals no new data while a readyRead handler runs a nested event loop, so the event
    // is raised from a posted call: data that comes during a handler's yield raises DataArrival
    // nested inside it, as the platform's socket control does.
    void OnReadyRead() {
        if (arrivalPosted) {
            return;
        }
        arrivalPosted = true;
        const uint64_t gen = generation;
        QTimer::singleShot(0, context, [this, gen] {
            if (gen == generation) {
                // Cleared before the event is raised, so data that comes while the handler runs
                // its own event loop can post another call.
                arrivalPosted = false;
                RaiseDataArrival();
            }
        });
    }

    void RaiseDataArrival() {
        // Counted when the event is raised, not when the signal came: if an earlier handler has
        // already read everything, no event follows.
        const qint64 waiting = socket != nullptr ? socket->bytesAvailable() : 0;
        if (waiting <= 0) {
            return;
        }
        Raise([&](TcpSocketEvents& e) {
            e.DataArrival(owner, static_cast<int32_t>(qMin<qint64>(waiting, INT32_MAX)));
        });
    }

    void OnDisconnected() {
        if (state == sckError) {
            return;  // already reported as an error
        }
        // What the peer sent before it closed is delivered first.
        const uint64_t gen = generation;
        RaiseDataArrival();
        // The DataArrival handler may have closed the control or even started a new connection; a
        // Close event would then belong to the wrong one.
        if (gen != generation) {
            return;
        }
        // The socket is kept in this state, so the owner can still read what is left until it
        // calls Close.
        state = sckClosing;
        Raise([&](TcpSocketEvents& e) { e.Close(owner); });
    }

    void OnError(QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError) {
            return;  // the disconnected signal reports it as a close
        }
        // Set before the event so that the handler sees the failed state, and so that a
        // `disconnected` signal that follows raises no Close event.
        state = sckError;
        const int32_t number = ErrorNumberOf(error);
        Raise([&](TcpSocketEvents& e) { e.Error(owner, number, SocketErrorText(number)); });
    }

    void OnIncoming(qintptr descriptor) {
        const auto id = static_cast<int64_t>(descriptor);
        // An error from the listener moves the control to sckError without closing the listener,
        // so a connection can still come in; it is turned away.
        if (state != sckListening) {
            ::close(static_cast<int>(descriptor));
            return;
        }
        WaitingRequests().insert(id);
        Raise([&](TcpSocketEvents& e) { e.ConnectionRequest(owner, id); });
        // Accept removes the id when it takes the descriptor over. An erase count of 1 therefore
        // means nobody took it and it must be closed here; a count of 0 means another socket owns
        // it. This also runs when the handler threw, because Raise catches the exception.
        if (WaitingRequests().erase(id) > 0) {
            ::close(static_cast<int>(descriptor));  // not accepted: refused
        }
    }

    void StartLookup() {
        remoteHost.clear();
        const uint64_t gen = generation;
        const QString ip = QString::fromStdString(remoteIP);
        lookupId = QHostInfo::lookupHost(ip, context, [this, gen, ip](const QHostInfo& info) {
            if (gen != generation) {
                return;
            }
            lookupId = -1;
            // When an address has no name, Qt hands the address text back as the host name; that
            // is not an answer, so remoteHost stays empty.
            if (info.error() == QHostInfo::NoError && info.hostName() != ip) {
                remoteHost = info.hostName().toStdString();
            }
            Raise([&](TcpSocketEvents& e) { e.HostResolved(owner); });
        });
        // Races the look-up. If the answer came first, lookupId is -1 and the timer does nothing;
        // if the timer wins, it aborts the look-up, so HostResolved is raised once either way.
        QTimer::singleShot(lookupLimit, context, [this, gen] {
            if (gen != generation || lookupId < 0) {
                return;
            }
            QHostInfo::abortHostLookup(lookupId);
            lookupId = -1;
            Raise([&](TcpSocketEvents& e) { e.HostResolved(owner); });
        });
    }

    // The peer leaves what is sent unread: the connection is dropped, and its Error event comes
    // from the event loop, not from inside the owner's call to SendData.
    void AbortUnread() {
        state = sckError;
        // Aborting emits `disconnected` at once; the sckError state set just before makes
        // OnDisconnected ignore it, leaving Error as the only event.
        socket->abort();
        const uint64_t gen = generation;
        QTimer::singleShot(0, context, [this, gen] {
            if (gen == generation) {
                const int32_t number = sckerr::ConnectionAborted;
                Raise([&](TcpSocketEvents& e) { e.Error(owner, number, SocketErrorText(number)); });
            }
        });
    }

    // Only throws and changes no state, so callers that have already created a socket or listener
    // call CloseAll first.
    [[noreturn]] void Fail(int32_t number) const {
        throw VBError(number, kSource, SocketErrorText(number));
    }
};

TcpSocketControl::TcpSocketControl(TcpSocketEvents* events, int32_t index)
    : d_(std::make_unique<Impl>(*this, events, index)) {}

TcpSocketControl::~TcpSocketControl() {
    // The order matters: without events no handler can run during the teardown, CloseAll then
    // retires the current context, and DeleteContexts destroys it before the Impl its callbacks
    // point to is gone.
    d_->events = nullptr;
    d_->CloseAll();
    d_->DeleteContexts();
}

int32_t TcpSocketControl::Index() const {
    return d_->index;
}
int32_t TcpSocketControl::State() const {
    return d_->state;
}
int32_t TcpSocketControl::LocalPort() const {
    return d_->localPort;
}

void TcpSocketControl::setLocalPort(int32_t port) {
    if (port < 0 || port > 65535) {
        d_->Fail(sckerr::InvalidPropertyValue);
    }
    // Takes effect at the next Listen; a listener already bound keeps its port.
    d_->localPort = port;
}

std::string TcpSocketControl::RemoteHost() const {
    return d_->remoteHost;
}
std::string TcpSocketControl::RemoteHostIP() const {
    return d_->remoteIP;
}
int32_t TcpSocketControl::RemotePort() const {
    return d_->remotePort;
}
int32_t TcpSocketControl::HostLookupLimit() const {
    return d_->lookupLimit;
}

void TcpSocketControl::setHostLookupLimit(int32_t milliseconds) {
    // A negative limit becomes 0, which lets the timer fire on the next pass of the event loop.
    // The value is read when Accept starts the look-up.
    d_->lookupLimit = qMax(0, milliseconds);
}

void TcpSocketControl::Listen() {
    if (d_->state != sckClosed) {
        d_->Fail(sckerr::InvalidOperation);
    }
    d_->NewContext();
    d_->listener = new Listener();
    d_->listener->onIncoming = [impl = d_.get()](qintptr fd) { impl->OnIncoming(fd); };
    // Any covers IPv4 and IPv6 together, which is why IPv4 peers can show up with mapped
    // addresses.
    if (!d_->listener->listen(QHostAddress::Any, static_cast<quint16>(d_->localPort))) {
        // Read before CloseAll, which clears the listener pointer.
        const int32_t number = ErrorNumberOf(d_->listener->serverError());
        d_->CloseAll();
        d_->Fail(number);
    }
    // Replaces a requested 0 with the real port, so a later Close and Listen ask for that same
    // port again.
    d_->localPort = d_->listener->serverPort();
    d_->state = sckListening;
    const uint64_t gen = d_->generation;
    QObject::connect(d_->listener, &QTcpServer::acceptError, d_->context,
                     [impl = d_.get(), gen](QAbstractSocket::SocketError error) {
                         if (gen == impl->generation) {
                             impl->OnError(error);
                         }
                     });
}

void TcpSocketControl::Accept(int64_t requestID) {
    if (d_->state != sckClosed || WaitingRequests().count(requestID) == 0) {
        d_->Fail(sckerr::InvalidOperation);
    }
    // Removed before the descriptor is used: from here on this method is responsible for it, and
    // OnIncoming must not close it once the event returns.
    WaitingRequests().erase(requestID);
    d_->NewContext();
    d_->socket = new QTcpSocket();
    if (!d_->socket->setSocketDescriptor(static_cast<qintptr>(requestID))) {
        ::close(static_cast<int>(requestID));
        d_->CloseAll();
        d_->Fail(sckerr::ConnectionAborted);
    }
    d_->state = sckConnected;
    d_->remoteIP = DottedAddress(d_->socket->peerAddress());
    d_->remotePort = d_->socket->peerPort();
    d_->HookSocket();
    d_->StartLookup();
}

void TcpSocketControl::Connect(const std::string& remoteHost, int32_t remotePort) {
    if (d_->state != sckClosed) {
        d_->Fail(sckerr::InvalidOperation);
    }
    if (remoteHost.empty() || remotePort < 1 || remotePort > 65535) {
        d_->Fail(sckerr::InvalidArgument);
    }
    d_->NewContext();
    d_->socket = new QTcpSocket();
    d_->state = sckConnecting;
    d_->remoteHost = remoteHost;
    d_->remoteIP.clear();
    d_->remotePort = remotePort;
    // Hooked before connectToHost so that an early failure is not missed.
    d_->HookSocket();
    const uint64_t gen = d_->generation;
    QObject::connect(d_->socket, &QAbstractSocket::connected, d_->context, [impl = d_.get(), gen] {
        if (gen != impl->generation) {
            return;
        }
        // Set before the event so that the Connect handler can call SendData right away.
        impl->state = sckConnected;
        impl->remoteIP = DottedAddress(impl->socket->peerAddress());
        impl->Raise([&](TcpSocketEvents& e) { e.Connect(impl->owner); });
    });
    d_->socket->connectToHost(QString::fromStdString(remoteHost), static_cast<quint16>(remotePort));
}

void TcpSocketControl::SendData(std::string_view data) {
    if (d_->state != sckConnected || d_->socket == nullptr) {
        d_->Fail(sckerr::BadState);
    }
    // Counts the bytes Qt still holds plus the new ones. With 1,048,000 waiting, another 1,000
    // makes 1,049,000, above the limit of 1,048,576, and the connection is aborted; a total of
    // exactly 1,048,576 passes. A single block above the limit fails even when nothing is waiting.
    if (d_->socket->bytesToWrite() + static_cast<qint64>(data.size()) > kMaxUnsentBytes) {
        d_->AbortUnread();
        d_->Fail(sckerr::ConnectionAborted);
    }
    // Writing only queues the bytes; the event loop sends them, so success here does not mean the
    // peer has them.
    if (d_->socket->write(data.data(), static_cast<qint64>(data.size())) < 0) {
        d_->Fail(sckerr::ConnectionAborted);
    }
}

int32_t TcpSocketControl::BytesReceived() const {
    if (d_->socket == nullptr) {
        return 0;
    }
    return static_cast<int32_t>(qMin<qint64>(d_->socket->bytesAvailable(), INT32_MAX));
}

std::string TcpSocketControl::GetData() {
    if (d_->socket == nullptr) {
        return {};
    }
    const QByteArray bytes = d_->socket->readAll();
    // Built with an explicit length, so zero bytes in the data are kept.
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void TcpSocketControl::Close() {
    d_->CloseAll();
}

}  // namespace corvane::platform
