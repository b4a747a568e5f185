// Colour values as the system stores them (0x00BBGGRR), system colour references
// (0x80000000 plus an index) and their conversion to Qt colours at the window edge.
#pragma once

#include <QColor>
#include <cstdint>

namespace corvane::platform {

// System colour indexes the controls use.
namespace syscolor {
inline constexpr int32_t ScrollBar = 0;
inline constexpr int32_t Background = 1;
inline constexpr int32_t ActiveCaption = 2;
inline constexpr int32_t InactiveCaption = 3;
inline constexpr int32_t Menu = 4;
inline constexpr int32_t Window = 5;
inline constexpr int32_t WindowFrame = 6;
inline constexpr int32_t MenuText = 7;
inline constexpr int32_t WindowText = 8;
inline constexpr int32_t CaptionText = 9;
inline constexpr int32_t ActiveBorder = 10;
inline constexpr int32_t InactiveBorder = 11;
inline constexpr int32_t AppWorkspace = 12;
inline constexpr int32_t Highlight = 13;
inline constexpr int32_t HighlightText = 14;
inline constexpr int32_t BtnFace = 15;
inline constexpr int32_t BtnShadow = 16;
inline constexpr int32_t GrayText = 17;
inline constexpr int32_t BtnText = 18;
inline constexpr int32_t InactiveCaptionText = 19;
inline constexpr int32_t BtnHighlight = 20;
inline constexpr int32_t DkShadow3D = 21;
inline constexpr int32_t Light3D = 22;
inline constexpr int32_t InfoText = 23;
inline constexpr int32_t InfoBk = 24;
inline constexpr int32_t HotLight = 26;
inline constexpr int32_t GradientActiveCaption = 27;
inline constexpr int32_t GradientInactiveCaption = 28;
inline constexpr int32_t MenuHilight = 29;
inline constexpr int32_t MenuBar = 30;
}  // namespace syscolor

// The reference to system colour `index` (0x80000000 + index).
constexpr uint32_t SysColorRef(int32_t index) {
    return 0x80000000u | static_cast<uint32_t>(index);
}

// The colour value (0x00BBGGRR) of system colour `index`, taken from the application's
// palette; 0 (black) for an index the system does not have.
uint32_t SysColor(int32_t index);

// A colour with the top bit set becomes the system colour of its low 31 bits; any other value
// comes back unchanged.
uint32_t ResolveColour(uint32_t oleColour);

// 0x00BBGGRR from red, green and blue.
constexpr uint32_t RGBColour(int red, int green, int blue) {
    return static_cast<uint32_t>(red & 0xFF) | (static_cast<uint32_t>(green & 0xFF) << 8) |
           (static_cast<uint32_t>(blue & 0xFF) << 16);
}

// The Qt colour of a colour value or system colour reference.
QColor ToQColor(uint32_t oleColour);

// The colour value (0x00BBGGRR) of a Qt colour; its alpha is dropped.
uint32_t FromQColor(const QColor& colour);

}  // namespace corvane::platform
