// The status label's stepping bar and its layout.
#include "controls/grab/qvStatus.h"

#include <QLabel>
#include <QProgressBar>

#include "common/WindowHelpers.h"
#include "platform/cp1252.h"
#include "platform/rounding.h"

namespace corvane {

namespace {
// A rectangle in twips as whole pixels, each edge rounded halves to even.
QRect Pixels(const QRectF& twips) {
    // Position and size are rounded separately, and a value halfway between two pixels goes to the
    // even one: 2.5 gives 2 and 3.5 gives 4.
    auto px = [](double t) { return static_cast<int>(RoundHalfEven(t / kTwipsPerPixel)); };
    return QRect(px(twips.left()), px(twips.top()), px(twips.width()), px(twips.height()));
}
}  // namespace

qvStatus::qvStatus(QWidget* parent) : QWidget(parent) {
    lblTitle_ = new QLabel(QStringLiteral("Title"), this);
    lblTitle_->setObjectName("lblTitle");
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName("ProgressBar1");
    progressBar_->setTextVisible(false);
    progressBar_->setRange(0, 100);
    progressBar_->setValue(20);
    // The interval is only set here; showEvent starts the timer and hideEvent stops it, so the bar
    // does not step while hidden.
    timer1_.setInterval(100);
    connect(&timer1_, &QTimer::timeout, this, &qvStatus::Timer1_Timer);
}

std::string qvStatus::Caption() const {
    return ToCp1252(lblTitle_->text());
}

void qvStatus::setCaption(const std::string& value) {
    lblTitle_->setText(FromCp1252(value));
    emit PropertyChanged(QStringLiteral("Caption"));
}

void qvStatus::Timer1_Timer() {
    // From 20 the bar goes to 40, 60, 80 and 100; the next sum, 120, is past the maximum and
    // becomes 0, so both a full and an empty bar are shown.
    int value = progressBar_->value() + 20;
    if (value > progressBar_->maximum()) {
        value = progressBar_->minimum();
    }
    progressBar_->setValue(value);
}

void qvStatus::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each showing starts from the first step instead of where the bar stopped when hidden.
    progressBar_->setValue(progressBar_->minimum() + 20);
    timer1_.start();
}

void qvStatus::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer1_.stop();
}

void qvStatus::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const double w = width() * double(kTwipsPerPixel);
    const double h = height() * double(kTwipsPerPixel);
    const double barHeight = h / 3;
    // With a height of 3000 twips the bar is 1000 high and starts at 1900, leaving 100 below it.
    // The title then runs from 50 to 1850 and ends 50 above the bar.
    bar_ = QRectF(100, h - barHeight - 100, w - 200, barHeight);
    title_ = QRectF(100, 50, w - 200, bar_.top() - 100);
    progressBar_->setGeometry(Pixels(bar_));
    lblTitle_->setGeometry(Pixels(title_));
}

}  // namespace corvane
