// TCP fixtures on 127.0.0.1.
#include "tests/support/tcppeer.h"

#include <QHostAddress>

namespace corvane::test {

// Raw TCP endpoints on the loopback address, a client and a server, both driven by Qt signals
// while WaitFor handles events. Their read handlers pass the bytes to a LineCollector, which moves
// CR-ended pieces into lines and keeps the unfinished rest in pending: "AB" followed by "C\rD"
// gives the line "ABC" and leaves "D". An LF after a CR is not dropped but starts the next line.
// The server keeps what belongs to a connection in parallel vectors, indexed by the order in which
// connections were accepted.
void LineCollector::Add(const QByteArray& bytes) {
    pending.append(bytes.constData(), static_cast<size_t>(bytes.size()));
    size_t cr;
    while ((cr = pending.find('\r')) != std::string::npos) {
        lines.push_back(pending.substr(0, cr));
        pending.erase(0, cr + 1);
    }
}

ScriptedPeer::ScriptedPeer(int port) : socket_(std::make_unique<QTcpSocket>()) {
    QObject::connect(socket_.get(), &QIODevice::readyRead, socket_.get(), [this] {
        const QByteArray bytes = socket_->readAll();
        received_.append(bytes.constData(), static_cast<size_t>(bytes.size()));
        collector_.Add(bytes);
    });
    QObject::connect(socket_.get(), &QAbstractSocket::disconnected, socket_.get(),
                     [this] { closed_ = true; });
    // A refused connection raises errorOccurred without disconnected; without this handler the
    // constructor would wait until its timeout.
    QObject::connect(socket_.get(), &QAbstractSocket::errorOccurred, socket_.get(),
                     [this] { closed_ = true; });
    socket_->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    // The result is not kept: the constructor also returns after a refusal or the 30 s timeout, so
    // connected() tells whether there is a connection.
    WaitFor([this] { return connected() || closed_; });
}

ScriptedPeer::~ScriptedPeer() {
    // Aborting here lets the disconnected handler run while closed_ still exists: socket_ is
    // declared first and so is destroyed after the members its handlers write.
    socket_->abort();
}

bool ScriptedPeer::connected() const {
    return socket_->state() == QAbstractSocket::ConnectedState;
}

void ScriptedPeer::Send(const std::string& bytes) {
    socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
    socket_->flush();
}

bool ScriptedPeer::WaitLines(size_t count) {
    return WaitFor([this, count] { return collector_.lines.size() >= count; });
}

bool ScriptedPeer::WaitReceivedEnding(const std::string& tail) {
    // Looks at the raw bytes, so it also sees output that no CR has ended yet.
    return WaitFor([this, &tail] { return received_.ends_with(tail); });
}

bool ScriptedPeer::WaitClosed() {
    return WaitFor(
        [this] { return closed_ || socket_->state() == QAbstractSocket::UnconnectedState; });
}

void ScriptedPeer::Close() {
    // Unlike abort, this lets data still waiting to be written go out first.
    socket_->disconnectFromHost();
}

ScriptedServer::ScriptedServer() {
    // Port 0 lets the system choose a free port, which port() then reports.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            // The handlers keep this index by value; it stays right because entries are only added
            // to the vectors.
            const size_t n = peers_.size();
            peers_.push_back(s);
            collectors_.push_back(std::make_unique<LineCollector>());
            blocks_.emplace_back();
            closed_.push_back(false);
            QObject::connect(s, &QIODevice::readyRead, s, [this, s, n] {
                const QByteArray bytes = s->readAll();
                blocks_[n].emplace_back(bytes.constData(), static_cast<size_t>(bytes.size()));
                LineCollector& collector = *collectors_[n];
                size_t next = collector.lines.size();
                collector.Add(bytes);
                // By index: a handler may send, and its reply may come back nested.
                while (onLine && next < collector.lines.size()) {
                    // A copy, because a nested read may grow the vector and move its strings while
                    // onLine still uses this one.
                    const std::string line = collector.lines[next++];
                    onLine(n, line);
                }
            });
            QObject::connect(s, &QAbstractSocket::disconnected, s,
                             [this, n] { closed_[n] = true; });
        }
    });
}

ScriptedServer::~ScriptedServer() {
    for (QTcpSocket* s : peers_) {
        // abort emits disconnected, so the handlers are cut off first. The sockets are children of
        // server_ and are deleted with it.
        QObject::disconnect(s, nullptr, nullptr, nullptr);
        s->abort();
    }
}

int ScriptedServer::port() const {
    return server_.serverPort();
}

bool ScriptedServer::WaitConnection(size_t n) {
    return WaitFor([this, n] { return peers_.size() > n; });
}

bool ScriptedServer::WaitLines(size_t count, size_t n) {
    return WaitFor([this, count, n] {
        return collectors_.size() > n && collectors_[n]->lines.size() >= count;
    });
}

bool ScriptedServer::WaitClosed(size_t n) {
    return WaitFor([this, n] { return closed_.size() > n && closed_[n]; });
}

void ScriptedServer::Send(const std::string& bytes, size_t n) {
    peers_.at(n)->write(bytes.data(), static_cast<qint64>(bytes.size()));
    peers_.at(n)->flush();
}

int UnusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Read before close, since serverPort gives 0 once the server no longer listens.
    const int port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace corvane::test
