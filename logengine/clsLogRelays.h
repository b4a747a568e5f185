// The listeners through which a log hears its stream, formats, record events and timer (private
// to the log's own sources).
#pragma once

#include "common/TraceLog.h"
#include "logengine/FirstFailure.h"
#include "logengine/clsCvEvent.h"
#include "logengine/clsLog.h"
#include "platform/vbstr.h"

namespace corvane {

// The three roles of the record events, in the order of the log's role table.
enum RecordEventRole { kPrevious = 0, kCurrent = 1, kNext = 2 };
inline constexpr const char* kRoleNames[] = {
    "PreviousRecordEvent: ", "CurrentRecordEvent: ", "NextRecordEvent: "};

// The stream's events, passed on as the log's own.
class clsLog::StreamRelay : public clsStreamEvents {
  public:
    explicit StreamRelay(clsLog& log) : log_(log) {}
    void SoundCardChange(int16_t devNum) override {
        if (log_.events_ != nullptr) {
            log_.events_->SoundCardChange(devNum);
        }
    }
    void StreamEnabled(bool bEnabled) override {
        if (log_.events_ != nullptr) {
            log_.events_->LogEnabled(bEnabled);
        }
    }
    void AutostartChange(bool bAutoStart) override {
        if (log_.events_ != nullptr) {
            log_.events_->AutostartChange(bAutoStart);
        }
    }
    void ChannelModeChange(int16_t) override { log_.RaiseAudioRateChanged(0); }

  private:
    clsLog& log_;
};

// One format's AudioRateChanged, passed on with the format's index.
class clsLog::FormatRelay : public clsAudioFormatEvents {
  public:
    FormatRelay(clsLog& log, int16_t index) : log_(log), index_(index) {}
    void AudioRateChanged() override { log_.RaiseAudioRateChanged(index_); }

  private:
    clsLog& log_;
    int16_t index_;
};

// The events of one record event object, answered by the handler of the role it holds now.
class clsLog::EventRelay : public clsCvEventEvents {
  public:
    EventRelay(clsLog& log, const clsCvEvent* source) : log_(log), source_(source) {}

    void GetLogPath(std::string& sPath) override { sPath = log_.stream_->logPath(); }
    void GetNumSegsPerHour(int16_t& iNumSegsPerHour) override {
        iNumSegsPerHour = log_.numSegsPerHour_;
    }
    void GetHaveRunLog(int16_t& iHaveRun) override { iHaveRun = log_.haveRunLog_; }
    void SetHaveRunLog(int16_t iHaveRun) override { log_.haveRunLog_ = iHaveRun; }
    void GetAudioFormat(const clsAudioFormat*& format, int16_t logAudioType) override {
        format = &log_.AudioSettings(logAudioType);
    }
    void GetDeleteHours(int32_t& hours) override { hours = log_.deleteHours_; }
    void GetArchiveHours(int32_t& hours) override {
        if (Role() == kCurrent || Role() == kNext) {
            hours = log_.archiveHours_;
        }
    }
    void GetFormats(std::span<const uint8_t>& record, std::span<const uint8_t>& write) override {
        if (Role() != kCurrent && Role() != kNext) {
            return;
        }
        record = log_.recordFormatHeader_;
        // The segment's own archive decision picks its write format.
        write = log_.AudioSettings(source_->IsRecordInArchive() ? 1 : 0).Block();
    }
    void GetBufferReturnMultiple(int16_t& lBufferReturnMultiple) override {
        if (log_.events_ != nullptr) {
            log_.events_->GetBufferReturnMultiple(lBufferReturnMultiple);
        }
    }
    void NonFatalError(clsQVErr& oWarning) override {
        const int role = Role();
        if (role < 0) {
            return;
        }
        oWarning.Description = kRoleNames[role] + oWarning.Description;
        if (log_.events_ != nullptr) {
            log_.events_->NonFatalError(oWarning);
        }
    }
    void ActionFileFailed(clsQVErr& oWarning) override {
        // Once until an action file is written again, not at every close of the outage.
        ReportFault(clsLog::Fault::ActionFile, oWarning);
    }
    void ActionFileWritten() override { log_.ClearFault(clsLog::Fault::ActionFile); }
    void ValuePassedOver(const std::string& sLine) override { log_.ReportPassedOver(sLine); }
    void DayRecordFailed(clsQVErr& oWarning) override {
        // Once for the outage, not for every segment whose note tried.
        ReportFault(clsLog::Fault::DayRecord, oWarning);
    }
    void DayRecorded() override { log_.ClearFault(clsLog::Fault::DayRecord); }
    void EventPrepared() override {
        if (Role() == kCurrent || Role() == kNext) {
            // The recording range is kept up to date also when the history line fails.
            FirstFailure failure;
            failure.Run([&] {
                log_.AddToEventHistory("Prepared Audio: " +
                                       Trim(source_->AudioFile().AudioFileName()));
            });
            failure.Run([&] { log_.UpdateFirstAndLastLogs(); });
            failure.RethrowIfFailed();
        }
    }
    void SegmentNotNamed(UnnamedSegment& segment) override {
        log_.unnamed_.Add(std::move(segment));
    }
    void EventClosed() override {
        // A switch closes the previous segment, a stop the one recording: each file that a close
        // finished is named once, and a close of a file already closed adds nothing.
        const int role = Role();
        if ((role == kPrevious || role == kCurrent) && source_->ClosedAudio()) {
            log_.AddToEventHistory("Closed Audio:  " + Trim(source_->AudioFile().AudioFileName()));
        }
    }

  private:
    // The warning, with the role that gave it, as one of the log's once-per-kind faults.
    void ReportFault(clsLog::Fault kind, clsQVErr& oWarning) {
        const int role = Role();
        if (role >= 0) {
            oWarning.Description = kRoleNames[role] + oWarning.Description;
            log_.ReportFault(kind, oWarning);
        }
    }
    // The role the object holds at this moment; -1 when it holds none.
    int Role() const {
        for (int r = 0; r < 3; ++r) {
            if (log_.roles_[r].get() == source_) {
                return r;
            }
        }
        for (const HeldSegment& segment : log_.held_) {
            if (segment.event.get() == source_) {
                return kPrevious;  // held for the disk after it left the role
            }
        }
        return -1;
    }

    clsLog& log_;
    const clsCvEvent* source_;
};

// The timer's tick; the event loop's entry, so it catches what the tick raises.
class clsLog::TimerRelay : public platform::ccrpTimerEvents {
  public:
    explicit TimerRelay(clsLog& log) : log_(log) {}
    void Timer(int32_t) override {
        try {
            log_.tmrServerActive_Timer();
        } catch (...) {
            clsQVErr err;
            err.LoadFromErr();
            TraceLog("tmrServerActive_Timer: error " + std::to_string(err.Number) + " " +
                         err.Description,
                     5);
            if (log_.events_ != nullptr) {
                log_.events_->NonFatalError(err);
            }
        }
    }

  private:
    clsLog& log_;
};

}  // namespace corvane
