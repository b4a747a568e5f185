// Peers for the transfer tests, each on 127.0.0.1 with an ephemeral port and its own thread
// (the transfers block the test's thread): an HTTP server that gives one canned answer and a
// small FTP server that takes uploads.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvane::test {

// Accepts connections one after another on its own thread until destroyed.
class ThreadedServer {
  public:
    ThreadedServer();
    virtual ~ThreadedServer();
    ThreadedServer(const ThreadedServer&) = delete;
    ThreadedServer& operator=(const ThreadedServer&) = delete;

    uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string httpBase() const;

  protected:
    // Starts the accepting thread; derived constructors call it last.
    void Start();
    // Serves one accepted connection; the socket is closed afterwards.
    virtual void Serve(int fd) = 0;
    // Stops the thread; derived destructors call it first.
    void Stop();

  private:
    void Run();
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Gives every request the same answer: status line, then body with its length.
class FakeHttpServer : public ThreadedServer {
  public:
    explicit FakeHttpServer(std::string body, std::string status = "200 OK");
    ~FakeHttpServer() override;

    // The request texts received (request line and headers).
    std::vector<std::string> requests() const;

  protected:
    void Serve(int fd) override;

  private:
    std::string body_;
    std::string status_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

// A small FTP server: logon, PWD, CWD, EPSV and PASV, TYPE, STOR and QUIT.
class FakeFtpServer : public ThreadedServer {
  public:
    struct Upload {
        std::string folder;  // after the session's CWD commands, "/" first
        std::string name;
        std::string data;
    };

    FakeFtpServer();
    ~FakeFtpServer() override;

    // Logon rules: with an account set only that name and password log on; without one
    // everybody does.
    std::string account;
    std::string password;
    bool refuseStore = false;

    std::vector<Upload> uploads() const;
    // Every command line received.
    std::vector<std::string> commands() const;

  protected:
    void Serve(int fd) override;

  private:
    mutable std::mutex mutex_;
    std::vector<Upload> uploads_;
    std::vector<std::string> commands_;
};

// A port on 127.0.0.1 where nothing listens.
uint16_t UnusedPort();

}  // namespace corvane::test
