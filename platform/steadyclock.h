// A monotonic millisecond clock for hold times and time-outs that must not follow wall-clock
// changes.
#pragma once

#include <cstdint>

namespace corvane::platform {

class SteadyClock {
  public:
    virtual ~SteadyClock() = default;
    // Milliseconds from an arbitrary fixed origin; never goes backwards.
    virtual int64_t Milliseconds() const = 0;
};

// The system's monotonic clock.
const SteadyClock& SystemSteadyClock();

// A steady clock that tests set and advance by hand; it is handed to the object under test.
class ManualSteadyClock : public SteadyClock {
  public:
    explicit ManualSteadyClock(int64_t start = 0) : now_(start) {}
    int64_t Milliseconds() const override { return now_; }
    void Advance(int64_t milliseconds);

  private:
    int64_t now_;
};

}  // namespace corvane::platform
