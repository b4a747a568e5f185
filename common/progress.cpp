// The progress window on Qt widgets.
#include "common/progress.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <cmath>

#include "common/WindowHelpers.h"
#include "platform/cp1252.h"
#include "platform/floodpanel.h"
#include "platform/rounding.h"
#include "platform/syscolor.h"
#include "platform/vbval.h"

namespace corvane {

namespace {

// Shows progress by turning three texts, held in hidden labels, into a fill level and a colour for
// the flood panel. Setting a bound only stores its text; setting the display text recomputes the
// bar, so new bounds show at the next display update. Cancelling is a flag that the button and key
// presses clear and that the caller polls, so nothing here stops the caller's work. Dragging is
// separate: it starts on a mouse press while the window is movable and ends on release.
constexpr int kWidthTwips = 4815;
constexpr int kHeightTwips = 795;
constexpr int kHeightWithCancelTwips = 1185;

int Px(int twips) {
    return twips / kTwipsPerPixel;
}

QLabel* MakeLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

}  // namespace

// The bounds may run backwards: low 100, high 0 and value 75 give -25 / -100, so 25. With bounds 0
// and 8, value 1 gives 12.5, which rounds to the even 12.
int16_t ProgressPercent(double low, double high, double value) {
    const double range = high - low;
    if (range == 0) {
        return 0;
    }
    const double percent = RoundHalfEven((value - low) / range * 100);
    // std::clamp lets NaN through, and casting NaN to an integer is undefined, so it is answered
    // here.
    if (std::isnan(percent)) {
        return 0;
    }
    return static_cast<int16_t>(std::clamp(percent, 0.0, 100.0));
}

uint32_t ProgressColour(int16_t percent) {
    // At 50 the share is 127.5, and red and blue both round to the even 128.
    const double share = percent / 100.0 * 255;
    const int red = static_cast<int>(RoundHalfEven(255 - share));
    const int blue = static_cast<int>(RoundHalfEven(share));
    return platform::RGBColour(red, 0, blue);
}

progress::progress(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("progress"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);

    lblCaption_ = MakeLabel(this, "lblCaption");
    lblCaption_->setGeometry(Px(120), Px(60), Px(4575), Px(255));
    // The bounds and the value are data the caller sets; the bar shows them.
    min_ = MakeLabel(this, "Min");
    max_ = MakeLabel(this, "Max");
    display_ = MakeLabel(this, "Display");
    // Qt shows children together with their parent unless they were hidden explicitly.
    for (QLabel* data : {min_, max_, display_}) {
        data->hide();
    }
    floodPanel_ = new platform::FloodPanel(this);
    floodPanel_->setObjectName(QStringLiteral("FloodPanel"));
    floodPanel_->setGeometry(Px(120), Px(375), Px(4575), Px(300));
    cmdCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel_->setGeometry(Px(1800), Px(735), Px(1215), Px(375));
    // The button could use up a key such as Space before keyPressEvent of the window sees it, so
    // its keys are caught first.
    cmdCancel_->installEventFilter(this);
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

    setWindowState(Qt::WindowNoState);
    SetFloater();
    setFixedSize(Px(kWidthTwips), Px(kHeightTwips));
    setCancelOption(false);
    cmdCancel_->setEnabled(false);
}

void progress::setCancelOption(bool offer) {
    cancelOption_ = offer;
    // The button ends at 735 + 375 = 1110 twips, which fits in the 1185 height and lies mostly
    // below the 795 one.
    setFixedSize(Px(kWidthTwips), Px(offer ? kHeightWithCancelTwips : kHeightTwips));
    cmdCancel_->setVisible(offer);
    cmdCancel_->setEnabled(offer);
}

void progress::SetFloater() {
    SetTopmost(this, true);
}

void progress::SetNonFloater() {
    SetTopmost(this, false);
}

void progress::setCaption(const std::string& text) {
    lblCaption_->setText(FromCp1252(text));
    // Painted at once, since a busy caller may not return to the event loop for some time.
    lblCaption_->repaint();
}

void progress::setMin(const std::string& text) {
    min_->setText(FromCp1252(text));
}

void progress::setMax(const std::string& text) {
    max_->setText(FromCp1252(text));
}

void progress::setDisplay(const std::string& text) {
    display_->setText(FromCp1252(text));
    UpdateBar();
}

void progress::UpdateBar() {
    const int16_t percent = ProgressPercent(
        Val(ToCp1252(min_->text())), Val(ToCp1252(max_->text())), Val(ToCp1252(display_->text())));
    // The percentage starts at 0, so a first result of 0 leaves the panel's level and colour as
    // they are. A changed bar colour or colour mode likewise reaches the panel only when the
    // percentage next changes.
    if (percent != lastPercent_) {
        floodPanel_->setFloodPercent(percent);
        if (fixedColourBar_) {
            floodPanel_->setFloodColor(barColour_);
        } else if (const uint32_t colour = ProgressColour(percent);
                   colour != floodPanel_->FloodColor()) {
            floodPanel_->setFloodColor(colour);
        }
        lastPercent_ = percent;
    }
    floodPanel_->Refresh();
}

void progress::cmdCancel_Click() {
    cmdCancel_->setEnabled(false);
    // Written directly, not through setCancelOption, so the window keeps its height and the button
    // stays visible but greyed.
    cancelOption_ = false;
}

void progress::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) {
        setWindowState(Qt::WindowNoState);
    }
    // Painted before the caller's work goes on.
    repaint();
    // Other handlers can run in here, before the call that shows the window returns.
    QCoreApplication::processEvents();
}

bool progress::HandleKey(QKeyEvent* event) {
    // While cancelling is offered, whatever key is pressed cancels; the flag is then false, so
    // later keys take the normal route.
    if (!cancelOption_) {
        return false;
    }
    cmdCancel_Click();
    event->accept();
    return true;
}

void progress::keyPressEvent(QKeyEvent* event) {
    if (!HandleKey(event)) {
        QWidget::keyPressEvent(event);
    }
}

bool progress::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event))) {
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void progress::mousePressEvent(QMouseEvent* event) {
    if (!movable_) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    dragStart_ = event->position().toPoint();
    grabMouse();
}

void progress::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // The event position is relative to the window, which moves along. With the window at (100,
    // 100), a press at (10, 10) and the pointer now at (15, 12), it goes to (105, 102), putting
    // the grabbed point back under the pointer.
    move(pos() + event->position().toPoint() - dragStart_);
}

void progress::mouseReleaseEvent(QMouseEvent* event) {
    // Tests the drag and not movable_, so a drag still ends properly if moving is switched off
    // midway.
    if (!dragging_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    releaseMouse();
}

}  // namespace corvane
