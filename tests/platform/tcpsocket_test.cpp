// Tests of the TCP socket control, the steady clock and the control-character filter.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/linetext.h"
#include "platform/steadyclock.h"
#include "platform/tcpsocket.h"
#include "platform/vberr.h"

namespace corvane::platform {
namespace {

// Runs the event loop until the condition holds or 15 seconds pass. Socket events are delivered
// from inside this loop, so a test that waited without it would never see them. The condition is
// evaluated once more at the end, so it must be harmless to repeat.
bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 15000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return done();
}

// Returns the number of the raised VBError, or 0 when the call succeeds. Exceptions of other types
// pass through and fail the test.
int32_t ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const VBError& e) {
        return e.Number;
    }
    return 0;
}

// Records the events of several controls; a listening control accepts on `acceptor`.
class Recorder : public TcpSocketEvents {
  public:
    std::vector<std::string> events;
    // Data is collected here and not in the event list, because the number of arrivals a message
    // is split into is not fixed.
    std::string received;
    // Not owned. While it is null, a connection request is recorded but left unaccepted.
    TcpSocketControl* acceptor = nullptr;

    // The request has to be accepted during this call; one that is still unaccepted when the event
    // ends is refused.
    void ConnectionRequest(TcpSocketControl& sck, int64_t id) override {
        events.push_back("request " + std::to_string(sck.Index()));
        if (acceptor != nullptr) {
            acceptor->Accept(id);
        }
    }
    void Connect(TcpSocketControl& sck) override {
        events.push_back("connect " + std::to_string(sck.Index()));
    }
    void DataArrival(TcpSocketControl& sck, int32_t /*bytes*/) override {
        received += sck.GetData();
    }
    void Close(TcpSocketControl& sck) override {
        events.push_back("close " + std::to_string(sck.Index()));
    }
    void Error(TcpSocketControl& sck, int32_t number, const std::string& /*text*/) override {
        events.push_back("error " + std::to_string(sck.Index()) + " " + std::to_string(number));
    }
    void HostResolved(TcpSocketControl& sck) override {
        events.push_back("resolved " + std::to_string(sck.Index()));
    }
    bool Has(const std::string& e) const {
        return std::find(events.begin(), events.end(), e) != events.end();
    }
};

TEST(TcpSocketControl, ListenAcceptExchangeAndClose) {
    // The recorders are declared before the controls, so they are destroyed after them and a late
    // event still finds its listener.
    Recorder serverSide, clientSide;
    TcpSocketControl listener(&serverSide, 0), accepted(&serverSide, 1);
    TcpSocketControl client(&clientSide, 7);
    serverSide.acceptor = &accepted;
    // No local port is set, so the system picks a free one. LocalPort() gives the client its
    // target only after this call.
    listener.Listen();
    EXPECT_EQ(listener.State(), sckListening);
    ASSERT_GT(listener.LocalPort(), 0);

    client.Connect("127.0.0.1", listener.LocalPort());
    ASSERT_TRUE(WaitFor([&] { return clientSide.Has("connect 7"); }));
    // The two ends become connected through separate events in no fixed order. Both have to be
    // waited for, since SendData on an unconnected control raises BadState.
    ASSERT_TRUE(WaitFor([&] { return accepted.State() == sckConnected; }));
    EXPECT_EQ(client.State(), sckConnected);
    EXPECT_EQ(accepted.RemoteHostIP(), "127.0.0.1");
    EXPECT_EQ(client.RemoteHost(), "127.0.0.1");
    EXPECT_EQ(client.RemotePort(), listener.LocalPort());
    EXPECT_EQ(accepted.RemotePort() > 0, true);

    // Every byte value travels unchanged, both ways.
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    client.SendData(all);
    accepted.SendData("reply\r");
    // TCP keeps no message borders, so the 256 bytes may come in several arrivals. Waiting for the
    // length comes first, and the content is compared afterwards.
    ASSERT_TRUE(WaitFor([&] { return serverSide.received.size() >= all.size(); }));
    ASSERT_TRUE(WaitFor([&] { return clientSide.received == "reply\r"; }));
    EXPECT_EQ(serverSide.received, all);

    // The reverse look-up ends one way or the other; its answer matches the resolver's.
    ASSERT_TRUE(WaitFor([&] { return serverSide.Has("resolved 1"); }));
    // The name for this address depends on the machine's resolver, so the expected text is worked
    // out the same way. An error, or an answer that just repeats the address, has to give an empty
    // RemoteHost.
    const QHostInfo info = QHostInfo::fromName("127.0.0.1");
    const std::string expected =
        info.error() == QHostInfo::NoError && info.hostName() != QLatin1String("127.0.0.1")
            ? info.hostName().toStdString()
            : std::string();
    EXPECT_EQ(accepted.RemoteHost(), expected);

    // A close by the owner raises no event on its own side; the peer sees a close.
    client.SendData("last words");
    // Closing right after sending must not throw away unsent data: the peer still has to get `last
    // words`, which is checked after its close event.
    client.Close();
    EXPECT_EQ(client.State(), sckClosed);
    ASSERT_TRUE(WaitFor([&] { return serverSide.Has("close 1"); }));
    // A close by the peer leaves this side in the closing state until its owner calls Close() as
    // well.
    EXPECT_EQ(accepted.State(), sckClosing);
    EXPECT_EQ(serverSide.received.substr(all.size()), "last words");
    EXPECT_FALSE(clientSide.Has("close 7"));
    accepted.Close();
    EXPECT_EQ(accepted.State(), sckClosed);
}

TEST(TcpSocketControl, DestroyedWhileItsLookupTimeRunsLeavesNothingBehind) {
    // The look-up's time limit and any posted arrival belong to the control: destroying the
    // control ends them, so none of them runs on its freed state later (sanitizer builds see it).
    Recorder serverSide, clientSide;
    TcpSocketControl listener(&serverSide, 0);
    // Held by pointer so that the control can be destroyed in the middle of the test while its
    // listener and peer live on.
    auto accepted = std::make_unique<TcpSocketControl>(&serverSide, 1);
    TcpSocketControl client(&clientSide, 2);
    // The limit is far shorter than the 200 ms waited after the destruction, so a timer left
    // behind would fire within the test.
    accepted->setHostLookupLimit(50);
    serverSide.acceptor = accepted.get();
    listener.Listen();
    client.Connect("127.0.0.1", listener.LocalPort());
    ASSERT_TRUE(WaitFor([&] { return accepted->State() == sckConnected; }));
    client.SendData("data that arrives after the control is gone");
    // No events are handled between the send and this line, so the data cannot have been delivered
    // yet. The recorder's acceptor pointer dangles from here on, which is harmless only because no
    // further client connects.
    accepted.reset();
    QElapsedTimer timer;
    timer.start();
    // The condition is just elapsed time; the point is to keep handling events while it passes.
    WaitFor([&] { return timer.elapsed() > 200; });
    EXPECT_TRUE(WaitFor([&] { return clientSide.Has("close 2"); }));
}

// The recorder has no acceptor here. The system completes the TCP handshake before the listener
// hears of it, so the client sees its connection closed and gets no connection error.
TEST(TcpSocketControl, UnacceptedRequestIsRefused) {
    Recorder serverSide, clientSide;
    TcpSocketControl listener(&serverSide, 0);
    TcpSocketControl client(&clientSide, 3);
    listener.Listen();
    client.Connect("127.0.0.1", listener.LocalPort());
    ASSERT_TRUE(WaitFor([&] { return serverSide.Has("request 0"); }));
    ASSERT_TRUE(WaitFor([&] { return clientSide.Has("close 3"); }));
}

// The control is closed during the first calls, and each must fail by raising an error without
// changing that. They must not add an event either, because the list compared further down holds
// the refused connection alone.
TEST(TcpSocketControl, ErrorsOfCallsAndConnections) {
    Recorder rec;
    TcpSocketControl sck(&rec, 2);
    EXPECT_EQ(ErrorOf([&] { sck.SendData("x"); }), sckerr::BadState);
    EXPECT_EQ(ErrorOf([&] { sck.Accept(12345); }), sckerr::InvalidOperation);
    EXPECT_EQ(ErrorOf([&] { sck.setLocalPort(70000); }), sckerr::InvalidPropertyValue);
    EXPECT_EQ(ErrorOf([&] { sck.Connect("", 80); }), sckerr::InvalidArgument);
    EXPECT_EQ(ErrorOf([&] { sck.Connect("127.0.0.1", 0); }), sckerr::InvalidArgument);

    QTcpServer occupant;
    // Port 0 lets the system choose a free port, which then stays taken while this server listens.
    ASSERT_TRUE(occupant.listen(QHostAddress::Any, 0));
    sck.setLocalPort(occupant.serverPort());
    EXPECT_EQ(ErrorOf([&] { sck.Listen(); }), sckerr::AddressInUse);
    EXPECT_EQ(sck.State(), sckClosed);

    // A port where nothing listens: the connection is refused.
    const quint16 port = occupant.serverPort();
    occupant.close();
    sck.Connect("127.0.0.1", port);
    // No events have been handled since the first Connect, so that attempt is still under way and
    // a second one is refused.
    EXPECT_EQ(ErrorOf([&] { sck.Connect("127.0.0.1", port); }), sckerr::InvalidOperation);
    ASSERT_TRUE(WaitFor([&] { return sck.State() == sckError; }));
    // The refused connection is reported by event only, as Connect itself had already returned.
    // Comparing the whole list also rules out a second report.
    EXPECT_EQ(rec.events,
              std::vector<std::string>{"error 2 " + std::to_string(sckerr::ConnectionRefused)});
    sck.Close();
    EXPECT_EQ(sck.State(), sckClosed);
}

TEST(TcpSocketControl, APeerThatNeverReadsIsDisconnected) {
    Recorder serverSide;
    TcpSocketControl listener(&serverSide, 0), accepted(&serverSide, 1);
    serverSide.acceptor = &accepted;
    listener.Listen();
    QTcpSocket peer;
    peer.setReadBufferSize(4096);  // takes in no more than this and never reads it
    peer.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(listener.LocalPort()));
    ASSERT_TRUE(WaitFor([&] { return accepted.State() == sckConnected; }));

    // What the peer leaves unread must not pile up in the sender without end.
    const std::string block(64 * 1024, 'x');
    int32_t error = 0;
    // The bound is 1024 blocks of 64 KiB, 64 MiB in all, more than the socket buffers on both
    // sides should take. The loop ends at the first error, and events are handled each round so
    // that the socket can pass data on.
    for (int i = 0; i < 1024 && error == 0; ++i) {
        error = ErrorOf([&] { accepted.SendData(block); });
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(error, sckerr::ConnectionAborted);
    EXPECT_EQ(accepted.State(), sckError);
    EXPECT_EQ(ErrorOf([&] { accepted.SendData("x"); }), sckerr::BadState);
    // The same failure reaches the caller at once as a raised error and the listener as an event,
    // which may need the event loop to run.
    EXPECT_TRUE(WaitFor([&] { return serverSide.Has("error 1 10053"); }));
    accepted.Close();
    EXPECT_EQ(accepted.State(), sckClosed);
}

// 100 plus 50 gives 150, and the step of -500 is ignored. Code that measures intervals can rely on
// the clock never running backwards.
TEST(SteadyClock, ManualClockMovesOnlyForward) {
    ManualSteadyClock clock(100);
    clock.Advance(50);
    clock.Advance(-500);
    EXPECT_EQ(clock.Milliseconds(), 150);
    const int64_t a = SystemSteadyClock().Milliseconds();
    EXPECT_GE(SystemSteadyClock().Milliseconds(), a);
}

// The length of 13 includes the zero byte. The literal is split because a hex escape takes in
// every hex digit after it: `\x01e` would be read as the single byte 0x1E.
TEST(LineText, ControlCharactersBecomeSpaces) {
    EXPECT_EQ(ReplaceControlChars(std::string("a\rb\nc\td\x01"
                                              "e\x7f"
                                              "f\x00g",
                                              13)),
              "a b c d e f g");
    // Bytes from 0x80 up are kept, so accented letters in a single-byte code page survive.
    EXPECT_EQ(ReplaceControlChars("caf\xe9 \x80"), "caf\xe9 \x80");
}

}  // namespace
}  // namespace corvane::platform
