// The timer object on QTimer.
#include "platform/ccrptimer.h"

#include <QtGlobal>
#include <exception>

namespace corvane::platform {

// Turns QTimer timeouts into Timer events. Accepted setter values are stored, then Restart stops
// the QTimer and rearms it from those fields if enabled; each timeout runs Fire, which calls the
// handler.
ccrpTimer::ccrpTimer(ccrpTimerEvents* events) : events_(events) {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Fire(); });
}

void ccrpTimer::setEnabled(bool value) {
    enabled_ = value;
    Restart();
}

void ccrpTimer::setEventType(int32_t value) {
    if (value == TimerOneShot || value == TimerPeriodic) {
        eventType_ = value;
        Restart();
    }
}

void ccrpTimer::setInterval(int32_t value) {
    if (value >= 0) {
        interval_ = value;
        Restart();
    }
}

void ccrpTimer::Restart() {
    timer_.stop();
    if (enabled_) {
        timer_.setSingleShot(eventType_ == TimerOneShot);
        timer_.start(interval_);
    }
}

void ccrpTimer::Fire() {
    if (eventType_ == TimerOneShot) {
        // Cleared before the handler runs, so a handler that calls setEnabled(true) arms another
        // shot that stays armed.
        enabled_ = false;
        // Matters when Fire is called directly: the pending shot would otherwise still go off.
        timer_.stop();
    }
    if (events_ == nullptr) {
        return;
    }
    try {
        events_->Timer(interval_);
    } catch (const std::exception& e) {
        // Last resort: an exception must never unwind into the event loop.
        qWarning("ccrpTimer: a Timer handler let an error escape: %s", e.what());
    }
}

}  // namespace corvane::platform
