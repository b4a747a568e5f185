// The log window: its controls in their designed places, its public members, the level meters,
// the hardware strip and silence-alarm lines, and its life cycle.
#include "server/frmLogControl.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>
#include <cmath>
#include <functional>

#include "common/TraceLog.h"
#include "common/WindowHelpers.h"
#include "hardware/HardwareAPI.h"
#include "hardware/frmHardwareManager.h"
#include "platform/cp1252.h"
#include "platform/panel3d.h"
#include "platform/picturebox.h"
#include "platform/syscolor.h"
#include "server/DlsTextLog.h"
#include "server/EventHistoryList.h"
#include "server/HardwareStrip.h"
#include "server/ServerAccessWindows.h"
#include "server/SilenceAlarmLabels.h"
#include "server/frmHalvard.h"

namespace corvane {

namespace {

// The design sizes are in twips. At 15 twips to a pixel, the factor used further down for the way
// back, the window measures 655 x 144 pixels.
constexpr int kWidthTwips = 9825;
constexpr int kHeightTwips = 2160;
constexpr uint32_t kButtonFace = platform::SysColorRef(platform::syscolor::BtnFace);

int Pixels(float twips) {
    return TwipsToPixels(twips);
}

void Place(QWidget* widget, float left, float top, float width, float height) {
    widget->setGeometry(Pixels(left), Pixels(top), Pixels(width), Pixels(height));
}

// The Qt parent owns the new widget and deletes it, so the window's plain pointers to its controls
// need no delete. The object name lets findChild() locate the control.
template <typename Widget>
Widget* Make(QWidget* parent, const char* name) {
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption) {
    auto* label = Make<QLabel>(parent, name);
    label->setText(QString::fromLatin1(caption));
    return label;
}

// A caption at least as large as its text in its own font: a wider font than the one the
// window was drawn for widens the caption instead of cutting it off.
void FitToText(QLabel* caption) {
    const QFontMetrics metrics(caption->font());
    // QLabel reports an indent of -1 when none is set, hence the lower limit of 0. Since
    // expandedTo() takes the larger of each dimension, the caption can only grow.
    const int margins = 2 * (caption->margin() + std::max(caption->indent(), 0));
    const QSize needed(metrics.horizontalAdvance(caption->text()) + margins, metrics.height());
    caption->resize(caption->size().expandedTo(needed));
}

// A value shown to the right of its caption starts after the caption, its right edge kept.
void FollowCaption(const QLabel* caption, QLabel* value) {
    constexpr int kGapTwips = 60;
    // QRect::right() is the last pixel inside, so 1 is added to get the first one after it.
    // Example at 15 twips to a pixel: a caption at x 340 widened to 80 pixels ends before 420, and
    // the gap of 4 puts the value at 424. A value that spanned 412 to 644 becomes 645 - 424 = 221
    // pixels wide.
    const int left = caption->geometry().right() + 1 + Pixels(kGapTwips);
    if (value->x() < left) {
        const int right = value->geometry().right();
        value->setGeometry(left, value->y(), std::max(right + 1 - left, 0), value->height());
    }
}

// The pictures of the two buttons, by their image-list keys "enrecord" and "enstop".
QIcon ButtonPicture(const char* key) {
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Any key other than "enrecord" gives the dark square.
    if (std::string_view(key) == "enrecord") {
        painter.setBrush(QColor(200, 0, 0));
        painter.drawEllipse(QRectF(3, 3, 18, 18));
    } else {
        painter.setBrush(QColor(40, 40, 40));
        painter.drawRect(QRectF(5, 5, 14, 14));
    }
    return QIcon(pixmap);
}

void SetBackColour(QWidget* widget, uint32_t colour) {
    QPalette palette = widget->palette();
    // Plain widgets are filled with the Window role and buttons with the Button role, so both are
    // set and one function serves either kind. Without the automatic fill, a child widget may let
    // its parent's background show through.
    palette.setColor(QPalette::Window, platform::ToQColor(colour));
    palette.setColor(QPalette::Button, platform::ToQColor(colour));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// A square button whose caption is wrapped at its blanks and, where a word is still too wide,
// drawn smaller (down to 6 points), so the whole caption shows inside the small button.
class CaptionButton : public QPushButton {
  public:
    using QPushButton::QPushButton;

  protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // The text is taken out of the option before the style draws the button; otherwise the
        // style would also draw it itself, unwrapped, underneath the fitted caption.
        const QString caption = option.text;
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        painter.setFont(FontThatFits(caption, area));
        style()->drawItemText(&painter, area, kCaptionFlags, palette(), isEnabled(), caption,
                              QPalette::ButtonText);
    }

  private:
    static constexpr int kCaptionFlags = Qt::AlignCenter | Qt::TextWordWrap;

    QFont FontThatFits(const QString& caption, const QRect& area) const {
        QFont candidate = font();
        // An 8-point font is tried at 8, 7.5, 7 and 6.5 points; if none fits, 6 is used without
        // measuring. A font sized in pixels reports -1 points, so it skips the loop and gets 6 as
        // well. The button's own font stays unchanged because only a copy is resized.
        for (double points = candidate.pointSizeF(); points > 6; points -= 0.5) {
            candidate.setPointSizeF(points);
            const QRect needed = QFontMetrics(candidate).boundingRect(area, kCaptionFlags, caption);
            if (needed.width() <= area.width() && needed.height() <= area.height()) {
                return candidate;
            }
        }
        candidate.setPointSizeF(6);
        return candidate;
    }
};

// A button-style check box that reports the mouse going down and, once the box has taken the
// click, coming up.
class AutostartBox : public CaptionButton {
  public:
    using CaptionButton::CaptionButton;
    std::function<void()> onMouseDown;
    std::function<void()> onMouseUp;

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        CaptionButton::mousePressEvent(event);
        if (onMouseDown) {
            onMouseDown();
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The base class toggles the checked state during the release, so it must run before the
        // callback if that is to see the new state.
        CaptionButton::mouseReleaseEvent(event);
        if (onMouseUp) {
            onMouseUp();
        }
    }
};

}  // namespace

// ---- Creation, load and unload ----

frmLogControl::frmLogControl(QWidget* parent)
    : QWidget(parent),
      log_(std::make_unique<clsLog>()),
      passThrough_(std::make_unique<DABPassThrough>(static_cast<DABPassThroughHost&>(*this))) {
    setObjectName(QStringLiteral("frmLogControl"));
    // The pass-through counts whole seconds, so the stored limit is rounded up here just as in
    // setDABTimeOut().
    passThrough_->setDABTimeOut(static_cast<int32_t>(std::ceil(dabTimeOut_)));
    // The controls must exist before the log gets this window as its event receiver, because event
    // handlers write into them. The log in turn must exist already, since the volume slider takes
    // its first value from it.
    BuildControls();
    log_->SetEvents(this);
    // The load.
    cmdStart_->setIcon(ButtonPicture("enrecord"));
    cmdStop_->setIcon(ButtonPicture("enstop"));
    resize(sizeHint());
    // Without a loaded main window the lock flag keeps its initial false.
    if (const frmHalvard* main = LoadedMainWindow()) {
        logLocked_ = main->SystemLocked;
    }
}

QSize frmLogControl::sizeHint() const {
    return {Pixels(kWidthTwips), Pixels(kHeightTwips)};
}

frmLogControl::~frmLogControl() {
    // The unload is never refused: a failing stop is traced and the log goes with the window.
    try {
        // The log is stopped while it still has its event receiver, so events raised by the stop
        // reach a window whose controls are intact. An exception leaving a destructor would end
        // the program, hence the catch-all.
        log_->StopLogging();
    } catch (...) {
        const clsQVErr err = clsQVErr::Current();
        TraceLog("frmLogControl unload: " + err.Description, 5);
    }
    // A pass-through wait running further out ends once the window has no log.
    unloading_ = true;
    passThrough_->dbcPassThru().CloseConnection();
    // The pass-through goes first because it reads the log through this window. The log itself is
    // released with the members afterwards, by then without a receiver, so its own destruction
    // cannot call back into the window.
    passThrough_.reset();
    log_->SetEvents(nullptr);
}

// Runs once, from the constructor. Widgets with the same parent stack in creation order, later
// ones on top, so moving a block can change what covers what.
void frmLogControl::BuildControls() {
    pnlLoggerNumber_ = Make<platform::Panel3D>(this, "pnlLoggerNumber");
    Place(pnlLoggerNumber_, 60, 60, 555, 555);
    connect(pnlLoggerNumber_, &platform::Panel3D::Click, this,
            &frmLogControl::pnlLoggerNumber_Click);

    cmdSettings_ = Make<CaptionButton>(this, "cmdSettings");
    cmdSettings_->setText(QStringLiteral("Settings"));
    Place(cmdSettings_, 60, 660, 555, 555);
    connect(cmdSettings_, &QPushButton::clicked, this, [this] { cmdSettings_Click(); });

    auto* autostart = Make<AutostartBox>(this, "chkAutostart");
    autostart->setText(QStringLiteral("Autostart Log"));
    autostart->setCheckable(true);
    // The callbacks are set through the local pointer because the member is a plain QPushButton
    // pointer, which does not have them.
    autostart->onMouseDown = [this] { chkAutostart_MouseDown(); };
    autostart->onMouseUp = [this] { chkAutostart_MouseUp(); };
    chkAutostart_ = autostart;
    Place(chkAutostart_, 60, 1440, 555, 555);

    cmdStart_ = Make<QPushButton>(this, "cmdStart");
    cmdStart_->setToolTip(QStringLiteral("Start Log"));
    Place(cmdStart_, 720, 60, 615, 615);
    connect(cmdStart_, &QPushButton::clicked, this, [this] { cmdStart_Click(); });

    picLevelHolder_ = Make<platform::PictureBox>(this, "picLevelHolder");
    picLevelHolder_->setToolTip(QStringLiteral("Audio Level"));
    Place(picLevelHolder_, 1380, 90, 2955, 375);
    // The holder's own size changes arrive in eventFilter(), which lays the meters out again;
    // resizeEvent() sees only those of the whole window.
    picLevelHolder_->installEventFilter(this);

    sldInputVol_ = Make<QSlider>(this, "sldInputVol");
    sldInputVol_->setOrientation(Qt::Horizontal);
    // The range comes before the value, since a slider starts with 0 to 99 and would cut 100 down.
    // The signal is connected after both, so the initial value does not count as an operator's
    // change and is not sent back to the log.
    sldInputVol_->setRange(0, 100);
    sldInputVol_->setValue(log_->Stream().InputLevel());
    Place(sldInputVol_, 1380, 480, 2955, 135);
    connect(sldInputVol_, &QSlider::valueChanged, this, &frmLogControl::sldInputVol_Change);

    cmdStop_ = Make<QPushButton>(this, "cmdStop");
    cmdStop_->setToolTip(QStringLiteral("Stop Log"));
    // A new log is not recording, so only Start can be used at first.
    cmdStop_->setEnabled(false);
    Place(cmdStop_, 4380, 60, 615, 615);
    connect(cmdStop_, &QPushButton::clicked, this, [this] { cmdStop_Click(); });

    lblHardware_ = MakeLabel(this, "lblHardware", "Active Hardware Lines:");
    Place(lblHardware_, 720, 720, 2415, 195);
    picLogicLevels_ = Make<platform::PictureBox>(this, "picLogicLevels");
    picLogicLevels_->setToolTip(QStringLiteral("Active Hardware Lines"));
    Place(picLogicLevels_, 720, 960, 5355, 345);

    lblDLS_ = MakeLabel(this, "lblDLS", "Current DLS Text:");
    Place(lblDLS_, 720, 1380, 1335, 195);
    picDLS_ = Make<platform::PictureBox>(this, "picDLS");
    picDLS_->setToolTip(QStringLiteral("Current DAB DLS Text"));
    picDLS_->setForeColor(0x00FFFFFF);
    Place(picDLS_, 720, 1620, 5355, 345);

    lblLoggerNameDesc_ = MakeLabel(this, "lblLoggerNameDesc", "Logger Name:");
    Place(lblLoggerNameDesc_, 5100, 60, 1005, 195);
    lblRecordingDeviceDesc_ = MakeLabel(this, "lblRecordingDeviceDesc", "Record Using:");
    Place(lblRecordingDeviceDesc_, 5100, 360, 1020, 195);
    lblLoggerName_ = MakeLabel(this, "lblLoggerName", "");
    Place(lblLoggerName_, 6180, 60, 3495, 255);
    lbRecordingDevice_ = MakeLabel(this, "lbRecordingDevice", "");
    Place(lbRecordingDevice_, 6180, 360, 2715, 255);
    lblChannelMode_ = MakeLabel(this, "lblChannelMode", "");
    Place(lblChannelMode_, 8940, 360, 735, 255);
    lblLogData_ = MakeLabel(this, "lblLogData", "Log Display:");
    Place(lblLogData_, 6180, 660, 1035, 195);
    lstLogData_ = Make<QListWidget>(this, "lstLogData");
    // All rows share one height, which spares the list from measuring every entry as the history
    // grows.
    lstLogData_->setUniformItemSizes(true);
    Place(lstLogData_, 6180, 900, 3495, 1035);

    // This panel spans 720 to 9675 twips across and 60 to 1995 down, which covers everything
    // except the left column with the number panel, Settings and Autostart. It must be created
    // after the controls it hides to lie above them.
    pnlLogDisabled_ = Make<platform::Panel3D>(this, "pnlLogDisabled");
    pnlLogDisabled_->setCaption(QStringLiteral("This Logger has not been enabled."));
    Place(pnlLogDisabled_, 720, 60, 8955, 1935);
    Label1_ = MakeLabel(pnlLogDisabled_, "Label1", "<-----  Click Here to enable this log");
    Place(Label1_, 120, 120, 3255, 255);

    // The meters inside their holder; the layouts move them again.
    picLeftLevel_ = Make<platform::PictureBox>(picLevelHolder_, "picLeftLevel");
    picLeftLevel_->setToolTip(QStringLiteral("Left Audio Level"));
    Place(picLeftLevel_, 30, 0, 2565, 135);
    picLeftOverload_ = Make<platform::PictureBox>(picLevelHolder_, "picLeftOverload");
    Place(picLeftOverload_, 2580, 0, 225, 120);
    picRightLevel_ = Make<platform::PictureBox>(picLevelHolder_, "picRightLevel");
    picRightLevel_->setToolTip(QStringLiteral("Right Audio Level"));
    Place(picRightLevel_, 30, 180, 2565, 135);
    picRightOverload_ = Make<platform::PictureBox>(picLevelHolder_, "picRightOverload");
    Place(picRightOverload_, 2640, 180, 225, 120);
    for (platform::PictureBox* bar : {picLeftLevel_, picRightLevel_}) {
        bar->setBackColor(0);
    }
    QFont small(QStringLiteral("Arial"));
    small.setPixelSize(7);
    lblLeftOverload_ = MakeLabel(picLeftOverload_, "lblLeftOverload", "OVR");
    lblRightOverload_ = MakeLabel(picRightOverload_, "lblRightOverload", "OVR");
    // Each label fills its whole lamp, so a click on the lamp lands on the text; the event filter
    // turns it into a reset.
    for (QLabel* label : {lblLeftOverload_, lblRightOverload_}) {
        label->setFont(small);
        label->setGeometry(0, 0, Pixels(225), Pixels(120));
        label->installEventFilter(this);
    }
    connect(picLeftOverload_, &platform::PictureBox::Click, this,
            &frmLogControl::ResetLeftOverload);
    connect(picRightOverload_, &platform::PictureBox::Click, this,
            &frmLogControl::ResetRightOverload);

    // Captions are widened first, because FollowCaption() reads their final right edge to decide
    // whether the value beside them has to move.
    for (QLabel* caption : {lblHardware_, lblDLS_, lblLoggerNameDesc_, lblRecordingDeviceDesc_,
                            lblLogData_, Label1_}) {
        FitToText(caption);
    }
    FollowCaption(lblLoggerNameDesc_, lblLoggerName_);
    FollowCaption(lblRecordingDeviceDesc_, lbRecordingDevice_);
}

void frmLogControl::ClearDisplays() {
    lstLogData_->clear();
    picDLS_->Cls();
    picLogicLevels_->Cls();
}

void frmLogControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    picLevelHolder_Resize();
}

// The filter only reacts and passes the event on through the base class, so the watched widgets
// still handle it themselves. Clicks on the overload labels count when the left button is
// released.
bool frmLogControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == picLevelHolder_ && event->type() == QEvent::Resize) {
        picLevelHolder_Resize();
    } else if (event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == lblLeftOverload_) {
            ResetLeftOverload();
        } else if (watched == lblRightOverload_) {
            ResetRightOverload();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Inside the main window's MDI area the caption and buttons belong to the surrounding sub-window;
// without one, this widget is its own frame.
QWidget* frmLogControl::Frame() {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        return frame;
    }
    return this;
}

frmHalvard& frmLogControl::Parent() const {
    if (parentForm_ == nullptr) {
        RaiseError(vberr::ObjectNotSet, "frmLogControl.ParentForm");
    }
    return *parentForm_;
}

// ---- Public members ----

void frmLogControl::setbUseSimpleDisplay(bool simple) {
    useSimpleDisplay_ = simple;
    setWindowTitle(simple ? QString() : FromCp1252(log_->Name()));
    QWidget* frame = Frame();
    // isHidden() reports the frame's own state, so a frame that was shown but whose parent is not
    // visible still counts as shown.
    const bool shown = !frame->isHidden();
    Qt::WindowFlags flags = frame->windowFlags();
    // Each flag is switched on its own within the current set, so the frame's other window flags
    // survive the change of mode.
    flags.setFlag(Qt::WindowSystemMenuHint, !simple);
    flags.setFlag(Qt::WindowMinimizeButtonHint, !simple);
    // Without caption and system menu the window has no title bar: the stacked windows of the
    // simple mode sit edge to edge.
    if (frame != this) {
        flags.setFlag(Qt::FramelessWindowHint, simple);
    }
    frame->setWindowFlags(flags);
    if (frame != this) {
        // The frame has a title of its own, so the one set on this widget above is copied to it.
        frame->setWindowTitle(windowTitle());
    }
    // Changing a window's flags hides it; it stays as it was.
    if (shown) {
        frame->show();
    }
}

void frmLogControl::setDABTimeOut(double seconds) {
    // Written as a negated range so that NaN, for which every comparison is false, is refused too.
    // Both 0 and 3600 are outside; nothing is stored before the check has passed.
    if (!(seconds > 0.0 && seconds < 3600.0)) {
        RaiseError(kDABTimeOutError, "frControl.DABTimeOut",
                   "DABTimeOut must be between 0 and 3600");
    }
    dabTimeOut_ = seconds;
    // The property keeps the exact value while the wait gets whole seconds: 0.2 becomes 1 and 10.5
    // becomes 11. Rounding up keeps a small limit from turning into no wait at all.
    passThrough_->setDABTimeOut(static_cast<int32_t>(std::ceil(seconds)));
}

// ---- DAB text of the log's service ----

void frmLogControl::BounceSetDLS(const std::string& text) {
    // The four Bounce methods only hand over to the pass-through, which works back on this window
    // through its host interface: PassThroughSettings(), ShowDLSText() and AppendDlsLog().
    passThrough_->BounceSetDLS(text);
}

void frmLogControl::BounceClearDLS(const std::string& text) {
    passThrough_->BounceClearDLS(text);
}

void frmLogControl::BounceClientLogin() {
    passThrough_->BounceClientLogin();
}

void frmLogControl::BounceClientTerminate() {
    passThrough_->BounceClientTerminate();
}

std::optional<DABPassThroughSettings> frmLogControl::PassThroughSettings() const {
    if (unloading_) {
        return std::nullopt;
    }
    return PassThroughSettingsOf(*log_);
}

void frmLogControl::ShowDLSText(const std::string& text) {
    // The box is cleared first, so the new text replaces the old one instead of following it.
    picDLS_->Cls();
    picDLS_->Print(text);
}

void frmLogControl::AppendDlsLog(const std::string& text) {
    // The namespace must be written out: inside the class the plain name means this member, which
    // hides the free function that takes the log path.
    corvane::AppendDlsLog(log_->logPath(), text);
}

void frmLogControl::UpdateColours() {
    const clsStream& stream = log_->Stream();
    SetBackColour(this, static_cast<uint32_t>(stream.BackColour()));
    // The window's palette passes down to its children, so these three buttons get their own
    // colour after the window has been coloured.
    for (QPushButton* button : {cmdSettings_, cmdStart_, cmdStop_}) {
        SetBackColour(button, static_cast<uint32_t>(stream.ButtonColour()));
    }
}

// ---- Level meters ----

MeterHolderSize frmLogControl::HolderSize() const {
    MeterHolderSize size;
    size.scaleWidth = picLevelHolder_->ScaleWidth();
    size.scaleHeight = picLevelHolder_->ScaleHeight();
    // Widget sizes are in pixels and are brought to twips at 15 each, the unit the layout
    // calculation works in: a lamp 15 pixels wide counts as 225.
    size.leftLampWidth = static_cast<float>(picLeftOverload_->width() * 15);
    size.rightLampWidth = static_cast<float>(picRightOverload_->width() * 15);
    size.leftLabelHeight = static_cast<float>(lblLeftOverload_->height() * 15);
    size.rightLabelHeight = static_cast<float>(lblRightOverload_->height() * 15);
    return size;
}

void frmLogControl::ApplyLayout(const MeterLayout& layout) {
    // The side is held by reference into the layout, so these records must not outlive this call.
    struct Side {
        const MeterSide& side;
        platform::PictureBox* bar;
        platform::PictureBox* lamp;
        QLabel* label;
    };
    for (const Side& s :
         {Side{layout.left, picLeftLevel_, picLeftOverload_, lblLeftOverload_},
          Side{layout.right, picRightLevel_, picRightOverload_, lblRightOverload_}}) {
        // A side without a placement keeps its old position and changes only its visibility. The
        // label is a child of the lamp, so its position counts from the lamp's corner and not from
        // the holder's.
        if (s.side.placement) {
            const MeterPlacement& p = *s.side.placement;
            Place(s.bar, p.bar.left, p.bar.top, p.bar.width, p.bar.height);
            Place(s.lamp, p.lamp.left, p.lamp.top, p.lamp.width, p.lamp.height);
            s.label->move(0, Pixels(p.labelTop));
        }
        s.bar->setVisible(s.side.shown);
        s.lamp->setVisible(s.side.shown);
    }
    lblChannelMode_->setText(QString::fromStdString(layout.channelCaption));
}

void frmLogControl::SetStereoDisplay() {
    ApplyLayout(StereoMeterLayout(HolderSize()));
}

void frmLogControl::SetMonoDisplay(int32_t iChannel) {
    // An unknown channel number yields no layout, and the meters stay as they were.
    if (const std::optional<MeterLayout> layout = MonoMeterLayout(HolderSize(), iChannel)) {
        ApplyLayout(*layout);
    }
}

void frmLogControl::picLevelHolder_Resize() {
    // Any channel count other than 2 is laid out as mono, with the stream's channel mode choosing
    // the side shown.
    if (log_->AudioSettings(0).Channels() == 2) {
        SetStereoDisplay();
    } else {
        SetMonoDisplay(log_->Stream().ChannelMode());
    }
}

namespace {
std::vector<platform::PictureBox::Box> PictureBoxes(const std::vector<TwipsFill>& fills) {
    std::vector<platform::PictureBox::Box> boxes;
    boxes.reserve(fills.size());
    for (const TwipsFill& f : fills) {
        boxes.push_back({f.x1, f.y1, f.x2, f.y2, static_cast<uint32_t>(f.colour)});
    }
    return boxes;
}
}  // namespace

// Gathers levels, colours, silence settings and current bar sizes into one report, lets
// DrawLevelReport() work out the picture, then only paints the result. The sizes are read on each
// call, so a changed layout takes effect with the next report.
void frmLogControl::AudioLevelUpdate(double dLeft, double dRight) {
    const clsStream& stream = log_->Stream();
    LevelReport report;
    report.left = dLeft;
    report.right = dRight;
    report.recordChannels = log_->AudioSettings(0).Channels();
    report.channelMode = stream.ChannelMode();
    report.leftColour = stream.VULeftColour();
    report.leftOverloadColour = stream.VULeftOverloadColour();
    report.rightColour = stream.VURightColour();
    report.rightOverloadColour = stream.VURightOverloadColour();
    report.silenceDetect = log_->SilenceDetect;
    report.sdThreshold = log_->SDThreshold();
    report.leftWidth = picLeftLevel_->ScaleWidth();
    report.leftHeight = picLeftLevel_->ScaleHeight();
    report.rightWidth = picRightLevel_->ScaleWidth();
    report.rightHeight = picRightLevel_->ScaleHeight();

    // The peak holds are members because a held peak has to last over several reports; the time
    // record passed along tells how long it has stood.
    const LevelDrawing drawing = DrawLevelReport(report, leftPeak_, rightPeak_, GetNowTimeRecord());
    // A lamp without a value keeps its present colour, so a report does not always touch it.
    if (drawing.leftLamp) {
        picLeftOverload_->setBackColor(static_cast<uint32_t>(*drawing.leftLamp));
    }
    if (drawing.rightLamp) {
        picRightOverload_->setBackColor(static_cast<uint32_t>(*drawing.rightLamp));
    }
    // Both bars are drawn afresh; a picture repaints only when that changes what it shows.
    picLeftLevel_->Redraw(PictureBoxes(drawing.left));
    picRightLevel_->Redraw(PictureBoxes(drawing.right));
}

void frmLogControl::ResetLeftOverload() {
    // Only the lamp's colour goes back to the button face; the held peak of the meter is not
    // changed.
    picLeftOverload_->setBackColor(kButtonFace);
}

void frmLogControl::ResetRightOverload() {
    picRightOverload_->setBackColor(kButtonFace);
}

void frmLogControl::pnlLoggerNumber_Click() {
    // The panel's bevel serves as the state: only a raised panel acts as a button and asks the
    // main window to add this log. Any other bevel ignores the click. Without a parent form,
    // Parent() raises an error.
    if (pnlLoggerNumber_->BevelOuter() == platform::Panel3D::kRaised) {
        Parent().AddNewLog(logNum_, true, true);
    }
}

void frmLogControl::sldInputVol_Change(int value) {
    // The slider's range of 0 to 100 fits the narrower type. Moving it also counts as operator
    // activity in the main window.
    log_->ChangeVolume(static_cast<int16_t>(value));
    MainWindow().LastActivityTime = platform::Now();
}

// ---- Hardware strip and silence-alarm lines ----

void frmLogControl::SetLineActive(int16_t iSegmentNum, int32_t lColor, bool bEnable) {
    // The strip's size is passed in twips, so 357 pixels give 5355. The box depends on how many
    // lines the log follows; when there is none to paint, the strip stays untouched.
    const std::optional<TwipsFill> box = LineSegmentBox(
        iSegmentNum, log_->HWLinesChecked(), static_cast<float>(picLogicLevels_->width() * 15),
        static_cast<float>(picLogicLevels_->height() * 15), lColor, bEnable);
    if (box) {
        picLogicLevels_->FillBox(box->x1, box->y1, box->x2, box->y2,
                                 static_cast<uint32_t>(box->colour));
    }
}

void frmLogControl::ConfigureSilenceHardware() {
    const bool dab = log_->DABEnabled();
    lblDLS_->setEnabled(dab);
    picDLS_->setEnabled(dab);
    // An active box is black and an unused one takes the button face, so it blends into the
    // window. The strip below follows the same pattern and needs at least one followed line.
    picDLS_->setBackColor(dab ? 0u : kButtonFace);
    const bool hardware = log_->HWLinesChecked() >= 1;
    lblHardware_->setEnabled(hardware);
    picLogicLevels_->setEnabled(hardware);
    picLogicLevels_->setBackColor(hardware ? 0u : kButtonFace);
}

void frmLogControl::SetupSilenceAlarmLines() {
    clsLog& log = *log_;
    // The plan is worked out in full before anything is written. It asks for the physical lines
    // through the first callback, and through the second whether a line's PortType is 1. The
    // callback's reference to the log is good only during this call.
    const SilenceLabelPlan plan = PlanSilenceAlarmLabels(
        log.SDUse2Channel(), log.logNum(),
        [&log](int32_t channel, int16_t& unit, int16_t& line) {
            log.GetPhysicalSilenceLines(channel, unit, line);
        },
        [](int16_t unit, int16_t line) { return HardwareUnits(unit).Lines(line).PortType == 1; });
    for (const SilenceLineLabel& label : plan.labels) {
        // The description goes into the common hardware unit table, which is not owned by this
        // window, so it stays there after the window is closed.
        HardwareUnits(label.unit).Lines(label.line).Description = label.description;
    }
    // The notice is sent once per missing line, so two missing lines send the same text twice.
    for (int32_t i = 0; i < plan.missingLines; ++i) {
        Parent().NotifyAdmin(kSilenceNoticeTitle, kSilenceNoticeText);
    }
    TraceLog("Refresh Hardware Manager", 5);
    // The refresh comes last so that the hardware manager reads the new descriptions; it also runs
    // when none was changed.
    HardwareManager().RefreshDisplay();
}

// ---- The capture's view of the log ----

int16_t frmLogControl::SoundCardDevNum() const {
    return log_->Stream().SoundCardDevNum();
}

void frmLogControl::BufferReceived(uint8_t* ptrBuffer, int32_t BufferSize) {
    // The pointer and size go on as received, with no copy made here, so the buffer has to stay
    // valid until the log's call returns.
    log_->BufferReceived(ptrBuffer, BufferSize);
}

// This overload takes the capture's 16-bit levels and gives them to the log; the one with double
// arguments receives the log's own level event and draws it. Only the argument types tell them
// apart, so changing a type at a call can send levels the wrong way.
void frmLogControl::AudioLevelUpdate(int16_t left, int16_t right) {
    log_->AudioLevelUpdate(left, right);
}

void frmLogControl::PlayerError(int32_t ErrorCode) {
    log_->PlayerError(ErrorCode);
}

}  // namespace corvane
