// The date object.
#include "schedule/clsDate.h"

#include <cmath>
#include <limits>

#include "common/TimeRecord.h"
#include "platform/datefmt.h"
#include "platform/rounding.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"
#include "schedule/MorvelFunc.h"

namespace corvane {

namespace {

// Arithmetic, comparison and formatting on a day number with the seconds into that day. The shifts
// run through a TimeRecord in whole hundredths of a second, while differences are taken as plain
// doubles. Format rounds first, carries what passes midnight into the day and leaves the pattern
// to platform::FormatDateTime, apart from the milliseconds, which it fills in afterwards. Day sums
// and differences here are made in 64 bits and narrowed by CheckedInt32, so a result out of range
// raises instead of wrapping.
constexpr int32_t kSecondsPerDay = 86400;

int32_t CheckedInt32(int64_t value, const char* source) {
    if (value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max()) {
        RaiseError(vberr::Overflow, source);
    }
    return static_cast<int32_t>(value);
}

clsDate FromRecord(TimeRecord rec) {
    return {rec.Day, rec.Seconds};
}

clsDate Shift(const clsDate& from, float noSeconds, int sign) {
    // Halves go to even: 0.125 s is 12.5 hundredths and shifts by 12. The sign is applied after
    // rounding, so adding and removing one amount move equally far.
    const int64_t hundredths = CLng(static_cast<double>(noSeconds) * 100.0);
    return FromRecord(AddHundredthsToTimeRecord(sign * hundredths, {from.lDate, from.fTime}));
}

// (a - b) in days as a 32-bit integer subtraction, then seconds in 64-bit float.
double SecondsFromTo(const clsDate& b, const clsDate& a) {
    const int32_t days = CheckedInt32(static_cast<int64_t>(a.lDate) - b.lDate, "clsDate");
    return days * 86400.0 + (static_cast<double>(a.fTime) - b.fTime);
}

// A quantity, taken as a 32-bit float, to a whole number as `rounding` asks.
int32_t RoundQuantity(float q, enQVDateTimeRounding rounding) {
    switch (rounding) {
        case dtrRoundNormal:
            return CLng(q);
        case dtrRoundUp:
            // The clamp keeps the cast to int64_t defined. An infinity ends at the limit, and so
            // does a NaN, since fmin returns its other argument; both then raise Overflow.
            return CheckedInt32(
                static_cast<int64_t>(std::ceil(std::fmax(std::fmin(q, 1e18f), -1e18f))),
                "clsDate.Format");
        case dtrRoundDown:
            return CheckedInt32(
                static_cast<int64_t>(std::floor(std::fmax(std::fmin(q, 1e18f), -1e18f))),
                "clsDate.Format");
        default:
            return 0;
    }
}

void ReplaceAll(std::string& text, std::string_view what, const std::string& with) {
    // The search resumes behind the inserted text, so a replacement containing `what` is not
    // replaced again. `what` must not be empty.
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

int64_t FloorDiv(int64_t a, int64_t b) {
    // C++ division truncates toward zero, so one is taken off when a remainder is left and the
    // signs differ: -1 / 86400 gives -1, not 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

clsDate clsDate::AddSecs2Date(float noSeconds) const {
    return Shift(*this, noSeconds, +1);
}

clsDate clsDate::RemoveSecsFromDate(float noSeconds) const {
    return Shift(*this, noSeconds, -1);
}

bool clsDate::IsSameAs(const clsDate& date1) const {
    return lDate == date1.lDate && fTime == date1.fTime;
}

bool clsDate::IsLaterThan(const clsDate& date1) const {
    return lDate > date1.lDate || (lDate == date1.lDate && fTime > date1.fTime);
}

bool clsDate::IsEarlierThan(const clsDate& date1) const {
    return lDate < date1.lDate || (lDate == date1.lDate && fTime < date1.fTime);
}

bool clsDate::IsAtLeast(const clsDate& date1) const {
    return !IsEarlierThan(date1);
}

bool clsDate::IsAtMost(const clsDate& date1) const {
    return !IsLaterThan(date1);
}

double clsDate::SecondsSince() const {
    return SecondsFromTo(*this, MorvelFunc::dtNow());
}

double clsDate::SecondsUntil() const {
    return SecondsFromTo(MorvelFunc::dtNow(), *this);
}

double clsDate::SecondsBetweenMeAnd(const clsDate& sd1) const {
    const int64_t days = CheckedInt32(static_cast<int64_t>(lDate) - sd1.lDate, "clsDate");
    const int32_t wholeDays = CheckedInt32((days < 0 ? -days : days) * kSecondsPerDay, "clsDate");
    // The sign returns before the times are added: day 10 at 100 s against day 11 at 50 s is
    // -86400 + 50, hence 86350.
    const double signedDays = days < 0 ? -static_cast<double>(wholeDays) : wholeDays;
    return std::fabs(signedDays + (static_cast<double>(fTime) - sd1.fTime));
}

double clsDate::cToVBDate() const {
    return lDate + static_cast<double>(fTime) / 86400.0;
}

void clsDate::SetFromVBDate(double vbDate) {
    // Converted into a local first, so a raise leaves both fields as they were.
    const TimeRecord rec = DateToTimeRecord(vbDate);
    lDate = rec.Day;
    fTime = rec.Seconds;
}

std::string clsDate::Format(std::string_view sFormat, enQVDateTimeRounding eRounding) const {
    auto has = [sFormat](char c) { return sFormat.find(c) != std::string_view::npos; };
    int64_t shown = 0;
    // Tested from the finest unit to the coarsest. "hh" reaches the last branch: 85200 s (23:40)
    // rounds normally to 24 hours, which the carry below turns into hour 0 of the next day.
    if (has('c') || has('x') || has('t')) {
        if (!std::isfinite(fTime)) {
            RaiseError(vberr::Overflow, "clsDate.Format");
        }
        shown = static_cast<int64_t>(std::floor(static_cast<double>(fTime)));
    } else if (has('s')) {
        shown = RoundQuantity(fTime, eRounding);
    } else if (has('n')) {
        shown = static_cast<int64_t>(RoundQuantity(fTime / 60.0f, eRounding)) * 60;
    } else {
        shown = static_cast<int64_t>(RoundQuantity(fTime / 3600.0f, eRounding)) * 3600;
    }
    // Floored, so negative seconds borrow a day: -1 s becomes 86399 s of the day before.
    const int64_t carried = FloorDiv(shown, kSecondsPerDay);
    const int32_t day = CheckedInt32(lDate + carried, "clsDate.Format");
    const auto seconds = static_cast<int32_t>(shown - carried * kSecondsPerDay);
    std::string text = platform::FormatDateTime(day, seconds, sFormat);
    if (text.find('x') == std::string::npos) {
        return text;
    }
    const int32_t ms = RoundQuantity(fTime * 1000.0f, eRounding);
    const int32_t within = ms % 1000;
    // "xxx" must go before "x", which would otherwise replace its three letters singly. With fTime
    // 12.5, "xxx" gives 500 and "x" gives 12500.
    ReplaceAll(text, "xxx", within < 0 ? "-" + ZeroPad(-within, 3) : ZeroPad(within, 3));
    ReplaceAll(text, "x", Str(ms));
    return text;
}

}  // namespace corvane
