// Tests of the error window: its lines, the client-error state across restarts, the heartbeat
// rules and hiding instead of closing.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>
#include <vector>

#include "common/HeartbeatLines.h"
#include "common/TraceLog.h"
#include "common/frmErrMsg.h"
#include "platform/clock.h"
#include "platform/datefmt.h"
#include "platform/profile.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

using test::ScopedSettingsFolder;

// Records what the window asks of the line table and the pulse timer.
class RecordingHeartbeat : public HeartbeatLines {
  public:
    // Installs itself as the process-wide heartbeat target, so only one can be active at a time.
    // Declare it before the window, so that it is destroyed after it.
    RecordingHeartbeat(int16_t id, int32_t interval) : id_(id), interval_(interval) {
        SetHeartbeatLines(this);
    }
    ~RecordingHeartbeat() override { SetHeartbeatLines(nullptr); }

    bool SetHardwareLine(int16_t& lineId, int32_t action) override {
        calls.push_back("line " + std::to_string(lineId) + " " + std::to_string(action));
        return lineId >= 1 && lineId <= 300;
    }
    int16_t HeartbeatLineId() const override { return id_; }
    int32_t PulseTimerInterval() const override { return interval_; }
    void SetPulseTimerEnabled(bool enabled) override {
        calls.push_back(enabled ? "timer on" : "timer off");
    }

    std::vector<std::string> calls;

  private:
    int16_t id_;
    // An interval of 0 stands for no pulse timer; the window then has to drive the line itself.
    int32_t interval_;
};

// Splitting "a\nb\n" gives a third, empty piece, which is dropped here. An empty box splits into
// one empty piece and so becomes an empty list.
QStringList Lines(const frmErrMsg& w) {
    QString text = w.findChild<QPlainTextEdit*>("txtMsg")->toPlainText();
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.pop_back();
    }
    return lines;
}

// The name must match the button's object name exactly; findChild gives null otherwise, and the
// tests use the result directly.
QPushButton* Button(const frmErrMsg& w, const char* name) {
    return w.findChild<QPushButton*>(name);
}

// Builds the expected stamp with the platform's own formatter, so the tests do not depend on how a
// date is laid out.
std::string Stamp(int32_t day, int32_t seconds) {
    return platform::FormatDateTime(day, seconds, "c");
}

TEST(ErrorWindow, LoadsHiddenWithItsCaptionsAndNoError) {
    // The settings folder comes before the window because the constructor reads the saved error
    // state; being declared first, it also outlives the window.
    ScopedSettingsFolder settings;
    frmErrMsg w;
    EXPECT_EQ(w.objectName(), "frmErrMsg");
    EXPECT_EQ(w.windowTitle(), "Error Message");
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.ClientErrorSet());
    EXPECT_EQ(Button(w, "cmdClearError")->text(), "Clear Client Error");
    EXPECT_EQ(Button(w, "cmdClose")->text(), "Close");
    EXPECT_EQ(Button(w, "cmdSetClientError")->text(), "Set Client Error");
    EXPECT_FALSE(Button(w, "cmdClearError")->isEnabled());
    EXPECT_TRUE(w.findChild<QPlainTextEdit*>("txtMsg")->isReadOnly());
}

TEST(ErrorWindow, ErrorsBecomeTimeStampedLinesInOrderAndShowTheWindow) {
    ScopedSettingsFolder settings;
    // The time is 13:05:07.75, which is 47107.75 seconds. The stamp cuts the fraction instead of
    // rounding, so 47107 is expected, and 61 seconds later 47168.
    platform::TestClock clock(36526 + 200, 13 * 3600 + 5 * 60 + 7.75);
    frmErrMsg w;
    w.SetError("Log 1: no audio");
    clock.Advance(61);
    // The carriage return and the line feed are replaced one by one, giving two spaces, while the
    // tab gives one.
    w.SetError("Archive failed:\r\nsecond\tpart");

    const QStringList lines = Lines(w);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].toStdString(), Stamp(36726, 47107) + " Log 1: no audio");
    // Control characters become spaces, so one error stays one line.
    EXPECT_EQ(lines[1].toStdString(), Stamp(36726, 47168) + " Archive failed:  second part");
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.ClientErrorSet());
    EXPECT_TRUE(Button(w, "cmdClearError")->isEnabled());
    // The newest line is in view: the caret stands at the end.
    auto* box = w.findChild<QPlainTextEdit*>("txtMsg");
    // A caret left higher up would leave the newest line out of view in a long list.
    EXPECT_TRUE(box->textCursor().atEnd());
}

TEST(ErrorWindow, ClientErrorSurvivesARestartUntilCleared) {
    ScopedSettingsFolder settings;
    {
        frmErrMsg w;
        w.SetError("Device error");
        w.Unload();
        EXPECT_FALSE(w.isVisible());
    }
    // The state is stored as the text 1 or 0 in the settings file, which is what the next window
    // reads.
    EXPECT_EQ(platform::GetPrivateProfileString("General", "ClientError", "", "halvard.ini"), "1");
    {
        frmErrMsg w;  // restarted: the error is outstanding, the lines are gone
        EXPECT_TRUE(w.ClientErrorSet());
        EXPECT_TRUE(Button(w, "cmdClearError")->isEnabled());
        EXPECT_TRUE(Lines(w).isEmpty());
        // A new error is added first, so that the click has both a line and the flag to clear.
        w.SetError("Another");
        Button(w, "cmdClearError")->click();
        EXPECT_FALSE(w.ClientErrorSet());
        EXPECT_FALSE(Button(w, "cmdClearError")->isEnabled());
        EXPECT_TRUE(Lines(w).isEmpty());
    }  // destroyed at shut-down without Unload: the state is still kept
    // No Unload ran in the block above, so the 0 must have been written without it.
    EXPECT_EQ(platform::GetPrivateProfileString("General", "ClientError", "", "halvard.ini"), "0");
    frmErrMsg w;
    EXPECT_FALSE(w.ClientErrorSet());
    EXPECT_FALSE(Button(w, "cmdClearError")->isEnabled());
}

TEST(ErrorWindow, OnlyTheValueOneReadsAsAnOutstandingError) {
    ScopedSettingsFolder settings;
    // Blanks around the 1 do not matter, but other numbers and words count as no error.
    for (const auto& [value, set] : std::vector<std::pair<const char*, bool>>{
             {"1", true}, {" 1 ", true}, {"0", false}, {"2", false}, {"yes", false}}) {
        ASSERT_TRUE(
            platform::WritePrivateProfileString("General", "ClientError", value, "halvard.ini"));
        frmErrMsg w;
        EXPECT_EQ(w.ClientErrorSet(), set) << value;
        EXPECT_EQ(Button(w, "cmdClearError")->isEnabled(), set) << value;
        w.Unload();
    }
}

TEST(ErrorWindow, HeartbeatStopsOnErrorAndRestartsOnClear) {
    // onError and onClear hold the exact calls expected, in order, after SetError and after the
    // clear button.
    struct Case {
        bool stopOnError;
        int16_t lineId;
        int32_t interval;
        std::vector<std::string> onError;
        std::vector<std::string> onClear;
    };
    // On an error, if stopping is wanted, the line gets action 0, and the timer goes off only if
    // it has an interval. Clearing restarts the heartbeat whether or not the error stopped it:
    // through the timer if there is an interval, otherwise with action 2 on the line, provided an
    // id is set.
    const std::vector<Case> cases = {
        {true, 5, 0, {"line 5 0"}, {"line 5 2"}},
        {true, 5, 500, {"line 5 0", "timer off"}, {"timer on"}},
        {true, 0, 0, {"line 0 0"}, {}},  // no line configured: nothing to restart
        {false, 5, 0, {}, {"line 5 2"}},
        {false, 205, 500, {}, {"timer on"}},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case keeps the saved error of one case from being loaded by the
        // next.
        ScopedSettingsFolder settings;
        RecordingHeartbeat heartbeat(c.lineId, c.interval);
        frmErrMsg w;
        // The choice has to be made before the error arrives, because SetError is what stops the
        // heartbeat.
        w.setStopHeartBeatOnError(c.stopOnError);
        w.SetError("fault");
        EXPECT_EQ(heartbeat.calls, c.onError) << c.lineId << " " << c.interval;
        // Emptied so that the second comparison sees only the calls made by clearing.
        heartbeat.calls.clear();
        Button(w, "cmdClearError")->click();
        EXPECT_EQ(heartbeat.calls, c.onClear) << c.lineId << " " << c.interval;
        w.Unload();
    }
}

TEST(ErrorWindow, WithoutInstalledLinesTheHeartbeatCallsDoNothing) {
    ScopedSettingsFolder settings;
    frmErrMsg w;
    // No heartbeat object is installed here, so both the stop and the restart have to cope with a
    // null target; clearing must still work.
    w.setStopHeartBeatOnError(true);
    w.SetError("fault");
    Button(w, "cmdClearError")->click();
    EXPECT_FALSE(w.ClientErrorSet());
}

TEST(ErrorWindow, ClosingOnlyHidesAndANewErrorBringsBackEveryLine) {
    ScopedSettingsFolder settings;
    frmErrMsg w;
    w.SetError("first");
    // close() returns false when the window ignores the close event; the window hides itself
    // instead and keeps its lines.
    EXPECT_FALSE(w.close());  // the close is cancelled
    EXPECT_FALSE(w.isVisible());
    w.SetError("second");
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(Lines(w).size(), 2);
    // The Close button hides in the same way, without touching the error state.
    Button(w, "cmdClose")->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.ClientErrorSet());  // hiding clears nothing
}

TEST(ErrorWindow, TestButtonOnlyWhileTracing) {
    ScopedSettingsFolder settings;
    // Any level other than 0 counts as tracing, including a negative one.
    for (const auto& [level, shown] :
         std::vector<std::pair<int32_t, bool>>{{0, false}, {3, true}, {-1, true}}) {
        SetTraceLevel(level);
        frmErrMsg w;
        // isVisible is true for a child only while its window is shown as well, so without this
        // call the button would count as hidden at every level.
        w.show();
        EXPECT_EQ(Button(w, "cmdSetClientError")->isVisible(), shown) << level;
        w.Unload();
    }
    // The button works without the window being shown first, since click() needs it to be enabled,
    // not visible.
    SetTraceLevel(2);
    frmErrMsg w;
    Button(w, "cmdSetClientError")->click();
    // Reset before the assertions, because a failing ASSERT leaves the test at once and would keep
    // tracing on for later tests.
    SetTraceLevel(0);
    ASSERT_EQ(Lines(w).size(), 1);
    // The text follows the time stamp and a blank, so only the end of the line is compared.
    EXPECT_TRUE(Lines(w)[0].endsWith(" Test"));
    EXPECT_TRUE(w.ClientErrorSet());
    w.Unload();
}

}  // namespace
}  // namespace corvane
