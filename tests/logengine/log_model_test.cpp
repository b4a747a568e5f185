// The log's object model: normalising property writes, the events they raise, the relays of the
// stream's and formats' events, shared and copied objects, comments and the built-in settings.
#include <gtest/gtest.h>

#include "logengine/clsLog.h"
#include "logevents.h"
#include "logtest.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

// Checks a clsLog in memory, without loading or saving it: a test writes a property of the log,
// its stream, a format or a comment, reads it back and compares the text lines the recording owner
// noted. SetUp attaches the owner, so what the log raised while it was being built is not in
// owner.seen, and tests clear that list just before the writes they examine. The members are built
// in the order shown and destroyed in reverse, so the settings folder, the host and the owner
// exist before the log and outlive it.
class LogModel : public ::testing::Test {
  protected:
    test::ScopedSettingsFolder settings;
    test::RecordingLogHost host;
    test::RecordingLogOwner owner;
    clsLog log;

    void SetUp() override { log.SetEvents(&owner); }
};

// The rows run in turn on the same log, so the second row of a property starts from the value the
// first one left. SDPeriod, for example, goes to 600 by way of 700 and from there to 0 by way of
// -1.
TEST_F(LogModel, NumbersAreClampedOrIgnored) {
    struct Case {
        const char* name;
        std::function<void(int16_t)> write;
        std::function<int16_t()> read;
        int16_t written;
        int16_t stored;
    };
    // Limits shown by the rows: SDThreshold 0 to 100, SDPeriod 0 to 600, SAHWLinePeriod 1 to 3600,
    // NumLogSegmentsPerHour 1 to 120, HWLinesChecked 0 to 300. The two hour settings stop at 0
    // below, and 32000 archive hours pass unchanged.
    const std::vector<Case> cases = {
        {"SDThreshold", [&](int16_t v) { log.setSDThreshold(v); },
         [&] { return log.SDThreshold(); }, 150, 100},
        {"SDThreshold", [&](int16_t v) { log.setSDThreshold(v); },
         [&] { return log.SDThreshold(); }, -5, 0},
        {"SDPeriod", [&](int16_t v) { log.setSDPeriod(v); }, [&] { return log.SDPeriod(); }, 700,
         600},
        {"SDPeriod", [&](int16_t v) { log.setSDPeriod(v); }, [&] { return log.SDPeriod(); }, -1, 0},
        {"SAHWLinePeriod", [&](int16_t v) { log.setSAHWLinePeriod(v); },
         [&] { return log.SAHWLinePeriod(); }, 0, 1},
        {"SAHWLinePeriod", [&](int16_t v) { log.setSAHWLinePeriod(v); },
         [&] { return log.SAHWLinePeriod(); }, 5000, 3600},
        {"NumLogSegmentsPerHour", [&](int16_t v) { log.setNumLogSegmentsPerHour(v); },
         [&] { return log.NumLogSegmentsPerHour(); }, 0, 1},
        {"NumLogSegmentsPerHour", [&](int16_t v) { log.setNumLogSegmentsPerHour(v); },
         [&] { return log.NumLogSegmentsPerHour(); }, 200, 120},
        {"HWLinesChecked", [&](int16_t v) { log.setHWLinesChecked(v); },
         [&] { return log.HWLinesChecked(); }, 400, 300},
        {"HWLinesChecked", [&](int16_t v) { log.setHWLinesChecked(v); },
         [&] { return log.HWLinesChecked(); }, -3, 0},
        {"DeleteHours", [&](int16_t v) { log.setDeleteHours(v); },
         [&] { return log.DeleteHours(); }, -1, 0},
        {"ArchiveHours", [&](int16_t v) { log.setArchiveHours(v); },
         [&] { return log.ArchiveHours(); }, -1, 0},
        {"ArchiveHours", [&](int16_t v) { log.setArchiveHours(v); },
         [&] { return log.ArchiveHours(); }, 32000, 32000},
    };
    for (const Case& c : cases) {
        c.write(c.written);
        EXPECT_EQ(c.read(), c.stored) << c.name << " " << c.written;
    }
    log.setSAEmailType(1);
    log.setSAEmailType(2);
    EXPECT_EQ(log.SAEmailType(), 1);
    // This is the write that tells ignoring from clamping: clamped, -1 would be stored as 0, while
    // the 2 above would end at 1 either way.
    log.setSAEmailType(-1);
    EXPECT_EQ(log.SAEmailType(), 1);
    log.setSAEmailType(0);
    EXPECT_EQ(log.SAEmailType(), 0);
}

// The length is 3600 seconds divided by the segments per hour. 3600 / 7 = 514.29 gives 514; 3600 /
// 32 = 112.5 is the only tie here and goes to the even 112, where rounding halves up would give
// 113.
TEST_F(LogModel, SegmentLengthRoundsHalvesToEven) {
    for (auto [perHour, length] : std::vector<std::pair<int16_t, int16_t>>{
             {120, 30}, {60, 60}, {12, 300}, {1, 3600}, {7, 514}, {16, 225}, {32, 112}}) {
        log.setNumLogSegmentsPerHour(perHour);
        EXPECT_EQ(log.LogSegmentLength(), length) << perHour;
    }
}

// These setters raise their event on each write, changed or not: the second setDABEnabled(true) is
// heard again. Three different silence settings share SilenceAlarmChange, so an owner can't tell
// from the event which of them was written.
TEST_F(LogModel, WritesRaiseTheirEvents) {
    owner.seen.clear();
    log.setDABEnabled(true);
    log.setDABEnabled(true);
    log.setSilenceAlarm(true);
    log.setSAHWLine(false);
    log.setSDUse2Channel(true);
    log.setLogLocked(true);
    log.setName("Studio A");
    // Clear empties the name, which the owner hears as a NameChange with no text after it. The
    // lock set before it stays on, as the last check shows.
    log.Clear();
    log.setSDThreshold(7);  // no event
    // The two spaces in the expected line come from an empty first argument: the recorder joins
    // name and password with one space and puts another after the event's name.
    log.DABChangeServicePassword("secret");
    EXPECT_EQ(owner.seen, (std::vector<std::string>{
                              "DABLoggingChange", "DABLoggingChange", "SilenceAlarmChange",
                              "SilenceAlarmChange", "SilenceAlarmChange", "LockLog 1",
                              "NameChange Studio A", "NameChange ", "ChangeDABPassword  secret"}));
    EXPECT_EQ(log.DABLogServicePassword, "secret");
    EXPECT_TRUE(log.LogLocked());
}

// The folder lives in the stream, and the log's own logPath gives the same text. Writing AutoStart
// through the log brings one event more than the same write on the stream does in
// StreamEventsArePassedOn.
TEST_F(LogModel, TheStreamKeepsFolderAndAutoStart) {
    owner.seen.clear();
    log.setlogPath("/srv/logs/a");
    EXPECT_EQ(log.Stream().logPath(), "/srv/logs/a");
    EXPECT_EQ(log.logPath(), "/srv/logs/a");
    log.setAutoStart(false);
    EXPECT_FALSE(log.Stream().AutoStart());
    // The stream's own LogPathChange is not passed on; AutoStart is heard twice.
    EXPECT_EQ(owner.seen, (std::vector<std::string>{"LogPathChange /srv/logs/a",
                                                    "AutostartChange 0", "AutostartChange 0"}));
}

TEST_F(LogModel, StreamEventsArePassedOn) {
    owner.seen.clear();
    log.Stream().setEnabled(true);
    log.Stream().setSoundCardDevNum(2);
    log.Stream().setAutoStart(true);
    // A new channel mode has no event of its own for the owner: it arrives as AudioRateChanged for
    // format 0.
    log.Stream().setChannelMode(1);
    // Nothing is heard for this write, so whoever needs the owner to learn of a new folder must
    // set it through the log.
    log.Stream().setlogPath("/x");
    EXPECT_EQ(owner.seen, (std::vector<std::string>{"LogEnabled 1", "SoundCardChange 2",
                                                    "AutostartChange 1", "AudioRateChanged 0"}));
}

// setStream takes over the values and keeps the log's own object, so later changes to the source
// don't reach the log. setStreamObject makes the log hold the very object it is given, and the
// log's listening moves to it.
TEST_F(LogModel, AStreamWrittenIsCopiedAndAStreamSetIsShared) {
    clsStream other;
    other.setlogPath("/srv/other");
    other.setInputLevel(77);
    log.setStream(other);
    EXPECT_EQ(log.Stream().logPath(), "/srv/other");
    EXPECT_EQ(log.Stream().InputLevel(), 77);
    EXPECT_NE(&log.Stream(), &other);
    other.setInputLevel(10);
    EXPECT_EQ(log.Stream().InputLevel(), 77);

    auto shared = std::make_shared<clsStream>();
    // Taken before the swap, so that the old stream is still there to raise an event after the log
    // has let it go.
    const auto before = log.StreamObject();
    log.setStreamObject(shared);
    EXPECT_EQ(&log.Stream(), shared.get());
    owner.seen.clear();
    shared->setEnabled(true);   // the log hears the stream it holds now ...
    before->setEnabled(false);  // ... and no longer the one it let go
    EXPECT_EQ(owner.seen, (std::vector<std::string>{"LogEnabled 1"}));
}

// There are two formats, and an index outside 0 to 1 is limited to the nearer end: 5 means 1 and
// -1 means 0. The relay adds the index of the format that changed.
TEST_F(LogModel, FormatsByIndexAndTheirEvents) {
    EXPECT_EQ(&log.AudioSettings(5), &log.AudioSettings(1));
    EXPECT_EQ(&log.AudioSettings(-1), &log.AudioSettings(0));
    EXPECT_NE(&log.AudioSettings(0), &log.AudioSettings(1));

    owner.seen.clear();
    log.AudioSettings(0).BuildFormat(22050, 1, 1);
    log.AudioSettings(1).BuildFormat(8000, 1, 1);
    EXPECT_EQ(owner.seen, (std::vector<std::string>{"AudioRateChanged 0", "AudioRateChanged 1"}));

    auto format = std::make_shared<clsAudioFormat>();
    clsAudioFormat* oldArchive = &log.AudioSettings(1);
    // Keeps the old format alive, so that the plain pointer above stays valid once the log holds
    // another one.
    const auto keepOld = log.AudioSettingsObject(1);
    owner.seen.clear();
    // Index 5 is limited to 1 here too, and the replacement itself raises AudioRateChanged 1. The
    // second line comes from the new format's BuildFormat; a third would mean the old format was
    // still heard.
    log.setAudioSettings(5, format);
    EXPECT_EQ(&log.AudioSettings(1), format.get());
    format->BuildFormat(11025, 2, 1);
    oldArchive->BuildFormat(11025, 2, 1);  // let go: no longer heard
    EXPECT_EQ(owner.seen, (std::vector<std::string>{"AudioRateChanged 1", "AudioRateChanged 1"}));
}

// The slots are 0 to 3, with indexes limited to the nearer end. Addresses are compared, so this
// also shows that repeated calls give the same object and not a copy.
TEST_F(LogModel, CommentSlots) {
    EXPECT_EQ(&log.Comments(7), &log.Comments(3));
    EXPECT_EQ(&log.Comments(-2), &log.Comments(0));
    EXPECT_EQ(&log.Comments(0), &log.Comments(0));
    EXPECT_NE(&log.Comments(1), &log.Comments(2));
}

// Descriptions are 50 characters wide and the four password texts 15. Longer texts are cut and
// shorter ones filled with spaces, so "abc" reads back with 47 spaces behind it and a plain
// comparison with "abc" fails.
TEST_F(LogModel, CommentTextsHaveFixedWidths) {
    clsComment comment;
    comment.setdescription(std::string(60, 'd'));
    EXPECT_EQ(comment.description(), std::string(50, 'd'));
    comment.setdescription("abc");
    EXPECT_EQ(comment.description(), "abc" + std::string(47, ' '));
    comment.setEditPassword(std::string(20, 'e'));
    comment.setViewPassword("view");
    comment.setEditEnteredPassword("12345678901234567");
    // An empty password is stored as 15 spaces, so an empty() test on what is read never finds a
    // missing one.
    comment.setViewEnteredPassword("");
    EXPECT_EQ(comment.EditPassword(), std::string(15, 'e'));
    EXPECT_EQ(comment.ViewPassword(), "view" + std::string(11, ' '));
    EXPECT_EQ(comment.EditEnteredPassword(), "123456789012345");
    EXPECT_EQ(comment.ViewEnteredPassword(), std::string(15, ' '));
    EXPECT_EQ(clsComment().description(), std::string(50, ' '));

    comment.CanChangePassword = true;
    clsComment copy;
    copy.CopySettings(comment);
    EXPECT_TRUE(copy.CanChangePassword);
    EXPECT_EQ(copy.description(), comment.description());
    EXPECT_EQ(copy.EditPassword(), comment.EditPassword());
    EXPECT_EQ(copy.ViewPassword(), comment.ViewPassword());
    EXPECT_EQ(copy.EditEnteredPassword(), comment.EditEnteredPassword());
    EXPECT_EQ(copy.ViewEnteredPassword(), comment.ViewEnteredPassword());
}

// Unlike the setters in WritesRaiseTheirEvents, setHardwareLines acts only on a change: the
// repeated write neither counts again nor raises a second event.
TEST_F(LogModel, FollowedLinesCountOnlyChanges) {
    owner.seen.clear();
    log.setHardwareLines(2, 5, true);
    log.setHardwareLines(2, 5, true);
    EXPECT_TRUE(log.HardwareLines(2, 5));
    EXPECT_EQ(log.HWLinesChecked(), 1);
    EXPECT_EQ(owner.seen, (std::vector<std::string>{"HardwareLoggingChange"}));

    // Puts the count out of step with the line that is still followed. Switching that line off
    // would then make it -1, but it stays at 0.
    log.setHWLinesChecked(0);
    log.setHardwareLines(2, 5, false);
    EXPECT_EQ(log.HWLinesChecked(), 0);

    owner.seen.clear();
    for (auto [card, line] :
         std::vector<std::pair<int16_t, int16_t>>{{4, 1}, {0, 1}, {1, 17}, {1, 0}, {-1, 5}}) {
        // Units run from 1 to 3 and lines from 1 to 16. Outside them a write is dropped and not
        // moved to the nearest line, which would follow a line nobody chose.
        log.setHardwareLines(card, line, true);
        EXPECT_FALSE(log.HardwareLines(card, line)) << card << "/" << line;
    }
    EXPECT_TRUE(owner.seen.empty());
    EXPECT_EQ(log.HWLinesChecked(), 0);
}

// Here unit and line are limited instead of refused: (0, 20) becomes (1, 16) and (7, -4) becomes
// (3, 1). Places not written read as 0, which is also a valid sequence number, so 0 doesn't tell
// whether a line is followed.
TEST_F(LogModel, LineSequenceClampsUnitAndLine) {
    log.setHWLineSequence(0, 20, 9);
    EXPECT_EQ(log.HWLineSequence(1, 16), 9);
    log.setHWLineSequence(7, -4, 3);
    EXPECT_EQ(log.HWLineSequence(3, 1), 3);
    EXPECT_EQ(log.HWLineSequence(9, 99), 0);  // (3, 16)
    EXPECT_EQ(log.HWLineSequence(2, 8), 0);
}

TEST_F(LogModel, RenumberingRenamesADefaultName) {
    log.setlogNum(3);
    // The rest of the test needs the default name, because only a name that still follows the old
    // number is renamed.
    ASSERT_EQ(log.Name(), "Logger Number 3");
    owner.seen.clear();
    // The owner hears the new name before the new number, and the stream receives the number as
    // well.
    log.setlogNum(5);
    EXPECT_EQ(log.Name(), "Logger Number 5");
    EXPECT_EQ(log.Stream().logNum(), 5);
    EXPECT_EQ(owner.seen,
              (std::vector<std::string>{"NameChange Logger Number 5", "LogNumChange 5"}));

    log.setName("Studio B");
    owner.seen.clear();
    log.setlogNum(6);
    EXPECT_EQ(log.Name(), "Studio B");
    EXPECT_EQ(owner.seen, (std::vector<std::string>{"LogNumChange 6"}));
}

TEST_F(LogModel, BuiltInSettings) {
    clsLog fresh;
    EXPECT_EQ(fresh.Name(), "Logger Number 0");
    EXPECT_EQ(fresh.SchedulerLogFileName, "YYMMDD.LOG");
    EXPECT_EQ(fresh.ArchiveHours(), 96);
    EXPECT_EQ(fresh.DeleteHours(), 1008);
    EXPECT_EQ(fresh.NumLogSegmentsPerHour(), 60);
    EXPECT_EQ(fresh.MinAllowedLog, 1008);
    EXPECT_EQ(fresh.MaxAllowedLog, 1008);
    EXPECT_TRUE(fresh.SilenceDetect);
    EXPECT_EQ(fresh.SDThreshold(), 5);
    EXPECT_EQ(fresh.SDPeriod(), 20);
    EXPECT_EQ(fresh.SAHWLinePeriod(), 120);
    EXPECT_EQ(fresh.AudioSettings(0).SampleRate(), 44100);
    EXPECT_EQ(fresh.AudioSettings(0).Channels(), 2);
    EXPECT_EQ(fresh.AudioSettings(0).format(), 17);
    EXPECT_EQ(fresh.AudioSettings(1).SampleRate(), 11025);
    EXPECT_EQ(fresh.AudioSettings(1).Channels(), 1);
    EXPECT_EQ(fresh.Comments(2).description(), std::string(50, ' '));
    EXPECT_FALSE(fresh.Stream().Running);
    EXPECT_EQ(fresh.Stream().ChannelMode(), 2);

    // Built-in settings again on a numbered log: its name follows the number, the DAB
    // pass-through settings stay, the followed lines are cleared without an event.
    log.setlogNum(3);
    log.DABPassThru = true;
    log.setDABPassIPAddr("10.0.0.9");
    log.setHardwareLines(1, 1, true);
    log.setName("Custom");
    // Following the line above raised HardwareLoggingChange; without this clear it would be
    // counted as coming from LoadDefaults.
    owner.seen.clear();
    log.LoadDefaults();
    EXPECT_EQ(log.Name(), "Logger Number 3");
    EXPECT_TRUE(log.DABPassThru);
    EXPECT_EQ(log.DABPassIPAddr(), "10.0.0.9");
    EXPECT_FALSE(log.HardwareLines(1, 1));
    EXPECT_EQ(std::count(owner.seen.begin(), owner.seen.end(), "HardwareLoggingChange"), 0);
}

// ChangeVolume goes straight to the stream's input level, which is limited to 100 at the top.
TEST_F(LogModel, ChangeVolumeSetsTheInputLevel) {
    log.ChangeVolume(150);
    EXPECT_EQ(log.Stream().InputLevel(), 100);
    log.ChangeVolume(30);
    EXPECT_EQ(log.Stream().InputLevel(), 30);
}

}  // namespace
}  // namespace corvane
