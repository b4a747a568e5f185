// The settings windows' look of a field that cannot be edited for the moment: disabled, on the
// button-face colour with button-shadow text; an editable field is enabled, on the window colour
// with button-text colour. Labels only change their text colour.
#pragma once

#include <cstdint>

class QWidget;

namespace corvane {

// Enables or disables the field and gives it the matching background and text colours.
void SetFieldState(QWidget* field, bool editable);
// Sets only the background (window colour or button face), leaving the enabled state alone.
void SetFieldBackground(QWidget* field, bool editable);
// Gives a label (or any widget's text) the button-text or the button-shadow colour.
void SetLabelState(QWidget* label, bool editable);

// The colour values (0x00BBGGRR) a widget shows now, for tests and callers that compare.
uint32_t FieldBackground(const QWidget* field);
uint32_t FieldTextColour(const QWidget* field);

}  // namespace corvane
