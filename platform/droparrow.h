// The small drop-down arrow picture that combo-style controls show on their drop buttons.
#pragma once

#include <QImage>
#include <cstdint>

namespace corvane::platform {

// The background of the arrow picture, RGB(214, 211, 206).
inline constexpr uint32_t kDropArrowBackground = 0x00CED3D6;

// A 9 by 10 picture on the background colour with a downward triangle whose rows are 7, 5, 3
// and 1 pixels wide, centred on column 4 and starting at row 3; black, or RGB(128, 128, 128)
// for the disabled look.
QImage DropArrowImage(bool enabled = true);

}  // namespace corvane::platform
