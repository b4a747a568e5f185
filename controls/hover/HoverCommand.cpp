// The hover button's properties, saved settings, input and focus handling.
#include "controls/hover/HoverCommand.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>

#include "common/MouseArgs.h"
#include "common/WindowHelpers.h"
#include "platform/cp1252.h"
#include "platform/vberr.h"
#include "platform/vbinput.h"
#include "platform/vbstr.h"

namespace corvane {

namespace {
// Keeps a button's settings and turns pointer, key and focus events into a hover state, a rendered
// face and signals. Repaint renders the face at once into face_, and paintEvent copies it to the
// screen. The mouse handlers set hoverState_, raise the host's signal through RaiseMouseEvent and
// settle the state in EndMouseEvent; a leave that arrives in between is noted in leftDuringEvent_.
// ReadProperties holds rendering back with loading_, hooks the window in user mode and opens the
// theme. A focus change refreshes the other buttons of the window too.
constexpr const char* kClassName = "HoverCommand";

float ToTwips(qreal pixels) {
    return static_cast<float>(pixels * kTwipsPerPixel);
}

// An enum can hold a number outside its named values, for instance one cast from a saved setting.
// The setters call this before they store, so a refused value leaves the property as it was.
template <typename E>
void CheckRange(E value, int32_t low, int32_t high, const char* property) {
    if (static_cast<int32_t>(value) < low || static_cast<int32_t>(value) > high) {
        RaiseError(vberr::InvalidPropertyValue, std::string(kClassName) + "." + property);
    }
}

// Packs the actions into bits, copy 1, move 2 and link 4: copy and move together give 3.
int32_t EffectMask(Qt::DropActions actions) {
    int32_t effect = 0;
    if (actions & Qt::CopyAction) {
        effect |= 1;
    }
    if (actions & Qt::MoveAction) {
        effect |= 2;
    }
    if (actions & Qt::LinkAction) {
        effect |= 4;
    }
    return effect;
}

// The reverse of EffectMask, but for a single action: copy wins over move and move over link, so 3
// gives copy. With none of the three bits set the result is IgnoreAction.
Qt::DropAction ActionOf(int32_t effect) {
    if (effect & 1) {
        return Qt::CopyAction;
    }
    if (effect & 2) {
        return Qt::MoveAction;
    }
    if (effect & 4) {
        return Qt::LinkAction;
    }
    return Qt::IgnoreAction;
}

// The access key of a caption: the character after the first "&" that is not part of "&&".
std::optional<char> AccessKeyOf(const std::string& caption) {
    // Stopping one short of the end means a trailing "&" marks no key and an empty caption is not
    // read at all.
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') {
            continue;
        }
        if (caption[i + 1] == '&') {
            // Steps over the second half of the pair, so that it is not taken as a marker itself:
            // "A&&B&C" gives c, not b.
            ++i;
            continue;
        }
        return LCase(std::string_view(&caption[i + 1], 1))[0];
    }
    return std::nullopt;
}
}  // namespace

HoverCommand::HoverCommand(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends moves only while a button is held, and the hover state would not
    // appear on a plain move.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background first, so the face has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    RecomputeBorderWidth();
    // A shortcut object here carries one key, so Return and the keypad's Enter each get their own.
    for (QShortcut*& shortcut : defaultShortcuts_) {
        shortcut = new QShortcut(this);
        shortcut->setContext(Qt::WindowShortcut);
        // The shortcuts stay off until UpdateShortcuts turns them on. They listen in the whole
        // window, and Qt does not raise activated for a key that two enabled shortcuts there
        // share.
        shortcut->setEnabled(false);
        connect(shortcut, &QShortcut::activated, this, &HoverCommand::RaiseAccessKeyClick);
    }
    defaultShortcuts_[0]->setKey(QKeySequence(Qt::Key_Return));
    defaultShortcuts_[1]->setKey(QKeySequence(Qt::Key_Enter | Qt::KeypadModifier));
    cancelShortcut_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancelShortcut_->setContext(Qt::WindowShortcut);
    cancelShortcut_->setEnabled(false);
    connect(cancelShortcut_, &QShortcut::activated, this, &HoverCommand::RaiseAccessKeyClick);
    accessShortcut_ = new QShortcut(this);
    accessShortcut_->setContext(Qt::WindowShortcut);
    accessShortcut_->setEnabled(false);
    connect(accessShortcut_, &QShortcut::activated, this, &HoverCommand::RaiseAccessKeyClick);
}

HoverCommand::~HoverCommand() = default;

// ---- saved settings ----------------------------------------------------------------------

void HoverCommand::ReadProperties(const platform::PropertyBag& bag, bool userMode) {
    // Until this is cleared Repaint and paintEvent return at once, so the setters below do not
    // each render a face. It also covers setCaption, which processes pending events while the
    // other settings are still unread.
    loading_ = true;
    try {
        setCaption(bag.ReadString("Caption", kClassName));
        hcBorderStyle border = static_cast<hcBorderStyle>(bag.ReadInt32("BorderStyle", 1));
        setBorderStyle(border);
        // Written straight to the field, without the setter and whatever it announces.
        showBorders_ = bag.ReadBool("ShowBorders", true);
        setBorderPopup(bag.ReadBool("Popup", true));
        showFocusRect_ = bag.ReadBool("ShowFocusRect", true);
        setHighlightText(bag.ReadBool("HighlightText", false));
        // setBorderStyle returns early when the style has not changed, so the width is worked out
        // here in either case.
        RecomputeBorderWidth();
        setAlignPictureH(static_cast<hcHAlign>(bag.ReadInt32("AlignPicH", hcaLeft)));
        setAlignTextH(static_cast<hcHAlign>(bag.ReadInt32("AlignTextH", hcaLeft)));
        setAlignPictureV(static_cast<hcVAlign>(bag.ReadInt32("AlignPicV", hcaMiddle)));
        setAlignTextV(static_cast<hcVAlign>(bag.ReadInt32("AlignTextV", hcaMiddle)));
        setOrientation(static_cast<hcOrientation>(bag.ReadInt32("Orientation", hcoHorizontal)));
        setMargin(bag.ReadInt32("Margin", 5));
        setTextSpacing(bag.ReadInt32("TextSpacing", 3));
        transparentPixelX_ = bag.ReadInt32("TransparentColourPixelX", 0);
        transparentPixelY_ = bag.ReadInt32("TransparentColourPixelY", 0);
        hovPicture_ = bag.ReadPicture("HovPicture");
        picture_ = bag.ReadPicture("Picture");
        downPicture_ = bag.ReadPicture("DownPicture");
        bgPicture_ = bag.ReadPicture("BGPicture");
        setBackColour(static_cast<uint32_t>(bag.ReadInt32("BackColour", int32_t(0x8000000F))));
        setForeColour(static_cast<uint32_t>(bag.ReadInt32("ForeColour", int32_t(0x80000012))));
        setHighlightTextColour(
            static_cast<uint32_t>(bag.ReadInt32("HighlightTextColour", int32_t(0x8000000D))));
        setEnabled(bag.ReadBool("Enabled", true));
        setOLEDropMode(static_cast<OLEDropModeConstants>(bag.ReadInt32("OleDropMode", odmNone)));
        setFont(bag.ReadFont("Font", QWidget::font()));
        setStyle(static_cast<hcStyle>(bag.ReadInt32("Style", hcButton)));
        setMoveContentsOnDown(bag.ReadBool("MoveContentsOnDown", true));
        setXPThemed(bag.ReadBool("XPThemed", false));
        setAlphaTransparency(bag.ReadByte("TransparentCtl", 255));
        setBorderFillColour(static_cast<uint32_t>(bag.ReadInt32("BorderFillColour", 255)));
        setBorderDownFillColour(
            static_cast<uint32_t>(bag.ReadInt32("BorderDownFillColour", 0x000586FF)));
        setBorderFillTransparency(bag.ReadByte("BorderFillTransparency", 128));
        setBorderColour(static_cast<uint32_t>(bag.ReadInt32("BorderColour", 255)));
        setDownTextColour(
            static_cast<uint32_t>(bag.ReadInt32("DownTextColour", int32_t(0x80000012))));
    } catch (...) {
        // The flag must be cleared on failure too, or the button would not paint again. Settings
        // read before the failure stay in place, and the window is neither hooked nor given a
        // theme by this call.
        loading_ = false;
        throw;
    }
    // Outside user mode hooked_ is not set here, and PointerLeft then changes no state and raises
    // no MouseLeave.
    if (userMode) {
        HookWindow();
    }
    // The theme is opened while rendering is still held back, so the first face is made with it in
    // place.
    OpenThemes();
    loading_ = false;
    Repaint();
}

void HoverCommand::WriteProperties(platform::PropertyBag& bag) const {
    using platform::StdPicture;
    // Colours are saved as signed numbers with the same bits: 0x8000000F is written as
    // -2147483633, and ReadProperties casts it back.
    auto colour = [](uint32_t value) { return static_cast<int32_t>(value); };
    // The third argument is the setting's default. It has to agree with the default in
    // ReadProperties, which is what a setting absent from the bag is read back as.
    bag.WriteProperty("Caption", caption_, std::string(kClassName));
    bag.WriteProperty("BorderStyle", int32_t{borderStyle_}, int32_t{hcsThinBorder});
    bag.WriteProperty("Popup", borderPopup_, true);
    bag.WriteProperty("ShowBorders", showBorders_, true);
    bag.WriteProperty("ShowFocusRect", showFocusRect_, true);
    bag.WriteProperty("HighlightText", highlightText_, false);
    bag.WriteProperty("AlignPicH", int32_t{alignPictureH_}, int32_t{hcaLeft});
    bag.WriteProperty("AlignTextH", int32_t{alignTextH_}, int32_t{hcaLeft});
    bag.WriteProperty("AlignPicV", int32_t{alignPictureV_}, int32_t{hcaMiddle});
    bag.WriteProperty("AlignTextV", int32_t{alignTextV_}, int32_t{hcaMiddle});
    bag.WriteProperty("Orientation", int32_t{orientation_}, int32_t{hcoHorizontal});
    bag.WriteProperty("Margin", margin_, int32_t{5});
    bag.WriteProperty("TextSpacing", textSpacing_, int32_t{3});
    bag.WriteProperty("TransparentColourPixelX", transparentPixelX_, int32_t{0});
    bag.WriteProperty("TransparentColourPixelY", transparentPixelY_, int32_t{0});
    bag.WriteProperty("Picture", picture_, StdPicture());
    bag.WriteProperty("HovPicture", hovPicture_, StdPicture());
    bag.WriteProperty("DownPicture", downPicture_, StdPicture());
    bag.WriteProperty("BGPicture", bgPicture_, StdPicture());
    bag.WriteProperty("BackColour", colour(backColour_), colour(0x8000000F));
    bag.WriteProperty("ForeColour", colour(foreColour_), colour(0x80000012));
    bag.WriteProperty("HighlightTextColour", colour(highlightTextColour_), colour(0x8000000D));
    // Saves the button's own setting; isEnabled() would also be false while only a parent is
    // disabled.
    bag.WriteProperty("Enabled", enabled_, true);
    bag.WriteProperty("OleDropMode", int32_t{oleDropMode_}, int32_t{odmNone});
    bag.WriteProperty("Font", QWidget::font());
    bag.WriteProperty("Style", int32_t{style_}, int32_t{hcButton});
    bag.WriteProperty("MoveContentsOnDown", moveContentsOnDown_, true);
    bag.WriteProperty("XPThemed", xpThemed_, false);
    bag.WriteProperty("TransparentCtl", alphaTransparency_, uint8_t{255});
    bag.WriteProperty("BorderFillColour", colour(borderFillColour_), colour(255));
    bag.WriteProperty("BorderDownFillColour", colour(borderDownFillColour_), colour(0x000586FF));
    bag.WriteProperty("BorderFillTransparency", borderFillTransparency_, uint8_t{128});
    bag.WriteProperty("BorderColour", colour(borderColour_), colour(255));
    bag.WriteProperty("DownTextColour", colour(downTextColour_), colour(0x80000012));
}

// ---- properties ----------------------------------------------------------------------------

void HoverCommand::Notify(const char* key) {
    emit PropertyChanged(QString::fromLatin1(key));
}

// Renders now, not at the next paint event, and marks the face fresh so that paintEvent does not
// render it a second time. While settings are loading it does nothing; ReadProperties calls it
// once at the end.
void HoverCommand::Repaint() {
    if (loading_) {
        return;
    }
    face_ = RenderFace();
    faceFresh_ = true;
    update();
}

void HoverCommand::RecomputeBorderWidth() {
    switch (borderStyle_) {
        case hcsThinBorder:
            borderWidth_ = 1;
            break;
        case hcsThickBorder:
            borderWidth_ = 2;
            break;
        // Every other style, the flat border included, takes no width.
        default:
            borderWidth_ = 0;
            break;
    }
}

void HoverCommand::setAlignTextH(hcHAlign value) {
    CheckRange(value, hcaLeft, hcaCentre, "AlignTextH");
    Store(alignTextH_, value, "AlignTextH", true);
}

void HoverCommand::setAlignTextV(hcVAlign value) {
    CheckRange(value, hcaTop, hcaMiddle, "AlignTextV");
    Store(alignTextV_, value, "AlignTextV", true);
}

void HoverCommand::setAlignPictureH(hcHAlign value) {
    // An error names the property AlignPictureH, while Store is given the saved key, AlignPicH.
    // The vertical setter makes the same distinction.
    CheckRange(value, hcaLeft, hcaCentre, "AlignPictureH");
    Store(alignPictureH_, value, "AlignPicH", true);
}

void HoverCommand::setOrientation(hcOrientation value) {
    CheckRange(value, hcoHorizontal, hcoVertical, "Orientation");
    Store(orientation_, value, "Orientation", true);
}

void HoverCommand::setAlignPictureV(hcVAlign value) {
    CheckRange(value, hcaTop, hcaMiddle, "AlignPictureV");
    Store(alignPictureV_, value, "AlignPicV", true);
}

void HoverCommand::setFont(const QFont& value) {
    QWidget::setFont(value);
    // This copy stays as the caller gave it, while QWidget::font(), the one that is saved, may
    // have attributes filled in from the parent.
    captionFont_ = value;
    Notify("Font");
    Repaint();
}

void HoverCommand::setMargin(int32_t pixels) {
    Store(margin_, pixels, "Margin", true);
}

void HoverCommand::setTextSpacing(int32_t pixels) {
    Store(textSpacing_, pixels, "TextSpacing", true);
}

void HoverCommand::setBorderStyle(hcBorderStyle value) {
    CheckRange(value, 0, hcsFlatBorder, "BorderStyle");
    if (value == borderStyle_) {
        return;
    }
    borderStyle_ = value;
    // The width is derived from the style and must be brought up to date before the face is
    // rendered.
    RecomputeBorderWidth();
    Notify("BorderStyle");
    Repaint();
}

void HoverCommand::setBorderPopup(bool value) {
    Store(borderPopup_, value, "Popup", true);
}

void HoverCommand::setHighlightText(bool value) {
    Store(highlightText_, value, "HighlightText", false);
}

void HoverCommand::setPicture(const platform::StdPicture& value) {
    Store(picture_, value, "Picture", true);
}

void HoverCommand::setHovPicture(const platform::StdPicture& value) {
    Store(hovPicture_, value, "HovPicture", true);
}

void HoverCommand::setDownPicture(const platform::StdPicture& value) {
    Store(downPicture_, value, "DownPicture", true);
}

void HoverCommand::setBGPicture(const platform::StdPicture& value) {
    Store(bgPicture_, value, "BGPicture", true);
}

void HoverCommand::setCaption(const std::string& value) {
    if (value == caption_) {
        return;
    }
    caption_ = value;
    // The key is the lower-case character that AccessKeyOf finds; the shortcut is set again only
    // when the caption has one.
    if (const std::optional<char> key = AccessKeyOf(caption_)) {
        accessKey_ = *key;
        UpdateShortcuts();
    }
    Notify("Caption");
    // processEvents can run any waiting handler, including one that deletes this button. The
    // guarded pointer then turns null and no member is touched afterwards.
    QPointer<HoverCommand> self(this);
    QCoreApplication::processEvents();
    if (self) {
        Repaint();
    }
}

void HoverCommand::setEnabled(bool value) {
    // A change of Qt's own flag already repaints through changeEvent; enabled_ keeps the button's
    // own setting for saving.
    QWidget::setEnabled(value);
    Store(enabled_, value, "Enabled", true);
}

void HoverCommand::setBackColour(uint32_t value) {
    Store(backColour_, value, "BackColour", true);
}

void HoverCommand::setForeColour(uint32_t value) {
    Store(foreColour_, value, "ForeColour", true);
}

void HoverCommand::setHighlightTextColour(uint32_t value) {
    Store(highlightTextColour_, value, "HighlightTextColour", true);
}

void HoverCommand::setStyle(hcStyle value) {
    CheckRange(value, hcButton, hcOption, "Style");
    Store(style_, value, "Style", false);
}

// Sets only this button: no PropertyChanged is raised and the other options of the window keep
// their values. The value is not among the saved settings.
void HoverCommand::setValue(bool value) {
    value_ = value;
    Repaint();
}

void HoverCommand::setMoveContentsOnDown(bool value) {
    Store(moveContentsOnDown_, value, "MoveContentsOnDown", false);
}

void HoverCommand::setTransparentColourPixelX(int32_t value) {
    Store(transparentPixelX_, value, "TransparentColourPixelX", false);
}

void HoverCommand::setTransparentColourPixelY(int32_t value) {
    Store(transparentPixelY_, value, "TransparentColourPixelY", false);
}

void HoverCommand::setShowBorders(bool value) {
    Store(showBorders_, value, "ShowBorders", true);
}

void HoverCommand::setXPThemed(bool value) {
    Store(xpThemed_, value, "XPThemed", true);
}

void HoverCommand::setBorderFillColour(uint32_t value) {
    Store(borderFillColour_, value, "BorderFillColour", true);
}

void HoverCommand::setBorderDownFillColour(uint32_t value) {
    Store(borderDownFillColour_, value, "BorderDownFillColour", true);
}

void HoverCommand::setBorderFillTransparency(uint8_t value) {
    Store(borderFillTransparency_, value, "BorderFillTransparency", true);
}

void HoverCommand::setBorderColour(uint32_t value) {
    Store(borderColour_, value, "BorderColour", true);
}

void HoverCommand::setAlphaTransparency(uint8_t value) {
    Store(alphaTransparency_, value, "TransparentCtl", true);
}

void HoverCommand::setDownTextColour(uint32_t value) {
    Store(downTextColour_, value, "DownTextColour", false);  // shows from the next paint
}

void HoverCommand::setDropMenu(std::shared_ptr<cHovBtnDropMenu> value) {
    // InDropPart measures against this menu from now on; a null menu leaves the button without a
    // drop part.
    dropMenu_ = std::move(value);
}

void HoverCommand::setOLEDropMode(OLEDropModeConstants value) {
    CheckRange(value, odmNone, odmManual, "OLEDropMode");
    // Qt sends drag events only to a widget that accepts drops, so in any mode but odmManual the
    // drag handlers below stay silent.
    setAcceptDrops(value == odmManual);
    Store(oleDropMode_, value, "OleDropMode", false);
}

void HoverCommand::setShowFocusRect(bool value) {
    Store(showFocusRect_, value, "ShowFocusRect", true);
}

// Switches the Return and Enter shortcuts of this button on or off; another button's default
// setting is not taken away.
void HoverCommand::setDefault(bool value) {
    default_ = value;
    UpdateShortcuts();
    Repaint();
}

void HoverCommand::setCancel(bool value) {
    cancel_ = value;
    UpdateShortcuts();
}

// FocusChanged calls this on each hover button of the window, since which widget has the focus
// affects them all.
void HoverCommand::Refresh() {
    buttonActive_ = ButtonIsActive();
    Repaint();
}

void HoverCommand::UseTheme(std::shared_ptr<const HoverTheme> theme) {
    // A theme is only replaced, not introduced: before OpenThemes has run the call does nothing.
    // Passing null drops the current theme, and later calls are ignored until OpenThemes makes a
    // new one.
    if (theme_ != nullptr) {
        theme_ = std::move(theme);
        Repaint();
    }
}

// ---- lifecycle helpers -------------------------------------------------------------------

void HoverCommand::HookWindow() {
    hooked_ = true;
    // The pointer may already rest on the button when it is hooked, and no enter event would then
    // report it.
    pointerInside_ = underMouse();
}

void HoverCommand::OpenThemes() {
    // A second load keeps the theme already in use, including one set through UseTheme.
    if (theme_ == nullptr) {
        theme_ = std::make_shared<StyleHoverTheme>(this);
    }
}

void HoverCommand::UpdateShortcuts() {
    // Zero means that no caption so far has had an access key. For c the text "&c" is built, which
    // Qt turns into Alt+C.
    if (accessKey_ != 0) {
        const QString mnemonic = QStringLiteral("&") + FromCp1252(std::string(1, accessKey_));
        accessShortcut_->setKey(QKeySequence::mnemonic(mnemonic));
        accessShortcut_->setEnabled(true);
    }
    for (QShortcut* shortcut : defaultShortcuts_) {
        shortcut->setEnabled(default_);
    }
    cancelShortcut_->setEnabled(cancel_);
}

// The keyboard path raises Click alone: no mouse signals, and value_ of a check box or option does
// not change. The enabled test is made when the key arrives, whatever the shortcuts' own state.
void HoverCommand::RaiseAccessKeyClick() {
    if (isEnabled()) {
        emit Click();
    }
}

// ---- input ---------------------------------------------------------------------------------

bool HoverCommand::InDropPart(const QPointF& pos) const {
    // The drop part is a strip along the right edge over the full height: with a width of 100 and
    // an arrow width of 15 it starts at x = 85.
    return dropMenu_ != nullptr && pos.x() >= width() - dropMenu_->DropArrowWidth;
}

HoverCommand::PartMouseArgs HoverCommand::ArgsOf(const QMouseEvent& event) const {
    return {InDropPart(event.position()), MouseArgsOf(event)};
}

// Raises the signal of the drop part or of the button itself, with inMouseEvent_ set so that
// PointerLeft puts off its change. A false result means the handler deleted the button, and the
// caller must return without touching any member.
bool HoverCommand::RaiseMouseEvent(MouseKind kind, const PartMouseArgs& part) {
    const MouseArgs& a = part.args;
    QPointer<HoverCommand> self(this);
    inMouseEvent_ = true;
    switch (kind) {
        case MouseKind::Down:
            part.drop ? emit DropMenuMouseDown(a.Button, a.Shift, a.X, a.Y)
                      : emit MouseDown(a.Button, a.Shift, a.X, a.Y);
            break;
        case MouseKind::Move:
            part.drop ? emit DropMenuMouseMove(a.Button, a.Shift, a.X, a.Y)
                      : emit MouseMove(a.Button, a.Shift, a.X, a.Y);
            break;
        case MouseKind::Up:
            part.drop ? emit DropMenuMouseUp(a.Button, a.Shift, a.X, a.Y)
                      : emit MouseUp(a.Button, a.Shift, a.X, a.Y);
            break;
    }
    if (!self) {
        return false;  // the host's handler ended the button
    }
    inMouseEvent_ = false;
    return true;
}

// If the pointer left while the handler ran, the state becomes normal instead of the one asked
// for, and the note is used up. PointerLeft has already returned by then, so no MouseLeave
// follows.
void HoverCommand::EndMouseEvent(hcState otherwise) {
    hoverState_ = leftDuringEvent_ ? hcNormal : otherwise;
    leftDuringEvent_ = false;
    Repaint();
}

void HoverCommand::mousePressEvent(QMouseEvent* event) {
    pointerInside_ = true;
    const PartMouseArgs args = ArgsOf(*event);
    // The pressed face is rendered before the signal, so the button already looks down while the
    // host's handler runs. Any mouse button has this effect.
    hoverState_ = hcdown;
    Repaint();
    if (RaiseMouseEvent(MouseKind::Down, args)) {
        EndMouseEvent(hcdown);
    }
}

void HoverCommand::mouseMoveEvent(QMouseEvent* event) {
    if (!rect().contains(event->position().toPoint())) {
        // Held by Qt's implicit grab: outside the button the pointer has left it.
        PointerLeft();
        return;
    }
    pointerInside_ = true;
    const PartMouseArgs args = ArgsOf(*event);
    // A held button of any kind keeps the pressed look while the pointer moves inside; otherwise
    // the button is hovered.
    const hcState wanted = event->buttons() != Qt::NoButton ? hcdown : hcHover;
    if (hoverState_ != wanted) {
        hoverState_ = wanted;
        Repaint();
    }
    if (RaiseMouseEvent(MouseKind::Move, args)) {
        EndMouseEvent(wanted);  // repaints on every move
    }
}

void HoverCommand::mouseReleaseEvent(QMouseEvent* event) {
    if (!rect().contains(event->position().toPoint())) {
        return;  // released elsewhere: the button does not see it
    }
    const PartMouseArgs args = ArgsOf(*event);
    // The value changes before MouseUp and Click go out, so the handlers read the new one. This
    // happens whichever mouse button is released.
    if (style_ == hcCheckbox) {
        value_ = !value_;
    } else if (style_ == hcOption) {
        value_ = true;
        ClearOptionGroup();
    }
    if (!RaiseMouseEvent(MouseKind::Up, args)) {
        return;
    }
    // The release was inside the rectangle, so the button goes back to hover and not to normal.
    EndMouseEvent(hcHover);
    // Click comes last, after the state is settled, and no member is used after it, so its handler
    // may delete the button.
    if (args.args.Button == 1) {
        if (args.drop) {
            emit DropMenuClick();
        } else {
            emit Click();
        }
    }
}

void HoverCommand::enterEvent(QEnterEvent* event) {
    pointerInside_ = true;
    QWidget::enterEvent(event);
}

void HoverCommand::leaveEvent(QEvent* event) {
    PointerLeft();
    QWidget::leaveEvent(event);
}

// Both leaveEvent and a move outside the rectangle end up here, and pointerInside_ lets only the
// first of them through for each visit.
void HoverCommand::PointerLeft() {
    if (!pointerInside_) {
        return;
    }
    pointerInside_ = false;
    if (!hooked_) {
        return;  // only the hooked window hears that the pointer left
    }
    if (inMouseEvent_) {
        leftDuringEvent_ = true;  // the running event finishes the change to normal
        return;
    }
    // Outside a mouse event the change is made at once; the signal follows the repaint, so its
    // handler finds the button already normal.
    hoverState_ = hcNormal;
    Repaint();
    emit MouseLeave();
}

void HoverCommand::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    FocusChanged(true);
}

void HoverCommand::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    FocusChanged(false);
}

void HoverCommand::FocusChanged(bool gained) {
    hasFocus_ = gained;
    buttonActive_ = ButtonIsActive();
    Repaint();
    // Whether a button counts as active depends on the window's focus widget, so the other buttons
    // must follow. The search covers all levels below the window; hover buttons render anew while
    // plain push buttons only need an update.
    const QList<QWidget*> controls = window()->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        if (auto* hover = qobject_cast<HoverCommand*>(control)) {
            hover->Refresh();
        } else if (qobject_cast<QPushButton*>(control) != nullptr) {
            control->update();
        }
    }
}

// True while the focus widget of the window is any hover or push button, not just this one. Qt
// keeps that widget even while the window is inactive; with no focus widget the answer is false.
bool HoverCommand::ButtonIsActive() const {
    const QWidget* active = window()->focusWidget();
    if (active == nullptr) {
        return false;
    }
    return qobject_cast<const HoverCommand*>(active) != nullptr ||
           qobject_cast<const QPushButton*>(active) != nullptr;
}

// The group is every option button in the window, whatever its parent. setValue does not call back
// into this method, so clearing the others cannot loop.
void HoverCommand::ClearOptionGroup() {
    const QList<HoverCommand*> buttons = window()->findChildren<HoverCommand*>();
    for (HoverCommand* other : buttons) {
        if (other != this && other->Style() == hcOption) {
            other->setValue(false);
        }
    }
}

void HoverCommand::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // This also catches a parent being enabled or disabled, which does not pass through setEnabled
    // of this class.
    if (event->type() == QEvent::EnabledChange) {
        Repaint();
    }
}

void HoverCommand::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The stored face has the old size; rendering waits for the paint event that follows the
    // resize.
    faceFresh_ = false;
}

void HoverCommand::paintEvent(QPaintEvent* /*event*/) {
    if (loading_) {
        return;
    }
    // A face made by Repaint is used for one paint event only. Later paint events render again,
    // which is how values stored without a repaint come to show.
    if (!faceFresh_ || face_.size() != size()) {
        face_ = RenderFace();
    }
    faceFresh_ = false;
    if (!face_.isNull()) {
        QPainter painter(this);
        painter.drawImage(0, 0, face_);
    }
}

// ---- drag and drop -------------------------------------------------------------------------

void HoverCommand::dragEnterEvent(QDragEnterEvent* event) {
    // The variable starts with the actions the source offers and is read again after the signal,
    // so what it holds by then decides the answer.
    int32_t effect = EffectMask(event->possibleActions());
    // The last argument gives the stage of the drag: 0 on entering, 2 on moving and 1 on leaving.
    emit OLEDragOver(event->mimeData(), effect, platform::MouseButtonMask(event->buttons()),
                     platform::ShiftMask(event->modifiers()), ToTwips(event->position().x()),
                     ToTwips(event->position().y()), 0);
    event->setDropAction(ActionOf(effect));
    event->accept();  // so that the moves over the button keep coming
}

void HoverCommand::dragMoveEvent(QDragMoveEvent* event) {
    int32_t effect = EffectMask(event->possibleActions());
    emit OLEDragOver(event->mimeData(), effect, platform::MouseButtonMask(event->buttons()),
                     platform::ShiftMask(event->modifiers()), ToTwips(event->position().x()),
                     ToTwips(event->position().y()), 2);
    // No effect left means this spot is refused; the question is put afresh on the next move.
    if (effect == 0) {
        event->ignore();
    } else {
        event->setDropAction(ActionOf(effect));
        event->accept();
    }
}

void HoverCommand::dragLeaveEvent(QDragLeaveEvent* event) {
    int32_t effect = 0;
    // On leaving there are no data and no position, so handlers must expect a null data pointer
    // and zero coordinates.
    emit OLEDragOver(nullptr, effect, 0, 0, 0.0F, 0.0F, 1);
    event->accept();
}

void HoverCommand::dropEvent(QDropEvent* event) {
    int32_t effect = EffectMask(event->possibleActions());
    emit OLEDragDrop(event->mimeData(), effect, platform::MouseButtonMask(event->buttons()),
                     platform::ShiftMask(event->modifiers()), ToTwips(event->position().x()),
                     ToTwips(event->position().y()));
    // The same rule as for moves: 0 refuses the drop, and of several remaining bits ActionOf picks
    // the one action reported to the source.
    if (effect == 0) {
        event->ignore();
    } else {
        event->setDropAction(ActionOf(effect));
        event->accept();
    }
}

}  // namespace corvane
