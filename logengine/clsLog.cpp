// The log's properties with their normalisation and events, and the relays of its stream's and
// formats' events.
#include "logengine/clsLog.h"

#include <algorithm>
#include <utility>

#include "common/Corvane_API.h"
#include "common/FileHelpers.h"
#include "logengine/ActionFile.h"
#include "logengine/clsLogRelays.h"

#include "platform/rounding.h"

namespace corvane {

namespace {

int16_t Clamp16(int16_t value, int16_t low, int16_t high) {
    return value < low ? low : value > high ? high : value;
}

// Folds every index onto the two format slots: -3 gives 0 and 7 gives 1, so the lookups built on
// it stay inside audioSettings_.
int16_t FormatIndex(int16_t index) {
    return Clamp16(index, 0, 1);
}

// Cards and lines count from 1 and the tables from 0, so this must hold before an index is lowered
// by one.
bool InTable(int16_t card, int16_t line) {
    return card >= 1 && card <= clsLog::kUnits && line >= 1 && line <= clsLog::kFollowedLines;
}

}  // namespace

void clsLog::RaiseAudioRateChanged(int16_t index) {
    if (events_ != nullptr) {
        events_->AudioRateChanged(index);
    }
}

// Needed after each replacement of stream_, since a new stream doesn't report to this log until
// the relay is set on it.
void clsLog::AttachStream() {
    stream_->SetEvents(streamRelay_.get());
}

void clsLog::AttachFormat(int16_t index) {
    audioSettings_[index]->SetEvents(formatRelays_[index].get());
}

void clsLog::setDABEnabled(bool value) {
    dabEnabled_ = value;
    if (events_ != nullptr) {
        events_->DABLoggingChange();
    }
}

void clsLog::setName(const std::string& value) {
    name_ = value;
    if (events_ != nullptr) {
        events_->NameChange(value);
    }
}

const std::string& clsLog::logPath() const {
    return stream_->logPath();
}

void clsLog::setlogPath(const std::string& value) {
    stream_->setlogPath(value);
    if (events_ != nullptr) {
        events_->LogPathChange(value);
    }
}

void clsLog::setlogNum(int16_t value) {
    // Compared while logNum_ still holds the old number. With number 2, the name "Logger Number 2"
    // becomes "Logger Number 5" when 5 is set, and NameChange comes before LogNumChange; a name of
    // the user's own is kept.
    if (name_ == "Logger Number " + std::to_string(logNum_)) {
        setName("Logger Number " + std::to_string(value));
    }
    logNum_ = value;
    stream_->setlogNum(value);
    if (events_ != nullptr) {
        events_->LogNumChange(value);
    }
}

bool clsLog::AutoStart() const {
    return stream_->AutoStart();
}

void clsLog::setAutoStart(bool value) {
    stream_->setAutoStart(value);
    if (events_ != nullptr) {
        events_->AutostartChange(value);
    }
}

// Empties the name only; all other settings stay.
void clsLog::Clear() {
    setName("");
}

bool clsLog::HardwareLines(int16_t CardNo, int16_t LineNo) const {
    return InTable(CardNo, LineNo) && hardwareLines_[CardNo - 1][LineNo - 1];
}

void clsLog::setHardwareLines(int16_t CardNo, int16_t LineNo, bool value) {
    // A pair outside the table is ignored, and so is an unchanged value: the count below may move
    // only when a mark really flips.
    if (!InTable(CardNo, LineNo) || hardwareLines_[CardNo - 1][LineNo - 1] == value) {
        return;
    }
    hardwareLines_[CardNo - 1][LineNo - 1] = value;
    // setHWLinesChecked can set the count apart from the table, so taking a mark away could lead
    // below zero; it then stays at 0.
    const int32_t count = hwLinesChecked_ + (value ? 1 : -1);
    hwLinesChecked_ = static_cast<int16_t>(count < 0 ? 0 : count);
    if (events_ != nullptr) {
        events_->HardwareLoggingChange();
    }
}

void clsLog::setSilenceAlarm(bool value) {
    silenceAlarm_ = value;
    if (events_ != nullptr) {
        events_->SilenceAlarmChange();
    }
}

void clsLog::setSAHWLine(bool value) {
    saHWLine_ = value;
    if (events_ != nullptr) {
        events_->SilenceAlarmChange();
    }
}

void clsLog::setSDUse2Channel(bool value) {
    sdUse2Channel_ = value;
    if (events_ != nullptr) {
        events_->SilenceAlarmChange();
    }
}

void clsLog::setSDThreshold(int16_t value) {
    sdThreshold_ = Clamp16(value, 0, 100);
}

void clsLog::setSDPeriod(int16_t value) {
    sdPeriod_ = Clamp16(value, 0, 600);
}

void clsLog::setSAEmailType(int16_t value) {
    // Other values leave the current type in place instead of being clamped.
    if (value == 0 || value == 1) {
        saEmailType_ = value;
    }
}

int16_t clsLog::LogSegmentLength() const {
    // Whole seconds: 60 segments an hour give 60, and 7 give 514 (from 514.29). The setter's range
    // of 1 to 120 keeps the divisor above zero and the result between 30 and 3600.
    return CInt(3600.0 / numSegsPerHour_);
}

void clsLog::setNumLogSegmentsPerHour(int16_t value) {
    numSegsPerHour_ = Clamp16(value, 1, 120);
}

clsAudioFormat& clsLog::AudioSettings(int16_t index) const {
    return *audioSettings_[FormatIndex(index)];
}

std::shared_ptr<clsAudioFormat> clsLog::AudioSettingsObject(int16_t index) const {
    return audioSettings_[FormatIndex(index)];
}

// Reads the segment's hour from its file name and compares it with the position ArchivePosition
// gives for this log path and archiveHours_. The same hour selects format 1, a different one
// format 0.
std::vector<uint8_t> clsLog::SegmentWriteFormatOf(const std::string& segmentName) const {
    const clsLogInfo segment = BaseNameToLogInfo(RemoveExtension(segmentName));
    const clsLogInfo due =
        ArchivePosition(stream_->logPath(), segment, [this] { return archiveHours_; });
    const std::span<const uint8_t> block =
        AudioSettings(IsSameLogHour(due, segment) ? 1 : 0).Block();
    // A copy, so the result stays valid when the format object is later changed or replaced.
    return {block.begin(), block.end()};
}

// Null is ignored. Handing back the object already held changes no wiring but still raises
// AudioRateChanged, with the clamped slot as its index.
void clsLog::setAudioSettings(int16_t index, std::shared_ptr<clsAudioFormat> format) {
    const int16_t slot = FormatIndex(index);
    if (format == nullptr) {
        return;
    }
    if (format != audioSettings_[slot]) {
        // AudioSettingsObject shares these objects, so the old one may live on elsewhere;
        // detached, it no longer raises events through this log's relay.
        audioSettings_[slot]->SetEvents(nullptr);
        audioSettings_[slot] = std::move(format);
        AttachFormat(slot);
    }
    RaiseAudioRateChanged(slot);
}

void clsLog::setDeleteHours(int16_t value) {
    deleteHours_ = value < 0 ? 0 : value;
}

void clsLog::setArchiveHours(int16_t value) {
    archiveHours_ = value < 0 ? 0 : value;
}

const clsComment& clsLog::Comments(int16_t index) const {
    // The slot's comment is created on first use, so even a read through a const log can write to
    // comments_.
    auto& slot = comments_[Clamp16(index, 0, 3)];
    if (slot == nullptr) {
        slot = std::make_unique<clsComment>();
    }
    return *slot;
}

clsComment& clsLog::Comments(int16_t index) {
    return const_cast<clsComment&>(std::as_const(*this).Comments(index));
}

void clsLog::setHWLinesChecked(int16_t value) {
    hwLinesChecked_ = Clamp16(value, 0, 300);
}

// Unlike HardwareLines, which answers false outside the table, this clamps: card 0 reads the entry
// of card 1.
int16_t clsLog::HWLineSequence(int16_t CardNo, int16_t LineNo) const {
    return hwLineSequence_[Clamp16(CardNo, 1, kUnits) - 1][Clamp16(LineNo, 1, kFollowedLines) - 1];
}

void clsLog::setHWLineSequence(int16_t CardNo, int16_t LineNo, int16_t value) {
    hwLineSequence_[Clamp16(CardNo, 1, kUnits) - 1][Clamp16(LineNo, 1, kFollowedLines) - 1] = value;
}

void clsLog::setSAHWLinePeriod(int16_t value) {
    saHWLinePeriod_ = Clamp16(value, 1, 3600);
}

void clsLog::setStream(const clsStream& value) {
    // The log works on its own copy, so the caller's stream is not attached to it.
    setStreamObject(value.Copy());
}

void clsLog::setStreamObject(std::shared_ptr<clsStream> value) {
    if (value == nullptr || value == stream_) {
        return;
    }
    // Detached before it is let go, because another holder may keep the old stream alive and it
    // must not go on reporting here.
    stream_->SetEvents(nullptr);
    stream_ = std::move(value);
    AttachStream();
}

void clsLog::setLogLocked(bool value) {
    logLocked_ = value;
    if (events_ != nullptr) {
        events_->LockLog(value);
    }
}

// Goes through the setters, so SilenceAlarmChange is raised three times along the way.
void clsLog::SetSilenceDefaults() {
    SilenceDetect = true;
    setSDUse2Channel(false);
    setSDThreshold(5);
    setSDPeriod(20);
    setSilenceAlarm(false);
    setSAHWLine(false);
    setSAHWLinePeriod(120);
    SAEmail = false;
    SAEmailAddress.clear();
    setSAEmailType(0);
}

void clsLog::LoadDefaults() {
    stream_->LoadDefaults();
    // The number itself is kept. As this is the default name, a later setlogNum renames the log
    // again.
    setName("Logger Number " + std::to_string(logNum_));
    description.clear();
    setAltCommentLoc("");
    SchedulerLogFileName = "YYMMDD.LOG";
    setArchiveHours(96);
    setDeleteHours(1008);
    setNumLogSegmentsPerHour(60);
    AllowClientAccess = false;
    MinAllowedLog = 1008;
    MaxAllowedLog = 1008;
    // Both formats are rebuilt in place, so the objects and their relays stay, and whoever shares
    // them sees the new values.
    audioSettings_[0]->BuildFormat(44100, 2, 17);
    audioSettings_[1]->BuildFormat(11025, 1, 17);
    for (int16_t i = 0; i < 4; ++i) {
        clsComment& comment = Comments(i);
        comment.setdescription("");
        comment.setViewPassword("");
        comment.setEditPassword("");
    }
    SetSilenceDefaults();
    setDABEnabled(false);
    // Cleared directly, so no HardwareLoggingChange; the count of marked lines goes with them.
    hardwareLines_ = {};
    hwLinesChecked_ = 0;
}

}  // namespace corvane
