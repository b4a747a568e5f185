// The hour's action file (archive and delete dates of a recorded hour), the overrides read when
// those dates are computed, and the other per-hour files a record event names.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/clsLogInfo.h"

namespace corvane {

// <log folder>/DATA/<hour base name>.INF
std::string ActionFilePath(const std::string& logPath, const std::string& hourBaseName);
// <log folder>/DATA/<hour base name>.smk
std::string HourMarksFilePath(const std::string& logPath, const std::string& hourBaseName);
// <log folder>/WEEKLY.INF
std::string WeeklyOverridePath(const std::string& logPath);

// The key of an hour in the weekly override file: the weekday digit (1 Monday .. 7 Sunday) of the
// hour's day, then the hour in two digits ("310" is Wednesday 10:00-11:00).
std::string WeeklyOverrideKey(const clsLogInfo& hour);

// The log's own keep period in hours, asked only when no override applies.
using KeepHoursQuestion = std::function<int32_t()>;
// Told the server-log line of an override value passed over because it does not fit.
using PassedOverReport = std::function<void(const std::string& line)>;

// The first segment of the hour at which the audio and data of `segment` are due to be deleted:
// the hour file's [StorageOverride] DeleteAudioAt, else the weekly [OverrideDeleteAudioHours]
// value of the segment's weekday and hour (at least two characters), else the log's delete hours;
// an hour count N is due N + 1 hours after the start of the recording hour. An override whose
// number does not fit, or whose due hour has no base name (a day past five digits), counts as
// absent and is told to `passedOver`.
clsLogInfo DeletePosition(const std::string& logPath, const clsLogInfo& segment,
                          const KeepHoursQuestion& logDeleteHours,
                          const PassedOverReport& passedOver = {});

// The same for archiving: [StorageOverride] ArchiveAudioAt, else a non-zero weekly
// [OverrideArchiveAudioHours] value, else the log's archive hours. A weekly -1 gives the
// recording hour itself: the audio is recorded in the archive format.
clsLogInfo ArchivePosition(const std::string& logPath, const clsLogInfo& segment,
                           const KeepHoursQuestion& logArchiveHours,
                           const PassedOverReport& passedOver = {});

struct ActionDates {
    std::string archiveAudioAt;  // a base name, or "-1" when no archiving is due
    std::string deleteAudioAt;   // a base name; also written as DeleteDataAt
    int16_t numSegs = 0;         // segments per hour at the close
};

// Writes [General] Version, [Actiondates] ArchiveAudioAt, DeleteAudioAt, DeleteDataAt and
// [Segments] numSegs into the action file, key by key, keeping whatever else it holds. A missing
// DATA folder is created first. False when the file could not be written.
bool WriteActionFile(const std::string& path, const ActionDates& dates);

}  // namespace corvane
