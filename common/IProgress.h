// The program's progress interface: Min, Max and Value, read and written by whoever reports
// progress and implemented by whoever shows it.
#pragma once

#include <cstdint>

namespace corvane {

class IProgress {
  public:
    virtual ~IProgress() = default;
    virtual int32_t Min() const = 0;
    virtual void setMin(int32_t value) = 0;
    virtual int32_t Max() const = 0;
    virtual void setMax(int32_t value) = 0;
    virtual int32_t Value() const = 0;
    virtual void setValue(int32_t value) = 0;
};

}  // namespace corvane
