// The log's silence detection with its marks and alarm lines, and the system-event marks of the
// I/O lines it follows.
#include <algorithm>
#include <exception>
#include <limits>

#include "common/TraceLog.h"
#include "logengine/ActionFile.h"
#include "logengine/HardwareLineTable.h"
#include "logengine/LogHost.h"
#include "logengine/SilenceRules.h"
#include "logengine/clsCvEvent.h"
#include "logengine/clsLog.h"
#include "platform/msgbox.h"
#include "platform/rounding.h"
#include "schedule/MorvelFunc.h"

namespace corvane {

namespace {

// The end time, in seconds of the hour, for marks still open when their hour's file closes.
constexpr float kEndOfHourSecs = 3600.0f;
// The stride of the line ids given to the hardware table: each unit takes a block of 100.
constexpr int16_t kLinesPerUnit = 100;

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t WholeSeconds(float seconds) {
    return CLng(RoundHalfEven(seconds));
}

// The next mark number of the hour; beyond 32767 raises Overflow (6).
int16_t NextMarkNumber(clsCvEvent& event) {
    // The sum is made in double so that 32768 reaches CInt as it is instead of wrapping; when CInt
    // raises, the event's count stays at 32767.
    event.NoSystemMarks = CInt(static_cast<double>(event.NoSystemMarks) + 1.0);
    return event.NoSystemMarks;
}

// The current time as seconds of the hour the event's segment belongs to, the scale the marks
// files use for starts and ends.
float NowInHourOf(const clsCvEvent& event) {
    const clsDate now = MorvelFunc::dtNow();
    return MarkSecondsOfHour(now.lDate, now.fTime, event.LogInf());
}

}  // namespace

// The state of one silence channel (left or combined, or right).
struct clsLog::SilenceChannel {
    // References to the log's own members, so a rule that writes through this struct changes the
    // log itself; it must not outlive the log.
    bool& silence;
    clsDate& start;
    bool& markOpen;
    int32_t& markNo;
    bool& alarm;
};

// Any channel but kRightSilence takes the left set, which also serves the combined silence of both
// channels.
clsLog::SilenceChannel clsLog::SilenceChannelOf(int32_t channel) {
    if (channel == kRightSilence) {
        return {bRightSilence, sdRightSilenceStart, rightMarkSilence, lRightSilenceMark,
                bRightAlarm};
    }
    return {bLeftSilence, sdLeftSilenceStart, leftMarkSilence, lLeftSilenceMark, bLeftAlarm};
}

// Takes one pair of peak levels. The owner gets them as VU values whenever the stream runs; the
// silence rules also need silence detection switched on and an hour file name, from which the path
// of the marks file is made.
void clsLog::AudioLevelUpdate(int16_t MaxLeftLevel, int16_t MaxRightLevel) {
    TraceLogEx("Start AudioLevelUpdate", 10, trace::Indent);
    const NoModalBoxScope noBoxes = NoBoxes();
    if (!stream_->Running) {
        TraceLogEx("Exit AudioLevelUpdate: Stream is not running", 10, trace::Outdent);
        return;
    }
    const double left = LevelToVU(MaxLeftLevel);
    const double right = LevelToVU(MaxRightLevel);
    if (events_ != nullptr) {
        events_->AudioLevelUpdate(left, right);
    }
    if (!CurrentRecordEvent().HourBaseFileName.empty() && SilenceDetect) {
        const SilenceWatch watch = WatchedSilenceValues(AudioSettings(0).Channels(), sdUse2Channel_,
                                                        stream_->ChannelMode(), left, right);
        // The left value comes from the watch, as it may stand for both channels; the right
        // channel is judged by its own level.
        if (watch.left && IsBelowSilenceThreshold(watch.leftValue, sdThreshold_)) {
            SilenceStartRule(kLeftSilence, watch.leftValue, watch.combined);
        }
        if (watch.right && IsBelowSilenceThreshold(right, sdThreshold_)) {
            SilenceStartRule(kRightSilence, right, false);
        }
        // The end rules run for unwatched channels too, so a silence begun while a channel was
        // watched can still end once its level is back. They return at once when no silence is on.
        SilenceEndRule(kLeftSilence, watch.leftValue, watch.combined);
        SilenceEndRule(kRightSilence, right, false);
    }
    TraceLogEx("End AudioLevelUpdate", 10, trace::Outdent);
}

// Called at each update below the threshold. The first call only notes the start; later ones
// measure the time since then, and open the mark and raise the alarm at most once per silence,
// each after its own period.
void clsLog::SilenceStartRule(int32_t channel, double value, bool combined) {
    SilenceChannel ch = SilenceChannelOf(channel);
    if (!ch.silence) {
        ch.silence = true;
        ch.start = MorvelFunc::dtNow();
        TraceLog(channel == kRightSilence ? "Set Right Silence Start" : "Set Left Silence Start",
                 10);
        return;
    }
    // A mark goes into the file of a segment of this run: none before the first one is open.
    clsCvEvent& current = CurrentRecordEvent();
    // sdPeriod_ counts tenths of a second: with 50, a silence of 5.0 s is not marked yet and one
    // of 5.1 s is.
    if (!ch.markOpen && current.Enabled && ch.start.SecondsSince() * 10.0 > sdPeriod_) {
        // Set before the steps that can raise, so a failed mark is not tried again at every
        // update. The number is kept only after the start was written, so no end is written for a
        // mark without a start.
        ch.markOpen = true;
        int16_t markNo = NextMarkNumber(current);
        AddToEventHistory(SilenceHistoryLine(true, channel, combined, markNo));
        // The mark begins where the silence began, not when the period ran out, so it covers the
        // waiting time as well.
        float startTime = MarkSecondsOfHour(ch.start.lDate, ch.start.fTime, current.LogInf());
        int16_t code = SilenceMarkCode(channel, sdUse2Channel_);
        // The level is stored in hundredths: -40.25 becomes -4025.
        int16_t level = CInt(value * 100.0);
        int16_t threshold = sdThreshold_;
        CurrentLogHost().MarkSilenceStart(
            HourMarksFilePath(stream_->logPath(), current.HourBaseFileName), startTime, markNo,
            code, level, threshold);
        ch.markNo = markNo;
    }
    // This period is in whole seconds, unlike sdPeriod_, and does not depend on a mark being open.
    if (silenceAlarm_ && !ch.alarm && ch.start.SecondsSince() > saHWLinePeriod_) {
        ch.alarm = true;
        if (saHWLine_) {
            SetSilenceLine(channel, 1);
        }
    }
}

// Ends the channel's silence at the first value that is no longer below the threshold; there is no
// waiting time on this side.
void clsLog::SilenceEndRule(int32_t channel, double value, bool combined) {
    SilenceChannel ch = SilenceChannelOf(channel);
    if (!ch.silence || IsBelowSilenceThreshold(value, sdThreshold_)) {
        return;
    }
    ch.silence = false;
    if (ch.markOpen) {
        ch.markOpen = false;
        AddToEventHistory(SilenceHistoryLine(false, channel, combined, ch.markNo));
        // The number is 0 when EndOpenMarks has already ended the mark or when its start was not
        // written; the history line is added all the same.
        if (ch.markNo > 0) {
            const clsCvEvent& current = CurrentRecordEvent();
            float endTime = NowInHourOf(current);
            int16_t markNo = static_cast<int16_t>(ch.markNo);
            CurrentLogHost().MarkSilenceEnd(
                HourMarksFilePath(stream_->logPath(), current.HourBaseFileName), endTime, markNo);
            ch.markNo = 0;
        }
    }
    // The alarm goes with the silence that raised it, whether or not that silence was marked.
    if (ch.alarm) {
        ch.alarm = false;
        if (saHWLine_) {
            SetSilenceLine(channel, 0);
        }
    }
}

// Answers a state report for one I/O line that this log follows: on opens a system mark, off ends
// it. CardNo and LineNo count from 1, while the mark table counts from 0.
void clsLog::ProcessHardware(int16_t CardNo, int16_t LineNo) {
    if (!stream_->Running || !HardwareLines(CardNo, LineNo)) {
        return;
    }
    HardwareLineTable& table = CurrentHardwareLines();
    clsCvEvent& current = CurrentRecordEvent();
    int32_t time = WholeSeconds(NowInHourOf(current));
    const std::string marksFile = HourMarksFilePath(stream_->logPath(), current.HourBaseFileName);
    // Without a segment of this run the mark is still numbered, kept and put in the history; the
    // flag tells the host whether to write it.
    const bool write = current.Enabled;
    int32_t& open = systemMarks_[static_cast<size_t>(CardNo - 1)][static_cast<size_t>(LineNo - 1)];
    const bool on = table.LineState(CardNo, LineNo);
    // A line reported on again while its mark is open (the poller reports lines afresh at the end
    // of another log's hour) keeps that mark.
    if (on && open <= 0) {
        int16_t markNo = NextMarkNumber(current);
        AddToEventHistory("Start System event : " + std::to_string(markNo));
        int16_t unit = CardNo;
        int16_t line = LineNo;
        CurrentLogHost().WriteHardwareMark(marksFile, table.LineDescription(unit, line), time,
                                           markNo, unit, line, write);
        open = markNo;
    } else if (!on) {
        AddToEventHistory("EndAt System event : " + std::to_string(open) + " " +
                          std::to_string(LineNo));
        if (open > 0) {
            CurrentLogHost().EndHardwareMark(marksFile, time, open, write);
            open = 0;
        }
    }
    // The owner hears each report that gets this far, also one that opened or ended no mark, under
    // the line's running number rather than its unit and line.
    if (events_ != nullptr) {
        events_->SetHardwareLine(HWLineSequence(CardNo, LineNo), table.LineColour(CardNo, LineNo),
                                 on);
    }
}

// Gathers the card type and output count of each unit, from which ChooseSilenceAlarmLine picks the
// line. On the early return unit and line keep the caller's values, so the caller must preset them
// to something it can recognise as no line.
void clsLog::GetPhysicalSilenceLines(int32_t channel, int16_t& unit, int16_t& line) {
    HardwareLineTable& table = CurrentHardwareLines();
    std::array<AlarmLineUnit, 3> units{};
    int32_t outputs = 0;
    for (int16_t u = 1; u <= kUnits; ++u) {
        int16_t numLines = 0;
        int16_t numInputs = 0;
        int16_t numOutputs = 0;
        const int32_t type = table.CardType(u);
        table.OpenHardwareCard(type, table.CardBaseAddress(u), numLines, numInputs, numOutputs);
        units[static_cast<size_t>(u - 1)] = {type, numOutputs};
        // A negative output count adds nothing, so it cannot cancel out another unit's outputs.
        outputs += std::max<int16_t>(numOutputs, 0);
    }
    if (silenceAlarm_ && outputs == 0) {
        AddToEventHistory("Unable to raise silence alarm:  No Hardware cards are installed");
        return;
    }
    ChooseSilenceAlarmLine(channel, logNum_, units, unit, line);
}

// Switches the alarm line with a use count, as both channels may be given the same line. Two
// alarms on one line make the count 2; the first to end leaves 1 and the line stays on, the second
// reaches 0 and switches it off.
void clsLog::SetSilenceLine(int32_t channel, int32_t state) {
    int16_t unit = 0;
    int16_t line = 0;
    GetPhysicalSilenceLines(channel, unit, line);
    // Unit and line are still 0 when no line was chosen; this check also keeps the indexes below
    // in range.
    if (unit < 1 || unit > kUnits || line < 1 || line > kLinesPerUnit) {
        return;
    }
    int16_t lineId = static_cast<int16_t>((unit - 1) * kLinesPerUnit + line);
    int16_t& uses = iSilenceLineUse[static_cast<size_t>(unit - 1)][static_cast<size_t>(line - 1)];
    if (state == 1) {
        if (uses < std::numeric_limits<int16_t>::max()) {
            ++uses;
        }
        CurrentHardwareLines().SetHardwareLine(lineId, 1);
    } else if (state == 0) {
        // Nothing of this log's is on the line: it may carry another log's alarm.
        if (uses == 0) {
            return;
        }
        --uses;
        if (uses > 0) {
            return;
        }
        CurrentHardwareLines().SetHardwareLine(lineId, 0);
    }
}

// Forgets silences and marks without writing any end, so marks that need one must go through
// EndOpenMarks first, while their numbers are still known.
void clsLog::ResetSilenceState() {
    bLeftSilence = false;
    bRightSilence = false;
    sdLeftSilenceStart = MorvelFunc::dtNow();
    sdRightSilenceStart = MorvelFunc::dtNow();
    lLeftSilenceMark = 0;
    lRightSilenceMark = 0;
    leftMarkSilence = false;
    rightMarkSilence = false;
    bLeftAlarm = false;
    bRightAlarm = false;
    systemMarks_ = {};
}

// Works on the previous event, so it must run once the closed hour's segment holds that role.
// Lines are reported again because recording goes on in the next hour.
void clsLog::EndOpenMarksOfHour() {
    const clsCvEvent& previous = PreviousRecordEvent();
    EndOpenMarks(HourMarksFilePath(stream_->logPath(), previous.HourBaseFileName), kEndOfHourSecs,
                 previous.Enabled, true);
}

// At a stop the marks end now, in the current segment's file, and no line is reported again.
void clsLog::EndOpenMarksAtStop() {
    const clsCvEvent& current = CurrentRecordEvent();
    EndOpenMarks(HourMarksFilePath(stream_->logPath(), current.HourBaseFileName),
                 NowInHourOf(current), current.Enabled, false);
}

// Every open mark is forgotten; with `write` its end is written into `marksFile` (marks taken
// while no segment of this run was recorded were never written). Lines whose mark ended are
// reported afresh by the line poller when `reportLinesAgain`, so that a line still on opens a mark
// in the next hour's file. Every mark is ended even when one fails; the first failure is raised.
void clsLog::EndOpenMarks(const std::string& marksFile, float endTime, bool write,
                          bool reportLinesAgain) {
    LogHost& host = CurrentLogHost();
    HardwareLineTable& table = CurrentHardwareLines();
    std::exception_ptr failure;
    const auto attempt = [&failure](auto&& call) {
        try {
            call();
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    };
    for (int16_t unit = 1; unit <= kUnits; ++unit) {
        for (int16_t line = 1; line <= kFollowedLines; ++line) {
            int32_t& open =
                systemMarks_[static_cast<size_t>(unit - 1)][static_cast<size_t>(line - 1)];
            const int32_t markNo = open;
            if (markNo <= 0) {
                continue;
            }
            // Cleared before the write, so a mark whose end fails is not ended a second time
            // later.
            open = 0;
            if (write) {
                attempt([&] {
                    int32_t end = WholeSeconds(endTime);
                    host.EndHardwareMark(marksFile, end, markNo, true);
                });
            }
            if (reportLinesAgain) {
                // With its last state set to off, a line that is still on looks like a change to
                // the poller.
                table.SetLineLastState(unit, line, false);
            }
        }
    }
    // The combined silence keeps its number in the left mark, so these two cover all silence
    // marks.
    for (int32_t* open : {&lLeftSilenceMark, &lRightSilenceMark}) {
        if (*open <= 0) {
            continue;
        }
        int16_t markNo = static_cast<int16_t>(*open);
        *open = 0;
        if (write) {
            attempt([&] {
                float end = endTime;
                host.MarkSilenceEnd(marksFile, end, markNo);
            });
        }
    }
    // Raised only here, when every number is cleared and every line reset.
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace corvane
