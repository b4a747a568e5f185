// Test helper: the number of the error a call raises.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/vberr.h"

namespace corvane::test {

// The VBError number that `call` raises, or 0 when it returns normally.
inline int32_t ErrorNumberOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const VBError& e) {
        return e.Number;
    }
    return 0;
}

}  // namespace corvane::test
