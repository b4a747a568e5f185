// Tests of the DLS text client against a scripted text server on 127.0.0.1.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dablink/DABClient.h"
#include "tests/support/tcppeer.h"

namespace corvane {
namespace {

using test::ScriptedServer;
using test::WaitFor;

class ClientRecorder : public DABClientEvents {
  public:
    std::vector<std::string> events;
    std::function<void()> onConnected;

    void Connected() override {
        events.push_back("Connected");
        // The hook is empty in most tests, and calling an empty std::function throws. It runs
        // after the event is stored, so whatever it triggers is recorded behind "Connected".
        if (onConnected) {
            onConnected();
        }
    }
    void ConnectFailure() override { events.push_back("ConnectFailure"); }
    void Closed() override { events.push_back("Closed"); }
    void SetDLSSuccess() override { events.push_back("SetDLSSuccess"); }
    void SetDLSFailure() override { events.push_back("SetDLSFailure"); }
    void ClearDLSSuccess() override { events.push_back("ClearDLSSuccess"); }
    void ClearDLSFailure() override { events.push_back("ClearDLSFailure"); }
    void LoginSuccess() override { events.push_back("LoginSuccess"); }
    void LoginFailure() override { events.push_back("LoginFailure"); }
    // The version is folded into the recorded text, so one comparison such as "VersionFailure(1)"
    // checks both the event and its argument.
    void VersionSuccess(std::string& v) override { events.push_back("VersionSuccess(" + v + ")"); }
    void VersionFailure(std::string& v) override { events.push_back("VersionFailure(" + v + ")"); }
    void PropertyChanged(const std::string& key) override { events.push_back("Changed " + key); }

    bool Has(const std::string& e) const {
        return std::find(events.begin(), events.end(), e) != events.end();
    }
    // An entry recorded before the call satisfies the wait as well, so a test that waits for a
    // repeated event has to clear the list first.
    bool WaitEvent(const std::string& e) const {
        return WaitFor([&] { return Has(e); });
    }
};

class ClientTest : public ::testing::Test {
  protected:
    // Connects and answers the greeting and the version; the client is then DABConnected.
    void Handshake() {
        // A port above 32767 turns negative in this cast: 50000 becomes -15536. The 16 bits stay
        // the same, so the client has to read them as unsigned to reach the server.
        ASSERT_EQ(client.Connect("127.0.0.1", static_cast<int16_t>(server.port())), DABRSuccess);
        // DABRSuccess means only that the attempt has begun. The state stays DABConnecting through
        // the greeting and the version exchange, until the version is answered.
        EXPECT_EQ(client.State(), DABConnecting);
        ASSERT_TRUE(server.WaitConnection());
        ASSERT_TRUE(server.WaitLines(1));
        EXPECT_EQ(server.lines()[0], "RS_DLS_CLIENT");
        server.Send("RS_DLS_SERVER\r");
        ASSERT_TRUE(server.WaitLines(2));
        EXPECT_EQ(server.lines()[1], "RS_DLS_VERSION 1");
        server.Send("OK\r");
        ASSERT_TRUE(rec.WaitEvent("Connected"));
        EXPECT_EQ(client.State(), DABConnected);
        // Dropping "Connected" here, and any "Changed ..." entry from setters called earlier, lets
        // a test compare the list with just what it causes itself.
        rec.events.clear();
    }

    // Logs on and answers it.
    void LogOn() {
        client.ServiceLogin("News", "secret");
        EXPECT_EQ(client.State(), DABLoggingOn);
        // The count is taken after the call, so the wait for two more holds only while the SERVICE
        // and PASSWORD lines have not yet been taken in by the server.
        const size_t before = server.lines().size();
        ASSERT_TRUE(server.WaitLines(before + 2));
        // One "OK" answers the pair of lines; a second one would be left over for the next
        // request.
        server.Send("OK\r");
        ASSERT_TRUE(rec.WaitEvent("LoginSuccess"));
        rec.events.clear();
    }

    // Members are destroyed in reverse order, so the client goes first. It holds a pointer to rec,
    // which must still exist while the client shuts down.
    ScriptedServer server;
    ClientRecorder rec;
    DABClient client{&rec};
};

TEST(ClientCalls, RefusedInTheWrongStateOrWithBadArguments) {
    ClientRecorder rec;
    DABClient client(&rec);
    EXPECT_EQ(client.State(), DABClosed);
    // A bad argument gives the same code as a wrong state, so a caller cannot tell the two apart
    // from the result.
    EXPECT_EQ(client.Connect("", 4000), DABRInvalidState);
    EXPECT_EQ(client.Connect("127.0.0.1", 0), DABRInvalidState);
    EXPECT_EQ(client.CloseConnection(), DABRInvalidState);
    // Nothing is sent and nothing is raised while no socket is open.
    client.ServiceLogin("News", "pw");
    client.SetDLS("text");
    client.ClearDLS();
    EXPECT_FALSE(client.CheckVersion("1"));
    EXPECT_EQ(client.State(), DABClosed);
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(client.ServerAddress(), "");
    EXPECT_EQ(client.ServerVersion(), "");

    ScriptedServer server;
    EXPECT_EQ(client.Connect("127.0.0.1", static_cast<int16_t>(server.port())), DABRSuccess);
    // Nothing waits between these calls, so the first attempt is still under way. Both a second
    // Connect and a CloseConnection are refused in DABConnecting.
    EXPECT_EQ(client.Connect("127.0.0.1", static_cast<int16_t>(server.port())), DABRInvalidState);
    EXPECT_EQ(client.CloseConnection(), DABRInvalidState);
}

TEST(ClientCalls, IntervalsAreHeldToTheirRanges) {
    ClientRecorder rec;
    DABClient client(&rec);
    EXPECT_EQ(client.TimeOut(), 10);
    EXPECT_EQ(client.PollInterval(), 20);
    EXPECT_EQ(client.MsgPollInterval(), 15);
    platform::PropertyBag bag;
    client.WriteProperties(bag);
    // Values still at their defaults are not written, so an untouched client leaves the bag empty.
    EXPECT_TRUE(bag.Names().empty());
    struct Case {
        // Pointers to members let one table drive three setter and getter pairs.
        void (DABClient::*set)(int16_t);
        int16_t (DABClient::*get)() const;
        int16_t in, out;
    };
    // All rows act on the same client, so their order matters: the last row for each property
    // leaves 300, 1 and 7. All three differ from the defaults 10, 20 and 15, which is why all
    // three are saved below.
    const Case cases[] = {
        {&DABClient::setTimeOut, &DABClient::TimeOut, 500, 300},
        {&DABClient::setTimeOut, &DABClient::TimeOut, 0, 1},
        {&DABClient::setTimeOut, &DABClient::TimeOut, 300, 300},
        {&DABClient::setPollInterval, &DABClient::PollInterval, 0, 1},
        {&DABClient::setPollInterval, &DABClient::PollInterval, 90, 60},
        {&DABClient::setPollInterval, &DABClient::PollInterval, -3, 1},
        {&DABClient::setMsgPollInterval, &DABClient::MsgPollInterval, 61, 60},
        {&DABClient::setMsgPollInterval, &DABClient::MsgPollInterval, 7, 7},
    };
    for (const Case& c : cases) {
        (client.*c.set)(c.in);
        EXPECT_EQ((client.*c.get)(), c.out) << c.in;
    }
    // Eight calls give eight events; a value that had to be clamped is announced just like one
    // taken as given.
    EXPECT_EQ(rec.events.size(), std::size(cases));
    EXPECT_EQ(rec.events.front(), "Changed TimeOut");
    client.WriteProperties(bag);
    EXPECT_EQ(bag.Names(),
              (std::vector<std::string>{"TimeOut", "PollInterval", "MsgPollInterval"}));
    EXPECT_EQ(bag.ReadInt16("MsgPollInterval", 0), 7);

    // Values read back pass through the setters and their ranges.
    platform::PropertyBag saved;
    // The bag stores 1000 and 0 as they are. The ranges are applied on reading, which gives 300
    // and 1.
    saved.WriteProperty("TimeOut", int16_t{1000});
    saved.WriteProperty("PollInterval", int16_t{0});
    // This client has no event receiver, so the setters used while loading must work without one.
    DABClient loaded;
    loaded.ReadProperties(saved);
    EXPECT_EQ(loaded.TimeOut(), 300);
    EXPECT_EQ(loaded.PollInterval(), 1);
    // The key is absent from the bag, so the default stays.
    EXPECT_EQ(loaded.MsgPollInterval(), 15);
}

TEST_F(ClientTest, HandshakeAndLogOn) {
    Handshake();
    EXPECT_EQ(client.ServerVersion(), "1");
    EXPECT_EQ(client.ServerAddress(), "127.0.0.1");
    EXPECT_EQ(client.ServerAddressIP(), "127.0.0.1");
    EXPECT_EQ(client.ServerPort(), static_cast<int16_t>(server.port()));
    // With the version answered, no reply is outstanding: the time-out is stopped and the
    // keep-alive has taken over.
    EXPECT_TRUE(client.KeepAliveRunning());
    EXPECT_FALSE(client.TimeOutRunning());

    client.ServiceLogin("News", "secret");
    EXPECT_EQ(client.State(), DABLoggingOn);
    ASSERT_TRUE(server.WaitLines(4));
    // SERVICE and PASSWORD go out in one write.
    EXPECT_EQ(server.blocks().back(), "SERVICE News\rPASSWORD secret\r");
    server.Send("OK\r");
    ASSERT_TRUE(rec.WaitEvent("LoginSuccess"));
    EXPECT_EQ(client.State(), DABLoggedOn);
    // The version is reported in DABConnected but reads as empty after the log-on.
    EXPECT_EQ(client.ServerVersion(), "");

    client.SetDLS("now playing");
    client.ClearDLS();
    ASSERT_TRUE(server.WaitLines(6));
    EXPECT_EQ(server.lines()[4], "SET_DLS now playing");
    EXPECT_EQ(server.lines()[5], "CLEAR_DLS");
}

TEST_F(ClientTest, RefusedVersionClosesWithoutClosedEvent) {
    ASSERT_EQ(client.Connect("127.0.0.1", static_cast<int16_t>(server.port())), DABRSuccess);
    ASSERT_TRUE(server.WaitLines(1));
    server.Send("RS_DLS_SERVER\r");
    ASSERT_TRUE(server.WaitLines(2));
    server.Send("FAIL\r");
    ASSERT_TRUE(rec.WaitEvent("VersionFailure(1)"));
    EXPECT_EQ(client.State(), DABClosed);
    EXPECT_TRUE(server.WaitClosed());
    // The exact list shows that neither Closed nor ConnectFailure follows, although the client
    // closes the connection itself. A host has to take VersionFailure as the end of the attempt.
    EXPECT_EQ(rec.events, std::vector<std::string>{"VersionFailure(1)"});
    EXPECT_FALSE(client.TimeOutRunning());
    EXPECT_FALSE(client.KeepAliveRunning());
}

TEST_F(ClientTest, OneReplyAnswersEveryWaitingRequestAndLinesMaySplit) {
    Handshake();
    client.ServiceLogin("News", "secret");
    client.SetDLS("x");
    // Two handshake lines, two for the log-on and one for the text: both requests are now waiting
    // for a reply.
    ASSERT_TRUE(server.WaitLines(5));
    // "OK" CR then the first half of the next "OK".
    server.Send("OK\rO");
    ASSERT_TRUE(rec.WaitEvent("SetDLSSuccess"));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"LoginSuccess", "SetDLSSuccess"}));
    client.ClearDLS();
    ASSERT_TRUE(server.WaitLines(6));
    // The "O" kept from the earlier block and this "K" make up one "OK". Were the pieces read
    // separately, neither would match and the clear would stay unanswered.
    server.Send("K\r");
    ASSERT_TRUE(rec.WaitEvent("ClearDLSSuccess"));
    EXPECT_EQ(rec.events.size(), 3u);

    // Two replies in one block: both are handled; "FAIL" answers the set.
    rec.events.clear();
    client.SetDLS("y");
    ASSERT_TRUE(server.WaitLines(7));
    // "FAIL" uses up the one waiting request. The "OK" after it finds nothing to answer, and the
    // late greeting and the unknown line raise no event.
    server.Send("FAIL\rOK\rRS_DLS_SERVER\rNOISE\r");
    ASSERT_TRUE(rec.WaitEvent("SetDLSFailure"));
    EXPECT_TRUE(WaitFor([&] { return client.State() == DABLoggedOn; }));
    EXPECT_EQ(rec.events, std::vector<std::string>{"SetDLSFailure"});
}

TEST_F(ClientTest, ALogOnSentFromConnectedWaitsForItsOwnReply) {
    // The host logs on from its Connected handler: the version's "OK" must not answer it.
    rec.onConnected = [&] { client.ServiceLogin("News", "wrong"); };
    ASSERT_EQ(client.Connect("127.0.0.1", static_cast<int16_t>(server.port())), DABRSuccess);
    ASSERT_TRUE(server.WaitLines(1));
    server.Send("RS_DLS_SERVER\r");
    ASSERT_TRUE(server.WaitLines(2));
    // This answers the version. The log-on goes out while that reply is being handled, so the
    // client must settle the version request before it raises Connected.
    server.Send("OK\r");
    ASSERT_TRUE(server.WaitLines(4));
    EXPECT_EQ(client.State(), DABLoggingOn);
    EXPECT_FALSE(rec.Has("LoginSuccess"));
    server.Send("FAIL\r");
    ASSERT_TRUE(rec.WaitEvent("LoginFailure"));
    // A refused log-on falls back to DABConnected and not to DABClosed, so the host may try again
    // on the same connection.
    EXPECT_EQ(client.State(), DABConnected);
    EXPECT_FALSE(rec.Has("LoginSuccess"));
}

TEST_F(ClientTest, ConnectTimesOutWhenTheServerIsSilent) {
    client.setTimeOut(1);
    // setTimeOut raised "Changed TimeOut", which would spoil the exact comparison below.
    rec.events.clear();
    // The server accepts the socket but sends no greeting, so the time-out has to cover the wait
    // for the greeting and not just the opening of the socket.
    ASSERT_EQ(client.Connect("127.0.0.1", static_cast<int16_t>(server.port())), DABRSuccess);
    ASSERT_TRUE(rec.WaitEvent("ConnectFailure"));
    EXPECT_EQ(rec.events, std::vector<std::string>{"ConnectFailure"});
    EXPECT_EQ(client.State(), DABClosed);
    EXPECT_TRUE(server.WaitClosed());
    // Accepted again once closed.
    EXPECT_EQ(client.Connect("127.0.0.1", static_cast<int16_t>(server.port())), DABRSuccess);
}

TEST_F(ClientTest, VersionTimesOut) {
    client.setTimeOut(1);
    rec.events.clear();
    ASSERT_EQ(client.Connect("127.0.0.1", static_cast<int16_t>(server.port())), DABRSuccess);
    ASSERT_TRUE(server.WaitLines(1));
    server.Send("RS_DLS_SERVER\r");
    ASSERT_TRUE(rec.WaitEvent("ConnectFailure"));
    // A silent server gives both events, the version's first. A refused version, by contrast,
    // gives VersionFailure alone.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"VersionFailure(1)", "ConnectFailure"}));
    EXPECT_EQ(client.State(), DABClosed);
}

TEST_F(ClientTest, UnansweredLogOnTimesOutOnceAndKeepAliveResumes) {
    Handshake();
    client.setTimeOut(1);
    // The shortest interval brings the keep-alive round quickly once the log-on has timed out.
    client.setPollInterval(1);
    rec.events.clear();
    client.ServiceLogin("News", "secret");
    ASSERT_TRUE(rec.WaitEvent("LoginFailure"));
    EXPECT_EQ(client.State(), DABConnected);
    EXPECT_FALSE(client.TimeOutRunning());
    // The keep-alive goes out again: two more greetings after the log-on lines.
    ASSERT_TRUE(server.WaitLines(6));
    EXPECT_EQ(server.lines()[4], "RS_DLS_CLIENT");
    EXPECT_EQ(server.lines()[5], "RS_DLS_CLIENT");
    // The two greetings went unanswered as well and still raised nothing: a keep-alive does not
    // count as a request that can fail.
    EXPECT_EQ(rec.events, std::vector<std::string>{"LoginFailure"});
}

TEST_F(ClientTest, KeepAliveWaitsWhileAReplyIsOutstanding) {
    Handshake();
    client.SetDLS("held");
    ASSERT_TRUE(server.WaitLines(3));
    client.tmrKeepAlive_Timer();  // a reply is outstanding: silent
    server.Send("OK\r");
    ASSERT_TRUE(rec.WaitEvent("SetDLSSuccess"));
    // With the reply in, the same call now sends a greeting. Calling the handler directly avoids
    // waiting for the default interval of 20.
    client.tmrKeepAlive_Timer();
    ASSERT_TRUE(server.WaitLines(4));
    EXPECT_EQ(server.lines(), (std::vector<std::string>{"RS_DLS_CLIENT", "RS_DLS_VERSION 1",
                                                        "SET_DLS held", "RS_DLS_CLIENT"}));
}

TEST_F(ClientTest, TextIsResentUntilCleared) {
    // Set before Handshake, which clears the "Changed" entry, and before the text is sent, so the
    // re-sends follow the short interval.
    client.setMsgPollInterval(1);
    Handshake();
    LogOn();
    client.SetDLS("on air");
    ASSERT_TRUE(server.WaitLines(5));
    server.Send("OK\r");
    ASSERT_TRUE(rec.WaitEvent("SetDLSSuccess"));
    EXPECT_TRUE(client.KeepMsgAliveRunning());
    // Two re-sends of the same line; their replies raise nothing.
    for (size_t n = 6; n <= 7; ++n) {
        ASSERT_TRUE(server.WaitLines(n));
        EXPECT_EQ(server.lines()[n - 1], "SET_DLS on air");
        server.Send("OK\r");
    }
    client.ClearDLS();
    // Another re-send may slip in before the clear, so the last line is checked here instead of a
    // fixed count.
    ASSERT_TRUE(WaitFor([&] { return server.lines().back() == "CLEAR_DLS"; }));
    server.Send("OK\r");
    ASSERT_TRUE(rec.WaitEvent("ClearDLSSuccess"));
    EXPECT_FALSE(client.KeepMsgAliveRunning());
    // The first "OK" raised the event; the replies to the re-sends added none.
    EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "SetDLSSuccess"), 1);
}

TEST_F(ClientTest, ServerCloseEndsEveryWaitingRequest) {
    client.setMsgPollInterval(1);
    Handshake();
    LogOn();
    client.SetDLS("a");
    ASSERT_TRUE(server.WaitLines(5));
    server.Send("OK\r");
    ASSERT_TRUE(rec.WaitEvent("SetDLSSuccess"));
    rec.events.clear();
    // Three requests are left waiting. On the disconnect each one fails once, in the order log-on,
    // clear, text, and Closed comes last.
    client.ServiceLogin("Other", "pw");
    client.ClearDLS();
    client.SetDLS("b");
    server.peer().disconnectFromHost();
    ASSERT_TRUE(rec.WaitEvent("Closed"));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"LoginFailure", "ClearDLSFailure",
                                                    "SetDLSFailure", "Closed"}));
    EXPECT_EQ(client.State(), DABClosed);
    EXPECT_FALSE(client.TimeOutRunning());
    EXPECT_FALSE(client.KeepAliveRunning());
    // The re-send timer was running for "a". It has to stop with the connection, or it would go on
    // sending to a closed socket.
    EXPECT_FALSE(client.KeepMsgAliveRunning());
    EXPECT_EQ(client.ServerAddress(), "");
}

TEST_F(ClientTest, CloseConnectionSendsCloseAndForgetsRequests) {
    Handshake();
    LogOn();
    client.SetDLS("pending");
    EXPECT_EQ(client.CloseConnection(), DABRSuccess);
    EXPECT_EQ(client.State(), DABClosed);
    // The events are compared without waiting, so CloseConnection raises them before it returns.
    // The unanswered text fails first, then Closed follows.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"SetDLSFailure", "Closed"}));
    ASSERT_TRUE(server.WaitClosed());
    EXPECT_EQ(server.lines().back(), "CLOSE_DLS");
    EXPECT_FALSE(client.TimeOutRunning());
    EXPECT_FALSE(client.KeepAliveRunning());

    // A later connection starts clean: an early "OK" there answers nothing.
    rec.events.clear();
    ASSERT_EQ(client.Connect("127.0.0.1", static_cast<int16_t>(server.port())), DABRSuccess);
    // The second argument picks the connection, counted from 0, so 1 is the one just opened. Its
    // line count starts afresh.
    ASSERT_TRUE(server.WaitConnection(1));
    ASSERT_TRUE(server.WaitLines(1, 1));
    server.Send("OK\r", 1);
    server.Send("RS_DLS_SERVER\r", 1);
    ASSERT_TRUE(server.WaitLines(2, 1));
    // The early "OK" answered neither the dropped text nor the version, which had not been sent
    // when it arrived.
    EXPECT_TRUE(rec.events.empty());
}

TEST_F(ClientTest, RefusedConnectionShowsAsClosed) {
    const int port = test::UnusedPort();
    // The refusal arrives later, so Connect still reports success. The host learns of it through
    // Closed, not through ConnectFailure.
    ASSERT_EQ(client.Connect("127.0.0.1", static_cast<int16_t>(port)), DABRSuccess);
    ASSERT_TRUE(rec.WaitEvent("Closed"));
    EXPECT_EQ(rec.events, std::vector<std::string>{"Closed"});
    EXPECT_EQ(client.State(), DABClosed);
    EXPECT_FALSE(client.TimeOutRunning());
}

TEST_F(ClientTest, LineEndsInsideTextsCannotInjectRequests) {
    Handshake();
    // A carriage return ends a line on the wire, so an unchanged name would send CLOSE_DLS as a
    // request of its own. Each one goes out as a space, and the line count stays at five.
    client.ServiceLogin("News\rCLOSE_DLS", "pw\rX");
    client.SetDLS("a\rCLOSE_DLS");
    ASSERT_TRUE(server.WaitLines(5));
    EXPECT_EQ(server.lines()[2], "SERVICE News CLOSE_DLS");
    EXPECT_EQ(server.lines()[3], "PASSWORD pw X");
    EXPECT_EQ(server.lines()[4], "SET_DLS a CLOSE_DLS");
}

TEST_F(ClientTest, OverlongReplyDisconnects) {
    Handshake();
    // No line end is sent, so the client has to give up on length alone instead of collecting an
    // endless line.
    server.Send(std::string(dls::kMaxLineLength + 10, 'z'));
    ASSERT_TRUE(rec.WaitEvent("Closed"));
    EXPECT_EQ(client.State(), DABClosed);
    EXPECT_TRUE(server.WaitClosed());
}

}  // namespace
}  // namespace corvane
