// The log processor supervision: starts, the hour's pause, failed starts; the status texts.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "server/LogProcessorSupervision.h"

namespace corvane {
namespace {

// The tests set runningPid and startWorks and read the counters. A start that works does not set
// runningPid, so the supervision goes on finding no process until a test sets one; 0 means that
// none is running.
struct FakeWorld {
    int32_t runningPid = 0;
    bool startWorks = true;
    int starts = 0;
    int lineSwitches = 0;
    std::vector<std::string> notes;

    // The functions hold the address of this object, so it must outlive the supervision that gets
    // them and must not be moved meanwhile.
    SupervisionServices Services() {
        SupervisionServices s;
        s.findLogProcessor = [this] { return runningPid; };
        s.startLogProcessor = [this] {
            ++starts;
            return startWorks;
        };
        s.noteInEnabledLogs = [this](const std::string& note) { notes.push_back(note); };
        s.switchOffFailureLine = [this] { ++lineSwitches; };
        return s;
    }
};

class SupervisionTest : public ::testing::Test {
  protected:
    platform::TestClock clock{46000, 1000.0};
    FakeWorld world;
    // The order of the members matters: they are built as declared, and the services point into
    // world, so world has to stand before the supervision and is destroyed after it.
    LogProcessorSupervision supervision{world.Services()};

    void Ticks(int n) {
        for (int i = 0; i < n; ++i) {
            // The clock moves before the pass, so the first tick is already five seconds after the
            // start of the test. Tests that want a pass at the very start call Pass themselves.
            clock.Advance(5.0);
            supervision.Pass();
        }
    }
};

TEST_F(SupervisionTest, TheFirstPassStartsAndTheNextHourDoesNothing) {
    supervision.Pass();
    EXPECT_EQ(world.starts, 1);
    EXPECT_EQ(world.notes, std::vector<std::string>{"Spawned Log Processor"});
    // The start was at 0 seconds and 719 ticks of 5 seconds reach 3595. The next two ticks reach
    // 3600 and 3605, and between them they give one start; the test leaves open which of the two
    // makes it, and the new pause covers what follows.
    Ticks(719);  // 3595 s: still inside the hour
    EXPECT_EQ(world.starts, 1);
    Ticks(2);  // past the hour; nothing runs, so a new start
    EXPECT_EQ(world.starts, 2);
    EXPECT_EQ(world.notes.size(), 2u);
}

TEST_F(SupervisionTest, ARunningProcessorIsOnlyLookedAtEveryTick) {
    // A process that is found needs no start and no note, however many passes see it. The sighting
    // is remembered, and the next test shows what it changes when a start fails.
    world.runningPid = 4242;
    Ticks(10);
    EXPECT_EQ(world.starts, 0);
    EXPECT_TRUE(world.notes.empty());
    EXPECT_TRUE(supervision.WasRunning());
}

TEST_F(SupervisionTest, AFailedStartAfterASightingIsNotedOnceThenTheLineIsSwitchedOnce) {
    world.runningPid = 4242;
    Ticks(1);
    world.runningPid = 0;
    world.startWorks = false;
    // The first failed start after a sighting writes the note and leaves the line alone. The
    // second one switches the line, and the four after it do neither. A failed start brings no
    // hour's pause, so the count is 1 + 5 = 6.
    Ticks(1);
    EXPECT_EQ(world.notes, std::vector<std::string>{"Could not run Purgel.exe"});
    EXPECT_EQ(world.lineSwitches, 0);
    Ticks(5);
    EXPECT_EQ(world.notes.size(), 1u);
    EXPECT_EQ(world.starts, 6);  // every tick tries again
    EXPECT_EQ(world.lineSwitches, 1);
    // Seen again, lost again: the note and then one line switch once more.
    world.runningPid = 7;
    // A new sighting resets both steps: of the three failed starts that follow, the first writes
    // the second note, the second switches the line again and the third does nothing more.
    Ticks(1);
    world.runningPid = 0;
    Ticks(3);
    EXPECT_EQ(world.notes.size(), 2u);
    EXPECT_EQ(world.lineSwitches, 2);
}

TEST_F(SupervisionTest, FailedStartsBeforeAnySightingSwitchTheLineWithoutANote) {
    world.startWorks = false;
    // No process has been seen yet, so the four failed starts write no note and switch the line
    // once between them. As failures bring no pause, the start that works is tried, and noted, on
    // the very next tick.
    supervision.Pass();
    Ticks(3);
    EXPECT_TRUE(world.notes.empty());
    EXPECT_EQ(world.lineSwitches, 1);
    world.startWorks = true;
    Ticks(1);
    EXPECT_EQ(world.notes, std::vector<std::string>{"Spawned Log Processor"});
}

TEST(LogProcessorStatusText, Parsing) {
    using Kind = LogProcessorStatus::Kind;
    // Letter case counts, and IDLE must be the whole text. After ACTIVE a number is read and
    // rounded, with halves going to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Text that is
    // no number, or one too large for 16 bits such as 99999, gives log 0 and the kind stays
    // Active. An archive error without a colon has an empty path in its message.
    struct Case {
        std::string text;
        Kind kind;
        int16_t logNum;
        std::string message;
    } cases[] = {
        {"ACTIVE3", Kind::Active, 3, ""},
        {"ACTIVE 12", Kind::Active, 12, ""},
        {"ACTIVE", Kind::Active, 0, ""},
        {"ACTIVEx", Kind::Active, 0, ""},
        {"ACTIVE2.5", Kind::Active, 2, ""},
        {"ACTIVE3.5", Kind::Active, 4, ""},
        {"ACTIVE99999", Kind::Active, 0, ""},
        {"active3", Kind::Other, 0, ""},
        {"IDLE", Kind::Idle, 0, ""},
        {"Idle", Kind::Other, 0, ""},
        {"IDLE ", Kind::Other, 0, ""},
        {"ACT", Kind::Other, 0, ""},
        {"FileArchiveError:/logs/a/00001.wav", Kind::ArchiveError, 0,
         "The Log Processor experienced an error during the file archiving process "
         "(/logs/a/00001.wav)"},
        {"FileArchiveError", Kind::ArchiveError, 0,
         "The Log Processor experienced an error during the file archiving process ()"},
        {std::string(256, ' '), Kind::Other, 0, ""},
    };
    for (const Case& c : cases) {
        const LogProcessorStatus s = ParseLogProcessorStatus(c.text);
        EXPECT_EQ(s.kind, c.kind) << c.text;
        EXPECT_EQ(s.logNum, c.logNum) << c.text;
        EXPECT_EQ(s.message, c.message) << c.text;
    }
}

// Open settings windows as the handler sees them: each field remembers its state.
struct FieldBoard {
    std::map<int16_t, StatusLogView> logs;
    std::map<int16_t, std::string> state;  // "locked:<folder>" or "unlocked" or "" untouched
    std::vector<std::string> errors;
    int16_t active = 0;

    // The windows are the logs whose settings are open for this one status. The active log is kept
    // in the board from one call to the next, as the handler both reads and changes it.
    void Send(const std::string& text, std::vector<int16_t> windows) {
        std::vector<LogFolderField> fields;
        for (int16_t n : windows) {
            // The number is captured by value, because the functions are called after the loop,
            // when its variable no longer exists.
            fields.push_back({n, [this, n](const std::string& f) { state[n] = "locked:" + f; },
                              [this, n] { state[n] = "unlocked"; }});
        }
        // A log that is not in the map is answered with a default view, which the handler takes as
        // missing. Asking count first keeps the lookup from adding an entry to the map.
        ApplyLogProcessorStatus(
            ParseLogProcessorStatus(text), active, fields,
            [this](int16_t n) { return logs.count(n) ? logs[n] : StatusLogView{}; },
            [this](const std::string& e) { errors.push_back(e); });
    }
};

TEST(LogProcessorStatusHandler, LocksFollowTheActiveLogAndRecording) {
    FieldBoard b;
    b.logs[1] = {true, false, "/l1"};
    b.logs[2] = {true, false, "/l2"};
    b.logs[3] = {true, false, "/l3"};
    b.Send("ACTIVE3", {3});
    EXPECT_EQ(b.active, 3);
    EXPECT_EQ(b.state[3], "locked:/l3");

    // Window 3 is not among the open ones now, so it is told nothing. Window 2 is locked with its
    // own folder, and window 1 is unlocked because its log is neither active nor recording.
    b.Send("ACTIVE2", {1, 2});
    EXPECT_EQ(b.state[2], "locked:/l2");
    EXPECT_EQ(b.state[1], "unlocked");
    b.Send("ACTIVE1", {1, 2});
    EXPECT_EQ(b.state[1], "locked:/l1");
    EXPECT_EQ(b.state[2], "unlocked");
    b.Send("IDLE", {1, 2});
    EXPECT_EQ(b.active, 0);
    EXPECT_EQ(b.state[1], "unlocked");
    EXPECT_EQ(b.state[2], "unlocked");
}

TEST(LogProcessorStatusHandler, ARecordingLogStaysLockedAndMissingLogsAreSkipped) {
    FieldBoard b;
    b.logs[2] = {true, true, "/rec"};
    // Log 3 is the active one, yet window 2 is locked because its log is recording. Log 5 does not
    // exist, so neither of its functions is called. The check uses count, since reading state[5]
    // would create the entry.
    b.Send("ACTIVE3", {2, 5});
    EXPECT_EQ(b.state[2], "locked:/rec");
    EXPECT_EQ(b.state.count(5), 0u);
    // Cleared so that a call made for IDLE would leave a trace. Without this, a second lock with
    // the same folder would look like no call at all.
    b.state[2] = "";
    b.Send("IDLE", {2, 5});
    EXPECT_EQ(b.state[2], "");  // recording: untouched
    EXPECT_EQ(b.active, 0);
}

TEST(LogProcessorStatusHandler, ArchiveErrorsAndOtherTextsLeaveTheActiveLog) {
    FieldBoard b;
    b.logs[1] = {true, false, "/l1"};
    // The active log is set even with no window open. After that, "Idle" in the wrong case is an
    // unknown text and does not clear it, and of the two texts just the archive error reports a
    // message.
    b.Send("ACTIVE1", {});
    b.Send("FileArchiveError:/x.wav", {1});
    b.Send("Idle", {1});
    EXPECT_EQ(b.active, 1);
    EXPECT_EQ(b.state.count(1), 0u);
    ASSERT_EQ(b.errors.size(), 1u);
    EXPECT_NE(b.errors[0].find("(/x.wav)"), std::string::npos);
}

}  // namespace
}  // namespace corvane
