// One log: a recorded input with its settings, its input stream, three record events (previous,
// current and next segment), its comments and its two audio formats; it records the hand-overs
// of its wave-in device into one segment file each and answers its owner only through events.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/clsAudioFormat.h"
#include "common/clsQVErr.h"
#include "logengine/PassedOverValues.h"
#include "logengine/SegmentRecovery.h"
#include "logengine/clsComment.h"
#include "logengine/clsStream.h"
#include "platform/ccrptimer.h"
#include "schedule/clsDate.h"

namespace corvane {

class clsCvEvent;
struct MsgBoxRecord;
class NoModalBoxScope;

// The 26 events of a log, raised synchronously: the handler has run, and an answer passed by
// reference is in place, when the raising statement goes on.
class clsLogEvents {
  public:
    virtual ~clsLogEvents() = default;
    virtual void NameChange(const std::string& /*sName*/) {}
    virtual void LogPathChange(const std::string& /*sPath*/) {}
    virtual void LogNumChange(int16_t /*iNum*/) {}
    virtual void LogEnabled(bool /*bEnabled*/) {}
    virtual void AutostartChange(bool /*bAutoStart*/) {}
    virtual void AudioLevelUpdate(double /*dMaxLeftLevelLinear*/, double /*dMaxRightLevelLinear*/) {
    }
    virtual void AddToEventHistory(const std::string& /*sEvent*/) {}
    virtual void StartRecordEngine() {}
    virtual void StopRecordEngine() {}
    // The size in bytes of the largest hand-over.
    virtual void GetBufferLength(int32_t& /*lBufLength*/) {}
    // The seconds of audio in one hand-over.
    virtual void GetBufferLengthSecs(double& /*dBufLengthSecs*/) {}
    virtual void LockLog(bool /*bLocked*/) {}
    virtual void StartLogging() {}
    virtual void StopLogging() {}
    virtual void SetHardwareLine(int16_t /*iSegmentNum*/, int32_t /*lColor*/, bool /*bEnable*/) {}
    virtual void ChangeDABPassword(const std::string& /*sName*/, const std::string& /*sPassword*/) {
    }
    // Declared for owners that handle it; the log never raises it.
    virtual void AutoStartEnabledGet(bool& /*bEnabled*/) {}
    virtual void SoundCardChange(int16_t /*iDevNum*/) {}
    virtual void NonFatalError(clsQVErr& /*oWarning*/) {}
    // 0 = recording format, 1 = archive format.
    virtual void AudioRateChanged(int16_t /*iIndex*/) {}
    // The hand-over's own bytes, before any channel conversion.
    virtual void FillMonitorBuffer(const uint8_t* /*pBuffer*/, int32_t /*sBuffer*/) {}
    // Fill the given object with the capture format.
    virtual void GetRecordFormat(clsAudioFormat& /*oFormat*/) {}
    virtual void GetBufferReturnMultiple(int16_t& /*lBufferReturnMultiple*/) {}
    virtual void HardwareLoggingChange() {}
    virtual void DABLoggingChange() {}
    virtual void SilenceAlarmChange() {}
};

// The groups of a log's settings files, one bit each, written in the order 1, 2, 4, 8, 128, 32,
// 64, 16; -1 saves all.
namespace logsave {
inline constexpr int32_t Name = 1;         // [General] Name and Version
inline constexpr int32_t General = 2;      // [General] Description, AltCommentLoc, SchedulerLog
inline constexpr int32_t LogSettings = 4;  // [LogSettings], whole
inline constexpr int32_t Formats = 8;      // the format files and [LogTypes]
inline constexpr int32_t Hardware = 16;    // Hardware.ini
inline constexpr int32_t Silence = 32;     // [SilenceDetection], whole
inline constexpr int32_t DAB = 64;         // [DAB], whole
inline constexpr int32_t Comments = 128;   // [Comments], whole
inline constexpr int32_t All = -1;
}  // namespace logsave

// What Merge takes from the other log.
namespace logmerge {
inline constexpr int32_t Status = 1;  // not supported: raises an error
inline constexpr int32_t Settings = 2;
}  // namespace logmerge

// The files of a log folder.
inline constexpr const char* kLogFormatFilePrefix = "Corvane";  // Corvane0.fmt, Corvane1.fmt
inline constexpr const char* kDirectoryFileName = "default.dir";

// Property writes normalise rather than reject: out-of-range numbers are clamped or ignored.
class clsLog {
  public:
    static constexpr int16_t kUnits = 3;
    static constexpr int16_t kFollowedLines = 16;

    // Creates the silence start dates, the stream, the one-second timer, the three record events
    // and the two formats, then takes the built-in settings (LoadDefaults).
    clsLog();
    // Neither stops recording nor closes files: the owner calls StopLogging first.
    ~clsLog();
    clsLog(const clsLog&) = delete;
    clsLog& operator=(const clsLog&) = delete;

    // The owner that hears the events (none by default); the caller keeps ownership.
    void SetEvents(clsLogEvents* events) { events_ = events; }

    // ---- Public fields: no event, no checking ----
    std::string description;
    std::string SchedulerLogFileName;
    bool SilenceDetect = true;
    bool SAEmail = false;
    std::string SAEmailAddress;
    bool DABPassThru = false;
    std::string DABPassServiceName;
    std::string DABPassServicePassword;  // as entered
    std::string DABLogServicePassword;   // as entered
    bool AllowClientAccess = false;
    int32_t MinAllowedLog = 0;
    int32_t MaxAllowedLog = 0;
    std::string FirstLog;
    std::string LastLog;

    // ---- Properties ----
    // True for a log folder of the older flat layout (set only when loading from the folder).
    bool IsV2Log() const { return isV2Log_; }
    bool DABEnabled() const { return dabEnabled_; }
    void setDABEnabled(bool value);
    // The delay in whole seconds between the current segment's nominal start and its switch.
    int32_t lSilenceOffSet() const { return silenceOffSet_; }
    void setlSilenceOffSet(int32_t value) { silenceOffSet_ = value; }
    const std::string& Name() const { return name_; }
    void setName(const std::string& value);
    const std::string& AltCommentLoc() const { return altCommentLoc_; }
    void setAltCommentLoc(const std::string& value) { altCommentLoc_ = value; }
    // Kept in the stream.
    const std::string& logPath() const;
    void setlogPath(const std::string& value);
    int16_t logNum() const { return logNum_; }
    // A log still named "Logger Number <old>" takes the new number into its name.
    void setlogNum(int16_t value);
    // Kept in the stream; the owner hears AutostartChange twice for one write.
    bool AutoStart() const;
    void setAutoStart(bool value);
    // Sets Name to "".
    void Clear();
    int32_t TotalRecordBufferSize() const { return totalRecordBufferSize_; }
    void setTotalRecordBufferSize(int32_t value) { totalRecordBufferSize_ = value; }
    // Lines 1-16 of units 1-3 that this log marks; outside the table reads false, writes nothing.
    bool HardwareLines(int16_t CardNo, int16_t LineNo) const;
    void setHardwareLines(int16_t CardNo, int16_t LineNo, bool value);
    bool SilenceAlarm() const { return silenceAlarm_; }
    void setSilenceAlarm(bool value);
    bool SAHWLine() const { return saHWLine_; }
    void setSAHWLine(bool value);
    bool SDUse2Channel() const { return sdUse2Channel_; }
    void setSDUse2Channel(bool value);
    int16_t SDThreshold() const { return sdThreshold_; }  // 0-100
    void setSDThreshold(int16_t value);
    int16_t SDPeriod() const { return sdPeriod_; }  // 0-600
    void setSDPeriod(int16_t value);
    int16_t SAEmailType() const { return saEmailType_; }  // 0 or 1; others keep the old value
    void setSAEmailType(int16_t value);
    // 3600 / NumLogSegmentsPerHour, halves to even.
    int16_t LogSegmentLength() const;
    int16_t NumLogSegmentsPerHour() const { return numSegsPerHour_; }  // 1-120
    void setNumLogSegmentsPerHour(int16_t value);
    // Index limited to 0-1: 0 recording format, 1 archive format. Setting shares the object.
    clsAudioFormat& AudioSettings(int16_t index) const;
    std::shared_ptr<clsAudioFormat> AudioSettingsObject(int16_t index) const;
    void setAudioSettings(int16_t index, std::shared_ptr<clsAudioFormat> format);
    int16_t DeleteHours() const { return deleteHours_; }  // not below 0
    void setDeleteHours(int16_t value);
    int16_t ArchiveHours() const { return archiveHours_; }  // not below 0
    void setArchiveHours(int16_t value);
    // Index limited to 0-3; the slot's object, created empty on first use and kept.
    clsComment& Comments(int16_t index);
    const clsComment& Comments(int16_t index) const;
    int16_t HWLinesChecked() const { return hwLinesChecked_; }  // 0-300
    void setHWLinesChecked(int16_t value);
    // Unit limited to 1-3 and line to 1-16 before use.
    int16_t HWLineSequence(int16_t CardNo, int16_t LineNo) const;
    void setHWLineSequence(int16_t CardNo, int16_t LineNo, int16_t value);
    int16_t SAHWLinePeriod() const { return saHWLinePeriod_; }  // 1-3600
    void setSAHWLinePeriod(int16_t value);
    const std::string& DABPassIPAddr() const { return dabPassIPAddr_; }
    void setDABPassIPAddr(const std::string& value) { dabPassIPAddr_ = value; }
    // The log's own stream; writing stores a Copy of the given one, setting shares it.
    clsStream& Stream() const { return *stream_; }
    std::shared_ptr<clsStream> StreamObject() const { return stream_; }
    void setStream(const clsStream& value);
    void setStreamObject(std::shared_ptr<clsStream> value);
    bool LogLocked() const { return logLocked_; }
    void setLogLocked(bool value);
    // The monitor copy buffer (null when none) and its size as the owner answered it.
    const uint8_t* pLastBuffer() const { return lastBuffer_.get(); }
    int32_t sLastBuffer() const { return sLastBuffer_; }

    // ---- Recording ----
    // Starts recording; true when the log runs. A log that runs already is left as it is.
    // Failures are raised, and leave the log stopped; each is also told in the server log.
    bool StartLogging();
    // Stops recording and closes the segment files; a stopped log is left as it is. A failure on
    // the way is reported to the owner as a warning once every step has run, never raised.
    void StopLogging();
    // One hand-over of captured audio in the capture format; it may be changed in place.
    void BufferReceived(uint8_t* ptrBuffer, int32_t BufferSize);
    // Shows the line, and appends it to the server log of the log folder.
    void AddToEventHistory(const std::string& sEvent);
    void AllocBuffers();
    void FreeBuffers();
    // Sets Stream.InputLevel.
    void ChangeVolume(int16_t iLevel);
    // A capture error of the log's device.
    void PlayerError(int32_t ErrorCode);
    void DABChangeServicePassword(const std::string& sPassword);
    // Has no effect.
    void SetLineActive(int32_t, int32_t, int32_t) {}

    // ---- Silence detection and system events ----
    // A level report of the log's wave-in device (peak levels 0 to 100): the level meters' event,
    // then the silence detection with its marks and alarm.
    void AudioLevelUpdate(int16_t MaxLeftLevel, int16_t MaxRightLevel);
    // A changed I/O line: a followed line opens or ends its system-event mark while the log runs.
    void ProcessHardware(int16_t CardNo, int16_t LineNo);
    // Raises (1) or releases (0) the silence alarm line of channel 0 (left or combined) or 1; a
    // line stays on until this log has released every raise of it.
    void SetSilenceLine(int32_t channel, int32_t state);
    // The unit and line of the output carrying the channel's silence alarm; unchanged when none.
    void GetPhysicalSilenceLines(int32_t channel, int16_t& unit, int16_t& line);

    // ---- Settings ----
    // The built-in settings (the stream's own defaults among them).
    void LoadDefaults();
    // A new, independent log with this log's settings and a copy of its stream; the folder of
    // the comments, client access, the allowed-log range and the DAB pass-through settings keep
    // the new log's built-in values. `copyType` is not used.
    std::unique_ptr<clsLog> Copy(int32_t copyType = 0) const;
    // Writes the built-in settings of the chosen groups (logsave) into the log folder's files;
    // the DAB group holds the log's current values. The log itself is not changed.
    void SaveDefaultsToDisk(int32_t groups);
    // Writes the chosen groups (logsave) into the files of the stream's log folder. Failed writes
    // are not reported; nothing is written without a folder.
    void SaveToDisk(int32_t groups);
    // Sets the settings from the folder's files, with built-in values for what is missing; a
    // missing format file is rebuilt and written. A value that gives no number its key can use
    // counts as absent for that key alone, and a format file that holds no format the log can
    // use is passed over for the format of [LogTypes]; each is told once in the server log,
    // together with what the stream's last ReadFromFile passed over. An error of a property
    // ends the load and reaches the caller; what was read before stays.
    void LoadFromFile(const std::string& folder);
    // Whether a load tells what it passed over in the server log (it always traces it). The log
    // processor, which loads every log at each hourly pass, leaves the telling to the server.
    void setTellsPassedOver(bool value) { tellsPassedOver_ = value; }
    // Writes <folder>/Corvane<index>.fmt: the whole 4096-byte block of AudioSettings(index).
    void SaveFormat(int16_t index, const std::string& folder);
    // logmerge::Settings takes the other log's settings (what Copy carries, without the stream);
    // then logmerge::Status raises 0x80040006.
    void Merge(int32_t mergeType, const clsLog& other);
    // Puts the new server name for the old one (exact case) in DirLogPath and AltCommentLoc,
    // saves both, and rewrites the log's record in default.dir beside the log folder.
    void ChangeServerName(const std::string& oldName, const std::string& newName);

    // ---- For tests and the owner's diagnostics ----
    // The record event in each role; the roles move at every segment switch.
    clsCvEvent& PreviousRecordEvent() const { return *roles_[0]; }
    clsCvEvent& CurrentRecordEvent() const { return *roles_[1]; }
    clsCvEvent& NextRecordEvent() const { return *roles_[2]; }
    // 0 after StartLogging, 1 once the first next segment was computed, 2 from the first switch.
    int16_t HaveRunLog() const { return haveRunLog_; }
    // The one-second timer's tick, as the timer object runs it.
    void tmrServerActive_Timer();
    // The recording range scan that every prepared segment runs: the first and last segment
    // files on disk into [AvailableLogs] of Corvane.ini, except during the first segment of a day.
    void UpdateFirstAndLastLogs();

  private:
    friend class clsLogTestAccess;  // the tests' view of the open marks and the timer
    class StreamRelay;
    class FormatRelay;
    class EventRelay;
    class TimerRelay;

    void RaiseAudioRateChanged(int16_t index);
    void AttachFormat(int16_t index);
    void AttachStream();
    std::unique_ptr<clsCvEvent> NewRecordEvent();
    // The audio the earlier segments hold for the disk counts against the current one's share.
    void ShareWaitingBound();
    // Closes each earlier segment's file, oldest first, once the disk has taken the audio it
    // holds for it.
    void CloseSegmentsWaitingForDisk();
    // A previous segment that leaves its role still waiting for the disk is held, with its
    // audio, until the disk takes it (the bound of audio kept limits how much that is).
    void HoldPreviousWaitingForDisk();
    void StartNextEvent();
    void EndOpenMarksOfHour();
    // Failures on the recording path that must not stop it, each reported to the owner once as a
    // warning until that kind succeeds again.
    enum class Fault { Switch, Tick, TomorrowFolder, ServerLog, ActionFile, DayRecord, Count };
    void ReportFault(Fault kind, const clsQVErr& err);
    void ClearFault(Fault kind) { faultReported_[static_cast<size_t>(kind)] = false; }
    // The owner's NonFatalError, traced; what the owner raises is traced, never passed on.
    void RaiseWarning(const clsQVErr& err);
    // A value of the log's files passed over: its line in the event history and the server log,
    // once for as long as the log exists.
    void ReportPassedOver(const std::string& line);
    // A box that the recording path would have opened, as a warning: the same box again is
    // traced only, until a segment switch succeeds.
    void DivertedBox(const MsgBoxRecord& box);
    // Held by every entry of the recording path: the timer, a hand-over, a level report.
    NoModalBoxScope NoBoxes();
    // True when it opened the next segment's file.
    bool PrepareNextEvent(const clsDate& now);
    // At a switch: when the clock has passed the segment that becomes current, its file takes the
    // name of the segment that holds `now`.
    void NameCurrentForTheClock(const clsDate& now);
    void MakeDayFolderOf(const std::string& segmentPath);
    void CreateTomorrowsFolder(const clsDate& now);
    void ResetSilenceState();
    // Silence detection and system events (clsLogSilence.cpp).
    struct SilenceChannel;
    SilenceChannel SilenceChannelOf(int32_t channel);
    void SilenceStartRule(int32_t channel, double value, bool combined);
    void SilenceEndRule(int32_t channel, double value, bool combined);
    void EndOpenMarksAtStop();
    void EndOpenMarks(const std::string& marksFile, float endTime, bool write,
                      bool reportLinesAgain);
    bool StartRecording();
    void UndoStart();
    // Gives the finished segment files that wait for their names another try.
    void NameUnnamedSegments();
    // Recovers the temporary segment files an earlier run left in the log's day folders.
    void RecoverLeftSegments();
    // The format block the log writes the segment file of that name in (its archive decision
    // picks the format).
    std::vector<uint8_t> SegmentWriteFormatOf(const std::string& segmentName) const;
    // The silence settings of the built-in settings; each write raises its property's event.
    void SetSilenceDefaults();
    // Settings files (clsLogFiles.cpp, clsLogLoad.cpp, clsLogSettings.cpp).
    void TakeSettingsFrom(const clsLog& other);
    void DecodeGeneral(const std::string& folder);
    void DecodeComments(const std::string& folder);
    void DecodeLogSettings(const std::string& folder);
    void DecodeLogTypes(const std::string& folder);
    void DecodeLogTypeKeys(int16_t index, const std::string& folder);
    void DecodeSilence(const std::string& folder);
    void DecodeDAB(const std::string& folder);
    void DecodeHardware(const std::string& folder);
    void DecodeHardwareUnits(const std::string& folder);
    void DecodeLoggingKeys(const char* sectionPrefix, const std::string& folder);
    bool TakeFormatFile(int16_t index, const std::string& file, double size);
    void ReportLoadPassedOver();

    clsLogEvents* events_ = nullptr;

    // Silence state (start times, flags, open marks).
    clsDate sdLeftSilenceStart;
    clsDate sdRightSilenceStart;
    bool bLeftSilence = false;
    bool bRightSilence = false;
    bool leftMarkSilence = false;
    bool rightMarkSilence = false;
    bool bLeftAlarm = false;
    bool bRightAlarm = false;
    int32_t lLeftSilenceMark = 0;
    int32_t lRightSilenceMark = 0;
    // The number of each followed line's open system-event mark; 0 when none.
    std::array<std::array<int32_t, kFollowedLines>, kUnits> systemMarks_{};
    // Per line of each unit: the raises of this log's silence alarm not yet released.
    std::array<std::array<int16_t, 100>, kUnits> iSilenceLineUse{};

    std::unique_ptr<StreamRelay> streamRelay_;
    std::shared_ptr<clsStream> stream_;
    std::unique_ptr<TimerRelay> timerRelay_;
    std::unique_ptr<platform::ccrpTimer> tmrServerActive;
    // Previous, current and next record event, each with the relay that hears it.
    std::array<std::unique_ptr<clsCvEvent>, 3> roles_;
    std::array<std::unique_ptr<EventRelay>, 3> relays_;
    // Segments before the previous one that still wait for the disk, oldest first; each answers
    // as a previous segment.
    struct HeldSegment {
        std::unique_ptr<clsCvEvent> event;
        std::unique_ptr<EventRelay> relay;
    };
    std::vector<HeldSegment> held_;
    std::array<std::unique_ptr<FormatRelay>, 2> formatRelays_;
    std::array<std::shared_ptr<clsAudioFormat>, 2> audioSettings_;
    // Created on first use, also by a read of a const log.
    mutable std::array<std::unique_ptr<clsComment>, 4> comments_;

    bool isV2Log_ = false;
    // What the load under way passed over.
    PassedOverValues passedOver_;
    bool tellsPassedOver_ = true;
    bool dabEnabled_ = false;
    int32_t silenceOffSet_ = 0;
    std::string name_;
    std::string altCommentLoc_;
    int16_t logNum_ = 0;
    int32_t totalRecordBufferSize_ = 0;
    std::array<std::array<bool, kFollowedLines>, kUnits> hardwareLines_{};
    std::array<std::array<int16_t, kFollowedLines>, kUnits> hwLineSequence_{};
    bool silenceAlarm_ = false;
    bool saHWLine_ = false;
    bool sdUse2Channel_ = false;
    int16_t sdThreshold_ = 5;
    int16_t sdPeriod_ = 20;
    int16_t saEmailType_ = 0;
    int16_t numSegsPerHour_ = 60;
    int16_t deleteHours_ = 1008;
    int16_t archiveHours_ = 96;
    int16_t hwLinesChecked_ = 0;
    int16_t saHWLinePeriod_ = 120;
    std::string dabPassIPAddr_;
    bool logLocked_ = false;

    // Recording state.
    std::unique_ptr<uint8_t[]> lastBuffer_;
    int32_t sLastBuffer_ = 0;
    std::vector<uint8_t> recordFormatHeader_ = std::vector<uint8_t>(18, 0);
    int16_t haveRunLog_ = 0;
    // Finished segment files whose rename failed, tried again on every tick.
    UnnamedSegments unnamed_;
    std::array<bool, static_cast<size_t>(Fault::Count)> faultReported_{};
    std::string lastDivertedBox_;
    // The lines of the hours' files passed over while the log lives.
    LinesOnce passedOverOnce_;
};

}  // namespace corvane
