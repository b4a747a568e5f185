// TCP fixtures on 127.0.0.1: a scripted client peer and a scripted server, both raw byte streams.
#pragma once

#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace corvane::test {

// Cuts CR-ended lines out of received bytes.
class LineCollector {
  public:
    void Add(const QByteArray& bytes);
    std::vector<std::string> lines;
    std::string pending;
};

// A raw TCP peer that sends exactly the bytes a test gives and collects the lines it gets.
class ScriptedPeer {
  public:
    // Connects to 127.0.0.1:port and waits until the connection is made.
    explicit ScriptedPeer(int port);
    ~ScriptedPeer();

    bool connected() const;
    void Send(const std::string& bytes);
    // Waits until `count` lines have come in all.
    bool WaitLines(size_t count);
    // Waits until the other end has closed.
    bool WaitClosed();
    bool closed() const { return closed_; }
    const std::vector<std::string>& lines() const { return collector_.lines; }
    // Every byte received so far, as it came.
    const std::string& received() const { return received_; }
    // Waits until the bytes received so far end with `tail`.
    bool WaitReceivedEnding(const std::string& tail);
    void Close();

  private:
    std::unique_ptr<QTcpSocket> socket_;
    LineCollector collector_;
    std::string received_;
    bool closed_ = false;
};

// A text server that accepts connections and collects the lines of each.
class ScriptedServer {
  public:
    ScriptedServer();
    ~ScriptedServer();
    int port() const;
    // Waits for the `n`th connection (0-based).
    bool WaitConnection(size_t n = 0);
    QTcpSocket& peer(size_t n = 0) { return *peers_.at(n); }
    const std::vector<std::string>& lines(size_t n = 0) const { return collectors_.at(n)->lines; }
    // Waits until the connection has sent `count` lines in all.
    bool WaitLines(size_t count, size_t n = 0);
    bool WaitClosed(size_t n = 0);
    void Send(const std::string& bytes, size_t n = 0);
    // Called for each line as it comes (connection number, line); it may answer with Send.
    std::function<void(size_t, const std::string&)> onLine;
    // Every raw block received on a connection, in order.
    const std::vector<std::string>& blocks(size_t n = 0) const { return blocks_.at(n); }

  private:
    QTcpServer server_;
    std::vector<QTcpSocket*> peers_;
    std::vector<std::unique_ptr<LineCollector>> collectors_;
    std::vector<std::vector<std::string>> blocks_;
    std::vector<bool> closed_;
};

// An ephemeral port on which nothing listens (bound once, then released).
int UnusedPort();

}  // namespace corvane::test
