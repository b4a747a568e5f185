// Steps that must all run even when one fails: the first failure is kept for afterwards.
#pragma once

#include <exception>

#include "common/clsQVErr.h"

namespace corvane {

class FirstFailure {
  public:
    template <typename Step>
    void Run(Step&& step) {
        try {
            step();
        } catch (...) {
            if (!failure_) {
                failure_ = std::current_exception();
            }
        }
    }

    bool Failed() const { return failure_ != nullptr; }
    void RethrowIfFailed() const {
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

    // The first failure as an error object; an empty one when none failed.
    clsQVErr Error() const {
        if (!failure_) {
            return {};
        }
        try {
            std::rethrow_exception(failure_);
        } catch (...) {
            return clsQVErr::Current();
        }
    }

  private:
    std::exception_ptr failure_;
};

}  // namespace corvane
