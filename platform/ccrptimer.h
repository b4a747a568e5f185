// The timer object of the timer library: Enabled, EventType, Interval and a Timer event, on QTimer.
#pragma once

#include <QTimer>
#include <cstdint>

namespace corvane::platform {

// How the timer fires.
enum ccrpEventTypes : int32_t {
    TimerOneShot = 0,   // once after Interval, then Enabled turns false
    TimerPeriodic = 1,  // every Interval milliseconds while Enabled
};

class ccrpTimerEvents {
  public:
    virtual ~ccrpTimerEvents() = default;
    // Raised on the main thread; `Milliseconds` is the interval that elapsed. A handler must catch
    // its own errors: nothing may be thrown into the event loop.
    virtual void Timer(int32_t /*Milliseconds*/) {}
};

// Disabled, periodic, 1000 ms when created. Ticks that the event loop could not deliver in time
// are not queued up: one late tick stands for them.
class ccrpTimer {
  public:
    explicit ccrpTimer(ccrpTimerEvents* events = nullptr);
    ccrpTimer(const ccrpTimer&) = delete;
    ccrpTimer& operator=(const ccrpTimer&) = delete;

    void SetEvents(ccrpTimerEvents* events) { events_ = events; }

    bool Enabled() const { return enabled_; }
    // Enabling (re)starts the interval from now; disabling stops it.
    void setEnabled(bool value);
    int32_t EventType() const { return eventType_; }
    // Values other than TimerOneShot and TimerPeriodic are ignored.
    void setEventType(int32_t value);
    int32_t Interval() const { return interval_; }
    // Negative values are ignored; a running timer restarts with the new interval.
    void setInterval(int32_t value);

    // Runs one tick as the event loop would (tests call it directly).
    void Fire();

  private:
    void Restart();

    QTimer timer_;
    ccrpTimerEvents* events_ = nullptr;
    bool enabled_ = false;
    int32_t eventType_ = TimerPeriodic;
    int32_t interval_ = 1000;
};

}  // namespace corvane::platform
