// The files of one recorded hour as the log processor sees them: due dates and event files, and
// the duration of a WAV file. The names of an hour's files are those of common/Corvane_API.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Corvane_API.h"  // the names of an hour's files
#include "common/TimeRecord.h"
#include "platform/waveformat.h"

namespace corvane {

// A due text (a base name) as a time record: day from characters 1-5, hour 6-7 times 3600;
// nothing when a number does not fit or names no hour of a base name (FittingBaseNameToLogInfo).
std::optional<TimeRecord> DueTextToTimeRecord(const std::string& text);

// Due: the day is above 0 and `now` is at or after the date.
bool IsDue(TimeRecord due, TimeRecord now);

struct EventFileDates {
    TimeRecord deleteAudioAt;
    TimeRecord archiveAudioAt;
    TimeRecord deleteDataAt;
    int32_t numSegs = 0;
    // The [Actiondates] keys whose date does not fit: read as never due.
    std::vector<std::string> passedOver;
};

// The due dates and segment count of an hour's event file; a file that cannot be read counts as
// one without keys (never due, `defaultSegs` segments).
EventFileDates ReadEventFile(const std::string& path, int32_t defaultSegs);

// Writes "-1" to the [Actiondates] keys `keys` of an existing event file; false when the file is
// missing (it is never created here) or cannot be written.
bool MarkEventFileDone(const std::string& path, std::initializer_list<std::string_view> keys);

// Reads a WAV file's format header and data size: 0 on success (size 0 when there is no data
// chunk); -1 when the file is missing or empty, cannot be opened or holds no readable format; else
// the multimedia code of the failed descent into the RIFF or "fmt " chunk.
int32_t ReadWaveFileInfo(const std::string& path, platform::WaveFormatEx& format,
                         int32_t& dataSize);

// The duration in seconds (data size / average bytes per second); false when the file cannot be
// read or its format gives no bytes per second.
bool ReadWaveDuration(const std::string& path, float& seconds);
// The duration of the audio the file holds: the bytes of its data chunk that are there (fewer than
// its size when the file was cut short) over the average bytes per second.
bool ReadHeldWaveDuration(const std::string& path, float& seconds);
// ReadWaveDuration as a number: 0 when it cannot be read.
float GetWaveDuration(const std::string& path);

}  // namespace corvane
