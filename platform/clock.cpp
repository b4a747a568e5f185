// The clock service.
#include "platform/clock.h"

#include <time.h>

#include <atomic>
#include <cmath>
#include <limits>

namespace corvane::platform {

namespace {
std::atomic<const ClockSource*> g_source{nullptr};

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromEpoch(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

constexpr int64_t kSerialOfEpoch = 25569;  // 1970-01-01
}  // namespace

int32_t DaySerialFromCivil(int32_t year, int32_t month, int32_t day) {
    return static_cast<int32_t>(DaysFromEpoch(year, month, day) + kSerialOfEpoch);
}

CivilDate CivilFromDaySerial(int32_t daySerial) {
    int64_t z = static_cast<int64_t>(daySerial) - kSerialOfEpoch + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp + (mp < 10 ? 3 : -9);
    const int64_t y = yoe + era * 400 + (m <= 2);
    return {static_cast<int32_t>(y), static_cast<int32_t>(m), static_cast<int32_t>(d)};
}

int32_t WeekdayOfDaySerial(int32_t daySerial) {
    // Day 0 (30 December 1899) was a Saturday.
    int32_t w = (daySerial + 6) % 7;
    if (w < 0) {
        w += 7;
    }
    return w + 1;
}

int32_t ClockReading::Hour() const {
    return static_cast<int32_t>(seconds / 3600.0);
}
int32_t ClockReading::Minute() const {
    return static_cast<int32_t>(std::fmod(seconds, 3600.0) / 60.0);
}
int32_t ClockReading::Second() const {
    return static_cast<int32_t>(std::fmod(seconds, 60.0));
}
double ClockReading::Serial() const {
    return day + seconds / 86400.0;
}

namespace {
// The second of the realtime clock at which the zone was last looked at. The C library reads the
// zone again on every tzset (a stat of /etc/localtime each time), so it is asked at most once per
// second of readings; localtime_r itself keeps to the zone it has.
std::atomic<int64_t> g_zoneCheckedAt{std::numeric_limits<int64_t>::min()};

void NoticeZoneChangeOncePerSecond(int64_t second) {
    int64_t last = g_zoneCheckedAt.load(std::memory_order_relaxed);
    if (second != last && g_zoneCheckedAt.compare_exchange_strong(last, second)) {
        tzset();
    }
}

ClockReading SystemNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return LocalClockReading(now.tv_sec, now.tv_nsec);
}
}  // namespace

ClockReading LocalClockReading(int64_t unixSeconds, int64_t nanoseconds) {
    NoticeZoneChangeOncePerSecond(unixSeconds);
    const auto seconds = static_cast<time_t>(unixSeconds);
    tm local{};
    localtime_r(&seconds, &local);
    ClockReading r;
    r.day = DaySerialFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // Whole milliseconds, as the clock has always given them.
    const int64_t millis =
        (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 1000LL + nanoseconds / 1000000;
    r.seconds = static_cast<double>(millis) / 1000.0;
    return r;
}

ClockReading Now() {
    const ClockSource* source = g_source.load();
    return source ? source->Now() : SystemNow();
}

void SetClockSource(const ClockSource* source) {
    g_source.store(source);
}

TestClock::TestClock(int32_t day, double seconds) {
    Set(day, seconds);
    SetClockSource(this);
}

TestClock::~TestClock() {
    if (g_source.load() == this) {
        SetClockSource(nullptr);
    }
}

void TestClock::Set(int32_t day, double seconds) {
    reading_.day = day;
    reading_.seconds = seconds;
    Advance(0.0);
}

void TestClock::Advance(double seconds) {
    reading_.seconds += seconds;
    while (reading_.seconds >= 86400.0) {
        reading_.seconds -= 86400.0;
        ++reading_.day;
    }
    while (reading_.seconds < 0.0) {
        reading_.seconds += 86400.0;
        --reading_.day;
    }
}

}  // namespace corvane::platform
