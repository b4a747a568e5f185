// Copy-data transport on Unix-domain stream sockets: a frame is {u32 dwData, u32 cbData, bytes}
// in little-endian order, the answer one little-endian i32; one connection carries one frame.
#include "platform/copydata.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/folders.h"
#include "platform/lebytes.h"
#include "platform/steadyclock.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"

namespace corvane::platform {

namespace {

constexpr int kListenBacklog = 16;
constexpr size_t kMaxPendingConnections = 16;
constexpr size_t kFrameHeaderBytes = 8;
constexpr int kReaperIntervalMs = 1000;

int64_t NowMs() {
    return SystemSteadyClock().Milliseconds();
}

bool PeerIsThisUser(int fd) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) {
        return false;
    }
    return cred.uid == ::geteuid();
}

sockaddr_un SocketAddress(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        RaiseError(vberr::PathFileAccessError, "platform.CopyData",
                   "Socket path too long (" + path + ")");
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return addr;
}

void CloseFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Detaches a notifier from its fd at once; the object itself goes later, since it may be the
// one whose signal is running.
void RetireNotifier(std::unique_ptr<QSocketNotifier>& notifier) {
    if (notifier) {
        notifier->setEnabled(false);
        notifier.release()->deleteLater();
    }
}

}  // namespace

// One accepted connection and the frame read from it so far.
struct Connection {
    int fd = -1;
    std::array<uint8_t, kFrameHeaderBytes> header{};
    size_t headerGot = 0;
    std::array<uint8_t, kCopyDataMaxBytes> data{};
    size_t dataGot = 0;
    int64_t deadlineMs = 0;
    std::unique_ptr<QSocketNotifier> notifier;

    ~Connection() {
        RetireNotifier(notifier);
        CloseFd(fd);
    }
    uint32_t dwData() const { return GetLE32(header.data()); }
    uint32_t cbData() const { return GetLE32(header.data() + 4); }
    size_t Needed() const { return std::min<size_t>(cbData(), kCopyDataMaxBytes); }
};

struct CopyDataEndpoint::Impl {
    std::string caption;
    std::string path;
    std::function<int32_t()> handleOf;
    CopyDataHandler handler;
    int listenFd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    std::unique_ptr<QSocketNotifier> listenNotifier;
    std::vector<std::unique_ptr<Connection>> connections;
    QTimer reaper;

    void Listen();
    void Accept();
    void Adopt(int fd);
    // Reads what the connection has; runs the handler when its frame is complete. The
    // endpoint may be gone when this returns.
    void ReadConnection(int fd);
    void DropStale();
    bool Owns(int fd) const;
    void CollectFds(std::vector<pollfd>& out) const;
};

// The receiving windows of this process. Reached through one function of external linkage so
// that a control library and the program that loads it share one table.
std::vector<CopyDataEndpoint::Impl*>& LiveCopyDataEndpoints() {
    static std::vector<CopyDataEndpoint::Impl*> endpoints;
    return endpoints;
}

namespace {

CopyDataEndpoint::Impl* EndpointOwning(int fd) {
    for (CopyDataEndpoint::Impl* e : LiveCopyDataEndpoints()) {
        if (e->Owns(fd)) {
            return e;
        }
    }
    return nullptr;
}

// Serves one ready descriptor of this process's endpoints.
void ServeFd(int fd) {
    CopyDataEndpoint::Impl* e = EndpointOwning(fd);
    if (e == nullptr) {
        return;
    }
    if (fd == e->listenFd) {
        e->Accept();
    } else {
        e->ReadConnection(fd);
    }
}

// Waits until `fd` is ready for `events` or the deadline passes, serving this process's
// endpoints meanwhile. True when ready.
bool WaitServing(int fd, short events, int64_t deadlineMs) {
    std::vector<pollfd> fds;
    for (;;) {
        const int64_t left = deadlineMs - NowMs();
        if (left <= 0) {
            return false;
        }
        fds.clear();
        fds.push_back(pollfd{fd, events, 0});
        for (const CopyDataEndpoint::Impl* e : LiveCopyDataEndpoints()) {
            e->CollectFds(fds);
        }
        const int n = ::poll(fds.data(), fds.size(), static_cast<int>(left));
        if (n < 0 && errno != EINTR) {
            return false;
        }
        if (n <= 0) {
            continue;
        }
        if (fds[0].revents != 0) {
            return true;
        }
        // One at a time: a handler may add or remove endpoints and connections.
        for (size_t i = 1; i < fds.size(); ++i) {
            if (fds[i].revents != 0) {
                ServeFd(fds[i].fd);
                break;
            }
        }
    }
}

}  // namespace

std::string CopyDataSocketPath(const std::string& caption) {
    const std::string folded = LCase(caption);
    const QByteArray digest =
        QCryptographicHash::hash(
            QByteArrayView(folded.data(), static_cast<qsizetype>(folded.size())),
            QCryptographicHash::Sha1)
            .toHex();
    return JoinPath(RuntimeFolder(), "msg-" + digest.toStdString());
}

void CopyDataEndpoint::Impl::Listen() {
    path = CopyDataSocketPath(caption);
    static int serial = 0;
    const std::string temp =
        path + "." + std::to_string(::getpid()) + "." + std::to_string(++serial) + ".new";
    const sockaddr_un tempAddr = SocketAddress(temp);
    SocketAddress(path);  // checks the length of the final name too
    listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd < 0) {
        RaiseErrno(errno, "platform.CopyDataEndpoint", path);
    }
    ::unlink(temp.c_str());
    // Bound under a private name, then renamed over the caption's name: the name always leads
    // to a live window, never to a half-made one.
    if (::bind(listenFd, reinterpret_cast<const sockaddr*>(&tempAddr), sizeof tempAddr) != 0 ||
        ::chmod(temp.c_str(), 0600) != 0 || ::listen(listenFd, kListenBacklog) != 0 ||
        ::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        CloseFd(listenFd);
        RaiseErrno(err, "platform.CopyDataEndpoint", path);
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        dev = st.st_dev;
        ino = st.st_ino;
    }
    listenNotifier = std::make_unique<QSocketNotifier>(listenFd, QSocketNotifier::Read);
    const int fd = listenFd;
    QObject::connect(listenNotifier.get(), &QSocketNotifier::activated, [fd] { ServeFd(fd); });
    reaper.setInterval(kReaperIntervalMs);
    QObject::connect(&reaper, &QTimer::timeout, [this] { DropStale(); });
}

void CopyDataEndpoint::Impl::Accept() {
    for (size_t i = 0; i < kMaxPendingConnections; ++i) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            return;
        }
        // Only this user's programs may talk to its windows.
        if (!PeerIsThisUser(fd) || connections.size() >= kMaxPendingConnections) {
            ::close(fd);
            continue;
        }
        Adopt(fd);
        // The frame is usually there already; reading it may run the handler, which may end
        // this endpoint, so stop here and let the notifier bring the rest.
        ReadConnection(fd);
        return;
    }
}

void CopyDataEndpoint::Impl::Adopt(int fd) {
    auto conn = std::make_unique<Connection>();
    conn->fd = fd;
    conn->deadlineMs = NowMs() + kCopyDataTimeoutMs;
    conn->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(conn->notifier.get(), &QSocketNotifier::activated, [fd] { ServeFd(fd); });
    connections.push_back(std::move(conn));
    if (!reaper.isActive()) {
        reaper.start();
    }
}

void CopyDataEndpoint::Impl::ReadConnection(int fd) {
    auto it = std::find_if(connections.begin(), connections.end(),
                           [fd](const auto& c) { return c->fd == fd; });
    if (it == connections.end()) {
        return;
    }
    Connection& c = **it;
    for (;;) {
        uint8_t* into = nullptr;
        size_t want = 0;
        if (c.headerGot < kFrameHeaderBytes) {
            into = c.header.data() + c.headerGot;
            want = kFrameHeaderBytes - c.headerGot;
        } else if (c.dataGot < c.Needed()) {
            into = c.data.data() + c.dataGot;
            want = c.Needed() - c.dataGot;
        } else {
            break;  // complete; bytes beyond the limit are never read
        }
        const ssize_t n = ::recv(fd, into, want, 0);
        if (n > 0) {
            (c.headerGot < kFrameHeaderBytes ? c.headerGot : c.dataGot) += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            return;  // more later
        }
        connections.erase(it);  // closed or failed before the frame was whole
        return;
    }

    std::unique_ptr<Connection> done = std::move(*it);
    connections.erase(it);
    RetireNotifier(done->notifier);
    const CopyDataRecord record{done->dwData(), done->cbData(), done->data.data(), done->dataGot};
    // A copy: the handler may end this endpoint, and nothing of it is touched afterwards.
    const CopyDataHandler run = handler;
    int32_t answer = 0;
    try {
        answer = run ? run(record) : 0;
    } catch (...) {
        answer = 0;  // an error while the message is handled answers 0
    }
    uint8_t reply[4];
    PutLE32(reply, static_cast<uint32_t>(answer));
    // Four bytes always fit into the fresh send buffer of this connection.
    (void)::send(done->fd, reply, sizeof reply, MSG_NOSIGNAL | MSG_DONTWAIT);
}

void CopyDataEndpoint::Impl::DropStale() {
    const int64_t now = NowMs();
    std::erase_if(connections, [now](const auto& c) { return c->deadlineMs <= now; });
    if (connections.empty()) {
        reaper.stop();
    }
}

bool CopyDataEndpoint::Impl::Owns(int fd) const {
    return fd == listenFd || std::any_of(connections.begin(), connections.end(),
                                         [fd](const auto& c) { return c->fd == fd; });
}

void CopyDataEndpoint::Impl::CollectFds(std::vector<pollfd>& out) const {
    out.push_back(pollfd{listenFd, POLLIN, 0});
    for (const auto& c : connections) {
        out.push_back(pollfd{c->fd, POLLIN, 0});
    }
}

CopyDataEndpoint::CopyDataEndpoint(const std::string& caption, CopyDataHandler handler,
                                   std::function<int32_t()> handleOf)
    : impl_(std::make_unique<Impl>()) {
    impl_->caption = caption;
    impl_->handler = std::move(handler);
    impl_->handleOf = std::move(handleOf);
    impl_->Listen();
    LiveCopyDataEndpoints().push_back(impl_.get());
}

CopyDataEndpoint::~CopyDataEndpoint() {
    std::erase(LiveCopyDataEndpoints(), impl_.get());
    impl_->connections.clear();
    RetireNotifier(impl_->listenNotifier);
    // The name is removed only while it still leads here, not when a newer window took it.
    struct stat st {};
    if (::lstat(impl_->path.c_str(), &st) == 0 && st.st_dev == impl_->dev &&
        st.st_ino == impl_->ino) {
        ::unlink(impl_->path.c_str());
    }
    CloseFd(impl_->listenFd);
}

const std::string& CopyDataEndpoint::caption() const {
    return impl_->caption;
}

size_t CopyDataEndpoint::PendingConnections() const {
    return impl_->connections.size();
}

void CopyDataEndpoint::DropStaleConnections() {
    impl_->DropStale();
}

CopyDataConnection CopyDataConnection::ToCaption(const std::string& caption, int timeoutMs) {
    const int64_t deadline = NowMs() + timeoutMs;
    const std::string path = CopyDataSocketPath(caption);
    const sockaddr_un addr = SocketAddress(path);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        RaiseErrno(errno, "platform.CopyDataConnection", path);
    }
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
            break;
        }
        if (errno == EINTR) {
            continue;
        }
        // A full backlog: the receiver is busy, possibly with us; serve and try again.
        if (errno == EAGAIN && NowMs() < deadline) {
            ServeCopyDataEndpoints(10);
            continue;
        }
        CloseFd(fd);  // no such window (or a stale name of one that ended)
        return CopyDataConnection(-1, 0);
    }
    // The name lies in this user's private folder; the listener must be this user's too.
    if (!PeerIsThisUser(fd)) {
        CloseFd(fd);
    }
    return CopyDataConnection(fd, deadline);
}

CopyDataConnection CopyDataConnection::ToHandle(int32_t handle, int timeoutMs) {
    if (handle == 0) {
        return CopyDataConnection(-1, 0);
    }
    for (CopyDataEndpoint::Impl* e : LiveCopyDataEndpoints()) {
        if (!e->handleOf || e->handleOf() != handle) {
            continue;
        }
        // A private pair, so that the window is reached even when a newer one took its name.
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) {
            RaiseErrno(errno, "platform.CopyDataConnection");
        }
        e->Adopt(pair[1]);
        return CopyDataConnection(pair[0], NowMs() + timeoutMs);
    }
    return CopyDataConnection(-1, 0);
}

CopyDataConnection::~CopyDataConnection() {
    Close();
}

CopyDataConnection::CopyDataConnection(CopyDataConnection&& other) noexcept
    : fd_(other.fd_), deadlineMs_(other.deadlineMs_) {
    other.fd_ = -1;
}

CopyDataConnection& CopyDataConnection::operator=(CopyDataConnection&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        deadlineMs_ = other.deadlineMs_;
        other.fd_ = -1;
    }
    return *this;
}

void CopyDataConnection::Close() {
    CloseFd(fd_);
}

int32_t CopyDataConnection::Send(uint32_t dwData, std::span<const uint8_t> data) {
    if (fd_ < 0) {
        return 0;
    }
    std::vector<uint8_t> frame(kFrameHeaderBytes + data.size());
    PutLE32(frame.data(), dwData);
    PutLE32(frame.data() + 4, static_cast<uint32_t>(data.size()));
    std::copy(data.begin(), data.end(), frame.begin() + kFrameHeaderBytes);

    size_t sent = 0;
    while (sent < frame.size()) {
        const ssize_t n =
            ::send(fd_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!WaitServing(fd_, POLLOUT, deadlineMs_)) {
                Close();
                return 0;
            }
        } else {
            break;  // the receiver went away or stopped reading after its limit
        }
    }

    uint8_t reply[4];
    size_t got = 0;
    while (got < sizeof reply) {
        const ssize_t n = ::recv(fd_, reply + got, sizeof reply - got, MSG_DONTWAIT);
        if (n > 0) {
            got += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!WaitServing(fd_, POLLIN, deadlineMs_)) {
                break;
            }
        } else {
            break;  // refused or closed without an answer
        }
    }
    Close();
    return got == sizeof reply ? static_cast<int32_t>(GetLE32(reply)) : 0;
}

void ServeCopyDataEndpoints(int waitMs) {
    std::vector<pollfd> fds;
    for (const CopyDataEndpoint::Impl* e : LiveCopyDataEndpoints()) {
        e->CollectFds(fds);
    }
    if (fds.empty()) {
        return;
    }
    if (::poll(fds.data(), fds.size(), waitMs) <= 0) {
        return;
    }
    std::vector<int> ready;
    for (const pollfd& p : fds) {
        if (p.revents != 0) {
            ready.push_back(p.fd);
        }
    }
    for (int fd : ready) {
        ServeFd(fd);  // looked up afresh: an earlier handler may have ended its endpoint
    }
}

}  // namespace corvane::platform
