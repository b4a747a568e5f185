// Field and label colours of the settings windows, from the system colours.
#include "settings/FieldColours.h"

#include <QPalette>
#include <QWidget>

#include "platform/syscolor.h"

namespace corvane {

namespace {

QColor System(int32_t index) {
    return platform::ToQColor(platform::SysColorRef(index));
}

// Sets the role in every colour group, so that the colour holds for a disabled widget too.
void SetRole(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    // Starts from a copy of the widget's own palette, so roles set by earlier calls survive;
    // nothing changes on screen until the copy is handed back.
    QPalette palette = widget->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, role, colour);
    }
    widget->setPalette(palette);
}

void SetText(QWidget* widget, bool editable) {
    const QColor colour =
        System(editable ? platform::syscolor::BtnText : platform::syscolor::BtnShadow);
    // Line edits draw their text with Text, labels with WindowText and buttons with ButtonText, so
    // setting all three serves any of these widgets.
    SetRole(widget, QPalette::Text, colour);
    SetRole(widget, QPalette::WindowText, colour);
    SetRole(widget, QPalette::ButtonText, colour);
}

}  // namespace

void SetFieldBackground(QWidget* field, bool editable) {
    if (field == nullptr) {
        return;
    }
    const QColor colour =
        System(editable ? platform::syscolor::Window : platform::syscolor::BtnFace);
    SetRole(field, QPalette::Base, colour);
}

void SetFieldState(QWidget* field, bool editable) {
    if (field == nullptr) {
        return;
    }
    field->setEnabled(editable);
    SetFieldBackground(field, editable);
    SetText(field, editable);
}

void SetLabelState(QWidget* label, bool editable) {
    if (label != nullptr) {
        SetText(label, editable);
    }
}

uint32_t FieldBackground(const QWidget* field) {
    // Reading the Active group is enough even for a disabled field, because SetRole writes the
    // same colour to every group it lists. Unlike the setters, this does not accept null.
    return platform::FromQColor(field->palette().color(QPalette::Active, QPalette::Base));
}

uint32_t FieldTextColour(const QWidget* field) {
    // WindowText can stand for the other text roles, since SetText gives them one colour.
    return platform::FromQColor(field->palette().color(QPalette::Active, QPalette::WindowText));
}

}  // namespace corvane
