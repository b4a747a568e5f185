// The record event: one segment of a log's recording, its timing, its due dates and its WAV file.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/clsAudioFormat.h"
#include "common/clsLogInfo.h"
#include "common/clsQVErr.h"
#include "logengine/SegmentTiming.h"
#include "logengine/clsCvLogAudio.h"
#include "schedule/clsDate.h"

namespace corvane {

// Events of clsCvEvent: the event asks its owner everything it needs; answers come back through
// the arguments passed by reference.
class clsCvEventEvents {
  public:
    virtual ~clsCvEventEvents() = default;
    // The log's folder, without a trailing separator.
    virtual void GetLogPath(std::string& /*sPath*/) {}
    // The segment's file has been opened.
    virtual void EventPrepared() {}
    virtual void GetNumSegsPerHour(int16_t& /*iNumSegsPerHour*/) {}
    // The owner's run marker: 0 right after recording started.
    virtual void GetHaveRunLog(int16_t& /*iHaveRun*/) {}
    virtual void SetHaveRunLog(int16_t /*iHaveRun*/) {}
    // One of the log's two formats (logAudioType 0 record, 1 archive): the owner's own object,
    // which the event copies and does not keep.
    virtual void GetAudioFormat(const clsAudioFormat*& /*format*/, int16_t /*logAudioType*/) {}
    // The segment has been closed and its action file written.
    virtual void EventClosed() {}
    virtual void GetArchiveHours(int32_t& /*hours*/) {}
    virtual void GetDeleteHours(int32_t& /*hours*/) {}
    // The record format block and the write format block, each with its byte size.
    virtual void GetFormats(std::span<const uint8_t>& /*record*/,
                            std::span<const uint8_t>& /*write*/) {}
    // Relays of the segment file's events.
    virtual void GetBufferReturnMultiple(int16_t& /*lBufferReturnMultiple*/) {}
    virtual void NonFatalError(clsQVErr& /*oWarning*/) {}
    virtual void SegmentNotNamed(UnnamedSegment& /*segment*/) {}
    // The hour's action file could not be written at a close (reported as a NonFatalError unless
    // the owner says otherwise), or was written.
    virtual void ActionFileFailed(clsQVErr& oWarning) { NonFatalError(oWarning); }
    virtual void ActionFileWritten() {}
    // A value of the hour's files that does not fit was passed over: the server-log line that
    // says which file and key.
    virtual void ValuePassedOver(const std::string& /*sLine*/) {}
    // The segment file's record of its day folder failed, or did not (see clsCvLogAudioEvents).
    virtual void DayRecordFailed(clsQVErr& oWarning) { NonFatalError(oWarning); }
    virtual void DayRecorded() {}
};

// A segment's WAV path: <log>/AUDIO/<day>/<base name>.WAV.
std::string SegmentFilePathOf(const std::string& logPath, const clsLogInfo& segment);

class clsCvEvent : private clsCvLogAudioEvents {
  public:
    explicit clsCvEvent(clsCvEventEvents* events = nullptr);
    ~clsCvEvent() override;
    clsCvEvent(const clsCvEvent&) = delete;
    clsCvEvent& operator=(const clsCvEvent&) = delete;

    void SetEvents(clsCvEventEvents* events) { events_ = events; }

    // Set when GetNextEvent has computed the segment; the owner closes only enabled events.
    bool Enabled = false;
    // Set when the segment's file has been opened; cleared by GetNextEvent.
    bool Prepared = false;
    // Base name of the first segment of the event's hour.
    std::string HourBaseFileName;
    // Marks already in the hour's marks file; the owner counts on from it.
    int16_t NoSystemMarks = 0;
    // A counter kept for the owner.
    int16_t NoSilences = 0;
    // The archive format, when the segment is recorded directly in it; otherwise empty.
    std::unique_ptr<clsAudioFormat> AudioFormat;

    clsCvLogAudio& AudioFile() { return *audioFile_; }
    const clsCvLogAudio& AudioFile() const { return *audioFile_; }

    const clsDate& sdStart() const { return sdStart_; }
    void setsdStart(const clsDate& date) { sdStart_ = date; }
    // When the owner opens the segment's file: 15 seconds before the start.
    const clsDate& sdPrepare() const { return sdPrepare_; }
    void setsdPrepare(const clsDate& date) { sdPrepare_ = date; }
    // The segment's day, hour and segment number.
    const clsLogInfo& LogInf() const { return logInf_; }
    void setLogInf(const clsLogInfo& info) { logInf_ = info; }
    // The positions at which the segment's audio is due to be archived and deleted.
    const clsLogInfo& ArchiveLI() const { return archiveLI_; }
    void setArchiveLI(const clsLogInfo& info) { archiveLI_ = info; }
    const clsLogInfo& DeleteLI() const { return deleteLI_; }
    void setDeleteLI(const clsLogInfo& info) { deleteLI_ = info; }

    // Computes this event as the segment that starts at the first boundary after `segDate`.
    void GetNextEvent(const clsDate& segDate);
    // The segment has ended by `now`: a later one holds it.
    bool HasPassedBy(const clsDate& now);
    // Computes this event as the segment that holds `now`, following the file of `runningOn`.
    // A file already prepared stays this event's file (Prepared is unchanged).
    void GetEventHolding(const clsDate& now, const clsLogInfo& runningOn);
    // Opens the segment's WAV file; on success Prepared is set and EventPrepared raised.
    void PrepareEvent();
    // Closes the file and writes the hour's action file; raises EventClosed.
    void CloseEvent();
    // The last CloseEvent finished a file that holds audio (it was open and is now closed); a
    // close of a file closed before, or of one that never held audio, did not.
    bool ClosedAudio() const { return closedAudio_; }
    // The segment is recorded directly in the archive format: archiving is due in its own hour.
    bool IsRecordInArchive() const;
    // A new event with copies of the times, positions and segment file and the same values.
    std::unique_ptr<clsCvEvent> Copy() const;

    // The segment's WAV path: <log>/AUDIO/<day>/<base name>.WAV.
    std::string SegmentFilePath(const std::string& logPath) const;

  private:
    void NonFatalError(clsQVErr& oWarning) override;
    void GetBufferReturnMultiple(int16_t& lBufferReturnMultiple) override;
    void SegmentNotNamed(UnnamedSegment& segment) override;
    void DayRecordFailed(clsQVErr& oWarning) override;
    void DayRecorded() override;

    void TakeSegment(const SegmentTiming& timing, bool firstOfItsHour);
    // NoSystemMarks from the records of the hour's marks file.
    void CountMarksOfTheHour();
    void PassedOver(const std::string& line);
    // The log's archive-after or delete-after hours.
    int32_t OwnersHours(bool archive);
    std::string LogPath();
    int16_t SegmentsPerHour();
    void WriteHourActionFile(const std::string& logPath);

    clsCvEventEvents* events_;
    std::unique_ptr<clsCvLogAudio> audioFile_;
    clsDate sdStart_;
    clsDate sdPrepare_;
    clsLogInfo logInf_;
    clsLogInfo archiveLI_;
    clsLogInfo deleteLI_;
    clsQVErr warning_;
    bool closedAudio_ = false;
};

}  // namespace corvane
