// The enumerations of the hover button and its drop-menu description.
#pragma once

#include <cstdint>

namespace corvane {

enum hcBorderStyle : int32_t { hcsThinBorder = 1, hcsThickBorder = 2, hcsFlatBorder = 3 };
enum hcHAlign : int32_t { hcaLeft = 1, hcaRight = 2, hcaCentre = 3 };
enum hcVAlign : int32_t { hcaTop = 1, hcaBottom = 2, hcaMiddle = 3 };
enum hcOrientation : int32_t { hcoHorizontal = 0, hcoVertical = 1 };
enum hcState : int32_t { hcNormal = 0, hcHover = 1, hcdown = 2 };
enum hcStyle : int32_t { hcButton = 0, hcCheckbox = 1, hcOption = 2 };
enum OLEDropModeConstants : int32_t { odmNone = 0, odmManual = 1 };
enum DropMenuOrientation : int32_t { hbRight = 0, hbBottom = 1 };

// Describes the drop part at the button's right edge; the host creates it and keeps it.
class cHovBtnDropMenu {
  public:
    DropMenuOrientation DropMenuPos = hbRight;  // kept; the drop part is always at the right
    bool DrawSepLine = false;                   // separator while the button is at rest
    bool DrawHoverSepLine = true;               // separator while hovered
    bool DrawDownSepLine = true;                // separator while pressed
    int32_t DropArrowWidth = 12;                // width of the drop part in pixels
};

}  // namespace corvane
