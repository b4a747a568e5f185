// The monotonic clock.
#include "platform/steadyclock.h"

#include <chrono>

namespace corvane::platform {

namespace {
// Supplies monotonic time in whole milliseconds; only the difference between two readings has a
// meaning.
class SystemClock final : public SteadyClock {
  public:
    int64_t Milliseconds() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};
}  // namespace

const SteadyClock& SystemSteadyClock() {
    static const SystemClock clock;
    return clock;
}

void ManualSteadyClock::Advance(int64_t milliseconds) {
    // Zero and negative steps are ignored, so that this clock cannot run backwards either.
    if (milliseconds > 0) {
        now_ += milliseconds;
    }
}

}  // namespace corvane::platform
