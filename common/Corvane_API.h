// Segment base names and their parsers, the names of a log's hour files, hour arithmetic on
// segment positions, the server log and the folder tree of a log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/clsLogInfo.h"

namespace corvane {

// Day serial as "00000", hour as "00", then the segment part: two letters (AA = 1, AZ = 26,
// BA = 27 ... EP = 120) or, with `oneLetter`, only the second; segment -1 gives no segment part;
// 0 and below -1 give "??", the wildcard of every two-letter segment of the hour.
std::string LogFileBaseName(int32_t daySerial, int16_t hour, int16_t segment, bool oneLetter);
std::string LogInfoToBaseName(const clsLogInfo& info, bool oneLetter);
// The two-letter base name of segment 1 of the same hour.
std::string HourBaseNameOf(const clsLogInfo& info);

// The number at characters 1-5 and 6-7 (0 when there is none).
int32_t GetDayFromBaseName(const std::string& baseName);
int32_t GetHourFromBaseName(const std::string& baseName);
// (character 8 - 65) x 26 + (character 9 - 64) when the name is longer than 8 characters, else 0.
int16_t GetSegmentFromBaseName(const std::string& baseName);
clsLogInfo BaseNameToLogInfo(const std::string& baseName);

// The last day a base name holds in its five characters of day.
inline constexpr int32_t kLastBaseNameDay = 99999;
// True when the position's base name reads back as the same day and hour: a day of at most five
// digits and an hour of 0 to 23.
bool FitsBaseName(const clsLogInfo& position);
// BaseNameToLogInfo of a name read from a file: nothing when its day or hour does not fit its
// number or the position does not fit a base name (a due date that no reader would take as it is).
std::optional<clsLogInfo> FittingBaseNameToLogInfo(const std::string& baseName);

// True when both days and hours are equal; the segments do not count.
bool IsSameLogHour(const clsLogInfo& a, const clsLogInfo& b);
// A copy that many hours later (earlier for a negative count), days carried; same segment.
clsLogInfo AddHoursToLogInfo(const clsLogInfo& info, int32_t hours);

// Seven digits (a day serial and an hour of 00 to 23) followed by two letters: the base name of a
// segment, as an hour's entry in the lists is.
bool IsSegmentBaseName(std::string_view name);

// The entry of an event file: its name up to the first dot, when the file is named
// "<segment base name>.INF" (any letter case); "" for any other name.
std::string EventFileEntry(std::string_view fileName);

// The first seven characters of the entry followed by "??": every segment file of its hour.
std::string HourPattern(const std::string& entry);

// True for a name that the hour pattern may remove: the seven characters of the hour, at most
// two letters, then the end of the name or a dot and an extension.
bool IsHourFileName(std::string_view name, std::string_view hourPrefix);

// True for a day folder's name: five digits.
bool IsDayFolderName(std::string_view name);

// Appends "<short date> hh:mm:ss <text>" and CR LF to the server log of the current hour
// (<logFolder>/DATA/<day><hour>AA.LOG), with
// date, hour and time from one clock reading. Nothing happens when <logFolder>/DATA does not
// exist; a failure to open or write raises its runtime error. Control characters of the text
// become blanks, so that one call is one line.
void AddToServerLog(const std::string& logFolder, const std::string& text);

// Creates what is missing of the log's folder tree (the folder, AUDIO, AUDIO/<today>, DATA,
// DATA/DAB) and the alternate comments folder when one is given; a failure is shown in a box and
// gives false.
bool sysSetupDirectories(const std::string& logFolder, const std::string& altCommentFolder);

}  // namespace corvane
