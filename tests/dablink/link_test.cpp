// The DLS text client and server talking to each other over 127.0.0.1.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dablink/DABClient.h"
#include "dablink/DABServer.h"
#include "platform/steadyclock.h"
#include "tests/support/tcppeer.h"

namespace corvane {
namespace {

using test::WaitFor;

// Runs a real DABClient against a real DABServer and records the events of both sides in one
// shared Log, each line prefixed with "client" or "server". ClientSide logs on from its Connected
// handler, so after StartClient the exchange runs by itself up to the log-on result. Tests wait
// for a recorded line before the next step, then compare either the whole log or the lines of one
// side. The hold-time test replaces the server's clock, while the client goes on re-sending on its
// real timer.
struct Log {
    std::vector<std::string> lines;
    bool Has(const std::string& e) const {
        return std::find(lines.begin(), lines.end(), e) != lines.end();
    }
    bool Wait(const std::string& e) const {
        return WaitFor([&] { return Has(e); });
    }
    // The lines of one side ("client" or "server"), whose order between the sides may vary.
    std::vector<std::string> Of(const std::string& side) const {
        std::vector<std::string> out;
        for (const std::string& l : lines) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. A side's name further inside a line does not count.
            if (l.rfind(side + " ", 0) == 0) {
                out.push_back(l);
            }
        }
        return out;
    }
};

class ServerSide : public DABServerEvents {
  public:
    explicit ServerSide(Log& log) : log_(log) {}
    size_t blocks = 0;
    // Counting blocks makes a re-send visible: the same text again raises no SetDLS event, but it
    // still arrives as data.
    void DataArrival(const std::string& /*data*/) override { ++blocks; }
    void ClientLogin(const std::string& s, bool ok, const std::string& ip,
                     std::string& /*name*/) override {
        log_.lines.push_back("server ClientLogin " + s + (ok ? " ok " : " failed ") + ip);
    }
    void ClientTerminate(const std::string& s) override {
        log_.lines.push_back("server ClientTerminate " + s);
    }
    void SetDLS(const std::string& s, const std::string& t) override {
        log_.lines.push_back("server SetDLS " + s + " " + t);
    }
    void ClearDLS(const std::string& s, const std::string& t) override {
        log_.lines.push_back("server ClearDLS " + s + " " + t);
    }

  private:
    Log& log_;
};

// A pass-through host: logs on as soon as the version is agreed.
class ClientSide : public DABClientEvents {
  public:
    ClientSide(Log& log, std::string service, std::string password)
        : log_(log), service_(std::move(service)), password_(std::move(password)) {}
    // Filled in after construction, because the client needs this object's address first. It must
    // be set before Connect, since Connected uses it.
    DABClient* client = nullptr;
    void Connected() override {
        log_.lines.push_back("client Connected");
        client->ServiceLogin(service_, password_);
    }
    void ConnectFailure() override { log_.lines.push_back("client ConnectFailure"); }
    void Closed() override { log_.lines.push_back("client Closed"); }
    void SetDLSSuccess() override { log_.lines.push_back("client SetDLSSuccess"); }
    void ClearDLSSuccess() override { log_.lines.push_back("client ClearDLSSuccess"); }
    void LoginSuccess() override { log_.lines.push_back("client LoginSuccess"); }
    void LoginFailure() override { log_.lines.push_back("client LoginFailure"); }

  private:
    Log& log_;
    std::string service_, password_;
};

class LinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Port 0 lets the system choose a free port; the real number is known only after Listen,
        // through BoundPort.
        server.setListenPort(0);
        server.Listen();
        port = static_cast<int16_t>(server.BoundPort());
        ASSERT_TRUE(server.AddService("News", "secret", "Default Message in use"));
        // Adding the service already raised a ClearDLS event, and the port setter may be heard
        // too; the log starts empty for the test.
        log.lines.clear();
    }

    // A client whose host logs on with these credentials once connected; it connects at once.
    void StartClient(const std::string& service, const std::string& password) {
        clientEvents = std::make_unique<ClientSide>(log, service, password);
        client = std::make_unique<DABClient>(clientEvents.get());
        clientEvents->client = client.get();
        // The short interval lets the hold-time test see several re-sends in a short time.
        client->setMsgPollInterval(1);
        ASSERT_EQ(client->Connect("127.0.0.1", port), DABRSuccess);
    }

    // The log is declared first and so destroyed last, because both sides keep a reference to it.
    // The client is declared last and goes before its event receiver.
    Log log;
    ServerSide serverEvents{log};
    DABServer server{&serverEvents};
    int16_t port = 0;
    std::unique_ptr<ClientSide> clientEvents;
    std::unique_ptr<DABClient> client;
};

TEST_F(LinkTest, PassThroughSetsClearsAndCloses) {
    StartClient("News", "secret");
    ASSERT_TRUE(log.Wait("client LoginSuccess"));
    EXPECT_EQ(client->State(), DABLoggedOn);

    client->SetDLS("Now: the news");
    ASSERT_TRUE(log.Wait("client SetDLSSuccess"));
    client->ClearDLS();
    ASSERT_TRUE(log.Wait("client ClearDLSSuccess"));
    EXPECT_EQ(client->CloseConnection(), DABRSuccess);
    // The server handles the close after the client has already finished, so its last event has to
    // be awaited before the lists are compared.
    ASSERT_TRUE(log.Wait("server ClientTerminate News"));
    EXPECT_EQ(
        log.Of("client"),
        (std::vector<std::string>{"client Connected", "client LoginSuccess", "client SetDLSSuccess",
                                  "client ClearDLSSuccess", "client Closed"}));
    // The default is announced twice: once for CLEAR_DLS and once more for CLOSE_DLS, which raises
    // it even though the default is already showing.
    EXPECT_EQ(log.Of("server"), (std::vector<std::string>{
                                    "server ClientLogin News ok 127.0.0.1",
                                    "server SetDLS News Now: the news",
                                    "server ClearDLS News Default Message in use",
                                    "server ClearDLS News Default Message in use",
                                    "server ClientTerminate News",
                                }));
}

TEST_F(LinkTest, WrongPasswordFailsAndTheServerCloses) {
    StartClient("News", "guess");
    ASSERT_TRUE(log.Wait("client Closed"));
    // Here the whole log can be compared, because each step causes the next and the two sides
    // cannot change places.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"client Connected",
                                                   "server ClientLogin News failed 127.0.0.1",
                                                   "client LoginFailure", "client Closed"}));
    EXPECT_EQ(client->State(), DABClosed);
}

TEST_F(LinkTest, TheServerHoldsTheTextWhileTheClientResendsIt) {
    platform::ManualSteadyClock clock;
    server.SetSteadyClock(&clock);
    // With a hold time of 1, a text runs out when more than one whole second has passed: 1500 ms
    // counts as 1 and holds, 2000 ms counts as 2 and ends it.
    server.setMsgTimeOut(1);
    StartClient("News", "secret");
    ASSERT_TRUE(log.Wait("client LoginSuccess"));
    client->SetDLS("kept alive");
    ASSERT_TRUE(log.Wait("client SetDLSSuccess"));
    // Each step is within the hold time of the last re-send, though the steps add up beyond it.
    for (int step = 0; step < 3; ++step) {
        clock.Advance(1500);
        // Counted after the clock has moved, so the block awaited next is a re-send stamped with
        // the new time. The hold then starts again from there, and three steps add up to 4500 ms
        // without a clear.
        const size_t blocks = serverEvents.blocks;
        ASSERT_TRUE(WaitFor([&] { return serverEvents.blocks > blocks; }));
        // Calls the check for connection 1 directly, so the result follows the manual clock and
        // not the moment at which the real timer fires.
        server.tmrResetMsg_Timer(1);
    }
    EXPECT_FALSE(log.Has("server ClearDLS News Default Message in use"));
    // Past the hold time with no re-send in between, the default returns.
    clock.Advance(2000);
    server.tmrResetMsg_Timer(1);
    // No wait is needed: the event is raised inside the timer call.
    EXPECT_TRUE(log.Has("server ClearDLS News Default Message in use"));
    EXPECT_EQ(client->CloseConnection(), DABRSuccess);
}

}  // namespace
}  // namespace corvane
