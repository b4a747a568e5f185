// Multimedia file I/O information record.
#include "common/clsMMIOINFO.h"

#include <string>

#include "platform/vberr.h"

namespace corvane {

namespace {
// Guards and serves the four info words: both accessors pass the index through CheckIndex first,
// so -1 or 4 raises the error before the array is touched, and Copy returns a separately owned
// duplicate of all fields.
void CheckIndex(int16_t index) {
    if (index < 0 || index > 3) {
        RaiseError(vbObjectError + 1, "clsMMIOINFO.adwInfo",
                   "Array Index out of range (" + std::to_string(index) + ")");
    }
}
}  // namespace

int32_t clsMMIOINFO::adwInfo(int16_t index) const {
    CheckIndex(index);
    return info_[static_cast<size_t>(index)];
}

void clsMMIOINFO::setAdwInfo(int16_t index, int32_t value) {
    CheckIndex(index);
    info_[static_cast<size_t>(index)] = value;
}

std::unique_ptr<clsMMIOINFO> clsMMIOINFO::Copy() const {
    return std::make_unique<clsMMIOINFO>(*this);
}

}  // namespace corvane
