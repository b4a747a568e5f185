// Peers for the transfer tests on plain sockets.
#include "tests/support_files/fake_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace corvane::test {

namespace {

// Binding to port 0 lets the kernel pick a free port, so servers in parallel tests don't collide.
// The caller owns the returned socket and must close it.
int ListenLocal(uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd, 8);
    // The chosen port is known after bind, so it is read back here and converted to host order for
    // the caller.
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

// Waits up to 10 s for a connection.
int AcceptWithin(int listenFd, int milliseconds = 10000) {
    pollfd p{listenFd, POLLIN, 0};
    // poll bounds the wait, since accept4 on its own would block with no limit. A timeout and a
    // poll error both give -1.
    if (::poll(&p, 1, milliseconds) <= 0) {
        return -1;
    }
    return ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
}

void SendAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // send may take part of the text, so the loop goes on from the bytes already sent.
        // MSG_NOSIGNAL turns a connection closed by the client into an error return; otherwise
        // SIGPIPE could end the whole test process.
        const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        done += static_cast<size_t>(n);
    }
}

// One line without its CR LF; false at the end of the stream.
bool ReadLine(int fd, std::string& line) {
    line.clear();
    char c = 0;
    // Reads byte by byte so that nothing beyond the line leaves the socket; no buffer is carried
    // over to the next call.
    while (::recv(fd, &c, 1, 0) == 1) {
        if (c == '\n') {
            // A line that ends in a bare \n is accepted as well; at most one CR is removed.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return true;
        }
        line += c;
    }
    return false;
}

// The end of the data is the peer closing its side, which is how an FTP upload in stream mode
// ends.
std::string ReadAll(int fd) {
    std::string data;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
        data.append(buffer, static_cast<size_t>(n));
    }
    return data;
}

}  // namespace

// Listens but starts no thread, because Run calls the pure virtual Serve and the derived part
// doesn't exist yet.
ThreadedServer::ThreadedServer() {
    listenFd_ = ListenLocal(port_);
}

// The thread must be gone before its listening socket is closed. After a derived destructor has
// called Stop, this second call finds nothing to join.
ThreadedServer::~ThreadedServer() {
    Stop();
    ::close(listenFd_);
}

std::string ThreadedServer::httpBase() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void ThreadedServer::Start() {
    thread_ = std::thread([this] { Run(); });
}

// An idle thread notices the flag within about 50 ms; a connection being served is finished first,
// because Serve doesn't look at the flag.
void ThreadedServer::Stop() {
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

void ThreadedServer::Run() {
    while (!stop_) {
        // The short wait lets the loop look at stop_ regularly even when no client comes.
        const int fd = AcceptWithin(listenFd_, 50);
        if (fd >= 0) {
            Serve(fd);
            ::close(fd);
        }
    }
}

FakeHttpServer::FakeHttpServer(std::string body, std::string status)
    : body_(std::move(body)), status_(std::move(status)) {
    // Last, because the new thread may at once use body_, status_, the mutex and the request list.
    Start();
}

FakeHttpServer::~FakeHttpServer() {
    // The thread has to end while this class's members and its Serve still exist; the base
    // destructor would be too late.
    Stop();
}

std::vector<std::string> FakeHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void FakeHttpServer::Serve(int fd) {
    std::string request;
    std::string line;
    // The blank line after the headers ends the request; a request body would not be read.
    while (ReadLine(fd, line) && !line.empty()) {
        request += line + "\n";
    }
    {
        // Recorded before the answer goes out, so a client that has its answer can rely on finding
        // the request in requests().
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    SendAll(fd, "HTTP/1.1 " + status_ + "\r\nContent-Length: " + std::to_string(body_.size()) +
                    "\r\nConnection: close\r\n\r\n" + body_);
}

FakeFtpServer::FakeFtpServer() {
    Start();
}

FakeFtpServer::~FakeFtpServer() {
    Stop();
}

std::vector<FakeFtpServer::Upload> FakeFtpServer::uploads() const {
    std::lock_guard lock(mutex_);
    return uploads_;
}

std::vector<std::string> FakeFtpServer::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

void FakeFtpServer::Serve(int fd) {
    SendAll(fd, "220 fake ready\r\n");
    std::string line;
    std::string user;
    std::string folder = "/";
    bool loggedOn = false;
    int dataListen = -1;
    while (ReadLine(fd, line)) {
        {
            // Logged before the command is judged, so refused commands and those sent before logon
            // appear too.
            std::lock_guard lock(mutex_);
            commands_.push_back(line);
        }
        const std::string verb = line.substr(0, line.find(' '));
        const std::string arg =
            line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
        if (verb == "USER") {
            user = arg;
            SendAll(fd, "331 password please\r\n");
        } else if (verb == "PASS") {
            loggedOn = account.empty() || (user == account && arg == password);
            SendAll(fd, loggedOn ? "230 logged on\r\n" : "530 logon refused\r\n");
        } else if (!loggedOn && verb != "QUIT") {
            // AUTH is answered as not available, not as needing a logon, so the client learns that
            // there is no TLS here.
            SendAll(fd, verb == "AUTH" ? "502 not here\r\n" : "530 log on first\r\n");
        } else if (verb == "PWD") {
            SendAll(fd, "257 \"/\" is the current folder\r\n");
        } else if (verb == "CWD") {
            // An absolute path replaces the folder, a relative one is appended: "new" gives "/new"
            // from "/" and "/a/new" from "/a".
            folder = arg.starts_with("/") ? arg : (folder == "/" ? "/" : folder + "/") + arg;
            SendAll(fd, "250 folder changed\r\n");
        } else if (verb == "EPSV" || verb == "PASV") {
            uint16_t port = 0;
            // A repeated EPSV or PASV replaces the earlier data listener, which would otherwise
            // stay open.
            if (dataListen >= 0) {
                ::close(dataListen);
            }
            dataListen = ListenLocal(port);
            if (verb == "EPSV") {
                SendAll(fd, "229 Entering Extended Passive Mode (|||" + std::to_string(port) +
                                "|)\r\n");
            } else {
                // PASV gives the port as two bytes, high one first: 50000 is sent as 195,80, since
                // 195 * 256 + 80 = 50000.
                SendAll(fd, "227 Entering Passive Mode (127,0,0,1," + std::to_string(port >> 8) +
                                "," + std::to_string(port & 255) + ")\r\n");
            }
        } else if (verb == "TYPE") {
            SendAll(fd, "200 type set\r\n");
        } else if (verb == "STOR") {
            // STOR needs an earlier EPSV or PASV in the same session, as there is no data port to
            // accept on without one.
            if (refuseStore || dataListen < 0) {
                SendAll(fd, "553 not allowed\r\n");
                continue;
            }
            // The client may connect before or after this reply; the listener's backlog holds an
            // early connection until it is accepted.
            SendAll(fd, "150 send it\r\n");
            const int data = AcceptWithin(dataListen);
            Upload upload{folder, arg, data >= 0 ? ReadAll(data) : std::string()};
            if (data >= 0) {
                ::close(data);
            }
            {
                // Stored before the 226 reply, so the upload is visible in uploads() once the
                // client sees the transfer confirmed.
                std::lock_guard lock(mutex_);
                uploads_.push_back(std::move(upload));
            }
            SendAll(fd, "226 stored\r\n");
        } else if (verb == "QUIT") {
            SendAll(fd, "221 bye\r\n");
            break;
        } else {
            SendAll(fd, "502 not here\r\n");
        }
    }
    if (dataListen >= 0) {
        ::close(dataListen);
    }
}

// The kernel picks a free port and it is released at once, so connecting there is refused as long
// as no other program takes it.
uint16_t UnusedPort() {
    uint16_t port = 0;
    const int fd = ListenLocal(port);
    ::close(fd);
    return port;
}

}  // namespace corvane::test
