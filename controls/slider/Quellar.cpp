// The slider combo: constituents, persisted properties, keeping text and slider in step,
// dropping and closing, and the keys that the control sees before its constituents.
#include "controls/slider/Quellar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QSlider>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <limits>

#include "common/MouseArgs.h"
#include "common/WindowHelpers.h"
#include "platform/cp1252.h"
#include "platform/droparrow.h"
#include "platform/syscolor.h"
#include "platform/vberr.h"
#include "platform/vbinput.h"
#include "platform/vbval.h"

namespace corvane {

namespace {
// Keeps a text box and a slider on the same whole number, with the slider folded away below the
// text until it is dropped. Typed text goes through TextChanged to the slider, and slider moves
// come back through SliderChanged; the round trip ends because Qt signals nothing when a text or
// value is set to what it already is. An event filter on the three parts sees keys, clicks and
// focus changes first and calls Toggle or ForceClose. Toggle and Arrange share dropped_ and
// collapsedHeight_, and dropped_ has to change before the control is resized.
constexpr const char* kSource = "Quellar";
// Design-time sizes in twips.
constexpr int kTextWidth = 2415;
constexpr int kTextHeight = 375;
constexpr int kButtonSize = 255;
constexpr int kSliderWidth = 2355;
constexpr int kSliderHeight = 255;
// The button's inset from the right, top and bottom edges: 30 twips.
constexpr int kButtonInset = 30 / kTwipsPerPixel;

int Pixels(int twips) {
    return twips / kTwipsPerPixel;
}
// This does not return, so a setter that calls it before making its change leaves the property as
// it was.
[[noreturn]] void Refuse(const char* property) {
    RaiseError(vberr::InvalidPropertyValue, std::string(kSource) + "." + property);
}

// The text's leading number as a 32-bit whole number, held within the 32-bit range.
int32_t LeadingNumber(const QString& text) {
    // Clamped while still a double, because converting a double outside the 32-bit range to
    // int32_t is undefined. 9999999999 becomes 2147483647 and 3.7 becomes 3.
    const double value = std::trunc(Val(ToCp1252(text)));
    const double low = std::numeric_limits<int32_t>::min();
    const double high = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(value, low, high));
}

void SetColour(QWidget* widget, QPalette::ColorRole role, uint32_t colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, platform::ToQColor(colour));
    widget->setPalette(palette);
}

// Values without a case, 99 among them, give the arrow; ApplyMousePointer relies on that when
// pointer 99 has no icon.
Qt::CursorShape ShapeOf(int16_t pointer) {
    switch (pointer) {
        case 2:
            return Qt::CrossCursor;
        case 3:
            return Qt::IBeamCursor;
        case 5:
        case 15:
            return Qt::SizeAllCursor;
        case 6:
            return Qt::SizeBDiagCursor;
        case 7:
            return Qt::SizeVerCursor;
        case 8:
            return Qt::SizeFDiagCursor;
        case 9:
            return Qt::SizeHorCursor;
        case 10:
            return Qt::UpArrowCursor;
        case 11:
            return Qt::WaitCursor;
        case 12:
            return Qt::ForbiddenCursor;
        case 13:
            return Qt::BusyCursor;
        case 14:
            return Qt::WhatsThisCursor;
        default:
            return Qt::ArrowCursor;
    }
}
}  // namespace

Quellar::Quellar(QWidget* parent) : QWidget(parent) {
    txtInput_ = new QLineEdit(this);
    txtInput_->setObjectName("txtInput");
    txtInput_->resize(Pixels(kTextWidth), Pixels(kTextHeight));
    cmdDropDown_ = new QToolButton(this);
    cmdDropDown_->setObjectName("cmdDropDown");
    cmdDropDown_->resize(Pixels(kButtonSize), Pixels(kButtonSize));
    cmdDropDown_->setIcon(QIcon(QPixmap::fromImage(platform::DropArrowImage())));
    cmdDropDown_->setIconSize(QSize(9, 10));
    // A click on the button must not take the focus from the slider, or it would close the
    // drop before the click could toggle it.
    cmdDropDown_->setFocusPolicy(Qt::NoFocus);
    sldAdjust_ = new QSlider(Qt::Horizontal, this);
    sldAdjust_->setObjectName("sldAdjust");
    sldAdjust_->resize(Pixels(kSliderWidth), Pixels(kSliderHeight));
    sldAdjust_->setRange(0, 10);
    sldAdjust_->setPageStep(5);
    sldAdjust_->setSingleStep(1);
    sldAdjust_->setTickInterval(1);
    ApplyTickStyle(0);
    SetColour(txtInput_, QPalette::Base, backColor_);
    SetColour(txtInput_, QPalette::Text, foreColor_);
    setFocusProxy(txtInput_);

    for (QWidget* part : {static_cast<QWidget*>(txtInput_), static_cast<QWidget*>(cmdDropDown_),
                          static_cast<QWidget*>(sldAdjust_)}) {
        part->installEventFilter(this);
    }
    connect(txtInput_, &QLineEdit::textChanged, this, &Quellar::TextChanged);
    connect(txtInput_, &QLineEdit::editingFinished, this, &Quellar::EditingFinished);
    connect(sldAdjust_, &QSlider::valueChanged, this, &Quellar::SliderChanged);
    connect(cmdDropDown_, &QToolButton::clicked, this, [this] { Toggle(false); });

    resize(Pixels(kTextWidth), Pixels(kTextHeight));
    // A widget that is not yet shown gets no resize event from resize() itself, so the saved
    // height and the first layout are set by hand.
    collapsedHeight_ = height();
    Arrange();
}

Quellar::~Quellar() = default;

// ---- persisted properties ------------------------------------------------------------------

void Quellar::ReadProperties(const platform::PropertyBag& bag) {
    const QFont ambient = parentWidget() != nullptr ? parentWidget()->font() : QApplication::font();
    backColor_ = static_cast<uint32_t>(bag.ReadInt32("BackColor", int32_t(0x80000005)));
    SetColour(txtInput_, QPalette::Base, backColor_);
    foreColor_ = static_cast<uint32_t>(bag.ReadInt32("ForeColor", int32_t(0x80000008)));
    SetColour(txtInput_, QPalette::Text, foreColor_);
    txtInput_->setEnabled(bag.ReadBool("Enabled", true));
    txtInput_->setFont(bag.ReadFont("Font", ambient));
    backStyle_ = bag.ReadInt16("BackStyle", 0);
    const int32_t border = bag.ReadInt32("BorderStyle", bsFixedSingle);
    if (border != bsNone && border != bsFixedSingle) {
        Refuse("BorderStyle");
    }
    txtInput_->setFrame(border == bsFixedSingle);
    const int32_t largeChange = bag.ReadInt32("LargeChange", 5);
    const int32_t max = bag.ReadInt32("Max", 10);
    const int32_t min = bag.ReadInt32("Min", 0);
    mouseIcon_ = bag.ReadPicture("MouseIcon");
    const int16_t pointer = bag.ReadInt16("MousePointer", 0);
    const int32_t smallChange = bag.ReadInt32("SmallChange", 1);
    const int32_t tickFrequency = bag.ReadInt32("TickFrequency", 1);
    const int32_t tickStyle = bag.ReadInt32("TickStyle", 0);
    const std::string toolTip = bag.ReadString("ToolTipText", "");
    const int32_t value = bag.ReadInt32("Value", 0);
    // The numbers are all read and checked before the first goes to the slider, so a refusal here
    // leaves the slider untouched; colours, font and frame are already set by then.
    if (largeChange < 0 || smallChange < 0 || tickFrequency < 0 || tickStyle < 0 || tickStyle > 3) {
        Refuse("ReadProperties");
    }
    sldAdjust_->setPageStep(largeChange);
    // The range has to stand before Value is checked against it. Qt moves the other end when the
    // two cross, so a stored Max of 3 and Min of 8 end as 8 to 8.
    sldAdjust_->setMaximum(max);
    sldAdjust_->setMinimum(min);
    setMousePointer(pointer);
    sldAdjust_->setSingleStep(smallChange);
    sldAdjust_->setTickInterval(tickFrequency);
    ApplyTickStyle(tickStyle);
    txtInput_->setToolTip(FromCp1252(toolTip));
    if (value < sldAdjust_->minimum() || value > sldAdjust_->maximum()) {
        Refuse("Value");
    }
    sldAdjust_->setValue(value);
    // setValue signals only a change, so a stored 0 on a slider already at 0 would leave the text
    // box empty without this line.
    txtInput_->setText(QString::number(sldAdjust_->value()));
}

// Each name and default here has to match its pair in ReadProperties; change them together.
void Quellar::WriteProperties(platform::PropertyBag& bag) const {
    const QFont ambient = parentWidget() != nullptr ? parentWidget()->font() : QApplication::font();
    bag.WriteProperty("BackColor", static_cast<int32_t>(backColor_), int32_t(0x80000005));
    bag.WriteProperty("ForeColor", static_cast<int32_t>(foreColor_), int32_t(0x80000008));
    bag.WriteProperty("Enabled", Enabled(), true);
    bag.WriteProperty("Font", Font(), ambient);
    bag.WriteProperty("BackStyle", backStyle_, int16_t{0});
    bag.WriteProperty("BorderStyle", int32_t{BorderStyle()}, int32_t{bsFixedSingle});
    bag.WriteProperty("LargeChange", LargeChange(), int32_t{5});
    bag.WriteProperty("Max", Max(), int32_t{10});
    bag.WriteProperty("Min", Min(), int32_t{0});
    bag.WriteProperty("MouseIcon", mouseIcon_, platform::StdPicture());
    bag.WriteProperty("MousePointer", mousePointer_, int16_t{0});
    bag.WriteProperty("SmallChange", SmallChange(), int32_t{1});
    bag.WriteProperty("TickFrequency", TickFrequency(), int32_t{1});
    bag.WriteProperty("TickStyle", tickStyle_, int32_t{0});
    bag.WriteProperty("ToolTipText", ToolTipText(), std::string());
    bag.WriteProperty("Value", Value(), int32_t{0});
}

// ---- properties ----------------------------------------------------------------------------

void Quellar::setBackColor(uint32_t value) {
    backColor_ = value;
    SetColour(txtInput_, QPalette::Base, value);
    Notify("BackColor");
}

void Quellar::setForeColor(uint32_t value) {
    foreColor_ = value;
    SetColour(txtInput_, QPalette::Text, value);
    Notify("ForeColor");
}

// isEnabledTo asks for the text box's own setting, so the answer stays true when a disabled parent
// greys out the whole control, and WriteProperties stores the property and not the momentary
// state.
bool Quellar::Enabled() const {
    return txtInput_->isEnabledTo(this);
}

void Quellar::setEnabled(bool value) {
    txtInput_->setEnabled(value);
    Notify("Enabled");
}

QFont Quellar::Font() const {
    return txtInput_->font();
}

void Quellar::setFont(const QFont& value) {
    txtInput_->setFont(value);
    Notify("Font");
}

void Quellar::setBackStyle(int16_t value) {
    backStyle_ = value;
    Notify("BackStyle");
}

enBorderStyle Quellar::BorderStyle() const {
    return txtInput_->hasFrame() ? bsFixedSingle : bsNone;
}

void Quellar::setBorderStyle(enBorderStyle value) {
    if (value != bsNone && value != bsFixedSingle) {
        Refuse("BorderStyle");
    }
    txtInput_->setFrame(value == bsFixedSingle);
    Notify("BorderStyle");
}

int32_t Quellar::hWnd() const {
    return static_cast<int32_t>(winId());
}

int32_t Quellar::LargeChange() const {
    return sldAdjust_->pageStep();
}

void Quellar::setLargeChange(int32_t value) {
    if (value < 0) {
        Refuse("LargeChange");
    }
    sldAdjust_->setPageStep(value);
    Notify("LargeChange");
}

int32_t Quellar::Max() const {
    return sldAdjust_->maximum();
}

void Quellar::setMax(int32_t value) {
    sldAdjust_->setMaximum(value);  // a maximum below the minimum moves the minimum with it
    Notify("Max");
}

int32_t Quellar::Min() const {
    return sldAdjust_->minimum();
}

// A minimum above the maximum raises the maximum with it, and a value below the new minimum moves
// up. With 0 to 10 and value 4, a Min of 15 gives 15 for all three, and SliderChanged writes it to
// the text.
void Quellar::setMin(int32_t value) {
    sldAdjust_->setMinimum(value);
    Notify("Min");
}

void Quellar::setMouseIcon(const platform::StdPicture& value) {
    mouseIcon_ = value;
    ApplyMousePointer();
    Notify("MouseIcon");
}

void Quellar::setMousePointer(int16_t value) {
    if ((value < 0 || value > 15) && value != 99) {
        Refuse("MousePointer");
    }
    mousePointer_ = value;
    ApplyMousePointer();
    Notify("MousePointer");
}

int32_t Quellar::SmallChange() const {
    return sldAdjust_->singleStep();
}

void Quellar::setSmallChange(int32_t value) {
    if (value < 0) {
        Refuse("SmallChange");
    }
    sldAdjust_->setSingleStep(value);
    Notify("SmallChange");
}

int32_t Quellar::TickFrequency() const {
    return sldAdjust_->tickInterval();
}

void Quellar::setTickFrequency(int32_t value) {
    if (value < 0) {
        Refuse("TickFrequency");
    }
    sldAdjust_->setTickInterval(value);
    Notify("TickFrequency");
}

std::string Quellar::ToolTipText() const {
    return ToCp1252(txtInput_->toolTip());
}

void Quellar::setToolTipText(const std::string& value) {
    txtInput_->setToolTip(FromCp1252(value));
    Notify("ToolTipText");
}

int32_t Quellar::Value() const {
    return sldAdjust_->value();
}

void Quellar::setValue(int32_t value) {
    // Refuses a value outside the range, where a typed one is held at the nearer end; the text
    // follows through SliderChanged.
    if (value < sldAdjust_->minimum() || value > sldAdjust_->maximum()) {
        Refuse("Value");
    }
    sldAdjust_->setValue(value);
    Notify("Value");
}

void Quellar::ApplyTickStyle(int32_t style) {
    static constexpr QSlider::TickPosition kPositions[] = {
        QSlider::TicksBelow, QSlider::TicksAbove, QSlider::TicksBothSides, QSlider::NoTicks};
    tickStyle_ = style;
    sldAdjust_->setTickPosition(kPositions[std::clamp(style, 0, 3)]);
}

void Quellar::ApplyMousePointer() {
    // 0 drops the control's own cursor, so the parent's shows through.
    if (mousePointer_ == 0) {
        unsetCursor();
    } else if (mousePointer_ == 99 && !mouseIcon_.IsEmpty()) {
        setCursor(QCursor(QPixmap::fromImage(mouseIcon_.Image())));
    } else {
        setCursor(ShapeOf(mousePointer_));
    }
}

// ---- text and slider in step -------------------------------------------------------------

void Quellar::TextChanged() {
    // Values outside Min to Max are held at the nearer end by the slider.
    sldAdjust_->setValue(LeadingNumber(txtInput_->text()));
    // When the slider alters the number, its signal rewrites the text and runs this handler again
    // first. Typing 12 with Max 10 and the slider at 1 sets 10, writes "10", emits Change from the
    // inner call and then once more here.
    emit Change();
}

void Quellar::SliderChanged(int value) {
    txtInput_->setText(QString::number(value));
}

void Quellar::EditingFinished() {
    // A typed number the slider could not take is replaced by the value it holds.
    const QString text = txtInput_->text();
    // Needed when the slider already stands at its end and so signals nothing: at Max 10, typing
    // 100 leaves "100" in the box until this puts back "10". Numbers are compared, not texts, so
    // "00" at value 0 stays.
    if (LeadingNumber(text) != sldAdjust_->value()) {
        txtInput_->setText(QString::number(sldAdjust_->value()));
    }
}

// ---- layout, dropping and closing --------------------------------------------------------

void Quellar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Arrange();
}

void Quellar::Arrange() {
    // While dropped, the height includes the slider, so only a closed control may set
    // collapsedHeight_.
    if (!dropped_) {
        collapsedHeight_ = height();
    }
    const int inner = width();
    txtInput_->setGeometry(0, 0, inner, collapsedHeight_);
    cmdDropDown_->setGeometry(inner - cmdDropDown_->width() - kButtonInset, kButtonInset,
                              cmdDropDown_->width(), collapsedHeight_ - 2 * kButtonInset);
    cmdDropDown_->raise();
    // Placed just below the collapsed height, the slider is cut off by the control's edge until
    // Toggle makes the control taller; nothing hides it explicitly.
    sldAdjust_->setGeometry(0, collapsedHeight_, inner, sldAdjust_->height());
}

void Quellar::Toggle(bool cancel) {
    // Flipped before resize(), because resizeEvent runs Arrange, which would otherwise take the
    // dropped height for the collapsed one. With a 25 pixel control and a 17 pixel slider the drop
    // goes to 42 while collapsedHeight_ stays 25.
    dropped_ = !dropped_;
    if (dropped_) {
        const int value = sldAdjust_->value();
        // Held within 16 bits, so a start value of 40000 is remembered as 32767.
        savedValue_ = static_cast<int16_t>(std::clamp<int>(value, INT16_MIN, INT16_MAX));
        resize(width(), height() + sldAdjust_->height());
        Arrange();
        sldAdjust_->setFocus();
    } else {
        if (cancel) {
            // Setting the text is enough: TextChanged takes the slider back with it.
            txtInput_->setText(QString::number(savedValue_));
        }
        resize(width(), collapsedHeight_);
        Arrange();
        // Moving the focus sends the slider a FocusOut; dropped_ is already false, so the filter
        // does not toggle a second time.
        txtInput_->setFocus();
    }
}

void Quellar::ForceClose(bool cancel) {
    // Makes Toggle take its closing branch whatever the state was, so Return and Escape never open
    // the slider.
    dropped_ = true;
    Toggle(cancel);
}

// ---- keys and mouse ----------------------------------------------------------------------

bool Quellar::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            return KeyPressed(watched, static_cast<QKeyEvent*>(event));
        case QEvent::KeyRelease:
            return KeyReleased(static_cast<QKeyEvent*>(event));
        case QEvent::FocusOut:
            if (watched == sldAdjust_ && dropped_) {
                Toggle(false);
            }
            break;
        case QEvent::MouseButtonRelease:
            if (watched == txtInput_) {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                // Counts as a click only if the left button is released inside the text box, so
                // dragging out of it cancels.
                if (mouse->button() == Qt::LeftButton &&
                    txtInput_->rect().contains(mouse->position().toPoint())) {
                    emit Click();
                }
            }
            break;
        case QEvent::MouseButtonDblClick:
            if (watched == txtInput_) {
                emit DblClick();
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

bool Quellar::KeyPressed(QObject* receiver, QKeyEvent* event) {
    // The event sent below comes through this same filter; the flag lets it pass without a second
    // KeyDown and KeyPress.
    if (resending_) {
        return false;
    }
    int16_t keyCode = platform::VirtualKeyOf(event->key(), event->modifiers());
    int16_t shift = platform::ShiftMask(event->modifiers());
    emit KeyDown(keyCode, shift);
    // A handler can change the code as well as zero it. The switch below acts on the changed code,
    // while the part still gets the original event.
    if (keyCode == 0) {
        return true;  // the container swallowed the key
    }
    switch (keyCode) {
        case platform::vbkey::F4:
            Toggle(false);
            break;
        case platform::vbkey::Return:
            ForceClose(false);
            break;
        case platform::vbkey::Escape:
            ForceClose(true);
            break;
        default:
            break;
    }
    const std::string typed = ToCp1252(event->text());
    if (typed.size() != 1) {
        return false;
    }
    // The step through unsigned char keeps codes above 127 positive: byte 0xE9 becomes 233, not
    // -23.
    int16_t keyAscii = static_cast<unsigned char>(typed[0]);
    const int16_t original = keyAscii;
    emit KeyPress(keyAscii);
    if (keyAscii == 0) {
        return true;
    }
    // The text box takes digits only, as the numbers-only edit style does.
    const bool printable = keyAscii >= 32 && keyAscii != 127;
    // Tested on the code KeyPress handed back, so a handler cannot bring in a letter either.
    // Control codes such as Backspace (8) pass, a minus sign (45) does not, and keys for the
    // slider and the button are not restricted.
    if (receiver == txtInput_ && printable && (keyAscii < '0' || keyAscii > '9')) {
        return true;
    }
    if (keyAscii != original) {
        const QString replaced = FromCp1252(std::string(1, static_cast<char>(keyAscii)));
        // The original event keeps its text, so a new one with key 0 carries the replacement and
        // the original is swallowed by returning true. sendEvent delivers before it returns, so
        // resending_ covers just this event.
        QKeyEvent changed(QEvent::KeyPress, 0, event->modifiers(), replaced);
        resending_ = true;
        QApplication::sendEvent(receiver, &changed);
        resending_ = false;
        return true;
    }
    return false;
}

bool Quellar::KeyReleased(QKeyEvent* event) {
    int16_t keyCode = platform::VirtualKeyOf(event->key(), event->modifiers());
    int16_t shift = platform::ShiftMask(event->modifiers());
    emit KeyUp(keyCode, shift);
    // A handler that sets the code to 0 keeps the release from the part.
    return keyCode == 0;
}

void Quellar::mousePressEvent(QMouseEvent* event) {
    const MouseArgs a = MouseArgsOf(*event);
    emit MouseDown(a.Button, a.Shift, a.X, a.Y);
}

void Quellar::mouseMoveEvent(QMouseEvent* event) {
    const MouseArgs a = MouseArgsOf(*event);
    emit MouseMove(a.Button, a.Shift, a.X, a.Y);
}

void Quellar::mouseReleaseEvent(QMouseEvent* event) {
    const MouseArgs a = MouseArgsOf(*event);
    emit MouseUp(a.Button, a.Shift, a.X, a.Y);
}

}  // namespace corvane
