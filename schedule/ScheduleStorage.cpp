// Registry storage of a schedule and its parts: every value directly in the host's key below
// HKEY_LOCAL_MACHINE, a value equal to a fixed default deleted rather than stored.
#include <algorithm>

#include "common/RegistryHelpers.h"
#include "common/TimeRecord.h"
#include "platform/numtext.h"
#include "platform/registry.h"
#include "platform/rounding.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"
#include "schedule/CSchedule.h"
#include "schedule/MorvelFunc.h"
#include "schedule/RegMultiString.h"

namespace corvane {

namespace {

// Moves a schedule between memory and one registry key. CSchedule passes the key to its patterns
// and frames, each of which loads, saves and clears its own named values through the small helpers
// here. All parts share that one key, so value names must stay distinct and agree among the three
// methods of a part. Values equal to a fixed default are absent from the key, so the default used
// in saving must match the one used in loading. Saving a whole schedule clears first and then
// writes only what is in force.
constexpr uint32_t kRoot = platform::HKEY_LOCAL_MACHINE;

int32_t Today() {
    return GetNowTimeRecord().Day;
}

// The clock's second of the day; the last half second of a day stays in that day.
int32_t CurrentSecond() {
    // A reading of 86399.7 rounds to 86400, which is brought back to 86399.
    return std::min(CLng(GetNowTimeRecord().Seconds), 86399);
}

int32_t Get(std::string_view key, std::string_view name, int32_t defaultValue) {
    return GetRegDWord(kRoot, key, name, defaultValue);
}

// Only a stored 1 reads as true.
bool GetFlag(std::string_view key, std::string_view name, bool defaultValue) {
    // The default travels as 1 or 0, so a missing value yields it, while a stored 2 reads as false
    // even when the default is true.
    return Get(key, name, defaultValue ? 1 : 0) == 1;
}

void Save(std::string_view key, std::string_view name, int32_t value, int32_t defaultValue) {
    SaveRegDWord(kRoot, key, name, value, defaultValue);
}

// For values whose default moves with the clock: a default that never equals the value.
void SaveAlways(std::string_view key, std::string_view name, int32_t value) {
    // Inverting all bits cannot give the same number: 0 yields -1. If such a value were deleted
    // instead, a later load would replace it with that moment's date or time.
    SaveRegDWord(kRoot, key, name, value, ~value);
}

void Delete(std::string_view key, std::string_view name) {
    DeleteRegValue(kRoot, key, name);
}

std::string RangeName(int32_t index) {
    return "Range" + Str(index);
}

}  // namespace

void CScheduleDaily::LoadSettings(std::string_view RegKey) {
    // The number is cast unchecked, so an unknown one stays in SelectDay and shows up only when
    // the next event is asked for.
    SelectDay = static_cast<dayType>(Get(RegKey, "dailyPat", edtDay));
    // An empty key gives 1, although a new object starts with 0. A NumDays of 0 differs from this
    // default and is therefore stored.
    NumDays = Get(RegKey, "dailyNumDays", 1);
}

void CScheduleDaily::SaveSettings(std::string_view RegKey) const {
    Save(RegKey, "dailyPat", SelectDay, edtDay);
    Save(RegKey, "dailyNumDays", NumDays, 1);
}

void CScheduleDaily::ClearSettings(std::string_view RegKey) const {
    Delete(RegKey, "dailyPat");
    Delete(RegKey, "dailyNumDays");
}

void CScheduleWeekly::LoadSettings(std::string_view RegKey) {
    // The flags add up: 21 is Monday (1), Wednesday (4) and Friday (16). The default 0 selects no
    // day, so it gives no next event.
    dayFlags = Get(RegKey, "weeklyDayFlags", 0);
    recurFreq = Get(RegKey, "weeklyRecurFreq", 1);
}

void CScheduleWeekly::SaveSettings(std::string_view RegKey) const {
    Save(RegKey, "weeklyDayFlags", dayFlags, 0);
    Save(RegKey, "weeklyRecurFreq", recurFreq, 1);
}

void CScheduleWeekly::ClearSettings(std::string_view RegKey) const {
    Delete(RegKey, "weeklyDayFlags");
    Delete(RegKey, "weeklyRecurFreq");
}

void CScheduleMonthly::LoadSettings(std::string_view RegKey) {
    // With nothing stored, the monthly pattern becomes day 1 of every month, whereas a new object
    // has specificDay false.
    specificDay = GetFlag(RegKey, "monthlySpecficDay", true);
    dayNum = Get(RegKey, "monthlyDayNum", 1);
    dayPatPos = static_cast<MonthlyPos>(Get(RegKey, "monthlyPatPos", patFirst));
    dayPatDay = static_cast<MonthlyDay>(Get(RegKey, "monthlyPatDay", patDay));
}

void CScheduleMonthly::SaveSettings(std::string_view RegKey) const {
    Save(RegKey, "monthlySpecficDay", specificDay ? 1 : 0, 1);
    Save(RegKey, "monthlyDayNum", dayNum, 1);
    Save(RegKey, "monthlyPatPos", dayPatPos, patFirst);
    Save(RegKey, "monthlyPatDay", dayPatDay, patDay);
}

void CScheduleMonthly::ClearSettings(std::string_view RegKey) const {
    Delete(RegKey, "monthlySpecficDay");
    Delete(RegKey, "monthlyDayNum");
    Delete(RegKey, "monthlyPatPos");
    Delete(RegKey, "monthlyPatDay");
}

void CScheduleDateFrame::LoadSettings(std::string_view RegKey) {
    Enabled = GetFlag(RegKey, "useDateFrame", false);
    StartAt.lDate = Get(RegKey, "startDate", Today());
    // Only whole seconds are stored, and a float holds every second of a day exactly.
    StartAt.fTime = static_cast<float>(Get(RegKey, "startTime", CurrentSecond()));
    EndType = static_cast<enEndType>(Get(RegKey, "endAt", eetNone));
    EndNumOccur = Get(RegKey, "endNumOccur", 1);
    // EndAt.fTime keeps the value it had before the load.
    EndAt.lDate = Get(RegKey, "endDate", Today());
}

void CScheduleDateFrame::SaveSettings(std::string_view RegKey) const {
    Save(RegKey, "useDateFrame", Enabled ? 1 : 0, 0);
    SaveAlways(RegKey, "startDate", StartAt.lDate);
    // Fractions are lost here, with halves going to even: 30.5 is stored as 30.
    SaveAlways(RegKey, "startTime", CLng(StartAt.fTime));
    Save(RegKey, "endAt", EndType, eetNone);
    Save(RegKey, "endNumOccur", EndNumOccur, 1);
    SaveAlways(RegKey, "endDate", EndAt.lDate);
}

void CScheduleDateFrame::ClearSettings(std::string_view RegKey) const {
    for (const char* name :
         {"useDateFrame", "startDate", "startTime", "endAt", "endNumOccur", "endDate"}) {
        Delete(RegKey, name);
    }
}

void CScheduleTimeFrame::LoadSettings(std::string_view RegKey) {
    static constexpr const char* kSource = "CScheduleTimeFrame.LoadSettings";
    TimeScheduleType = static_cast<enTimeSchedule>(Get(RegKey, "TimeScheduleType", etsOneShot));
    TimeValue = Get(RegKey, "TimeValue", CurrentSecond());
    const int32_t count = Get(RegKey, "RangeCount", 0);
    // The old list goes before the count is checked, so a negative count raises with an empty list
    // and with the type and TimeValue already replaced.
    ranges_.clear();
    if (count < 0) {
        RaiseError(vberr::SubscriptOutOfRange, kSource);
    }
    for (int32_t i = 0; i < count; ++i) {
        const std::vector<std::string> texts = GetRegMultiString(kRoot, RegKey, RangeName(i));
        // Both ends are needed; further texts are ignored. If the second of three ranges is
        // missing, the list keeps just the first.
        if (texts.size() < 2) {
            RaiseError(vberr::SubscriptOutOfRange, kSource);
        }
        const float a = platform::TextToSingle(texts[0], kSource);
        const float b = platform::TextToSingle(texts[1], kSource);
        // CreateTimeRange rounds and orders the ends, so stored texts 7200 and 3600 give 3600 to
        // 7200. Appending directly bypasses the overlap test of AddTimeRange.
        ranges_.push_back(MorvelFunc::CreateTimeRange(a, b));
    }
}

void CScheduleTimeFrame::SaveSettings(std::string_view RegKey) const {
    Save(RegKey, "TimeScheduleType", TimeScheduleType, etsOneShot);
    SaveAlways(RegKey, "TimeValue", TimeValue);
    // Values already stored for ranges are not touched here; CSchedule::SaveSettings clears before
    // it calls this.
    if (TimeScheduleType != etsEveryXSecs) {
        return;
    }
    for (int32_t i = 0; i < TimeRangeCount(); ++i) {
        const CScheduleTimeRange& r = *ranges_[static_cast<std::size_t>(i)];
        SaveRegMultiString(kRoot, RegKey, RangeName(i),
                           {platform::SingleToText(r.StartAt), platform::SingleToText(r.EndAt)});
    }
    // For an empty list this deletes the count, and the next load again gives an empty list, which
    // allows any time of day.
    Save(RegKey, "RangeCount", TimeRangeCount(), 0);
}

void CScheduleTimeFrame::ClearSettings(std::string_view RegKey) const {
    Delete(RegKey, "TimeScheduleType");
    Delete(RegKey, "TimeValue");
    for (int32_t i = 0; i < TimeRangeCount(); ++i) {
        Delete(RegKey, RangeName(i));
    }
    Delete(RegKey, "RangeCount");
}

void CSchedule::LoadSettings(std::string_view RegKey) {
    // All three patterns are loaded whatever the type. Those not in force when the schedule was
    // saved come back with their defaults.
    PatternType = static_cast<enPatternType>(Get(RegKey, "patternType", eptDaily));
    daily_->LoadSettings(RegKey);
    weekly_->LoadSettings(RegKey);
    monthly_->LoadSettings(RegKey);
    dateFrame_->LoadSettings(RegKey);
    timeFrame_->LoadSettings(RegKey);
    // Read last, so an error raised by the time frame leaves the previous count in memory although
    // the other parts are already loaded.
    occurrences_ = Get(RegKey, "NumberOfOccur", 0);
}

void CSchedule::SaveSettings(std::string_view RegKey) const {
    // Clearing first removes what the steps below may skip: after a change from weekly to daily,
    // the weekly values would otherwise stay in the key. The occurrence count is not among the
    // cleared values, so saving changed settings does not restart it.
    ClearSettings(RegKey);
    Save(RegKey, "patternType", PatternType, eptDaily);
    switch (PatternType) {
        case eptDaily:
            daily_->SaveSettings(RegKey);
            break;
        case eptWeekly:
            weekly_->SaveSettings(RegKey);
            break;
        case eptMonthly:
            monthly_->SaveSettings(RegKey);
            break;
        // An unknown type has been stored above, but no pattern values go with it.
        default:
            break;
    }
    // A disabled frame needs no entry, since a missing useDateFrame reads as false. Its dates are
    // not kept: the next load sets both days to the current one.
    if (dateFrame_->Enabled) {
        dateFrame_->SaveSettings(RegKey);
    }
    timeFrame_->SaveSettings(RegKey);
}

void CSchedule::ClearSettings(std::string_view RegKey) const {
    Delete(RegKey, "patternType");
    daily_->ClearSettings(RegKey);
    weekly_->ClearSettings(RegKey);
    monthly_->ClearSettings(RegKey);
    dateFrame_->ClearSettings(RegKey);
    timeFrame_->ClearSettings(RegKey);
}

void CSchedule::StoreOccurrences(std::string_view RegKey) const {
    // Because 0 is the default, storing a count of 0 deletes the value.
    Save(RegKey, "NumberOfOccur", occurrences_, 0);
}

}  // namespace corvane
