// Segment base names, hour arithmetic, the server log and the log folder tree.
#include "common/Corvane_API.h"

#include <sys/stat.h>

#include <cerrno>

#include "common/FileHelpers.h"
#include "common/TextHelpers.h"
#include "common/TraceLog.h"
#include "platform/appinfo.h"
#include "platform/clock.h"
#include "platform/datefmt.h"
#include "platform/filetree.h"
#include "platform/folders.h"
#include "platform/linetext.h"
#include "platform/msgbox.h"
#include "platform/rounding.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"
#include "platform/vbval.h"

namespace corvane {

namespace {

// The runtime's Chr: codes above 255 are an invalid argument.
char Letter(int32_t code) {
    if (code < 0 || code > 255) {
        RaiseError(vberr::InvalidProcedureCall, "Corvane_API.LogFileBaseName");
    }
    return static_cast<char>(code);
}

int32_t FloorDiv(int32_t a, int32_t b) {
    const int32_t q = a / b;
    // C++ division cuts towards zero, so -3 / 24 is 0 with a remainder and is corrected to -1. The
    // test looks at the sign of a alone and so expects a positive b.
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

std::string TwoDigits(int32_t value) {
    return ZeroPad(value, 2);
}

// The numbers at characters 1-5 and 6-7 of a base name.
double DayNumber(const std::string& baseName) {
    return Val(baseName.substr(0, 5));
}
double HourNumber(const std::string& baseName) {
    // A name too short to hold an hour counts as hour 0; without the test, substr would throw on
    // names under five characters.
    return baseName.size() > 5 ? Val(baseName.substr(5, 2)) : 0.0;
}

[[noreturn]] void RaiseServerLogError(int err) {
    const int32_t number = ErrnoToVbError(err);
    throw VBError(number, platform::App().title + ".Corvane_API.AddToServerLog",
                  StandardErrorText(number));
}

// One level of the tree: 0 when it exists afterwards, else the runtime error number.
int32_t MakeOneFolder(const std::string& path) {
    if (PathExists(path)) {
        return 0;
    }
    // mkdir makes a single level, so the parent must exist already; sysSetupDirectories depends on
    // this for its order of calls.
    return ::mkdir(path.c_str(), 0777) == 0 ? 0 : ErrnoToVbError(errno, true);
}

// The failure exit of sysSetupDirectories: it shows the message, closes the trace indent opened at
// the start and returns false, so that the caller can return its result directly.
bool FailSetup(const std::string& message, const std::string& exitTrace) {
    MsgBox(message, mb::Critical);
    TraceLogEx("Exit sysSetupDirectories (" + exitTrace + ")", 5, trace::Outdent);
    return false;
}

}  // namespace

// Builds the five-digit day, the two-digit hour and a segment suffix counted in base 26 from "AA".
// Day 45292, hour 7, segment 28 has n = 27, and both 27 / 26 and 27 % 26 are 1, which gives
// "4529207BB".
std::string LogFileBaseName(int32_t daySerial, int16_t hour, int16_t segment, bool oneLetter) {
    const std::string prefix = ZeroPad(daySerial, 5) + TwoDigits(hour);
    if (segment > 0) {
        const int32_t n = segment - 1;
        const char second = Letter(65 + n % 26);
        // With one letter the suffix repeats after 26 segments: segment 27 gives "A" again.
        if (oneLetter) {
            return prefix + second;
        }
        // The first letter runs past "Z" from segment 677, where 65 + 26 is the code of "[".
        // Letter raises once the code exceeds 255, which begins at segment 4967.
        return prefix + Letter(65 + n / 26) + second;
    }
    // Segment -1 asks for the bare day and hour; 0 and other negative numbers get the wildcard
    // suffix below, which stands for any segment of the hour.
    if (segment == -1) {
        return prefix;
    }
    return prefix + "??";
}

std::string LogInfoToBaseName(const clsLogInfo& info, bool oneLetter) {
    return LogFileBaseName(info.DaySerial, info.HourNumber, info.SegmentNo, oneLetter);
}

// Names the hour by its first segment, so the result ends in "AA". The change is made on a copy
// and the caller's position keeps its segment.
std::string HourBaseNameOf(const clsLogInfo& info) {
    clsLogInfo hour = info.Copy();
    hour.SegmentNo = 1;
    return LogInfoToBaseName(hour, false);
}

int32_t GetDayFromBaseName(const std::string& baseName) {
    return CLng(DayNumber(baseName));
}

int32_t GetHourFromBaseName(const std::string& baseName) {
    return CLng(HourNumber(baseName));
}

int16_t GetSegmentFromBaseName(const std::string& baseName) {
    if (baseName.size() <= 8) {
        return 0;
    }
    const int32_t first = static_cast<unsigned char>(baseName[7]);
    const int32_t second = static_cast<unsigned char>(baseName[8]);
    return static_cast<int16_t>((first - 65) * 26 + (second - 64));
}

clsLogInfo BaseNameToLogInfo(const std::string& baseName) {
    clsLogInfo info;
    info.DaySerial = GetDayFromBaseName(baseName);
    info.HourNumber = CInt(GetHourFromBaseName(baseName));
    info.SegmentNo = GetSegmentFromBaseName(baseName);
    return info;
}

// The readers take the day from the first five characters and the hour from the next two, so a
// wider number would shift the fields after it. The segment and a lower limit for the day are not
// tested.
bool FitsBaseName(const clsLogInfo& position) {
    return position.DaySerial <= kLastBaseNameDay && position.HourNumber >= 0 &&
           position.HourNumber <= 23;
}

// The variant for names that may hold anything: numbers that do not fit their fields, or a
// position FitsBaseName refuses, give no value. The segment is taken over unchecked.
std::optional<clsLogInfo> FittingBaseNameToLogInfo(const std::string& baseName) {
    const std::optional<int32_t> day = FittingInt32(DayNumber(baseName));
    const std::optional<int16_t> hour = FittingInt16(HourNumber(baseName));
    if (!day || !hour) {
        return std::nullopt;
    }
    clsLogInfo info;
    info.DaySerial = *day;
    info.HourNumber = *hour;
    info.SegmentNo = GetSegmentFromBaseName(baseName);
    if (!FitsBaseName(info)) {
        return std::nullopt;
    }
    return info;
}

bool IsSameLogHour(const clsLogInfo& a, const clsLogInfo& b) {
    return a.DaySerial == b.DaySerial && a.HourNumber == b.HourNumber;
}

clsLogInfo AddHoursToLogInfo(const clsLogInfo& info, int32_t hours) {
    clsLogInfo later = info.Copy();
    // Floor division keeps the hour in 0..23 for negative counts too.
    const int32_t days = FloorDiv(hours, 24);
    later.DaySerial += days;
    // Three hours before hour 1: days is -1, the rest is -3 + 24 = 21, and the result is hour 22
    // of the day before.
    int32_t hour = later.HourNumber + (hours - days * 24);
    // One carry is enough: with a starting hour in 0..23 the sum is at most 23 + 23 = 46. Hour 23
    // plus 5 gives 28, which is hour 4 of the next day.
    if (hour > 23) {
        hour -= 24;
        later.DaySerial += 1;
    }
    later.HourNumber = static_cast<int16_t>(hour);
    return later;
}

void AddToServerLog(const std::string& logFolder, const std::string& text) {
    const std::string folder = platform::JoinPath(logFolder, "DATA");
    struct stat st {};
    // Logging needs an existing DATA folder and does not create it; until sysSetupDirectories has
    // made one, lines are dropped silently.
    if (logFolder.empty() || ::stat(folder.c_str(), &st) != 0) {
        return;
    }
    // A single clock reading serves both the file name and the time in the line, so a line written
    // at the turn of an hour cannot land in the other hour's file.
    const platform::ClockReading now = platform::Now();
    const std::string file = platform::JoinPath(
        folder, LogFileBaseName(now.day, static_cast<int16_t>(now.Hour()), 1, false) + ".LOG");
    // Seconds since midnight: 07:30:15 gives 27015.
    const int32_t seconds = now.Hour() * 3600 + now.Minute() * 60 + now.Second();
    const std::string line = platform::FormatDateTime(now.day, seconds, "ddddd hh:nn:ss ") +
                             ReplaceControlChars(text) + "\r\n";
    // One write per line and the file closed again, so both programs can append in turn.
    if (int err = platform::AppendToFile(file, line)) {
        // Unlike a missing folder, a failed append reaches the caller as an exception.
        RaiseServerLogError(err);
    }
}

// Creates the tree from the top down, because each MakeOneFolder call needs its parent. The first
// failure stops the work and leaves the folders made so far; a later call finds them and goes on
// from there.
bool sysSetupDirectories(const std::string& logFolder, const std::string& altCommentFolder) {
    TraceLogEx("Start sysSetupDirectories", 5, trace::Indent);
    TraceLog("Path=" + logFolder + ", AltCommentPath=" + altCommentFolder, 5);

    TraceLog("Check Path", 5);
    int32_t number = 0;
    // Never a relative folder, taken from wherever the program runs, nor the root.
    if (!IsLogFolderPath(logFolder)) {
        number = vberr::PathNotFound;
    }
    // A refused path has its number set already and fails here before anything is created.
    // Otherwise CreateFullPath supplies the number shown in the message.
    if (number != 0 || (!PathExists(logFolder) && !CreateFullPath(logFolder, true, number))) {
        return FailSetup("Could not create the LOG folder in : " + logFolder +
                             "\r\n Error:" + std::to_string(number),
                         "Path Fail");
    }

    const std::string audio = platform::JoinPath(logFolder, "AUDIO");
    TraceLog("Check Audio Sub-folder", 5);
    if ((number = MakeOneFolder(audio)) != 0) {
        return FailSetup(
            "Could not create AUDIO folder in : " + audio + " Error:" + std::to_string(number),
            "Path\\Audio fail");
    }

    // Named by the day serial padded to five digits, the form IsDayFolderName accepts. Folders for
    // later days are not made here.
    const std::string today = platform::JoinPath(audio, ZeroPad(platform::Now().day, 5));
    TraceLog("Check Current Date Folder", 5);
    if ((number = MakeOneFolder(today)) != 0) {
        return FailSetup("Could not create audio foder for TODAY in : " + today +
                             "Error:" + std::to_string(number),
                         "Path\\Audio\\Current Date fail");
    }

    const std::string data = platform::JoinPath(logFolder, "DATA");
    TraceLog("Check Data Sub-folder", 5);
    if ((number = MakeOneFolder(data)) != 0) {
        return FailSetup(
            "Could not create DATA folder in : " + data + " Error:" + std::to_string(number),
            "Path\\Data fail");
    }

    const std::string dab = platform::JoinPath(data, "DAB");
    TraceLog("Check Data\\Dab Sub-folder", 5);
    if ((number = MakeOneFolder(dab)) != 0) {
        return FailSetup(
            "Could not create DAB folder in : " + dab + " Error:" + std::to_string(number),
            "Path\\Data\\Dab fail");
    }

    TraceLog("Check AltcommentPath", 5);
    // The alternate folder is optional: an empty path skips the step and setup still succeeds.
    if (!altCommentFolder.empty() && !PathExists(altCommentFolder) &&
        !CreateFullPath(altCommentFolder, true, number)) {
        return FailSetup("Could not create Alternate Comments folder in: " + altCommentFolder +
                             " Error:" + std::to_string(number),
                         "AltCommentPath fail");
    }

    TraceLogEx("End sysSetupDirectories", 5, trace::Outdent);
    return true;
}

// ---- Names of a log's hour files

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Five day digits and two hour digits make 7 characters; the two segment letters bring a full name
// to 9.
constexpr size_t kHourPrefixLength = 7;
constexpr size_t kBaseNameLength = 9;

}  // namespace

bool IsSegmentBaseName(std::string_view name) {
    if (name.size() != kBaseNameLength || !AllDigits(name.substr(0, kHourPrefixLength))) {
        return false;
    }
    const int hour = (name[5] - '0') * 10 + (name[6] - '0');
    return hour <= 23 && IsLetter(name[7]) && IsLetter(name[8]);
}

// Returns the name without its extension: "4529207AA.inf" gives "4529207AA". The split is at the
// first dot, so "4529207AA.x.INF" has the extension ".x.INF" and gives an empty text.
std::string EventFileEntry(std::string_view fileName) {
    const size_t dot = fileName.find('.');
    if (dot == std::string_view::npos || !EqualsNoCase(fileName.substr(dot), ".INF")) {
        return {};
    }
    const std::string_view entry = fileName.substr(0, dot);
    return IsSegmentBaseName(entry) ? std::string(entry) : std::string();
}

std::string HourPattern(const std::string& entry) {
    return entry.substr(0, kHourPrefixLength) + "??";
}

bool IsHourFileName(std::string_view name, std::string_view hourPrefix) {
    if (hourPrefix.size() != kHourPrefixLength || !AllDigits(hourPrefix) ||
        name.substr(0, kHourPrefixLength) != hourPrefix) {
        return false;
    }
    size_t at = kHourPrefixLength;
    // Steps over at most two segment letters, so the bare hour, "4529207A" and "4529207AA" all
    // pass; in "4529207ABC" it stops at the C, which is no dot, and the name is refused.
    while (at < name.size() && at < kBaseNameLength && IsLetter(name[at])) {
        ++at;
    }
    if (at == name.size()) {
        return true;
    }
    // A dot must be followed by at least one character.
    if (name[at] != '.' || at + 1 == name.size()) {
        return false;
    }
    // Extensions of the system's files are plain: no wildcard, separator or control character.
    for (char c : name.substr(at + 1)) {
        // Further dots are allowed, so "4529207AA.LOG.1" passes.
        if (!IsLetter(c) && !IsDigit(c) && c != '.' && c != '_' && c != '-') {
            return false;
        }
    }
    return true;
}

// Tests the form alone; "99999" passes whether or not such a day is in use.
bool IsDayFolderName(std::string_view name) {
    return name.size() == 5 && AllDigits(name);
}

}  // namespace corvane
