// The log's recording runtime: construction, start and stop, the hand-over path, the segment
// switch with its three rotating record events, the one-second timer and the event history.
#include <cstdio>
#include <exception>
#include <new>

#include "common/Corvane_API.h"
#include "common/FileHelpers.h"
#include "common/LogFolders.h"
#include "common/TimeRecord.h"
#include "common/TraceLog.h"
#include "logengine/FirstFailure.h"
#include "logengine/HardwareLineTable.h"
#include "logengine/LogHost.h"
#include "logengine/clsCvEvent.h"
#include "logengine/clsLog.h"
#include "logengine/clsLogRelays.h"
#include "platform/clock.h"
#include "platform/disks.h"
#include "platform/folders.h"
#include "platform/msgbox.h"
#include "platform/rounding.h"
#include "platform/sonvel.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"
#include "schedule/MorvelFunc.h"

namespace corvane {

namespace {

bool Tracing(int32_t level) {
    const int32_t set = TraceLevel();
    return set == -1 || (set > 0 && level <= set);
}

std::string Hex(const void* address) {
    char text[32];
    std::snprintf(text, sizeof text, "%llX",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
    return text;
}

std::string AudioDayFolder(const std::string& logPath, int32_t daySerial) {
    return platform::JoinPath(logPath, "AUDIO/" + ZeroPad(daySerial, 5));
}

// The log `log` is not started: its folder is the folder of the running log `holder`, lies in it
// or holds it. The refused log's own server log would be a file in that tree, so the refusal goes
// into the server log of the log that holds the folder, and is raised for the error window.
constexpr int32_t kFolderHeldError = vbObjectError + 8;

[[noreturn]] void RefuseHeldFolder(const clsLog& log, const clsLog& holder) {
    const std::string text =
        SharedFolderText(log.logPath(), LogTitle(log.logNum(), log.Name()),
                         LogTitle(holder.logNum(), holder.Name()), holder.logPath()) +
        ": this log is not started";
    try {
        AddToServerLog(holder.logPath(), text);
    } catch (...) {
        // The error window still shows it; the log that records is left alone.
    }
    TraceLogEx("Exit StartLogging: Raising Error.  Log folder held by another log.", 5,
               trace::Outdent);
    RaiseError(kFolderHeldError, "clsLog.StartLogging", text);
}

}  // namespace

clsLog::clsLog() {
    sdLeftSilenceStart = clsDate();
    sdRightSilenceStart = clsDate();
    streamRelay_ = std::make_unique<StreamRelay>(*this);
    stream_ = std::make_shared<clsStream>();
    AttachStream();
    timerRelay_ = std::make_unique<TimerRelay>(*this);
    tmrServerActive = std::make_unique<platform::ccrpTimer>(timerRelay_.get());
    tmrServerActive->setEnabled(false);
    tmrServerActive->setEventType(platform::TimerPeriodic);
    tmrServerActive->setInterval(1000);
    for (int r = 0; r < 3; ++r) {
        roles_[r] = NewRecordEvent();
        relays_[r] = std::make_unique<EventRelay>(*this, roles_[r].get());
        roles_[r]->SetEvents(relays_[r].get());
    }
    for (int16_t i = 0; i < 2; ++i) {
        formatRelays_[i] = std::make_unique<FormatRelay>(*this, i);
        audioSettings_[i] = std::make_shared<clsAudioFormat>();
        AttachFormat(i);
    }
    LoadDefaults();
}

clsLog::~clsLog() {
    tmrServerActive->SetEvents(nullptr);
    stream_->SetEvents(nullptr);
    for (auto& format : audioSettings_) {
        format->SetEvents(nullptr);
    }
    for (auto& event : roles_) {
        event->SetEvents(nullptr);
    }
    for (HeldSegment& segment : held_) {
        segment.event->SetEvents(nullptr);
    }
}

std::unique_ptr<clsCvEvent> clsLog::NewRecordEvent() {
    return std::make_unique<clsCvEvent>();
}

bool clsLog::StartLogging() {
    try {
        return StartRecording();
    } catch (const VBError& e) {
        // The server log holds the start that failed, as it holds each start and stop; a
        // failure of the owner's part once the log runs is no failed start. A log refused for
        // another log's folder writes nothing into that folder: the holder's server log has it.
        if (stream_->Running || e.Number == kFolderHeldError) {
            throw;
        }
        try {
            AddToServerLog(stream_->logPath(), "Corvane could not start: " + e.Description);
        } catch (const VBError& notWritten) {
            TraceLog("StartLogging: server log not written: " + notWritten.Description, 1);
        }
        throw;
    }
}

bool clsLog::StartRecording() {
    TraceLogEx("Start StartLogging", 5, trace::Indent);
    if (stream_->Running) {
        TraceLogEx("Exit StartLogging: already running", 5, trace::Outdent);
        return true;
    }
    // The folder comes first: any other failed start is told in the server log of the folder,
    // which is then another log's.
    if (const clsLog* holder = CurrentLogHost().RunningLogHoldingFolder(*this)) {
        RefuseHeldFolder(*this, *holder);
    }
    ResetSilenceState();
    const int16_t device = stream_->SoundCardDevNum();
    if (device < 1 || device > CurrentLogHost().WaveInDeviceListCount()) {
        TraceLogEx("Exit StartLogging: Raising Error.  Soundcard not set.", 5, trace::Outdent);
        RaiseError(vbObjectError + 1, "clsLog.StartLogging",
                   "There is no wavein device set for this logger");
    }
    if (platform::DriveTypeOfPath(stream_->logPath()) == platform::drivetype::CdRom) {
        TraceLogEx("Exit StartLogging: Raising Error.  Drive type invalid.", 5, trace::Outdent);
        RaiseError(vbObjectError + 7, "clsLog.StartLogging",
                   "The Log Location is invalid.  Check it in the settings form.");
    }
    haveRunLog_ = 0;
    CreateFullPath(AudioDayFolder(stream_->logPath(), platform::Now().day), true);
    RecoverLeftSegments();

    clsAudioFormat recordFormat;
    if (events_ != nullptr) {
        events_->GetRecordFormat(recordFormat);
    }
    recordFormatHeader_.assign(recordFormat.lpBuffer(),
                               recordFormat.lpBuffer() + platform::kWaveFormatHeaderSize);

    TraceLog("Getting Next Event", -1);
    NextRecordEvent().GetNextEvent(MorvelFunc::dtNow());
    if (events_ != nullptr) {
        events_->StartRecordEngine();
    }
    try {
        stream_->Running = true;
        AllocBuffers();
        TraceLog("Adding To event History", -1);
        AddToEventHistory("Corvane Started");
        tmrServerActive->setEnabled(true);
    } catch (...) {
        // A start that fails half-way is undone, so the log never looks as if it recorded.
        TraceLogEx("Exit StartLogging: start failed, undone", 5, trace::Outdent);
        UndoStart();
        throw;
    }
    if (events_ != nullptr) {
        events_->StartLogging();
        HardwareLineTable& table = CurrentHardwareLines();
        for (int16_t unit = 1; unit <= kUnits; ++unit) {
            for (int16_t line = 1; line <= kFollowedLines; ++line) {
                if (HardwareLines(unit, line)) {
                    events_->SetHardwareLine(HWLineSequence(unit, line),
                                             table.LineColour(unit, line),
                                             table.LineState(unit, line));
                }
            }
        }
    }
    TraceLogEx("End StartLogging", 5, trace::Outdent);
    return true;
}

void clsLog::UndoStart() {
    tmrServerActive->setEnabled(false);
    stream_->Running = false;
    FreeBuffers();
    NextRecordEvent().Enabled = false;
    if (events_ != nullptr) {
        events_->StopRecordEngine();
    }
}

void clsLog::StopLogging() {
    TraceLogEx("Start StopLogging", 5, trace::Indent);
    if (!stream_->Running) {
        TraceLogEx("Exit StopLogging: not running", 5, trace::Outdent);
        return;
    }
    // Every step runs even when closing a file or a history line fails, so that the log ends up
    // stopped with every file closed; the first failure is reported at the end, not raised.
    FirstFailure failure;
    failure.Run([&] {
        if (events_ != nullptr) {
            events_->StopRecordEngine();
        }
    });
    failure.Run([&] { EndOpenMarksAtStop(); });
    // The segments still held for the disk, oldest first: the last chance to write.
    for (HeldSegment& segment : held_) {
        failure.Run([&] {
            segment.event->AudioFile().setWaitForDisk(false);
            segment.event->CloseEvent();
        });
    }
    held_.clear();
    // Only the events of this run: a role left over from an earlier run (disabled at its stop)
    // is not closed again, so an old hour's action file keeps the values it was closed with.
    for (int r : {kPrevious, kCurrent, kNext}) {
        failure.Run([&] {
            if (roles_[r]->Prepared && roles_[r]->Enabled) {
                roles_[r]->AudioFile().setWaitForDisk(false);  // the last chance to write
                roles_[r]->CloseEvent();
            }
        });
    }
    failure.Run([&] { NameUnnamedSegments(); });
    FreeBuffers();
    NextRecordEvent().Enabled = false;
    CurrentRecordEvent().Enabled = false;
    PreviousRecordEvent().Enabled = false;
    tmrServerActive->setEnabled(false);
    stream_->Running = false;
    failure.Run([&] { SetSilenceLine(0, 0); });
    failure.Run([&] { SetSilenceLine(1, 0); });
    failure.Run([&] {
        if (events_ != nullptr) {
            events_->StopLogging();
        }
    });
    failure.Run([&] { AddToEventHistory("Corvane Stopped"); });
    if (failure.Failed()) {
        RaiseWarning(failure.Error());
    }
    TraceLogEx("End StopLogging", 5, trace::Outdent);
}

void clsLog::BufferReceived(uint8_t* ptrBuffer, int32_t BufferSize) {
    TraceLogEx("Start BufferReceived", 10, trace::Indent);
    const NoModalBoxScope noBoxes = NoBoxes();
    if (!stream_->Running) {
        TraceLogEx("Exit BufferReceived: Stream not running", 10, trace::Outdent);
        return;
    }
    const int32_t size = ptrBuffer == nullptr || BufferSize < 0 ? 0 : BufferSize;
    const clsDate now = MorvelFunc::dtNow();
    const bool switchDue = NextRecordEvent().Prepared && now.IsAtLeast(NextRecordEvent().sdStart());

    TraceLog("Save Monitor Buffer", 10);
    if (lastBuffer_ != nullptr && size > 0) {
        // Never past the block the owner sized: a longer hand-over is copied only in part.
        const int32_t copied = size < sLastBuffer_ ? size : sLastBuffer_;
        std::copy(ptrBuffer, ptrBuffer + copied, lastBuffer_.get());
        if (Tracing(10)) {
            TraceLog("CopyMemory: From: ptrBuffer(0x" + Hex(ptrBuffer) + ") to: mpLastBuffer(0x" +
                         Hex(lastBuffer_.get()) + "  Bytes: " + std::to_string(copied),
                     10);
        }
    }
    TraceLog("Pass Buffer back for Monitor Playback", 10);
    if (events_ != nullptr) {
        events_->FillMonitorBuffer(ptrBuffer, size);
    }

    std::exception_ptr writeFailure;
    clsCvLogAudio& audio = CurrentRecordEvent().AudioFile();
    if (audio.hAudioFile() != 0 && size > 0) {
        TraceLog("Setting channelmode", 10);
        const int16_t mode = stream_->ChannelMode();
        if (AudioSettings(0).Channels() == 1 && mode != 2) {
            platform::SetBufferChannelMode(
                std::span<uint8_t>(ptrBuffer, size),
                platform::WaveFormatEx::Read(recordFormatHeader_).nChannels, mode);
        }
        TraceLog("Call CurrentRecordEvent.AudioFile.WriteAudioData", 10);
        try {
            audio.WriteAudioData(std::span<const uint8_t>(ptrBuffer, size));
        } catch (...) {
            // The switch still happens, so that a failing file does not hold the recording.
            writeFailure = std::current_exception();
        }
    }
    if (switchDue) {
        TraceLog("StartNextEvent", 10);
        StartNextEvent();
    }
    TraceLogEx("End BufferReceived", 10, trace::Outdent);
    if (writeFailure) {
        std::rethrow_exception(writeFailure);
    }
}

void clsLog::StartNextEvent() {
    TraceLogEx("Start StartNextEvent", 5, trace::Indent);
    // The segment before the previous one leaves its role: one still waiting for the disk is held
    // with its audio until the disk takes it.
    HoldPreviousWaitingForDisk();
    TraceLog("Degrade Events", -1);
    relays_[kPrevious] = std::move(relays_[kCurrent]);
    relays_[kCurrent] = std::move(relays_[kNext]);
    std::unique_ptr<clsCvEvent> released = std::move(roles_[kPrevious]);
    roles_[kPrevious] = std::move(roles_[kCurrent]);
    roles_[kCurrent] = std::move(roles_[kNext]);
    roles_[kNext] = NewRecordEvent();
    relays_[kNext] = std::make_unique<EventRelay>(*this, roles_[kNext].get());
    roles_[kNext]->SetEvents(relays_[kNext].get());
    roles_[kNext]->Enabled = false;
    released.reset();

    // A failing close, marks file or server log must not stop the switching: the next segment is
    // always computed, and the first failure is reported once the switch is complete.
    FirstFailure failure;
    const clsDate now = MorvelFunc::dtNow();
    failure.Run([&] { NameCurrentForTheClock(now); });
    TraceLog("Close Previous Event", -1);
    // The codec and resampler go on in the new file, so the two files join sample for sample.
    failure.Run(
        [&] { PreviousRecordEvent().AudioFile().ContinueIn(CurrentRecordEvent().AudioFile()); });
    failure.Run([&] {
        if (PreviousRecordEvent().Enabled) {
            PreviousRecordEvent().CloseEvent();
        }
    });
    ShareWaitingBound();

    // A new hour also when the segments of the hour's start were passed over.
    if (CurrentRecordEvent().LogInf().SegmentNo == 1 || haveRunLog_ < 2 ||
        !IsSameLogHour(CurrentRecordEvent().LogInf(), PreviousRecordEvent().LogInf())) {
        TraceLog("Tidy up System Marks at end of Hour", -1);
        haveRunLog_ = 2;
        failure.Run([&] { EndOpenMarksOfHour(); });
    } else {
        TraceLog("Carry over System Marks", -1);
        CurrentRecordEvent().NoSystemMarks = static_cast<int16_t>(
            CurrentRecordEvent().NoSystemMarks + PreviousRecordEvent().NoSystemMarks);
    }

    const clsDate& start = CurrentRecordEvent().sdStart();
    TraceLog("Get Next Event based on CurrentRecordEvent.sdStart = " +
                 start.Format("dd/mm/yyyy hh:nn:ss", dtrRoundNormal),
             -1);
    // After a switch held back for long (a next file that could not be opened for minutes) the
    // next segment follows the clock instead of segments that have passed already.
    failure.Run([&] { NextRecordEvent().GetNextEvent(now.IsAtLeast(start) ? now : start); });
    NextRecordEvent().Prepared = false;
    NextRecordEvent().Enabled = true;

    const clsLogInfo& position = CurrentRecordEvent().LogInf();
    const auto segmentTerm = static_cast<int16_t>((position.SegmentNo - 1) * LogSegmentLength());
    const auto nominal = static_cast<float>(position.HourNumber * 3600.0 + segmentTerm);
    const float nowSecs = GetNowTimeRecord().Seconds;
    silenceOffSet_ = CLng(RoundHalfEven(static_cast<double>(nowSecs - nominal)));
    TraceLog("lSilenceOffset Calculated at " + std::to_string(silenceOffSet_), -1);

    failure.Run([&] {
        AddToEventHistory("Started Audio:  " +
                          Trim(CurrentRecordEvent().AudioFile().AudioFileName()));
    });
    if (failure.Failed()) {
        clsQVErr err = failure.Error();
        err.Description = "The segment switch went on after an error: " + err.Description;
        ReportFault(Fault::Switch, err);
    } else {
        ClearFault(Fault::Switch);
        lastDivertedBox_.clear();
    }
    TraceLogEx("End StartNextEvent", 5, trace::Outdent);
}

void clsLog::NameUnnamedSegments() {
    if (unnamed_.size() == 0) {
        return;
    }
    unnamed_.Retry([this](const UnnamedSegment& segment) {
        if (const std::string kept = KeptAudioLine(segment); !kept.empty()) {
            AddToEventHistory(kept);
        }
        AddToEventHistory("Named Audio:  " + segment.AudioFileName() + " from " +
                          segment.RecordedFileName());
    });
}

void clsLog::RecoverLeftSegments() {
    // This log's own unnamed files stay open and locked, so the recovery leaves them alone.
    NameUnnamedSegments();
    try {
        for (const std::string& line : RecoverSegmentFiles(stream_->logPath())) {
            AddToEventHistory(line);
        }
    } catch (...) {
        // A server log that cannot take the lines never keeps the log from starting.
        TraceLog("RecoverLeftSegments: the server log did not take a line", 1);
    }
}

void clsLog::tmrServerActive_Timer() {
    TraceLogEx("Start tmrServerActive_Timer", 5, trace::Indent);
    const NoModalBoxScope noBoxes = NoBoxes();
    const clsDate now = MorvelFunc::dtNow();
    // Each step runs even when the other fails; a failure is reported once and retried next tick.
    FirstFailure failure;
    failure.Run([&] { NameUnnamedSegments(); });
    CloseSegmentsWaitingForDisk();
    bool prepared = false;
    failure.Run([&] { prepared = PrepareNextEvent(now); });
    const int32_t secs = static_cast<int32_t>(now.fTime);
    if (secs / 3600 == 23 && (secs / 60) % 60 > 55) {
        failure.Run([&] { CreateTomorrowsFolder(now); });
    }
    if (failure.Failed()) {
        ReportFault(Fault::Tick, failure.Error());
    } else if (prepared) {
        ClearFault(Fault::Tick);
    }
    TraceLogEx("End tmrServerActive_Timer", 5, trace::Outdent);
}

void clsLog::HoldPreviousWaitingForDisk() {
    clsCvEvent& previous = PreviousRecordEvent();
    if (!previous.Enabled || !previous.AudioFile().WaitingForDisk()) {
        return;
    }
    held_.push_back({std::move(roles_[kPrevious]), std::move(relays_[kPrevious])});
    roles_[kPrevious] = NewRecordEvent();
    relays_[kPrevious] = std::make_unique<EventRelay>(*this, roles_[kPrevious].get());
    roles_[kPrevious]->SetEvents(relays_[kPrevious].get());
    roles_[kPrevious]->Enabled = false;
}

void clsLog::CloseSegmentsWaitingForDisk() {
    std::vector<clsCvEvent*> waiting;
    for (HeldSegment& segment : held_) {
        waiting.push_back(segment.event.get());
    }
    if (PreviousRecordEvent().Enabled && PreviousRecordEvent().AudioFile().WaitingForDisk()) {
        waiting.push_back(&PreviousRecordEvent());
    }
    for (clsCvEvent* segment : waiting) {
        // A failure here is reported and the tick does not stop for it.
        try {
            if (!segment->AudioFile().WriteWaitingAudio() &&
                segment->AudioFile().WaitingForDisk()) {
                break;  // the disk still takes nothing: the newer ones wait behind it
            }
            // Written, or refused for good (a file-size limit): closed with what it holds.
            segment->CloseEvent();
        } catch (...) {
            clsQVErr err;
            err.LoadFromErr();
            RaiseWarning(err);
        }
    }
    std::erase_if(held_, [](const HeldSegment& segment) {
        return !segment.event->AudioFile().WaitingForDisk();
    });
    ShareWaitingBound();
}

void clsLog::ShareWaitingBound() {
    double seconds = PreviousRecordEvent().AudioFile().SecondsWaiting();
    for (const HeldSegment& segment : held_) {
        seconds += segment.event->AudioFile().SecondsWaiting();
    }
    CurrentRecordEvent().AudioFile().setSecondsWaitingElsewhere(seconds);
}

bool clsLog::PrepareNextEvent(const clsDate& now) {
    clsCvEvent& next = NextRecordEvent();
    if (!next.Enabled || !now.IsAtLeast(next.sdPrepare()) || next.Prepared) {
        return false;
    }
    double seconds = 0.0;
    if (events_ != nullptr) {
        events_->GetBufferLengthSecs(seconds);
    }
    // A segment whose file could not be made before it ended is not made late: the file made is
    // the segment of the clock, and the audio of the segments passed stays in the file that ran on.
    if (next.HasPassedBy(now)) {
        next.GetEventHolding(now, CurrentRecordEvent().LogInf());
    }
    next.AudioFile().setdBufLenSecs(seconds);
    MakeDayFolderOf(next.SegmentFilePath(stream_->logPath()));
    next.PrepareEvent();
    return next.Prepared;
}

void clsLog::NameCurrentForTheClock(const clsDate& now) {
    clsCvEvent& current = CurrentRecordEvent();
    if (!current.HasPassedBy(now)) {
        return;
    }
    // The clock jumped past the segment prepared (a clock change, a step of the clock): its file,
    // which holds no audio yet, records the segment of the clock, as a file made late would.
    const std::string path =
        SegmentFilePathOf(stream_->logPath(), SegmentHolding(now, numSegsPerHour_).position);
    const std::string prepared = current.AudioFile().AudioFileName();
    if (SegmentWriteFormatOf(GetFileNameFromPath(path)) !=
        SegmentWriteFormatOf(GetFileNameFromPath(prepared))) {
        // The file's header is in the format of its own segment: it keeps that segment.
        TraceLog("The segment of the clock is written in another format: " + prepared +
                     " keeps its name",
                 1);
        return;
    }
    MakeDayFolderOf(path);
    if (current.AudioFile().NameForSegment(path) == 0) {
        current.GetEventHolding(now, PreviousRecordEvent().LogInf());
    }
}

void clsLog::MakeDayFolderOf(const std::string& segmentPath) {
    // A day folder that could not be made before midnight is made now, so that a passing
    // failure does not keep the log in one segment for good.
    const std::string dayFolder = GetFolderFromPath(segmentPath);
    if (!PathExists(dayFolder)) {
        CreateFullPath(dayFolder, true);
    }
}

void clsLog::CreateTomorrowsFolder(const clsDate& now) {
    const std::string tomorrow = AudioDayFolder(stream_->logPath(), now.lDate + 1);
    int32_t number = 0;
    // Silently: a box would hold this timer until someone answered it. The next tick retries.
    if (PathExists(tomorrow) || CreateFullPath(tomorrow, true, number)) {
        ClearFault(Fault::TomorrowFolder);
        return;
    }
    clsQVErr err;
    err.LoadInfo(
        number, "clsLog.tmrServerActive_Timer",
        "Cannot create tomorrow's audio folder " + tomorrow + ": " + StandardErrorText(number));
    ReportFault(Fault::TomorrowFolder, err);
}

void clsLog::ReportFault(Fault kind, const clsQVErr& err) {
    bool& reported = faultReported_[static_cast<size_t>(kind)];
    if (reported) {
        TraceLog(err.Source + ": " + err.Description, 1);
        return;
    }
    reported = true;
    RaiseWarning(err);
}

void clsLog::RaiseWarning(const clsQVErr& err) {
    TraceLog(err.Source + ": " + err.Description, 1);
    if (events_ == nullptr) {
        return;
    }
    clsQVErr warning = err;
    try {
        events_->NonFatalError(warning);
    } catch (...) {
        TraceLog("NonFatalError: " + clsQVErr::Current().Description, 1);
    }
}

void clsLog::ReportPassedOver(const std::string& line) {
    if (!passedOverOnce_.FirstTime(line)) {
        return;
    }
    try {
        AddToEventHistory(line);
    } catch (...) {
        // A line that cannot be written never keeps the log from recording.
        TraceLog("ReportPassedOver: " + line + ": " + clsQVErr::Current().Description, 1);
    }
}

NoModalBoxScope clsLog::NoBoxes() {
    return NoModalBoxScope([this](const MsgBoxRecord& box) { DivertedBox(box); });
}

void clsLog::DivertedBox(const MsgBoxRecord& box) {
    const std::string text = box.title + ": " + box.prompt;
    if (text == lastDivertedBox_) {
        TraceLog("Box again: " + text, 1);
        return;
    }
    lastDivertedBox_ = text;
    clsQVErr err;
    err.LoadInfo(0, box.title, text);
    RaiseWarning(err);
}

void clsLog::AllocBuffers() {
    if (events_ != nullptr) {
        events_->GetBufferLength(sLastBuffer_);
    }
    if (sLastBuffer_ < 0) {
        RaiseError(vbObjectError + 4, "clsLog.AllocBuffers", "Couldn't allocate last buffer");
    }
    lastBuffer_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(sLastBuffer_)]);
    if (lastBuffer_ == nullptr) {
        RaiseError(vbObjectError + 4, "clsLog.AllocBuffers", "Couldn't allocate last buffer");
    }
}

void clsLog::FreeBuffers() {
    lastBuffer_.reset();
}

void clsLog::AddToEventHistory(const std::string& sEvent) {
    if (events_ != nullptr) {
        events_->AddToEventHistory(sEvent);
    }
    try {
        AddToServerLog(stream_->logPath(), sEvent);
        ClearFault(Fault::ServerLog);
    } catch (const VBError& e) {
        clsQVErr err;
        if (e.Number == vberr::BadFileNameOrNumber || e.Number == vberr::PathNotFound) {
            // Once until the server log is written again: the owner may show the warning as a
            // history line, which would fail in turn.
            err.LoadInfo(e.Number, "clsLog.AddToEventHistory", e.Description, "", 0);
            ReportFault(Fault::ServerLog, err);
            return;
        }
        err.LoadFromErr(e);
        err.RaiseError();
    }
}

void clsLog::ChangeVolume(int16_t iLevel) {
    stream_->setInputLevel(iLevel);
}

void clsLog::PlayerError(int32_t ErrorCode) {
    AddToEventHistory("Glide Record Error : " + std::to_string(ErrorCode));
}

void clsLog::DABChangeServicePassword(const std::string& sPassword) {
    DABLogServicePassword = sPassword;
    if (events_ != nullptr) {
        events_->ChangeDABPassword(name_, sPassword);
    }
}

}  // namespace corvane
