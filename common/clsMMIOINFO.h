// The multimedia file I/O information record as a copyable object.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace corvane {

class clsMMIOINFO {
  public:
    int32_t dwFlags = 0;
    int32_t fccIOProc = 0;
    int32_t pIOProc = 0;
    int32_t wErrorRet = 0;
    int32_t htask = 0;
    int32_t cchBuffer = 0;
    int32_t pchBuffer = 0;
    int32_t pchNext = 0;
    int32_t pchEndRead = 0;
    int32_t pchEndWrite = 0;
    int32_t lBufOffset = 0;
    int32_t lDiskOffset = 0;
    int32_t dwReserved1 = 0;
    int32_t dwReserved2 = 0;
    int32_t hmmio = 0;

    // Info words 0..3; another index raises 0x80040001 "Array Index out of range (<i>)".
    int32_t adwInfo(int16_t index) const;
    void setAdwInfo(int16_t index, int32_t value);

    std::unique_ptr<clsMMIOINFO> Copy() const;

  private:
    std::array<int32_t, 4> info_{};
};

}  // namespace corvane
