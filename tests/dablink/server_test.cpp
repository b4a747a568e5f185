// Tests of the DLS text server: service table, wire replies, log-on, hold time, connection limits.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dablink/DABServer.h"
#include "platform/steadyclock.h"
#include "platform/tcpsocket.h"
#include "platform/vberr.h"
#include "tests/support/tcppeer.h"

namespace corvane {
namespace {

using test::ScriptedPeer;
using test::WaitFor;

// Records every event as one text; optional hooks run inside an event.
class ServerRecorder : public DABServerEvents {
  public:
    std::vector<std::string> events;
    // Kept apart from events, because the number of blocks depends on how the bytes happen to be
    // split and would make exact event lists unreliable.
    std::vector<std::string> data;
    std::vector<std::string> logins;  // "service|ok|ip"
    std::function<void()> onLogin;
    std::function<void()> onSetDls;

    void DataArrival(const std::string& d) override { data.push_back(d); }
    void ClientLogin(const std::string& service, bool ok, const std::string& ip,
                     std::string& /*name*/) override {
        events.push_back("ClientLogin(" + service + "," + (ok ? "True" : "False") + ")");
        logins.push_back(service + "|" + (ok ? "1" : "0") + "|" + ip);
        // The hook runs after the event has been recorded, so events that arrive while it waits
        // are listed behind this one.
        if (onLogin) {
            onLogin();
        }
    }
    void ClientTerminate(const std::string& service) override {
        events.push_back("ClientTerminate(" + service + ")");
    }
    void SetDLS(const std::string& service, const std::string& text) override {
        events.push_back("SetDLS(" + service + "," + text + ")");
        // The text is recorded before the hook runs, so it stays in the list even if the hook
        // throws.
        if (onSetDls) {
            onSetDls();
        }
    }
    void ClearDLS(const std::string& service, const std::string& text) override {
        events.push_back("ClearDLS(" + service + "," + text + ")");
    }
    void PropertyChanged(const std::string& key) override { events.push_back("Changed " + key); }

    bool Has(const std::string& e) const {
        return std::find(events.begin(), events.end(), e) != events.end();
    }
    bool WaitEvent(const std::string& e) const {
        return WaitFor([&] { return Has(e); });
    }
};

// The text that News falls back to whenever its own text ends.
const std::string kDefault = "Default Message in use";

// Each test gets a new server on a free port with two services, News and Sport. Their default
// texts differ, so a ClearDLS event shows whose default came back.
class ServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server = std::make_unique<DABServer>(&rec);
        server->setListenPort(0);
        server->Listen();
        port = server->BoundPort();
        // BoundPort gives 0 while the server is not listening, so this also checks that Listen
        // worked.
        ASSERT_GT(port, 0);
        ASSERT_TRUE(server->AddService("News", "secret", kDefault));
        ASSERT_TRUE(server->AddService("Sport", "goal", "Sport default"));
        // The port setter and both AddService calls raised events; tests compare with a list that
        // starts empty.
        rec.events.clear();
    }

    std::unique_ptr<ScriptedPeer> Peer() {
        auto peer = std::make_unique<ScriptedPeer>(port);
        EXPECT_TRUE(peer->connected());
        return peer;
    }

    // A peer logged on to `service`.
    std::unique_ptr<ScriptedPeer> LoggedOn(const std::string& service, const std::string& pass) {
        auto peer = Peer();
        peer->Send("SERVICE " + service + "\rPASSWORD " + pass + "\r");
        // Two lines are sent but one reply is expected, because SERVICE is not answered by itself.
        // The peer is new, so this reply is its first line.
        EXPECT_TRUE(peer->WaitLines(1));
        EXPECT_EQ(peer->lines().back(), "OK");
        return peer;
    }

    // Sends lines and waits for `replies` more replies; returns the new ones.
    static std::vector<std::string> Exchange(ScriptedPeer& peer, const std::string& bytes,
                                             size_t replies) {
        // Replies pile up over the life of a peer, so the new ones are those behind this count.
        const size_t before = peer.lines().size();
        peer.Send(bytes);
        EXPECT_TRUE(peer.WaitLines(before + replies)) << bytes;
        // Returns whatever lies behind the old count, so a surplus reply that has already come in
        // shows up and fails the caller's comparison.
        return {peer.lines().begin() + static_cast<long>(before), peer.lines().end()};
    }

    // Declared before the server and so destroyed after it: the server holds a pointer to the
    // recorder.
    ServerRecorder rec;
    std::unique_ptr<DABServer> server;
    int port = 0;
};

TEST(ServerTable, SlotsNamesAndPasswords) {
    ServerRecorder rec;
    DABServer server(&rec);
    EXPECT_EQ(server.ServiceCount(), 0);
    EXPECT_EQ(server.ServiceName(1), "");

    EXPECT_TRUE(server.AddService("News", "pw", kDefault));
    // A new service announces its default text at once, through ClearDLS, before any source has
    // logged on.
    EXPECT_EQ(rec.events, std::vector<std::string>{"ClearDLS(News," + kDefault + ")"});
    EXPECT_FALSE(server.AddService("News", "other", "x"));
    EXPECT_FALSE(server.AddService("", "pw", "x"));
    EXPECT_TRUE(server.AddService("Sport", "pw", "s"));
    EXPECT_TRUE(server.AddService("Weather", "pw", "w"));
    EXPECT_EQ(server.ServiceCount(), 3);

    EXPECT_TRUE(server.RemoveService("Sport"));
    EXPECT_FALSE(server.RemoveService("Sport"));
    EXPECT_FALSE(server.RemoveService(""));
    // Removal frees slot 2 but does not move Weather down from slot 3. The count is that of the
    // highest slot in use, not of the names, so it stays at 3 with an empty name in the middle.
    EXPECT_EQ(server.ServiceCount(), 3);
    EXPECT_EQ(server.ServiceName(2), "");
    // Out-of-range indexes read the first and the last slot.
    EXPECT_EQ(server.ServiceName(0), "News");
    EXPECT_EQ(server.ServiceName(-4), "News");
    EXPECT_EQ(server.ServiceName(99), "Weather");

    // A name that lies beyond the first free slot is still found; a new one reuses the slot.
    EXPECT_FALSE(server.AddService("Weather", "pw", "w"));
    EXPECT_TRUE(server.AddService("Traffic", "pw", "t"));
    EXPECT_EQ(server.ServiceName(2), "Traffic");
    EXPECT_EQ(server.ServiceCount(), 3);

    // Slot 1 free reads as an empty table.
    EXPECT_TRUE(server.RemoveService("News"));
    EXPECT_EQ(server.ServiceCount(), 0);

    struct Case {
        std::string name, newPass, confirm;
        bool result;
    };
    // An unknown or empty name gives true, even where the two passwords differ; false means that a
    // known service got a confirmation that does not match. Traffic still sits in slot 2 after
    // News left slot 1, so the last two rows also show that the search goes past a free slot.
    const Case cases[] = {{"Unknown", "a", "b", true},
                          {"", "a", "a", true},
                          {"Traffic", "new", "typo", false},
                          {"Traffic", "new", "new", true}};
    for (const Case& c : cases) {
        EXPECT_EQ(server.ChangeServicePassword(c.name, c.newPass, c.confirm), c.result) << c.name;
    }
}

TEST(ServerTable, SavedPropertiesAndClamps) {
    ServerRecorder rec;
    DABServer server(&rec);
    EXPECT_EQ(server.ListenPort(), 4000);
    EXPECT_EQ(server.MsgTimeOut(), 15);
    platform::PropertyBag bag;
    server.WriteProperties(bag);
    // Values equal to their defaults are left out, so an unchanged server saves nothing.
    EXPECT_TRUE(bag.Names().empty());
    server.setListenPort(4001);
    // The lower bound is 0, so -5 is stored as 0. As 0 differs from the default 15, it is written
    // to the bag.
    server.setMsgTimeOut(-5);
    EXPECT_EQ(server.MsgTimeOut(), 0);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"Changed ListenPort", "Changed MsgTimeOut"}));
    server.WriteProperties(bag);
    EXPECT_EQ(bag.Names(), (std::vector<std::string>{"ListenPort", "MsgTimeOut"}));
    EXPECT_EQ(bag.ReadInt16("ListenPort", 0), 4001);

    // Loading also has to work without an event receiver.
    DABServer loaded;
    loaded.ReadProperties(bag);
    EXPECT_EQ(loaded.ListenPort(), 4001);
    EXPECT_EQ(loaded.MsgTimeOut(), 0);
}

TEST(ServerListen, PortInUseIsRaisedToTheCaller) {
    QTcpServer occupant;
    // The system picks the port, and the occupant keeps it until the test ends, so the server's
    // attempt is bound to collide.
    ASSERT_TRUE(occupant.listen(QHostAddress::Any, 0));
    DABServer server;
    server.setListenPort(static_cast<int16_t>(occupant.serverPort()));
    try {
        server.Listen();
        // Reached only if Listen returns normally. The failure is expected as a VBError, not as a
        // return value.
        FAIL() << "Listen succeeded on a port in use";
    } catch (const VBError& e) {
        EXPECT_EQ(e.Number, platform::sckerr::AddressInUse);
    }
    // A failed Listen must not leave the server reporting a port.
    EXPECT_EQ(server.BoundPort(), 0);
}

TEST_F(ServerTest, SampleExchange) {
    auto peer = Peer();
    // Six lines bring five replies: SERVICE is silent, and the answer to the log-on comes with
    // PASSWORD.
    const auto replies = Exchange(*peer,
                                  "RS_DLS_CLIENT\rRS_DLS_VERSION 1\rSERVICE News\rPASSWORD "
                                  "secret\rSET_DLS hello\rCLEAR_DLS\r",
                                  5);
    EXPECT_EQ(replies, (std::vector<std::string>{"RS_DLS_SERVER", "OK", "OK", "OK", "OK"}));
    EXPECT_EQ(rec.logins, std::vector<std::string>{"News|1|127.0.0.1"});
    // The close is acknowledged first and the socket closed afterwards, so a source can tell a
    // clean end from a lost connection.
    EXPECT_EQ(Exchange(*peer, "CLOSE_DLS\r", 1), std::vector<std::string>{"OK"});
    EXPECT_TRUE(peer->WaitClosed());
    // The default is reported twice. CLEAR_DLS raises it, and CLOSE_DLS raises it again although
    // no other text was set in between.
    EXPECT_EQ(rec.events,
              (std::vector<std::string>{
                  "ClientLogin(News,True)", "SetDLS(News,hello)", "ClearDLS(News," + kDefault + ")",
                  "ClearDLS(News," + kDefault + ")", "ClientTerminate(News)"}));
    // The service is free again.
    auto next = LoggedOn("News", "secret");
}

TEST_F(ServerTest, RepliesOfAConnectionNotLoggedOn) {
    auto peer = Peer();
    // These requests are matched exactly: a leading or trailing space, a second space before the
    // version, lower case or a line feed before the carriage return each turn the line into a
    // failure. SET_DLS and CLEAR_DLS fail because there is no log-on. No failure here ends the
    // connection.
    const std::pair<std::string, std::string> cases[] = {
        {"RS_DLS_CLIENT", "RS_DLS_SERVER"},
        {"RS_DLS_VERSION 1", "OK"},
        {"RS_DLS_VERSION 2", "FAIL"},
        {"RS_DLS_VERSION", "FAIL"},
        {"RS_DLS_VERSION  1", "FAIL"},
        {"SET_DLS hello", "FAIL"},
        {"CLEAR_DLS", "FAIL"},
        {"set_dls hello", "FAIL"},
        {"CLEAR_DLS ", "FAIL"},
        {" RS_DLS_CLIENT", "FAIL"},
        {"", "FAIL"},
        {"HELLO", "FAIL"},
        {"RS_DLS_CLIENT\n", "FAIL"},
    };
    // All lines go out in one write, so the comparison checks the order of the replies as well as
    // their text.
    std::string bytes;
    std::vector<std::string> expected;
    for (const auto& [line, reply] : cases) {
        bytes += line + "\r";
        expected.push_back(reply);
    }
    // A SERVICE line has no reply and does not end the connection.
    bytes += "SERVICE News\r";
    // One reply fewer than lines sent. A reply to SERVICE would either lengthen this list or turn
    // up in place of the greeting awaited next.
    EXPECT_EQ(Exchange(*peer, bytes, expected.size()), expected);
    EXPECT_EQ(Exchange(*peer, "RS_DLS_CLIENT\r", 1), std::vector<std::string>{"RS_DLS_SERVER"});
    EXPECT_TRUE(peer->connected());
    // Refused requests are answered on the wire but not reported to the host.
    EXPECT_TRUE(rec.events.empty());
}

TEST_F(ServerTest, SetDlsTextsAsParsed) {
    auto peer = LoggedOn("News", "secret");
    // The text starts after the seven letters of the keyword and one more character, whatever that
    // is: "SET_DLSXhello" gives "hello", and a second space belongs to the text. A bare "SET_DLS"
    // gives an empty text.
    const std::pair<std::string, std::string> cases[] = {
        {"SET_DLS hello", "hello"},
        {"SET_DLS", ""},
        {"SET_DLSXhello", "hello"},
        {"SET_DLS  two spaces ", " two spaces "},
        // DLS control codes (line break, end of headline, word break) and others stay as sent.
        {"SET_DLS Artist\x0bTitle\x0a"
         "Album\x1fName\t\x7f",
         "Artist\x0bTitle\x0a"
         "Album\x1fName\t\x7f"},
        {"SET_DLS caf\xe9", "caf\xe9"},  // 8-bit text passes unchanged
    };
    // Each row's text differs from the one before it. This matters because a repeated text raises
    // no event, and the comparison expects exactly one.
    for (const auto& [line, text] : cases) {
        rec.events.clear();
        EXPECT_EQ(Exchange(*peer, line + "\r", 1), std::vector<std::string>{"OK"}) << line;
        EXPECT_EQ(rec.events, std::vector<std::string>{"SetDLS(News," + text + ")"}) << line;
    }
    // The same text again is accepted without an event.
    rec.events.clear();
    EXPECT_EQ(Exchange(*peer, "SET_DLS caf\xe9\r", 1), std::vector<std::string>{"OK"});
    EXPECT_TRUE(rec.events.empty());
}

TEST_F(ServerTest, ServiceNamesAsParsed) {
    // A bare "SERVICE" line, with no name behind it, is read as the name "SERVICE", so it finds
    // this entry.
    ASSERT_TRUE(server->AddService("SERVICE", "p1", "d"));
    ASSERT_TRUE(server->AddService(" news", "p2", "d"));
    auto a = Peer();
    EXPECT_EQ(Exchange(*a, "SERVICE\rPASSWORD p1\r", 1), std::vector<std::string>{"OK"});
    auto b = Peer();
    // One space separates the keyword from the name, and the second belongs to the name, which
    // gives " news".
    EXPECT_EQ(Exchange(*b, "SERVICE  news\rPASSWORD p2\r", 1), std::vector<std::string>{"OK"});
    auto c = Peer();
    // Leading spaces before the keyword are skipped; the password keeps its own spaces.
    ASSERT_TRUE(server->AddService("Spaced", " p 3 ", "d"));
    // After "PASSWORD" one space is the separator, and the rest up to the carriage return is the
    // password, " p 3 " with both outer spaces.
    EXPECT_EQ(Exchange(*c, "  SERVICE Spaced\r  PASSWORD  p 3 \r", 1),
              std::vector<std::string>{"OK"});
    EXPECT_EQ(rec.logins, (std::vector<std::string>{"SERVICE|1|127.0.0.1", " news|1|127.0.0.1",
                                                    "Spaced|1|127.0.0.1"}));
}

TEST_F(ServerTest, FailedLogOnsAreAnsweredAndDisconnected) {
    // Keeps Sport taken, so the fourth row fails although its password is right.
    auto holder = LoggedOn("Sport", "goal");
    rec.events.clear();
    struct Case {
        std::string bytes;
        std::string reported;  // the name ClientLogin reports
    };
    // The reported name is the one sent, known or not, and it is empty when no SERVICE line came.
    // A control character is reported as a space, so "Ne\x01ws" becomes "Ne ws" and matches no
    // service.
    const Case cases[] = {
        {"SERVICE News\rPASSWORD wrong\rRS_DLS_CLIENT\r", "News"},  // later lines unanswered
        {"SERVICE Nobody\rPASSWORD secret\r", "Nobody"},
        {"SERVICE news\rPASSWORD secret\r", "news"},  // names are case-sensitive
        {"SERVICE Sport\rPASSWORD goal\r", "Sport"},  // held by another connection
        {"PASSWORD secret\r", ""},                    // no SERVICE line
        {"SERVICE Ne\x01ws\rPASSWORD secret\r", "Ne ws"},
    };
    for (const Case& c : cases) {
        rec.logins.clear();
        auto peer = Peer();
        peer->Send(c.bytes);
        EXPECT_TRUE(peer->WaitClosed()) << c.bytes;
        // Exactly one "FAIL" comes back. In the first row the greeting sent behind the wrong
        // password gets no answer, although it arrived before the connection was closed.
        EXPECT_EQ(peer->lines(), std::vector<std::string>{"FAIL"}) << c.bytes;
        EXPECT_EQ(rec.logins, std::vector<std::string>{c.reported + "|0|127.0.0.1"});
    }
    // The holder was not disturbed.
    EXPECT_EQ(Exchange(*holder, "SET_DLS still here\r", 1), std::vector<std::string>{"OK"});
    EXPECT_TRUE(rec.Has("SetDLS(Sport,still here)"));
    EXPECT_FALSE(rec.Has("ClientTerminate(Sport)"));
}

TEST_F(ServerTest, HangingUpDoesNotCutTheFailedLogOnDelayShort) {
    // A guesser learns of a failure by the missing "OK" and could hang up at once and try again
    // on a fresh connection: the failed connection's place stays taken until the delay is over.
    auto guesser = Peer();
    guesser->Send("SERVICE News\rPASSWORD wrong\r");
    // The peer must not hang up before the server has judged the password; otherwise this would be
    // an ordinary disconnect without a failed log-on.
    ASSERT_TRUE(WaitFor([&] { return !rec.logins.empty(); }));
    guesser->Close();
    auto other = Peer();  // its answer comes after the server has seen the hang-up
    EXPECT_EQ(Exchange(*other, "RS_DLS_CLIENT\r", 1), std::vector<std::string>{"RS_DLS_SERVER"});
    // Two places are taken: the new peer's and the one of the peer that has already gone. Without
    // the delay the count would be 1 here.
    EXPECT_EQ(server->ConnectionCount(), 2);
    // The place is given back once the delay has passed, without any further action by the peer.
    ASSERT_TRUE(WaitFor([&] { return server->ConnectionCount() == 1; }));
    auto next = LoggedOn("News", "secret");  // the service itself is not held by the guesser
    EXPECT_EQ(server->ConnectionCount(), 2);
}

TEST_F(ServerTest, ANewLogOnLeavesTheOldServiceEvenWhenItFails) {
    auto peer = LoggedOn("News", "secret");
    EXPECT_EQ(Exchange(*peer, "SET_DLS news text\r", 1), std::vector<std::string>{"OK"});
    rec.events.clear();
    peer->Send("SERVICE Sport\rPASSWORD wrong\r");
    EXPECT_TRUE(peer->WaitClosed());
    // The old service is given up before the new password is judged. No ClearDLS is raised in
    // between, so News keeps its text, unlike after a hang-up or a CLOSE_DLS.
    EXPECT_EQ(rec.events,
              (std::vector<std::string>{"ClientTerminate(News)", "ClientLogin(Sport,False)"}));

    // News is free and kept its text: setting the same text raises no event.
    auto other = LoggedOn("News", "secret");
    rec.events.clear();
    EXPECT_EQ(Exchange(*other, "SET_DLS news text\r", 1), std::vector<std::string>{"OK"});
    EXPECT_TRUE(rec.events.empty());

    // A second PASSWORD on a logged-on connection logs it off; the name is not kept for it.
    EXPECT_EQ(Exchange(*other, "PASSWORD secret\r", 1), std::vector<std::string>{"FAIL"});
    EXPECT_TRUE(other->WaitClosed());
    EXPECT_TRUE(rec.Has("ClientTerminate(News)"));
}

TEST_F(ServerTest, SplitAndCoalescedSegments) {
    // Every byte its own block: SERVICE and PASSWORD reach the server in many pieces.
    auto peer = Peer();
    const std::string script =
        "RS_DLS_CLIENT\rSERVICE News\rPASSWORD secret\rSET_DLS split\rCLOSE_DLS\r";
    for (char c : script) {
        // Waiting for the server to report each byte before sending the next keeps the bytes from
        // being joined in transit. The check for a closed peer ends the wait if the connection
        // goes first, as it may after the last byte completes CLOSE_DLS.
        const size_t blocks = rec.data.size();
        peer->Send(std::string(1, c));
        ASSERT_TRUE(WaitFor([&] { return rec.data.size() > blocks || peer->closed(); }));
    }
    EXPECT_TRUE(peer->WaitClosed());
    // The four replies belong to the greeting, the log-on, the text and the close.
    EXPECT_EQ(peer->lines(), (std::vector<std::string>{"RS_DLS_SERVER", "OK", "OK", "OK"}));
    EXPECT_TRUE(rec.Has("ClientLogin(News,True)"));
    EXPECT_TRUE(rec.Has("SetDLS(News,split)"));

    // Pending pieces of two connections never mix.
    auto a = LoggedOn("News", "secret");
    auto b = Peer();
    const size_t blocks = rec.data.size();
    a->Send("SET_DLS fr");
    b->Send("RS_DLS_CLI");
    // Both halves must have been received before the rest is sent, so that the server holds two
    // unfinished lines at the same time.
    ASSERT_TRUE(WaitFor([&] { return rec.data.size() >= blocks + 2; }));
    a->Send("om a\r");
    b->Send("ENT\r");
    // The count of 2 includes the "OK" from this peer's log-on.
    EXPECT_TRUE(a->WaitLines(2));
    EXPECT_TRUE(b->WaitLines(1));
    EXPECT_EQ(a->lines().back(), "OK");
    EXPECT_EQ(b->lines(), std::vector<std::string>{"RS_DLS_SERVER"});
    EXPECT_TRUE(rec.Has("SetDLS(News,from a)"));
}

TEST_F(ServerTest, NoLineIsHandledAfterTheConnectionCloses) {
    auto peer = LoggedOn("News", "secret");
    // One write puts all three lines before the server together, so the last two are already there
    // when the first one closes the connection.
    peer->Send("CLOSE_DLS\rRS_DLS_CLIENT\rSET_DLS late\r");
    EXPECT_TRUE(peer->WaitClosed());
    // One "OK" is from the log-on and one from CLOSE_DLS; the greeting and the text behind it get
    // nothing.
    EXPECT_EQ(peer->lines(), (std::vector<std::string>{"OK", "OK"}));
    EXPECT_FALSE(rec.Has("SetDLS(News,late)"));
}

TEST_F(ServerTest, DataArrivalHidesPasswords) {
    auto peer = Peer();
    // The block ends in the middle of the password, so the server has to mask a value whose end it
    // has not seen yet.
    peer->Send("SERVICE News\rPASSWORD sec");
    ASSERT_TRUE(WaitFor([&] { return rec.data.size() == 1; }));
    peer->Send("ret\rSET_DLS x\r");
    EXPECT_TRUE(peer->WaitLines(2));
    ASSERT_EQ(rec.data.size(), 2u);
    // Eight stars stand for the three letters received so far: the mask does not give away the
    // length.
    EXPECT_EQ(rec.data[0], "Data Arrival: SERVICE News\rPASSWORD ********");
    // "ret" has no keyword in its own block. It is masked because the unfinished line kept from
    // the first block began with "PASSWORD".
    EXPECT_EQ(rec.data[1], "Data Arrival: ********\rSET_DLS x\r");
}

TEST(ServerMasking, PasswordsInBlocks) {
    struct Case {
        std::string pending, block, shown;
    };
    // The first value is the unfinished line kept from earlier blocks, the second the new block,
    // and just the new block is returned. "PASS" followed by "WORD abc" shows "WORD" and the mask,
    // since the keyword is complete only when both parts are read together. Each piece of a
    // password becomes eight stars, whatever its length.
    const Case cases[] = {
        {"", "PASSWORD abc\r", "PASSWORD ********\r"},
        {"", "SERVICE a\rPASSWORD abc\rSET_DLS b\r", "SERVICE a\rPASSWORD ********\rSET_DLS b\r"},
        {"PASS", "WORD abc\r", "WORD ********\r"},
        {"PASSWORD", " abc", " ********"},
        {"PASSWORD ab", "c\rOK", "********\rOK"},
        {"", "PASSWORD", "PASSWORD"},      // no password has come yet
        {"", "PASSWORD\r", "********\r"},  // a lone keyword is itself the password
        {"", "  PASSWORD x y\r", "  PASSWORD ********\r"},
        {"", "PASSWORD \r", "PASSWORD \r"},  // empty password
        {"", "XPASSWORD abc\r", "XPASSWORD abc\r"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dls::MaskPasswords(c.pending, c.block), c.shown) << c.pending << "|" << c.block;
    }
}

TEST_F(ServerTest, HoldTimeIsKeptPerService) {
    platform::ManualSteadyClock clock(1000000);
    // Set before any text is sent, so the start of each hold time is taken from this clock.
    server->SetSteadyClock(&clock);
    auto news = LoggedOn("News", "secret");
    auto sport = LoggedOn("Sport", "goal");
    EXPECT_EQ(Exchange(*news, "SET_DLS n1\r", 1), std::vector<std::string>{"OK"});
    EXPECT_EQ(Exchange(*sport, "SET_DLS s1\r", 1), std::vector<std::string>{"OK"});
    rec.events.clear();
    // Connections 1 and 2; the hold time runs out only after more than 15 whole seconds.
    clock.Advance(15999);
    // 15999 ms count as 15 whole seconds, which is not more than 15, so the text still holds.
    server->tmrResetMsg_Timer(1);
    EXPECT_TRUE(rec.events.empty());
    // Sport keeps refreshing; News stops and returns to its default all the same.
    EXPECT_EQ(Exchange(*sport, "SET_DLS s1\r", 1), std::vector<std::string>{"OK"});
    // News has now reached 16000 ms, which is 16 whole seconds and too many. Sport was refreshed 1
    // ms ago, so the same check on connection 2 leaves it alone.
    clock.Advance(1);
    server->tmrResetMsg_Timer(1);
    server->tmrResetMsg_Timer(2);
    EXPECT_EQ(rec.events, std::vector<std::string>{"ClearDLS(News," + kDefault + ")"});
    // The timer has stopped: no second clear.
    server->tmrResetMsg_Timer(1);
    EXPECT_EQ(rec.events.size(), 1u);

    // A CLEAR_DLS does not stop the timer: the hold time still ends with an event.
    rec.events.clear();
    EXPECT_EQ(Exchange(*sport, "CLEAR_DLS\r", 1), std::vector<std::string>{"OK"});
    clock.Advance(16000);
    server->tmrResetMsg_Timer(2);
    // The first entry comes from the CLEAR_DLS line, the second from the hold time that went on
    // running. A host must expect the default to be announced again.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"ClearDLS(Sport,Sport default)",
                                                    "ClearDLS(Sport,Sport default)"}));
}

TEST_F(ServerTest, HoldTimeRunsOnItsTimer) {
    // With 0, the text ends as soon as one whole second has passed. No clock is replaced and no
    // handler called here, so the clear can come only from the server's own running timer.
    server->setMsgTimeOut(0);
    auto news = LoggedOn("News", "secret");
    EXPECT_EQ(Exchange(*news, "SET_DLS brief\r", 1), std::vector<std::string>{"OK"});
    EXPECT_TRUE(rec.WaitEvent("ClearDLS(News," + kDefault + ")"));
}

TEST_F(ServerTest, ConnectionEndsFreeTheService) {
    auto peer = LoggedOn("News", "secret");
    EXPECT_EQ(Exchange(*peer, "SET_DLS gone soon\r", 1), std::vector<std::string>{"OK"});
    rec.events.clear();
    peer->Close();
    EXPECT_TRUE(rec.WaitEvent("ClientTerminate(News)"));
    // After a hang-up the text is withdrawn first and the end of the source reported second, so a
    // host sees the default before it hears that the service is free.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"ClearDLS(News," + kDefault + ")",
                                                    "ClientTerminate(News)"}));
    // A source that leaves with the default text showing raises no clear.
    auto again = LoggedOn("News", "secret");
    rec.events.clear();
    again->Close();
    EXPECT_TRUE(rec.WaitEvent("ClientTerminate(News)"));
    // A CLOSE_DLS would have raised a clear here too; a plain hang-up does so just when another
    // text is showing.
    EXPECT_EQ(rec.events, std::vector<std::string>{"ClientTerminate(News)"});
}

TEST_F(ServerTest, RemovedServiceRefusesItsFormerSource) {
    auto peer = LoggedOn("News", "secret");
    // Removing the service does not close the connection of its source. The connection just loses
    // its log-on, so SET_DLS and CLEAR_DLS fail while the greeting is still answered.
    EXPECT_TRUE(server->RemoveService("News"));
    EXPECT_EQ(Exchange(*peer, "SET_DLS x\rCLEAR_DLS\rRS_DLS_CLIENT\r", 3),
              (std::vector<std::string>{"FAIL", "FAIL", "RS_DLS_SERVER"}));
    EXPECT_TRUE(peer->connected());
}

TEST_F(ServerTest, OverlongLinesDisconnectOnlyTheirSender) {
    auto good = LoggedOn("Sport", "goal");
    const std::string overlong(dls::kMaxLineLength + 1, 'x');
    struct Case {
        std::string bytes;
    };
    // The first row has no line end, so the server must give up on length alone. The second is a
    // complete line that is too long, which must be refused and not cut short.
    const Case cases[] = {{overlong}, {"SET_DLS " + overlong + "\r"}};
    for (const Case& c : cases) {
        // The second round can log on again only because the first disconnect set News free.
        auto bad = LoggedOn("News", "secret");
        rec.events.clear();
        bad->Send(c.bytes);
        EXPECT_TRUE(bad->WaitClosed());
        // The default was still showing, so the disconnect raises no ClearDLS, and no part of the
        // long line appears as a text.
        EXPECT_EQ(rec.events, std::vector<std::string>{"ClientTerminate(News)"});
    }
    EXPECT_EQ(Exchange(*good, "RS_DLS_CLIENT\r", 1), std::vector<std::string>{"RS_DLS_SERVER"});
}

TEST_F(ServerTest, ABusySourceTakesTurnsWithTheOthers) {
    auto busy = LoggedOn("News", "secret");
    auto other = LoggedOn("Sport", "goal");
    // Forty kilobytes of texts in one write, all received before the first is handled.
    std::string texts;
    int count = 0;
    // The running number makes each text different from the one before, so each raises its own
    // SetDLS event and can be found by its number.
    while (texts.size() < 40000) {
        texts += "SET_DLS " + std::to_string(count++) + "\r";
    }
    rec.events.clear();
    // The other source's text comes while the busy source's first text is handled.
    rec.onSetDls = [&] {
        rec.onSetDls = nullptr;
        other->Send("SET_DLS other\r");
    };
    const size_t before = busy->lines().size();
    busy->Send(texts);
    // Each text has its own "OK", so this wait ends only when the whole load has been handled.
    ASSERT_TRUE(busy->WaitLines(before + static_cast<size_t>(count)));
    ASSERT_TRUE(rec.WaitEvent("SetDLS(Sport,other)"));
    EXPECT_TRUE(busy->connected());
    // It is answered between two of the busy source's turns, not after all of them.
    const auto position = [&](const std::string& event) {
        return std::find(rec.events.begin(), rec.events.end(), event) - rec.events.begin();
    };
    // The comparison is with the last of the busy source's texts. Had the server worked through
    // the whole load first, the other text would stand behind it.
    EXPECT_LT(position("SetDLS(Sport,other)"),
              position("SetDLS(News," + std::to_string(count - 1) + ")"));
    // All the texts plus the one from Sport: none was lost or reported twice while the turns
    // changed.
    EXPECT_EQ(rec.events.size(), static_cast<size_t>(count) + 1);
}

TEST_F(ServerTest, MoreThanCanWaitDisconnectsOnlyItsSender) {
    auto good = LoggedOn("Sport", "goal");
    auto flood = LoggedOn("News", "secret");
    rec.events.clear();
    // Short lines that get no reply, more in one write than may wait to be handled.
    std::string lines;
    // The write exceeds both limits added together, so even when one turn's share has been taken
    // off, more than the permitted amount is still waiting.
    while (lines.size() <= dls::kLineLimits.mostWaiting + dls::kLineLimits.perTurn) {
        lines += "SERVICE x\r";
    }
    flood->Send(lines);
    EXPECT_TRUE(flood->WaitClosed());
    // The SERVICE lines raise no events, and they do not end the log-on by themselves, so the
    // server still reports the end of News.
    EXPECT_EQ(rec.events, std::vector<std::string>{"ClientTerminate(News)"});
    EXPECT_EQ(Exchange(*good, "RS_DLS_CLIENT\r", 1), std::vector<std::string>{"RS_DLS_SERVER"});
}

TEST_F(ServerTest, FiftyConnectionsAtOnce) {
    std::vector<std::unique_ptr<ScriptedPeer>> peers;
    for (int i = 0; i < DABServer::kMaxConnections; ++i) {
        peers.push_back(Peer());
        // The answered greeting proves that the server has taken this connection in before the
        // next one is opened.
        EXPECT_EQ(Exchange(*peers.back(), "RS_DLS_CLIENT\r", 1),
                  std::vector<std::string>{"RS_DLS_SERVER"});
    }
    EXPECT_EQ(server->ConnectionCount(), 50);
    // Built directly and not through Peer(), which expects an open connection: this one is closed
    // by the server, possibly right away.
    auto refused = std::make_unique<ScriptedPeer>(port);
    refused->Send("RS_DLS_CLIENT\r");
    EXPECT_TRUE(refused->WaitClosed());
    // The connection above the limit gets no "FAIL" and no other answer, just the close.
    EXPECT_TRUE(refused->lines().empty());

    // A connection from the middle is closed, so the newcomer must be able to take a place that is
    // not the last one.
    peers[7]->Close();
    // The server learns of the close later, so connecting before the count falls could still be
    // refused.
    ASSERT_TRUE(WaitFor([&] { return server->ConnectionCount() == 49; }));
    auto next = Peer();
    EXPECT_EQ(Exchange(*next, "RS_DLS_CLIENT\r", 1), std::vector<std::string>{"RS_DLS_SERVER"});
    EXPECT_EQ(server->ConnectionCount(), 50);
}

TEST_F(ServerTest, TerminateAndEndListen) {
    auto peer = LoggedOn("News", "secret");
    EXPECT_EQ(Exchange(*peer, "SET_DLS kept\r", 1), std::vector<std::string>{"OK"});
    rec.events.clear();
    server->TerminateConnections();
    EXPECT_TRUE(peer->WaitClosed());
    EXPECT_EQ(server->ConnectionCount(), 0);
    // Unlike a hang-up, this raises neither ClientTerminate nor ClearDLS. A host that tracks its
    // sources by events has to account for that after calling it.
    EXPECT_TRUE(rec.events.empty());
    // The service kept its text and is free.
    auto again = LoggedOn("News", "secret");
    EXPECT_EQ(Exchange(*again, "SET_DLS kept\r", 1), std::vector<std::string>{"OK"});
    // The text survived the forced close, so setting it again is answered with "OK" but changes
    // nothing.
    EXPECT_FALSE(rec.Has("SetDLS(News,kept)"));

    // EndListen keeps open connections and takes no new ones.
    server->EndListen();
    EXPECT_EQ(server->BoundPort(), 0);
    EXPECT_EQ(Exchange(*again, "RS_DLS_CLIENT\r", 1), std::vector<std::string>{"RS_DLS_SERVER"});
    // Built directly, because Peer() would report the expected refusal as a failure.
    ScriptedPeer late(port);
    EXPECT_FALSE(late.connected());
}

TEST_F(ServerTest, LinesArrivingInsideAnEventAreHandledInOrder) {
    auto peer = Peer();
    // The host yields inside ClientLogin while the source's next block arrives.
    rec.onLogin = [&] {
        rec.onLogin = nullptr;
        const size_t blocks = rec.data.size();
        peer->Send("SET_DLS two\r");
        // Keeps the host inside ClientLogin until the second block has been received. "SET_DLS
        // one" from the first block is still waiting at that moment, so the later line must queue
        // behind it.
        WaitFor([&] { return rec.data.size() > blocks; });
    };
    peer->Send("SERVICE News\rPASSWORD secret\rSET_DLS one\r");
    EXPECT_TRUE(peer->WaitLines(3));
    EXPECT_EQ(peer->lines(), (std::vector<std::string>{"OK", "OK", "OK"}));
    // Handling the second block on arrival would have put "two" before "one", or before the log-on
    // had finished.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"ClientLogin(News,True)", "SetDLS(News,one)",
                                                    "SetDLS(News,two)"}));
}

TEST_F(ServerTest, AFailingHandlerDoesNotStopTheConnection) {
    // The hook stays set, so it throws for both texts.
    rec.onSetDls = [] { throw VBError(5, "host", "handler broke"); };
    auto peer = LoggedOn("News", "secret");
    // Both are answered "OK": the reply tells the source that the server took the text, whatever
    // the host's handler did with it. The second line also shows that the rest of the block is
    // still handled.
    EXPECT_EQ(Exchange(*peer, "SET_DLS a\rSET_DLS b\r", 2), (std::vector<std::string>{"OK", "OK"}));
    EXPECT_TRUE(rec.Has("SetDLS(News,b)"));
}

}  // namespace
}  // namespace corvane
