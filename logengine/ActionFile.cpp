// The hour's action file and the storage and weekly overrides of its dates.
#include "logengine/ActionFile.h"

#include <optional>

#include "common/Corvane_API.h"
#include "common/FileHelpers.h"
#include "logengine/PassedOverValues.h"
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

// The due hour of a weekly value of N hours: N + 1 hours after the start of the recording hour;
// nothing when N + 1 does not fit 32 bits or the due hour has no base name. Values below -1
// hours would move a due date before the recording itself (a delete due at once): the caller
// takes them as absent.
std::optional<clsLogInfo> WeeklyDue(const clsLogInfo& hour, double hours) {
    const std::optional<int32_t> after = FittingInt32(hours + 1.0);
    if (!after) {
        return std::nullopt;
    }
    const clsLogInfo due = AddHoursToLogInfo(hour, *after);
    if (!FitsBaseName(due)) {
        return std::nullopt;
    }
    return due;
}

void TellPassedOver(const PassedOverReport& passedOver, const std::string& file,
                    const std::string& section, const std::string& key) {
    if (passedOver) {
        passedOver(PassedOverValueLine(file, "[" + section + "] " + key));
    }
}

clsLogInfo DuePosition(const std::string& logPath, const clsLogInfo& segment,
                       const std::string& storageKey, const std::string& weeklySection,
                       bool archive, const KeepHoursQuestion& logHours,
                       const PassedOverReport& passedOver) {
    const clsLogInfo hour = FirstSegmentOf(segment);
    const std::string hourFile = ActionFilePath(logPath, LogInfoToBaseName(hour, false));
    const std::string storage = ReadOverride("StorageOverride", storageKey, hourFile);
    if (storage.size() >= 2) {
        if (const std::optional<clsLogInfo> due = FittingBaseNameToLogInfo(storage)) {
            return *due;
        }
        TellPassedOver(passedOver, hourFile, "StorageOverride", storageKey);
    }
    const std::string weeklyFile = WeeklyOverridePath(logPath);
    const std::string weeklyKey = WeeklyOverrideKey(hour);
    const std::string weekly = ReadOverride(weeklySection, weeklyKey, weeklyFile);
    const double hours = Val(weekly);
    // A delete value needs two characters (05, not 5); an archive value needs a non-zero number.
    const bool present = archive ? hours != 0.0 : weekly.size() >= 2;
    if (present && hours >= -1.0) {
        if (const std::optional<clsLogInfo> due = WeeklyDue(hour, hours)) {
            return *due;
        }
        TellPassedOver(passedOver, weeklyFile, weeklySection, weeklyKey);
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
                          const KeepHoursQuestion& logDeleteHours,
                          const PassedOverReport& passedOver) {
    return DuePosition(logPath, segment, "DeleteAudioAt", "OverrideDeleteAudioHours", false,
                       logDeleteHours, passedOver);
}

clsLogInfo ArchivePosition(const std::string& logPath, const clsLogInfo& segment,
                           const KeepHoursQuestion& logArchiveHours,
                           const PassedOverReport& passedOver) {
    return DuePosition(logPath, segment, "ArchiveAudioAt", "OverrideArchiveAudioHours", true,
                       logArchiveHours, passedOver);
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
