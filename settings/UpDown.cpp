// The up-down control.
#include "settings/UpDown.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/cp1252.h"
#include "platform/vbval.h"

namespace corvane {

// Turns clicks on two stacked arrow buttons into whole-number steps of the text box passed as
// buddy. The box's text is the only store of the number: Step reads it afresh and writes it back,
// so typed edits count. The box is not owned here and must still exist when an arrow is clicked.
UpDown::UpDown(QLineEdit* buddy, int32_t min, int32_t max, QWidget* parent)
    : QWidget(parent), buddy_(buddy), min_(min), max_(max) {
    auto* up = new QToolButton(this);
    up->setObjectName(QStringLiteral("up"));
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(this);
    down->setObjectName(QStringLiteral("down"));
    down->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {up, down}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up);
    layout->addWidget(down);
    connect(up, &QToolButton::clicked, this, &UpDown::StepUp);
    connect(down, &QToolButton::clicked, this, &UpDown::StepDown);
}

void UpDown::StepUp() {
    Step(1);
}

void UpDown::StepDown() {
    Step(-1);
}

void UpDown::Step(int32_t by) {
    const double value = Val(ToCp1252(buddy_->text()));
    const int64_t now =
        std::isfinite(value)
            ? static_cast<int64_t>(std::clamp<double>(std::floor(value), min_, max_))
            : min_;
    // The sum is 64-bit, so INT32_MAX plus one cannot overflow before the clamp. With range 1 to
    // 10, "50" is first cut to 10 and a down step gives 9.
    const int64_t next = std::clamp<int64_t>(now + by, min_, max_);
    buddy_->setText(QString::number(next));
}

}  // namespace corvane
