// Tests of a log window's DAB pass-through against a scripted far text server on 127.0.0.1.
#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dablink/DABServer.h"
#include "server/DABPassThrough.h"
#include "server/DABServiceRouting.h"
#include "server/frmDABLog.h"
#include "tests/support/tcppeer.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

using test::ScriptedServer;
using test::WaitFor;

// The log window's side: what it showed and filed, and its log's settings.
class FakeLogWindow : public DABPassThroughHost {
  public:
    std::optional<DABPassThroughSettings> settings;
    std::vector<std::string> shown;  // texts printed in the current-text box
    std::vector<std::string> filed;

    std::optional<DABPassThroughSettings> PassThroughSettings() const override { return settings; }
    void ShowDLSText(const std::string& text) override { shown.push_back(text); }
    void AppendDlsLog(const std::string& text) override { filed.push_back(text); }
};

// A far DLS text server that answers the greeting, the version and each request, unless told
// to keep quiet about log-ons; `onPassword` runs when a log-on's password line comes.
class FarServer {
  public:
    bool answerLogins = true;
    std::function<void()> onPassword;

    FarServer() {
        server.onLine = [this](size_t n, const std::string& line) {
            if (line == "RS_DLS_CLIENT") {
                server.Send("RS_DLS_SERVER\r", n);
            } else if (line.starts_with("RS_DLS_VERSION ") || line.starts_with("SET_DLS ") ||
                       line == "CLEAR_DLS") {
                server.Send("OK\r", n);
            } else if (line.starts_with("PASSWORD ")) {
                if (onPassword) {
                    onPassword();
                }
                if (answerLogins) {
                    server.Send("OK\r", n);
                }
            } else if (line == "CLOSE_DLS") {
                server.peer(n).disconnectFromHost();
            }
        };
    }
    // The lines of connection n after the greeting and version.
    std::vector<std::string> Requests(size_t n = 0) const {
        const std::vector<std::string>& all = server.lines(n);
        return {all.begin() + std::min<long>(2, static_cast<long>(all.size())), all.end()};
    }

    ScriptedServer server;
};

const std::vector<std::string> kLogOn = {"SERVICE Far", "PASSWORD far pw"};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class PassThroughTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window.settings = DABPassThroughSettings{true, "127.0.0.1", "Far", "far pw"};
        pass = std::make_unique<DABPassThrough>(window);
        pass->setServerPort(static_cast<int16_t>(far.server.port()));
    }

    // A source's log-on: connects, logs on from the Connected report, then once more.
    void SourceLogsOn() {
        pass->BounceClientLogin();
        ASSERT_TRUE(far.server.WaitLines(6));
        ASSERT_TRUE(WaitFor([&] { return pass->dbcPassThru().State() == DABLoggedOn; }));
        EXPECT_EQ(far.Requests(), Join(kLogOn, kLogOn));
        EXPECT_TRUE(pass->bPassThruLoggedOn());
    }

    FakeLogWindow window;
    FarServer far;
    std::unique_ptr<DABPassThrough> pass;
    // The context of the steps a test posts: those that did not run by its end are dropped.
    QObject pending;
};

TEST_F(PassThroughTest, OffShowsAndFilesWithoutTouchingTheClient) {
    window.settings->DABPassThru = false;
    pass->BounceSetDLS("Now playing");
    pass->BounceClearDLS("Default Message in use");
    pass->BounceClientLogin();
    EXPECT_EQ(window.shown, (std::vector<std::string>{"Now playing", "Default Message in use"}));
    EXPECT_EQ(window.filed, (std::vector<std::string>{"Now playing", "Default Message in use"}));
    EXPECT_EQ(pass->dbcPassThru().State(), DABClosed);
}

TEST_F(PassThroughTest, FirstTextConnectsLogsOnAndPassesItOn) {
    pass->BounceSetDLS("Hello");
    EXPECT_TRUE(pass->bPassThruLoggedOn());
    ASSERT_TRUE(far.server.WaitLines(5));
    EXPECT_EQ(far.Requests(), Join(kLogOn, {"SET_DLS Hello"}));
    EXPECT_EQ(window.shown, std::vector<std::string>{"Hello"});
    EXPECT_EQ(window.filed, std::vector<std::string>{"Hello"});

    // Logged on: the next texts and clears go out at once on the same connection.
    pass->BounceSetDLS("World");
    pass->BounceClearDLS("Default");
    ASSERT_TRUE(far.server.WaitLines(7));
    EXPECT_EQ(far.Requests(), Join(kLogOn, {"SET_DLS Hello", "SET_DLS World", "CLEAR_DLS"}));
    EXPECT_EQ(window.shown, (std::vector<std::string>{"Hello", "World", "Default"}));
    EXPECT_EQ(window.filed, (std::vector<std::string>{"Hello", "World", "Default"}));
}

TEST_F(PassThroughTest, SourceLogOnAndLogOff) {
    SourceLogsOn();
    pass->BounceSetDLS("On air");
    ASSERT_TRUE(far.server.WaitLines(7));
    EXPECT_EQ(far.Requests().back(), "SET_DLS On air");

    // The log-off closes the connection; the next text connects again.
    pass->BounceClientTerminate();
    ASSERT_TRUE(far.server.WaitClosed(0));
    EXPECT_FALSE(pass->bPassThruLoggedOn());
    pass->BounceSetDLS("Again");
    ASSERT_TRUE(far.server.WaitLines(5, 1));
    EXPECT_EQ(far.Requests(1), Join(kLogOn, {"SET_DLS Again"}));
}

TEST_F(PassThroughTest, ClearConnectsAndLogsOnBeforeItClears) {
    pass->BounceClearDLS("Default Message in use");
    ASSERT_TRUE(far.server.WaitLines(5));
    EXPECT_EQ(far.Requests(), Join(kLogOn, {"CLEAR_DLS"}));
    EXPECT_EQ(window.shown, std::vector<std::string>{"Default Message in use"});
    EXPECT_EQ(window.filed, std::vector<std::string>{"Default Message in use"});
}

TEST_F(PassThroughTest, SilentServerEndsTheWaitAfterTheTimeOut) {
    ScriptedServer silent;  // accepts, never answers
    pass->setServerPort(static_cast<int16_t>(silent.port()));
    pass->setDABTimeOut(1);
    pass->BounceSetDLS("Lost");
    EXPECT_FALSE(pass->bPassThruLoggedOn());
    EXPECT_EQ(window.shown, std::vector<std::string>{"Lost"});
    EXPECT_EQ(window.filed, std::vector<std::string>{"Lost"});
    ASSERT_TRUE(silent.WaitLines(1));
    EXPECT_EQ(silent.lines(), std::vector<std::string>{"RS_DLS_CLIENT"});
}

TEST_F(PassThroughTest, ARefusedLogOnPassesNothing) {
    far.answerLogins = false;
    far.onPassword = [&] { far.server.Send("FAIL\r"); };
    pass->BounceSetDLS("Refused");
    EXPECT_FALSE(pass->bPassThruLoggedOn());
    EXPECT_EQ(far.Requests(), kLogOn);
}

TEST_F(PassThroughTest, ConnectedButNotLoggedOnLogsOnBeforeItSets) {
    // The first log-on goes unanswered until the client's own time-out: it stays connected.
    far.answerLogins = false;
    pass->dbcPassThru().setTimeOut(1);
    pass->BounceSetDLS("First");
    EXPECT_FALSE(pass->bPassThruLoggedOn());
    EXPECT_EQ(pass->dbcPassThru().State(), DABConnected);

    far.answerLogins = true;
    pass->BounceSetDLS("Second");
    EXPECT_TRUE(pass->bPassThruLoggedOn());
    ASSERT_TRUE(far.server.WaitLines(7));
    EXPECT_EQ(far.Requests(), Join(Join(kLogOn, kLogOn), {"SET_DLS Second"}));
}

TEST_F(PassThroughTest, ASecondTextDuringTheWaitIsPassedOnToo) {
    // The log-on's answer is held back; meanwhile a second text comes and waits inside the
    // first wait, and the one answer ends both.
    far.answerLogins = false;
    far.onPassword = [&] {
        QTimer::singleShot(0, &pending, [&] {
            QTimer::singleShot(0, &pending, [&] { far.server.Send("OK\r"); });
            pass->BounceSetDLS("Second");
        });
    };
    pass->BounceSetDLS("First");
    EXPECT_TRUE(pass->bPassThruLoggedOn());
    ASSERT_TRUE(far.server.WaitLines(6));
    const std::vector<std::string> requests = far.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(requests.begin(), requests.begin() + 2), kLogOn);
    std::vector<std::string> sets(requests.begin() + 2, requests.end());
    std::sort(sets.begin(), sets.end());
    EXPECT_EQ(sets, (std::vector<std::string>{"SET_DLS First", "SET_DLS Second"}));
    EXPECT_EQ(window.shown, (std::vector<std::string>{"First", "Second"}));
}

TEST_F(PassThroughTest, AWaitWhoseWindowOrLogGoesAwayEndsCleanly) {
    far.answerLogins = false;
    far.onPassword = [&] { QTimer::singleShot(0, &pending, [&] { window.settings.reset(); }); };
    pass->BounceSetDLS("Log removed");
    EXPECT_EQ(far.Requests(), kLogOn);  // nothing passed on

    // The window (and with it the pass-through) is unloaded during the wait.
    window.settings = DABPassThroughSettings{true, "127.0.0.1", "Far", "far pw"};
    pass = std::make_unique<DABPassThrough>(window);
    pass->setServerPort(static_cast<int16_t>(far.server.port()));
    far.onPassword = [&] { QTimer::singleShot(0, &pending, [&] { pass.reset(); }); };
    DABPassThrough* waiting = pass.get();
    waiting->BounceSetDLS("Window unloaded");
    EXPECT_EQ(pass, nullptr);
    ASSERT_TRUE(far.server.WaitClosed(1));
    EXPECT_EQ(far.Requests(1), kLogOn);
}

// The main window with one log, "News", whose window is the test's pass-through.
class OneLogMainWindow : public DABRoutingHost {
  public:
    OneLogMainWindow(DABServiceTarget& window, std::string folder)
        : window_(window), dabLog_(std::move(folder)) {}
    int16_t GetLogCount() const override { return 1; }
    std::optional<std::string> LogName(int16_t /*n*/) const override { return "News"; }
    DABServiceTarget* FindLogControl(int16_t /*n*/) override { return &window_; }
    frmDABLog& DABLog() override { return dabLog_; }

  private:
    DABServiceTarget& window_;
    frmDABLog dabLog_;
};

TEST_F(PassThroughTest, ATextReachesTheFarServerByteForByte) {
    test::TempDir dir;
    OneLogMainWindow main(*pass, dir.path());
    DABServiceRouting routing(main);
    DABServer server(&routing);
    server.setListenPort(0);
    server.Listen();
    ASSERT_TRUE(server.AddService("News", "secret", "News default"));
    test::ScriptedPeer source(server.BoundPort());
    source.Send("SERVICE News\rPASSWORD secret\r");
    ASSERT_TRUE(source.WaitLines(1));
    ASSERT_TRUE(WaitFor([&] { return pass->bPassThruLoggedOn(); }));

    // A headline end (0x0B), a preferred line break (LF) and word break (0x1F), a tab.
    const std::string text = "Artist\x0bTitle\nAlbum\x1fName\t";
    const size_t before = far.server.lines().size();
    source.Send("SET_DLS " + text + "\r");
    ASSERT_TRUE(far.server.WaitLines(before + 1));
    EXPECT_EQ(far.Requests().back(), "SET_DLS " + text);
    std::string received;
    for (const std::string& block : far.server.blocks()) {
        received += block;
    }
    EXPECT_NE(received.find("SET_DLS " + text + "\r"), std::string::npos);
    EXPECT_EQ(window.shown.back(), text);
    // The files and the transaction log clean their own copies.
    EXPECT_EQ(window.filed.back(), text);
    EXPECT_NE(main.DABLog().Text().find("set to: Artist Title Album Name \r\n"), std::string::npos)
        << main.DABLog().Text();
}

TEST_F(PassThroughTest, NoAddressMeansNoWait) {
    window.settings->DABPassIPAddr = "";
    pass->setDABTimeOut(3600);  // a wait would outlast the test's time limit
    pass->BounceSetDLS("Nowhere");
    pass->BounceClearDLS("Default");
    pass->BounceClientLogin();
    EXPECT_EQ(window.filed, (std::vector<std::string>{"Nowhere", "Default"}));
    EXPECT_EQ(pass->dbcPassThru().State(), DABClosed);
}

}  // namespace
}  // namespace corvane
