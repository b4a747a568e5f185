// Raising a host event from a socket or timer handler: a failing handler is traced, never
// propagated.
#pragma once

#include <exception>
#include <string>

#include "common/TraceLog.h"

namespace corvane {

template <typename Events, typename Call>
void RaiseEvent(const char* who, Events* events, Call&& call) {
    if (events == nullptr) {
        return;
    }
    try {
        call(*events);
    } catch (const std::exception& e) {
        TraceLog(std::string(who) + ": event handler failed: " + e.what(), 5);
    } catch (...) {
        TraceLog(std::string(who) + ": event handler failed", 5);
    }
}

}  // namespace corvane
