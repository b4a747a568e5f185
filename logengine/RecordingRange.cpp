// The recording range scan over a log's day folders, and the log's update of [AvailableLogs].
#include "logengine/RecordingRange.h"

#include <cerrno>
#include <vector>

#include "common/BrowseForFolder.h"
#include "common/Corvane_API.h"
#include "common/TextHelpers.h"
#include "common/TraceLog.h"
#include "logengine/clsLog.h"
#include "platform/clock.h"
#include "platform/filetree.h"
#include "platform/folders.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/vberr.h"
#include "platform/vbval.h"

namespace corvane {

namespace {

// Start value for the search for the smallest day; if it is still there at the end, no first log
// was found.
constexpr int32_t kNoFirstDay = 99999;

// Compares day, then hour, then segment: {45000, 9, 2} comes before {45000, 10, 1} because the
// hour decides before the segment is looked at. Equal entries are not earlier, so the one found
// first stays.
bool Earlier(const clsLogInfo& a, const clsLogInfo& b) {
    if (a.DaySerial != b.DaySerial) {
        return a.DaySerial < b.DaySerial;
    }
    if (a.HourNumber != b.HourNumber) {
        return a.HourNumber < b.HourNumber;
    }
    return a.SegmentNo < b.SegmentNo;
}

// The names of the files (not folders or links) of a folder; none when it cannot be listed.
std::vector<std::string> FileNames(const std::string& folder) {
    std::vector<platform::FolderEntry> entries;
    std::vector<std::string> names;
    if (platform::ListMatching(folder, "*", entries) != 0) {
        return names;
    }
    for (const platform::FolderEntry& e : entries) {
        if (e.kind == platform::EntryKind::File) {
            names.push_back(e.name);
        }
    }
    return names;
}

// The earliest and the latest day folder of AUDIO: only folders whose name starts with five
// digits count, so that a stray file or folder of another name cannot hide the recordings.
void DayFolders(const std::string& audio, std::string& first, std::string& last) {
    std::vector<platform::FolderEntry> entries;
    const int err = platform::ListMatching(audio, "*", entries);
    // A missing AUDIO, or a path that is no folder, leaves the caller's start values in place.
    // Other errors are raised, since they would otherwise look like an empty log.
    if (err != 0 && err != ENOENT && err != ENOTDIR) {
        RaiseErrno(err, "clsLog.UpdateFirstAndLastLogs", audio, true);
    }
    for (const platform::FolderEntry& e : entries) {
        // A longer name counts by its first five characters: "45000x" is day 45000, and its whole
        // name is kept for listing the folder later.
        if (e.kind != platform::EntryKind::Folder || e.name.size() < 5 ||
            !AllDigits(std::string_view(e.name).substr(0, 5))) {
            continue;
        }
        const double day = Val(e.name.substr(0, 5));
        // Both tests run for each folder, because a log of one day has the same folder as first
        // and last.
        if (day > Val(last.substr(0, 5))) {
            last = e.name;
        }
        if (day < Val(first.substr(0, 5))) {
            first = e.name;
        }
    }
}

}  // namespace

RecordingRange ScanRecordingRange(const std::string& logPath, int32_t today) {
    const std::string audio = platform::JoinPath(logPath, "AUDIO");
    TraceLog("Find the first and last folders", 5);
    std::string first = std::to_string(kNoFirstDay);
    std::string last = "0";
    DayFolders(audio, first, last);
    TraceLog("FirstFolder = " + first, 5);
    TraceLog("LastFolder = " + last, 5);
    // With `today` 45000, a latest folder "45001" is replaced by the name "45000". If no such
    // folder exists, the listing below gives no files and the last log stays "".
    if (Val(last.substr(0, 5)) > today) {
        TraceLog("Adjusting last folder because it is greater than the current day", 5);
        last = std::to_string(today);
    }

    TraceLog("Search for the first log", 5);
    TraceLog("Stream.logPath=" + logPath, 5);
    TraceLog("firstFolder=" + first, 5);
    clsLogInfo earliest{kNoFirstDay, 99, 99};
    for (const std::string& t : FileNames(platform::JoinPath(audio, first))) {
        // Thirteen characters are a nine-character base name (five day digits, two hour digits,
        // two letters) and a four-character extension. The digit tests come before the parser,
        // which can raise an error on digits that overflow.
        if (t.size() != 13 || !AllDigits(std::string_view(t).substr(0, 5)) ||
            !AllDigits(std::string_view(t).substr(5, 2))) {
            continue;
        }
        TraceLog("t=" + t, 5);
        const clsLogInfo now = BaseNameToLogInfo(t);
        TraceLog("Day=" + std::to_string(now.DaySerial) +
                     "; HourNumber=" + std::to_string(now.HourNumber) +
                     "; SegmentNo=" + std::to_string(now.SegmentNo),
                 5);
        if (Earlier(now, earliest)) {
            TraceLog("Copy NowLog to FirstLog", 5);
            earliest = now.Copy();
        }
        TraceLog("Get next t", 5);
    }

    TraceLog("Search for the last log", 5);
    clsLogInfo latest{-1, -1, -1};
    for (const std::string& t : FileNames(platform::JoinPath(audio, last))) {
        try {
            const clsLogInfo now = BaseNameToLogInfo(t);
            if (Earlier(latest, now)) {
                latest = now.Copy();
            }
        } catch (const VBError&) {
            // A name whose leading digits overflow is no segment file.
        }
    }

    RecordingRange range;
    if (earliest.DaySerial >= kNoFirstDay) {
        TraceLog("FirstLog is 0.  Set string to \"\"", 5);
    } else {
        range.firstLog = LogInfoToBaseName(earliest, false);
        TraceLog("strFirstLog = " + range.firstLog, 5);
    }
    // Day 0 counts as no log too, not just the -1 left when no file was taken.
    if (latest.DaySerial <= 0) {
        TraceLog("LastLog is 0.  Set string to \"\"", 5);
    } else {
        range.lastLog = LogInfoToBaseName(latest, false);
        TraceLog("strLastLog = " + range.lastLog, 5);
    }
    return range;
}

void clsLog::UpdateFirstAndLastLogs() {
    TraceLogEx("Start CLog::UpdateFirstAndLastLogs", 5, trace::Indent);
    const platform::ClockReading now = platform::Now();
    // During the day's first segment the stored range is left as it is: with a length of 900, a
    // reading of 900 still returns and 901 goes on.
    if (now.seconds <= LogSegmentLength()) {
        TraceLogEx("Exit CLog::UpdateFirstAndLastLogs (First segment of the day)", 5,
                   trace::Outdent);
        return;
    }
    const std::string folder = stream_->logPath();
    if (folder.empty()) {
        TraceLogEx("Exit CLog::UpdateFirstAndLastLogs (no log folder)", 5, trace::Outdent);
        return;
    }
    HourglassScope busy;
    RecordingRange range;
    try {
        range = ScanRecordingRange(folder, now.day);
    } catch (...) {
        // The outdent has to match the indent made at the start, so it comes before the rethrow.
        // Nothing has been written yet, and the settings file keeps its old range.
        TraceLogEx("Exit CLog::UpdateFirstAndLastLogs (AUDIO cannot be listed)", 5, trace::Outdent);
        throw;
    }
    const std::string ini = platform::JoinPath(folder, kLogSettingsFileName);
    // Both names are written even when empty, so that recordings since deleted do not stay listed.
    platform::WritePrivateProfileString("AvailableLogs", "FirstLog", range.firstLog, ini);
    platform::WritePrivateProfileString("AvailableLogs", "LastLog", range.lastLog, ini);
    TraceLogEx("End CLog::UpdateFirstAndLastLogs", 5, trace::Outdent);
}

}  // namespace corvane
