// Tests of the main window's remote-control and DAB transaction-log windows on a loaded server:
// a scripted operator and a scripted text source on 127.0.0.1 against the real logs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dablink/DABServer.h"
#include "logengine/clsLog.h"
#include "server/ServerAccessWindows.h"
#include "tests/server/remotetest.h"
#include "tests/server/startuptest.h"

namespace corvane {
namespace {

using test::RecordingTarget;
using test::Reply;
using test::ScriptedPeer;
using test::WaitFor;

// The three logs differ in what they can do, so a single load gives the tests one that records,
// one that is disabled and one that refuses to start.
class AccessWindowsTest : public test::StartupTest {
  protected:
    // Log 1 records from device 1, log 2's input is off, log 3 has no device; the remote-control
    // window listens on a port of the system's choosing when remote access is allowed.
    frmHalvard& LoadServer(bool allowRemote = false) {
        WriteIni(std::string("[General]\r\nLogCount=3\r\nAllowRemoteAccess=") +
                 (allowRemote ? "1" : "0") + "\r\n" + LogSection(1, 1, true, false) +
                 LogSection(2, 1, false, false) + LogSection(3, 0, true, false));
        // The port has to be set before LoadMain, because the remote-control window starts
        // listening while the main window loads. Port 0 lets the system pick a free one, which the
        // test reads back with LocalPort().
        MainWindow().RemoteAccessPort = 0;
        frmHalvard& main = LoadMain();
        EXPECT_EQ(main.GetLogCount(), 3);
        return main;
    }

    // Reads until the bytes end with the reply (the log windows may report before it).
    static bool Ends(ScriptedPeer& peer, const std::string& sent, const std::string& reply) {
        peer.Send(sent);
        return peer.WaitReceivedEnding(reply);
    }
};

TEST_F(AccessWindowsTest, TheRemoteOperatorControlsTheServersLogs) {
    test::StorePasswords(true, true, false);
    frmHalvard& main = LoadServer(true);
    ServerAccessWindows& access = main.AccessWindows();
    ASSERT_NE(access.RemoteAccess(), nullptr);
    EXPECT_EQ(access.RemoteAccess()->parentWidget(), &main);

    ScriptedPeer peer(access.RemoteAccess()->LocalPort());
    ASSERT_TRUE(peer.WaitReceivedEnding(test::kWelcome));
    ASSERT_TRUE(Ends(peer, "LOGIN secret\r", Reply({"Logged On"})));
    EXPECT_EQ(access.RemoteAccess()->CurrentStream(), 1);
    ASSERT_TRUE(Ends(peer, "NAME\r", Reply({main.GetLog(1)->Name()})));
    ASSERT_TRUE(Ends(peer, "STATUS\r", Reply({"Stopped"})));

    // START and STOP are judged by the log's own Running flag instead of a reply, with a long
    // limit because a recording has to start and end.
    peer.Send("START\r");
    ASSERT_TRUE(WaitFor([&] { return main.GetLog(1)->Stream().Running; }, 15000));
    ASSERT_TRUE(Ends(peer, "STATUS\r", Reply({"Recording"})));
    peer.Send("STOP\r");
    ASSERT_TRUE(WaitFor([&] { return !main.GetLog(1)->Stream().Running; }, 15000));

    // Both commands go out in one send, separated by the carriage return. The wait looks at the
    // end of the received bytes, so it is met by the answer to the second command: Disabled for
    // log 2, and the refusal for log 3, whose device is 0.
    ASSERT_TRUE(Ends(peer, "SETSTREAM 2\rSTATUS\r", Reply({"Disabled"})));
    ASSERT_TRUE(Ends(peer, "SETSTREAM 3\rSTART\r",
                     Reply({"Cannot start - There is no wavein device set for this logger"})));
    EXPECT_FALSE(main.GetLog(3)->Stream().Running);

    // This text reaches the operator without a request, so it also shows that the connection
    // survived the refused START.
    main.SendRemoteAccessMessage("Log 1 started");
    ASSERT_TRUE(peer.WaitReceivedEnding(Reply({"Log 1 started"})));

    const std::string day = test::ReadFile(
        program.file("Remote Access Logs/" + access.RemoteAccess()->LogDay() + ".log"));
    EXPECT_NE(day.find("   Started stream 1\r\n"), std::string::npos) << day;
    EXPECT_NE(day.find("   Stopped stream 1\r\n"), std::string::npos) << day;

    // Unloading both clears the pointer and ends the operator's connection, which the peer can
    // still observe because it outlives the window.
    access.UnloadRemoteAccess();
    EXPECT_EQ(access.RemoteAccess(), nullptr);
    EXPECT_TRUE(peer.WaitClosed());
}

TEST_F(AccessWindowsTest, TheServersTextServerRecordsItsEventsInTheTransactionLog) {
    frmHalvard& main = LoadServer();
    DABServer& server = main.dbsService();
    const std::string service = main.GetLog(1)->Name();
    ASSERT_TRUE(server.AddService(service, "pw", service));
    ScriptedPeer source(server.BoundPort());
    source.Send("SERVICE " + service + "\rPASSWORD pw\rSET_DLS Line one\rSET_DLS Line two\r");
    // Three replies are due: one for the log-on and one for each SET_DLS. Waiting for them makes
    // sure the file is read after the server has dealt with the last text.
    ASSERT_TRUE(source.WaitLines(3));

    ASSERT_TRUE(main.AccessWindows().DABLogLoaded());
    const std::string file = test::ReadFile(
        program.file("DAB Access Logs/" + main.AccessWindows().DABLog().LogDay() + ".log"));
    // The offsets are kept so that the order of the two entries can be compared, not just their
    // presence.
    const size_t one = file.find("Set DLS Text for service " + service + " set to: Line one\r\n");
    const size_t two = file.find("Set DLS Text for service " + service + " set to: Line two\r\n");
    ASSERT_NE(one, std::string::npos) << file;
    ASSERT_NE(two, std::string::npos) << file;
    EXPECT_LT(one, two);
    EXPECT_NE(file.find(") logged into service " + service + "\r\n"), std::string::npos) << file;
}

TEST_F(AccessWindowsTest, DABEventsReachTheLogOfTheServiceAndTheTransactionLog) {
    frmHalvard& main = LoadServer();
    RecordingTarget target1;
    // This instance is built beside the main window's own and finds a target for log 1 alone, so
    // what would go to that log's window is recorded in target1.
    ServerAccessWindows access(main, [&](int16_t n) { return n == 1 ? &target1 : nullptr; });
    EXPECT_FALSE(access.DABLogLoaded());

    // The server is declared after access and target1, so it is destroyed first and cannot report
    // to a receiver that is already gone.
    DABServer server(&access.DABEvents());
    server.setListenPort(0);
    server.Listen();
    const std::string service = main.GetLog(1)->Name();
    ASSERT_TRUE(server.AddService(service, "pw", service));
    EXPECT_TRUE(access.DABLogLoaded());  // the first event loaded it

    ScriptedPeer source(server.BoundPort());
    source.Send("SERVICE " + service + "\rPASSWORD pw\rSET_DLS On air\r");
    ASSERT_TRUE(source.WaitLines(2));
    EXPECT_EQ(target1.calls,
              (std::vector<std::string>{"ClearDLS " + service, "ClientLogin", "SetDLS On air"}));

    const std::string file =
        test::ReadFile(program.file("DAB Access Logs/" + access.DABLog().LogDay() + ".log"));
    EXPECT_NE(file.find("Set DLS Text for service " + service + " set to: On air\r\n"),
              std::string::npos)
        << file;
    access.mnuFileDABLog_Click();
    EXPECT_TRUE(access.DABLog().isVisible());
    EXPECT_EQ(access.DABLog().parentWidget(), &main);
}

}  // namespace
}  // namespace corvane
