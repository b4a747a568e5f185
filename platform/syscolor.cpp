// System colours taken from the application's palette, and colour value conversions.
#include "platform/syscolor.h"

#include <QGuiApplication>
#include <QPalette>

namespace corvane::platform {

namespace {
// Resolves system colour references against the Qt palette and converts between packed colour
// values and QColor. A value on its way to Qt enters at ToQColor and passes through ResolveColour;
// when its top bit is set, SysColor finds the row for its index in kRoles, and FromQColor packs
// the palette's answer. No result is cached here, so a changed application palette shows in the
// next call.
struct RoleOf {
    int32_t index;
    // Separates rows that share a role: ActiveCaption and InactiveCaption both use Highlight and
    // differ only in this group.
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Which palette entry stands for each system colour.
constexpr RoleOf kRoles[] = {
    {syscolor::ScrollBar, QPalette::Active, QPalette::Button},
    {syscolor::Background, QPalette::Active, QPalette::Window},
    {syscolor::ActiveCaption, QPalette::Active, QPalette::Highlight},
    {syscolor::InactiveCaption, QPalette::Inactive, QPalette::Highlight},
    {syscolor::Menu, QPalette::Active, QPalette::Window},
    {syscolor::Window, QPalette::Active, QPalette::Base},
    {syscolor::WindowFrame, QPalette::Active, QPalette::Shadow},
    {syscolor::MenuText, QPalette::Active, QPalette::WindowText},
    {syscolor::WindowText, QPalette::Active, QPalette::Text},
    {syscolor::CaptionText, QPalette::Active, QPalette::HighlightedText},
    {syscolor::ActiveBorder, QPalette::Active, QPalette::Window},
    {syscolor::InactiveBorder, QPalette::Inactive, QPalette::Window},
    {syscolor::AppWorkspace, QPalette::Active, QPalette::Dark},
    {syscolor::Highlight, QPalette::Active, QPalette::Highlight},
    {syscolor::HighlightText, QPalette::Active, QPalette::HighlightedText},
    {syscolor::BtnFace, QPalette::Active, QPalette::Button},
    {syscolor::BtnShadow, QPalette::Active, QPalette::Dark},
    {syscolor::GrayText, QPalette::Disabled, QPalette::Text},
    {syscolor::BtnText, QPalette::Active, QPalette::ButtonText},
    {syscolor::InactiveCaptionText, QPalette::Inactive, QPalette::HighlightedText},
    {syscolor::BtnHighlight, QPalette::Active, QPalette::Light},
    {syscolor::DkShadow3D, QPalette::Active, QPalette::Shadow},
    {syscolor::Light3D, QPalette::Active, QPalette::Midlight},
    {syscolor::InfoText, QPalette::Active, QPalette::ToolTipText},
    {syscolor::InfoBk, QPalette::Active, QPalette::ToolTipBase},
    {syscolor::HotLight, QPalette::Active, QPalette::Link},
    {syscolor::GradientActiveCaption, QPalette::Active, QPalette::Highlight},
    {syscolor::GradientInactiveCaption, QPalette::Inactive, QPalette::Highlight},
    {syscolor::MenuHilight, QPalette::Active, QPalette::Highlight},
    {syscolor::MenuBar, QPalette::Active, QPalette::Window},
};
}  // namespace

uint32_t SysColor(int32_t index) {
    for (const RoleOf& entry : kRoles) {
        if (entry.index == index) {
            return FromQColor(QGuiApplication::palette().color(entry.group, entry.role));
        }
    }
    // An index without a row, such as 25, ends here; the result looks the same as a palette entry
    // that is really black.
    return 0;
}

uint32_t ResolveColour(uint32_t oleColour) {
    if ((oleColour & 0x80000000u) != 0) {
        // The mask strips the marker bit to leave the index: 0x8000000F becomes 15, BtnFace, which
        // yields the active Button colour.
        return SysColor(static_cast<int32_t>(oleColour & 0x7FFFFFFFu));
    }
    return oleColour;
}

QColor ToQColor(uint32_t oleColour) {
    const uint32_t value = ResolveColour(oleColour);
    // Red sits in the lowest byte, so 0x00FF8000 gives red 0, green 128, blue 255. Bits 24 to 30
    // of a plain value are ignored.
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

uint32_t FromQColor(const QColor& colour) {
    return RGBColour(colour.red(), colour.green(), colour.blue());
}

}  // namespace corvane::platform
