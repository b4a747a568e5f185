// The clock service: local date and time from one reading, as a day serial and seconds of the day.
#pragma once

#include <cstdint>

namespace corvane::platform {

// Day serial 0 is 30 December 1899; 1 January 2000 is day 36526.
struct CivilDate {
    int32_t year = 1899;
    int32_t month = 12;
    int32_t day = 30;
    bool operator==(const CivilDate&) const = default;
};

int32_t DaySerialFromCivil(int32_t year, int32_t month, int32_t day);
CivilDate CivilFromDaySerial(int32_t daySerial);
// 1 = Sunday .. 7 = Saturday.
int32_t WeekdayOfDaySerial(int32_t daySerial);

// One reading of the local clock: the day serial and the seconds since local midnight with their
// fraction (0 <= seconds < 86400).
struct ClockReading {
    int32_t day = 0;
    double seconds = 0.0;

    int32_t Hour() const;
    int32_t Minute() const;
    int32_t Second() const;
    // The date serial: day + seconds / 86400.
    double Serial() const;
};

class ClockSource {
  public:
    virtual ~ClockSource() = default;
    virtual ClockReading Now() const = 0;
};

// Reads the clock installed for the process (the system's local clock unless a test set one).
ClockReading Now();

// The local reading of a moment of the realtime clock (seconds and nanoseconds since 1970 UTC) in
// the local zone. The zone is looked up again when the second differs from the one it was last
// looked up at, so a change of zone shows from the next second on, without a look at the zone's
// file for each reading.
ClockReading LocalClockReading(int64_t unixSeconds, int64_t nanoseconds);

// Installs a clock for the process; nullptr restores the system clock. The caller keeps ownership.
void SetClockSource(const ClockSource* source);

// A clock that tests set and advance by hand; installs itself while it lives.
class TestClock : public ClockSource {
  public:
    TestClock(int32_t day = 36526, double seconds = 0.0);
    ~TestClock() override;
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    ClockReading Now() const override { return reading_; }
    void Set(int32_t day, double seconds);
    // Moves the clock forward, carrying into the next day.
    void Advance(double seconds);

  private:
    ClockReading reading_;
};

}  // namespace corvane::platform
