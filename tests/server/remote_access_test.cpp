// Tests of the remote control server: a scripted operator on 127.0.0.1 against the real window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "common/TraceLog.h"
#include "platform/clock.h"
#include "platform/tcpsocket.h"
#include "remotetest.h"
#include "tests/support/raised.h"

namespace corvane {
namespace {

using test::Exchange;
using test::FakeRemoteHost;
using test::kWelcome;
using test::Reply;
using test::ScriptedPeer;
using test::WaitFor;

// Plays an operator over a loopback connection against a real remote control window, with a fake
// host standing in for the logs. SetUp stores the passwords, gives the host three logs and loads
// the window on a free port; the helpers then connect and log on. Tests send command lines,
// compare the replies byte for byte, and check the host's recorded calls and the day file, whose
// times come from a test clock. The window serves one connection at a time, so a test must wait
// until it listens again before the next operator can connect.
constexpr int32_t kDay = 45443;  // 31 May 2024
const std::string kDayFile = "2024-05-31.log";

class RemoteAccessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Log 1 can be started, log 2 is disabled, and log 3 is enabled but refuses to start with
        // the reason given, so one script can reach the different answers to START.
        host.logs = {{true, false, "Morning", ""},
                     {false, false, "Spare", ""},
                     {true, false, "Evening", "There is no wavein device set for this logger"}};
        // The lock password is in use and both passwords are stored, so "secret" logs on in any
        // case of letters and the remote password does not.
        test::StorePasswords(true, true, true);
        window = std::make_unique<frmRemoteAccess>(host, dir.path());
        host.window = window.get();
        // Port 0 lets the system pick a free port; the real number can be asked for once Load has
        // begun to listen.
        window->setLocalPort(0);
        window->Load();
        port = window->LocalPort();
        ASSERT_GT(port, 0);
    }

    // A connected operator who has seen the welcome.
    std::unique_ptr<ScriptedPeer> Operator() {
        auto peer = std::make_unique<ScriptedPeer>(port);
        EXPECT_TRUE(peer->connected());
        // The welcome is taken in here, so a test that counts from received().size() afterwards
        // cannot mistake it for a reply.
        EXPECT_EQ(test::NewBytes(*peer, 0, kWelcome.size()), kWelcome);
        return peer;
    }

    // The log-on also selects the lowest enabled log, which is log 1 unless a test changes the
    // host's logs first.
    std::unique_ptr<ScriptedPeer> LoggedOnOperator() {
        auto peer = Operator();
        EXPECT_EQ(Exchange(*peer, "LOGIN secret\r\n", Reply({"Logged On"})), Reply({"Logged On"}));
        return peer;
    }

    // The limit is generous because, after a failed log-in, a dropped connection does not bring
    // the server back to listening until the delay has passed.
    bool WaitListening() {
        return WaitFor([&] { return window->SocketState() == platform::sckListening; }, 15000);
    }

    // The day file's lines without their time stamps, which must all be the clock's.
    std::vector<std::string> DayFileTexts(const std::string& name = kDayFile) const {
        std::vector<std::string> texts;
        const std::string all = test::ReadFile(dir.file(name));
        size_t start = 0;
        size_t end;
        while ((end = all.find("\r\n", start)) != std::string::npos) {
            const std::string line = all.substr(start, end - start);
            start = end + 2;
            // The empty line before a New Log mark is written without a time stamp, so there is
            // nothing to check or cut off.
            if (line.empty()) {
                texts.push_back("");
                continue;
            }
            // The stamp takes 11 characters, eight for the time and three spaces; the text starts
            // after them. A test that moves the clock between lines cannot use this helper, as one
            // stamp is expected throughout.
            EXPECT_EQ(line.substr(0, 11), stamp) << line;
            texts.push_back(line.substr(11));
        }
        EXPECT_EQ(start, all.size()) << "the file ends with a whole line";
        return texts;
    }

    test::ScopedSettingsFolder settings;  // a registry of its own
    // This is 36307.25 seconds into the day, or 10:05:07 and a quarter; the fraction does not
    // appear in the stamp.
    platform::TestClock clock{kDay, 10 * 3600 + 5 * 60 + 7.25};
    std::string stamp = "10:05:07   ";
    test::TempDir dir;
    FakeRemoteHost host;
    // Declared after the settings, clock, folder and host, so it is destroyed before them and they
    // still exist while it closes.
    std::unique_ptr<frmRemoteAccess> window;
    int port = 0;
};

// HELP gets this text even before a log-on, unlike STATUS or QUIT.
const std::string kHelp =
    Reply({"Login <password>", "Setstream x       - Sets the stream to control",
           "Status            - Returns the status of the current stream",
           "Start             - Starts the current stream",
           "Stop              - Stops the current stream",
           "Name              - Returns the name of the current stream"});

// The whole script runs over one connection, so each step relies on the log-on, the selected log
// and the running state left by the steps before it. A step added in the middle can change later
// replies as well as the expected day file.
TEST_F(RemoteAccessTest, ScriptedSessionRepliesAndAccessLog) {
    struct Step {
        std::string sent;
        std::string reply;
    };
    // SETSTREAM rounds a half to the even number before it checks the range: 2.5 becomes 2 and is
    // accepted, 3.5 becomes 4 and is refused with three logs, and -0.4 becomes 0. Text that is no
    // number also counts as 0. An empty line is not skipped but answered as an unknown command.
    const std::vector<Step> script = {
        {"help\r", kHelp},
        {"LOGIN\r", Reply({"Cannot comply - You must login"})},
        {"status\r", Reply({"Cannot comply - You must login"})},
        {"login sEcReT\r", Reply({"Logged On"})},  // the lock password ignores case
        {"STATUS\r", Reply({"Stopped"})},          // log-on selected the first enabled log
        {"name\r", Reply({"Morning"})},
        {"\r", Reply({"Unkown Command"})},
        {"HELLO\r", Reply({"Unkown Command"})},
        {"SETSTREAM 2.5\r", Reply({"Stream Set to 2"})},
        {"status\r", Reply({"Disabled"})},
        {"NAME\r", Reply({"No name - Log Disabled"})},
        {"START\r", Reply({"Cannot start - Log Disabled"})},  // nothing is started
        {"setstream abc\r", "Could not set stream to 0\r\n" + Reply({"Stream range is 1 - 3"})},
        {"SETSTREAM 3.5\r", "Could not set stream to 4\r\n" + Reply({"Stream range is 1 - 3"})},
        {"SETSTREAM -0.4\r", "Could not set stream to 0\r\n" + Reply({"Stream range is 1 - 3"})},
        {"SETSTREAM    1  \r", Reply({"Stream Set to 1"})},
        {"start\r", Reply({"Log 1 started"})},  // the log window's report is the reply
        {"START\r", Reply({"Cannot start - Already running"})},
        {"STATUS\r", Reply({"Recording"})},
        {"stop\r", Reply({"Log 1 stopped"})},
        {"STOP\r", Reply({"Cannot stop - Not running"})},
        {"SETSTREAM 3\r", Reply({"Stream Set to 3"})},
        {"START\r", Reply({"Cannot start - There is no wavein device set for this logger"})},
        {"LOGOUT\r", kWelcome},
        {"STATUS\r", Reply({"Cannot comply - You must login"})},
        {"LOGIN Secret\r", Reply({"Logged On"})},
    };
    auto peer = Operator();
    for (const Step& step : script) {
        EXPECT_EQ(Exchange(*peer, step.sent, step.reply), step.reply) << step.sent;
    }
    // The host is asked about log 3, whose start it refuses. START on the disabled log 2 or on the
    // running log 1, and STOP on a stopped log, are answered by the window without a call.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"start 1", "stop 1", "start 3"}));
    EXPECT_TRUE(window->LoggedOn());
    EXPECT_EQ(window->CurrentStream(), 1);  // the log-on picked the lowest enabled log again

    peer->Send("QUIT\r");
    EXPECT_TRUE(peer->WaitClosed());
    // Once the server listens again it has dealt with the lost connection, so the closing line is
    // in the file before the file is read.
    ASSERT_TRUE(WaitListening());
    EXPECT_FALSE(window->LoggedOn());

    const std::vector<std::string> texts = DayFileTexts();
    // An empty line, the mark and the accepted line, then 15 command lines and the lost line make
    // 19.
    ASSERT_EQ(texts.size(), 19u);
    EXPECT_EQ(texts[0], "");
    EXPECT_EQ(texts[1], "-------------- New Log --------------------");
    EXPECT_TRUE(
        std::regex_match(texts[2], std::regex(R"(Connection accepted from \S* \(127\.0\.0\.1\))")))
        << texts[2];
    // HELP, LOGOUT, unknown commands, commands refused for want of a log-on, and starts or stops
    // that did not happen leave no line here. A refused SETSTREAM does.
    const std::vector<std::string> commands(texts.begin() + 3, texts.end() - 1);
    EXPECT_EQ(commands,
              (std::vector<std::string>{
                  "Login Request Succeeded", "Status Check", "Name request", "Stream Set to 2",
                  "Status Check", "Name request", "Stream Set failed", "Stream Set failed",
                  "Stream Set failed", "Stream Set to 1", "Started stream 1", "Status Check",
                  "Stopped stream 1", "Stream Set to 3", "Login Request Succeeded"}));
    // The first 25 characters are "Connection accepted from ", so the rest must name the same peer
    // in both lines.
    EXPECT_EQ(texts.back(), "Connection lost from " + texts[2].substr(25));
    EXPECT_EQ(window->LogDay(), "2024-05-31");

    // The window shows the same lines as the file.
    EXPECT_EQ(window->Text(), test::ReadFile(dir.file(kDayFile)));
}

// Sends the blocks one by one, each given time to arrive on its own, and returns all the replies
// once they are at least as long as expected.
std::string SendBlocks(ScriptedPeer& peer, const std::vector<std::string>& blocks,
                       const std::string& expected) {
    // Taken before the first block goes out, so replies that arrive while later blocks are still
    // being sent are counted too.
    const size_t before = peer.received().size();
    for (const std::string& block : blocks) {
        peer.Send(block);
        // The condition is never true, so each wait runs its full 20 ms.
        WaitFor([] { return false; }, 20);  // lets the block go out as its own segment
    }
    return test::NewBytes(peer, before, expected.size());
}

TEST_F(RemoteAccessTest, LineEndsAndSegments) {
    const std::string stopped = Reply({"Stopped"});
    const std::string name = Reply({"Morning"});
    struct Case {
        const char* what;
        std::vector<std::string> blocks;
        std::string replies;
    };
    // A CR ends the line at once, and an LF straight after it is swallowed even when it comes in
    // the next segment. The reverse does not hold: in "STATUS\n\r" the LF ends the command and the
    // CR ends a second, empty line, which gets its own answer.
    const std::vector<Case> cases = {
        {"CR", {"STATUS\r"}, stopped},
        {"LF", {"STATUS\n"}, stopped},
        {"CR LF", {"STATUS\r\n"}, stopped},
        {"LF CR is two line ends", {"STATUS\n\r"}, stopped + Reply({"Unkown Command"})},
        {"coalesced", {"STATUS\r\nNAME\nSTATUS\r"}, stopped + name + stopped},
        {"CR LF split between segments", {"STATUS\r", "\nNAME\r\n"}, stopped + name},
        {"one byte a segment", {"N", "a", "M", "e", "\r", "\n"}, name},
        {"a line in halves", {"STA", "TUS\r\nNA", "ME\r\n"}, stopped + name},
    };
    auto peer = LoggedOnOperator();
    // The cases share one connection, so input that a case leaves behind in the server would spoil
    // the replies of the next.
    for (const Case& c : cases) {
        EXPECT_EQ(SendBlocks(*peer, c.blocks, c.replies), c.replies) << c.what;
    }
}

TEST_F(RemoteAccessTest, EachLineActsOnTheLogSelectedWhenItIsHandled) {
    // SetUp leaves log 2 disabled, and START would then be answered without reaching the host.
    host.logs[1].enabled = true;
    auto peer = LoggedOnOperator();
    const std::string replies = Reply({"Stream Set to 2"}) + Reply({"Log 2 started"}) +
                                Reply({"Recording"}) + Reply({"Spare"});
    // All four lines go out in one write. The last three must act on log 2, which the first line
    // selects, and not on log 1, which was selected when the block arrived.
    EXPECT_EQ(Exchange(*peer, "SETSTREAM 2\r\nSTART\r\nSTATUS\r\nNAME\r\n", replies), replies);
    EXPECT_EQ(host.calls, std::vector<std::string>{"start 2"});
    EXPECT_FALSE(host.logs[0].running);
}

TEST_F(RemoteAccessTest, CommandsWithoutALogAreAnswered) {
    for (auto& log : host.logs) {
        log.enabled = false;  // the log-on finds no enabled log, so none is selected
    }
    auto peer = LoggedOnOperator();
    // Logs are numbered from 1, so 0 means that none is selected.
    EXPECT_EQ(window->CurrentStream(), 0);
    const std::string none = Reply({"Cannot comply - No stream set"});
    for (const char* command : {"STATUS\r", "START\r", "STOP\r", "NAME\r"}) {
        EXPECT_EQ(Exchange(*peer, command, none), none) << command;
    }
    // A log removed after it was selected.
    window->setCurrentStream(3);
    // The selected number now lies past the end of the host's logs, so it has to be checked when a
    // command is handled and not just when it is set.
    host.logs.pop_back();
    EXPECT_EQ(Exchange(*peer, "STATUS\r", none), none);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(RemoteAccessTest, LoginChecksTheApplicablePassword) {
    struct Case {
        bool useLock;
        bool lockSet;
        bool remoteSet;
        std::string typed;
        bool ok;
    };
    // The setting for the lock password alone decides which password counts. When that password is
    // not stored, the other one is not accepted in its place, and an empty entry does not match a
    // missing password.
    const std::vector<Case> cases = {
        {true, true, true, "secret", true},
        {true, true, true, "SECRET", true},
        {true, true, true, " secret", false},  // the password is not trimmed
        {true, true, true, "Remote Pw", false},
        {true, false, true, "", false},  // no lock password: nobody logs on
        {true, false, true, "Remote Pw", false},
        {false, true, true, "Remote Pw", true},
        {false, true, true, "remote pw", false},  // the remote password keeps its case
        {false, true, true, "secret", false},
        {false, true, false, "", false},
        {false, true, false, "secret", false},
    };
    auto peer = Operator();
    for (const Case& c : cases) {
        // The passwords change while the window is loaded and the operator connected, so each
        // log-in has to look them up afresh.
        test::StorePasswords(c.useLock, c.lockSet, c.remoteSet);
        const std::string reply = Reply({c.ok ? "Logged On" : "Bad Password"});
        EXPECT_EQ(Exchange(*peer, "LOGIN " + c.typed + "\r", reply), reply) << c.typed;
        // A failed log-in also ends an earlier log-on: the third row fails on the connection that
        // the second row logged on, and must leave it logged off.
        EXPECT_EQ(window->LoggedOn(), c.ok) << c.typed;
    }
}

TEST_F(RemoteAccessTest, FailedLoginIsAnsweredLateAndInTurnAndLeavesTheOperatorLoggedOff) {
    auto peer = LoggedOnOperator();
    // The lines after a failed log-in wait for its late answer, so the replies keep their order.
    const std::string replies = Reply({"Bad Password"}) +
                                Reply({"Cannot comply - You must login"}) + kHelp +
                                Reply({"Logged On"}) + Reply({"Stopped"});
    const size_t before = peer->received().size();
    // Five commands in one write: the second must find the operator logged off already, HELP is
    // answered all the same, and the last works again because the fourth logs on.
    peer->Send("LOGIN wrong\rSTATUS\rHELP\rLOGIN Secret\rSTATUS\r");
    // This state can be seen only while the "Bad Password" answer is held back; after the fourth
    // line LoggedOn is true again.
    EXPECT_TRUE(WaitFor([&] { return !window->LoggedOn(); }));
    EXPECT_EQ(test::NewBytes(*peer, before, replies.size()), replies);
    EXPECT_TRUE(window->LoggedOn());
}

TEST_F(RemoteAccessTest, DroppingTheConnectionDoesNotCutTheFailedLoginDelayShort) {
    // A guesser learns of a failure by the missing "Logged On" and could hang up at once and try
    // again on a new connection: the server takes the next one only once the delay has passed.
    auto peer = Operator();
    peer->Send("LOGIN wrong\r");
    // The failure is written to the day file ahead of the late answer, so finding it there means
    // the delay is still running when the connection is closed.
    ASSERT_TRUE(WaitFor([&] {
        return test::ReadFile(dir.file(kDayFile)).find("Login Request Failed") != std::string::npos;
    }));
    peer->Close();
    // Once this line is written the server knows that the operator has gone, so what keeps it from
    // listening below is the delay and not the old connection.
    ASSERT_TRUE(WaitFor([&] { return DayFileTexts().back().starts_with("Connection lost from"); }));
    EXPECT_NE(window->SocketState(), platform::sckListening);
    ScriptedPeer early(port);
    EXPECT_FALSE(early.connected());
    ASSERT_TRUE(WaitListening());
    auto next = LoggedOnOperator();
    EXPECT_EQ(Exchange(*next, "NAME\r", Reply({"Morning"})), Reply({"Morning"}));
}

TEST_F(RemoteAccessTest, NoPasswordReachesTheAccessLogOrTheTrace) {
    SetTraceLevel(-1);
    auto peer = Operator();
    const std::string bad = Reply({"Bad Password"});
    EXPECT_EQ(Exchange(*peer, "LOGIN Hunter2\r", bad), bad);
    EXPECT_EQ(Exchange(*peer, "LOGIN Secret\r", Reply({"Logged On"})), Reply({"Logged On"}));
    // The level is set by a free function and not held in the fixture, so it is put back for the
    // tests that follow.
    SetTraceLevel(0);
    const std::string dayFile = test::ReadFile(dir.file(kDayFile));
    // These two show that both log-ins were recorded, so the searches below do not pass merely
    // because the day file is empty.
    EXPECT_NE(dayFile.find("Login Request Failed"), std::string::npos);
    EXPECT_NE(dayFile.find("Login Request Succeeded"), std::string::npos);
    const std::string trace = test::ReadFile(TraceFileName(platform::Now()));
    // The search minds upper and lower case: "SECRET" would catch a password stored in capitals,
    // and "LOGIN" a command line copied as typed, while the file's own "Login Request" text does
    // not match.
    for (const char* secret : {"Hunter2", "Secret", "SECRET", "LOGIN"}) {
        EXPECT_EQ(dayFile.find(secret), std::string::npos) << secret;
        EXPECT_EQ(window->Text().find(secret), std::string::npos) << secret;
        EXPECT_EQ(trace.find(secret), std::string::npos) << secret;
    }
}

TEST_F(RemoteAccessTest, OneOperatorAtATimeAndReconnecting) {
    auto first = LoggedOnOperator();
    // Log 3 is chosen because a log-on selects log 1, so a kept selection can be told from a fresh
    // one after the reconnect.
    EXPECT_EQ(Exchange(*first, "SETSTREAM 3\r", Reply({"Stream Set to 3"})),
              Reply({"Stream Set to 3"}));

    ScriptedPeer second(port);  // nobody listens while an operator is connected
    EXPECT_FALSE(second.connected());

    first->Close();  // the operator goes away without QUIT
    ASSERT_TRUE(WaitListening());
    EXPECT_FALSE(window->LoggedOn());

    // The next operator starts logged off, on a clean input buffer, with the stream kept.
    first = std::make_unique<ScriptedPeer>(port);
    ASSERT_TRUE(first->connected());
    EXPECT_EQ(test::NewBytes(*first, 0, kWelcome.size()), kWelcome);
    EXPECT_EQ(window->CurrentStream(), 3);
    const std::string mustLogin = Reply({"Cannot comply - You must login"});
    EXPECT_EQ(Exchange(*first, "QUIT\r", mustLogin), mustLogin);  // QUIT needs a log-on too
    // QUIT follows in the same write, so the answer to the log-on must still go out before the
    // server closes the connection.
    EXPECT_EQ(Exchange(*first, "LOGIN secret\rQUIT\r", Reply({"Logged On"})), Reply({"Logged On"}));
    EXPECT_TRUE(first->WaitClosed());
    ASSERT_TRUE(WaitListening());

    const std::vector<std::string> texts = DayFileTexts();
    std::vector<std::string> connections;
    for (const std::string& text : texts) {
        // Keeps the marks and the connection lines and cuts off the peer's name, which may differ
        // from one machine to another.
        if (text.starts_with("Connection") || text.starts_with("----")) {
            connections.push_back(text.substr(0, text.find(" from")));
        }
    }
    // Each accepted connection has a mark of its own, and the refused second operator has left no
    // line at all.
    EXPECT_EQ(connections, (std::vector<std::string>{"-------------- New Log --------------------",
                                                     "Connection accepted", "Connection lost",
                                                     "-------------- New Log --------------------",
                                                     "Connection accepted", "Connection lost"}));
}

TEST_F(RemoteAccessTest, AnOverlongLineDisconnectsItsSender) {
    auto peer = Operator();
    // One character over the limit and no line end: the server must give up on the length alone,
    // without waiting for the line to finish.
    peer->Send(std::string(frmRemoteAccess::kMaxLineLength + 1, 'x'));
    EXPECT_TRUE(peer->WaitClosed());
    ASSERT_TRUE(WaitListening());
    EXPECT_EQ(DayFileTexts().back().substr(0, 20), "Connection lost from");
    auto next = LoggedOnOperator();  // the server goes on
    EXPECT_EQ(Exchange(*next, "NAME\r", Reply({"Morning"})), Reply({"Morning"}));
}

TEST_F(RemoteAccessTest, PipelinedCommandsAreAllAnsweredInOrder) {
    auto peer = LoggedOnOperator();
    // Far more complete commands in one write than one unfinished line may hold.
    std::string commands;
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        commands += i % 2 == 0 ? "NAME\r\n" : "STATUS\r\n";
        expected += Reply({i % 2 == 0 ? "Morning" : "Stopped"});
    }
    // 500 lines of 6 bytes and 500 of 8 make 7000 bytes. They must exceed the limit for one line,
    // or the test could not show that finished commands waiting their turn do not count towards
    // it.
    ASSERT_GT(commands.size(), frmRemoteAccess::kMaxLineLength);
    EXPECT_EQ(Exchange(*peer, commands, expected), expected);
    EXPECT_TRUE(peer->connected());
}

TEST_F(RemoteAccessTest, AnOperatorWhoNeverReadsIsDisconnected) {
    QTcpSocket peer;
    peer.setReadBufferSize(4096);  // takes in no more than this and never reads it
    peer.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    ASSERT_TRUE(WaitFor([&] { return window->SocketState() == platform::sckConnected; }));
    // Relayed messages pile up unread until the server gives the operator up.
    const std::string text(60000, 'x');
    // The count ends the loop after about 60 MB, so a server that never gave up would fail the
    // wait below instead of hanging the test.
    for (int i = 0; i < 1000 && window->SocketState() == platform::sckConnected; ++i) {
        // OutLine needs a connection but no log-on; SendRemoteAccessMessage would drop the text,
        // as this peer never logs on.
        window->OutLine(text, true);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(WaitListening());
    EXPECT_EQ(DayFileTexts().back().substr(0, 20), "Connection lost from");
    auto next = LoggedOnOperator();  // the server goes on
    EXPECT_EQ(Exchange(*next, "NAME\r", Reply({"Morning"})), Reply({"Morning"}));
}

TEST_F(RemoteAccessTest, AConnectionKeepsTheDayOnWhichItWasAccepted) {
    // Half a second before midnight, so the connection is accepted on the last second of the day.
    clock.Set(kDay, 86399.5);
    stamp = "23:59:59   ";
    auto peer = LoggedOnOperator();
    // Thirty seconds into the next day with the same connection open: the request is stamped
    // 00:00:30 but still goes into the file for 31 May.
    clock.Set(kDay + 1, 30);
    EXPECT_EQ(Exchange(*peer, "NAME\r", Reply({"Morning"})), Reply({"Morning"}));
    EXPECT_EQ(window->LogDay(), "2024-05-31");
    const std::string file = test::ReadFile(dir.file(kDayFile));
    EXPECT_NE(file.find("00:00:30   Name request\r\n"), std::string::npos) << file;
    EXPECT_FALSE(test::FileExists(dir.file("2024-06-01.log")));
}

TEST_F(RemoteAccessTest, LoadShowsTheDayFileWithANewLogMarkPerSession) {
    // SetUp's window has loaded already, so a second one is needed to read this file.
    test::WriteFile(dir.file(kDayFile),
                    "first, \"quoted\"\r\n\r\nsecond\r\nthird\r\n\r\n\r\nfourth\nfifth\r\n");
    frmRemoteAccess other(host, dir.path());
    other.setLocalPort(0);
    other.Load();
    const std::string mark = "-------------- New Log --------------------\r\n";
    // A mark goes before the first line and before the text that follows a gap. The gap of two
    // empty lines gets one mark, not two, and the lone LF after "fourth" is shown as CR LF.
    EXPECT_EQ(other.Text(), mark + "first, \"quoted\"\r\n\r\n" + mark +
                                "second\r\nthird\r\n\r\n\r\n" + mark + "fourth\r\nfifth\r\n");
}

TEST_F(RemoteAccessTest, APortInUseIsReportedAndTheServerGoesOn) {
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
    const int busy = taken.serverPort();

    frmRemoteAccess direct(host, dir.path());
    direct.setLocalPort(busy);
    // Load itself raises the error, whereas LoadRemoteAccess below catches it, hands it to the
    // host and returns null.
    EXPECT_EQ(test::ErrorNumberOf([&] { direct.Load(); }), platform::sckerr::AddressInUse);

    EXPECT_EQ(LoadRemoteAccess(host, nullptr, busy, dir.path()), nullptr);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0].Number, platform::sckerr::AddressInUse);
    EXPECT_NE(host.errors[0].Description.find(std::to_string(busy)), std::string::npos);

    // The same call with a free port succeeds after the failure, so the failed attempt does not
    // block a later one.
    EXPECT_NE(LoadRemoteAccess(host, nullptr, 0, dir.path()), nullptr);
}

TEST_F(RemoteAccessTest, OutLineNeedsAConnectedClient) {
    window->OutLine("nobody hears this", true);  // listening: dropped without error
    auto peer = LoggedOnOperator();
    const size_t before = peer->received().size();
    window->OutLine("Log 7 started", true);
    window->OutLine("plain", false);
    // The second argument of OutLine asks for a prompt after the text, so "> " follows the first
    // line and not the second.
    const std::string expected = "Log 7 started\r\n> plain\r\n";
    EXPECT_EQ(test::NewBytes(*peer, before, expected.size()), expected);
}

TEST_F(RemoteAccessTest, RelayedMessagesReachOnlyALoggedOnOperator) {
    SendRemoteAccessMessage(nullptr, "Log 1 started");  // no remote-control window: dropped
    auto peer = Operator();
    SendRemoteAccessMessage(window.get(), "Log 1 started");  // not logged on: dropped
    // The help text must come back with nothing before it; had the message above been sent, it
    // would stand in front.
    EXPECT_EQ(Exchange(*peer, "HELP\r", kHelp), kHelp);
    EXPECT_EQ(Exchange(*peer, "LOGIN secret\r", Reply({"Logged On"})), Reply({"Logged On"}));
    const size_t before = peer->received().size();
    SendRemoteAccessMessage(window.get(), "Log 2 stopped");
    EXPECT_EQ(test::NewBytes(*peer, before, 16), Reply({"Log 2 stopped"}));
}

}  // namespace
}  // namespace corvane
