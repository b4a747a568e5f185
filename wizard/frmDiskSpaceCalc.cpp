// The disk space calculator window: layout, scale, bars, hit testing, dragging and the menu.
#include "wizard/frmDiskSpaceCalc.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "common/DiskHelpers.h"
#include "controls/grab/HWndGrab.h"
#include "logengine/clsLog.h"
#include "platform/cp1252.h"
#include "platform/rounding.h"
#include "platform/syscolor.h"
#include "platform/vbinput.h"

namespace corvane {

namespace {

constexpr int kOnePixel = 1;  // in the views' own pixels

// Layout is done in twips as doubles; this turns them into whole pixels just before drawing or
// sizing. A tie goes to the even pixel: 2.5 gives 2 and 3.5 gives 4.
int Pixels(double twips) {
    return static_cast<int>(RoundHalfEven(twips / frmDiskSpaceCalc::kPx));
}

QColor SystemColour(int32_t index) {
    return platform::ToQColor(platform::SysColorRef(index));
}

// The fill must be switched on, since a label does not paint its Window colour by default and the
// new palette would not show.
void SetBackColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, colour);
    label->setAutoFillBackground(true);
    label->setPalette(palette);
}

}  // namespace

// ---- The two views
// -------------------------------------------------------------------------------

DiskScaleView::DiskScaleView(frmDiskSpaceCalc& owner, QWidget* parent)
    : QWidget(parent), owner_(owner) {
    setObjectName(QStringLiteral("picDSRScale"));
    QFont font(QStringLiteral("Terminal"), 6);
    font.setBold(true);
    setFont(font);
}

void DiskScaleView::paintEvent(QPaintEvent* /*event*/) {
    owner_.PaintScale(*this);
}

DiskChartView::DiskChartView(frmDiskSpaceCalc& owner, QWidget* parent)
    : QWidget(parent), owner_(owner) {
    setObjectName(QStringLiteral("picSliders"));
    // Without tracking, moves would arrive just while a button is down, and the pointer could not
    // change shape when it passes over a handle.
    setMouseTracking(true);
    setAutoFillBackground(true);
}

void DiskChartView::paintEvent(QPaintEvent* /*event*/) {
    owner_.PaintChart(*this);
}

// The bars are laid out from the chart's width and height, so a new size needs a new layout and a
// new check of the warning, not just a repaint.
void DiskChartView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    owner_.RepaintChart();
}

void DiskChartView::mousePressEvent(QMouseEvent* event) {
    owner_.picSliders_MouseDown(platform::MouseButtonMask(event->button()),
                                event->position().x() * frmDiskSpaceCalc::kPx,
                                event->position().y() * frmDiskSpaceCalc::kPy);
}

// A move has no button of its own, so the mask comes from the buttons held down; press and release
// pass the one button that changed. Positions are scaled from pixels to the unit of the bars in
// all three handlers.
void DiskChartView::mouseMoveEvent(QMouseEvent* event) {
    owner_.picSliders_MouseMove(platform::MouseButtonMask(event->buttons()),
                                event->position().x() * frmDiskSpaceCalc::kPx,
                                event->position().y() * frmDiskSpaceCalc::kPy);
}

void DiskChartView::mouseReleaseEvent(QMouseEvent* event) {
    owner_.picSliders_MouseUp(platform::MouseButtonMask(event->button()),
                              event->position().x() * frmDiskSpaceCalc::kPx,
                              event->position().y() * frmDiskSpaceCalc::kPy);
}

// ---- The window
// ----------------------------------------------------------------------------------

frmDiskSpaceCalc::frmDiskSpaceCalc(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmDiskSpaceCalc"));
    setWindowTitle(QStringLiteral("Disk Space Calculator"));
    lblCapacity_ = new QLabel(QStringLiteral("Disk Capacity"), this);
    lblCapacity_->setObjectName(QStringLiteral("lblCapacity"));
    lblCapacity_->setGeometry(4, 4, 69, 17);
    lblDiskSpace_ = new QLabel(this);
    lblDiskSpace_->setObjectName(QStringLiteral("lblDiskSpace"));
    lblDiskSpace_->setGeometry(76, 4, 129, 17);
    lblWarning_ = new QLabel(QStringLiteral("Over Capacity"), this);
    lblWarning_->setObjectName(QStringLiteral("lblWarning"));
    lblWarning_->setGeometry(212, 4, 89, 17);
    // The warning text is not hidden while the logs fit: it starts in the button face colour, and
    // UpdateWarning switches its background to red and back.
    SetBackColour(lblWarning_, SystemColour(platform::syscolor::BtnFace));
    cboDrive_ = new QComboBox(this);
    cboDrive_->setObjectName(QStringLiteral("cboDrive"));
    cboDrive_->setGeometry(304, 3, 121, 21);
    picDSRScale_ = new DiskScaleView(*this, this);
    picDSRScale_->setGeometry(4, 28, 421, 13);
    picSliders_ = new DiskChartView(*this, this);
    picSliders_->setGeometry(4, 40, 421, 145);
    lblInstructions_ =
        new QLabel(QStringLiteral("Right-click on a log to see options for it."), this);
    lblInstructions_->setObjectName(QStringLiteral("lblInstructions"));
    lblInstructions_->setGeometry(4, 188, 421, 17);
    grbLimiter_ = new HWndGrab(this);
    grbLimiter_->setObjectName(QStringLiteral("grbLimiter"));
    grbLimiter_->hide();
    // These limits are in twips; they go through Pixels before they set the first window size
    // below. EnsureLoaded later replaces the maximum width with that of the primary screen.
    grbLimiter_->setMinWidth(7800);
    grbLimiter_->setMinHeight(2500);
    grbLimiter_->setMaxHeight(20000);
    grbLimiter_->setMaxWidth(20000);
    grbLimiter_->setLimitWindowSize(true);
    mnuDiskSpaceReview_ = new QMenu(QStringLiteral("DiskSpaceReview"), this);
    mnuDiskSpaceReview_->setObjectName(QStringLiteral("mnuDiskSpaceReview"));
    mnuDSRViewDays_ = mnuDiskSpaceReview_->addAction(QStringLiteral("View &Days"));
    mnuDSRViewDays_->setObjectName(QStringLiteral("mnuDSRViewDays"));
    mnuDSRViewHours_ = mnuDiskSpaceReview_->addAction(QStringLiteral("View Hours"));
    mnuDSRViewHours_->setObjectName(QStringLiteral("mnuDSRViewHours"));
    mnuDiskSpaceReview_->addSeparator()->setObjectName(QStringLiteral("mnuDSRSep1"));
    mnuDSRBringAllInView_ =
        mnuDiskSpaceReview_->addAction(QStringLiteral("&Fit Logs into disk capacity"));
    mnuDSRBringAllInView_->setObjectName(QStringLiteral("mnuDSRBringAllInView"));
    connect(mnuDSRViewDays_, &QAction::triggered, this, [this] { mnuDSRViewDays_Click(); });
    connect(mnuDSRViewHours_, &QAction::triggered, this, [this] { mnuDSRViewHours_Click(); });
    connect(mnuDSRBringAllInView_, &QAction::triggered, this,
            [this] { mnuDSRBringAllInView_Click(); });
    // Choosing a drive goes through setsDrive, which updates model, label, scale and chart
    // together. Index -1 means no selection, as when FillDriveList resets the box, and is skipped.
    connect(cboDrive_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (index >= 0) {
            setsDrive(ToCp1252(cboDrive_->itemText(index)));
        }
    });
    // The window opens within its own limits: a first size that the limiter has to correct
    // would leave the chart at its designed width inside the wider window.
    resize(QSize(431, 206).expandedTo(
        QSize(Pixels(grbLimiter_->MinWidth()), Pixels(grbLimiter_->MinHeight()))));
}

frmDiskSpaceCalc::~frmDiskSpaceCalc() = default;

// Prepares the window once per showing; Unload clears the flag so that the next showing loads
// again. The model's RunFromWizard must be set before this runs, as it decides whether the drive
// box is offered.
void frmDiskSpaceCalc::EnsureLoaded() {
    if (loaded_) {
        return;
    }
    // Set before the work, because FillDriveList selects a drive, which calls setsDrive, which
    // calls back into this method. With the flag still false that would recurse.
    loaded_ = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        grbLimiter_->setMaxWidth(screen->geometry().width() * static_cast<int32_t>(kPx));
    }
    if (model_.RunFromWizard()) {
        cboDrive_->hide();
        // Clearing the box changes its index; the blocked signal keeps that from reaching the
        // drive handler.
        const QSignalBlocker block(cboDrive_);
        cboDrive_->clear();
    } else {
        cboDrive_->show();
        FillDriveList();
    }
}

void frmDiskSpaceCalc::FillDriveList() {
    {
        // Signals are blocked while filling, because the first item added to an empty box becomes
        // current and would set the drive before the list is complete.
        const QSignalBlocker block(cboDrive_);
        cboDrive_->clear();
        for (const std::string& drive : model_.ServerDrives()) {
            cboDrive_->addItem(FromCp1252(drive));
        }
    }
    if (cboDrive_->count() > 0) {
        // Index 0 is already current after filling, and selecting it again would send no signal.
        // Going to -1 first, which the handler ignores, makes the step to 0 a real change. With no
        // drives the model keeps the drive it had.
        cboDrive_->setCurrentIndex(-1);
        cboDrive_->setCurrentIndex(0);  // sets sDrive
    }
}

void frmDiskSpaceCalc::setsDrive(const std::string& drive) {
    // Loading comes first: if it ran later, at the showing, it would select the first drive in the
    // list and replace the one asked for here.
    EnsureLoaded();
    model_.setsDrive(drive);
    // The model must have the new drive by now, since the label, the scale and the chart each read
    // from it.
    UpdateDiskCapacity();
    picDSRScale_->update();
    RepaintChart();
}

void frmDiskSpaceCalc::UpdateDiskCapacity() {
    lblDiskSpace_->setText(FromCp1252(FormatByteSize(model_.dCapacity(), 5, 2)));
}

// Ends a showing: drops a drag in progress, gives back the mouse and has the model write back.
void frmDiskSpaceCalc::Unload() {
    // Closing can come here twice, as QDialog's close handling calls reject() on a visible dialog.
    // The flag lets the write-back run once per showing.
    if (!loaded_) {
        return;
    }
    loaded_ = false;
    bDragDelete_ = false;
    bDragArchive_ = false;
    picSliders_->releaseMouse();
    model_.WriteBack();
}

void frmDiskSpaceCalc::showEvent(QShowEvent* event) {
    EnsureLoaded();
    QDialog::showEvent(event);
}

void frmDiskSpaceCalc::closeEvent(QCloseEvent* event) {
    Unload();
    QDialog::closeEvent(event);
}

void frmDiskSpaceCalc::reject() {
    Unload();
    QDialog::reject();
}

void frmDiskSpaceCalc::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Goes through close() rather than the dialog's own Escape handling, so that closeEvent
        // runs as it does for the window's close button.
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmDiskSpaceCalc::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // A minimized window has no useful size to lay the controls out in, so they keep their last
    // places.
    if (isMinimized()) {
        return;
    }
    // Keeps a margin of two pixels at the sides and below the instructions; the chart takes the
    // height left over. For a height of 206, with the chart at 40 and a label 17 high, the chart
    // gets 206 - 40 - 17 - 4 = 145.
    const int w = width();
    const int h = height();
    const int two = 2 * kOnePixel;
    picDSRScale_->setGeometry(two, picDSRScale_->y(), w - 2 * two, picDSRScale_->height());
    lblInstructions_->setGeometry(two, h - lblInstructions_->height() - two, w - 2 * two,
                                  lblInstructions_->height());
    picSliders_->setGeometry(two, picSliders_->y(), w - 2 * two,
                             h - picSliders_->y() - lblInstructions_->height() - 2 * two);
}

double frmDiskSpaceCalc::ChartWidth() const {
    return picSliders_->width() * kPx;
}

double frmDiskSpaceCalc::ChartHeight() const {
    return picSliders_->height() * kPy;
}

void frmDiskSpaceCalc::UpdateWarning() {
    if (model_.Entries().empty()) {
        return;
    }
    // Just the last entry's right end is compared with the chart's width, so the bars must have
    // been laid out for the present width first.
    const bool over = ChartWidth() < model_.Entries().back().bar.lDeleteX;
    SetBackColour(lblWarning_,
                  over ? QColor(255, 0, 0) : SystemColour(platform::syscolor::BtnFace));
}

// The one way to refresh the chart after a change of drive, size, view or handle. Layout comes
// before the warning, which reads the new bar positions; the painting itself happens later, from
// the stored bars.
void frmDiskSpaceCalc::RepaintChart() {
    if (!model_.Entries().empty()) {
        model_.Layout(ChartWidth(), ChartHeight(), kPx);
        UpdateWarning();
    }
    picSliders_->update();
}

// ---- Painting
// ------------------------------------------------------------------------------------

void frmDiskSpaceCalc::PaintScale(QWidget& view) {
    QPainter painter(&view);
    painter.fillRect(view.rect(), view.palette().window());
    painter.setPen(Qt::black);
    const double sw = view.width() * kPx;
    const int sh = view.height();
    for (const ScaleTick& tick : ScaleTicks(model_.dCapacity(), sw)) {
        const int x = Pixels(tick.x);
        // Ticks fill the lower half of the strip. A label starts two pixels right of its tick;
        // drawText takes the baseline, so the font's ascent is added to place the text's top at
        // pixel 1.
        painter.drawLine(x, sh / 2, x, sh);
        if (!tick.label.empty()) {
            painter.drawText(QPoint(x + 2 * kOnePixel, 1 + painter.fontMetrics().ascent()),
                             FromCp1252(tick.label));
        }
    }
}

void frmDiskSpaceCalc::PaintChart(QWidget& view) {
    QPainter painter(&view);
    painter.fillRect(view.rect(), view.palette().window());
    // Draws from the positions of the last Layout and computes none, so a change to the model
    // shows correctly once RepaintChart has run.
    for (const DiskSpaceCalcModel::Entry& entry : model_.Entries()) {
        DrawLogSlider(painter, entry);
    }
}

// Draws one log as a raised bar: a green band along the top from the start to the archive
// position, a red band along the bottom from there to the delete position, and a dotted line where
// they meet. Later steps paint over earlier ones, so the bands come before the line and the texts.
void frmDiskSpaceCalc::DrawLogSlider(QPainter& painter, const DiskSpaceCalcModel::Entry& entry) {
    const int x0 = Pixels(entry.bar.lStartX);
    const int xA = Pixels(entry.bar.lArchiveX);
    const int xD = Pixels(entry.bar.lDeleteX);
    const int yT = Pixels(entry.bar.lTopY);
    const int yB = Pixels(entry.bar.lBottomY);
    // A raised bar: black right and bottom edges, shadow inside them, highlight top and left.
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(xD, yT, xD, yB);
    painter.drawLine(x0, yB, xD, yB);
    painter.setPen(QPen(SystemColour(platform::syscolor::BtnShadow), 2));
    painter.drawLine(x0, yB - kOnePixel, xD - kOnePixel, yB - kOnePixel);
    painter.drawLine(xD - kOnePixel, yT, xD - kOnePixel, yB - kOnePixel);
    painter.setPen(QPen(SystemColour(platform::syscolor::HighlightText), 2));
    painter.drawLine(x0, yT, xD - kOnePixel, yT);
    painter.drawLine(x0, yT, x0, yB - kOnePixel);

    QFont small(QStringLiteral("Arial"), 8);
    QFont large(QStringLiteral("Arial"), 10);
    // The large font is set before measuring, because its height decides how thick both bands are.
    painter.setFont(large);
    const int band = painter.fontMetrics().height();
    painter.fillRect(
        QRect(QPoint(x0 + 2 * kOnePixel, yT + 2 * kOnePixel), QPoint(xA - kOnePixel, yT + band)),
        QColor(0, 255, 0));
    painter.fillRect(
        QRect(QPoint(xA + kOnePixel, yB - band), QPoint(xD - 2 * kOnePixel, yB - 2 * kOnePixel)),
        QColor(255, 0, 0));
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawLine(xA, yT + 2 * kOnePixel, xA, yB - 2 * kOnePixel);

    const clsLog& log = *entry.Log;
    const bool days = model_.bViewDays();
    painter.setPen(Qt::black);
    painter.setFont(small);
    const QFontMetrics smallMetrics = painter.fontMetrics();
    painter.drawText(QPoint(x0 + 3 * kOnePixel, yT + 2 * kOnePixel + smallMetrics.ascent()),
                     FromCp1252(PeriodLabel(log.ArchiveHours(), days)));
    // The days view labels the red band with the full time to deletion, the hours view with the
    // time between archiving and deletion. With archiving at 24 hours and deletion at 72,
    // PeriodLabel gets 72 for days and 48 for hours.
    const int32_t lowHours = days ? log.DeleteHours() : log.DeleteHours() - log.ArchiveHours();
    painter.drawText(
        QPoint(xA + 2 * kOnePixel, yB - smallMetrics.height() - kOnePixel + smallMetrics.ascent()),
        FromCp1252(PeriodLabel(lowHours, days)));
    painter.setFont(large);
    const QFontMetrics largeMetrics = painter.fontMetrics();
    const QString name = FromCp1252(log.Name());
    // Centres the name in the bar: from 10 to 110 with a name 40 wide, it starts at 10 + (100 -
    // 40) / 2 = 40. A name wider than the bar gives a negative offset and sticks out on both
    // sides.
    const int left = x0 + ((xD - x0) - largeMetrics.horizontalAdvance(name)) / 2;
    const int top = yT + ((yB - yT) - largeMetrics.height()) / 2;
    painter.drawText(QPoint(left, top + largeMetrics.ascent()), name);
}

// ---- Mouse, menu and keys
// ------------------------------------------------------------------------

double frmDiskSpaceCalc::ClampToChart(double x) const {
    // The pointer is held within the chart while a handle is dragged.
    return std::clamp(x, 1 * kPx, ChartWidth() - 2 * kPx);
}

bool frmDiskSpaceCalc::SizingPointer() const {
    return picSliders_->cursor().shape() == Qt::SizeHorCursor;
}

void frmDiskSpaceCalc::picSliders_MouseDown(int16_t button, double x, double y) {
    // The right button opens the menu wherever the pointer is on the chart and starts no drag.
    if (button == 2) {
        mnuDiskSpaceReview_->popup(QCursor::pos());
        return;
    }
    std::vector<SliderGeometry> bars;
    for (const auto& e : model_.Entries()) {
        bars.push_back(e.bar);
    }
    const HitResult hit = HitTestSlider(bars, x, y, ChartHeight(), kPx, kPy);
    // A press anywhere but on a handle does nothing, so a drag begins with exactly one of the two
    // flags set.
    if (hit.code != hit::DeleteHandle && hit.code != hit::ArchiveHandle) {
        return;
    }
    bDragDelete_ = hit.code == hit::DeleteHandle;
    bDragArchive_ = hit.code == hit::ArchiveHandle;
    // Entries count from 1 here; the move handler subtracts 1 before it indexes the model.
    iDragLog_ = hit.entry;
    // Keeps the moves and the release coming when the pointer leaves the chart. The grab ends in
    // picSliders_MouseUp, or in Unload if the window closes during a drag.
    picSliders_->grabMouse();
}

void frmDiskSpaceCalc::picSliders_MouseMove(int16_t /*button*/, double x, double y) {
    std::vector<SliderGeometry> bars;
    for (const auto& e : model_.Entries()) {
        bars.push_back(e.bar);
    }
    const HitResult hit = HitTestSlider(bars, x, y, ChartHeight(), kPx, kPy);
    // The sizing pointer appears over a handle that is not the one being dragged. The arrow
    // returns away from the handles, but not during a drag, when the pointer may run ahead of the
    // bar.
    if ((hit.code == hit::DeleteHandle && !bDragDelete_) ||
        (hit.code == hit::ArchiveHandle && !bDragArchive_)) {
        picSliders_->setCursor(Qt::SizeHorCursor);
    } else if (hit.code != hit::DeleteHandle && hit.code != hit::ArchiveHandle && !bDragDelete_ &&
               !bDragArchive_) {
        picSliders_->setCursor(Qt::ArrowCursor);
    }
    if (bDragDelete_ || bDragArchive_) {
        x = ClampToChart(x);
    }
    // Moves of less than two pixels from the last noted position are dropped, which spares a
    // layout and repaint for each tiny step. The position is noted without a drag too.
    if (std::abs(iLastX_ - x) < 2 * kPx) {
        return;
    }
    // Clamped before the cast, because converting a double outside the range of int16_t is
    // undefined.
    iLastX_ = static_cast<int16_t>(std::clamp(RoundHalfEven(x), -32768.0, 32767.0));
    if (!bDragDelete_ && !bDragArchive_) {
        return;
    }
    // Guards the index below: an entry number under 1 or above the model's count ends the move
    // without touching a log.
    if (iDragLog_ < 1 || iDragLog_ > model_.iLogCount()) {
        return;
    }
    const size_t entry = static_cast<size_t>(iDragLog_ - 1);
    const SliderGeometry& bar = model_.Entries()[entry].bar;
    if (bDragDelete_) {
        // The delete position must stay to the right of the archive position. A move that would
        // cross it is ignored, and the handle stays where the last accepted move put it.
        if (x > bar.lArchiveX) {
            model_.MoveDeleteHandle(entry, x, ChartWidth());
            RepaintChart();
        }
    } else if (bDragArchive_) {
        // The archive handle stays strictly between the bar's start and its delete position; a
        // move outside that range is ignored.
        if (bar.lStartX < x && x < bar.lDeleteX) {
            model_.MoveArchiveHandle(entry, x, ChartWidth());
            RepaintChart();
        }
    }
}

// Runs for the release of any button and ends the drag, if there is one. The log already has its
// last position from the moves, so nothing is applied here.
void frmDiskSpaceCalc::picSliders_MouseUp(int16_t /*button*/, double /*x*/, double /*y*/) {
    bDragDelete_ = false;
    bDragArchive_ = false;
    picSliders_->setCursor(Qt::ArrowCursor);
    picSliders_->releaseMouse();
}

void frmDiskSpaceCalc::mnuDSRViewDays_Click() {
    model_.setbViewDays(true);
    RepaintChart();
}

void frmDiskSpaceCalc::mnuDSRViewHours_Click() {
    model_.setbViewDays(false);
    RepaintChart();
}

void frmDiskSpaceCalc::mnuDSRBringAllInView_Click() {
    // Fitting needs the present chart width, since that width stands for the capacity. The repaint
    // then lays the bars out again from the changed logs.
    model_.FitLogs(ChartWidth());
    RepaintChart();
}

}  // namespace corvane
