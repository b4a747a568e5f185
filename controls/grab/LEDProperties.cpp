// The LED's property page.
#include "controls/grab/LEDProperties.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cerrno>
#include <cstdlib>

#include "controls/grab/LED.h"
#include "platform/cp1252.h"
#include "platform/rounding.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"
#include "platform/vbval.h"

namespace corvane {

namespace {
// A text as a 16-bit whole number, as assigning it to an Integer property converts it: the
// whole text must be a number (&H and &O forms included), else Type mismatch (13).
int16_t IntegerOf(const std::string& text) {
    const std::string trimmed = Trim(text);
    if (trimmed.empty()) {
        RaiseError(vberr::TypeMismatch, "LEDProperties");
    }
    // Takes forms such as &HFF, which strtod would refuse. A bare "&H" is too short for this
    // branch and fails below.
    if (trimmed.size() > 2 && trimmed[0] == '&') {
        return CInt(Val(trimmed));
    }
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(trimmed.c_str(), &end);
    // Refuses text with no leading number, text with a tail such as "5x", and numbers beyond the
    // range of a double.
    if (end == trimmed.c_str() || *end != '\0' || errno == ERANGE) {
        RaiseError(vberr::TypeMismatch, "LEDProperties");
    }
    return CInt(value);
}

QCheckBox* CheckBox(const char* name, QWidget* parent) {
    auto* box = new QCheckBox(QString::fromLatin1(name), parent);
    box->setObjectName(QStringLiteral("chk") + QString::fromLatin1(name));
    return box;
}
}  // namespace

LEDProperties::LEDProperties(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("LEDProperties"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Value:"), this));
    txtValue_ = new QLineEdit(this);
    txtValue_->setObjectName(QStringLiteral("txtValue"));
    layout->addWidget(txtValue_);
    chkValueIsMask_ = CheckBox("ValueIsMask", this);
    chkShowDecimal_ = CheckBox("ShowDecimal", this);
    chkShowBorder_ = CheckBox("ShowBorder", this);
    // clicked fires for the user's clicks but not for setChecked, so showing a selection does not
    // mark the page through the boxes.
    for (QCheckBox* box : {chkValueIsMask_, chkShowDecimal_, chkShowBorder_}) {
        layout->addWidget(box);
        connect(box, &QCheckBox::clicked, this, &LEDProperties::MarkChanged);
    }
    connect(txtValue_, &QLineEdit::textChanged, this, &LEDProperties::MarkChanged);
}

void LEDProperties::SelectionChanged(const std::vector<LED*>& selected) {
    // The pointer is a QPointer: it becomes null if the LED is destroyed, and ApplyChanges then
    // does nothing.
    first_ = selected.empty() ? nullptr : selected.front();
    if (first_ == nullptr) {
        return;
    }
    chkValueIsMask_->setChecked(first_->ValueIsMask());
    chkShowDecimal_->setChecked(first_->ShowDecimal());
    chkShowBorder_->setChecked(first_->ShowBorder());
    txtValue_->setText(QString::number(first_->Value()));
    // Must stay last: setText above fires textChanged, which marks the page as changed.
    changed_ = false;
}

void LEDProperties::ApplyChanges() {
    if (first_ == nullptr) {
        return;
    }
    first_->setShowBorder(chkShowBorder_->isChecked());
    first_->setShowDecimal(chkShowDecimal_->isChecked());
    // Set before Value so that the number is checked against the newly chosen range.
    first_->setValueIsMask(chkValueIsMask_->isChecked());
    // If the text or its range is refused by a raise, the three settings above are already applied
    // and changed_ stays true.
    first_->setValue(IntegerOf(ToCp1252(txtValue_->text())));
    changed_ = false;
}

}  // namespace corvane
