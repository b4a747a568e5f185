// The runtime's mouse and keyboard event values: button and shift masks and virtual-key codes.
#pragma once

#include <Qt>
#include <cstdint>

namespace corvane::platform {

namespace vbkey {
inline constexpr int16_t Back = 8;
inline constexpr int16_t Tab = 9;
inline constexpr int16_t Return = 13;
inline constexpr int16_t Shift = 16;
inline constexpr int16_t Control = 17;
inline constexpr int16_t Menu = 18;
inline constexpr int16_t Escape = 27;
inline constexpr int16_t Space = 32;
inline constexpr int16_t F1 = 112;
inline constexpr int16_t F4 = 115;
}  // namespace vbkey

// Button mask: left 1, right 2, middle 4.
int16_t MouseButtonMask(Qt::MouseButtons buttons);
// Shift mask: Shift 1, Ctrl 2, Alt 4.
int16_t ShiftMask(Qt::KeyboardModifiers modifiers);
// The virtual-key code of a Qt key (keypad digits by the keypad modifier); 0 when it has none.
int16_t VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

}  // namespace corvane::platform
