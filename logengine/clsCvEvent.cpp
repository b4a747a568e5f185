// The record event: segment timing, the segment's file and the hour's action file.
#include "logengine/clsCvEvent.h"

#include <cerrno>
#include <limits>

#include "common/Corvane_API.h"
#include "common/FileHelpers.h"
#include "common/TraceLog.h"
#include "logengine/ActionFile.h"
#include "logengine/MarkFiles.h"
#include "logengine/SegmentTiming.h"
#include "platform/folders.h"
#include "platform/rounding.h"
#include "platform/vberr.h"

namespace corvane {

namespace {

// Works out which segment a record event stands for, opens and closes that segment's audio file
// and writes the action file of its hour. GetNextEvent and GetEventHolding both end in
// TakeSegment, which sets times, position, mark count and due positions; PrepareEvent then opens
// the file and CloseEvent finishes it. Paths, formats and hour counts are asked of the owner
// through events_ at the moment of need, so with no owner the queries fall back to empty or 0. The
// audio file's own events are relayed to the same owner.
int32_t SpanSize(std::span<const uint8_t> block) {
    if (block.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        RaiseError(vberr::Overflow, "clsCvEvent.PrepareEvent");
    }
    return static_cast<int32_t>(block.size());
}

}  // namespace

// The event listens to its own audio file, and the relays at the end of the class pass on what it
// raises.
clsCvEvent::clsCvEvent(clsCvEventEvents* events)
    : events_(events),
      audioFile_(std::make_unique<clsCvLogAudio>(static_cast<clsCvLogAudioEvents*>(this))) {}

clsCvEvent::~clsCvEvent() = default;

std::string clsCvEvent::LogPath() {
    std::string path;
    if (events_ != nullptr) {
        events_->GetLogPath(path);
    }
    return path;
}

// Without an owner's answer this is 0, which makes the timing functions raise Division by zero.
int16_t clsCvEvent::SegmentsPerHour() {
    int16_t n = 0;
    if (events_ != nullptr) {
        events_->GetNumSegsPerHour(n);
    }
    return n;
}

std::string SegmentFilePathOf(const std::string& logPath, const clsLogInfo& segment) {
    const std::string day =
        platform::JoinPath(platform::JoinPath(logPath, "AUDIO"), std::to_string(segment.DaySerial));
    return platform::JoinPath(day, LogInfoToBaseName(segment, false) + ".WAV");
}

std::string clsCvEvent::SegmentFilePath(const std::string& logPath) const {
    return SegmentFilePathOf(logPath, logInf_);
}

void clsCvEvent::GetNextEvent(const clsDate& segDate) {
    const SegmentTiming timing = NextSegmentAfter(segDate, SegmentsPerHour());
    // Segment 1 opens a new hour. With 4 segments an hour, 10:50 leads to the segment at 11:00,
    // number 1, so the marks are counted afresh.
    TakeSegment(timing, timing.position.SegmentNo == 1);
}

bool clsCvEvent::HasPassedBy(const clsDate& now) {
    // An event that started at 10:00 with quarter-hour segments has passed by at 10:20, because
    // the segment holding that time starts at 10:15. At 10:14 the two starts are equal and the
    // answer is false.
    return SegmentHolding(now, SegmentsPerHour()).start.IsLaterThan(sdStart_);
}

void clsCvEvent::GetEventHolding(const clsDate& now, const clsLogInfo& runningOn) {
    const SegmentTiming timing = SegmentHolding(now, SegmentsPerHour());
    // TakeSegment clears Prepared, so the value is saved here and put back after it.
    const bool prepared = Prepared;
    TakeSegment(timing, !IsSameLogHour(timing.position, runningOn));
    Prepared = prepared;
}

void clsCvEvent::TakeSegment(const SegmentTiming& timing, bool firstOfItsHour) {
    sdStart_ = timing.start;
    sdPrepare_ = timing.prepare;
    logInf_ = timing.position;
    HourBaseFileName = HourBaseNameOf(logInf_);

    int16_t haveRun = 0;
    if (events_ != nullptr) {
        events_->GetHaveRunLog(haveRun);
    }
    // A run marker of 0 forces the count even in the middle of an hour, since a restart may find
    // marks from before. The marker is then set to 1, so that later segments of the hour skip the
    // count.
    if (firstOfItsHour || haveRun == 0) {
        if (haveRun == 0 && events_ != nullptr) {
            events_->SetHaveRunLog(1);
        }
        CountMarksOfTheHour();
    } else {
        NoSystemMarks = 0;
    }

    const PassedOverReport passedOver = [this](const std::string& line) { PassedOver(line); };
    archiveLI_ = ArchivePosition(
        LogPath(), logInf_, [this] { return OwnersHours(true); }, passedOver);
    AudioFormat.reset();
    // The test compares archiveLI_ with logInf_, so both must be set before it. The format is
    // copied because the owner's object is not kept.
    if (IsRecordInArchive() && events_ != nullptr) {
        const clsAudioFormat* archive = nullptr;
        events_->GetAudioFormat(archive, 1);
        if (archive != nullptr) {
            AudioFormat = archive->Copy();
        }
    }
    deleteLI_ = DeletePosition(
        LogPath(), logInf_, [this] { return OwnersHours(false); }, passedOver);
    Prepared = false;
    Enabled = true;
}

int32_t clsCvEvent::OwnersHours(bool archive) {
    int32_t hours = 0;
    if (events_ != nullptr) {
        if (archive) {
            events_->GetArchiveHours(hours);
        } else {
            events_->GetDeleteHours(hours);
        }
    }
    return hours;
}

void clsCvEvent::CountMarksOfTheHour() {
    // Mark numbers go on after the marks the hour already has (a restart within the hour). The
    // file is left as it is: a file too long to count only takes no further marks this hour.
    const std::string marks = HourMarksFilePath(LogPath(), HourBaseFileName);
    const double length = GetFileLength(marks);
    // The owner numbers its marks on from this count.
    NoSystemMarks = MarkRecordCount(length);
    if (IsMarkFileOverfull(length)) {
        PassedOver("Marks file full, no further marks this hour " + GetFileNameFromPath(marks));
    }
}

void clsCvEvent::PassedOver(const std::string& line) {
    if (events_ != nullptr) {
        events_->ValuePassedOver(line);
    }
}

void clsCvEvent::PrepareEvent() {
    // A file name left from before means an open was tried already. It is closed first, because
    // OpenAudioFile refuses while a file is in hand.
    if (!audioFile_->AudioFileName().empty()) {
        audioFile_->CloseAudioFile();  // an earlier attempt
    }
    const std::string logPath = LogPath();
    std::span<const uint8_t> record;
    std::span<const uint8_t> write;
    if (events_ != nullptr) {
        events_->GetFormats(record, write);
    }
    // Each size goes in before its block: SetRecordFormat and SetWriteFormat check the block
    // against the size already stored.
    audioFile_->setRecordFormatSize(SpanSize(record));
    audioFile_->SetRecordFormat(record);
    audioFile_->setWriteFormatSize(SpanSize(write));
    audioFile_->SetWriteFormat(write);
    const int32_t rc = audioFile_->OpenAudioFile(SegmentFilePath(logPath), 1);
    if (rc != 0) {
        // Stays unprepared: the owner tries again on its next tick.
        TraceLog("Exit PrepareEvent: OpenAudioFile failed. rc = " + std::to_string(rc), 5);
        return;
    }
    Prepared = true;
    if (events_ != nullptr) {
        events_->EventPrepared();
    }
}

void clsCvEvent::CloseEvent() {
    const std::string logPath = LogPath();
    const bool wasOpen = audioFile_->hAudioFile() != 0;
    if (wasOpen) {
        audioFile_->CloseAudioFile();
    }
    // The handle stays nonzero when the close had to leave the file open, for instance while a
    // full disk takes nothing, so such a close does not count as finished audio.
    closedAudio_ = wasOpen && audioFile_->hAudioFile() == 0 && audioFile_->lDataSize() > 0;
    // An empty base name means that no segment was ever taken, so there is no hour to write for.
    if (!HourBaseFileName.empty()) {
        WriteHourActionFile(logPath);
    }
    if (events_ != nullptr) {
        events_->EventClosed();
    }
}

void clsCvEvent::WriteHourActionFile(const std::string& logPath) {
    ActionDates dates;
    // The text -1 takes the place of an archive position when the segment is already recorded in
    // the archive format.
    dates.archiveAudioAt = IsRecordInArchive() ? "-1" : LogInfoToBaseName(archiveLI_, false);
    dates.deleteAudioAt = LogInfoToBaseName(deleteLI_, false);
    dates.numSegs = SegmentsPerHour();
    const std::string path = ActionFilePath(logPath, HourBaseFileName);
    // Cleared first, so that a value left by an earlier call is not taken for this failure. If it
    // is still 0 after a failed write, the general path error is reported instead.
    errno = 0;
    if (WriteActionFile(path, dates)) {
        if (events_ != nullptr) {
            events_->ActionFileWritten();
        }
        return;
    }
    // Without its action file the hour's audio would never expire.
    const int err = errno;
    const std::string source = "clsCvEvent.CloseEvent";
    const std::string description = "Cannot write the action file:\r\n" + path;
    TraceLog(source + ": " + description, 1);
    warning_.LoadInfo(err != 0 ? ErrnoToVbError(err, true) : vberr::PathFileAccessError, source,
                      description, {}, 0);
    if (events_ != nullptr) {
        events_->ActionFileFailed(warning_);
    }
}

bool clsCvEvent::IsRecordInArchive() const {
    return IsSameLogHour(archiveLI_, logInf_);
}

std::unique_ptr<clsCvEvent> clsCvEvent::Copy() const {
    // The copy has no owner until SetEvents is called.
    auto copy = std::make_unique<clsCvEvent>();
    copy->sdStart_ = sdStart_;
    copy->sdPrepare_ = sdPrepare_;
    copy->logInf_ = logInf_;
    copy->archiveLI_ = archiveLI_;
    copy->deleteLI_ = deleteLI_;
    copy->audioFile_ = audioFile_->Copy();
    // Without this the copied audio file would have nobody to report to; it must point at the copy
    // and not at this event.
    copy->audioFile_->SetEvents(static_cast<clsCvLogAudioEvents*>(copy.get()));
    copy->Enabled = Enabled;
    copy->HourBaseFileName = HourBaseFileName;
    copy->NoSilences = NoSilences;
    copy->NoSystemMarks = NoSystemMarks;
    copy->Prepared = Prepared;
    return copy;
}

void clsCvEvent::NonFatalError(clsQVErr& oWarning) {
    if (events_ != nullptr) {
        events_->NonFatalError(oWarning);
    }
}

void clsCvEvent::GetBufferReturnMultiple(int16_t& lBufferReturnMultiple) {
    if (events_ != nullptr) {
        events_->GetBufferReturnMultiple(lBufferReturnMultiple);
    }
}

void clsCvEvent::SegmentNotNamed(UnnamedSegment& segment) {
    if (events_ != nullptr) {
        events_->SegmentNotNamed(segment);
    }
}

void clsCvEvent::DayRecordFailed(clsQVErr& oWarning) {
    if (events_ != nullptr) {
        events_->DayRecordFailed(oWarning);
    }
}

void clsCvEvent::DayRecorded() {
    if (events_ != nullptr) {
        events_->DayRecorded();
    }
}

}  // namespace corvane
