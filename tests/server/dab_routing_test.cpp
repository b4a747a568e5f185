// Tests of the main window's DAB service routing: a scripted text source on 127.0.0.1 talks to
// the real DAB text server, whose events reach the logs' windows and the transaction log.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dablink/DABServer.h"
#include "platform/clock.h"
#include "server/DABServiceRouting.h"
#include "server/frmDABLog.h"
#include "tests/server/remotetest.h"
#include "tests/support/tcppeer.h"

namespace corvane {
namespace {

using test::RecordingTarget;
using test::ScriptedPeer;
using test::WaitFor;

// Logs 1 "Morning", 2 "Morning" (a second log of that name), 3 "Evening" and 4 "Night" (a log
// without a window); log 5 does not exist.
class FakeMainWindow : public DABRoutingHost {
  public:
    explicit FakeMainWindow(std::string folder) : folder_(std::move(folder)) {}

    std::map<int16_t, std::string> names = {
        {1, "Morning"}, {2, "Morning"}, {3, "Evening"}, {4, "Night"}};
    // Log 4 is left out on purpose: LogName(4) answers while FindLogControl(4) gives null, which
    // is the case of an event with nowhere to show it.
    std::map<int16_t, RecordingTarget> windows{{1, {}}, {2, {}}, {3, {}}};
    int dabLogLoads = 0;

    // Counts one log more than `names` holds, so a number inside the count can still have no name:
    // LogName(5) gives nullopt.
    int16_t GetLogCount() const override { return 5; }
    std::optional<std::string> LogName(int16_t n) const override {
        const auto it = names.find(n);
        return it == names.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    // The pointer leads into the map itself, so a test reads the recorded calls straight from
    // `windows`. Map elements stay where they are when others are added.
    DABServiceTarget* FindLogControl(int16_t n) override {
        const auto it = windows.find(n);
        return it == windows.end() ? nullptr : &it->second;
    }
    // Makes the transaction log at the first request and hands out the same one afterwards.
    // dabLogLoads counts the makings, so a test can tell that several events shared one window.
    frmDABLog& DABLog() override {
        if (!dabLog_) {
            ++dabLogLoads;
            dabLog_ = std::make_unique<frmDABLog>(folder_);
        }
        return *dabLog_;
    }
    // The transaction log's entries without their time stamps.
    std::vector<std::string> Entries() const {
        // Looks at dabLog_ itself instead of calling DABLog(), so that reading the entries does
        // not load the window and change dabLogLoads. Before the first event the result is empty.
        std::vector<std::string> texts;
        if (!dabLog_) {
            return texts;
        }
        const std::string& all = dabLog_->Text();
        size_t start = 0;
        size_t end;
        // An entry counts once its CR LF is there; text after the last line end is not returned.
        while ((end = all.find("\r\n", start)) != std::string::npos) {
            // The stamp takes the first 11 characters of an entry. With start 0 and end 40 the
            // text is the 29 characters from position 11. An entry must hold at least 11
            // characters, as the length is unsigned.
            texts.push_back(all.substr(start + 11, end - start - 11));
            start = end + 2;
        }
        return texts;
    }

  private:
    std::string folder_;
    std::unique_ptr<frmDABLog> dabLog_;
};

class RoutingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Port 0 lets the system choose a free port, so runs side by side do not collide; Source
        // asks BoundPort for the number chosen.
        server.setListenPort(0);
        server.Listen();
        // Each of the three services raises a clear when it is added. The transaction log
        // therefore holds three entries before a test does anything, and the tests find their own
        // from index 3 on.
        ASSERT_TRUE(server.AddService("Morning", "am", "Morning"));
        ASSERT_TRUE(server.AddService("evening", "pm", "evening"));  // not log 3's name
        ASSERT_TRUE(server.AddService("Night", "nt", "Night"));
    }

    // A text source that has sent its log-on and got its answer.
    std::unique_ptr<ScriptedPeer> Source(const std::string& service, const std::string& pw) {
        auto peer = std::make_unique<ScriptedPeer>(server.BoundPort());
        EXPECT_TRUE(peer->connected());
        peer->Send("SERVICE " + service + "\rPASSWORD " + pw + "\r");
        // The two commands bring one answer line between them, OK or FAIL. Waiting for it keeps a
        // later Request from counting it as its own answer; the caller checks which one came.
        EXPECT_TRUE(peer->WaitLines(1));
        return peer;
    }

    // Sends a request and waits for its answer.
    static void Request(ScriptedPeer& peer, const std::string& line) {
        // Counted before sending, because the answer may arrive before the wait begins. With 1
        // line already there the wait is for 2.
        const size_t before = peer.lines().size();
        peer.Send(line + "\r");
        EXPECT_TRUE(peer.WaitLines(before + 1)) << line;
    }

    // The order of these members matters. Each is built after the ones it uses, and they go in
    // reverse: the server first, while the routing it reports to is alive, then the routing, while
    // its host is alive.
    platform::TestClock clock{45443, 12 * 3600.0};
    test::TempDir dir;
    FakeMainWindow main{dir.path()};
    DABServiceRouting routing{main};
    DABServer server{&routing};
};

TEST_F(RoutingTest, FindLogByNameIsExactAndTakesTheLowestNumber) {
    // "Morning" fits logs 1 and 2 and gives 1. A different case or a trailing blank is no match
    // and gives 0, the number for no log. "Night" gives 4 although that log has no window.
    const std::vector<std::pair<std::string, int16_t>> cases = {
        {"Morning", 1}, {"Evening", 3}, {"evening", 0}, {"MORNING", 0},
        {"Night", 4},   {"", 0},        {"Morning ", 0}};
    for (const auto& [name, logNum] : cases) {
        EXPECT_EQ(routing.FindLogByName(name), logNum) << name;
    }
}

TEST_F(RoutingTest, ASourceLogsOnSetsClearsAndLeaves) {
    main.windows[1].calls.clear();  // the clears raised when the services were added
    auto source = Source("Morning", "am");
    ASSERT_EQ(source->lines().back(), "OK");
    Request(*source, "SET_DLS Song, \"Title\"");
    Request(*source, "CLEAR_DLS");
    // Sent without Request, because the test waits for the events that leaving raises and not for
    // an answer line.
    source->Send("CLOSE_DLS\r");
    // Five calls are due: log-on, set, the requested clear, the clear on leaving and the log-off.
    // They arrive through the server, so the test polls before it compares the list.
    ASSERT_TRUE(WaitFor([&] { return main.windows[1].calls.size() >= 5; }, 5000))
        << ::testing::PrintToString(main.windows[1].calls);

    EXPECT_EQ(main.windows[1].calls,
              (std::vector<std::string>{"ClientLogin", "SetDLS Song, \"Title\"", "ClearDLS Morning",
                                        "ClearDLS Morning", "ClientTerminate"}));  // leaving clears
    EXPECT_TRUE(main.windows[2].calls.empty());  // the same name on a higher log number
    const std::vector<std::string> entries = main.Entries();
    // Three entries from SetUp and five from this source.
    ASSERT_EQ(entries.size(), 8u);
    // 14 is the length of "Client Logon: ". What stands between it and the address is left open.
    EXPECT_EQ(entries[3].substr(0, 14), "Client Logon: ");
    EXPECT_TRUE(entries[3].ends_with("(127.0.0.1) logged into service Morning")) << entries[3];
    EXPECT_EQ(entries[4], "Set DLS Text for service Morning set to: Song, \"Title\"");
    EXPECT_EQ(entries[5], "Cleared DLS Text for service Morning");
    EXPECT_EQ(entries[6], "Cleared DLS Text for service Morning");
    EXPECT_EQ(entries[7], "Client logged off of service: Morning");
    EXPECT_EQ(main.dabLogLoads, 1);
}

TEST_F(RoutingTest, AServiceWithoutAMatchingLogIsOnlyRecorded) {
    // The clears of AddService came first: one per service, routed by name.
    EXPECT_EQ(main.windows[1].calls, std::vector<std::string>{"ClearDLS Morning"});
    EXPECT_TRUE(main.windows[3].calls.empty());
    EXPECT_EQ(main.Entries(), (std::vector<std::string>{"Cleared DLS Text for service Morning",
                                                        "Cleared DLS Text for service evening",
                                                        "Cleared DLS Text for service Night"}));

    auto lower = Source("evening", "pm");  // log 3 is "Evening"
    Request(*lower, "SET_DLS quiet");
    auto night = Source("Night", "nt");  // log 4 has no window
    Request(*night, "SET_DLS dark");
    EXPECT_TRUE(main.windows[3].calls.empty());
    const std::vector<std::string> entries = main.Entries();
    // Three clears from SetUp, then a log-on and a set for each of the two sources: 3 + 2 * 2 = 7.
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_TRUE(entries[3].ends_with(") logged into service evening"));
    EXPECT_EQ(entries[4], "Set DLS Text for service evening set to: quiet");
    EXPECT_TRUE(entries[5].ends_with(") logged into service Night"));
    EXPECT_EQ(entries[6], "Set DLS Text for service Night set to: dark");
}

TEST_F(RoutingTest, AFailedLogOnTellsNoLogAndIsRecorded) {
    main.windows[1].calls.clear();
    auto source = Source("Morning", "wrong");
    ASSERT_EQ(source->lines().back(), "FAIL");
    // The FAIL line does not tell that the entry is written yet, so the test polls for the fourth
    // entry, after SetUp's three.
    ASSERT_TRUE(WaitFor([&] { return main.Entries().size() == 4; }));
    EXPECT_TRUE(main.windows[1].calls.empty());
    const std::string entry = main.Entries().back();
    EXPECT_EQ(entry.substr(0, 21), "Client Logon Failed: ");
    EXPECT_TRUE(entry.ends_with("(127.0.0.1) attempted to log into service Morning")) << entry;
}

TEST_F(RoutingTest, APassOnThatFailsStillReachesTheTransactionLog) {
    struct Failing : DABServiceTarget {
        void BounceSetDLS(const std::string&) override { throw std::runtime_error("broken"); }
        void BounceClearDLS(const std::string&) override {}
        void BounceClientLogin() override {}
        void BounceClientTerminate() override {}
    } failing;
    // Keeps the base's names, so "Morning" still leads to log 1, but gives the same target for any
    // log number.
    struct Host : FakeMainWindow {
        using FakeMainWindow::FakeMainWindow;
        DABServiceTarget* target = nullptr;
        DABServiceTarget* FindLogControl(int16_t) override { return target; }
    } host(dir.file("other"));
    host.target = &failing;
    DABServiceRouting failingRouting(host);
    // Called directly, without the server. The exception of the target must not leave SetDLS, or
    // the test would end here, and the entry must be written all the same. This host has a
    // transaction log of its own, without SetUp's three clears.
    failingRouting.SetDLS("Morning", "still recorded");
    EXPECT_EQ(host.Entries(),
              std::vector<std::string>{"Set DLS Text for service Morning set to: still recorded"});
}

}  // namespace
}  // namespace corvane
