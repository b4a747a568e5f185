// The hour's action file and the storage and weekly overrides of its dates.
#include "logengine/ActionFile.h"

#include "common/Corvane_API.h"
#include "common/FileHelpers.h"
#include "platform/appinfo.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/rounding.h"
#include "platform/vbstr.h"
#include "platform/vbval.h"

namespace corvane {

namespace {

// Values of the override files are read into a buffer of this many characters.
constexpr size_t kOverrideBuffer = 255;

std::string DataFile(const std::string& logPath, const std::string& name) {
    return platform::JoinPath(platform::JoinPath(logPath, "DATA"), name);
}

clsLogInfo FirstSegmentOf(const clsLogInfo& position) {
    clsLogInfo hour = position.Copy();
    hour.SegmentNo = 1;
    return hour;
}

std::string ReadOverride(const std::string& section, const std::string& key,
                         const std::string& file) {
    return platform::GetPrivateProfileString(section, key, "", file, kOverrideBuffer);
}

// Hours after the start of the recording hour for a weekly value, or -1 when the value does not
// apply. Values below -1 hours would move a due date before the recording itself (a delete due
// at once), so they count as absent and the log's own hours apply.
int32_t WeeklyHours(const std::string& value) {
    const double hours = Val(value);
    if (hours < -1.0) {
        return -1;
    }
    return CLng(hours + 1.0);
}

clsLogInfo DuePosition(const std::string& logPath, const clsLogInfo& segment,
                       const std::string& storageKey, const std::string& weeklySection,
                       bool archive, const KeepHoursQuestion& logHours) {
    const clsLogInfo hour = FirstSegmentOf(segment);
    const std::string storage = ReadOverride(
        "StorageOverride", storageKey, ActionFilePath(logPath, LogInfoToBaseName(hour, false)));
    if (storage.size() >= 2) {
        return BaseNameToLogInfo(storage);
    }
    const std::string weekly =
        ReadOverride(weeklySection, WeeklyOverrideKey(hour), WeeklyOverridePath(logPath));
    // A delete value needs two characters (05, not 5); an archive value needs a non-zero number.
    const bool present = archive ? Val(weekly) != 0.0 : weekly.size() >= 2;
    if (present) {
        const int32_t hours = WeeklyHours(weekly);
        if (hours >= 0) {
            return AddHoursToLogInfo(hour, hours);
        }
    }
    const int32_t own = logHours ? logHours() : 0;
    return AddHoursToLogInfo(hour, own + 1);
}

}  // namespace

std::string ActionFilePath(const std::string& logPath, const std::string& hourBaseName) {
    return DataFile(logPath, hourBaseName + ".INF");
}

std::string HourMarksFilePath(const std::string& logPath, const std::string& hourBaseName) {
    return DataFile(logPath, hourBaseName + ".smk");
}

std::string WeeklyOverridePath(const std::string& logPath) {
    return platform::JoinPath(logPath, "WEEKLY.INF");
}

std::string WeeklyOverrideKey(const clsLogInfo& hour) {
    // The clock counts 1 = Sunday .. 7 = Saturday; weeks here start on Monday.
    const int32_t sundayFirst = platform::WeekdayOfDaySerial(hour.DaySerial);
    const int32_t mondayFirst = (sundayFirst + 5) % 7 + 1;
    return Str(mondayFirst) + ZeroPad(hour.HourNumber, 2);
}

clsLogInfo DeletePosition(const std::string& logPath, const clsLogInfo& segment,
                          const KeepHoursQuestion& logDeleteHours) {
    return DuePosition(logPath, segment, "DeleteAudioAt", "OverrideDeleteAudioHours", false,
                       logDeleteHours);
}

clsLogInfo ArchivePosition(const std::string& logPath, const clsLogInfo& segment,
                           const KeepHoursQuestion& logArchiveHours) {
    return DuePosition(logPath, segment, "ArchiveAudioAt", "OverrideArchiveAudioHours", true,
                       logArchiveHours);
}

bool WriteActionFile(const std::string& path, const ActionDates& dates) {
    // Without its DATA folder an hour would have no expiry dates and never be cleaned up.
    const std::string folder = GetFolderFromPath(path);
    if (!folder.empty() && !PathExists(folder) && !CreateFullPath(folder, true)) {
        return false;
    }
    const platform::AppInfo& app = platform::App();
    bool ok = platform::WritePrivateProfileString("General", "Version",
                                                  Str(app.major) + "." + Str(app.minor), path);
    ok = platform::WritePrivateProfileString("Actiondates", "ArchiveAudioAt", dates.archiveAudioAt,
                                             path) &&
         ok;
    ok = platform::WritePrivateProfileString("Actiondates", "DeleteAudioAt", dates.deleteAudioAt,
                                             path) &&
         ok;
    ok = platform::WritePrivateProfileString("Actiondates", "DeleteDataAt", dates.deleteAudioAt,
                                             path) &&
         ok;
    ok = platform::WritePrivateProfileString("Segments", "numSegs", Str(dates.numSegs), path) && ok;
    return ok;
}

}  // namespace corvane
